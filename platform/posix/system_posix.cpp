// The system functions on POSIX systems: statvfs, the mount table, the XDG folders,
// realpath and readlink, and /bin/sh.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/bytebuilder.h"
#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/system.h"
#include "platform/text_copy.h"

// Answers questions about free space, mounted volumes, folders and links, and runs shell commands,
// through direct POSIX calls. Folder lookups build a candidate path from the environment and hand
// it back only if it exists as a folder. Refused system calls generally reach the caller as false,
// null or CantStart with the error number kept by os_set_error; a folder that is not found gives
// null alone.
extern char** environ;

namespace {

// The two extra bytes hold the slash and the ending zero, which comes along with the leaf's b + 1
// bytes: "/home/a" and "Desktop" take 7 + 7 + 2 = 16.
char* joined(const char* folder, const char* leaf) {
  const size_t a = strlen(folder);
  const size_t b = strlen(leaf);
  char* path = static_cast<char*>(engine_malloc(a + b + 2));
  if (path == nullptr) return nullptr;
  memcpy(path, folder, a);
  path[a] = '/';
  memcpy(path + a + 1, leaf, b + 1);
  return path;
}

bool is_folder(const char* path) {
  // stat follows symbolic links, so a link to a folder counts as one.
  struct stat info {};
  return path != nullptr && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// An absolute folder from the environment, else the home folder's leaf.
char* folder_from(const char* variable, const char* homeLeaf) {
  const char* set = variable != nullptr ? getenv(variable) : nullptr;
  // A relative value is passed over as if unset, and the home folder is tried.
  if (set != nullptr && set[0] == '/') return platform_copy_text(set, strlen(set));
  const char* home = getenv("HOME");
  if (home == nullptr || home[0] != '/' || homeLeaf == nullptr) return nullptr;
  return homeLeaf[0] == '\0' ? platform_copy_text(home, strlen(home)) : joined(home, homeLeaf);
}

bool same_name(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The mount table's fields escape space, tab, line feed and backslash as \ooo.
void unescape(char* field) {
  // Decoding in place works because the output never overtakes the input: four characters become
  // one. "\040" gives 4 << 3 = 32, a space.
  char* out = field;
  for (const char* in = field; *in != '\0'; ++in) {
    // The tests stop at the first mismatch, so a backslash near the ending zero reads nothing past
    // it.
    if (in[0] == '\\' && in[1] >= '0' && in[1] <= '7' && in[2] >= '0' && in[2] <= '7' && in[3] >= '0' &&
        in[3] <= '7') {
      *out++ = static_cast<char>(((in[1] - '0') << 6) | ((in[2] - '0') << 3) | (in[3] - '0'));
      in += 3;
    } else {
      *out++ = *in;
    }
  }
  *out = '\0';
}

}  // namespace

bool os_disk_space(double& bytes) {
  struct statvfs info {};
  if (statvfs(".", &info) != 0) {
    os_set_error(errno);
    return false;
  }
  // f_bavail is what unprivileged users may fill, counted in f_frsize units. Converting before
  // multiplying avoids integer overflow.
  bytes = static_cast<double>(info.f_bavail) * static_cast<double>(info.f_frsize);
  return true;
}

bool os_volumes(QBByteBuilder& out) {
  // The "e" mode closes the table on exec, so a child started meanwhile does not inherit it.
  FILE* table = fopen("/proc/self/mounts", "re");
  if (table == nullptr) table = fopen("/etc/mtab", "re");
  if (table == nullptr) {
    os_set_error(errno);
    return false;
  }
  char line[4096];
  bool first = true;
  bool ok = true;
  while (ok && fgets(line, sizeof line, table) != nullptr) {
    // device, mount point, type ...
    char* point = strchr(line, ' ');
    if (point == nullptr) continue;
    ++point;
    char* end = strchr(point, ' ');
    if (end == nullptr) continue;
    *end = '\0';
    // Only after the field is cut: decoding first would turn an escaped space into a false end of
    // the mount point.
    unescape(point);
    bool too_long = false;
    // The separator goes before each entry but the first, so the list has no trailing line feed. A
    // refused append ends the loop.
    ok = (first || out.appendBytes("\n", 1, too_long)) && out.appendBytes(point, strlen(point), too_long);
    first = false;
  }
  fclose(table);
  return ok;
}

char* os_special_folder(const char* name) {
  char* folder = nullptr;
  if (same_name(name, "home") || same_name(name, "~")) {
    folder = folder_from(nullptr, "");
  } else if (same_name(name, "desktop")) {
    folder = folder_from("XDG_DESKTOP_DIR", "Desktop");
  } else if (same_name(name, "documents")) {
    folder = folder_from("XDG_DOCUMENTS_DIR", "Documents");
  } else if (same_name(name, "preferences") || same_name(name, "support")) {
    folder = folder_from("XDG_CONFIG_HOME", ".config");
  } else if (same_name(name, "fonts")) {
    folder = folder_from(nullptr, ".local/share/fonts");
  } else if (same_name(name, "temporary")) {
    const char* tmp = getenv("TMPDIR");
    if (tmp == nullptr || tmp[0] != '/') tmp = "/tmp";
    folder = platform_copy_text(tmp, strlen(tmp));
  } else if (same_name(name, "system")) {
    folder = platform_copy_text("/etc", 4);
  }
  // An unknown name is still null here and skips the check.
  if (folder != nullptr && !is_folder(folder)) {
    engine_delete(folder);
    folder = nullptr;
  }
  return folder;
}

char* os_long_file_path(const char* path) {
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) {
    os_set_error(errno);
    return nullptr;
  }
  // realpath allocates with malloc, so its result goes to free and the caller gets a copy.
  char* copy = platform_copy_text(resolved, strlen(resolved));
  free(resolved);
  return copy;
}

// Paths have one form here.
char* os_short_file_path(const char* path) { return os_long_file_path(path); }

char* os_resolve_alias(const char* path) {
  char target[PATH_MAX];
  const ssize_t n = readlink(path, target, sizeof target);
  // readlink adds no ending zero and cuts silently, so a completely filled buffer is treated as
  // too long.
  if (n < 0 || static_cast<size_t>(n) >= sizeof target) {
    os_set_error(n < 0 ? errno : ENAMETOOLONG);
    return nullptr;
  }
  return platform_copy_text(target, static_cast<size_t>(n));
}

QBShellStatus os_shell(const char* command, QBByteBuilder& out, int32_t& status) {
  status = 0;
  os_ignore_write_signals();
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the command; the duplicate made on descriptor 1
  // stays open.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    os_set_error(errno);
    return QBShellStatus::CantStart;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A command that reads its input meets end of file at once instead of taking the engine's input.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // Ignored signals stay ignored across exec, so these two are put back to their defaults for the
  // command.
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  char shell[] = "/bin/sh";
  char option[] = "-c";
  char* argv[4] = {shell, option, const_cast<char*>(command), nullptr};
  pid_t child = 0;
  const int failed = posix_spawn(&child, shell, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While this write end stayed open, the read loop would never see end of file.
  close(pipe_fds[1]);
  if (failed != 0) {
    close(pipe_fds[0]);
    // posix_spawn returns its error number instead of setting errno.
    os_set_error(failed);
    return QBShellStatus::CantStart;
  }
  bool too_long = false;
  bool kept = true;
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(pipe_fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the limit the rest is read and dropped, so the command is not left blocked.
    if (kept) kept = out.appendBytes(chunk, static_cast<uint64_t>(n), too_long);
  }
  close(pipe_fds[0]);
  int wait_status = 0;
  while (waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
  }
  // Follows the shell's convention: exit 3 gives 3, an end by signal 9 gives 137.
  status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + (WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0);
  return kept ? QBShellStatus::Ran : QBShellStatus::TooLong;
}
