/*
 * Helpers for the printing commands that work from the default stack: they name the print job,
 * find a window to own a dialog, and renew fonts after a change of printer.
 */
#include "commands/files/printing.h"

#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/display/printing.h"
#include "objects/base/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

const char* printing_start_job() {
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  const char* document = nullptr;
  if (stack != nullptr) document = stack->getTitle() != nullptr ? stack->getTitle() : stack->getName();
  return printing_start(document);
}

void printing_printer_changed() {
  QBfontlist.freePrinterFonts();
  auto refresh = [](QBStack* stack) {
    if ((stack->getFlags() & QB_STACK_FORMAT_FOR_PRINTING) != 0) stack->refreshFonts();
  };
  // Main stacks form a ring, and so do the substacks of each. Both walks stop on coming back to
  // their first stack; without those tests they would never end.
  QBStack* main = QBmainstacks;
  if (main == nullptr) return;
  do {
    refresh(main);
    QBStack* first = main->getSubstacks();
    for (QBStack* sub = first; sub != nullptr;) {
      refresh(sub);
      sub = qb_next(sub);
      if (sub == first) break;
    }
    main = qb_next(main);
  } while (main != QBmainstacks);
}

QBDrawable* printing_owner_window() {
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  QBDrawable* window = stack != nullptr && stack->isOpen() ? stack->getWindow() : nullptr;
  if (window == nullptr && QBtopstack != nullptr && QBtopstack->isOpen()) window = QBtopstack->getWindow();
  return window;
}
