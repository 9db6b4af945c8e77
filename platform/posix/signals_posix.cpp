// Ctrl-C: SIGINT sets a flag that the engine's interrupt check takes. The handler is
// reset to the default when it runs, so a second SIGINT before the engine took the
// first ends the process; taking the flag arms the handler again. User signals are
// counted, and SIGTERM asks the engine to end.
#include <atomic>
#include <csignal>

#include "platform/os.h"

namespace {

volatile sig_atomic_t interrupt_pending = 0;
std::atomic<bool> watching{false};

void on_interrupt(int) { interrupt_pending = 1; }

std::atomic<uint32_t> user_signals[2];
volatile sig_atomic_t end_requested = 0;

void on_user_signal(int which) { user_signals[which == SIGUSR2 ? 1 : 0].fetch_add(1); }

void on_end_request(int) {
  end_requested = 1;
  interrupt_pending = 1;
}

void handle(int which, void (*handler)(int), unsigned flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(flags);
  sigaction(which, &action, nullptr);
}

void arm() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void os_watch_interrupt() {
  watching = true;
  arm();
}

bool os_take_interrupt() {
  if (interrupt_pending == 0) return false;
  interrupt_pending = 0;
  if (watching) arm();
  return true;
}

void os_ignore_write_signals() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

bool os_peek_interrupt() { return interrupt_pending != 0; }

void os_set_interrupt(bool pending) {
  if (!pending) {
    os_take_interrupt();
    return;
  }
  interrupt_pending = 1;
  // As after a real press: a second one before the engine takes it ends the program.
  if (watching) signal(SIGINT, SIG_DFL);
}

void os_watch_signals() {
  handle(SIGUSR1, on_user_signal, SA_RESTART);
  handle(SIGUSR2, on_user_signal, SA_RESTART);
  handle(SIGTERM, on_end_request, SA_RESETHAND);
}

uint32_t os_take_user_signals(int which) {
  if (which != 1 && which != 2) return 0;
  return user_signals[which - 1].exchange(0);
}

bool os_end_requested() { return end_requested != 0; }

void os_finish_end_request() {
  if (end_requested == 0) return;
  signal(SIGTERM, SIG_DFL);
  raise(SIGTERM);
}
