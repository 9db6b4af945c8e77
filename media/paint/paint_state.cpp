/*
 * Keeps the one paint state behind an owning pointer: the first call of paint_state() makes it and
 * paint_reset() destroys it, so a pointer fetched earlier must not be used after a reset. As a
 * watcher the state forgets a destroyed object together with the buffers tied to it.
 */
#include "media/paint/paint_state.h"

#include <memory>

#include "core/base/memory.h"
#include "media/image/image.h"

namespace {

std::unique_ptr<QBPaintState> g_state;

}  // namespace

bool paint_is_tool(uint16_t tool) {
  switch (tool) {
    case QB_TOOL_BRUSH: case QB_TOOL_BUCKET: case QB_TOOL_CURVE: case QB_TOOL_ERASER: case QB_TOOL_LINE:
    case QB_TOOL_OVAL: case QB_TOOL_PENCIL: case QB_TOOL_POLYGON: case QB_TOOL_RECTANGLE:
    case QB_TOOL_REGULAR_POLYGON: case QB_TOOL_ROUND_RECT: case QB_TOOL_SELECT: case QB_TOOL_SPRAY:
      return true;
    default:
      return false;
  }
}

QBPaintState::~QBPaintState() { freePoints(); }

void QBPaintState::freePoints() {
  // The array comes from the engine allocator. Zeroing the capacity with the pointer lets
  // add_point start again from nothing.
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
  // One image can fill several roles at once, so these tests are not exclusive.
  if (object == selection_owner) {
    selection_owner = nullptr;
    selection_active = marquee = moving = false;
    floating_pixels.reset();
    floating_mask.reset();
  }
  if (object == magnified) magnified = nullptr;
  if (object == magnifier) magnifier = nullptr;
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
