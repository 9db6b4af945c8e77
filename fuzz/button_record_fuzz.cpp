// The button record with its hilite records, from the tag on. The first byte chooses
// the file version (bits 0-1: "2.0", "2.3", "2.4", "2.4"); the rest is the tag and
// the record, read for a button of a stack. What reads is copied, written again and
// its properties read, as scripts would.
#include <memory>

#include "controls/button/button.h"
#include "core/values/execpoint.h"
#include "control_record.h"
#include "fuzz_support.h"
#include "objects/stack/stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  static const char* const versions[] = {"2.0", "2.3", "2.4", "2.4"};
  QBStack stack;
  std::unique_ptr<QBControl> control = fuzz_read_control(data, size, versions, &stack);
  auto* button = dynamic_cast<QBButton*>(control.get());
  if (button == nullptr) return 0;
  std::unique_ptr<QBControl> copy(button->clone(false, 0));
  fuzz_check(button->getMenuHistory() >= 1, "menuHistory below 1");
  const uint32_t lines = button->menuLineCount();
  fuzz_check(lines == 0 || button->getMenuHistory() <= lines, "menuHistory past the menu's lines");
  for (uint16_t property : {uint16_t{360}, uint16_t{370}, uint16_t{381}, uint16_t{383}, uint16_t{386},
                            uint16_t{387}, uint16_t{395}, uint16_t{452}, uint16_t{453}, uint16_t{461}}) {
    QBExecPoint ep;
    button->getProperty(0, property, ep, QBString(), false);
  }
  QBExecPoint ep;
  button->getSelectedText(ep);
  button->getSelectedChunk(ep);
  button->setMenuHistory(lines + 3);
  return 0;
}
