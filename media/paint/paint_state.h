// The paint state: what the paint tools share while one paint edit runs at a time
// (the edited image, the paint selection and its floating pixels, the drag, the
// pixels an undo puts back).
#pragma once

#include <cstdint>

#include "core/display/display.h"
#include "core/graphics/geometry.h"
#include "media/pixels/image_pixels.h"
#include "objects/base/object.h"
#include "objects/base/tool_ids.h"
#include "objects/control/control.h"

class QBImage;

// The paint tools by the stack's tool number.
// Whether the tool paints on images.
bool paint_is_tool(uint16_t tool);

// A 1-bit shape of the brush, eraser or spray: set bits are stamped, the hot spot
// (1-based) lies on the pointer.
struct QBToolShape {
  QBImageBufferPtr bits;
  int16_t xhot = 1;
  int16_t yhot = 1;
  // The tool's cursor made of the shape's image, or none: made by the display, which
  // frees it with the cursors left when it goes.
  QBCursor cursor{};
};

struct QBPaintState : QBObjectWatcher {
  void objectDestroyed(QBObject* object) override;

  QBImage* edited = nullptr;           // borrowed: the image being painted
  QBImage* selection_owner = nullptr;  // borrowed: the image holding the paint selection
  QBRectangle selection{};             // relative to the owner
  bool selection_active = false;
  bool marquee = false;                // the selection is being dragged out
  bool moving = false;                 // the selection is being dragged
  QBImageBufferPtr floating_pixels;    // a lifted or pasted selection, or null
  QBImageBufferPtr floating_mask;
  int16_t grab_x = 0;                  // the pointer's offset in the dragged selection
  int16_t grab_y = 0;
  uint16_t tool_before_select = 0;     // 0: none remembered
  // Kind-7 undo: the pixels before the last paint edit, exchanged by each undo.
  QBImage* undo_image = nullptr;       // borrowed
  QBImageBufferPtr undo_pixels;
  QBImageBufferPtr undo_mask;
  // The drag of a tool: where it started and where it last was (image coordinates),
  // the pixels before it (shapes redraw from them), and the button.
  int16_t start_x = 0;
  int16_t start_y = 0;
  int16_t last_x = 0;
  int16_t last_y = 0;
  uint16_t button = 1;
  uint16_t tool = 0;
  QBImageBufferPtr shape_image;        // the stamps of a brush, eraser or spray stroke
  QBImageBufferPtr before_pixels;
  QBImageBufferPtr before_mask;
  QBPoint* points = nullptr;           // owned (engine allocator): curve and polygon points
  uint16_t point_count = 0;
  uint16_t point_capacity = 0;
  uint8_t ants_phase = 0;              // 0..7
  // The magnifier: the image it shows, the control that shows it, and the area shown
  // (relative to the image).
  QBImage* magnified = nullptr;        // borrowed
  QBControl* magnifier = nullptr;      // borrowed: the open magnifier control
  QBRectangle magnified_area{};
  bool frame_drag = false;             // the magnifier's frame is being dragged
  QBToolShape brush;
  QBToolShape eraser;
  QBToolShape spray;

  ~QBPaintState() override;
  void freePoints();
};

// The one paint state, made on first use; null when memory ran out.
QBPaintState* paint_state();
// Drops the selection, the drag and the undo pixels (engine reset).
void paint_reset();

// The timer of the marching ants (matched by address).
inline constexpr char QB_MESSAGE_PAINT_ANTS[] = "internal";
