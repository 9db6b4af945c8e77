// The system functions on Windows: the drive's free space, the logical drives, the
// folders of the user's profile, the long and short path names and cmd.exe.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/base/bytebuilder.h"
#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/system.h"

namespace {

char* copy_text(const char* text, size_t length) {
  char* copy = static_cast<char*>(engine_malloc(length + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Backslashes become the engine's "/".
char* engine_path(const char* path, size_t length) {
  char* copy = copy_text(path, length);
  if (copy != nullptr) {
    for (char* c = copy; *c != '\0'; ++c) {
      if (*c == '\\') *c = '/';
    }
  }
  return copy;
}

char* folder_in(const char* variable, const char* leaf) {
  const char* base = getenv(variable);
  if (base == nullptr || *base == '\0') return nullptr;
  char path[MAX_PATH * 2];
  const int n = snprintf(path, sizeof path, "%s%s%s", base, leaf[0] != '\0' ? "\\" : "", leaf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return nullptr;
  return engine_path(path, static_cast<size_t>(n));
}

char* path_by(DWORD (*convert)(const char*, char*, DWORD), const char* path) {
  char out[MAX_PATH * 4];
  const DWORD n = convert(path, out, sizeof out);
  if (n == 0 || n >= sizeof out) {
    os_set_error(static_cast<int>(GetLastError()));
    return nullptr;
  }
  return engine_path(out, n);
}

DWORD long_name(const char* path, char* out, DWORD size) { return GetLongPathNameA(path, out, size); }
DWORD short_name(const char* path, char* out, DWORD size) { return GetShortPathNameA(path, out, size); }

}  // namespace

bool os_disk_space(double& bytes) {
  DWORD sectors = 0, sector_bytes = 0, free_clusters = 0, clusters = 0;
  if (GetDiskFreeSpaceA(nullptr, &sectors, &sector_bytes, &free_clusters, &clusters) == 0) {
    os_set_error(static_cast<int>(GetLastError()));
    return false;
  }
  bytes = static_cast<double>(sectors) * static_cast<double>(sector_bytes) * static_cast<double>(free_clusters);
  return true;
}

bool os_volumes(QBByteBuilder& out) {
  char drives[512];
  const DWORD n = GetLogicalDriveStringsA(sizeof drives, drives);
  if (n == 0 || n >= sizeof drives) {
    os_set_error(static_cast<int>(GetLastError()));
    return false;
  }
  bool first = true;
  for (const char* drive = drives; *drive != '\0'; drive += strlen(drive) + 1) {
    bool too_long = false;
    char root[4] = {drive[0], ':', '/', '\0'};
    if ((!first && !out.appendBytes("\n", 1, too_long)) || !out.appendBytes(root, 3, too_long)) return false;
    first = false;
  }
  return true;
}

char* os_special_folder(const char* name) {
  if (_stricmp(name, "home") == 0 || _stricmp(name, "~") == 0) return folder_in("USERPROFILE", "");
  if (_stricmp(name, "desktop") == 0) return folder_in("USERPROFILE", "Desktop");
  if (_stricmp(name, "documents") == 0) return folder_in("USERPROFILE", "Documents");
  if (_stricmp(name, "preferences") == 0 || _stricmp(name, "support") == 0) return folder_in("APPDATA", "");
  if (_stricmp(name, "temporary") == 0) return folder_in("TEMP", "");
  if (_stricmp(name, "system") == 0) return folder_in("SystemRoot", "System32");
  if (_stricmp(name, "fonts") == 0) return folder_in("SystemRoot", "Fonts");
  return nullptr;
}

char* os_long_file_path(const char* path) { return path_by(long_name, path); }

char* os_short_file_path(const char* path) { return path_by(short_name, path); }

// Shortcut files are read through the shell's COM objects, which the engine does not
// use.
char* os_resolve_alias(const char*) { return nullptr; }

QBShellStatus os_shell(const char* command, QBByteBuilder& out, int32_t& status) {
  status = 0;
  FILE* pipe = _popen(command, "rb");
  if (pipe == nullptr) return QBShellStatus::CantStart;
  bool kept = true;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) != 0) {
    bool too_long = false;
    if (kept) kept = out.appendBytes(chunk, n, too_long);
  }
  status = _pclose(pipe);
  return kept ? QBShellStatus::Ran : QBShellStatus::TooLong;
}
