// Replacing a file by renaming a complete new one over it.
#include "core/stackfile/replacement.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/os.h"
#include "platform/stream.h"

namespace {

// Fresh names tried before giving up: another program may hold a few of them.
constexpr int kFreshNameTries = 100;

char* copy_with_suffix(const char* text, const char* suffix) {
  const size_t n = strlen(text);
  const size_t m = strlen(suffix);
  char* copy = static_cast<char*>(engine_malloc(n + m + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text, n);
  memcpy(copy + n, suffix, m + 1);
  return copy;
}

// The permissions of a new file under the mask; a read bit the mask removes takes
// its execute bit with it.
uint32_t permissions_from_mask(uint32_t mask) {
  uint32_t bits = ~mask & 0777;
  if ((mask & 0400) != 0) bits &= ~0100u;
  if ((mask & 0040) != 0) bits &= ~0010u;
  if ((mask & 0004) != 0) bits &= ~0001u;
  return bits;
}

// The new files of earlier saves of one file: "NAME.PID-N.new" beside it.
struct Leftovers {
  const char* folder;  // the file's folder, "" for the current one
  size_t folderLength;
  const char* name;    // the file's own name
  size_t nameLength;
};

// The process id of a new file of an earlier save of the file, or 0 when `entry` is
// none.
uint32_t leftover_process(const Leftovers& of, const char* entry) {
  if (strncmp(entry, of.name, of.nameLength) != 0 || entry[of.nameLength] != '.') return 0;
  const char* at = entry + of.nameLength + 1;
  uint64_t pid = 0;
  const char* digits = at;
  for (; *at >= '0' && *at <= '9' && pid <= UINT32_MAX; ++at) pid = pid * 10 + static_cast<uint64_t>(*at - '0');
  if (at == digits || *at != '-' || pid > UINT32_MAX) return 0;
  const char* counter = ++at;
  while (*at >= '0' && *at <= '9') ++at;
  if (at == counter || strcmp(at, ".new") != 0) return 0;
  return static_cast<uint32_t>(pid);
}

// Deletes a new file that a save of a process that no longer runs left behind (it
// was killed before it could rename or delete it); those of running processes may be
// saves under way.
void remove_if_left_over(const char* entry, void* context) {
  const Leftovers& of = *static_cast<const Leftovers*>(context);
  const uint32_t pid = leftover_process(of, entry);
  if (pid == 0 || pid == os_process_id() || os_process_runs(pid)) return;
  const size_t n = strlen(entry);
  char* path = static_cast<char*>(engine_malloc(of.folderLength + n + 1));
  if (path == nullptr) return;
  memcpy(path, of.folder, of.folderLength);
  memcpy(path + of.folderLength, entry, n + 1);
  os_delete_file(path);
  engine_delete(path);
}

// Deletes what killed saves of the file `target` left beside it (a path with "/").
void remove_leftovers(const char* target) {
  const char* slash = strrchr(target, '/');
  const size_t folder_length = slash != nullptr ? static_cast<size_t>(slash - target) + 1 : 0;
  Leftovers of{target, folder_length, target + folder_length, strlen(target + folder_length)};
  if (folder_length == 0) {
    os_each_file(".", remove_if_left_over, &of);
    return;
  }
  char* path = static_cast<char*>(engine_malloc(folder_length + 1));
  if (path == nullptr) return;
  memcpy(path, target, folder_length);
  path[folder_length] = '\0';
  os_each_file(path, remove_if_left_over, &of);
  engine_delete(path);
}

}  // namespace

QBFileReplacement::~QBFileReplacement() {
  if (target_ != nullptr) undo();
}

QBReplaceStatus QBFileReplacement::begin(const char* path) {
  if (target_ != nullptr) undo();
  target_.reset(os_link_target(path));
  if (target_ == nullptr) return QB_REPLACE_NO_MEMORY;
  // The process id keeps two engines saving the same file apart; the counter an
  // earlier save's leftover.
  static uint32_t counter = 0;
  for (int attempt = 0; attempt < kFreshNameTries; ++attempt) {
    char suffix[48];
    snprintf(suffix, sizeof suffix, ".%u-%u.new", static_cast<unsigned>(os_process_id()), ++counter);
    fresh_.reset(copy_with_suffix(target_.get(), suffix));
    if (fresh_ == nullptr) {
      clear();
      return QB_REPLACE_NO_MEMORY;
    }
    stream_ = os_open_file(fresh_.get(), "wxb", false, false, 0);
    if (stream_ != nullptr) return QB_REPLACE_OK;
    const bool taken = os_exists(fresh_.get(), true) || os_exists(fresh_.get(), false);
    fresh_.reset();
    if (!taken) break;
  }
  clear();
  return QB_REPLACE_OPEN_FAILED;
}

QBReplaceStatus QBFileReplacement::commit() {
  if (target_ == nullptr || stream_ == nullptr) return QB_REPLACE_WRITE_FAILED;
  const bool flushed = os_flush_file(stream_) == QBIOStatus::kNormal;
  const bool closed = os_close_file(stream_) == QBIOStatus::kNormal;
  if (!flushed || !closed) {
    undo();
    return QB_REPLACE_WRITE_FAILED;
  }
  // Permissions that cannot be set do not stop the save: the data matters more.
  if (!os_exists(target_.get(), true) || !os_copy_file_info(target_.get(), fresh_.get())) {
    const uint32_t mask = os_set_umask(0);
    os_set_umask(mask);
    os_set_permissions(fresh_.get(), permissions_from_mask(mask));
  }
  if (!os_replace_file(fresh_.get(), target_.get())) {
    undo();
    return QB_REPLACE_WRITE_FAILED;
  }
  const QBOwnedText backup(copy_with_suffix(target_.get(), "~"));
  if (backup != nullptr && os_exists(backup.get(), true)) os_delete_file(backup.get());
  remove_leftovers(target_.get());
  clear();
  return QB_REPLACE_OK;
}

void QBFileReplacement::undo() {
  if (target_ == nullptr) return;
  if (stream_ != nullptr) os_close_file(stream_);
  if (fresh_ != nullptr) os_delete_file(fresh_.get());
  clear();
}

void QBFileReplacement::clear() {
  target_.reset();
  fresh_.reset();
  stream_ = nullptr;
}
