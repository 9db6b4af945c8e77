// Files and folders by path on Windows.
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/base/memory.h"
#include "platform/files.h"
#include "platform/list_files.h"
#include "platform/os.h"
#include "platform/text_copy.h"
#include "platform/win32/shell_link_win32.h"

namespace {

// The path with backslashes; a trailing one is dropped except on a drive root. Owned
// by the caller; null when memory ran out.
char* native_path(const char* path) {
  size_t n = strlen(path);
  // A single "/" is kept because n must exceed 1, and "C:/" because it is three characters long
  // with a colon in second place; "saves/" becomes "saves". One separator at most goes, so
  // "saves//" still ends in one.
  if (n > 1 && (path[n - 1] == '/' || path[n - 1] == '\\') && !(n == 3 && path[1] == ':')) --n;
  return platform_copy_backslashed(path, n);
}

// A null path, a lack of memory and a failed lookup all give INVALID_FILE_ATTRIBUTES, so callers
// have one value to test. The error is not recorded here, which lets a plain existence test leave
// os_get_error alone.
DWORD attributes_of(const char* path) {
  if (path == nullptr) return INVALID_FILE_ATTRIBUTES;
  char* native = native_path(path);
  if (native == nullptr) return INVALID_FILE_ATTRIBUTES;
  const DWORD attributes = GetFileAttributesA(native);
  engine_delete(native);
  return attributes;
}

// The result is false in every case, so that a caller can end with `done || record_failure()`: the
// system's error is stored only when the call failed.
bool record_failure() {
  os_set_error(static_cast<int>(GetLastError()));
  return false;
}

}  // namespace

// The kind must match as well: a folder's path gives false when `file` is true, and a file's path
// gives false when it is not.
bool os_exists(const char* path, bool file) {
  const DWORD attributes = attributes_of(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return file ? !folder : folder;
}

bool os_is_read_only(const char* path) {
  const DWORD attributes = attributes_of(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // A folder counts as read-only whatever its own attribute says. A path that cannot be looked up
  // was answered with false above, so false does not prove that there is a file to write.
  return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0;
}

bool os_delete_file(const char* path) {
  if (path == nullptr) return false;
  char* native = native_path(path);
  if (native == nullptr) return false;
  const bool deleted = DeleteFileA(native) != 0;
  engine_delete(native);
  return deleted || record_failure();
}

// Just the last part of the path is made: the folders above it must exist already, and a folder
// that is already there counts as a failure.
bool os_create_folder(const char* path) {
  if (path == nullptr) return false;
  char* native = native_path(path);
  if (native == nullptr) return false;
  const bool made = CreateDirectoryA(native, nullptr) != 0;
  engine_delete(native);
  return made || record_failure();
}

// The system removes a folder only when it is empty, so its contents have to be deleted first.
bool os_delete_folder(const char* path) {
  if (path == nullptr) return false;
  char* native = native_path(path);
  if (native == nullptr) return false;
  const bool removed = RemoveDirectoryA(native) != 0;
  engine_delete(native);
  return removed || record_failure();
}

// Shell links need COM, which the engine does not start.
bool os_create_alias(const char* target, const char* name) {
  if (target == nullptr || name == nullptr) return false;
  // The shortcut names its target by a full path: a relative one is taken from the
  // current folder.
  char full[MAX_PATH];
  size_t n = 0;
  // The check for an empty target comes before target[1] is read, which would otherwise lie past
  // the terminator.
  const bool absolute = target[0] == '/' || target[0] == '\\' || (target[0] != '\0' && target[1] == ':');
  if (!absolute) {
    const DWORD folder = GetCurrentDirectoryA(sizeof full, full);
    if (folder == 0 || folder >= sizeof full) return record_failure();
    n = folder;
    // A drive root such as "C:\" already ends in a backslash; another folder needs one before the
    // target is added.
    if (n > 0 && full[n - 1] != '\\') full[n++] = '\\';
  }
  for (const char* c = target; *c != '\0'; ++c) {
    // One byte is held back for the terminator. A target that does not fit is refused, since a
    // path cut short would name something else.
    if (n + 1 >= sizeof full) return false;
    full[n++] = *c == '/' ? '\\' : *c;
  }
  full[n] = '\0';
  // It starts in its target's folder.
  char folder[MAX_PATH];
  memcpy(folder, full, n + 1);
  char* last = strrchr(folder, '\\');
  // The cut falls on the last backslash, except at a root, where the backslash stays:
  // "C:\games\qb.exe" gives "C:\games", "C:\qb.exe" gives "C:\" and "\qb.exe" gives "\". last[-1]
  // is read only when something stands before the backslash.
  if (last != nullptr) last[last == folder || last[-1] == ':' ? 1 : 0] = '\0';
  QBShellLink link;
  wchar_t wide[MAX_PATH];
  // The chain stops at the first step that fails, so the link is used only once it is ready, and
  // the shortcut is saved only after its target and folder were accepted.
  const bool made = link.ready() && SUCCEEDED(link.link()->SetPath(full)) &&
                    SUCCEEDED(link.link()->SetWorkingDirectory(folder)) && w32_wide_path(name, wide) &&
                    SUCCEEDED(link.file()->Save(wide, TRUE));
  return made || record_failure();
}

bool os_rename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  char* old_name = native_path(from);
  char* new_name = native_path(to);
  // MoveFileA never replaces an existing file.
  const bool moved = old_name != nullptr && new_name != nullptr && MoveFileA(old_name, new_name) != 0;
  engine_delete(old_name);
  engine_delete(new_name);
  return moved || record_failure();
}

// Unlike os_rename, this takes the place of an existing file. Write-through makes the call wait
// until the move has reached the disk. Copying is not allowed for, so both names must be on the
// same volume.
bool os_replace_file(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  char* old_name = native_path(from);
  char* new_name = native_path(to);
  const bool moved = old_name != nullptr && new_name != nullptr &&
                     MoveFileExA(old_name, new_name, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  engine_delete(old_name);
  engine_delete(new_name);
  return moved || record_failure();
}

// No link is followed, nor is the path checked: the result is a copy of the path as given.
char* os_link_target(const char* path) {
  if (path == nullptr) return nullptr;
  return platform_copy_text(path, strlen(path));
}

bool os_copy_file_info(const char* from, const char* to) {
  // The read-only attribute is the only permission kept here; a file saved over is
  // writable, so there is nothing to copy.
  return from != nullptr && to != nullptr;
}

char* os_get_current_folder() {
  // Without a buffer the call returns the size with the terminator, but the second call returns
  // the length without it: for "C:\qb" that is 6, then 5. A second result of 6 or more would mean
  // that the folder changed in between and did not fit.
  const DWORD needed = GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return nullptr;
  char* folder = static_cast<char*>(engine_malloc(needed));
  if (folder == nullptr) return nullptr;
  const DWORD written = GetCurrentDirectoryA(needed, folder);
  if (written == 0 || written >= needed) {
    engine_delete(folder);
    return nullptr;
  }
  for (DWORD i = 0; i < written; ++i) {
    if (folder[i] == '\\') folder[i] = '/';
  }
  return folder;
}

bool os_set_current_folder(const char* path) {
  if (path == nullptr) return false;
  char* native = native_path(path);
  if (native == nullptr) return false;
  const bool changed = SetCurrentDirectoryA(native) != 0;
  engine_delete(native);
  return changed || record_failure();
}

bool os_list_files(bool files, bool detailed, QBByteBuilder& out) {
  WIN32_FIND_DATAA found;
  HANDLE walk = FindFirstFileA("*.*", &found);
  if (walk == INVALID_HANDLE_VALUE) {
    // A folder that cannot be walked gives an empty list and true, with the error recorded; false
    // is kept for an entry that could not be appended.
    record_failure();
    return true;
  }
  bool ok = true;
  do {
    // Here `continue` goes to the loop's condition, so the walk still moves on. Only "." is left
    // out by name; ".." is listed with the folders.
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 || strcmp(found.cFileName, ".") == 0) continue;
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder == files) continue;
    QBFolderEntry entry{found.cFileName, 0, 0, 0, 0, 0};
    struct _stat64 info {};
    // Where the details cannot be read, the entry is still listed, with zeros in their place.
    if (detailed && _stat64(found.cFileName, &info) == 0) {
      entry.size = static_cast<int64_t>(info.st_size);
      entry.created = static_cast<int64_t>(info.st_ctime);
      entry.modified = static_cast<int64_t>(info.st_mtime);
      entry.accessed = static_cast<int64_t>(info.st_atime);
      entry.mode = static_cast<uint32_t>(info.st_mode & 0777);
    }
    ok = list_append_entry(out, entry, detailed);
  } while (ok && FindNextFileA(walk, &found) != 0);
  FindClose(walk);
  return ok;
}

// Hidden files are passed on too, unlike in os_list_files. The callback gets the bare name without
// the folder, and must copy it to keep it, as the next step of the walk overwrites the buffer.
void os_each_file(const char* folder, void (*each)(const char* name, void* context), void* context) {
  if (folder == nullptr) return;
  const size_t n = strlen(folder);
  // The three extra bytes hold the slash, the star and the terminator, which the second memcpy
  // brings along.
  char* pattern = static_cast<char*>(engine_malloc(n + 3));
  if (pattern == nullptr) return;
  memcpy(pattern, folder, n);
  memcpy(pattern + n, "/*", 3);
  char* native = native_path(pattern);
  engine_delete(pattern);
  if (native == nullptr) return;
  WIN32_FIND_DATAA found;
  HANDLE walk = FindFirstFileA(native, &found);
  engine_delete(native);
  if (walk == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) each(found.cFileName, context);
  } while (FindNextFileA(walk, &found) != 0);
  FindClose(walk);
}

// The mask in force before is returned, so a caller can put it back later.
uint32_t os_set_umask(uint32_t mask) { return static_cast<uint32_t>(_umask(static_cast<int>(mask & 0777))); }

bool os_set_permissions(const char* path, uint32_t bits) {
  if (path == nullptr) return false;
  char* native = native_path(path);
  if (native == nullptr) return false;
  // Only the owner's write bit means anything here: the read-only attribute.
  const int mode = (bits & 0200) != 0 ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
  // Bits of 0644 include 0200 and leave the file writable; 0444 makes it read-only.
  const int result = _chmod(native, mode);
  engine_delete(native);
  return result == 0;
}

int32_t os_open_descriptor(const char* name) {
  if (name == nullptr) return -1;
  // Binary mode keeps the bytes as they are: in text mode CR LF would be read as LF and a Ctrl-Z
  // would end the file.
  const int fd = _open(name, _O_RDONLY | _O_BINARY);
  return fd < 0 ? -1 : fd;
}
