#include "objects/stack/externals.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/engine/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/messagetarget.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/stack/external_arguments.h"
#include "objects/stack/external_callbacks.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/globals.h"
#include "platform/library.h"

// The entry layout is five pointer-sized fields on every build (20 bytes on 32-bit
// Windows), as libraries expect.
static_assert(sizeof(QBXEntry) == 5 * sizeof(void*));

namespace {

// A path longer than any system takes is no library.
constexpr size_t kMaxPathLength = 4096;

// Whether any piece of the relative path between separators is "..", which could
// leave the folder.
bool climbs_out(const QBString& path) {
  uint32_t start = 0;
  for (uint32_t i = 0; i <= path.length; ++i) {
    if (i < path.length && path.sptr[i] != '/' && path.sptr[i] != '\\') continue;
    if (i - start == 2 && path.sptr[start] == '.' && path.sptr[start + 1] == '.') return true;
    start = i + 1;
  }
  return false;
}

// The path to load for a line: the line itself when absolute, else the line inside
// the folder; null when it may not be loaded or memory ran out.
char* library_path(const QBString& line, const char* folder) {
  if (line.length > kMaxPathLength) return nullptr;
  QBOwnedText text(util_clone_text(line));
  if (text == nullptr) return nullptr;
  if (os_path_is_absolute(text.get())) return text.release();
  if (folder == nullptr || !os_path_is_absolute(folder) || climbs_out(line)) return nullptr;
  const size_t folder_length = strlen(folder);
  char* joined = static_cast<char*>(engine_malloc(folder_length + 1 + line.length + 1));
  if (joined == nullptr) return nullptr;
  memcpy(joined, folder, folder_length);
  joined[folder_length] = '/';
  memcpy(joined + folder_length + 1, line.sptr, line.length);
  joined[folder_length + 1 + line.length] = '\0';
  return joined;
}

// While an external runs: the stack whose library it is (for the idle callback).
class ExternalStackScope {
 public:
  explicit ExternalStackScope(QBStack* stack) : saved_(QBexternalstack) { QBexternalstack = stack; }
  ExternalStackScope(const ExternalStackScope&) = delete;
  ExternalStackScope& operator=(const ExternalStackScope&) = delete;
  ~ExternalStackScope() { QBexternalstack = saved_; }

 private:
  QBStack* saved_;
};

}  // namespace

QBExternals::~QBExternals() {
  for (uint16_t i = 0; i < count_; ++i) {
    os_free_library(libraries_[i].handle);
    engine_delete(libraries_[i].name);
  }
  engine_delete(libraries_);
}

QBExternals* QBExternals::load(const char* text, const char* folder) {
  // No native code runs without a user interface, without file access or in secure mode.
  if (text == nullptr || QBnouiasked || QBnofiles) return nullptr;
  std::unique_ptr<QBExternals> loaded(new QBExternals);
  if (loaded == nullptr) return nullptr;
  const char* end = text + strlen(text);
  for (const char* line = text; line < end && loaded->count_ < UINT16_MAX;) {
    const char* stop = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
    if (stop == nullptr) stop = end;
    const uint64_t length = static_cast<uint64_t>(stop - line);
    if (length == 0) break;
    if (length <= kMaxPathLength) {
      const QBString name(line, static_cast<uint32_t>(length));
      QBOwnedText path(library_path(name, folder));
      if (path != nullptr) loaded->add(path.get(), name);
    }
    line = stop + 1;
  }
  if (loaded->count_ == 0) return nullptr;
  return loaded.release();
}

bool QBExternals::add(const char* path, const QBString& line) {
  if (count_ == capacity_) {
    const uint32_t grown = capacity_ == 0 ? 4 : capacity_ * 2u;
    const uint16_t size = grown > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(grown);
    void* block = engine_realloc(libraries_, static_cast<size_t>(size) * sizeof(Library));
    if (block == nullptr) return false;
    libraries_ = static_cast<Library*>(block);
    capacity_ = size;
  }
  QBOwnedText name(util_clone_text(line));
  if (name == nullptr) return false;
  QBLibrary* handle = os_load_library(path);
  if (handle == nullptr) return false;
  const auto get_table = reinterpret_cast<QBXGetTable>(os_library_function(handle, "getXtable"));
  Library entry{handle, nullptr, nullptr, nullptr, nullptr};
  if (get_table != nullptr) get_table(qb_external_callbacks(), engine_delete, &entry.user, &entry.table, &entry.release);
  if (entry.table == nullptr) {
    os_free_library(handle);
    return false;
  }
  entry.name = name.release();
  libraries_[count_++] = entry;
  return true;
}

bool QBExternals::call(QBExternals* self, QBStack* stack, uint16_t kind, const QBString& name, QBParameter* params,
                       QBMessageStatus& status) {
  if (self == nullptr) return false;
  const char* wanted = kind == QB_HANDLER_FUNCTION ? "F" : "C";
  const QBXEntry* found = nullptr;
  QBXRelease release = nullptr;
  for (uint16_t i = 0; i < self->count_ && found == nullptr; ++i) {
    for (const QBXEntry* entry = self->libraries_[i].table; entry->name != nullptr && entry->name[0] != '\0'; ++entry) {
      if (entry->kind == nullptr || strcmp(entry->kind, wanted) != 0 || entry->function == nullptr) continue;
      if (!util_equal_nocase(QBString::fromCString(entry->name), name)) continue;
      found = entry;
      release = self->libraries_[i].release;
      break;
    }
  }
  if (found == nullptr) return false;
  QBExternalArguments args;
  if (!args.evaluate(stack, params)) {
    status = QBMessageStatus::kError;
    return true;
  }
  // Errors that a script run by the external leaves stay for the caller when the
  // external fails, and go when it succeeds anyway.
  const bool had_errors = !QBexecerrors.isEmpty();
  char* result = nullptr;
  int pass = 0;
  int error = 0;
  ++self->calls_;
  {
    ExternalStackScope running(stack);
    found->function(args.args(), args.count(), &result, &pass, &error);
  }
  qb_external_callbacks_done();
  bool stored = true;
  if (QBresult != nullptr) {
    if (result != nullptr) {
      stored = QBresult->setString(QBString::fromCString(result));
    } else {
      QBresult->clear(false);
    }
  }
  if (result != nullptr && release != nullptr) release(result);
  // The stack may have unloaded the libraries meanwhile: their code is freed only now.
  if (--self->calls_ == 0 && self->released_) delete self;
  if (error != 0 || !stored) {
    status = QBMessageStatus::kError;
  } else {
    if (!had_errors) QBexecerrors.clear();
    status = pass != 0 ? QBMessageStatus::kPassed : QBMessageStatus::kHandled;
  }
  return true;
}

void QBExternals::release(QBExternals* self) {
  if (self == nullptr) return;
  if (self->calls_ > 0) {
    self->released_ = true;
    return;
  }
  delete self;
}

bool QBExternals::listLibraries(QBExecPoint& ep) const {
  ep.clear();
  for (uint16_t i = 0; i < count_; ++i) {
    if (!ep.appendWithSeparator(QBString::fromCString(libraries_[i].name), QB_SEPARATOR_LF, i == 0)) return false;
  }
  return true;
}

bool QBExternals::listEntries(QBExecPoint& ep, const char* kind) const {
  ep.clear();
  bool first = true;
  for (uint16_t i = 0; i < count_; ++i) {
    for (const QBXEntry* entry = libraries_[i].table; entry->name != nullptr && entry->name[0] != '\0'; ++entry) {
      if (entry->kind == nullptr || strcmp(entry->kind, kind) != 0) continue;
      if (!ep.appendWithSeparator(QBString::fromCString(entry->name), QB_SEPARATOR_LF, first)) return false;
      first = false;
    }
  }
  return true;
}
