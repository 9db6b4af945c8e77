// The menu text of a button: every line through the marker syntax, then the whole
// text built into item stacks with their cascades. The first byte chooses the menu
// mode (bits 0-2: none, tabbed, pulldown, popup, option, cascade, and pulldown twice)
// and the look (bit 3: Macintosh or Windows 95); the rest is the text.
#include <cstring>
#include <memory>
#include <string>

#include "controls/button/button.h"
#include "controls/button/menustack.h"
#include "controls/button/menutext.h"
#include "core/base/memory.h"
#include "core/display/globals.h"
#include "fuzz_support.h"
#include "objects/stack/stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0 || size > 65534) return 0;
  static const char* const modes[] = {"", "tabbed", "pulldown", "popup", "option", "cascade", "pulldown", "pulldown"};
  const char* mode = modes[data[0] & 7];
  QBlookandfeel = (data[0] & 8) != 0 ? 4 : 5;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (text.find('\0') != std::string::npos) return 0;
  // Each line alone.
  std::string name(text.size() + 1, '\0');
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    QBMenuLine line;
    menu_parse_line(text.data() + start, static_cast<uint32_t>(end - start), static_cast<uint8_t>(data[0] & 7), line,
                    name.data());
    fuzz_check(line.nameLength <= end - start, "a name longer than its line");
    fuzz_check(line.mnemonic <= line.nameLength, "a mnemonic past the name");
    start = end + 1;
  }
  // The whole text as a menu.
  std::unique_ptr<QBStack> stack(new QBStack);
  std::unique_ptr<QBButton> button(new QBButton);
  stack->addControl(button.get());
  button->setPropertyText(360, QBString::fromCString("menu"));
  button->setPropertyText(383, QBString::fromCString(mode));
  button->setPropertyText(461, QBString(text.data(), static_cast<uint32_t>(text.size())));
  if (button->findMenu() && button->getMenuStack() != nullptr) {
    QBStack& menu = *button->getMenuStack();
    for (uint32_t key : {uint32_t{'a'}, uint32_t{'x'}, uint32_t{'/'}}) engine_delete(menu_accelerator_path(menu, key));
    menu_set_position(menu, 3, 10);
    menu_find_mnemonic(menu, 'p');
  }
  button->setMenuHistory(UINT32_MAX);
  fuzz_check(button->getMenuHistory() >= 1, "menuHistory below 1");
  stack->removeControl(button.get());
  button.reset();
  return 0;
}
