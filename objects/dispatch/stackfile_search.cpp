// Finding a stack file by name.
#include <cstring>
#include <utility>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/values/encoding.h"
#include "objects/dispatch/dispatch.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace {

// The last place openStackFile looks, after the two recorded folders, QBPATH and HOME.
constexpr char kInstallFolder[] = "/Program Files/Quillbox/Program";

// folder + "/" + sub + "/" + name, with a trailing "/" of the folder dropped; sub may
// be null. `folder_length` bytes of the folder count.
char* join(const char* folder, size_t folder_length, const char* sub, const char* name) {
  while (folder_length > 1 && folder[folder_length - 1] == '/') --folder_length;
  // The count takes in the slash after sub, so the copy below moves sub_length - 1 bytes and adds
  // that slash itself. Folder "/a/", sub "stacks" and name "x.qb" need 2 + 1 + 7 + 4 + 1 = 15
  // bytes, the NUL included.
  const size_t sub_length = sub != nullptr ? strlen(sub) + 1 : 0;
  const size_t name_length = strlen(name);
  char* path = static_cast<char*>(engine_malloc(folder_length + 1 + sub_length + name_length + 1));
  if (path == nullptr) return nullptr;
  size_t at = 0;
  memcpy(path, folder, folder_length);
  at += folder_length;
  path[at++] = '/';
  if (sub != nullptr) {
    memcpy(path + at, sub, sub_length - 1);
    at += sub_length - 1;
    path[at++] = '/';
  }
  memcpy(path + at, name, name_length + 1);
  return path;
}

// Any single character before a colon counts as a drive, so "a:b" is absolute too. An empty name
// stops before name[1] is read.
bool is_absolute(const char* name) { return name[0] == '/' || (name[0] != '\0' && name[1] == ':'); }

// Tries one place; on success `path` takes the candidate, else it is freed.
QBStream* try_path(char* candidate, char*& path) {
  // A failed allocation in join counts as a place without the file, so the search goes on.
  if (candidate == nullptr) return nullptr;
  util_fix_path(candidate);
  QBStream* stream = os_open_file(candidate, "rb", true, false, 0);
  if (stream == nullptr) {
    engine_delete(candidate);
    return nullptr;
  }
  path = candidate;
  return stream;
}

QBStream* try_folder(const char* folder, const char* sub, const char* name, char*& path) {
  // An empty folder would make join produce "/name", a file in the root, so it is skipped like a
  // missing one.
  if (folder == nullptr || folder[0] == '\0') return nullptr;
  return try_path(join(folder, strlen(folder), sub, name), path);
}

QBStream* try_in_current_folder(const char* name, char*& path) {
  char* current = os_get_current_folder();
  if (current == nullptr) return nullptr;
  QBStream* stream = try_folder(current, nullptr, name, path);
  engine_delete(current);
  return stream;
}

// Each folder of a list separated by ";".
QBStream* try_folder_list(const char* list, const char* name, char*& path) {
  if (list == nullptr) return nullptr;
  const char* start = list;
  for (;;) {
    const char* end = strchr(start, ';');
    const size_t n = end != nullptr ? static_cast<size_t>(end - start) : strlen(start);
    // Empty entries are passed over: "a;;b" tries a and b only, and a trailing ";" ends the search
    // without another try.
    if (n != 0) {
      QBStream* stream = try_path(join(start, n, nullptr, name), path);
      if (stream != nullptr) return stream;
    }
    if (end == nullptr) return nullptr;
    start = end + 1;
  }
}

}  // namespace

// Both copies are made before either member changes, so a failure keeps the old pair. The caller
// keeps its own texts and may free them at once, as startup does.
bool QBDispatch::setFolders(const char* start, const char* program) {
  QBOwnedText start_copy(start != nullptr ? util_clone_text(QBString::fromCString(start)) : nullptr);
  QBOwnedText program_copy(program != nullptr ? util_clone_text(QBString::fromCString(program)) : nullptr);
  if ((start != nullptr && start_copy == nullptr) || (program != nullptr && program_copy == nullptr)) return false;
  start_folder_ = std::move(start_copy);
  program_folder_ = std::move(program_copy);
  return true;
}

// The first place that opens wins, so the order below decides between files of the same name. On
// success the caller closes the stream and frees path with engine_delete; on failure path stays
// null.
QBStream* QBDispatch::openStackFile(const char* name, char*& path) const {
  path = nullptr;
  if (name == nullptr || name[0] == '\0') return nullptr;
  // try_path frees a candidate that does not open, so it is handed a copy and never the caller's
  // name.
  if (is_absolute(name)) return try_path(util_clone_text(QBString::fromCString(name)), path);
  // A name with a folder means that file and no other of the same name elsewhere.
  if (strchr(name, '/') != nullptr) return try_in_current_folder(name, path);
  QBStream* stream = try_in_current_folder(name, path);
  if (stream == nullptr) stream = try_folder(start_folder_.get(), nullptr, name, path);
  if (stream == nullptr) stream = try_folder(program_folder_.get(), nullptr, name, path);
  if (stream == nullptr) stream = try_folder_list(os_getenv("QBPATH"), name, path);
  // When HOME is not set, try_folder turns down the null and the three tries below find nothing.
  const char* home = os_getenv("HOME");
  if (stream == nullptr) stream = try_folder(home, nullptr, name, path);
  if (stream == nullptr) stream = try_folder(home, "stacks", name, path);
  if (stream == nullptr) stream = try_folder(home, "components", name, path);
  if (stream == nullptr) stream = try_folder(kInstallFolder, nullptr, name, path);
  return stream;
}
