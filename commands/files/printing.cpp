#include "commands/files/printing.h"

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

QBDrawable* printing_owner_window() {
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  QBDrawable* window = stack != nullptr && stack->isOpen() ? stack->getWindow() : nullptr;
  if (window == nullptr && QBtopstack != nullptr && QBtopstack->isOpen()) window = QBtopstack->getWindow();
  return window;
}
