// A HyperCard stack in any of its containers (raw data fork, MacBinary, BinHex): the
// container is recognised, the blocks walked and the resources read, and the engine
// stack built from what was read. Whatever reads must hang together: the cards in the
// stack's order are cards the stack holds, each once, and every text's style runs lie
// inside the text; the engine stack has a card for each of them.
#include <cstring>
#include <memory>

#include "core/script/handlercall.h"
#include "fuzz_support.h"
#include "import/hypercard/builder/hcbuilder.h"
#include "import/hypercard/reader/hcstack.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  QBHcstack stack;
  if (stack.read(data, size) != QBHcReadStatus::kRead) return 0;
  fuzz_check(stack.orderCount <= stack.cards.count(), "more cards in order than in the stack");
  for (uint32_t i = 0; i < stack.orderCount; i++) {
    bool held = false;
    for (const QBHccard* card : stack.cards) held = held || card == stack.order[i].card;
    fuzz_check(held, "a card in the order that the stack does not hold");
    for (uint32_t j = 0; j < i; j++) fuzz_check(stack.order[j].card != stack.order[i].card, "a card ordered twice");
  }
  for (const QBHcList<QBHccard>* list : {&stack.cards, &stack.backgrounds}) {
    for (const QBHccard* card : *list) {
      for (const QBHctext* text : card->texts) {
        fuzz_check(text->length == (text->text != nullptr ? strlen(text->text) : 0), "a text's length is wrong");
        for (uint32_t r = 0; r < text->runCount; r++) fuzz_check(text->runs[r].position <= text->length, "a run past its text");
      }
    }
  }
  QBHcbuilder builder(stack);
  std::unique_ptr<QBStack> built = builder.build("fuzz");
  if (built != nullptr) {
    uint32_t cards = 0;
    if (QBObject* first = built->getFirstCard()) {
      QBObject* card = first;
      do {
        cards++;
        card = static_cast<QBObject*>(card->next());
      } while (card != first);
    }
    fuzz_check(cards == stack.orderCount, "the engine stack lacks cards of the order");
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    built.reset();
  }
  return 0;
}
