// The script compiler: the input is compiled as the script of a button on the first of
// three cards of a stack, whose background holds a field and whose cards each hold a
// button, so that object references and properties reach real objects; when it
// compiles every message and function handler is sent to the button in script order.
// The display's interrupt check (the user's abort key) stops a run after a budget of
// checks or of time, so endless loops, runaway recursion and long waits end like an
// interrupted script. File, process and socket access is disabled, as under -f, and
// standard input is at its end.
#include <memory>

#include "controls/button/button.h"
#include "controls/field/field.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/openfiles.h"
#include "core/script/handler.h"
#include "core/script/handlercall.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "fuzz_support.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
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

// The stack the script runs in: three cards sharing a background with a field, and a
// button on each card; the button of the first card is returned.
QBButton* build_stack(QBStack& stack) {
  stack.setName("fuzz");
  auto* background = new QBGroup;
  background->setId(stack.newObjectId());
  background->setName("bg");
  auto* field = new QBField;
  field->setId(stack.newObjectId());
  field->setName("f");
  background->addControl(field);
  stack.addControl(background);
  QBButton* first = nullptr;
  for (int c = 0; c < 3; ++c) {
    auto* card = new QBCard;
    card->setId(stack.newObjectId());
    stack.appendCard(card);
    card->addControl(background);
    auto* button = new QBButton;
    button->setId(stack.newObjectId());
    button->setName("b");
    stack.addControl(button);
    card->addControl(button);
    if (first == nullptr) first = button;
  }
  stack.setCurrentCard(stack.getCards());
  return first;
}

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
  // The stack has no owner, so that no script can delete it under the run.
  std::unique_ptr<QBStack> stack(new QBStack);
  QBButton* button = build_stack(*stack);
  QBdefaultstack = stack.get();
  if (button->setScript(script.c_str()) && button->compileScript(false)) {
    send_all(*button, QB_HANDLER_MESSAGE);
    send_all(*button, QB_HANDLER_FUNCTION);
  }
  QBdefaultstack = nullptr;
  {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    stack.reset();
  }
  QBstackbase = nullptr;
  QBparsestackbase = nullptr;
  QBscreen = nullptr;
  QBstdin = input;
  return 0;
}
