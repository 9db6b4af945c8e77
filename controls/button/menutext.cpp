/*
 * Turns one line of a button's menu text into its markers and bare name, and tells whether a whole
 * text uses check marks. Parsing goes from the left: tabs, separator, disabled, mark, then the
 * name. The name is written in one pass for mnemonics and, in pulldown menus, rewritten in place
 * by a second pass for accelerators. Both passes only shrink it.
 */
#include "controls/button/menutext.h"

#include <cstring>

#include "controls/button/button.h"

void menu_parse_line(const char* text, uint32_t length, uint8_t mode, QBMenuLine& line, char* name) {
  line = QBMenuLine{};
  uint32_t at = 0;
  while (at < length && text[at] == '\t') ++at;
  line.level = at;
  const char* rest = text + at;
  uint32_t left = length - at;
  if ((left >= 1 && rest[0] == '-') || (left >= 2 && rest[0] == '(' && rest[1] == '-')) {
    line.separator = true;
    memcpy(name, rest, left);
    line.nameLength = left;
    return;
  }
  if (left >= 1 && rest[0] == '(') {
    line.disabled = true;
    ++rest;
    --left;
  }
  if (left >= 2 && rest[0] == '!') {
    switch (rest[1]) {
      case 'c': line.mark = QBMenuMark::checked; break;
      case 'n': line.mark = QBMenuMark::unchecked; break;
      case 'r': line.mark = QBMenuMark::radio_on; break;
      default: line.mark = QBMenuMark::radio_off; break;
    }
    rest += 2;
    left -= 2;
  }
  // Mnemonics, except in option menus.
  uint32_t n = 0;
  for (uint32_t i = 0; i < left; ++i) {
    const char c = rest[i];
    if (c == '&' && mode != QB_MENU_OPTION && i + 1 < left) {
      if (rest[i + 1] == '&') {
        name[n++] = '&';
        ++i;
        continue;
      }
      // Only the first single "&" marks a mnemonic; later ones, and one at the very end, stay in
      // the name.
      if (line.mnemonic == 0) {
        line.mnemonic = n + 1;
        continue;
      }
    }
    name[n++] = c;
  }
  // Accelerators, in pulldown menus only; the mnemonic follows its character.
  if (mode == QB_MENU_PULLDOWN) {
    const uint32_t marked = line.mnemonic;  // from 1 in the text before this pass
    line.mnemonic = 0;
    uint32_t out = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const char c = name[i];
      // Once an accelerator is set, a further "/x" is kept as plain text, while "//" still becomes
      // one slash.
      if (c == '/' && i + 1 < n && (name[i + 1] == '/' || line.accelerator == 0)) {
        if (name[i + 1] == '/') {
          if (marked == i + 1 || marked == i + 2) line.mnemonic = out + 1;
          name[out++] = '/';
        } else {
          line.accelerator = name[i + 1];
        }
        ++i;
        continue;
      }
      // Dropped characters shift the mnemonic: "a//&b" is marked at 4 after the first pass and
      // ends as "a/b" with mnemonic 3.
      if (marked == i + 1) line.mnemonic = out + 1;
      name[out++] = c;
    }
    n = out;
  }
  line.nameLength = n;
}

bool menu_has_marks(const char* text, uint32_t length) {
  uint32_t start = 0;
  while (start < length) {
    const char* feed = static_cast<const char*>(memchr(text + start, '\n', length - start));
    const uint32_t end = feed != nullptr ? static_cast<uint32_t>(feed - text) : length;
    uint32_t at = start;
    while (at < end && text[at] == '\t') ++at;
    // Just the line's start counts, after its tabs.
    if (at < end && (text[at] == '!' || (text[at] == '(' && at + 1 < end && text[at + 1] == '!'))) return true;
    start = end + 1;
  }
  return false;
}
