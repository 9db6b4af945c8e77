// The registry kept in one file, $XDG_CONFIG_HOME/quillbox/registry (or
// ~/.config/quillbox/registry), of the records of platform/registry_store.h. Keys
// compare without case, as Windows compares them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/bytebuilder.h"
#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/registry.h"
#include "platform/registry_store.h"

namespace {

// Looks up, replaces and deletes values by reading the whole store into memory and walking its
// records from the start. A lookup stops at the first record whose key matches. A change copies
// the records it keeps into a builder and then writes a complete new file from it. Nothing is
// cached between calls, and the entry points return nullptr for success or a message text for
// failure.
constexpr const char* kRoots[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                  "HKEY_CURRENT_CONFIG"};

// A key names a root and something under it.
bool good_key(const char* key) {
  const char* slash = strchr(key, '\\');
  if (slash == nullptr || slash[1] == '\0' || strchr(key, '\n') != nullptr) return false;
  for (const char* root : kRoots) {
    // Comparing lengths first stops a longer first part from passing on its prefix: in
    // "HKEY_USERSX\a" the backslash is at 11, while the root "HKEY_USERS" has 10 characters.
    if (strlen(root) == static_cast<size_t>(slash - key) && strncasecmp(key, root, strlen(root)) == 0) return true;
  }
  return false;
}

// The store's folder and file; false when there is no home to keep it in.
bool store_paths(char (&folder)[4096], char (&file)[4096]) {
  const char* config = getenv("XDG_CONFIG_HOME");
  int n;
  // A relative or empty setting counts as unset, so the store never depends on the current
  // directory.
  if (config != nullptr && config[0] == '/') {
    n = snprintf(folder, sizeof folder, "%s/quillbox", config);
  } else {
    const char* home = getenv("HOME");
    if (home == nullptr || home[0] != '/') return false;
    n = snprintf(folder, sizeof folder, "%s/.config/quillbox", home);
  }
  // The 16 spare bytes leave room for "/registry" and its terminator, 10 bytes together, so the
  // second snprintf cannot cut the path.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof folder - 16) return false;
  snprintf(file, sizeof file, "%s/registry", folder);
  return true;
}

struct Store {
  char* bytes = nullptr;  // owned (engine allocator)
  size_t length = 0;
  ~Store() { engine_delete(bytes); }
};

// The whole store; an absent file is an empty store. False when it cannot be read.
bool read_store(const char* path, Store& store) {
  FILE* file = fopen(path, "rbe");
  // With no file, bytes stays null and length 0, and the null test in the callers' loops then
  // finds no records.
  if (file == nullptr) return errno == ENOENT;
  QBByteBuilder all;
  char chunk[8192];
  size_t n;
  bool ok = true;
  while (ok && (n = fread(chunk, 1, sizeof chunk, file)) != 0) {
    bool too_long = false;
    ok = all.appendBytes(chunk, n, too_long);
  }
  // fread gives 0 both at the end and on an error; only ferror tells a complete read from a broken
  // one.
  ok = ok && ferror(file) == 0;
  fclose(file);
  if (!ok) return false;
  store.length = all.length();
  // The extra byte keeps the request above zero for an empty file, so null here means that memory
  // ran out.
  store.bytes = static_cast<char*>(engine_malloc(store.length + 1));
  if (store.bytes == nullptr) return false;
  if (store.length != 0) memcpy(store.bytes, all.text(), store.length);
  return true;
}

// Writes the store beside the old one, syncs it and renames it over the old one.
bool write_store(const char* folder, const char* path, const QBByteBuilder& bytes) {
  char parent[4096];
  snprintf(parent, sizeof parent, "%s", folder);
  if (char* slash = strrchr(parent, '/'); slash != nullptr && slash != parent) {
    *slash = '\0';
    // The result is ignored because the folder's own mkdir fails if this parent is still missing.
    // Only these two levels are created.
    mkdir(parent, 0700);
  }
  if (mkdir(folder, 0700) != 0 && errno != EEXIST) return false;
  char temporary[4200];
  // The process id keeps two processes off each other's temporary file. It lies in the store's own
  // folder because rename works only within one file system.
  snprintf(temporary, sizeof temporary, "%s.%u.new", path, static_cast<unsigned>(getpid()));
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* at = bytes.text();
  size_t left = bytes.length();
  bool ok = true;
  while (ok && left != 0) {
    const ssize_t n = write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin without progress; a partial
    // write just moves on.
    ok = n > 0;
    if (ok) {
      at += n;
      left -= static_cast<size_t>(n);
    }
  }
  // The data must reach the disk before the rename, or a crash could leave the store's name on
  // incomplete contents.
  ok = ok && fsync(fd) == 0;
  // close stands first so that it runs even after an earlier failure.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temporary, path) == 0;
  if (!ok) unlink(temporary);
  return ok;
}

bool key_is(const QBRegistryRecord& record, const char* key) { return strcasecmp(record.key, key) == 0; }

// The character after the prefix must end the key or start a subkey: "HKEY_USERS\App" with length
// 14 matches "HKEY_USERS\App\x" but not "HKEY_USERS\Apple".
bool key_under(const QBRegistryRecord& record, const char* key, size_t length) {
  return strncasecmp(record.key, key, length) == 0 && (record.key[length] == '\0' || record.key[length] == '\\');
}

}  // namespace

const char* os_query_registry(const char* key, QBByteBuilder& value, QBByteBuilder& type) {
  if (!good_key(key)) return "bad key";
  char folder[4096], path[4096];
  Store store;
  if (!store_paths(folder, path) || !read_store(path, store)) return "no key";
  const char* end = store.bytes + store.length;
  QBRegistryRecord record;
  for (const char* at = store.bytes; at != nullptr && at < end && registry_store_next(at, end, record); at = record.end) {
    if (!key_is(record, key)) continue;
    bool too_long = false;
    // Both builders are appended to, not cleared, so whatever the caller left in them stays in
    // front.
    if (!value.appendBytes(record.data, record.data_length, too_long) ||
        !type.appendBytes(record.type, strlen(record.type), too_long)) {
      return "can't find key";
    }
    return nullptr;
  }
  return "can't find key";
}

// Drops each record of the key, duplicates included, and adds the new one at the end. A length of
// 0 adds nothing and so deletes the value.
const char* os_set_registry(const char* key, const char* value, uint32_t length, const char* type) {
  if (!good_key(key)) return "bad key";
  char folder[4096], path[4096];
  Store store;
  if (!store_paths(folder, path) || !read_store(path, store)) return "can't create key";
  QBByteBuilder out;
  const char* end = store.bytes + store.length;
  QBRegistryRecord record;
  bool found = false;
  for (const char* at = store.bytes; at != nullptr && at < end && registry_store_next(at, end, record); at = record.end) {
    if (key_is(record, key)) {
      found = true;
      continue;
    }
    bool too_long = false;
    if (!out.appendBytes(at, static_cast<uint64_t>(record.end - at), too_long)) return "can't set value";
  }
  if (length == 0) {
    // Deleting a value that is not there succeeds without rewriting the file.
    if (!found) return nullptr;
  } else if (!registry_store_add(out, key, strlen(key), type != nullptr && type[0] != '\0' ? type : "string", value, length)) {
    return "can't set value";
  }
  if (!write_store(folder, path, out)) return length == 0 ? "can't delete value" : "can't set value";
  return nullptr;
}

const char* os_delete_registry_key(const char* key) {
  if (!good_key(key)) return "bad key";
  char folder[4096], path[4096];
  Store store;
  if (!store_paths(folder, path) || !read_store(path, store)) return "no key";
  size_t length = strlen(key);
  while (length > 0 && key[length - 1] == '\\') --length;
  QBByteBuilder out;
  const char* end = store.bytes + store.length;
  QBRegistryRecord record;
  bool found = false;
  for (const char* at = store.bytes; at != nullptr && at < end && registry_store_next(at, end, record); at = record.end) {
    if (key_under(record, key, length)) {
      found = true;
      continue;
    }
    bool too_long = false;
    if (!out.appendBytes(at, static_cast<uint64_t>(record.end - at), too_long)) return "could not delete key";
  }
  // Unlike deleting through os_set_registry, a key that matches nothing is an error here, and the
  // file stays untouched.
  if (!found) return "no key";
  return write_store(folder, path, out) ? nullptr : "could not delete key";
}
