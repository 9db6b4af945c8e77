/*
 * Fills the shared colour table, allocates its colours and the hilite and accent colours on the
 * display, and makes the gray stipple. One flag pairs the allocation with its release, so repeated
 * calls do not allocate or free the colours twice.
 */
#include "objects/base/object_statics.h"

#include "core/display/display.h"
#include "core/display/globals.h"
#include "objects/base/globals.h"

namespace {

constexpr QBColor appearance(uint16_t red, uint16_t green, uint16_t blue) {
  return QBColor{0, red, green, blue, QB_COLOR_ALL, 0};
}

constexpr QBColor kAppearanceColors[QB_APPEARANCE_COLOR_COUNT] = {
    appearance(0x7070, 0x7070, 0x7070), appearance(0xCCCC, 0xCCCC, 0xFFFF), appearance(0x9999, 0x9999, 0xFFFF),
    appearance(0x6666, 0x6666, 0xCCCC), appearance(0x3333, 0x3333, 0x9999), appearance(0x0000, 0x0000, 0x5555),
    appearance(0xE8E8, 0xE8E8, 0xE8E8),
};

constexpr uint16_t kStippleWidth = 32;
constexpr uint16_t kStippleHeight = 8;

// The shared colours are allocated between init and free.
bool colors_allocated = false;

}  // namespace

// Without a display nothing happens and the flag stays clear, so a later call can still do the
// work.
void object_init_statics() {
  if (QBscreen == nullptr || colors_allocated) return;
  for (uint16_t i = 0; i < QB_APPEARANCE_COLOR_COUNT; ++i) QBappearancecolors[i] = kAppearanceColors[i];
  if (const QBColor* theme = QBscreen->getThemeColors()) {
    // Theme entries 1 to 4 keep their index, but slot 5 takes entry 6. Slots 0 and 6 keep the
    // built-in values.
    for (uint16_t i = 1; i <= 4; ++i) QBappearancecolors[i] = theme[i];
    QBappearancecolors[5] = theme[6];
  }
  for (QBColor& color : QBappearancecolors) QBscreen->allocColor(color, false);
  // The default hilite colours are only values until a display gives them their
  // pixels; without one they would draw in pixel 0 (black on a colour screen).
  QBscreen->allocColor(QBaccentcolor, false);
  QBscreen->allocColor(QBhilitecolor, false);
  colors_allocated = true;
  if (QBgraystipple == nullptr) {
    uint32_t rows[kStippleHeight];
    // Each row sets every fourth pixel, and odd rows are shifted by two, so a quarter of the
    // pixels are set.
    for (uint16_t row = 0; row < kStippleHeight; ++row) rows[row] = row % 2 == 0 ? 0x88888888u : 0x22222222u;
    QBgraystipple = QBscreen->createStipple(kStippleWidth, kStippleHeight, rows);
  }
}

// Needs the display still open, as colours and stipple are given back through it.
void object_free_statics() {
  if (QBscreen == nullptr) return;
  if (colors_allocated) {
    for (const QBColor& color : QBappearancecolors) QBscreen->freeColor(color);
    QBscreen->freeColor(QBaccentcolor);
    QBscreen->freeColor(QBhilitecolor);
    colors_allocated = false;
  }
  if (QBgraystipple != nullptr) QBscreen->freePixmap(QBgraystipple);
}
