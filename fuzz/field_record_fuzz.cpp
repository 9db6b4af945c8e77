// The records of fields and scrollbars (with a field's per-card texts, paragraphs,
// text blocks and own scrollbars), from the tag on. The first byte chooses the file
// version (bits 0-1: "1.3", "2.0", "2.2", "2.4"); the rest is the tag and the record,
// read for a field of a stack whose font table the blocks refer to. What reads is
// copied, and its text, styles, htmlText and properties read, as scripts would.
#include <memory>

#include "controls/field/field.h"
#include "controls/scrollbar/scrollbar.h"
#include "core/values/execpoint.h"
#include "control_record.h"
#include "fuzz_support.h"
#include "objects/stack/stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  static const char* const versions[] = {"1.3", "2.0", "2.2", "2.4"};
  QBStack stack;
  std::unique_ptr<QBControl> control = fuzz_read_control(data, size, versions, &stack);
  if (control == nullptr) return 0;
  std::unique_ptr<QBControl> copy(control->clone(false, 0));
  for (uint16_t property : {uint16_t{360}, uint16_t{434}, uint16_t{438}, uint16_t{467}, uint16_t{466}, uint16_t{462}}) {
    QBExecPoint ep;
    control->getProperty(0, property, ep, QBString(), false);
  }
  auto* field = dynamic_cast<QBField*>(control.get());
  if (field == nullptr) return 0;
  for (uint32_t card : {0u, 1u, 7u}) {
    QBExecPoint text;
    field->getText(card, text);
    const uint32_t count = text.length;
    fuzz_check(field->countChars() <= UINT32_MAX, "the count overflowed");
    for (uint16_t property : {uint16_t{233}, uint16_t{235}, uint16_t{236}, uint16_t{174}, uint16_t{462}}) {
      QBExecPoint ep;
      field->getTextAttribute(card, property, ep, true, 0, count);
      field->getTextAttribute(card, property, ep, false, count / 2, count);
    }
    QBExecPoint ep;
    field->findText(ep, card, QB_FIND_MODE_NORMAL, QBString("a", 1), false);
    field->setTextRange(card, count / 3, count / 2, QBString("x\ny", 3));
  }
  return 0;
}
