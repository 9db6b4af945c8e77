// Child processes on POSIX: posix_spawnp without a shell, pipes, and a reader thread
// per process that gathers its output.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/pipe_buffer.h"
#include "platform/process.h"
#include "platform/stream.h"

// Spawns a child with its standard streams on pipes, gathers its output on a second thread, and
// later feeds, polls, signals or reaps it. os_start_process_words hands the read end of the output
// to reader_main, which moves chunks into the QBPipeBuffer until the output ends, something fails
// or a stop is asked for. That buffer also holds the wake pipe and the stop flag through which
// pipe_stop_reader ends the thread. Once a wait has collected the child, its pid may be reused by
// the system and must not be signalled.
extern char** environ;

namespace {

constexpr size_t kChunk = 65536;

// Resetting to -1 makes a repeated call harmless; a second close could otherwise hit an unrelated
// file that got the same number.
void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void* reader_main(void* argument) {
  auto* pipe = static_cast<QBPipeBuffer*>(argument);
  static thread_local char chunk[kChunk];
  const int fd = static_cast<int>(pipe->handle);
  const int wake = static_cast<int>(pipe->wakeRead);
  for (;;) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    if (poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Tested before the data, so a stop wins even while output is waiting.
    if (watched[1].revents != 0 || pipe->stop.load()) break;
    // Any event goes on to read, not just POLLIN: a hangup may arrive alone, and only a read
    // returning 0 then ends the loop.
    if (watched[0].revents == 0) continue;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || !pipe_append(pipe, chunk, static_cast<size_t>(n))) break;
  }
  pipe_mark_ended(pipe);
  return nullptr;
}

}  // namespace

bool pipe_start_reader(QBPipeBuffer* pipe) {
  int wake[2];
  if (pipe2(wake, O_CLOEXEC) != 0) return false;
  pipe->wakeRead = wake[0];
  pipe->wake = wake[1];
  // The reader takes no signal: the interrupt key and the others reach the engine's
  // thread, whose waiting system calls they end.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  // A new thread inherits its creator's mask, so blocking before pthread_create leaves no moment
  // in which the reader could take a signal.
  pthread_sigmask(SIG_BLOCK, &all, &before);
  pthread_t thread;
  const int made = pthread_create(&thread, nullptr, reader_main, pipe);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (made != 0) return false;
  pipe->thread = static_cast<intptr_t>(thread);
  pipe->running = true;
  return true;
}

void pipe_stop_reader(QBPipeBuffer* pipe) {
  if (pipe->running) {
    pipe->stop.store(true);
    const char byte = 0;
    // The poll has no timeout, so with a silent child the flag alone would go unnoticed; the byte
    // wakes it.
    while (write(static_cast<int>(pipe->wake), &byte, 1) < 0 && errno == EINTR) {
    }
    // Join before closing: the reader still uses these descriptors.
    pthread_join(static_cast<pthread_t>(pipe->thread), nullptr);
    pipe->running = false;
  }
  int fds[3] = {static_cast<int>(pipe->handle), static_cast<int>(pipe->wake),
                static_cast<int>(pipe->wakeRead)};
  for (int& fd : fds) close_fd(fd);
  pipe->handle = pipe->wake = pipe->wakeRead = -1;
}

bool os_start_process_words(const char* const* words, bool engine_reads, bool engine_writes, QBStream*& read,
                            QBStream*& write, uint32_t& pid, intptr_t& handle) {
  read = nullptr;
  write = nullptr;
  pid = 0;
  handle = 0;
  if (words == nullptr || words[0] == nullptr || *words[0] == '\0') return false;
  // A child that stops reading must not end the engine with SIGPIPE on a write.
  os_ignore_write_signals();
  int out[2] = {-1, -1};
  int in[2] = {-1, -1};
  if ((engine_reads && pipe2(out, O_CLOEXEC) != 0) || (engine_writes && pipe2(in, O_CLOEXEC) != 0)) {
    os_set_error(errno);
    close_fd(out[0]);
    close_fd(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (engine_writes) {
    // The dup2 copy loses close-on-exec and survives into the child, while the original pipe ends
    // close there.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (engine_reads) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  }
  // The engine ignores the signals of a failed write; a child gets them back.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // posix_spawnp looks a name without a slash up along PATH, as execvp does.
  const int failed =
      posix_spawnp(&child, words[0], &actions, &attributes, const_cast<char* const*>(words), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // While the engine held out[1], the reader would never see the end of the output.
  close_fd(out[1]);
  close_fd(in[0]);
  // posix_spawnp returns its error number instead of setting errno.
  if (failed != 0) {
    os_set_error(failed);
    close_fd(out[0]);
    close_fd(in[1]);
    return false;
  }
  bool ok = true;
  if (engine_reads) {
    read = pipe_open_stream(out[0]);
    if (read == nullptr) {
      close_fd(out[0]);
      ok = false;
    } else if (!pipe_start_reader(read->pipe)) {
      ok = false;
    }
  }
  if (ok && engine_writes) {
    write = new QBStream;
    if (write == nullptr) {
      ok = false;
    } else {
      // The engine's end only: a full pipe makes a write return instead of wait.
      const int flags = fcntl(in[1], F_GETFL);
      if (flags < 0 || fcntl(in[1], F_SETFL, flags | O_NONBLOCK) != 0) os_set_error(errno);
      write->handle = in[1];
      // The stream owns the descriptor now, so the close_fd below must not touch it.
      in[1] = -1;
    }
  }
  close_fd(in[1]);
  pid = static_cast<uint32_t>(child);
  handle = static_cast<intptr_t>(child);
  if (!ok) {
    os_close_file(read);
    os_close_file(write);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    pid = 0;
    handle = 0;
  }
  return ok;
}

// A full pipe is no error: with 100000 bytes and room for 65536, written ends at 65536 with
// kNormal, and the caller has to send the rest later.
QBIOStatus os_write_process(QBStream* stream, const char* data, uint32_t length, uint32_t& written) {
  written = 0;
  if (stream == nullptr || stream->handle < 0 || (data == nullptr && length != 0)) return QBIOStatus::kError;
  const int fd = static_cast<int>(stream->handle);
  while (written < length) {
    const ssize_t n = ::write(fd, data + written, length - written);
    if (n > 0) {
      written += static_cast<uint32_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return QBIOStatus::kNormal;
    } else {
      os_set_error(n < 0 ? errno : EIO);
      return QBIOStatus::kError;
    }
  }
  return QBIOStatus::kNormal;
}

// Doesn't block, and collects the child when it has ended. Exit code 3 gives 3, death by SIGKILL
// (9) gives 137, and a child already collected elsewhere (ECHILD) counts as ended with 0.
bool os_process_ended(uint32_t pid, intptr_t& handle, int32_t& exitcode) {
  if (pid == 0) return true;
  int status = 0;
  const pid_t done = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
  if (done == 0) return false;
  if (done < 0 && errno != ECHILD) return false;
  exitcode = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : done > 0 && WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 0;
  handle = 0;
  return true;
}

// kill takes 0 and negative numbers as groups; 4294967295 would turn into -1, every process it may
// signal.
bool os_kill_process(uint32_t pid, intptr_t, int signal) {
  // Never a process group or every process.
  if (pid == 0 || pid > static_cast<uint32_t>(INT32_MAX)) return false;
  return kill(static_cast<pid_t>(pid), signal) == 0;
}

// Blocks until the child ends and discards its exit status.
void os_reap_process(uint32_t pid, intptr_t& handle) {
  if (pid != 0 && pid <= static_cast<uint32_t>(INT32_MAX)) {
    while (waitpid(static_cast<pid_t>(pid), nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  handle = 0;
}
