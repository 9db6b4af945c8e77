/*
 * Prints pictures of cards on a system printer through a GDI device context. Starting a job takes
 * the context that the print dialog left, or makes one for the default printer, then reads the
 * paper's measures and opens the document and its first page; each card is then placed by the
 * shared page layout, mapped to device units and stretched onto the page. Jobs nest by a depth
 * count, so the outermost start opens the document and later starts add to the count. The layout's
 * page number decides when the device's page turns, so the two must advance together.
 */
#include "platform/win32/display/win32_printer.h"

#include <cstdio>
#include <cstring>

#include <winspool.h>

#include "core/base/memory.h"
#include "core/display/globals.h"
#include "core/display/printpage.h"
#include "platform/os.h"
#include "platform/raster/screen.h"
#include "platform/win32/display/win32_display.h"

namespace {

constexpr char kNoPrinter[] = "no default printer";
constexpr char kJobNotStarted[] = "error starting print job";

// The system's reason for the call that just failed, as the engine keeps it.
void record_system_error() { os_set_error(static_cast<int>(GetLastError())); }

// A pixel 0x00RRGGBB as black or white, as a page without colours prints it.
uint32_t black_or_white(uint32_t pixel) {
  // Multiplying by 257 widens 8 bits to the full 16-bit range: 0xFF becomes 65535 and 0x80 becomes
  // 32896 (0x8080). The pixel's top byte is ignored.
  const uint32_t red = (pixel >> 16) & 0xFF;
  const uint32_t green = (pixel >> 8) & 0xFF;
  const uint32_t blue = pixel & 0xFF;
  const bool dark = w32_print_is_dark(static_cast<uint16_t>(red * 257), static_cast<uint16_t>(green * 257),
                                      static_cast<uint16_t>(blue * 257));
  return dark ? 0x000000u : 0xFFFFFFu;
}

// The next field of the profile's "name,driver,port", its leading blanks skipped: up
// to the comma (which ends it) or the end.
char* next_field(char*& at) {
  while (*at == ' ') ++at;
  char* field = at;
  while (*at != '\0' && *at != ',') ++at;
  // The comma is overwritten in the caller's buffer and the position moves past it, so "Laser,
  // winspool, Ne00:" yields "Laser", "winspool" and "Ne00:" in three calls. At the end of the text
  // the position stays put, and further calls give empty fields.
  if (*at == ',') *at++ = '\0';
  return field;
}

}  // namespace

QBWin32Printer::QBWin32Printer() { dialog_.lStructSize = sizeof dialog_; }

QBWin32Printer::~QBWin32Printer() {
  // A job still open must end while its context exists, whatever its depth. closePrinter then
  // drops a context made here, so one still left afterwards came from the dialog.
  if (!depth_.idle()) endPrinting(true);
  closePrinter();
  if (dialog_.hDC != nullptr) DeleteDC(dialog_.hDC);
  if (dialog_.hDevMode != nullptr) GlobalFree(dialog_.hDevMode);
  if (dialog_.hDevNames != nullptr) GlobalFree(dialog_.hDevNames);
}

bool QBWin32Printer::cardBorders() { return QBprintpage.cardBorders; }

uint16_t QBWin32Printer::getDepth() {
  if (!QBprintpage.colors) return 1;
  return QBscreen != nullptr ? QBscreen->getDepth() : uint16_t{32};
}

// Returns the context to print on, or null with the reason in failure. A context already held is
// used again, so the default printer is looked up only without one. Every failure after the
// printer is opened closes it again.
HDC QBWin32Printer::openPrinter(const char*& failure) {
  failure = nullptr;
  if (dialog_.hDC != nullptr) return dialog_.hDC;
  char device[80];
  // The default ",,," gives three empty fields when the profile has no entry, which ends in the
  // no-printer failure below.
  GetProfileStringA("windows", "device", ",,,", device, sizeof device);
  char* at = device;
  char* name = next_field(at);
  char* driver = next_field(at);
  char* port = next_field(at);
  if (*name == '\0' || *driver == '\0' || *port == '\0') {
    failure = kNoPrinter;
    return nullptr;
  }
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterA(name, &printer_, &defaults)) {
    // Full access is refused to users who may not administer the printer; the right to print is
    // enough to go on.
    defaults.DesiredAccess = PRINTER_ACCESS_USE;
    if (!OpenPrinterA(name, &printer_, &defaults)) {
      record_system_error();
      printer_ = nullptr;
      failure = "error opening printer";
      return nullptr;
    }
  }
  DWORD size = 0;
  // A call without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and report the size
  // needed. Success or another error leaves no usable size.
  const BOOL sized = GetPrinterA(printer_, 2, nullptr, 0, &size);
  if (sized || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    if (!sized) record_system_error();
    closePrinter();
    failure = "error getting printer info size";
    return nullptr;
  }
  QBOwnedBlock<uint8_t> info_bytes(engine_alloc_array<uint8_t>(size));
  if (info_bytes == nullptr || !GetPrinterA(printer_, 2, info_bytes.get(), size, &size)) {
    closePrinter();
    failure = "error getting printer info";
    return nullptr;
  }
  auto* info = reinterpret_cast<PRINTER_INFO_2A*>(info_bytes.get());
  // Points into info_bytes, and the fallback below into mode_bytes, so both blocks must live until
  // CreateDCA has read the settings.
  DEVMODEA* mode = info->pDevMode;
  QBOwnedBlock<uint8_t> mode_bytes;
  if (mode == nullptr) {
    const LONG mode_size = DocumentPropertiesA(nullptr, printer_, name, nullptr, nullptr, 0);
    if (mode_size > 0) mode_bytes.reset(engine_alloc_array<uint8_t>(static_cast<uint64_t>(mode_size)));
    mode = reinterpret_cast<DEVMODEA*>(mode_bytes.get());
    if (mode == nullptr || DocumentPropertiesA(nullptr, printer_, name, mode, nullptr, DM_OUT_BUFFER) < 0) {
      record_system_error();
      closePrinter();
      failure = "error getting document info";
      return nullptr;
    }
  }
  // The orientation goes to this DC only: the printer's own settings, which every
  // program shares, stay as the user left them.
  mode->dmFields |= DM_ORIENTATION;
  mode->dmOrientation = static_cast<short>(QBprintpage.isRotated() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
  HDC dc = CreateDCA(driver, name, nullptr, mode);
  if (dc == nullptr) {
    record_system_error();
    closePrinter();
    failure = "error creating printer DC";
    return nullptr;
  }
  dialog_.hDC = dc;
  // Marks the context as this job's own, so that closePrinter deletes it; one from the dialog is
  // kept for later jobs.
  dc_made_here_ = true;
  return dc;
}

void QBWin32Printer::closePrinter() {
  if (printer_ != nullptr) ClosePrinter(printer_);
  printer_ = nullptr;
  if (dc_made_here_ && dialog_.hDC != nullptr) {
    DeleteDC(dialog_.hDC);
    dialog_.hDC = nullptr;
  }
  dc_made_here_ = false;
}

void QBWin32Printer::readDevice(HDC dc) {
  device_.offset_x = GetDeviceCaps(dc, PHYSICALOFFSETX);
  device_.offset_y = GetDeviceCaps(dc, PHYSICALOFFSETY);
  device_.width = GetDeviceCaps(dc, PHYSICALWIDTH);
  device_.height = GetDeviceCaps(dc, PHYSICALHEIGHT);
  device_.dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
  device_.dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
  // The paper size goes from device units to the layout's points, by the resolution of each axis.
  QBprintpage.paperWidth = w32_print_points(device_.width, device_.dpi_x, QBprintpage.paperWidth);
  QBprintpage.paperHeight = w32_print_points(device_.height, device_.dpi_y, QBprintpage.paperHeight);
}

const char* QBWin32Printer::startPrinting(const char* document) {
  // A nested start only deepens the count; the document name it passes is not used.
  if (!depth_.idle()) {
    depth_.opened();
    return nullptr;
  }
  const char* failure = nullptr;
  HDC dc = openPrinter(failure);
  if (dc == nullptr) return failure;
  readDevice(dc);
  QBprintpage.startDocument();
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = document != nullptr && *document != '\0' ? document : "Quillbox";
  // The dialog's choice of printing to a file names the output.
  if ((dialog_.Flags & PD_PRINTTOFILE) != 0 && dialog_.hDevNames != nullptr) {
    if (auto* names = static_cast<const DEVNAMES*>(GlobalLock(dialog_.hDevNames))) {
      // DEVNAMES holds offsets from its own start, counted in characters, which are bytes in this
      // ANSI form.
      if (names->wOutputOffset != 0) info.lpszOutput = reinterpret_cast<const char*>(names) + names->wOutputOffset;
      GlobalUnlock(dialog_.hDevNames);
    }
  }
  if (StartDocA(dc, &info) < 1) {
    record_system_error();
    closePrinter();
    return kJobNotStarted;
  }
  if (StartPage(dc) < 1) {
    record_system_error();
    // The document was already begun, so it is dropped before closePrinter may delete its context.
    AbortDoc(dc);
    closePrinter();
    return kJobNotStarted;
  }
  // Counted only once document and page are both open, so a failed start leaves the depth idle and
  // needs no matching end.
  depth_.opened();
  return nullptr;
}

void QBWin32Printer::endPrinting(bool force) {
  if (!depth_.close(force) || dialog_.hDC == nullptr) return;
  // The job ends whatever the printer says; what it said is kept.
  if (EndPage(dialog_.hDC) < 1) record_system_error();
  if (EndDoc(dialog_.hDC) < 1) record_system_error();
  closePrinter();
}

void QBWin32Printer::turnPage() {
  if (EndPage(dialog_.hDC) < 1) record_system_error();
  if (StartPage(dialog_.hDC) < 1) record_system_error();
}

void QBWin32Printer::nextPage() {
  if (depth_.idle() || dialog_.hDC == nullptr) return;
  QBprintpage.nextPage();
  turnPage();
}

void QBWin32Printer::printCard(const QBImageBuffer& picture, const QBRectangle& area) {
  HDC dc = dialog_.hDC;
  if (depth_.idle() || dc == nullptr) return;
  // beginCard may move the layout to a new page. A change from 1 to 2 turns the device's page, but
  // one from 0 does not, since startPrinting has already opened the first page.
  const uint16_t page = QBprintpage.getPageNumber();
  QBprintpage.beginCard(picture.width, picture.height);
  if (page != 0 && QBprintpage.getPageNumber() != page) turnPage();
  if (picture.data == nullptr || picture.bits_per_pixel != 32 || (GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB) == 0) {
    return;
  }
  QBPrintPlacement place;
  place.x = QBprintpage.getCardX();
  place.y = QBprintpage.getCardY();
  place.left = QBprintpage.intoRect ? 0 : QBprintpage.marginLeft;
  place.top = QBprintpage.intoRect ? 0 : QBprintpage.marginTop;
  place.scale = QBprintpage.scale;
  place.paper_width = QBprintpage.paperWidth;
  place.paper_height = QBprintpage.paperHeight;
  // The whole picture is mapped and only the clip follows the area, so a partial card keeps the
  // scale and position of the full one.
  const QBDeviceRect card = w32_print_map(place, device_, 0, 0, picture.width, picture.height);
  const QBDeviceRect clip = w32_print_map(place, device_, area.x, area.y, area.width, area.height);
  // Without colours each pixel prints black or white.
  const uint8_t* bits = picture.data;
  QBOwnedBlock<uint32_t> reduced;
  if (!QBprintpage.colors) {
    const uint64_t count = uint64_t{picture.width} * picture.height;
    reduced.reset(engine_alloc_array<uint32_t>(count));
    if (reduced == nullptr) return;
    for (uint32_t y = 0; y < picture.height; ++y) {
      // Source rows are bytes_per_line apart, while the reduced copy is packed at width pixels a
      // row, as StretchDIBits expects at 32 bits.
      const auto* row = reinterpret_cast<const uint32_t*>(picture.data + uint64_t{y} * picture.bytes_per_line);
      for (uint32_t x = 0; x < picture.width; ++x) reduced.get()[uint64_t{y} * picture.width + x] = black_or_white(row[x]);
    }
    bits = reinterpret_cast<const uint8_t*>(reduced.get());
  }
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = picture.width;
  format.bmiHeader.biHeight = -static_cast<LONG>(picture.height);  // rows top first
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  // Restored at the end, because the clip can only shrink by intersection and would otherwise also
  // cut the next card.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, clip.x, clip.y, clip.x + clip.width, clip.y + clip.height);
  // Drops pixels when shrinking instead of combining them, so a picture reduced to black and white
  // stays so.
  SetStretchBltMode(dc, COLORONCOLOR);
  StretchDIBits(dc, card.x, card.y, card.width, card.height, 0, 0, picture.width, picture.height, bits, &format,
                DIB_RGB_COLORS, SRCCOPY);
  if (QBprintpage.cardBorders) {
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // Without a brush the rectangle is only an outline; a filled one would cover the card just
    // drawn.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, card.x, card.y, card.x + card.width, card.y + card.height);
  }
  RestoreDC(dc, saved);
}

const char* QBWin32Printer::printerDialog(QBDrawable* owner) {
  // The DC in use stays while a job prints on it.
  if (!depth_.idle()) return "Cancel";
  closePrinter();
  // After closePrinter, a context still here came from an earlier dialog. It is put back if this
  // dialog fails or is cancelled, and deleted once a new one replaces it.
  HDC previous = dialog_.hDC;
  dialog_.lStructSize = sizeof dialog_;
  dialog_.hwndOwner = QBWin32Display::windowOf(owner);
  dialog_.Flags = PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  if (!PrintDlgA(&dialog_)) {
    dialog_.hDC = previous;
    static char text[40];
    const DWORD code = CommDlgExtendedError();
    // Zero means that the user closed or cancelled the dialog, not an error.
    if (code == 0) return "Cancel";
    // The longest text, with a ten-digit code, takes 31 characters and fits. The buffer is static,
    // so the next failing dialog overwrites the text returned here.
    snprintf(text, sizeof text, "Error %lu opening dialog", static_cast<unsigned long>(code));
    return text;
  }
  if (previous != nullptr && previous != dialog_.hDC) DeleteDC(previous);
  return nullptr;
}

QBDisplay* platform_make_printer() { return new QBWin32Printer; }
