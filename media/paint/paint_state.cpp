#include "media/paint/paint_state.h"

#include <memory>

#include "core/base/memory.h"
#include "media/image/image.h"

namespace {

std::unique_ptr<QBPaintState> g_state;

}  // namespace

bool paint_is_tool(uint16_t tool) {
  switch (tool) {
    case QB_PAINT_BRUSH: case QB_PAINT_BUCKET: case QB_PAINT_CURVE: case QB_PAINT_ERASER: case QB_PAINT_LINE:
    case QB_PAINT_OVAL: case QB_PAINT_PENCIL: case QB_PAINT_POLYGON: case QB_PAINT_RECTANGLE:
    case QB_PAINT_REGULAR_POLYGON: case QB_PAINT_ROUND_RECT: case QB_PAINT_SELECT: case QB_PAINT_SPRAY:
      return true;
    default:
      return false;
  }
}

QBPaintState::~QBPaintState() { freePoints(); }

void QBPaintState::freePoints() {
  engine_delete(points);
  points = nullptr;
  point_count = 0;
  point_capacity = 0;
}

void QBPaintState::objectDestroyed(QBObject* object) {
  // A handler run from inside a tool's work may delete the image: everything that
  // names it goes.
  if (object == edited) {
    edited = nullptr;
    before_pixels.reset();
    before_mask.reset();
    freePoints();
  }
  if (object == selection_owner) {
    selection_owner = nullptr;
    selection_active = marquee = moving = false;
    floating_pixels.reset();
    floating_mask.reset();
  }
  if (object == undo_image) {
    undo_image = nullptr;
    undo_pixels.reset();
    undo_mask.reset();
  }
}

QBPaintState* paint_state() {
  if (g_state == nullptr) g_state.reset(new QBPaintState);
  return g_state.get();
}

void paint_reset() { g_state.reset(); }
