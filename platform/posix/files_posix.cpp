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
#include "platform/text_copy.h"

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

bool os_create_folder(const char* path) {
  if (path == nullptr || mkdir(path, 0777) != 0) {
    if (path != nullptr) os_set_error(errno);
    return false;
  }
  return true;
}

bool os_delete_folder(const char* path) {
  if (path == nullptr || rmdir(path) != 0) {
    if (path != nullptr) os_set_error(errno);
    return false;
  }
  return true;
}

bool os_create_alias(const char* target, const char* name) {
  if (target == nullptr || name == nullptr || symlink(target, name) != 0) {
    if (target != nullptr && name != nullptr) os_set_error(errno);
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

bool os_replace_file(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  if (rename(from, to) != 0) {
    os_set_error(errno);
    return false;
  }
  // The new name is on the disk only once its folder is.
  const char* slash = strrchr(to, '/');
  char* folder = nullptr;
  if (slash != nullptr) {
    const size_t n = slash == to ? 1 : static_cast<size_t>(slash - to);
    folder = static_cast<char*>(engine_malloc(n + 1));
    if (folder == nullptr) return true;
    memcpy(folder, to, n);
    folder[n] = '\0';
  }
  const int fd = open(folder != nullptr ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  engine_delete(folder);
  if (fd >= 0) {
    // A folder that cannot be synced (some file systems refuse) still has the file.
    while (fsync(fd) != 0 && errno == EINTR) {
    }
    close(fd);
  }
  return true;
}

namespace {

// Links followed before a chain is taken for a loop.
constexpr int kMaxLinks = 40;

// The link at `link` read, relative targets taken from the link's folder; null when
// it cannot be read or memory ran out.
char* read_link(const char* link) {
  struct stat info {};
  if (lstat(link, &info) != 0) return nullptr;
  const size_t size = info.st_size > 0 ? static_cast<size_t>(info.st_size) + 1 : 4096;
  char* target = static_cast<char*>(engine_malloc(size));
  if (target == nullptr) return nullptr;
  const ssize_t n = readlink(link, target, size);
  if (n <= 0 || static_cast<size_t>(n) >= size) {
    engine_delete(target);
    return nullptr;
  }
  target[n] = '\0';
  const char* slash = strrchr(link, '/');
  if (target[0] == '/' || slash == nullptr) return target;
  const size_t folder = static_cast<size_t>(slash - link) + 1;
  char* joined = static_cast<char*>(engine_malloc(folder + static_cast<size_t>(n) + 1));
  if (joined != nullptr) {
    memcpy(joined, link, folder);
    memcpy(joined + folder, target, static_cast<size_t>(n) + 1);
  }
  engine_delete(target);
  return joined;
}

}  // namespace

char* os_link_target(const char* path) {
  if (path == nullptr) return nullptr;
  char* current = platform_copy_text(path, strlen(path));
  for (int step = 0; current != nullptr && step < kMaxLinks; ++step) {
    struct stat info {};
    if (lstat(current, &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    char* next = read_link(current);
    engine_delete(current);
    current = next;
  }
  // A loop, or a link that cannot be read: the path as given.
  engine_delete(current);
  return platform_copy_text(path, strlen(path));
}

bool os_copy_file_info(const char* from, const char* to) {
  struct stat info {};
  if (from == nullptr || to == nullptr || stat(from, &info) != 0) {
    os_set_error(errno);
    return false;
  }
  // Only a privileged process may give a file away; the group may still be kept.
  if (chown(to, info.st_uid, info.st_gid) != 0 && chown(to, static_cast<uid_t>(-1), info.st_gid) != 0) {
    os_set_error(errno);
  }
  return os_set_permissions(to, static_cast<uint32_t>(info.st_mode & 07777));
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

void os_each_file(const char* folder, void (*each)(const char* name, void* context), void* context) {
  if (folder == nullptr) return;
  DIR* walk = opendir(folder);
  if (walk == nullptr) return;
  while (const dirent* read = readdir(walk)) {
    bool file = read->d_type == DT_REG;
    // Some file systems do not tell the kind in the entry.
    if (read->d_type == DT_UNKNOWN) {
      struct stat info {};
      file = fstatat(dirfd(walk), read->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    }
    if (file) each(read->d_name, context);
  }
  closedir(walk);
}

uint32_t os_set_umask(uint32_t mask) { return static_cast<uint32_t>(umask(static_cast<mode_t>(mask & 0777))); }

bool os_set_permissions(const char* path, uint32_t bits) {
  if (path == nullptr || chmod(path, static_cast<mode_t>(bits & 07777)) != 0) {
    os_set_error(errno);
    return false;
  }
  return true;
}

int32_t os_open_descriptor(const char* name) {
  if (name == nullptr) return -1;
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  return fd < 0 ? -1 : fd;
}
