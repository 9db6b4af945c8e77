/*
 * Translates Windows virtual keys to key symbols and strips the control and alt flags that AltGr
 * brings along. One builder fills a plain and a shifted table at compile time, and the lookup just
 * indexes them, telling keypad Enter from Return by the extended flag. The AltGr filter is
 * independent of the tables and remembers earlier messages, so it must be fed key messages in
 * order.
 */
#include "platform/virtual_keys.h"

#include <array>

namespace {

constexpr uint32_t kTableSize = 223;
using QBKeyTable = std::array<uint16_t, kTableSize>;

constexpr QBKeyTable make_table(bool shifted) {
  QBKeyTable t{};
  t[8] = 0xFF08;   // BackSpace
  t[9] = 0xFF09;   // Tab
  t[12] = 0xFFB5;  // clear: keypad 5
  t[13] = 0xFF0D;  // Return
  t[16] = 0xFFE1;  // shift
  t[17] = 0xFFE3;  // control
  t[18] = 0xFFE9;  // alt
  t[19] = shifted ? 0xFF6B : 0xFF13;  // Break, Pause
  t[20] = 0xFFE5;  // caps lock
  t[27] = 0xFF1B;  // Escape
  t[32] = 0x20;
  constexpr uint16_t kMoves[] = {0xFF55, 0xFF56, 0xFF57, 0xFF50, 0xFF51, 0xFF52, 0xFF53, 0xFF54};
  // Keys 33 to 40 run Page Up, Page Down, End, Home, left, up, right, down; the symbols are
  // numbered in another order, so they are listed instead of computed.
  for (uint32_t i = 0; i < 8; ++i) t[33 + i] = kMoves[i];
  t[41] = 0xFF60;  // Select
  t[42] = 0xFF61;  // Print
  t[43] = 0xFF62;  // Execute
  t[44] = 0xFF61;  // snapshot: Print
  t[45] = 0xFF63;  // Insert
  t[46] = 0xFFFF;  // Delete
  t[47] = 0xFF6A;  // Help
  const char* digits = shifted ? ")!@#$%^&*(" : "0123456789";
  for (uint32_t i = 0; i < 10; ++i) t[48 + i] = static_cast<uint8_t>(digits[i]);
  for (uint32_t i = 0; i < 26; ++i) t[65 + i] = static_cast<uint16_t>((shifted ? 'A' : 'a') + i);
  t[91] = 0xFF6C;  // left Windows key
  t[92] = 0xFF6D;  // right Windows key
  t[93] = 0xFF67;  // application key: Menu
  constexpr uint16_t kKeypadShifted[] = {0xFF9E, 0xFF9C, 0xFF99, 0xFF9B, 0xFF96,
                                         0xFF9D, 0xFF98, 0xFF95, 0xFF97, 0xFF9A};
  for (uint32_t i = 0; i < 10; ++i) t[96 + i] = shifted ? kKeypadShifted[i] : static_cast<uint16_t>(0xFFB0 + i);
  for (uint32_t i = 0; i < 6; ++i) t[106 + i] = static_cast<uint16_t>(0xFFAA + i);  // keypad * + , - . /
  for (uint32_t i = 0; i < 24; ++i) t[112 + i] = static_cast<uint16_t>(0xFFBE + i);  // F1-F24
  t[144] = 0xFF7F;  // Num Lock
  t[145] = shifted ? 0xFF20 : 0xFF14;  // scroll lock
  const char* punctuation = shifted ? ":+<_>?~" : ";=,-./`";
  for (uint32_t i = 0; i < 7; ++i) t[186 + i] = static_cast<uint8_t>(punctuation[i]);
  const char* brackets = shifted ? "{|}\"" : "[\\]'";
  // The last entry is 219 + 3 = 222, which is why the table holds 223.
  for (uint32_t i = 0; i < 4; ++i) t[219 + i] = static_cast<uint8_t>(brackets[i]);
  return t;
}

constexpr QBKeyTable kPlain = make_table(false);
constexpr QBKeyTable kShifted = make_table(true);

constexpr uint32_t kReturn = 0xFF0D;
constexpr uint32_t kKeypadEnter = 0xFF8D;
constexpr uint32_t kLeftControlDown = 0x001D0001;
// Repeat count 1, scan code 0x38, the extended bit 24 and the alt-down bit 29. The whole value is
// compared, so an auto-repeat, which sets bit 30, does not match.
constexpr uint32_t kRightAltDown = 0x21380001;
constexpr uint16_t kControl = 2;
constexpr uint16_t kAlt = 4;

}  // namespace

uint32_t w32_key_symbol(uint32_t virtual_key, bool shifted, bool extended) {
  if (virtual_key >= kTableSize) return virtual_key;
  const uint32_t symbol = (shifted ? kShifted : kPlain)[virtual_key];
  return symbol == kReturn && extended ? kKeypadEnter : symbol;
}

uint16_t QBAltGrState::filter(uint32_t lparam, uint16_t modifiers) {
  switch (state_) {
    case 0:
      if (lparam == kLeftControlDown) state_ = 1;
      break;
    case 1:
      // The right alt must be the very next message; anything else starts over.
      state_ = lparam == kRightAltDown ? 2 : 0;
      break;
    default:
      // The message after the right alt moves to held, whatever it is, and is itself filtered
      // below.
      state_ = 3;
      break;
  }
  if (state_ == 3) {
    // Modifiers 7 (shift, control, alt) become 1, while 2 alone passes unchanged and ends the
    // state.
    if ((modifiers & (kControl | kAlt)) == (kControl | kAlt)) return static_cast<uint16_t>(modifiers & ~(kControl | kAlt));
    state_ = 0;
  }
  return modifiers;
}
