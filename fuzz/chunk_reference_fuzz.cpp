// A chunk held as text (a variable's value naming an object, as text from a field,
// a file or a socket does): the input is parsed as a reference, which takes only
// literal selectors, and resolved against a small stack.
#include "core/base/error.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/chunks/chunk.h"
#include "fuzz_support.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  // The stack "s": two cards, a background holding a group, each with a name.
  QBStack* stack = new QBStack;
  stack->setName("s");
  QBGroup* background = new QBGroup;
  background->setFlag(false, QB_GROUP_CARD_GROUP);
  background->setId(1010);
  background->setName("bg");
  QBGroup* inner = new QBGroup;
  inner->setId(1011);
  inner->setName("inner");
  background->addControl(inner);
  stack->addControl(background);
  for (uint32_t id : {1002u, 1003u}) {
    QBCard* card = new QBCard;
    card->setId(id);
    stack->appendCard(card);
    card->addControl(background);
  }
  QBdefaultstack = stack;

  const std::string text = fuzz_text(data, size);
  QBExecPoint value;
  if (value.copyString(text.data(), static_cast<uint32_t>(text.size()))) {
    QBScriptPoint sp(value);
    QBChunk chunk(false);
    QBErrorSuppressor quiet;
    if (sp.valid() && chunk.parseReference(sp)) {
      QBExecPoint ep;
      QBObject* object = nullptr;
      uint32_t part = 0;
      QBTextTermsGuard guard(chunk);
      if (chunk.resolveObject(ep, object, part, false)) fuzz_check(object != nullptr, "a resolved chunk has an object");
    }
  }
  QBdefaultstack = nullptr;
  delete stack;
  return 0;
}
