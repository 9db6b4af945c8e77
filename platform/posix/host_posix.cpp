// The host description on POSIX systems: uname and the temporary folder.
#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

#include "core/base/memory.h"
#include "platform/host.h"

namespace {

char* copy_text(const char* a, const char* b = nullptr) {
  const size_t la = strlen(a);
  // Counts the joining space too: "Linux" and "6.1" give la 5 and lb 4, so 10 bytes with the
  // terminator.
  const size_t lb = b != nullptr ? strlen(b) + 1 : 0;
  char* copy = static_cast<char*>(engine_malloc(la + lb + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, a, la);
  if (b != nullptr) {
    copy[la] = ' ';
    memcpy(copy + la + 1, b, lb - 1);
  }
  copy[la + lb] = '\0';
  return copy;
}

bool read_uname(utsname& info) { return uname(&info) == 0; }

}  // namespace

char* os_platform() {
  utsname info{};
  return read_uname(info) ? copy_text(info.sysname) : nullptr;
}

char* os_system_version() {
  utsname info{};
  return read_uname(info) ? copy_text(info.sysname, info.release) : nullptr;
}

char* os_machine() {
  utsname info{};
  return read_uname(info) ? copy_text(info.machine) : nullptr;
}

char* os_processor() { return os_machine(); }

// Makes a unique path by letting mkstemp create a file, then removes that file and returns just
// the name, in engine memory. Null when memory ran out or no file could be created in the folder.
char* os_temp_name() {
  // TMPDIR when it names a folder path, else /tmp; trailing slashes dropped.
  const char* folder = getenv("TMPDIR");
  // An empty or relative TMPDIR falls back as well.
  if (folder == nullptr || folder[0] != '/') folder = "/tmp";
  size_t length = strlen(folder);
  while (length > 1 && folder[length - 1] == '/') --length;
  // The pattern brings its own slash, so keeping the root's would double it.
  if (length == 1) length = 0;  // the root itself
  static const char kPattern[] = "/qbXXXXXX";
  // The pattern's size includes its terminator: "/var/tmp//" is trimmed to 8 characters, and 18
  // bytes are allocated.
  char* path = static_cast<char*>(engine_malloc(length + sizeof kPattern));
  if (path == nullptr) return nullptr;
  memcpy(path, folder, length);
  memcpy(path + length, kPattern, sizeof kPattern);
  // Overwrites the X characters in place, which is why the path is built in writable memory.
  const int fd = mkstemp(path);
  if (fd < 0) {
    engine_delete(path);
    return nullptr;
  }
  close(fd);
  unlink(path);
  return path;
}
