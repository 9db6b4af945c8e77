/*
 * Does the arithmetic of rectangles, points and point lists in 32 or 64 bits and saturates results
 * on the way back into 16-bit fields. Functions that derive a rectangle return a new one and leave
 * their inputs alone. The point functions walk arrays in which a marked x splits one polyline from
 * the next, and formatting and parsing turn such arrays into text and back. Rounded corners read
 * the shared QBsinetable, so util_fill_sine_table has to run before util_roundrect_points.
 */
#include "core/graphics/geometry.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/values/execpoint.h"
#include "core/graphics/globals.h"
#include "core/base/growarray.h"
#include "core/values/numbers.h"

namespace {

uint16_t to_size(int64_t v) {
  return static_cast<uint16_t>(v < 0 ? 0 : v > UINT16_MAX ? UINT16_MAX : v);
}

// A computed point's x must not become the separator mark.
int16_t to_point_x(int64_t v) {
  // Anything at or below -32768 becomes -32767, so a point pushed past the left limit does not
  // split its polyline.
  return static_cast<int16_t>(v <= QB_POINT_SEPARATOR ? QB_POINT_SEPARATOR + 1
                              : v > INT16_MAX         ? INT16_MAX
                                                      : v);
}

int32_t right_of(const QBRectangle& r) { return int32_t{r.x} + r.width; }
int32_t bottom_of(const QBRectangle& r) { return int32_t{r.y} + r.height; }

// floor(v / 2) for negative v as well.
int32_t floor_half(int32_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

int32_t clamp32(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Clips one axis of a rectangle (position p, size s) to the span [ap, ap + as).
void clip_axis(int32_t p, int32_t s, int32_t ap, int32_t as, int32_t& outp, int32_t& outs) {
  int32_t end = p + s;
  int32_t aend = ap + as;
  outp = p;
  outs = s;
  if (p < ap) {
    outp = ap;
    outs = end > ap ? end - ap : 0;
  }
  // Measures from outp, not p, so a span overhanging both ends loses both: position -5 and size 20
  // against [0, 10) first become 0 and 15, then the size becomes 10 - 0 = 10. A span beyond the
  // far end keeps its position with size 0.
  if (end > aend) outs = p > aend ? 0 : aend - outp;
}

// The point of segment (x1, y1)-(x2, y2) nearest to (x, y).
void nearest_on_segment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y,
                        int32_t& nx, int32_t& ny) {
  int32_t minx = x1 < x2 ? x1 : x2, maxx = x1 < x2 ? x2 : x1;
  // Upright and level segments, single points among them, must go first: the formula below divides
  // by x2 - x1 and by r.
  if (x1 == x2) {
    nx = x1;
    ny = clamp32(y, y1 < y2 ? y1 : y2, y1 < y2 ? y2 : y1);
    return;
  }
  if (y1 == y2) {
    nx = clamp32(x, minx, maxx);
    ny = y1;
    return;
  }
  // The line is y = r * x + t, and fx is where the perpendicular through (x, y) meets it. For (0,
  // 0)-(10, 10) and the point (4, 6), r is 1 and t is 0, so fx = (6 + 4) / 2 = 5.
  double r = static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
  double t = y1 - r * x1;
  // The foot of the perpendicular; |r + 1/r| >= 2, so the value stays small.
  double fx = std::trunc((y + x / r - t) / (r + 1 / r));
  // A foot outside the segment makes an end point the nearest. The two x values differ here, so
  // comparing nx with x1 picks the matching y whichever way the segment runs.
  if (fx < minx || fx > maxx) {
    bool low = fx < minx;
    nx = low ? minx : maxx;
    ny = (nx == x1) ? y1 : y2;
    return;
  }
  nx = static_cast<int32_t>(fx);
  ny = static_cast<int32_t>(std::trunc(t + r * nx));
}

// Where a number can begin in a point list.
bool starts_number(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+'; }

}  // namespace

void util_set_rect(QBRectangle& rect, int16_t x, int16_t y, uint16_t width, uint16_t height) {
  rect.x = x;
  rect.y = y;
  rect.width = width;
  rect.height = height;
}

bool util_point_in_rect(const QBRectangle& rect, int16_t px, int16_t py) {
  return px >= rect.x && px < right_of(rect) && py >= rect.y && py < bottom_of(rect);
}

bool util_rect_in_rect(const QBRectangle& a, const QBRectangle& b) {
  return a.x >= b.x && a.y >= b.y && right_of(a) <= right_of(b) && bottom_of(a) <= bottom_of(b);
}

QBRectangle util_rect_from_points(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  QBRectangle r;
  r.x = x1 < x2 ? x1 : x2;
  r.y = y1 < y2 ? y1 : y2;
  // Both corners belong to the rectangle, hence the added 1: x from 3 to 7 gives width 5. The full
  // span of 65536 is capped at 65535.
  r.width = to_size(std::abs(int32_t{x2} - x1) + 1);
  r.height = to_size(std::abs(int32_t{y2} - y1) + 1);
  return r;
}

QBRectangle util_center_rect(const QBRectangle& outer, const QBRectangle& inner) {
  QBRectangle r = inner;
  r.x = qb_to_coord(outer.x + floor_half(int32_t{outer.width} - inner.width));
  r.y = qb_to_coord(outer.y + floor_half(int32_t{outer.height} - inner.height));
  return r;
}

QBRectangle util_constrain_rect(const QBRectangle& rect, int16_t ax, int16_t ay, uint16_t awidth,
                                uint16_t aheight) {
  int32_t x = rect.x, y = rect.y;
  // The far edge is corrected first and the near edge last, so the near edge wins: width 50 in an
  // area of 30 starting at 0 moves to x = -20, then to 0.
  if (x + rect.width > ax + awidth) x = ax + awidth - rect.width;
  if (x < ax) x = ax;
  if (y + rect.height > ay + aheight) y = ay + aheight - rect.height;
  if (y < ay) y = ay;
  QBRectangle r = rect;
  r.x = qb_to_coord(x);
  r.y = qb_to_coord(y);
  return r;
}

QBRectangle util_clip_rect(const QBRectangle& rect, int16_t ax, int16_t ay, uint16_t awidth,
                           uint16_t aheight) {
  int32_t x, y, w, h;
  clip_axis(rect.x, rect.width, ax, awidth, x, w);
  clip_axis(rect.y, rect.height, ay, aheight, y, h);
  QBRectangle r;
  util_set_rect(r, qb_to_coord(x), qb_to_coord(y), to_size(w), to_size(h));
  return r;
}

QBRectangle util_intersect_rects(const QBRectangle& a, const QBRectangle& b) {
  int32_t x = a.x > b.x ? a.x : b.x;
  int32_t y = a.y > b.y ? a.y : b.y;
  int32_t right = right_of(a) < right_of(b) ? right_of(a) : right_of(b);
  int32_t bottom = bottom_of(a) < bottom_of(b) ? bottom_of(a) : bottom_of(b);
  QBRectangle r;
  // Without an overlap the difference is zero or negative and to_size makes it 0: a right edge of
  // 10 and an x of 20 give -10, so width 0.
  util_set_rect(r, qb_to_coord(x), qb_to_coord(y), to_size(right - x), to_size(bottom - y));
  return r;
}

QBRectangle util_union_rects(const QBRectangle& a, const QBRectangle& b) {
  int32_t x = a.x < b.x ? a.x : b.x;
  int32_t y = a.y < b.y ? a.y : b.y;
  int32_t right = right_of(a) > right_of(b) ? right_of(a) : right_of(b);
  int32_t bottom = bottom_of(a) > bottom_of(b) ? bottom_of(a) : bottom_of(b);
  QBRectangle r;
  util_set_rect(r, qb_to_coord(x), qb_to_coord(y), to_size(right - x), to_size(bottom - y));
  return r;
}

QBRectangle util_subtract_rect(const QBRectangle& a, const QBRectangle& b) {
  QBRectangle r = a;
  if (a.x == b.x && a.width == b.width) {
    // When b starts above a, the part below b is kept: a from 0 to 10 and b from -4 to 3 leave y =
    // 3 and height 7. Otherwise the part above b is kept, so b from 6 to 10 leaves height 6.
    if (a.y > b.y) {
      r.y = qb_to_coord(bottom_of(b));
      r.height = to_size(bottom_of(a) - bottom_of(b));
    } else {
      r.height = to_size(int32_t{b.y} - a.y);
    }
  } else if (a.y == b.y && a.height == b.height) {
    if (a.x > b.x) {
      r.x = qb_to_coord(right_of(b));
      r.width = to_size(right_of(a) - right_of(b));
    } else {
      r.width = to_size(int32_t{b.x} - a.x);
    }
  }
  return r;
}

QBRectangle util_inset_rect(const QBRectangle& rect, int16_t n) {
  int32_t twice = 2 * int32_t{n};
  QBRectangle r;
  r.x = qb_to_coord(int32_t{rect.x} + n);
  r.y = qb_to_coord(int32_t{rect.y} + n);
  // A negative n makes twice negative, so the test fails and the subtraction enlarges the size:
  // width 10 with n = -3 becomes 16.
  r.width = rect.width < twice ? 0 : to_size(rect.width - twice);
  r.height = rect.height < twice ? 0 : to_size(rect.height - twice);
  return r;
}

QBRectangle util_scale_rect(const QBRectangle& rect, int16_t n) {
  QBRectangle r;
  if (n >= 0) {
    r.x = qb_to_coord(int32_t{rect.x} * n);
    r.y = qb_to_coord(int32_t{rect.y} * n);
    r.width = to_size(int32_t{rect.width} * n);
    r.height = to_size(int32_t{rect.height} * n);
  } else {
    int32_t d = -int32_t{n};
    r.x = qb_to_coord(rect.x / d);
    r.y = qb_to_coord(rect.y / d);
    r.width = to_size(rect.width / d);
    r.height = to_size(rect.height / d);
  }
  return r;
}

bool util_point_on_polyline(const QBPoint* points, uint16_t count, int16_t x, int16_t y,
                            uint16_t tolerance) {
  // Distances are taken in 32 and 64 bits: a far point must never look near.
  int64_t limit = int64_t{tolerance} * tolerance + 2;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    int32_t nx, ny;
    nearest_on_segment(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, x, y, nx, ny);
    int64_t dx = int64_t{x} - nx, dy = int64_t{y} - ny;
    // The limit exceeds the squared tolerance by 2, so tolerance 0 still accepts squared distances
    // 0 and 1: the nearest point itself and its direct neighbours, but not the diagonal ones.
    if (dx * dx + dy * dy < limit) return true;
  }
  return false;
}

bool util_point_in_polygon(const QBPoint* points, uint16_t count, int16_t x, int16_t y) {
  // Coordinates relative to the tested point, worked out on the fly (separators keep
  // their own), so the caller's points are never touched.
  auto rel = [&](const QBPoint& p, int64_t& rx, int64_t& ry) {
    bool sep = p.x == QB_POINT_SEPARATOR;
    rx = sep ? p.x : int64_t{p.x} - x;
    ry = sep ? p.y : int64_t{p.y} - y;
  };
  uint32_t crossings = 0;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    int64_t px, py, qx, qy;
    rel(points[i], px, py);
    rel(points[i + 1], qx, qy);
    // Only edges that change sides of the horizontal line through the tested point can cross the
    // ray to its right. A corner exactly on the line belongs to the non-negative side, so an
    // outline passing through it crosses once. The test also keeps qy - py below from being 0.
    if ((py >= 0) == (qy >= 0)) continue;
    if (px <= 0 && qx < 0) continue;
    if (px > 0 && qx > 0) {
      ++crossings;
      continue;
    }
    // The expression is the x at which the edge meets y = 0. From (-2, -2) to (6, 2) it is -2 - 8
    // * (-2) / 4 = 2, right of the tested point, so the edge counts.
    if (px - (qx - px) * py / (qy - py) > 0) ++crossings;
  }
  return (crossings & 1) != 0;
}

void util_translate_points(QBPoint* points, uint16_t count, int32_t dx, int32_t dy) {
  for (uint32_t i = 0; i < count; ++i) {
    QBPoint& p = points[i];
    if (p.x == QB_POINT_SEPARATOR) continue;
    p.x = to_point_x(int64_t{p.x} + dx);
    p.y = qb_to_coord(int64_t{p.y} + dy);
  }
}

bool util_roundrect_points(QBPoint*& points, uint16_t& count, const QBRectangle& rect,
                           uint16_t radius) {
  if (points == nullptr || count != QB_ROUNDRECT_POINTS) {
    if (!util_grow_array(points, count, QB_ROUNDRECT_POINTS)) return false;
    count = QB_ROUNDRECT_POINTS;
  }
  // A rectangle without width or height has no room for a corner.
  int32_t halfw = rect.width == 0 ? 0 : (rect.width - 1) / 2;
  int32_t halfh = rect.height == 0 ? 0 : (rect.height - 1) / 2;
  // Half the size is the most a radius can be, or opposite corners would overlap: width 11 allows
  // 5.
  int32_t rx = radius < halfw ? radius : halfw;
  int32_t ry = radius < halfh ? radius : halfh;
  int32_t left = rect.x, top = rect.y;
  int32_t right = left + rect.width - 1, bottom = top + rect.height - 1;
  auto put = [&](int k, int32_t px, int32_t py) {
    points[k].x = to_point_x(px);
    points[k].y = qb_to_coord(py);
  };
  // Each table row yields one point in all four corners. Two corners are filled backwards to keep
  // indices 0 to 39 clockwise: i = 3 writes points 3, 16, 23 and 36.
  for (int i = 0; i < 10; ++i) {
    int32_t s = QBsinetable[i][0], c = QBsinetable[i][1];
    // The table holds fractions of 32767: 23169 with radius 10 gives 231690 / 32767 = 7.
    int32_t sx = rx * s / 32767, cy = ry * c / 32767;
    put(i, right - rx + sx, top + cy);            // top right, downwards
    put(19 - i, right - rx + sx, bottom - cy);    // bottom right, downwards
    put(20 + i, left + rx - sx, bottom - cy);     // bottom left, upwards
    put(39 - i, left + rx - sx, top + cy);        // top left, upwards
  }
  // util_point_in_polygon joins consecutive points only, so the outline needs its first point
  // again to be closed.
  points[40] = points[0];
  return true;
}

bool util_format_points(const QBPoint* points, uint16_t count, QBExecPoint& ep) {
  ep.clear();
  if (count == 0) return true;
  // "-32768,-32768" and a line feed: 14 bytes a point at most.
  char* buffer = ep.getBuffer(uint64_t{count} * 16 + 1);
  if (buffer == nullptr) return false;
  char* out = buffer;
  char* end = buffer + ep.bufferSize;
  for (uint32_t i = 0; i < count; ++i) {
    // The line feed goes before a point, not after it, so a separator, which writes nothing else,
    // shows up as an empty line between its neighbours.
    if (i != 0) *out++ = '\n';
    if (points[i].x == QB_POINT_SEPARATOR) continue;
    out = std::to_chars(out, end, points[i].x).ptr;
    *out++ = ',';
    out = std::to_chars(out, end, points[i].y).ptr;
  }
  ep.text = buffer;
  ep.length = static_cast<uint32_t>(out - buffer);
  ep.kind = QB_VALUE_STRING;
  return true;
}

bool util_parse_points(QBPoint*& points, uint16_t& count, const QBString& text) {
  const char* cursor = text.sptr;
  uint32_t remaining = text.length;
  uint32_t stored = 0;
  uint32_t capacity = points != nullptr ? count : 0;  // the caller's array is reused
  bool result = true;
  // Appends one point, growing the array by doubling; false when the list is full
  // (its count is 16-bit) or memory ran out.
  auto store = [&](int16_t x, int16_t y) {
    if (stored == UINT16_MAX) return false;
    if (stored == capacity) {
      // From nothing the capacity runs 8, 16, 32 and so on; doubling 32768 would give 65536, which
      // the 16-bit count cannot hold, so growth ends at 65535.
      uint32_t grown = capacity < 8 ? 8 : capacity * 2;
      if (grown > UINT16_MAX) grown = UINT16_MAX;
      if (!util_grow_array(points, capacity, grown)) return false;
      capacity = grown;
    }
    points[stored].x = x;
    points[stored].y = y;
    ++stored;
    return true;
  };
  while (remaining > 0) {
    const char* start = cursor;
    bool xok = false, yok = false;
    int32_t x = util_strtol(cursor, remaining, ',', xok, true, false);
    int32_t y = xok ? util_strtol(cursor, remaining, ',', yok, true, false) : 0;
    // Line ends and any other separators up to the next number.
    while (remaining > 0 && !starts_number(*cursor)) {
      ++cursor;
      --remaining;
    }
    if (cursor == start) {  // the scan cannot stand still, but the loop must end
      ++cursor;
      --remaining;
    }
    // A coordinate outside 16 bits, or an x that would read as the separator mark,
    // is no point.
    bool point = xok && yok && x > QB_POINT_SEPARATOR && x <= INT16_MAX && y >= INT16_MIN &&
                 y <= INT16_MAX;
    if (!point) result = false;
    if (!store(point ? static_cast<int16_t>(x) : QB_POINT_SEPARATOR,
               point ? static_cast<int16_t>(y) : 0)) {
      result = false;
      break;
    }
    // An empty line separates polylines.
    if (cursor - text.sptr >= 3 && cursor[-1] == '\n' && cursor[-2] == '\n') {
      result = false;
      if (!store(QB_POINT_SEPARATOR, 0)) break;
    }
  }
  if (stored != capacity) {
    // Trimming never loses points: when the smaller block cannot be had, the larger
    // one stays.
    util_grow_array(points, capacity, stored);
  }
  count = static_cast<uint16_t>(stored);
  return result;
}

void util_snap_to_grid(int16_t& coordinate) {
  if (!QBgrid || QBgridsize == 0) return;
  int32_t g = QBgridsize;
  // Adding half a step rounds a non-negative coordinate to the nearest multiple: with grid 4, 5
  // gives 4 * (7 / 4) = 4 and 6 gives 4 * (8 / 4) = 8.
  coordinate = qb_to_coord(g * ((coordinate + g / 2) / g));
}

void util_fill_sine_table() {
  constexpr double kStep = 0.15707963267948966;  // pi / 20
  for (int i = 0; i < 10; ++i) {
    double angle = i * kStep;
    QBsinetable[i][0] = static_cast<int16_t>(std::trunc(32767 * std::sin(angle)));
    // Stored as the shortfall from the full radius, 0 at i = 0 and growing with the angle, so
    // util_roundrect_points can add it straight to the top edge.
    QBsinetable[i][1] = static_cast<int16_t>(32767 - std::trunc(32767 * std::cos(angle)));
  }
}
