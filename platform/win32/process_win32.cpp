// Child processes on Windows: CreateProcess without a shell, anonymous pipes, and a
// reader thread per process that gathers its output. The engine's end of the child's
// input is in the pipe's nonblocking mode, so a write takes what fits and returns.
#include <cstring>

#include <windows.h>

#include "core/base/memory.h"
#include "platform/os.h"
#include "platform/pipe_buffer.h"
#include "platform/process.h"
#include "platform/stream.h"

namespace {

constexpr DWORD kChunk = 65536;
// The child's input pipe holds this much unread.
constexpr DWORD kInputPipeSize = 65536;
// A nonblocking write that does not fit in the free room of the pipe may take nothing
// at all; steps this small fit as soon as the child has read a little.
constexpr DWORD kWriteStep = 4096;
// How often an idle reader looks whether it is asked to stop.
constexpr DWORD kIdleMs = 5;

HANDLE as_handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

DWORD WINAPI reader_main(LPVOID argument) {
  auto* pipe = static_cast<QBPipeBuffer*>(argument);
  static thread_local char chunk[kChunk];
  const HANDLE handle = as_handle(pipe->handle);
  while (!pipe->stop.load()) {
    DWORD waiting = 0;
    // The reader never blocks in a read, so that stopping it needs no cancelling.
    if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) break;
    if (waiting == 0) {
      Sleep(kIdleMs);
      continue;
    }
    DWORD got = 0;
    if (!ReadFile(handle, chunk, waiting < kChunk ? waiting : kChunk, &got, nullptr) || got == 0) break;
    if (!pipe_append(pipe, chunk, got)) break;
  }
  pipe_mark_ended(pipe);
  return 0;
}

// The command line of a program and its argument, each quoted so that the child's
// argument parsing gives them back as they are.
bool append_quoted(char*& line, size_t& length, const char* text) {
  const size_t n = strlen(text);
  // Every character may need a backslash, plus the quotes, a space and the NUL.
  const size_t room = length + 2 * n + 4;
  char* grown = static_cast<char*>(engine_realloc(line, room));
  if (grown == nullptr) return false;
  line = grown;
  if (length != 0) line[length++] = ' ';
  line[length++] = '"';
  size_t backslashes = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++backslashes;
    } else {
      if (c == '"') {
        for (size_t b = 0; b <= backslashes; ++b) line[length++] = '\\';
      }
      backslashes = 0;
    }
    line[length++] = c;
  }
  for (size_t b = 0; b < backslashes; ++b) line[length++] = '\\';
  line[length++] = '"';
  line[length] = '\0';
  return true;
}

void close_handle(HANDLE& handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

bool pipe_start_reader(QBPipeBuffer* pipe) {
  HANDLE thread = CreateThread(nullptr, 0, reader_main, pipe, 0, nullptr);
  if (thread == nullptr) {
    os_set_error(static_cast<int>(GetLastError()));
    return false;
  }
  SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
  pipe->thread = reinterpret_cast<intptr_t>(thread);
  pipe->running = true;
  return true;
}

void pipe_stop_reader(QBPipeBuffer* pipe) {
  if (pipe->running) {
    pipe->stop.store(true);
    HANDLE thread = as_handle(pipe->thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    pipe->running = false;
  }
  HANDLE handle = as_handle(pipe->handle);
  close_handle(handle);
  pipe->handle = -1;
}

bool os_start_process_words(const char* const* words, bool engine_reads, bool engine_writes, QBStream*& read,
                            QBStream*& write, uint32_t& pid, intptr_t& handle) {
  read = nullptr;
  write = nullptr;
  pid = 0;
  handle = 0;
  if (words == nullptr || words[0] == nullptr || *words[0] == '\0') return false;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, in_read = nullptr, in_write = nullptr;
  char* line = nullptr;
  size_t length = 0;
  bool ok = CreatePipe(&out_read, &out_write, &inherit, 0) &&
            CreatePipe(&in_read, &in_write, &inherit, kInputPipeSize);
  // The engine's ends stay in the engine.
  ok = ok && SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0) &&
       SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
  // A child that does not read must not hold the engine in a write, nor in the close:
  // with the engine's end nonblocking, closing it leaves what was written in the pipe
  // for the child and returns at once. Only the engine's end changes; the child's
  // end stays blocking.
  DWORD nowait = PIPE_READMODE_BYTE | PIPE_NOWAIT;
  ok = ok && SetNamedPipeHandleState(in_write, &nowait, nullptr, nullptr);
  // CreateProcess looks a program without a folder up along PATH itself.
  for (const char* const* word = words; ok && *word != nullptr; ++word) ok = append_quoted(line, length, *word);
  PROCESS_INFORMATION info{};
  if (ok) {
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    start.wShowWindow = SW_HIDE;
    start.hStdInput = in_read;
    start.hStdOutput = out_write;
    start.hStdError = out_write;
    ok = CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &start, &info) != 0;
  }
  if (!ok) os_set_error(static_cast<int>(GetLastError()));
  engine_delete(line);
  close_handle(out_write);
  close_handle(in_read);
  if (ok) {
    CloseHandle(info.hThread);
    if (engine_reads) {
      read = pipe_open_stream(reinterpret_cast<intptr_t>(out_read));
      if (read == nullptr) {
        ok = false;
      } else {
        out_read = nullptr;
        if (!pipe_start_reader(read->pipe)) ok = false;
      }
    }
    if (ok && engine_writes) {
      write = new QBStream;
      if (write == nullptr) {
        ok = false;
      } else {
        write->handle = reinterpret_cast<intptr_t>(in_write);
        in_write = nullptr;
      }
    }
    if (!ok) {
      TerminateProcess(info.hProcess, 0);
      CloseHandle(info.hProcess);
    } else {
      pid = info.dwProcessId;
      handle = reinterpret_cast<intptr_t>(info.hProcess);
    }
  }
  close_handle(out_read);
  close_handle(in_write);
  if (!ok) {
    os_close_file(read);
    os_close_file(write);
  }
  return ok;
}

QBIOStatus os_write_process(QBStream* stream, const char* data, uint32_t length, uint32_t& written) {
  written = 0;
  if (stream == nullptr || stream->handle == -1 || stream->handle == 0 || (data == nullptr && length != 0)) {
    return QBIOStatus::kError;
  }
  const HANDLE pipe = as_handle(stream->handle);
  while (written < length) {
    const uint32_t rest = length - written;
    const DWORD step = rest < kWriteStep ? rest : kWriteStep;
    DWORD went = 0;
    if (!WriteFile(pipe, data + written, step, &went, nullptr)) {
      // The child closed its input (ERROR_NO_DATA, ERROR_BROKEN_PIPE) or the system
      // refuses: what went before still counts in `written`.
      os_set_error(static_cast<int>(GetLastError()));
      return QBIOStatus::kError;
    }
    written += went;
    if (went < step) break;  // the pipe is full
  }
  return QBIOStatus::kNormal;
}

bool os_process_ended(uint32_t pid, intptr_t& handle, int32_t& exitcode) {
  if (pid == 0 || handle == 0) return true;
  HANDLE process = as_handle(handle);
  const DWORD waited = WaitForSingleObject(process, 0);
  if (waited == WAIT_TIMEOUT) return false;
  DWORD code = 0;
  if (GetExitCodeProcess(process, &code)) exitcode = static_cast<int32_t>(code);
  CloseHandle(process);
  handle = 0;
  return true;
}

bool os_kill_process(uint32_t pid, intptr_t handle, int signal) {
  if (pid == 0 || signal == 0) return pid != 0;
  if (handle != 0) return TerminateProcess(as_handle(handle), 0) != 0;
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  if (process == nullptr) return false;
  const bool ended = TerminateProcess(process, 0) != 0;
  CloseHandle(process);
  return ended;
}

void os_reap_process(uint32_t, intptr_t& handle) {
  if (handle != 0) {
    HANDLE process = as_handle(handle);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
  handle = 0;
}
