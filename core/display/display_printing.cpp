// The headless answers of the standard dialogs and the printer: a display without
// them says so, and the commands fall back to what the scripts supply.
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/printing.h"

namespace {

constexpr char kNoPrinter[] = "no default printer";

}  // namespace

bool QBDisplay::hasSystemDialogs() { return false; }

const char* QBDisplay::fileDialog(QBDrawable*, bool, const char*, const char*, const char*, const char*, uint32_t,
                                  QBByteBuilder&) {
  return "Cancel";
}

const char* QBDisplay::folderDialog(QBDrawable*, const char*, QBByteBuilder&) { return "Cancel"; }

const char* QBDisplay::colorDialog(QBDrawable*, QBColor&) { return "Cancel"; }

const char* QBDisplay::startPrinting(const char*) { return kNoPrinter; }

void QBDisplay::endPrinting(bool) {}

void QBDisplay::nextPage() {}

void QBDisplay::printCard(const QBImageBuffer&, const QBRectangle&) {}

const char* QBDisplay::printerDialog(QBDrawable*) { return kNoPrinter; }

const char* printing_start(const char* document) {
  return QBprinter != nullptr ? QBprinter->startPrinting(document) : kNoPrinter;
}

void printing_end(bool force) {
  if (QBprinter != nullptr) QBprinter->endPrinting(force);
}
