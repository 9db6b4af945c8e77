// Files and folders by path on POSIX.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/memory.h"
#include "platform/files.h"
#include "platform/list_files.h"
#include "platform/os.h"

bool os_exists(const char* path, bool file) {
  struct stat info {};
  if (path == nullptr || stat(path, &info) != 0) return false;
  return file ? !S_ISDIR(info.st_mode) : S_ISDIR(info.st_mode);
}

bool os_is_read_only(const char* path) {
  struct stat info {};
  if (path == nullptr || stat(path, &info) != 0) return false;
  // The mode bits and not access(): a process with privileges may write anything.
  return S_ISDIR(info.st_mode) || (info.st_mode & S_IWUSR) == 0;
}

bool os_delete_file(const char* path) {
  if (path == nullptr || unlink(path) != 0) {
    os_set_error(errno);
    return false;
  }
  return true;
}

bool os_rename(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  // rename() replaces an existing file silently; the seam promises it never does.
  if (access(to, F_OK) == 0) {
    os_set_error(EEXIST);
    return false;
  }
  if (rename(from, to) != 0) {
    os_set_error(errno);
    return false;
  }
  return true;
}

char* os_get_current_folder() {
  for (size_t size = 256; size <= (size_t{1} << 20); size *= 2) {
    char* folder = static_cast<char*>(engine_malloc(size));
    if (folder == nullptr) return nullptr;
    if (getcwd(folder, size) != nullptr) return folder;
    engine_delete(folder);
    if (errno != ERANGE) {
      os_set_error(errno);
      return nullptr;
    }
  }
  return nullptr;
}

bool os_set_current_folder(const char* path) {
  if (path == nullptr || chdir(path) != 0) {
    os_set_error(errno);
    return false;
  }
  return true;
}

bool os_list_files(bool files, bool detailed, QBByteBuilder& out) {
  DIR* folder = opendir(".");
  if (folder == nullptr) {
    os_set_error(errno);
    return true;
  }
  bool ok = true;
  while (ok) {
    const dirent* read = readdir(folder);
    if (read == nullptr) break;
    const char* name = read->d_name;
    if (strcmp(name, ".") == 0) continue;
    // The entry itself gives the fields; a link counts as what it points to when
    // choosing between files and folders (a broken link is a file).
    struct stat own {};
    if (lstat(name, &own) != 0) continue;
    struct stat target = own;
    if (S_ISLNK(own.st_mode) && stat(name, &target) != 0) target = own;
    if (S_ISDIR(target.st_mode) == files) continue;
    // POSIX keeps no creation time: the status change time stands for it.
    const QBFolderEntry entry{name, static_cast<int64_t>(own.st_size), static_cast<int64_t>(own.st_ctime),
                              static_cast<int64_t>(own.st_mtime), static_cast<int64_t>(own.st_atime),
                              static_cast<uint32_t>(own.st_mode & 0777)};
    ok = list_append_entry(out, entry, detailed);
  }
  closedir(folder);
  return ok;
}

uint32_t os_set_umask(uint32_t mask) { return static_cast<uint32_t>(umask(static_cast<mode_t>(mask & 0777))); }

int os_set_permissions(const char* path, uint32_t bits) {
  if (path == nullptr || chmod(path, static_cast<mode_t>(bits & 07777)) != 0) {
    os_set_error(errno);
    return 2;
  }
  return 0;
}

int32_t os_open_descriptor(const char* name) {
  if (name == nullptr) return -1;
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return fd < 0 ? -1 : fd;
}
