// The modifier keys as QBmodifierstate holds them.
#pragma once

#include <cstdint>

enum QBModifier : uint8_t {
  QB_MOD_SHIFT = 1,
  QB_MOD_CONTROL = 2,
  QB_MOD_ALT = 4,
  QB_MOD_CAPS_LOCK = 0x80,
};
