// The image's mouse under the paint tools, and the paint layer's wiring: the
// selection's outline on the image, its marching ants, the paint-edit commands.
#include <memory>

#include "core/display/display.h"
#include "core/graphics/geometry.h"
#include "media/image/image.h"
#include "media/paint/connect.h"
#include "media/paint/paint_state.h"
#include "media/paint/paint_tools.h"
#include "objects/base/objecthandle.h"
#include "objects/control/globals.h"
#include "objects/control/paint_services.h"

namespace {

// The point relative to the image, snapped to the grid on the card.
QBPoint paint_point(const QBRectangle& rect, int16_t x, int16_t y) {
  util_snap_to_grid(x);
  util_snap_to_grid(y);
  return QBPoint{static_cast<int16_t>(x - rect.x), static_cast<int16_t>(y - rect.y)};
}

}  // namespace

bool QBImage::mouseMove(int16_t x, int16_t y) {
  const uint16_t tool = currentTool();
  if (!paint_is_tool(tool) || (flags_ & QB_FLAG_VISIBLE) == 0) return QBControl::mouseMove(x, y);
  mousex_ = x;
  mousey_ = y;
  if (isPainting()) {
    const QBPoint at = paint_point(rect_, x, y);
    paint_drag(*this, at.x, at.y);
    return true;
  }
  return util_point_in_rect(rect_, x, y);
}

bool QBImage::mouseDown(uint16_t button) {
  const uint16_t tool = currentTool();
  if (!paint_is_tool(tool)) return QBControl::mouseDown(button);
  if (isPainting() || !util_point_in_rect(rect_, mousex_, mousey_)) return isPainting();
  setPainting(true);
  const QBPoint at = paint_point(rect_, mousex_, mousey_);
  if (!paint_begin(*this, tool, button, at.x, at.y)) {
    setPainting(false);
    return false;
  }
  return isPainting();
}

bool QBImage::mouseUp(uint16_t button) {
  if (!isPainting()) return QBControl::mouseUp(button);
  if (paint_end(*this)) setPainting(false);
  return true;
}

// A paint edit's record is told by the pixels kept for it; any other goes to the base.
void QBImage::undo(QBUndoRecord* record) {
  if (!paint_undo(*this)) QBControl::undo(record);
}

void QBImage::freeUndo(QBUndoRecord* record) {
  paint_free_undo(*this);
  QBControl::freeUndo(record);
}

namespace {

constexpr uint8_t kAntDashes[2] = {4, 4};

void draw_ants(QBImage& image, QBDrawContext& dc) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->selection_owner != &image || !ps->selection_active || QBscripteddrag) return;
  const QBRectangle& at = image.getRect();
  QBRectangle outline = ps->selection;
  outline.x = static_cast<int16_t>(outline.x + at.x);
  outline.y = static_cast<int16_t>(outline.y + at.y);
  if (outline.width == 0 || outline.height == 0) return;
  outline.width = static_cast<uint16_t>(outline.width - 1);
  outline.height = static_cast<uint16_t>(outline.height - 1);
  dc.setForeground(dc.getBlack());
  dc.setBackground(dc.getWhite());
  dc.setDashes(ps->ants_phase, kAntDashes, 2);
  dc.setLineAttributes(0, QB_LINE_DOUBLE_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
  dc.drawRect(outline);
  dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
}

bool ants_timer(QBImage& image, const char* name) {
  if (name != QB_MESSAGE_PAINT_ANTS) return false;
  paint_ants_step(image);
  return true;
}

void image_closing(QBImage& image) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr) return;
  if (ps->selection_owner == &image) paint_end_selection();
  if (ps->edited == &image) ps->edited = nullptr;
}

class QBPaintEditor : public QBPaintServices {
 public:
  bool selectAll(QBControl* control) override {
    auto* image = dynamic_cast<QBImage*>(control);
    return image != nullptr && paint_select_all(*image);
  }
  void flipSelection(bool horizontal) override {
    if (selectEdited()) paint_flip_selection(horizontal);
  }
  void rotateSelection(int32_t angle) override {
    if (selectEdited()) paint_rotate_selection(angle);
  }
  bool crop(QBControl* control, const QBRectangle& rect) override {
    auto* image = dynamic_cast<QBImage*>(control);
    return image != nullptr && paint_crop(*image, rect);
  }

 private:
  // The image being edited holds a selection, all of it when it held none.
  static bool selectEdited() {
    if (paint_selection_owner() != nullptr) return true;
    QBPaintState* ps = paint_state();
    return ps != nullptr && ps->edited != nullptr && paint_select_all(*ps->edited);
  }
};

QBPaintEditor paint_editor;

}  // namespace

void paint_connect_services() {
  QBImage::paintHooks.overlay = draw_ants;
  QBImage::paintHooks.timer = ants_timer;
  QBImage::paintHooks.closing = image_closing;
  QBpaintservices = &paint_editor;
}
