// The looks controls draw and react in (the global lookAndFeel).
#pragma once

#include <cstdint>

enum QBLook : uint16_t {
  QB_LOOK_APPEARANCE_MANAGER = 1,  // asked for, but the display turns it into Macintosh
  QB_LOOK_MOTIF = 2,
  QB_LOOK_NONE = 3,  // draws no 3-D borders
  QB_LOOK_MACINTOSH = 4,
  QB_LOOK_WINDOWS_95 = 5,
};

// Told by the lookAndFeel property when the look changes (the buttons keep images for
// one look); installed by the button layer, null until then.
extern void (*QBlookchanged)(uint16_t before, uint16_t after);
