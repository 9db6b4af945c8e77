// The script compiler: the input is compiled as an object's script, and when it
// compiles every message and function handler is sent to the object in script order.
// The display's interrupt check (the user's abort key) stops a run after a budget of
// checks or of time, so endless loops, runaway recursion and long waits end like an
// interrupted script. File, process and socket access is disabled, as under -f, and
// standard input is at its end.
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/openfiles.h"
#include "core/script/handler.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "fuzz_support.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "platform/stream.h"

namespace {

// The engine checks at every loop pass and every handler call; a run that reaches
// this many checks counts as interrupted by the user.
constexpr uint32_t kInterruptChecks = 20000;
// Seconds a run may take: a script that waits is interrupted after them.
constexpr double kInterruptSeconds = 0.5;

class BudgetDisplay : public QBDisplay {
 public:
  bool abortKey() override {
    return ++checks_ > kInterruptChecks || os_seconds() - start_ > kInterruptSeconds ||
           QBDisplay::abortKey();
  }
  void restart() {
    checks_ = 0;
    start_ = os_seconds();
  }

 private:
  uint32_t checks_ = 0;
  double start_ = 0;
};

void send_all(QBObject& object, uint16_t kind) {
  const QBHandlerlist* handlers = object.getHandlerlist();
  if (handlers == nullptr) return;
  for (QBHandler* h = handlers->getHandlers(kind); h != nullptr; h = h->getNext()) {
    object.handleMessage(kind, h->getName(), nullptr, true, false);
    QBabortall = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  // Nothing the script does may reach the machine: no files, processes or sockets.
  QBnofiles = true;
  // Standard input is at its end: a read of it never waits.
  static QBStream* const empty_input = os_open_memory_stream("", 0);
  QBStream* const input = QBstdin;
  QBstdin = empty_input;
  static BudgetDisplay display;
  display.restart();
  QBscreen = &display;
  // The machine-stack guard measures from here, as from the main loop.
  const char base = 0;
  object_record_stack_base(&base);

  // The script text is a C string: it ends at its first NUL.
  const std::string script = fuzz_text(data, size).c_str();
  // An object compiles its script only once it has an owner: the end of its path.
  QBObject owner;
  QBObject object;
  object.setOwner(&owner);
  if (object.setScript(script.c_str()) && object.compileScript(false)) {
    send_all(object, QB_HANDLER_MESSAGE);
    send_all(object, QB_HANDLER_FUNCTION);
  }
  QBstackbase = nullptr;
  QBparsestackbase = nullptr;
  QBscreen = nullptr;
  QBstdin = input;
  return 0;
}
