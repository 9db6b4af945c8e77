// The image's mouse under the paint tools, and the paint layer's wiring: the
// selection's outline on the image, its marching ants, the paint-edit commands.
#include <memory>

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/graphics/geometry.h"
#include "media/image/image.h"
#include "media/paint/connect.h"
#include "media/paint/magnifier.h"
#include "media/paint/paint_state.h"
#include "media/paint/paint_tools.h"
#include "media/paint/tool_shapes.h"
#include "objects/base/objecthandle.h"
#include "objects/control/globals.h"
#include "objects/control/paint_services.h"
#include "objects/stack/stack.h"
#include "objects/stack/undo.h"

namespace {

// The point relative to the image, snapped to the grid on the card.
QBPoint paint_point(const QBRectangle& rect, int16_t x, int16_t y) {
  // Snapping comes first, in card coordinates; done after the subtraction, the grid would shift
  // with the image's position. The result can lie outside the image, even below zero.
  util_snap_to_grid(x);
  util_snap_to_grid(y);
  return QBPoint{static_cast<int16_t>(x - rect.x), static_cast<int16_t>(y - rect.y)};
}

}  // namespace

// Keeps the last position in mousex_ and mousey_, because a press arrives without coordinates and
// mouseDown reads them from there. While painting, the move is taken even outside the image, so a
// drag can leave it and come back.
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
  if (isPainting()) {
    // A polygon in progress takes the press as its next vertex; one on its last
    // vertex ends it.
    if (tool == QB_TOOL_POLYGON) {
      const QBPoint at = paint_point(rect_, mousex_, mousey_);
      if (!paint_begin(*this, tool, button, at.x, at.y)) setPainting(false);
    }
    return true;
  }
  if (!util_point_in_rect(rect_, mousex_, mousey_)) return false;
  // The painting state goes on before paint_begin and is taken back if paint_begin refuses.
  setPainting(true);
  const QBPoint at = paint_point(rect_, mousex_, mousey_);
  // The new undo record's "undoChanged" handler may delete the image.
  QBObjectHandle alive(this);
  if (!paint_begin(*this, tool, button, at.x, at.y)) {
    // With the image gone, no member may be touched, so this returns before setPainting.
    if (alive.get() == nullptr) return true;
    setPainting(false);
    return false;
  }
  return isPainting();
}

bool QBImage::mouseUp(uint16_t button) {
  if (!isPainting()) return QBControl::mouseUp(button);
  // A false from paint_end leaves the painting state on, so a shape can go on over several
  // presses; the polygon branch of mouseDown depends on that.
  if (paint_end(*this)) setPainting(false);
  return true;
}

// Swallows the second press of a double click on a polygon in progress; the polygon is ended by
// the release, in doubleUp.
bool QBImage::doubleDown(uint16_t button) {
  if (!isPainting() || currentTool() != QB_TOOL_POLYGON || (button != 1 && button != 3)) return QBControl::doubleDown(button);
  return true;
}

bool QBImage::doubleUp(uint16_t button) {
  if (!isPainting() || currentTool() != QB_TOOL_POLYGON) return QBControl::doubleUp(button);
  if (paint_end_polygon(*this)) setPainting(false);
  return true;
}

// A paint edit's record is told by the pixels kept for it (a crop lets them go: its
// record undoes nothing); any other goes to the base.
void QBImage::undo(QBUndoRecord* record) {
  const bool painted = record != nullptr && record->kind == QB_UNDO_PAINTED;
  // Taken before paint_undo, which may change the image's rectangle.
  const QBRectangle place = rect_;
  if (paint_undo(*this)) {
    // An edit that grew the image moved it as well: the places are exchanged too.
    if (painted && record->rect.width != 0) {
      // The position comes from the record, the size from rect_ as paint_undo left it. Storing the
      // old place in the record makes the next undo a redo: with the image at (10, 10) and the
      // record at (20, 20), the image moves to (20, 20) and the record then holds (10, 10).
      setRect(QBRectangle{record->rect.x, record->rect.y, rect_.width, rect_.height});
      record->rect = place;
      redraw(util_union_rects(place, rect_), false);
    }
    return;
  }
  if (!painted) QBControl::undo(record);
}

void QBImage::freeUndo(QBUndoRecord* record) {
  paint_free_undo(*this);
  QBControl::freeUndo(record);
}

namespace {

// Four pixels on and four off repeat after 8, which is why a phase of 0 to 7 is enough.
constexpr uint8_t kAntDashes[2] = {4, 4};

// Draws what lies over the image: the magnifier's frame first, whether or not there is a
// selection, then the ants around an active selection of this image. Scripted drags and mouse
// actions show no ants. The selection is held relative to the image, so the image's place is added
// before drawing.
void draw_ants(QBImage& image, QBDrawContext& dc) {
  magnify_draw_frame(image, dc);
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->selection_owner != &image || !ps->selection_active || QBscripteddrag || QBscriptmouse) return;
  const QBRectangle& at = image.getRect();
  QBRectangle outline = ps->selection;
  outline.x = static_cast<int16_t>(outline.x + at.x);
  outline.y = static_cast<int16_t>(outline.y + at.y);
  if (outline.width == 0 || outline.height == 0) return;
  // Empty selections have returned above; a width of 0 would wrap to 65535 here.
  outline.width = static_cast<uint16_t>(outline.width - 1);
  outline.height = static_cast<uint16_t>(outline.height - 1);
  dc.setForeground(dc.getBlack());
  dc.setBackground(dc.getWhite());
  dc.setDashes(ps->ants_phase, kAntDashes, 2);
  // Double dashes paint the gaps in the background colour, so black and white alternate and the
  // outline shows on light and dark pictures alike.
  dc.setLineAttributes(0, QB_LINE_DOUBLE_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
  dc.drawRect(outline);
  // Later drawing in the same context would otherwise come out dashed.
  dc.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
}

// Names are compared as pointers, not as text, so a message must be queued with these same
// constants to be recognised. False tells the caller that the message belongs to someone else.
bool ants_timer(QBImage& image, const char* name) {
  if (name == QB_MESSAGE_MAGNIFY) {
    magnify_step(image);
    return true;
  }
  if (name != QB_MESSAGE_PAINT_ANTS) return false;
  paint_ants_step(image);
  return true;
}

// The paint state refers to images by plain pointers, so each one naming this image is dropped
// here. The magnifier's palette window stays open, with nothing to show.
void image_closing(QBImage& image) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr) return;
  if (ps->selection_owner == &image) paint_end_selection();
  if (ps->magnified == &image) magnify_close(image, false);
  if (ps->edited == &image) ps->edited = nullptr;
}

// Lets the control layer reach the paint functions through an interface that knows only controls
// and objects. The dynamic_cast in each call gives null both for a null pointer and for something
// that isn't an image, and the call then refuses or does nothing.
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
  bool setToolShape(uint16_t tool, QBControl* control) override {
    auto* image = dynamic_cast<QBImage*>(control);
    QBPaintState* ps = paint_state();
    return image != nullptr && ps != nullptr && set_tool_shape(*ps, tool, *image);
  }
  void resetToolShapes() override {
    if (QBPaintState* ps = paint_state()) reset_tool_shapes(*ps);
  }
  QBCursor makeCursor(QBControl* control) override {
    auto* image = dynamic_cast<QBImage*>(control);
    return image != nullptr ? image_make_cursor(*image) : QBCursor::none;
  }
  QBRegion makeShapeRegion(QBControl* control) override {
    auto* image = dynamic_cast<QBImage*>(control);
    return image != nullptr ? image_make_shape_region(*image) : QBRegion::none;
  }
  QBControl* selectionOwner() override { return paint_selection_owner(); }
  QBControl* editedImage() override {
    QBPaintState* ps = paint_state();
    return ps != nullptr ? ps->edited : nullptr;
  }
  bool copySelection() override { return paint_copy_selection(); }
  bool cutSelection() override { return paint_cut_selection(); }
  bool deleteSelection() override { return paint_delete_selection(); }
  bool pasteImage(QBControl* control, QBControl* held) override {
    auto* image = dynamic_cast<QBImage*>(control);
    auto* pixels = dynamic_cast<QBImage*>(held);
    return image != nullptr && pixels != nullptr && paint_paste_image(*image, *pixels);
  }
  void endSelection() override { paint_end_selection(); }
  void pickColor(QBObject* stack, int16_t x, int16_t y) override {
    if (auto* s = dynamic_cast<QBStack*>(stack)) paint_pick_color(*s, x, y);
  }
  // Renders the image into a new pixmap of its own size and hands it out through `pixmap`. The
  // outputs are cleared before anything can fail; `colors` and `count` stay null and 0 on success
  // too, as the pixmap alone carries the result.
  bool makePattern(QBObject* object, QBDrawable*& pixmap, QBColor*& colors, uint16_t& count) override {
    auto* image = dynamic_cast<QBImage*>(object);
    colors = nullptr;
    count = 0;
    pixmap = nullptr;
    if (image == nullptr || QBscreen == nullptr || !image->makePixels()) return false;
    const QBRectangle& at = image->getRect();
    if (at.width == 0 || at.height == 0) return false;
    pixmap = QBscreen->createPixmap(at.width, at.height, 0, false);
    if (pixmap == nullptr) return false;
    if (!QBscreen->setDrawable(pixmap, false)) {
      QBscreen->freePixmap(pixmap);
      return false;
    }
    // White where the picture is transparent.
    QBscreen->setForeground(QBscreen->getWhite());
    QBscreen->fillRect(QBRectangle{0, 0, at.width, at.height});
    image->drawWithInk(*QBscreen, 0, 0, at.width, at.height, 0, 0);
    QBscreen->endDraw();
    return true;
  }

 private:
  // The image being edited holds a selection, all of it when it held none.
  static bool selectEdited() {
    if (paint_selection_owner() != nullptr) return true;
    QBPaintState* ps = paint_state();
    return ps != nullptr && ps->edited != nullptr && paint_select_all(*ps->edited);
  }
};

// Has static storage, so the QBpaintservices pointer set at start-up stays valid while the program
// runs.
QBPaintEditor paint_editor;

}  // namespace

namespace {

// The magnify property: the magnifier opens on the image's centre, or closes.
bool magnify_property(QBImage& image, bool on) {
  // Turning the property off closes the palette window as well. Turning it on can fail, for
  // instance when no magnifier stack is found, and the caller gets false.
  if (!on) {
    magnify_close(image, true);
    return true;
  }
  const QBRectangle& at = image.getRect();
  return magnify_open(image, static_cast<int16_t>(at.width / 2), static_cast<int16_t>(at.height / 2));
}

}  // namespace

// One set of hooks serves all images, which is why draw_ants, image_closing and
// magnify_show_change compare the image they are given with the one in the paint state.
void paint_connect_services() {
  QBMagnifier::connectReader();
  QBImage::paintHooks.magnify = magnify_property;
  QBImage::paintHooks.changed = magnify_show_change;
  QBImage::paintHooks.overlay = draw_ants;
  QBImage::paintHooks.timer = ants_timer;
  QBImage::paintHooks.closing = image_closing;
  QBImage::paintHooks.selected = paint_selected_pixels;
  QBpaintservices = &paint_editor;
}
