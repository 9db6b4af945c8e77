/*
 * Shows part of one image enlarged in a palette window and sends the mouse there back to the image
 * as if it had happened on the card. The paint state ties the two sides together: `magnified` is
 * the image, `magnified_area` the part shown, in image coordinates, and `magnifier` the open
 * control. magnify_open sets the area and opens the palette, QBMagnifier::draw enlarges what the
 * card's window shows there, and a repeating step message moves the stripes of the frame on the
 * card. Closing can start from either side, and each clears its own part of the state.
 */
#include "media/paint/magnifier.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "expressions/base/globals.h"
#include "media/image/image.h"
#include "media/paint/paint_state.h"
#include "objects/base/patterns.h"
#include "objects/base/tool_ids.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kFrameDelay = 200;  // milliseconds between steps of the frame's stripes
// Redraws use one pixel more than this, because the innermost outline already lies a pixel outside
// the area.
constexpr int16_t kFrameBand = 8;      // the frame's width on the image
constexpr uint16_t kMostShown = 32;    // image pixels across the palette at its largest
constexpr uint8_t kControlKey = 2;
constexpr char kMagnifyStack[] = "Magnify";

// Never gives 0, so callers can divide by it.
uint16_t zoom() { return QBmagnification == 0 ? 8 : QBmagnification; }

QBStack* stack_of(QBObject* object) { return object != nullptr ? dynamic_cast<QBStack*>(object->getStack()) : nullptr; }

// The area on the card (the image's place added).
QBRectangle area_on_card(const QBImage& image, const QBRectangle& area) {
  return QBRectangle{static_cast<int16_t>(area.x + image.getRect().x), static_cast<int16_t>(area.y + image.getRect().y),
                     area.width, area.height};
}

QBRectangle grown(const QBRectangle& r, int16_t by) {
  return QBRectangle{static_cast<int16_t>(r.x - by), static_cast<int16_t>(r.y - by),
                     static_cast<uint16_t>(r.width + 2 * by), static_cast<uint16_t>(r.height + 2 * by)};
}

// The tools under which the frame keeps marching: every tool that can paint or
// browse the image (not button, field, graphic, help, scrollbar or player).
bool keeps_magnifier(uint16_t tool) {
  switch (tool) {
    case QB_TOOL_BUTTON: case QB_TOOL_FIELD: case QB_TOOL_GRAPHIC: case QB_TOOL_HELP: case QB_TOOL_SCROLLBAR:
    case QB_TOOL_PLAYER:
      return false;
    default:
      // Relies on the numeric order of the tool ids: a new tool numbered between browse and text
      // keeps the magnifier open unless it is listed above.
      return tool >= QB_TOOL_BROWSE && tool <= QB_TOOL_TEXT;
  }
}

void queue_step(QBImage& image) {
  // Cancelling first leaves at most one step waiting for an image; two would make the stripes run
  // at double speed.
  QBpending.cancelMessage(&image, QB_MESSAGE_MAGNIFY);
  if (QBscreen == nullptr || !QBscreen->hasUserInterface()) return;
  QBpending.addMessage(&image, QB_MESSAGE_MAGNIFY, kFrameDelay);
}

// The area kept inside the part of the image that its card shows.
void keep_inside(const QBImage& image, QBRectangle& area) {
  QBRectangle shown = image.getRect();
  if (QBStack* stack = stack_of(const_cast<QBImage*>(&image))) shown = util_intersect_rects(shown, stack->cardRect());
  const int32_t left = shown.x - image.getRect().x;
  const int32_t top = shown.y - image.getRect().y;
  int32_t x = area.x;
  int32_t y = area.y;
  if (x + area.width > left + shown.width) x = left + shown.width - area.width;
  if (y + area.height > top + shown.height) y = top + shown.height - area.height;
  if (x < left) x = left;
  if (y < top) y = top;
  area.x = static_cast<int16_t>(x);
  area.y = static_cast<int16_t>(y);
}

// One pixel of a display image row, of 1 to 32 bits.
uint32_t get_pixel(const QBImageBuffer& image, uint32_t x, uint32_t y) {
  const uint8_t* row = image.data + static_cast<uint64_t>(y) * image.bytes_per_line;
  switch (image.bits_per_pixel) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4: return (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0xFu;
    case 8: return row[x];
    case 16: {
      uint16_t v;
      memcpy(&v, row + 2 * x, 2);
      return v;
    }
    default: {
      uint32_t v;
      memcpy(&v, row + 4 * static_cast<uint64_t>(x), 4);
      return v;
    }
  }
}

// The counterpart of get_pixel, but for the first row only: draw() uses it on an image one pixel
// high.
void set_pixel(QBImageBuffer& image, uint32_t x, uint32_t v) {
  uint8_t* row = image.data;
  switch (image.bits_per_pixel) {
    case 1: {
      const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>(v != 0 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      const uint32_t shift = (x & 1) != 0 ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0xFu << shift)) | ((v & 0xFu) << shift));
      break;
    }
    case 8: row[x] = static_cast<uint8_t>(v); break;
    case 16: {
      const auto w = static_cast<uint16_t>(v);
      memcpy(row + 2 * x, &w, 2);
      break;
    }
    default: memcpy(row + 4 * static_cast<uint64_t>(x), &v, 4); break;
  }
}

bool depth_supported(uint8_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 32; }

// Hands display images back through the display instead of deleting them, on every way out of a
// function.
struct DisplayImageDelete {
  void operator()(QBImageBuffer* image) const {
    if (QBscreen != nullptr) QBscreen->destroyImage(image);
  }
};
using DisplayImagePtr = std::unique_ptr<QBImageBuffer, DisplayImageDelete>;

// The dropper over the magnified image: its card hears "colorChanged".
void pick_color(QBImage& image, int16_t x, int16_t y) {
  QBStack* stack = stack_of(&image);
  if (stack == nullptr) return;
  paint_pick_color(*stack, x, y);
  if (QBCard* card = stack->getCurrentCard()) card->sendMessage("colorChanged"_qb, nullptr, false, false);
}

}  // namespace

// Reads the pixel from the stack's window, so the colour picked is the one visible at that point,
// whatever drew it. The colour goes to the pen, or to the brush while Control is held.
void paint_pick_color(QBStack& stack, int16_t x, int16_t y) {
  if (stack.getWindow() == nullptr || QBscreen == nullptr) return;
  DisplayImagePtr under(QBscreen->getImage(stack.getWindow(), x, y, 1, 1));
  if (under == nullptr || under->width == 0) return;
  QBColor color;
  color.pixel = QBscreen->getPixel(*under, 0, 0);
  QBscreen->queryColor(color, true);
  color.flags = QB_COLOR_ALL;
  QBPaintInk& ink = (QBmodifierstate & kControlKey) != 0 ? QBbrushink : QBpenink;
  QBPatternlist::release(ink.pixmap);
  ink.pattern = 0;
  // The colour's name goes too, since it would describe the colour being replaced.
  engine_delete(ink.colorname);
  ink.colorname = nullptr;
  QBscreen->freeColor(ink.color);
  QBscreen->allocColor(color, false);
  ink.color = color;
}

QBImage* magnify_image() {
  QBPaintState* ps = paint_state();
  return ps != nullptr ? ps->magnified : nullptr;
}

QBRectangle magnify_area() {
  QBPaintState* ps = paint_state();
  return ps != nullptr ? ps->magnified_area : QBRectangle{};
}

// Changes nothing until both the paint state and the palette stack have been found. One image is
// magnified at a time: a different one is let go first, its palette left open because it is about
// to be reused.
bool magnify_open(QBImage& image, int16_t x, int16_t y) {
  QBPaintState* ps = paint_state();
  QBStack* own = stack_of(&image);
  if (ps == nullptr || own == nullptr) return false;
  QBStack* palette = own->findStackByName(QBString::fromCString(kMagnifyStack));
  if (palette == nullptr) return false;
  if (ps->magnified != nullptr && ps->magnified != &image) magnify_close(*ps->magnified, false);
  ps->magnified = &image;
  image.setMagnified(true);
  const uint16_t z = zoom();
  const QBRectangle& at = image.getRect();
  // The palette can grow until the whole image fits: an image 100 wide at zoom 8 allows 800.
  palette->setSizeLimits(palette->getMinWidth(), palette->getMinHeight(), static_cast<uint16_t>(at.width * z),
                         static_cast<uint16_t>(at.height * z));
  QBRectangle window = palette->getRect();
  // At zoom 8 an image 100 wide opens a window of 32 * 8 = 256, one 20 wide a window of 160.
  window.width = static_cast<uint16_t>((at.width < kMostShown ? at.width : kMostShown) * z);
  window.height = static_cast<uint16_t>((at.height < kMostShown ? at.height : kMostShown) * z);
  palette->setRect(window);
  QBRectangle area{0, 0, static_cast<uint16_t>(window.width / z), static_cast<uint16_t>(window.height / z)};
  // Centres the area on the point: 32 wide around x = 50 starts at 34. keep_inside then corrects
  // it near the edges.
  area.x = static_cast<int16_t>(x - area.width / 2);
  area.y = static_cast<int16_t>(y - area.height / 2);
  keep_inside(image, area);
  ps->magnified_area = area;
  palette->openWindow(own->getRect(), QB_MODE_PALETTE);
  // Asked again after openWindow: if the image is no longer the magnified one by now, no step is
  // queued and no frame is drawn.
  if (ps->magnified == &image) {
    queue_step(image);
    image.redraw(grown(area_on_card(image, area), kFrameBand + 1), true);
  }
  return true;
}

// Ends the magnifying of this image and, with `close_window`, closes the palette too. It may be
// called for an image that isn't magnified; the palette is then still closed if asked.
void magnify_close(QBImage& image, bool close_window) {
  QBPaintState* ps = paint_state();
  const bool was = image.isMagnified();
  image.setMagnified(false);
  QBpending.cancelMessage(&image, QB_MESSAGE_MAGNIFY);
  QBRectangle frame{};
  if (ps != nullptr && ps->magnified == &image) {
    frame = grown(area_on_card(image, ps->magnified_area), kFrameBand + 1);
    // Cleared before the palette closes: QBMagnifier::close calls magnify_close again for as long
    // as an image is still recorded here.
    ps->magnified = nullptr;
  }
  // The frame can reach beyond the image, so both rectangles are redrawn to wipe it.
  if (was && image.isOpen() && frame.width != 0) image.redraw(util_union_rects(frame, image.getRect()), true);
  if (!close_window) return;
  QBStack* own = stack_of(&image);
  QBStack* palette = own != nullptr ? own->findStackByName(QBString::fromCString(kMagnifyStack)) : nullptr;
  if (palette != nullptr && palette->isOpen()) palette->close();
}

void magnify_draw_frame(QBImage& image, QBDrawContext& dc) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->magnified != &image || !image.isMagnified()) return;
  const QBRectangle base = grown(area_on_card(image, ps->magnified_area), 1);
  // Eight outlines, each a pixel further out: stripes 2 pixels wide that move with
  // the phase.
  for (int16_t i = 0; i < kFrameBand; ++i) {
    // At phase 0 outlines 0 and 1 are black, 2 and 3 white, and so on. At phase 1 outline 0 is
    // white and 1 and 2 are black, so the stripes move outward a pixel per step. They repeat every
    // 4, so the phase can wrap from 7 to 0 without a jump.
    dc.setForeground(((i - ps->ants_phase) & 2) != 0 ? dc.getWhite() : dc.getBlack());
    dc.drawRect(grown(base, i));
  }
}

void magnify_move(QBImage& image, int16_t dx, int16_t dy) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->magnified != &image) return;
  const QBRectangle before = ps->magnified_area;
  QBRectangle area = before;
  area.x = static_cast<int16_t>(area.x + dx);
  area.y = static_cast<int16_t>(area.y + dy);
  keep_inside(image, area);
  // Pushing against an edge ends here and costs no redraw.
  if (area.x == before.x && area.y == before.y) return;
  ps->magnified_area = area;
  // Covers the old and the new place in one redraw, so the old frame disappears as the new one is
  // drawn.
  image.redraw(grown(area_on_card(image, util_union_rects(before, area)), kFrameBand + 1), true);
  if (ps->magnifier != nullptr) ps->magnifier->redraw(ps->magnifier->getRect(), true);
}

// Takes a point in image coordinates, as the area isn't moved to the card. Only the band counts:
// for an area starting at x = 10, points from 2 to 9 at its height are on the left side of the
// frame.
bool magnify_on_frame(const QBImage& image, int16_t x, int16_t y) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->magnified != &image) return false;
  const QBRectangle& area = ps->magnified_area;
  return util_point_in_rect(grown(area, kFrameBand), x, y) && !util_point_in_rect(area, x, y);
}

// Queues its own successor, so the chain ends as soon as the image is no longer magnified or a
// tool is chosen that doesn't keep the magnifier.
void magnify_step(QBImage& image) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->magnified != &image) return;
  if (!keeps_magnifier(image.currentTool())) {
    magnify_close(image, true);
    return;
  }
  // An active selection's ants move the phase themselves.
  if (ps->selection_owner != &image || !ps->selection_active) ps->ants_phase = static_cast<uint8_t>((ps->ants_phase + 1) & 7);
  image.redraw(grown(area_on_card(image, ps->magnified_area), kFrameBand + 1), true);
  queue_step(image);
}

// Redraws just the part of the view that a change on the card touches; `area` is in card
// coordinates. At zoom 8, a change 3 pixels from the shown left edge and 2 wide redraws 16 pixels
// starting 24 into the view.
void magnify_show_change(QBImage& image, const QBRectangle& area) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->magnified != &image || ps->magnifier == nullptr) return;
  const QBRectangle shown = area_on_card(image, ps->magnified_area);
  const QBRectangle part = util_intersect_rects(area, shown);
  if (part.width == 0 || part.height == 0) return;
  const uint16_t z = zoom();
  const QBRectangle& at = ps->magnifier->getRect();
  ps->magnifier->redraw(QBRectangle{static_cast<int16_t>(at.x + (part.x - shown.x) * z),
                                    static_cast<int16_t>(at.y + (part.y - shown.y) * z),
                                    static_cast<uint16_t>(part.width * z), static_cast<uint16_t>(part.height * z)},
                        true);
}

// Closes until nothing is open, so that close() takes this object out of the paint state before it
// is gone. Virtual calls made from here still reach this class's own close().
QBMagnifier::~QBMagnifier() {
  while (isOpen()) close();
}

void QBMagnifier::open() {
  QBObject::open();
  // The magnifier opened last is the one recorded; closing an earlier one leaves that entry alone.
  if (QBPaintState* ps = paint_state()) ps->magnifier = this;
  cursor_set_ = false;
  // The view is drawn straight into the window.
  if (QBStack* stack = stack_of(this)) stack->freePixmap();
}

void QBMagnifier::close() {
  QBObject::close();
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->magnifier != this) return;
  // Passes false because the palette is already on its way down.
  if (ps->magnified != nullptr) magnify_close(*ps->magnified, false);
  ps->magnifier = nullptr;
}

// Refuses the focus in both directions, so tabbing through the controls passes over the magnifier.
bool QBMagnifier::focusNext(bool fromStart) {
  (void)fromStart;
  return false;
}

bool QBMagnifier::focusPrevious(bool fromEnd) {
  (void)fromEnd;
  return false;
}

bool QBMagnifier::mouseMove(int16_t x, int16_t y) {
  QBImage* image = magnify_image();
  if (image == nullptr) return false;
  // Set once each time the mouse comes in; mouseLeave clears the mark.
  if (!cursor_set_) {
    // The window shows the cursor of the tool that edits the magnified image.
    auto* own = dynamic_cast<QBStack*>(getStack());
    auto* edited = dynamic_cast<QBStack*>(image->getStack());
    if (own != nullptr && edited != nullptr) own->setCursor(edited->getToolCursor(), true);
  }
  cursor_set_ = true;
  const uint16_t z = zoom();
  const QBRectangle area = area_on_card(*image, magnify_area());
  // Each square of the view stands for one card pixel: at zoom 8, 50 pixels into the view is pixel
  // 6, and with the area at 120 the point is 126. It is kept for the dropper in mouseDown, and the
  // image stores it too, for its own press.
  point_x_ = static_cast<int16_t>((x - rect_.x) / z + area.x);
  point_y_ = static_cast<int16_t>((y - rect_.y) / z + area.y);
  image->mouseMove(point_x_, point_y_);
  return true;
}

void QBMagnifier::mouseLeave() { cursor_set_ = false; }

bool QBMagnifier::mouseDown(uint16_t button) {
  QBImage* image = magnify_image();
  if (image == nullptr) return false;
  // The dropper is tested before the Control key, because with it Control means picking for the
  // brush. Under the other tools Control closes the magnifier.
  if (image->currentTool() == QB_TOOL_DROPPER) {
    pick_color(*image, point_x_, point_y_);
    return true;
  }
  if ((QBmodifierstate & kControlKey) != 0) {
    magnify_close(*image, true);
    return false;
  }
  return image->mouseDown(button);
}

bool QBMagnifier::mouseUp(uint16_t button) {
  QBImage* image = magnify_image();
  return image != nullptr && image->mouseUp(button);
}

bool QBMagnifier::doubleDown(uint16_t button) {
  QBImage* image = magnify_image();
  return image != nullptr && image->doubleDown(button);
}

bool QBMagnifier::doubleUp(uint16_t button) {
  QBImage* image = magnify_image();
  return image != nullptr && image->doubleUp(button);
}

void QBMagnifier::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  QBImage* image = magnify_image();
  QBStack* own = stack_of(this);
  QBStack* shown_from = image != nullptr ? stack_of(image) : nullptr;
  if (image == nullptr || own == nullptr || shown_from == nullptr || shown_from->getWindow() == nullptr ||
      QBscreen == nullptr) {
    setDrawColor(dc, QB_SLOT_BACK, false, false);
    dc.fillRect(util_intersect_rects(dirty, rect_));
    return;
  }
  const uint16_t z = zoom();
  const QBRectangle area = area_on_card(*image, magnify_area());
  // What the card shows there, with whatever lies behind transparent pixels.
  DisplayImagePtr source(QBscreen->getImage(shown_from->getWindow(), area.x, area.y, area.width, area.height));
  if (source == nullptr || source->width == 0) return;
  // One row in the display's own format, refilled for each source row and then put on screen z
  // times to make squares.
  DisplayImagePtr row(QBscreen->createImage(0, static_cast<uint16_t>(source->width * z), 1, true, 0));
  QBDrawable* into = own->hasPixmap() ? own->getPixmap() : own->getWindow();
  if (row == nullptr || into == nullptr) return;
  for (uint32_t y = 0; y < source->height; ++y) {
    const int32_t top = rect_.y + static_cast<int32_t>(y * z);
    if (top + z <= dirty.y || top >= dirty.y + dirty.height) continue;
    // Pixel values are copied as they are, without conversion, so both images must have the same
    // depth.
    if (!depth_supported(source->bits_per_pixel) || source->bits_per_pixel != row->bits_per_pixel) {
      fprintf(stderr, "Image: ERROR depth %d not supported\n", source->bits_per_pixel);
      continue;
    }
    for (uint32_t x = 0; x < source->width; ++x) {
      const uint32_t pixel = get_pixel(*source, x, y);
      for (uint32_t k = 0; k < z; ++k) set_pixel(*row, x * z + k, pixel);
    }
    for (uint32_t k = 0; k < z; ++k) {
      QBscreen->putImage(into, row.get(), 0, 0, rect_.x, static_cast<int16_t>(top + static_cast<int32_t>(k)),
                         row->width, 1);
    }
  }
}

// The tag byte goes first; it is the one connectReader registers readMagnifierRecord for.
QBIOStatus QBMagnifier::save(QBStream* stream) {
  const QBIOStatus status = io_write_u8(QB_TAG_MAGNIFIER, stream);
  return status == QBIOStatus::kNormal ? writeRecord(stream) : status;
}

QBControl* QBMagnifier::clone(bool attach, uint16_t how) {
  bool ok = true;
  // The copy reports failure through `ok`, and a partial copy is destroyed on return. An
  // unattached copy belongs to the caller.
  std::unique_ptr<QBMagnifier> copy(new QBMagnifier(*this, ok));
  if (copy == nullptr || !ok) return nullptr;
  QBMagnifier* made = copy.release();
  if (attach) made->attach(how);
  return made;
}

// `control` is set only after the whole record has been read; on an error the partly read
// magnifier is destroyed and `control` keeps its old value.
QBIOStatus QBMagnifier::readMagnifierRecord(QBStream* stream, const char* version, QBObject* owner,
                                            QBControl*& control) {
  std::unique_ptr<QBMagnifier> magnifier(new QBMagnifier);
  if (magnifier == nullptr) return QBIOStatus::kError;
  magnifier->setOwner(owner);
  const QBIOStatus status = magnifier->readRecord(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  control = magnifier.release();
  return QBIOStatus::kNormal;
}

// Registers both ways a magnifier comes into being: read from a stack file by its tag, or made new
// by its type. It has to run before a file holding one is read.
void QBMagnifier::connectReader() {
  QBControl::setReader(QB_TAG_MAGNIFIER, readMagnifierRecord);
  QBControl::setMaker(QB_TYPE_MAGNIFIER, [] { return static_cast<QBControl*>(new QBMagnifier); });
}
