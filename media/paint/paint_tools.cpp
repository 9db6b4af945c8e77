/*
 * Turns a press, drag and release on an image into paint, and handles the paint selection and the
 * undo pixels. paint_begin stores the tool, button and start in the shared state, paint_drag works
 * from the last point to the new one, and paint_end lets the scratch buffers go. Pencil, stamps,
 * bucket and shapes gather 1-bit coverage the size of the image and give it to paint_apply with an
 * ink, or with null to erase. Shapes, curves, polygons and floating selections are previews: saved
 * pixels are put back before redrawing, so save_before has to run first.
 */
#include "media/paint/paint_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/base/growarray.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/graphics/globals.h"
#include "expressions/base/globals.h"
#include "media/image/image.h"
#include "media/paint/coverage.h"
#include "media/paint/flood_fill.h"
#include "media/paint/magnifier.h"
#include "media/paint/paint_state.h"
#include "media/paint/tool_shapes.h"
#include "media/pixels/transform.h"
#include "objects/base/objecthandle.h"
#include "objects/control/globals.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/undo.h"

namespace {

constexpr uint8_t kShiftKey = 1;
constexpr uint8_t kControlKey = 2;
constexpr double kFullTurn = 6.283185307179586;
constexpr uint16_t kAntsDelay = 200;  // milliseconds between steps of the marching ants
// A selection narrower or lower than this many pixels at the end of its drag is dropped.
constexpr uint16_t kMinimumSelection = 3;

bool shift_down() { return (QBmodifierstate & kShiftKey) != 0; }
bool control_down() { return (QBmodifierstate & kControlKey) != 0; }

// The tools work in coordinates relative to the image, so its own area starts at 0, 0 whatever its
// place on the card.
QBRectangle image_area(const QBImage& image) {
  const QBRectangle& rect = image.getRect();
  return QBRectangle{0, 0, rect.width, rect.height};
}

// The corners may come in either order. The far corner itself lies just outside the rectangle: (2,
// 3) and (10, 7) give x 2, y 3, width 8, height 4, which covers columns 2 to 9. Callers that
// painted on the far corner therefore pass the result through grow.
QBRectangle corners(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  QBRectangle r;
  r.x = static_cast<int16_t>(x1 < x2 ? x1 : x2);
  r.y = static_cast<int16_t>(y1 < y2 ? y1 : y2);
  r.width = static_cast<uint16_t>(std::abs(x2 - x1));
  r.height = static_cast<uint16_t>(std::abs(y2 - y1));
  return r;
}

// The extra 1 takes in the far corner that corners leaves out. The rectangle 2, 3, 8, 4 grown by 1
// becomes 1, 2, 11, 7: columns 1 to 11, one pixel past both painted ends, 2 and 10.
QBRectangle grow(const QBRectangle& r, int32_t by) {
  QBRectangle g;
  g.x = static_cast<int16_t>(r.x - by);
  g.y = static_cast<int16_t>(r.y - by);
  g.width = static_cast<uint16_t>(r.width + 2 * by + 1);
  g.height = static_cast<uint16_t>(r.height + 2 * by + 1);
  return g;
}

// A line size of 0 counts as one pixel when the touched area is worked out.
uint16_t pen_width() { return QBlinesize == 0 ? 1 : QBlinesize; }

// False means that there was nothing to copy, which leaves the target as it was, or that memory
// ran out, which leaves it null.
bool copy_into(QBImageBufferPtr& to, const QBImageBuffer* from) {
  if (from == nullptr) return false;
  to = image_copy_buffer(*from);
  return to != nullptr;
}

// Puts the pixels of the drag's start back.
void restore_before(QBPaintState& ps, QBImage& image) {
  QBImageBuffer* pixels = image.editablePixels();
  QBImageBuffer* mask = image.editableMask();
  // Without both copies, as after a failed save_before, the image stays as it is and the next
  // preview is drawn over the last one.
  if (ps.before_pixels == nullptr || ps.before_mask == nullptr || pixels == nullptr || mask == nullptr) return;
  // memcpy counts its bytes by the image's present buffers, so copies taken at another size must
  // not get that far.
  if (pixels->width != ps.before_pixels->width || pixels->height != ps.before_pixels->height) return;
  memcpy(pixels->data, ps.before_pixels->data, imagebuffer_data_size(*pixels));
  memcpy(mask->data, ps.before_mask->data, imagebuffer_data_size(*mask));
}

// The end point of a line with shift: onto the nearest of `slices` directions.
void snap_direction(int32_t sx, int32_t sy, int32_t& x, int32_t& y) {
  // The length of the line is kept and its angle rounded to a multiple of the step. With 8 slices
  // the step is 45 degrees: from (0, 0), the pointer at (100, 10) has an angle of about 6 degrees
  // and a length of about 100.5, so the end becomes (100, 0). The result replaces the caller's x
  // and y.
  const double dx = x - sx;
  const double dy = y - sy;
  const double distance = std::sqrt(dx * dx + dy * dy);
  const uint16_t slices = QBslices < 2 ? 2 : QBslices;
  const double step = kFullTurn / slices;
  const double angle = std::round(std::atan2(dy, dx) / step) * step;
  x = sx + static_cast<int32_t>(std::lround(distance * std::cos(angle)));
  y = sy + static_cast<int32_t>(std::lround(distance * std::sin(angle)));
}

// The second corner of a box shape: a square with shift (the longer side cut to the
// shorter), the start mirrored through the pointer when centred.
QBRectangle box_of(int32_t sx, int32_t sy, int32_t x, int32_t y) {
  // The square is made before the centring, so that both can apply. With start (10, 10) and
  // pointer (30, 22), the shorter side 12 moves the pointer to (22, 22); centred, the start moves
  // to (-2, -2), and the box of 24 by 24 has the original start as its middle.
  if (shift_down()) {
    const int32_t dx = x - sx;
    const int32_t dy = y - sy;
    const int32_t side = std::abs(dx) < std::abs(dy) ? std::abs(dx) : std::abs(dy);
    x = sx + (dx < 0 ? -side : side);
    y = sy + (dy < 0 ? -side : side);
  }
  if (QBcentered) {
    sx = 2 * sx - x;
    sy = 2 * sy - y;
  }
  return corners(sx, sy, x, y);
}

// Draws the shape of the tool from the drag's start to (x, y) into the image.
void draw_shape(QBPaintState& ps, QBImage& image, int32_t x, int32_t y) {
  const QBRectangle all = image_area(image);
  // Button 3 passes a null ink for both the inside and the outline.
  const bool erase = ps.button == 3;
  const int32_t sx = ps.start_x;
  const int32_t sy = ps.start_y;
  QBRectangle bounds{};
  // Inside and outline are gathered apart because they take different inks. If either bitmap
  // cannot be made, nothing is drawn.
  QBCoverage fill(all.width, all.height);
  QBCoverage outline(all.width, all.height);
  if (!fill.ok() || !outline.ok()) return;
  bool filled = false;
  const bool miter = ps.tool == QB_TOOL_REGULAR_POLYGON || ps.tool == QB_TOOL_ROUND_RECT;
  outline.usePen(miter);
  switch (ps.tool) {
    case QB_TOOL_LINE:
    case QB_TOOL_POLYGON: {
      // The snapped end point also goes into the bounds below, so the applied area matches the
      // line that was drawn.
      if (shift_down()) snap_direction(sx, sy, x, y);
      outline.display().drawLine(static_cast<int16_t>(sx), static_cast<int16_t>(sy), static_cast<int16_t>(x),
                                 static_cast<int16_t>(y));
      bounds = corners(sx, sy, x, y);
      break;
    }
    case QB_TOOL_RECTANGLE:
    case QB_TOOL_OVAL:
    case QB_TOOL_ROUND_RECT: {
      bounds = box_of(sx, sy, x, y);
      filled = QBfilled;
      if (ps.tool == QB_TOOL_RECTANGLE) {
        if (filled) fill.display().fillRect(bounds);
        outline.display().drawRect(bounds);
      } else if (ps.tool == QB_TOOL_OVAL) {
        if (filled) fill.display().fillArc(bounds, QBstartangle, QBarcangle);
        outline.display().drawArc(bounds, QBstartangle, QBarcangle);
      } else {
        if (filled) fill.display().fillRoundRect(bounds, QBroundradius);
        outline.display().drawRoundRect(bounds, QBroundradius);
      }
      break;
    }
    case QB_TOOL_REGULAR_POLYGON: {
      if (shift_down()) snap_direction(sx, sy, x, y);
      const double dx = x - sx;
      const double dy = y - sy;
      // The start is the centre and the pointer is the first corner, so a drag sets both the size
      // and the turn of the polygon.
      const double radius = std::sqrt(dx * dx + dy * dy);
      const double first = std::atan2(dy, dx);
      // At most 50 sides, because the array below holds 51 points: the corners and the first one
      // again to close the outline.
      const uint16_t sides = QBpolysides < 3 ? 3 : (QBpolysides > 50 ? 50 : QBpolysides);
      QBPoint points[51];
      int32_t left = sx, top = sy, right = sx, bottom = sy;
      for (uint16_t i = 0; i <= sides; ++i) {
        // The remainder makes the last point use the very angle of the first, so the outline
        // closes without a rounding gap. With 4 sides, i = 4 gives the angle of i = 0.
        const double a = first + kFullTurn * (i % sides) / sides;
        const auto px = static_cast<int32_t>(std::lround(sx + radius * std::cos(a)));
        const auto py = static_cast<int32_t>(std::lround(sy + radius * std::sin(a)));
        points[i] = QBPoint{static_cast<int16_t>(px), static_cast<int16_t>(py)};
        left = px < left ? px : left;
        right = px > right ? px : right;
        top = py < top ? py : top;
        bottom = py > bottom ? py : bottom;
      }
      filled = QBfilled;
      if (filled) fill.display().fillPolygon(points, static_cast<uint16_t>(sides + 1));
      outline.display().drawLines(points, static_cast<uint16_t>(sides + 1));
      bounds = corners(left, top, right, bottom);
      break;
    }
    default:
      return;
  }
  // The outline reaches half a pen width past the bounds. With a pen of 5 the margin is 5 / 2 + 1
  // = 3, so a line from x 10 to 20 gets columns 7 to 23, cut to the image.
  const QBRectangle area = util_intersect_rects(grow(bounds, pen_width() / 2 + 1), all);
  if (filled) {
    // The inside is applied before the outline, so that the pen lies on top where the two overlap.
    QBImageBufferPtr bits = fill.take();
    if (bits != nullptr) paint_apply(image, *bits, area, erase ? nullptr : &QBbrushink);
  }
  QBImageBufferPtr bits = outline.take();
  if (bits != nullptr) paint_apply(image, *bits, area, erase ? nullptr : &QBpenink);
}

// A one-pixel line of the pencil.
void pencil_line(QBPaintState& ps, QBImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // paint_begin passes the same point twice, which marks the first dot; paint_drag then joins the
  // last point to the new one. The area reported as changed is not cut to the image, unlike the
  // one given to paint_apply.
  const QBRectangle all = image_area(image);
  QBCoverage cover(all.width, all.height);
  if (!cover.ok()) return;
  cover.display().setLineAttributes(0, QB_LINE_SOLID, QB_CAP_SQUARE, QB_JOIN_BEVEL);
  cover.display().drawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                           static_cast<int16_t>(y2));
  QBImageBufferPtr bits = cover.take();
  if (bits != nullptr) paint_apply(image, *bits, util_intersect_rects(grow(corners(x1, y1, x2, y2), 1), all),
                                   ps.button == 3 ? nullptr : &QBpenink);
  image.paintChanged(grow(corners(x1, y1, x2, y2), 1));
}

// The shape of the brush, eraser or spray stamped at every point of the line.
void stamp_line(QBPaintState& ps, QBImage& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const QBToolShape* shape = tool_shape(ps, ps.tool);
  QBImageBuffer* pixels = image.editablePixels();
  if (shape == nullptr || shape->bits == nullptr || pixels == nullptr) return;
  // The stroke's stamps gather in one scratch bitmap of the image's size, made at
  // its first stamp and freed at its end.
  if (ps.shape_image == nullptr || ps.shape_image->width != pixels->width ||
      ps.shape_image->height != pixels->height) {
    ps.shape_image = image_make_buffer(1, pixels->width, pixels->height, 0);
    if (ps.shape_image == nullptr) return;
  }
  // Earlier stamps of the stroke stay set in this bitmap; the area worked out below limits what is
  // applied to the stretch of this call.
  QBImageBuffer* cover = ps.shape_image.get();
  const QBImageBuffer& bits = *shape->bits;
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  auto stamp = [&](int32_t px, int32_t py) {
    // The hot spot counts from 1: with xhot 1 the shape's left column falls on the point, with
    // xhot 4 it starts three pixels to the left.
    const int32_t ox = px - (shape->xhot - 1);
    const int32_t oy = py - (shape->yhot - 1);
    for (uint32_t j = 0; j < bits.height; ++j) {
      const int32_t ty = oy + static_cast<int32_t>(j);
      if (ty < 0 || ty >= pixels->height) continue;
      for (uint32_t i = 0; i < bits.width; ++i) {
        const int32_t tx = ox + static_cast<int32_t>(i);
        // The part of a stamp that reaches past an edge is skipped bit by bit, so a stroke may run
        // off the image and come back.
        if (tx < 0 || tx >= pixels->width || !image_bit(bits, i, j)) continue;
        image_set_bit(*cover, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), true);
      }
    }
    left = ox < left ? ox : left;
    top = oy < top ? oy : top;
    right = ox + bits.width > right ? ox + bits.width : right;
    bottom = oy + bits.height > bottom ? oy + bits.height : bottom;
  };
  if (ps.tool == QB_TOOL_SPRAY) {
    // The spray stamps just the new point, so a quick drag leaves gaps between its spots, while
    // the brush and eraser cover the whole way.
    stamp(x2, y2);
  } else {
    // Bresenham's steps from the previous point to the new one.
    int32_t x = x1, y = y1;
    // dy is kept negative, so one error value serves both axes. From (0, 0) to (3, 1), dx is 3, dy
    // is -1 and the error starts at 2; the stamps fall on (0, 0), (1, 0), (2, 1) and (3, 1). When
    // both ends are equal the loop stamps once and stops.
    const int32_t dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int32_t step_x = x1 < x2 ? 1 : -1, step_y = y1 < y2 ? 1 : -1;
    int32_t error = dx + dy;
    for (;;) {
      stamp(x, y);
      if (x == x2 && y == y2) break;
      const int32_t twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x += step_x;
      }
      if (twice <= dx) {
        error += dx;
        y += step_y;
      }
    }
  }
  // Right and bottom are already one past the last column and row of the stamps, so the plain
  // difference is the full size and grow is not needed: a shape 8 wide placed at 10 gives 10 to
  // 18, width 8.
  const QBRectangle area = corners(left, top, right, bottom);
  // The eraser erases with whichever button is down, the brush and spray with button 3.
  const bool erase = ps.tool == QB_TOOL_ERASER || ps.button == 3;
  paint_apply(image, *cover, area, erase ? nullptr : &QBbrushink);
  image.paintChanged(area);
}

void bucket(QBPaintState& ps, QBImage& image, int32_t x, int32_t y) {
  // The clicked pixel is read below, so a point outside the buffers has to be turned away first.
  QBImageBuffer* pixels = image.editablePixels();
  QBImageBuffer* mask = image.editableMask();
  if (pixels == nullptr || mask == nullptr || x < 0 || y < 0 || x >= pixels->width || y >= pixels->height) return;
  // The region is gathered in a bitmap of its own, and the image changes in one step once the
  // search is over.
  QBImageBufferPtr fill = image_make_buffer(1, pixels->width, pixels->height, 0);
  if (fill == nullptr) return;
  const auto ux = static_cast<uint32_t>(x);
  const auto uy = static_cast<uint32_t>(y);
  // An opaque pixel fills the pixels of its value; a transparent one the transparent region.
  if (image_bit(*mask, ux, uy)) {
    image_flood_fill(*pixels, image_row32(*pixels, uy)[ux], *fill, ux, uy);
  } else {
    image_flood_fill(*mask, 0, *fill, ux, uy);
  }
  // How far the fill spread is not tracked, so the whole image is applied and repainted.
  const QBRectangle all = image_area(image);
  paint_apply(image, *fill, all, ps.button == 3 ? nullptr : &QBbrushink);
  image.paintChanged(all);
}

bool add_point(QBPaintState& ps, int16_t x, int16_t y) {
  const uint16_t limit = QBscreen != nullptr ? QBscreen->getMaxPoints() : UINT16_MAX;
  // The list stops one short of the limit: with a limit of 10, the ninth point still goes in and
  // the tenth is refused.
  if (ps.point_count + 1 >= limit) return false;
  if (ps.point_count == ps.point_capacity) {
    // The array starts at 64 points and doubles. The sum is done in 32 bits and cut to the limit
    // before it is narrowed, so doubling 32768 gives at most 65535 and not 0.
    const uint32_t wanted = ps.point_capacity == 0 ? 64u : ps.point_capacity * 2u;
    const auto capacity = static_cast<uint16_t>(wanted > limit ? limit : wanted);
    if (!util_grow_array(ps.points, ps.point_capacity, capacity)) return false;
    ps.point_capacity = capacity;
  }
  ps.points[ps.point_count++] = QBPoint{x, y};
  return true;
}

// The curve or polygon from its points: filled with the brush when asked (closed),
// outlined with the pen.
void draw_points(QBPaintState& ps, QBImage& image, bool final) {
  // The whole figure is drawn anew from its points on the saved pixels, so the lines of the
  // previous call vanish. With a single point nothing but the saved pixels is left to show.
  const QBRectangle all = image_area(image);
  restore_before(ps, image);
  if (ps.point_count > 1) {
    QBCoverage fill(all.width, all.height);
    QBCoverage outline(all.width, all.height);
    if (!fill.ok() || !outline.ok()) return;
    const bool erase = ps.button == 3;
    if (final && QBfilled && ps.point_count > 2) {
      // A filled figure needs three points or more. The closing point stays in the list, so the
      // outline below closes too; an unfilled figure is left open. The callers that pass `final`
      // free the points afterwards.
      const QBPoint first = ps.points[0];
      const QBPoint last = ps.points[ps.point_count - 1];
      if (first.x != last.x || first.y != last.y) add_point(ps, first.x, first.y);
      fill.display().fillPolygon(ps.points, ps.point_count);
      QBImageBufferPtr bits = fill.take();
      if (bits != nullptr) paint_apply(image, *bits, all, erase ? nullptr : &QBbrushink);
    }
    outline.usePen(false);
    outline.display().drawLines(ps.points, ps.point_count);
    QBImageBufferPtr bits = outline.take();
    if (bits != nullptr) paint_apply(image, *bits, all, erase ? nullptr : &QBpenink);
  }
  image.paintChanged(all);
}

void save_before(QBPaintState& ps, QBImage& image) {
  // Both copies are kept or neither. lift relies on this when it looks at the pixels alone to
  // learn whether the saving worked.
  if (!copy_into(ps.before_pixels, image.editablePixels()) || !copy_into(ps.before_mask, image.editableMask())) {
    ps.before_pixels.reset();
    ps.before_mask.reset();
  }
}

// The pixels before an edit become the last edit's: the undo list holds a paint
// record for the image alone, with `place` the image's rectangle before an edit that
// moved it (else empty). The image hears "undoChanged", whose handler may delete it:
// false then.
bool keep_undo(QBPaintState& ps, QBImage& image, QBImageBufferPtr pixels, QBImageBufferPtr mask,
               const QBRectangle& place) {
  // The handle tells at the end whether the image outlived the handler. After a false result the
  // caller must not touch the image again.
  QBObjectHandle held(&image);
  // An earlier record lets its pixels go here.
  QBundos.clear();
  // Dropping the old record can reach paint_free_undo, which frees the pixels held for this image,
  // so the new ones are stored after it.
  ps.undo_image = nullptr;
  std::unique_ptr<QBUndoRecord> record = qb_new<QBUndoRecord>();
  // Without memory for the record or the copies the edit still goes on, but it cannot be undone.
  if (record == nullptr || pixels == nullptr || mask == nullptr) return true;
  ps.undo_pixels = std::move(pixels);
  ps.undo_mask = std::move(mask);
  ps.undo_image = &image;
  record->kind = QB_UNDO_PAINTED;
  // A rectangle that is not empty comes from grow_to_hold, which changes the image's size and
  // place; push_undo passes an empty one.
  record->rect = place;
  QBundos.push(&image, record.release());
  return held.get() != nullptr;
}

// The edit that starts becomes the last one, with the pixels as they are now.
bool push_undo(QBPaintState& ps, QBImage& image) {
  // A copy that fails stays null, which keep_undo takes as an edit without undo.
  QBImageBufferPtr pixels;
  QBImageBufferPtr mask;
  copy_into(pixels, image.editablePixels());
  copy_into(mask, image.editableMask());
  return keep_undo(ps, image, std::move(pixels), std::move(mask), QBRectangle{});
}

// The selection's rectangle kept inside the image.
QBRectangle inside(const QBImage& image, QBRectangle r) {
  return util_intersect_rects(r, image_area(image));
}

// The ants march only where someone watches: without a user interface no timer is
// left pending to keep the program running.
void queue_ants(QBImage& image, uint16_t delay) {
  // Cancelling first keeps one ants message pending per image, however often a selection starts
  // anew.
  QBpending.cancelMessage(&image, QB_MESSAGE_PAINT_ANTS);
  if (QBscreen == nullptr || !QBscreen->hasUserInterface()) return;
  QBpending.addMessage(&image, QB_MESSAGE_PAINT_ANTS, delay);
}

// The floating pixels over what lies under them (kept in the state's before copies).
void show_floating(QBPaintState& ps, QBImage& image) {
  // Putting the saved pixels back wipes the floating ones from their former place, so a move is a
  // restore and a fresh drawing.
  restore_before(ps, image);
  QBImageBuffer* pixels = image.editablePixels();
  QBImageBuffer* mask = image.editableMask();
  if (ps.floating_pixels == nullptr || ps.floating_mask == nullptr || pixels == nullptr || mask == nullptr) return;
  const QBRectangle& r = ps.selection;
  for (uint32_t j = 0; j < ps.floating_pixels->height; ++j) {
    const int32_t y = r.y + static_cast<int32_t>(j);
    if (y < 0 || y >= pixels->height) continue;
    for (uint32_t i = 0; i < ps.floating_pixels->width; ++i) {
      const int32_t x = r.x + static_cast<int32_t>(i);
      // Transparent floating pixels are skipped and show what lies under them. The parts past the
      // image's edges stay in the floating buffers and appear again when the selection moves back.
      if (x < 0 || x >= pixels->width || !image_bit(*ps.floating_mask, i, j)) continue;
      image_row32(*pixels, static_cast<uint32_t>(y))[x] = image_row32(*ps.floating_pixels, j)[i];
      image_set_bit(*mask, static_cast<uint32_t>(x), static_cast<uint32_t>(y), true);
    }
  }
}

// Lifts the selected pixels into the floating buffers; without control the place
// they leave becomes transparent.
bool lift(QBPaintState& ps, QBImage& image, bool leave_copy) {
  QBImageBuffer* pixels = image.editablePixels();
  QBImageBuffer* mask = image.editableMask();
  const QBRectangle r = ps.selection;
  // An empty selection, such as one begun outside the image, has nothing to lift.
  if (pixels == nullptr || mask == nullptr || r.width == 0 || r.height == 0) return false;
  ps.floating_pixels = image_make_buffer(32, r.width, r.height, 0xFF);
  ps.floating_mask = image_make_buffer(1, r.width, r.height, 0);
  if (ps.floating_pixels == nullptr || ps.floating_mask == nullptr) return false;
  for (uint32_t j = 0; j < r.height; ++j) {
    const uint32_t y = static_cast<uint32_t>(r.y) + j;
    for (uint32_t i = 0; i < r.width; ++i) {
      // A negative place turns into a huge unsigned number and fails the test below like one past
      // the right edge; such pixels stay white and transparent.
      const uint32_t x = static_cast<uint32_t>(r.x) + i;
      if (x >= pixels->width || y >= pixels->height) continue;
      image_row32(*ps.floating_pixels, j)[i] = image_row32(*pixels, y)[x];
      image_set_bit(*ps.floating_mask, i, j, image_bit(*mask, x, y));
      if (!leave_copy) {
        image_row32(*pixels, y)[x] = 0xFFFFFF;
        image_set_bit(*mask, x, y, false);
      }
    }
  }
  // The copies are taken after the place was emptied, so they hold the hole. A selection that
  // moves away therefore uncovers transparency, not its own old pixels. With `leave_copy` they
  // still hold the originals.
  save_before(ps, image);
  return ps.before_pixels != nullptr;
}

// A mirrored copy of a mask.
QBImageBufferPtr flip_plane(const QBImageBuffer& mask, bool horizontal) {
  QBImageBufferPtr flipped = image_make_buffer(1, mask.width, mask.height, 0);
  if (flipped == nullptr) return nullptr;
  for (uint32_t y = 0; y < mask.height; ++y) {
    for (uint32_t x = 0; x < mask.width; ++x) {
      // The last column takes the first: in a mask 5 wide, x 0 goes to 4, x 1 to 3, and the middle
      // stays.
      const uint32_t fx = horizontal ? mask.width - 1u - x : x;
      const uint32_t fy = horizontal ? y : mask.height - 1u - y;
      image_set_bit(*flipped, fx, fy, image_bit(mask, x, y));
    }
  }
  return flipped;
}

// The image holding the selection, its pixels lifted into the floating ones; null
// without a selection.
QBImage* lifted_selection(QBPaintState* ps) {
  // Pixels that float already are not lifted again, since that would replace them with the part of
  // the image under the rectangle.
  if (ps == nullptr || ps->selection_owner == nullptr || !ps->selection_active) return nullptr;
  QBImage& image = *ps->selection_owner;
  if (ps->floating_pixels == nullptr && !lift(*ps, image, false)) return nullptr;
  return &image;
}

// After a move, flip, turn or paste, show_floating has already written the floating pixels into
// the image, so freeing them here settles them where they lie. The owner and flags are cleared
// before the image is told to repaint, while the rectangle is left as it was for that last call.
void drop_selection(QBPaintState& ps) {
  QBImage* owner = ps.selection_owner;
  ps.selection_owner = nullptr;
  const bool had = ps.selection_active;
  ps.selection_active = ps.marquee = ps.moving = false;
  ps.floating_pixels.reset();
  ps.floating_mask.reset();
  ps.tool_before_select = 0;
  if (owner == nullptr) return;
  QBpending.cancelMessage(owner, QB_MESSAGE_PAINT_ANTS);
  // The saved pixels belong to the edited image, so they go just when that is the image losing its
  // selection.
  if (owner == ps.edited) {
    ps.before_pixels.reset();
    ps.before_mask.reset();
  }
  if (had) owner->paintChanged(grow(ps.selection, 1));
}

void select_begin(QBPaintState& ps, QBImage& image, int16_t x, int16_t y) {
  if (ps.selection_owner != nullptr && ps.selection_owner != &image) drop_selection(ps);
  if (ps.selection_owner == &image && ps.selection_active) {
    if (util_point_in_rect(ps.selection, x, y)) {
      ps.moving = true;
      // The offset inside the selection is kept, so that it does not jump to the pointer. A press
      // at (25, 30) on a selection at (20, 20) stores 5 and 10.
      ps.grab_x = static_cast<int16_t>(x - ps.selection.x);
      ps.grab_y = static_cast<int16_t>(y - ps.selection.y);
      return;
    }
    // A click outside drops it and gives back the tool that select all or paste
    // replaced; with none remembered a new selection starts there.
    const uint16_t tool = ps.tool_before_select;
    // The remembered tool was read first because drop_selection sets it to 0.
    drop_selection(ps);
    if (tool != 0) {
      QBtool = tool;
      image.setPainting(false);
      return;
    }
  }
  // The selection is active from the press on, at one pixel; select_end drops it if the drag
  // leaves it too small.
  ps.selection_owner = &image;
  ps.selection_active = true;
  ps.marquee = true;
  ps.selection = inside(image, QBRectangle{x, y, 1, 1});
  queue_ants(image, kAntsDelay);
}

void select_drag(QBPaintState& ps, QBImage& image, int16_t x, int16_t y) {
  if (ps.selection_owner != &image) return;
  if (ps.marquee) {
    // The rectangle is worked out from the drag's start, so it can be pulled in any direction. The
    // repainted area joins the old and new rectangles, since a shrinking selection must also clear
    // its former edge.
    const QBRectangle old = ps.selection;
    ps.selection = inside(image, box_of(ps.start_x, ps.start_y, x, y));
    image.paintChanged(grow(util_union_rects(old, ps.selection), 1));
    return;
  }
  if (!ps.moving) return;
  // The key is read at each step of the drag, so it can be pressed or let go on the way.
  const bool stamping = control_down();
  if (ps.floating_pixels == nullptr) {
    if (!lift(ps, image, stamping)) return;
  } else if (stamping) {
    // Control leaves a copy where the selection was before it moves on.
    show_floating(ps, image);
    // Saving now makes the copy part of what lies underneath, and later restores keep it. A drag
    // with control held thus leaves a trail of copies, one per step.
    save_before(ps, image);
  }
  const QBRectangle old = ps.selection;
  const QBRectangle all = image_area(image);
  // The grab offset is taken off the pointer: with offsets 5 and 10, the pointer at (40, 35) puts
  // the selection at (35, 25). It is then held at the edges, so a selection 50 wide in an image of
  // 100 stops at x 50.
  int32_t nx = x - ps.grab_x;
  int32_t ny = y - ps.grab_y;
  nx = nx < 0 ? 0 : (nx + ps.selection.width > all.width ? all.width - ps.selection.width : nx);
  ny = ny < 0 ? 0 : (ny + ps.selection.height > all.height ? all.height - ps.selection.height : ny);
  ps.selection.x = static_cast<int16_t>(nx);
  ps.selection.y = static_cast<int16_t>(ny);
  show_floating(ps, image);
  image.paintChanged(grow(util_union_rects(old, ps.selection), 1));
}

void select_end(QBPaintState& ps, QBImage& image) {
  if (ps.selection_owner != &image) return;
  ps.moving = false;
  ps.marquee = false;
  // A press without a drag leaves a selection of one pixel, which goes here; so does one of 2 by
  // 40, because both sides must reach the minimum.
  if (ps.selection.width < kMinimumSelection || ps.selection.height < kMinimumSelection) drop_selection(ps);
}

}  // namespace

bool paint_begin(QBImage& image, uint16_t tool, uint16_t button, int16_t x, int16_t y) {
  // The result is false where no drag follows: the image cannot be edited, a handler deleted it, a
  // polygon was closed, the magnifier was opened or closed, or the tool is not handled.
  QBPaintState* ps = paint_state();
  if (ps == nullptr || !image.makeEditable()) return false;
  // A press on the magnifier's frame drags the frame.
  if (ps->point_count == 0 && magnify_on_frame(image, x, y)) {
    // A polygon in progress keeps its clicks even on the frame. The tool is not stored here,
    // because paint_drag and paint_end look at this flag before the tool; the last point is
    // needed, as the frame moves by differences.
    ps->frame_drag = true;
    ps->edited = &image;
    ps->last_x = x;
    ps->last_y = y;
    return true;
  }
  if (tool != QB_TOOL_SELECT && ps->selection_owner != nullptr) drop_selection(*ps);
  ps->edited = &image;
  ps->tool = tool;
  ps->button = button;
  // A polygon in progress takes the click as its next vertex; a click on its last
  // vertex ends it.
  if (tool == QB_TOOL_POLYGON && ps->point_count != 0) {
    const QBPoint last = ps->points[ps->point_count - 1];
    if (last.x == x && last.y == y) {
      draw_points(*ps, image, true);
      ps->freePoints();
      ps->before_pixels.reset();
      ps->before_mask.reset();
      return false;
    }
    // This returns before the undo is taken, so the polygon's first press holds the pixels for the
    // whole figure and one undo removes it entirely.
    add_point(*ps, x, y);
    ps->start_x = ps->last_x = x;
    ps->start_y = ps->last_y = y;
    return true;
  }
  // Control with the pencil, brush, eraser or spray opens or closes the magnifier.
  if (control_down() && (tool == QB_TOOL_PENCIL || tool == QB_TOOL_BRUSH || tool == QB_TOOL_ERASER ||
                         tool == QB_TOOL_SPRAY)) {
    // The magnifier is handled before push_undo, so opening or closing it leaves the undo of the
    // last edit alone.
    if (image.isMagnified()) {
      magnify_close(image, true);
    } else {
      magnify_open(image, x, y);
    }
    return false;
  }
  // An edit the click or drag command makes keeps no undo.
  if (tool != QB_TOOL_SELECT && !QBscriptmouse && !push_undo(*ps, image)) return false;
  // Past this point the image still exists: push_undo gives false when its handler deleted it, and
  // the function has then returned.
  ps->start_x = ps->last_x = x;
  ps->start_y = ps->last_y = y;
  switch (tool) {
    case QB_TOOL_PENCIL:
      pencil_line(*ps, image, x, y, x, y);
      break;
    case QB_TOOL_BRUSH:
    case QB_TOOL_ERASER:
    case QB_TOOL_SPRAY:
      // Stamps left from an earlier stroke would otherwise be applied again wherever the new
      // stroke passes.
      ps->shape_image.reset();
      stamp_line(*ps, image, x, y, x, y);
      break;
    case QB_TOOL_BUCKET:
      bucket(*ps, image, x, y);
      break;
    case QB_TOOL_LINE:
    case QB_TOOL_OVAL:
    case QB_TOOL_RECTANGLE:
    case QB_TOOL_REGULAR_POLYGON:
    case QB_TOOL_ROUND_RECT:
      // The pixels are saved before the first shape is drawn, since paint_drag goes back to them
      // at each step.
      save_before(*ps, image);
      draw_shape(*ps, image, x, y);
      image.paintChanged(image_area(image));
      break;
    case QB_TOOL_POLYGON:
    case QB_TOOL_CURVE:
      save_before(*ps, image);
      // A new figure starts with an empty list and one point; nothing shows until a drag gives it
      // a second.
      ps->freePoints();
      add_point(*ps, x, y);
      break;
    case QB_TOOL_SELECT:
      select_begin(*ps, image, x, y);
      break;
    default:
      return false;
  }
  return true;
}

void paint_drag(QBImage& image, int16_t x, int16_t y) {
  QBPaintState* ps = paint_state();
  // Moves are ignored unless this image has the edit, which also covers an edited image destroyed
  // during the drag.
  if (ps == nullptr || ps->edited != &image) return;
  if (ps->frame_drag) {
    // The frame gets the distance since the last move, so the last point is brought up to date
    // here as well.
    magnify_move(image, static_cast<int16_t>(x - ps->last_x), static_cast<int16_t>(y - ps->last_y));
    ps->last_x = x;
    ps->last_y = y;
    return;
  }
  switch (ps->tool) {
    case QB_TOOL_PENCIL:
      pencil_line(*ps, image, ps->last_x, ps->last_y, x, y);
      break;
    case QB_TOOL_BRUSH:
    case QB_TOOL_ERASER:
    case QB_TOOL_SPRAY:
      stamp_line(*ps, image, ps->last_x, ps->last_y, x, y);
      break;
    case QB_TOOL_LINE:
    case QB_TOOL_OVAL:
    case QB_TOOL_RECTANGLE:
    case QB_TOOL_REGULAR_POLYGON:
    case QB_TOOL_ROUND_RECT:
      // The shape of the previous step is taken off first. The whole image is repainted because
      // the old shape may have covered more than the new one.
      restore_before(*ps, image);
      draw_shape(*ps, image, x, y);
      image.paintChanged(image_area(image));
      break;
    case QB_TOOL_CURVE:
      // Each position of the drag becomes a lasting point of the curve; a position refused for
      // lack of room is left out and the drag goes on.
      add_point(*ps, x, y);
      draw_points(*ps, image, false);
      break;
    case QB_TOOL_POLYGON: {
      // The rubber line from the last vertex to the pointer.
      if (!add_point(*ps, x, y)) break;
      draw_points(*ps, image, false);
      // The pointer's point is taken off again, as clicks alone add vertices: with 3 vertices a
      // move draws 4 points and leaves the count at 3.
      --ps->point_count;
      break;
    }
    case QB_TOOL_SELECT:
      select_drag(*ps, image, x, y);
      break;
    default:
      break;
  }
  ps->last_x = x;
  ps->last_y = y;
}

bool paint_end_polygon(QBImage& image) {
  QBPaintState* ps = paint_state();
  // False tells the caller that this image had no polygon in progress. The points and saved pixels
  // go after the final drawing, which needs both.
  if (ps == nullptr || ps->edited != &image || ps->tool != QB_TOOL_POLYGON || ps->point_count == 0) return false;
  draw_points(*ps, image, true);
  ps->freePoints();
  ps->before_pixels.reset();
  ps->before_mask.reset();
  return true;
}

bool paint_end(QBImage& image) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->edited != &image) return true;
  if (ps->frame_drag) {
    ps->frame_drag = false;
    return true;
  }
  switch (ps->tool) {
    case QB_TOOL_POLYGON:
      // A polygon outlives the release of the button. Its points and saved pixels stay for the
      // next click, and false tells the caller that the edit is not over.
      return false;
    case QB_TOOL_CURVE:
      draw_points(*ps, image, true);
      ps->freePoints();
      break;
    case QB_TOOL_SELECT:
      // The saved pixels are kept on this path, because a floating selection needs them for its
      // next move.
      select_end(*ps, image);
      return true;
    default:
      break;
  }
  ps->before_pixels.reset();
  ps->before_mask.reset();
  ps->shape_image.reset();
  return true;
}

QBImage* paint_selection_owner() {
  QBPaintState* ps = paint_state();
  return ps != nullptr && ps->selection_active ? ps->selection_owner : nullptr;
}

void paint_end_selection() {
  if (QBPaintState* ps = paint_state()) drop_selection(*ps);
}

bool paint_select_all(QBImage& image) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || !image.makeEditable()) return false;
  // The tool is read before it is replaced and remembered after drop_selection, which clears the
  // memory. If the select tool was already in use nothing is remembered, and a later click outside
  // starts a new selection.
  const uint16_t previous = QBtool;
  drop_selection(*ps);
  if (previous != QB_TOOL_SELECT) ps->tool_before_select = previous;
  QBtool = QB_TOOL_SELECT;
  ps->edited = &image;
  ps->tool = QB_TOOL_SELECT;
  ps->selection_owner = &image;
  ps->selection_active = true;
  ps->selection = image_area(image);
  // The pixels kept here also serve the moves that follow, since a press with the select tool
  // takes no undo. On false the image is gone.
  if (!push_undo(*ps, image)) return false;
  queue_ants(image, 50);
  return true;
}

void paint_flip_selection(bool horizontal) {
  QBPaintState* ps = paint_state();
  QBImage* owner = lifted_selection(ps);
  if (owner == nullptr) return;
  QBImage& image = *owner;
  // Both flipped copies are made before either replaces the old one, so that running out of memory
  // cannot leave pixels and mask turned differently.
  QBImageBufferPtr pixels = image_flip_buffer(*ps->floating_pixels, horizontal);
  QBImageBufferPtr mask = flip_plane(*ps->floating_mask, horizontal);
  if (pixels == nullptr || mask == nullptr) return;
  ps->floating_pixels = std::move(pixels);
  ps->floating_mask = std::move(mask);
  show_floating(*ps, image);
  image.paintChanged(ps->selection);
}

namespace {

// The image grows where the turned selection reaches past its edges: the new pixmaps
// keep the old pixels where they lay on the card, the rest white and transparent, and
// the undo record holds the pixels from before the turn (`unturned_*`). False when
// the record's undoChanged handler deleted the image.
bool grow_to_hold(QBPaintState& ps, QBImage& image, QBImageBufferPtr unturned_pixels, QBImageBufferPtr unturned_mask) {
  const QBImageBuffer* old_pixels = image.editablePixels();
  const QBImageBuffer* old_mask = image.editableMask();
  if (old_pixels == nullptr || old_mask == nullptr) return true;
  const int32_t w = old_pixels->width;
  const int32_t h = old_pixels->height;
  const QBRectangle& s = ps.selection;
  // The new edges cover the old image and the selection, so the image does not shrink. In an image
  // of 100 by 80, a selection 60 wide at x -10 gives left -10 and right 100: width 110, with the
  // image's place on the card 10 further left.
  const int32_t left = std::min<int32_t>(0, s.x);
  const int32_t top = std::min<int32_t>(0, s.y);
  const int32_t right = std::max<int32_t>(w, s.x + s.width);
  const int32_t bottom = std::max<int32_t>(h, s.y + s.height);
  if (left == 0 && top == 0 && right == w && bottom == h) return true;
  const QBRectangle before = image.getRect();
  const int32_t x = before.x + left;
  const int32_t y = before.y + top;
  // A size or place past the card's coordinates leaves the turned pixels cut.
  if (right - left > UINT16_MAX || bottom - top > UINT16_MAX || x < INT16_MIN || y < INT16_MIN) return true;
  const auto width = static_cast<uint16_t>(right - left);
  const auto height = static_cast<uint16_t>(bottom - top);
  QBImageBufferPtr pixels = image_make_buffer(32, width, height, 0xFF);
  QBImageBufferPtr mask = image_make_buffer(1, width, height, 0);
  if (pixels == nullptr || mask == nullptr) return true;
  // The old pixels move right and down by what was added at the left and top, 10 columns in the
  // example, so they stay where they were on the card.
  const auto ox = static_cast<uint32_t>(-left);
  const auto oy = static_cast<uint32_t>(-top);
  for (uint32_t j = 0; j < static_cast<uint32_t>(h); ++j) {
    memcpy(image_row32(*pixels, oy + j) + ox, image_row32(*old_pixels, j), static_cast<size_t>(w) * 4);
    for (uint32_t i = 0; i < static_cast<uint32_t>(w); ++i) {
      if (image_bit(*old_mask, i, j)) image_set_bit(*mask, ox + i, oy + j, true);
    }
  }
  // The record is made while the image still has its old buffers and place, and gets the pixels
  // from before the lifting. After false there is no image left to resize.
  if (!keep_undo(ps, image, std::move(unturned_pixels), std::move(unturned_mask), before)) return false;
  image.exchangeEditable(pixels, mask);
  const QBRectangle placed{static_cast<int16_t>(x), static_cast<int16_t>(y), width, height};
  image.setRect(placed);
  // The image's origin has moved, so the relative place changes with it: x -10 less left -10
  // becomes 0.
  ps.selection.x = static_cast<int16_t>(s.x - left);
  ps.selection.y = static_cast<int16_t>(s.y - top);
  // restore_before passes over copies of another size, so they are taken again at the new one. The
  // turned pixels are not in the image yet, so the copies hold just what lies under them.
  save_before(ps, image);
  image.redraw(util_union_rects(before, placed), false);
  return true;
}

}  // namespace

void paint_rotate_selection(int32_t angle) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr) return;
  // A selection that does not float yet turns in the image, which grows to hold it
  // unless it keeps its place (lockLoc); a floating one is cut at the edges.
  QBImage* selected = ps->selection_active ? ps->selection_owner : nullptr;
  const bool may_grow = selected != nullptr && ps->floating_pixels == nullptr && selected->isMovable();
  QBImageBufferPtr unturned_pixels;
  QBImageBufferPtr unturned_mask;
  if (may_grow) {
    // These copies come before lifted_selection, which empties the selected place in the image.
    copy_into(unturned_pixels, selected->editablePixels());
    copy_into(unturned_mask, selected->editableMask());
  }
  QBImage* owner = lifted_selection(ps);
  if (owner == nullptr) return;
  QBImage& image = *owner;
  QBImageBufferPtr pixels = image_rotate_buffer(*ps->floating_pixels, angle, 0xFFFFFF);
  QBImageBufferPtr mask = image_rotate_plane(*ps->floating_mask, angle);
  if (pixels == nullptr || mask == nullptr) return;
  QBRectangle old = ps->selection;
  // The selection turns about its middle. One of 40 by 20 at (10, 10) whose turned pixels measure
  // 20 by 40 moves to (20, 0), and its middle stays at (30, 20).
  ps->selection.x = static_cast<int16_t>(old.x + (static_cast<int32_t>(old.width) - pixels->width) / 2);
  ps->selection.y = static_cast<int16_t>(old.y + (static_cast<int32_t>(old.height) - pixels->height) / 2);
  ps->selection.width = pixels->width;
  ps->selection.height = pixels->height;
  if (may_grow) {
    const QBRectangle at = image.getRect();
    if (!grow_to_hold(*ps, image, std::move(unturned_pixels), std::move(unturned_mask))) return;
    // The old rectangle was relative to the image's former corner. If the image moved from 50 to
    // 40 on the card, 10 is added, so that the repainted area still meets the old place.
    old.x = static_cast<int16_t>(old.x + at.x - image.getRect().x);
    old.y = static_cast<int16_t>(old.y + at.y - image.getRect().y);
  }
  ps->floating_pixels = std::move(pixels);
  ps->floating_mask = std::move(mask);
  show_floating(*ps, image);
  image.paintChanged(grow(util_union_rects(old, ps->selection), 1));
}

bool paint_crop(QBImage& image, const QBRectangle& rect) {
  QBPaintState* ps = paint_state();
  // The selection goes first, since its rectangle and saved pixels fit the old size.
  if (ps != nullptr && ps->selection_owner == &image) drop_selection(*ps);
  if (!image.makeEditable()) return false;
  const uint16_t width = rect.width == 0 ? 1 : rect.width;
  const uint16_t height = rect.height == 0 ? 1 : rect.height;
  QBImageBufferPtr pixels = image_make_buffer(32, width, height, 0xFF);
  QBImageBufferPtr mask = image_make_buffer(1, width, height, 0);
  const QBImageBuffer* old_pixels = image.editablePixels();
  const QBImageBuffer* old_mask = image.editableMask();
  if (pixels == nullptr || mask == nullptr || old_pixels == nullptr || old_mask == nullptr) return false;
  const QBRectangle before = image.getRect();
  // The rectangle is in card coordinates, and this offset turns them into the image's own. For an
  // image at (100, 50) and a rectangle at (90, 60) it is -10 and 10: the first 10 new columns stay
  // white and transparent, and new row 0 takes old row 10. A crop can thus enlarge the image too.
  const int32_t ox = rect.x - before.x;
  const int32_t oy = rect.y - before.y;
  for (uint32_t j = 0; j < height; ++j) {
    const int32_t y = oy + static_cast<int32_t>(j);
    if (y < 0 || y >= old_pixels->height) continue;
    for (uint32_t i = 0; i < width; ++i) {
      const int32_t x = ox + static_cast<int32_t>(i);
      if (x < 0 || x >= old_pixels->width) continue;
      image_row32(*pixels, j)[i] = image_row32(*old_pixels, static_cast<uint32_t>(y))[x];
      image_set_bit(*mask, i, j, image_bit(*old_mask, static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    }
  }
  // The kept pixels have the size from before the crop, so paint_undo must no longer accept them
  // for this image.
  if (ps != nullptr && ps->undo_image == &image) ps->undo_image = nullptr;
  image.exchangeEditable(pixels, mask);
  QBRectangle placed = rect;
  placed.width = width;
  placed.height = height;
  image.setRect(placed);
  image.paintChanged(image_area(image));
  // The old and new places are both redrawn, so the part cut away disappears from the card.
  image.redraw(util_union_rects(before, placed), false);
  return true;
}

bool paint_undo(QBImage& image) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || ps->undo_image != &image || ps->undo_pixels == nullptr) return false;
  if (ps->selection_owner == &image) drop_selection(*ps);
  // The buffers change places, so the state now holds the pixels just undone, and a second call
  // brings them back.
  image.exchangeEditable(ps->undo_pixels, ps->undo_mask);
  image.paintChanged(image_area(image));
  return true;
}

void paint_free_undo(QBImage& image) {
  QBPaintState* ps = paint_state();
  // The pixels kept for another image are left alone.
  if (ps == nullptr || ps->undo_image != &image) return;
  ps->undo_image = nullptr;
  ps->undo_pixels.reset();
  ps->undo_mask.reset();
}

bool paint_ants_step(QBImage& image) {
  QBPaintState* ps = paint_state();
  // With false no further message is queued, so the ants stop once the selection is gone.
  if (ps == nullptr || ps->selection_owner != &image || !ps->selection_active) return false;
  // The phase runs from 0 to 7 and starts again at 0.
  ps->ants_phase = static_cast<uint8_t>((ps->ants_phase + 1) & 7);
  image.redraw(image.getRect(), false);
  queue_ants(image, kAntsDelay);
  return true;
}

namespace {

// Pixels of the rectangle of a buffer (cut at its edges) as a new buffer of the
// rectangle's size; what lies outside stays as made (white, transparent).
QBImageBufferPtr part_of(const QBImageBuffer& from, const QBRectangle& r, uint8_t fill) {
  // The new buffer takes the depth of the source, so one function serves the 1-bit mask and the
  // 32-bit pixels.
  QBImageBufferPtr part = image_make_buffer(from.depth, r.width, r.height, fill);
  if (part == nullptr) return nullptr;
  for (uint32_t j = 0; j < r.height; ++j) {
    const int32_t y = r.y + static_cast<int32_t>(j);
    if (y < 0 || y >= from.height) continue;
    for (uint32_t i = 0; i < r.width; ++i) {
      const int32_t x = r.x + static_cast<int32_t>(i);
      if (x < 0 || x >= from.width) continue;
      if (from.depth == 1) {
        image_set_bit(*part, i, j, image_bit(from, static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
      } else {
        image_row32(*part, j)[i] = image_row32(from, static_cast<uint32_t>(y))[x];
      }
    }
  }
  return part;
}

// The selected pixels and mask: the floating ones, or those under the selection.
bool selected_pixels(const QBPaintState& ps, const QBImage& image, QBImageBufferPtr& pixels, QBImageBufferPtr& mask) {
  // The floating pixels come first because they are whole, while the image may show them cut at
  // its edges. Both ways give copies, which the caller may change or keep.
  if (ps.floating_pixels != nullptr && ps.floating_mask != nullptr) {
    pixels = image_copy_buffer(*ps.floating_pixels);
    mask = image_copy_buffer(*ps.floating_mask);
  } else {
    const QBImageBuffer* from = image.getPixels();
    const QBImageBuffer* from_mask = image.getMask();
    if (from == nullptr || from_mask == nullptr) return false;
    pixels = part_of(*from, ps.selection, 0xFF);
    mask = part_of(*from_mask, ps.selection, 0);
  }
  return pixels != nullptr && mask != nullptr;
}

}  // namespace

bool paint_selected_pixels(const QBImage& image, QBImageBufferPtr& pixels, QBImageBufferPtr& mask, QBRectangle& area) {
  const QBPaintState* ps = paint_state();
  // A selection on another image, or an empty one, counts as none and leaves the caller's
  // arguments untouched.
  if (ps == nullptr || paint_selection_owner() != &image || ps->selection.width == 0 || ps->selection.height == 0) {
    return false;
  }
  // Without memory for the copies the pixels stay null.
  QBImageBufferPtr selected;
  QBImageBufferPtr selected_mask;
  if (selected_pixels(*ps, image, selected, selected_mask)) {
    pixels = std::move(selected);
    mask = std::move(selected_mask);
  }
  // The area is set even when the copies failed, so a caller has to look at the pixels before
  // using them.
  area = ps->selection;
  return true;
}

bool paint_copy_selection() {
  QBImage* owner = paint_selection_owner();
  if (owner == nullptr) return false;
  // The copy of an image holding the selection holds only the selected pixels.
  bool ok = true;
  std::unique_ptr<QBImage> copy(new QBImage(*owner, ok));
  if (copy == nullptr || !ok) return false;
  // The clipboard is emptied once the copy exists, so a failed copy leaves its contents in place.
  QBclipboard.clear();
  if (!QBclipboard.putImage(copy.get())) return false;
  // From here the clipboard has the image; had putImage failed, the pointer would have freed it.
  static_cast<void>(copy.release());
  return true;
}

bool paint_delete_selection() {
  QBPaintState* ps = paint_state();
  QBImage* owner = paint_selection_owner();
  if (ps == nullptr || owner == nullptr) return false;
  if (ps->floating_pixels != nullptr && ps->floating_mask != nullptr) {
    // Floating pixels that are erased leave what lay under them.
    memset(ps->floating_mask->data, 0, imagebuffer_data_size(*ps->floating_mask));
    // With the mask empty, show_floating does no more than put the saved pixels back. The
    // selection itself stays active.
    show_floating(*ps, *owner);
  } else {
    QBImageBuffer* pixels = owner->editablePixels();
    QBImageBuffer* mask = owner->editableMask();
    if (pixels == nullptr || mask == nullptr) return false;
    // The loops below write without testing the edges, so the rectangle is first cut to the image.
    const QBRectangle r = inside(*owner, ps->selection);
    for (uint32_t y = static_cast<uint32_t>(r.y); y < static_cast<uint32_t>(r.y + r.height); ++y) {
      for (uint32_t x = static_cast<uint32_t>(r.x); x < static_cast<uint32_t>(r.x + r.width); ++x) {
        image_row32(*pixels, y)[x] = 0xFFFFFF;
        image_set_bit(*mask, x, y, false);
      }
    }
  }
  owner->paintChanged(grow(ps->selection, 1));
  return true;
}

// The pixels are deleted only once the clipboard has taken the copy.
bool paint_cut_selection() { return paint_copy_selection() && paint_delete_selection(); }

bool paint_paste_image(QBImage& image, QBImage& held) {
  QBPaintState* ps = paint_state();
  if (ps == nullptr || !held.makePixels() || !image.makeEditable()) return false;
  const QBImageBuffer* from = held.getPixels();
  // The copies are made before the tool and the selection change, so a lack of memory leaves both
  // as they were.
  QBImageBufferPtr pixels = image_copy_buffer(*from);
  // An image without a mask is pasted fully opaque.
  QBImageBufferPtr mask = held.getMask() != nullptr ? image_copy_buffer(*held.getMask())
                                                    : image_make_buffer(1, from->width, from->height, 0xFF);
  if (pixels == nullptr || mask == nullptr) return false;
  const uint16_t previous = QBtool;
  drop_selection(*ps);
  if (previous != QB_TOOL_SELECT) ps->tool_before_select = previous;
  QBtool = QB_TOOL_SELECT;
  if (!push_undo(*ps, image)) return false;
  ps->edited = &image;
  ps->tool = QB_TOOL_SELECT;
  // The pixels under the paste are saved after the old selection settled and before the new one is
  // drawn, as show_floating goes back to them at each move.
  save_before(*ps, image);
  const QBRectangle all = image_area(image);
  // The paste is centred and may reach past the edges: 40 by 100 in an image of 100 by 80 lands at
  // (30, -10), and the rows outside stay in the floating buffers.
  ps->selection = QBRectangle{static_cast<int16_t>((static_cast<int32_t>(all.width) - pixels->width) / 2),
                              static_cast<int16_t>((static_cast<int32_t>(all.height) - pixels->height) / 2),
                              pixels->width, pixels->height};
  ps->floating_pixels = std::move(pixels);
  ps->floating_mask = std::move(mask);
  ps->selection_owner = &image;
  ps->selection_active = true;
  show_floating(*ps, image);
  image.paintChanged(all);
  queue_ants(image, 50);
  return true;
}
