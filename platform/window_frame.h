// The Windows frame of a stack's window: the window style its mode and decorations
// choose, the size limits, and the answer to the system's minimum and maximum size
// query. The style bits have the values of the Windows window styles.
#pragma once

#include <cstdint>

namespace qb_window_style {
constexpr uint32_t kPopup = 0x80000000;
constexpr uint32_t kCaption = 0x00C00000;
constexpr uint32_t kDialogFrame = 0x00400000;
constexpr uint32_t kSystemMenu = 0x00080000;
constexpr uint32_t kThickFrame = 0x00040000;
constexpr uint32_t kMinimizeBox = 0x00020000;
constexpr uint32_t kMaximizeBox = 0x00010000;
constexpr uint32_t kOverlappedWindow = kCaption | kSystemMenu | kThickFrame | kMinimizeBox | kMaximizeBox;
// Modeless windows' and modal windows' own bits.
constexpr uint32_t kModeless = 0x800;
constexpr uint32_t kModal = 0x880;
constexpr uint32_t kExDialogModalFrame = 0x1;
constexpr uint32_t kExTopmost = 0x8;
constexpr uint32_t kExToolWindow = 0x80;
}  // namespace qb_window_style

// The stack's decorations bits.
namespace qb_decoration {
constexpr uint16_t kTitle = 1;
constexpr uint16_t kMenu = 2;
constexpr uint16_t kMinimize = 4;
constexpr uint16_t kMaximize = 8;
constexpr uint16_t kClose = 16;
// The window takes the shape of the stack's windowShape picture; it adds no frame.
constexpr uint16_t kShape = 32;
}  // namespace qb_decoration

struct QBWindowStyle {
  uint32_t style = 0;
  uint32_t extended = 0;
};

// mode: 1 toplevel ... 5 modal, above that the menus and tooltips; decorations_set
// tells whether the decorations were set at all: only a stack that never set them
// has the default frame, and decorations that name none of title, menu, minimize and
// maximize (nothing, or only close or shape) make a borderless pop-up.
QBWindowStyle w32_window_style(uint16_t mode, uint16_t decorations, bool decorations_set, bool resizable);

// A stack size (width or height) kept within its limits, the minimum winning over a
// smaller maximum, and never larger than the screen.
uint16_t w32_limit_size(uint16_t size, uint16_t minimum, uint16_t maximum, uint16_t screen);

struct QBFrameRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The system's minimum and maximum size record.
struct QBMinMax {
  int32_t max_width = 0;
  int32_t max_height = 0;
  int32_t max_x = 0;
  int32_t max_y = 0;
  int32_t min_track_width = 0;
  int32_t min_track_height = 0;
  int32_t max_track_width = 0;
  int32_t max_track_height = 0;
  bool has_maximum = false;  // modes below modal only; else the system's own stay
};

// outer: the window with its frame; stack_width/height: its card area; work: the
// work area of the screen.
QBMinMax w32_min_max(const QBFrameRect& outer, int32_t stack_width, int32_t stack_height, uint16_t mode,
                     uint16_t min_width, uint16_t min_height, uint16_t max_width, uint16_t max_height,
                     const QBFrameRect& work);
