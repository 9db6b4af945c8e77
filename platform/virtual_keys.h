// The engine's key symbols (X Window System key symbol values) for Windows virtual
// keys, and the AltGr rule: a left control key-down followed by an extended right alt
// key-down is AltGr, which is neither control nor alt for the keys typed with it.
#pragma once

#include <cstdint>

// The symbol of a virtual key: keys up to 222 through the plain or (shift or caps lock)
// shifted table, 0 where the table has none; larger keys are their own number. Return
// on an extended key (the keypad's) is keypad Enter.
uint32_t w32_key_symbol(uint32_t virtual_key, bool shifted, bool extended);

class QBAltGrState {
 public:
  // Follows one key message (its lParam) and answers the modifier flags (shift 1,
  // control 2, alt 4) the key is typed with: after AltGr, control and alt together
  // are dropped; either alone ends the AltGr state.
  uint16_t filter(uint32_t lparam, uint16_t modifiers);

 private:
  uint8_t state_ = 0;  // 0 idle, 1 left control down, 2 then right alt down, 3 AltGr held
};
