// The system functions on Windows: the drive's free space, the logical drives, the
// special folders, the long and short path names, shortcuts and cmd.exe.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "core/base/bytebuilder.h"
#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/system.h"
#include "platform/text_copy.h"
#include "platform/win32/shell_link_win32.h"

namespace {

// Gives null when the variable is unset or empty, when the joined path does not fit, or when it
// does not name an existing directory.
char* folder_in(const char* variable, const char* leaf) {
  const char* base = getenv(variable);
  if (base == nullptr || *base == '\0') return nullptr;
  char path[MAX_PATH * 2];
  // An empty leaf adds no separator: "C:\Data" stays as it is, while the leaf "Sub" gives
  // "C:\Data\Sub". snprintf returns the length it needed, so a result of the buffer's size or more
  // means the path was cut.
  const int n = snprintf(path, sizeof path, "%s%s%s", base, leaf[0] != '\0' ? "\\" : "", leaf);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return nullptr;
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return nullptr;
  return platform_copy_slashed(path, static_cast<size_t>(n));
}

char* path_by(DWORD (*convert)(const char*, char*, DWORD), const char* path) {
  char out[MAX_PATH * 4];
  // On success this is the length without the terminator; for a buffer too small it is the size
  // needed, and 0 is an error. One range test therefore covers both failures.
  const DWORD n = convert(path, out, sizeof out);
  if (n == 0 || n >= sizeof out) {
    os_set_error(static_cast<int>(GetLastError()));
    return nullptr;
  }
  return platform_copy_slashed(out, n);
}

// The special folders scripts name, as the shell's folder numbers.
struct QBShellFolder {
  const char* name;
  int number;
};
constexpr QBShellFolder kShellFolders[] = {
    {"desktop", CSIDL_DESKTOP}, {"fonts", CSIDL_FONTS}, {"documents", CSIDL_PERSONAL}, {"start", CSIDL_STARTMENU}};

const QBShellFolder* shell_folder_by_name(const char* name) {
  for (const QBShellFolder& row : kShellFolders) {
    if (_stricmp(name, row.name) == 0) return &row;
  }
  return nullptr;
}

// A folder given by its number: decimal digits only, as the shell numbers them.
bool shell_folder_number(const char* text, int& number) {
  constexpr int kLastFolder = 0xFFFF;
  if (text[0] == '\0') return false;
  number = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    number = number * 10 + (*c - '0');
    // Tested after each digit, so a long text cannot overflow the int: "65536" stops at its fifth
    // digit, when 6553 * 10 + 6 passes 65535. The number has been written to even when the text is
    // refused.
    if (number > kLastFolder) return false;
  }
  return true;
}

// These wrappers have the plain calling convention that path_by's function pointer expects; the
// system functions use WINAPI, which differs on 32-bit x86.
DWORD long_name(const char* path, char* out, DWORD size) { return GetLongPathNameA(path, out, size); }
DWORD short_name(const char* path, char* out, DWORD size) { return GetShortPathNameA(path, out, size); }

}  // namespace

bool os_disk_space(double& bytes) {
  DWORD sectors = 0, sector_bytes = 0, free_clusters = 0, clusters = 0;
  // The null root means the drive of the current directory.
  if (GetDiskFreeSpaceA(nullptr, &sectors, &sector_bytes, &free_clusters, &clusters) == 0) {
    os_set_error(static_cast<int>(GetLastError()));
    return false;
  }
  // Multiplied as doubles because the product outgrows 32 bits: 8 sectors of 512 bytes and
  // 2,000,000 free clusters make 8,192,000,000.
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
  // The system's list is strings with a zero after each and an empty string at the end, so "C:\"
  // and "D:\" come out as "C:/", a newline and "D:/". If an append fails, the part already added
  // stays in the builder.
  for (const char* drive = drives; *drive != '\0'; drive += strlen(drive) + 1) {
    bool too_long = false;
    char root[4] = {drive[0], ':', '/', '\0'};
    if ((!first && !out.appendBytes("\n", 1, too_long)) || !out.appendBytes(root, 3, too_long)) return false;
    first = false;
  }
  return true;
}

// Names are compared without regard to case. Those answered from the environment or by a direct
// system call come first, then the shell folder table, and last a folder number in digits;
// anything else gives null.
char* os_special_folder(const char* name) {
  if (_stricmp(name, "home") == 0 || _stricmp(name, "~") == 0) return folder_in("USERPROFILE", "");
  if (_stricmp(name, "preferences") == 0 || _stricmp(name, "support") == 0) return folder_in("APPDATA", "");
  char path[MAX_PATH + 1];
  if (_stricmp(name, "temporary") == 0) {
    DWORD n = GetTempPathA(sizeof path, path);
    if (n == 0 || n >= sizeof path) return nullptr;
    // Drops the closing backslash, so "C:\Temp\" goes from 8 characters to 7, but a root such as
    // "C:\" keeps it.
    if (n > 3 && path[n - 1] == '\\') --n;
    return platform_copy_slashed(path, n);
  }
  if (_stricmp(name, "system") == 0) {
    const UINT n = GetWindowsDirectoryA(path, sizeof path);
    return n != 0 && n < sizeof path ? platform_copy_slashed(path, n) : nullptr;
  }
  int number = -1;
  if (const QBShellFolder* row = shell_folder_by_name(name)) {
    number = row->number;
  } else if (!shell_folder_number(name, number)) {
    return nullptr;
  }
  LPITEMIDLIST items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, number, &items)) || items == nullptr) return nullptr;
  const bool found = SHGetPathFromIDListA(items, path) != 0;
  // The item list is the shell allocator's.
  CoTaskMemFree(items);
  return found ? platform_copy_slashed(path, strlen(path)) : nullptr;
}

char* os_long_file_path(const char* path) { return path_by(long_name, path); }

char* os_short_file_path(const char* path) { return path_by(short_name, path); }

char* os_resolve_alias(const char* path) {
  QBShellLink link;
  wchar_t wide[MAX_PATH];
  char target[MAX_PATH];
  // Resolved without a window, updating the shortcut when its target moved.
  const DWORD kQuietUpdate = SLR_NO_UI | SLR_ANY_MATCH | SLR_UPDATE;
  // Each step needs the one before it, and the chain stops at the first failure. An empty target
  // counts as a failure, since a shortcut may lead to something that is not a file.
  if (!link.ready() || !w32_wide_path(path, wide) || FAILED(link.file()->Load(wide, STGM_READ)) ||
      FAILED(link.link()->Resolve(nullptr, kQuietUpdate)) ||
      FAILED(link.link()->GetPath(target, sizeof target, nullptr, 0)) || target[0] == '\0') {
    os_set_error(static_cast<int>(GetLastError()));
    return nullptr;
  }
  return platform_copy_slashed(target, strlen(target));
}

QBShellStatus os_shell(const char* command, QBByteBuilder& out, int32_t& status) {
  status = 0;
  FILE* pipe = _popen(command, "rb");
  if (pipe == nullptr) return QBShellStatus::CantStart;
  bool kept = true;
  char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) != 0) {
    bool too_long = false;
    // After a failed append the loop goes on reading and drops the output; otherwise the command
    // could block on a full pipe and _pclose would wait for it. The status is therefore set for
    // TooLong as well.
    if (kept) kept = out.appendBytes(chunk, n, too_long);
  }
  status = _pclose(pipe);
  return kept ? QBShellStatus::Ran : QBShellStatus::TooLong;
}
