// The platform seam on Windows: time, the process id and advice on memory.
#include <cstdint>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include "core/base/memory.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "platform/text_copy.h"

namespace {

// The clock adds the multimedia millisecond clock to the system time read at the last
// sync, so that queue times advance evenly between two syncs.
bool clock_based = false;       // a base is in use
DWORD clock_base_ms = 0;        // timeGetTime at the last sync
int64_t clock_base_wall = 0;    // the system time at that moment, in milliseconds

// 100 ns steps from 1601-01-01 (the FILETIME origin) to 1970-01-01.
constexpr uint64_t filetime_unix_epoch = 116444736000000000ULL;

// The system time in milliseconds since 1970.
int64_t system_milliseconds() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return static_cast<int64_t>(ticks > filetime_unix_epoch ? (ticks - filetime_unix_epoch) / 10000 : 0);
}

}  // namespace

void os_startup() {
  // Without the 1 ms period the multimedia clock steps too coarsely to be worth a base.
  if (timeBeginPeriod(1) != TIMERR_NOERROR) {
    QBlowresolutiontimers = true;
  } else {
    os_sync_time();
  }
}

void os_sync_time() {
  if (QBlowresolutiontimers) return;
  clock_base_wall = system_milliseconds();
  clock_base_ms = timeGetTime();
  clock_based = true;
}

int64_t os_milliseconds() {
  if (!clock_based) return system_milliseconds();
  DWORD now = timeGetTime();
  if (now < clock_base_ms) {
    // The 32-bit millisecond count wrapped (every 49.7 days): start a new base.
    clock_base_ms = now;
    clock_base_wall = system_milliseconds();
    return clock_base_wall;
  }
  return clock_base_wall + static_cast<int64_t>(now - clock_base_ms);
}

double os_seconds() { return static_cast<double>(os_milliseconds()) / 1000.0; }

uint32_t os_process_id() { return static_cast<uint32_t>(GetCurrentProcessId()); }

bool os_process_runs(uint32_t pid) {
  if (pid == 0) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A process the engine may not look at is there all the same.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool runs = GetExitCodeProcess(process, &code) != 0 && code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
}

bool os_text_crlf() { return true; }

// Windows gives large pages only to memory made by VirtualAlloc in a process holding
// the lock-memory privilege; a block of the engine allocator cannot take them.
void os_advise_fill(void*, size_t) {}

bool os_stdin_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

char* os_host_name() {
  // The DNS host name, as the sockets' host name query reports it, without needing
  // the socket library started.
  char name[256];
  DWORD length = sizeof name;
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &length) || length >= sizeof name) return nullptr;
  name[length] = '\0';
  return platform_copy_text(name, length);
}

namespace {

// Ctrl-C of a console: the first press is a request the engine takes; a second
// before it was taken gets the default handling, which ends the process.
volatile LONG interrupt_pending = 0;

BOOL WINAPI on_console_control(DWORD kind) {
  if (kind != CTRL_C_EVENT) return FALSE;
  return InterlockedExchange(&interrupt_pending, 1) == 0 ? TRUE : FALSE;
}

}  // namespace

void os_ignore_write_signals() {}

uint64_t os_stack_room() {
  // The thread's stack is reserved whole: the room is what lies below this frame.
  MEMORY_BASIC_INFORMATION info{};
  const char here = 0;
  if (VirtualQuery(&here, &info, sizeof info) == 0 || info.AllocationBase == nullptr) return uint64_t{1} << 20;
  return static_cast<uint64_t>(&here - static_cast<const char*>(info.AllocationBase));
}

void os_watch_interrupt() { SetConsoleCtrlHandler(on_console_control, TRUE); }

bool os_take_interrupt() { return InterlockedExchange(&interrupt_pending, 0) != 0; }

bool os_peek_interrupt() { return InterlockedCompareExchange(&interrupt_pending, 0, 0) != 0; }

void os_set_interrupt(bool pending) { InterlockedExchange(&interrupt_pending, pending ? 1 : 0); }

void os_watch_signals() {}

uint32_t os_take_user_signals(int) { return 0; }

bool os_end_requested() { return false; }

void os_finish_end_request() {}
