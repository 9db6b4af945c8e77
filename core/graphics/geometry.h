// Rectangles, points and point lists: the geometry of objects, windows, dirty areas,
// graphics, drag paths and rounded rectangles. Free functions over plain values;
// results are worked out in 32 bits or more and stored back saturated into the
// 16-bit fields, so an overflow pins a value at its limit instead of wrapping.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

// x and y signed; the right edge x + width and the bottom edge y + height are exclusive.
struct QBRectangle {
  int16_t x = 0;
  int16_t y = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

// In point arrays a point whose x is QB_POINT_SEPARATOR ends one polyline and starts
// the next; it is never moved, drawn or hit.
struct QBPoint {
  int16_t x = 0;
  int16_t y = 0;
};
inline constexpr int16_t QB_POINT_SEPARATOR = -32768;

// A coordinate worked out in 32 or 64 bits, saturated into a 16-bit field.
constexpr int16_t qb_to_coord(int64_t value) {
  return static_cast<int16_t>(value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value);
}

// Number of points of the rounded-rectangle outline.
inline constexpr uint16_t QB_ROUNDRECT_POINTS = 41;

class QBExecPoint;

void util_set_rect(QBRectangle& rect, int16_t x, int16_t y, uint16_t width, uint16_t height);
// x <= px < x + width and y <= py < y + height.
bool util_point_in_rect(const QBRectangle& rect, int16_t px, int16_t py);
// True when a lies wholly inside b; shared edges count as inside.
bool util_rect_in_rect(const QBRectangle& a, const QBRectangle& b);
// The rectangle spanned by two corner points, both included.
QBRectangle util_rect_from_points(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// Inner's size placed at the centre of outer; the halving rounds toward minus
// infinity, so a larger inner rectangle stands out equally on both sides.
QBRectangle util_center_rect(const QBRectangle& outer, const QBRectangle& inner);
// Moves (never resizes) the rectangle into the area; the left and top edges win when
// it is larger than the area.
QBRectangle util_constrain_rect(const QBRectangle& rect, int16_t ax, int16_t ay, uint16_t awidth,
                                uint16_t aheight);
// The part of the rectangle inside the area; width or height 0 when they do not overlap.
QBRectangle util_clip_rect(const QBRectangle& rect, int16_t ax, int16_t ay, uint16_t awidth,
                           uint16_t aheight);
// Origin at the larger of the two origins; sizes 0 when the rectangles do not overlap.
QBRectangle util_intersect_rects(const QBRectangle& a, const QBRectangle& b);
// The smallest rectangle holding both; an empty rectangle still counts with its position.
QBRectangle util_union_rects(const QBRectangle& a, const QBRectangle& b);
// Removes from a the band b that spans a's full width (same x and width) or full
// height (same y and height); any other b leaves a unchanged.
QBRectangle util_subtract_rect(const QBRectangle& a, const QBRectangle& b);
// Moves each edge inwards by n (outwards for negative n); a size below 2n becomes 0.
QBRectangle util_inset_rect(const QBRectangle& rect, int16_t n);
// n >= 0 multiplies all four fields by n; n < 0 divides them by -n, truncating.
QBRectangle util_scale_rect(const QBRectangle& rect, int16_t n);

// True when (x, y) lies within `tolerance` of a segment between consecutive points.
bool util_point_on_polyline(const QBPoint* points, uint16_t count, int16_t x, int16_t y,
                            uint16_t tolerance);
// Even-odd test against the polygon through the points; it is closed only when its
// last point repeats its first.
bool util_point_in_polygon(const QBPoint* points, uint16_t count, int16_t x, int16_t y);
// Moves every point but the separators. A moved point stops at the coordinate limit
// and never lands on the separator's x.
void util_translate_points(QBPoint* points, uint16_t count, int32_t dx, int32_t dy);
// Fills `points` (engine-allocated, reallocated unless it holds exactly 41 points)
// with the closed outline of the rectangle with corners of the given radius, clockwise
// from the right end of the top edge. False, array and count unchanged, when memory
// ran out.
bool util_roundrect_points(QBPoint*& points, uint16_t& count, const QBRectangle& rect,
                           uint16_t radius);

// The points as text, one "x,y" line each and an empty line for a separator, as the
// exec point's value. False when memory ran out (the value is then empty).
bool util_format_points(const QBPoint* points, uint16_t count, QBExecPoint& ep);
// Reads one point per line into `points` (engine-allocated, reused and resized;
// freed when no point is read) and sets `count`. Fractions are dropped. A line that
// holds no point, and an empty line, become separators and make the result false;
// so do a list past 65,535 points (cut there) and running out of memory (the points
// read so far are kept).
bool util_parse_points(QBPoint*& points, uint16_t& count, const QBString& text);

// Snaps one coordinate to the editing grid while the grid is on.
void util_snap_to_grid(int16_t& coordinate);

// Fills QBsinetable (start-up, through engine_seed_utilities).
void util_fill_sine_table();
