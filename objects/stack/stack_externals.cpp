// The stack's external libraries: loading them when the window is made, offering
// them the messages the stack's scripts leave, and freeing them with the window.
#include <cstring>

#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "objects/stack/externals.h"
#include "objects/stack/stack.h"
#include "platform/files.h"
#include "platform/globals.h"
#include "platform/library.h"

namespace {

// The folder of the main stack's file (or script), absolute; null for a stack
// without a file or when memory ran out.
char* stack_folder(QBStack& stack) {
  QBStack* main = stack.getMainStack();
  const char* file = main->getFileName() != nullptr ? main->getFileName() : main->getScriptPath();
  if (file == nullptr) return nullptr;
  const char* slash = strrchr(file, '/');
  const size_t length = slash != nullptr ? static_cast<size_t>(slash - file) : 0;
  QBOwnedText current;
  size_t prefix = 0;
  if (!os_path_is_absolute(file)) {
    current.reset(os_get_current_folder());
    if (current == nullptr) return nullptr;
    prefix = strlen(current.get());
  }
  char* folder = static_cast<char*>(engine_malloc(prefix + 1 + length + 1));
  if (folder == nullptr) return nullptr;
  size_t at = 0;
  if (prefix != 0) {
    memcpy(folder, current.get(), prefix);
    at = prefix;
    if (length != 0) folder[at++] = '/';
  }
  memcpy(folder + at, file, length);
  folder[at + length] = '\0';
  // A file in the root folder ("/x.qb") keeps "/" as its folder.
  if (folder[0] == '\0' && slash != nullptr) {
    folder[0] = '/';
    folder[1] = '\0';
  }
  return folder;
}

}  // namespace

void QBStack::loadExternals() {
  if (loaded_externals_ != nullptr || externals_ == nullptr || externals_.get()[0] == '\0') return;
  QBOwnedText folder(stack_folder(*this));
  loaded_externals_ = QBExternals::load(externals_.get(), folder.get());
}

void QBStack::unloadExternals() {
  if (loaded_externals_ == nullptr) return;
  QBExternals::release(loaded_externals_);
  loaded_externals_ = nullptr;
  // The idle callback was the library's code.
  idle_callback_ = nullptr;
}

QBMessageStatus QBStack::callExternal(uint16_t kind, const QBString& name, QBParameter* params) {
  // A stack that has not made its window yet makes it now, which loads them.
  if (loaded_externals_ == nullptr && externals_ != nullptr && !QBnouiasked && !QBnofiles && window_ == nullptr && !isOpen() &&
      (state_ & QB_STACK_BEING_DESTROYED) == 0 && !util_equal_nocase(name, "startUp"_qb)) {
    createWindow();
  }
  QBMessageStatus status = QBMessageStatus::kNotHandled;
  if (!QBExternals::call(loaded_externals_, this, kind, name, params, status)) return QBMessageStatus::kNotHandled;
  return status;
}

uint16_t QBStack::getExternalCount() const { return loaded_externals_ != nullptr ? loaded_externals_->getCount() : 0; }
