// The menu text of a button: one item per line, with the markers at its start that
// make it a cascade level (tabs), a separator ("-"), disabled ("("), checked or a
// radio item ("!c", "!n", "!r", "!" and any other character), and inside it a
// mnemonic ("&", "&&" for a literal one) and, in pulldown menus, an accelerator
// ("/x", "//" for a literal slash).
#pragma once

#include <cstdint>

enum class QBMenuMark : uint8_t {
  none,
  checked,    // "!c": a check item, hilited
  unchecked,  // "!n": a check item, not hilited
  radio_on,   // "!r": a radio item, hilited
  radio_off,  // "!" and any other character: a radio item, not hilited
};

// One line of a menu text after its markers.
struct QBMenuLine {
  uint32_t level = 0;  // leading tabs
  bool separator = false;
  bool disabled = false;
  QBMenuMark mark = QBMenuMark::none;
  uint32_t mnemonic = 0;  // position from 1 in the name; 0 none
  char accelerator = 0;   // the character as written; 0 none
  uint32_t nameLength = 0;
};

// Reads the line (its bytes without the line feed) for a menu of the mode
// (QBMenuMode). The item's name goes into `name`, which has room for `length` bytes
// and is not terminated.
void menu_parse_line(const char* text, uint32_t length, uint8_t mode, QBMenuLine& line, char* name);

// Whether a line of the text starts with "!" or "(!": the items of such a menu are
// check boxes.
bool menu_has_marks(const char* text, uint32_t length);
