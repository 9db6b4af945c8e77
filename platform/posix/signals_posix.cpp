// Ctrl-C: SIGINT sets a flag that the engine's interrupt check takes. The handler is
// reset to the default when it runs, so a second SIGINT before the engine took the
// first ends the process; taking the flag arms the handler again.
#include <atomic>
#include <csignal>

#include "platform/os.h"

namespace {

volatile sig_atomic_t interrupt_pending = 0;
std::atomic<bool> watching{false};

void on_interrupt(int) { interrupt_pending = 1; }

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
