// The drawing display's lines, rectangles, polygons, round rectangles and arcs.
// Thin lines (width 0 and 1) step from pixel to pixel and leave out their last one, as
// the screen's lines do; every other shape is first laid into a coverage mask of the
// pixels it touches, so that a pixel is inked once however many pieces cover it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/base/memory.h"
#include "platform/raster/ink.h"
#include "platform/raster/raster_display.h"

namespace {

// Degrees to radians.
constexpr double kDegrees = 0.017453292519943295;
constexpr double kTwoPi = 6.283185307179586;
// The longest mitre allowed, as a multiple of half the line width; strokeWide also sizes its masks
// by it.
constexpr double kMiterLimit = 10.0;
constexpr uint32_t kRoundSides = 32;

// The pixels of a shape within the surface: one byte a pixel, set where it is covered.
// Pixel (x, y) covers the square from (x, y) to (x + 1, y + 1) and counts as inside a
// piece when its centre is.
struct Coverage {
  // The surface position of the first cell. Pixel (x, y) is cell (y - top) * width + (x - left):
  // with left 10, top 5 and width 20, pixel (12, 6) is cell 22.
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint8_t* cells = nullptr;  // owned

  Coverage() = default;
  // Copying is ruled out because two objects would free the same cells.
  Coverage(const Coverage&) = delete;
  Coverage& operator=(const Coverage&) = delete;
  ~Coverage() { engine_delete(cells); }

  // The part of [x0, x1) x [y0, y1) on a surface of that size; false when nothing of
  // it is there or memory ran out.
  bool make(double x0, double y0, double x1, double y1, int32_t surface_width, int32_t surface_height) {
    // The values are limited before the casts, since a double outside the range of int32_t has no
    // defined conversion. The extra column and row at the far end leave room for rounding; the
    // surface size then cuts them back.
    const int32_t l = std::max(0, static_cast<int32_t>(std::floor(std::max(x0, -1.0))));
    const int32_t t = std::max(0, static_cast<int32_t>(std::floor(std::max(y0, -1.0))));
    const int32_t r = std::min(surface_width, static_cast<int32_t>(std::ceil(std::min(x1, 70000.0))) + 1);
    const int32_t b = std::min(surface_height, static_cast<int32_t>(std::ceil(std::min(y1, 70000.0))) + 1);
    if (l >= r || t >= b) return false;
    left = l;
    top = t;
    width = r - l;
    height = b - t;
    const uint64_t size = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    cells = static_cast<uint8_t*>(engine_malloc(static_cast<size_t>(size)));
    if (cells == nullptr) return false;
    memset(cells, 0, static_cast<size_t>(size));
    return true;
  }

  void setRun(int32_t y, int32_t x0, int32_t x1) {
    if (y < top || y >= top + height) return;
    // The run is half-open and is cut to the mask, so callers may pass columns far outside it.
    // Cells are set, not counted, which is how overlapping pieces merge into one shape.
    x0 = std::max(x0, left);
    x1 = std::min(x1, left + width);
    if (x0 < x1) memset(cells + static_cast<size_t>(y - top) * static_cast<size_t>(width) + static_cast<size_t>(x0 - left), 1, static_cast<size_t>(x1 - x0));
  }

  // Sets the pixels whose centres lie inside the polygon (even-odd rule).
  void polygon(const double* xs, const double* ys, uint32_t count) {
    if (count < 3) return;
    double crossings_store[64];
    double* crossings = crossings_store;
    double* allocated = nullptr;
    // An edge adds at most one crossing per row, so count entries are always enough. The fixed
    // store spares small polygons an allocation.
    if (count > 64) {
      allocated = engine_alloc_array<double>(count);
      if (allocated == nullptr) return;
      crossings = allocated;
    }
    double y_min = ys[0];
    double y_max = ys[0];
    for (uint32_t i = 1; i < count; ++i) {
      y_min = std::min(y_min, ys[i]);
      y_max = std::max(y_max, ys[i]);
    }
    // These rows are a generous range; the crossing test decides which of them really meet the
    // polygon.
    const int32_t first = std::max(top, static_cast<int32_t>(std::floor(y_min - 0.5)));
    const int32_t last = std::min(top + height - 1, static_cast<int32_t>(std::ceil(y_max)));
    for (int32_t y = first; y <= last; ++y) {
      const double yc = y + 0.5;
      uint32_t n = 0;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t j = i + 1 == count ? 0 : i + 1;
        const double ya = ys[i];
        const double yb = ys[j];
        // Each edge owns its upper end but not its lower one, so a vertex lying exactly on the
        // row's centre line is not counted twice and crossings come in pairs. Horizontal edges
        // never pass the test, which also keeps the division away from zero.
        if ((ya <= yc && yc < yb) || (yb <= yc && yc < ya)) {
          crossings[n++] = xs[i] + (yc - ya) * (xs[j] - xs[i]) / (yb - ya);
        }
      }
      std::sort(crossings, crossings + n);
      for (uint32_t k = 0; k + 1 < n; k += 2) {
        const double a = std::max(crossings[k], -1.0e6);
        const double b = std::min(crossings[k + 1], 1.0e6);
        // A pixel belongs to the run if its centre is at or past the left crossing and before the
        // right one: crossings 2.5 and 5.2 give columns 2, 3 and 4. Shapes that share an edge
        // therefore do not both claim a pixel.
        setRun(y, static_cast<int32_t>(std::ceil(a - 0.5)), static_cast<int32_t>(std::ceil(b - 0.5)));
      }
    }
    engine_delete(allocated);
  }

  void disc(double cx, double cy, double radius) {
    double xs[kRoundSides];
    double ys[kRoundSides];
    // The circle is a polygon of 32 corners, filled by the same centre rule as every other piece.
    for (uint32_t i = 0; i < kRoundSides; ++i) {
      const double a = kTwoPi * i / kRoundSides;
      xs[i] = cx + radius * std::cos(a);
      ys[i] = cy + radius * std::sin(a);
    }
    polygon(xs, ys, kRoundSides);
  }
};

// Where a pixel centre lies for the shapes bounded by a rectangle: inside the ellipse
// or the rounded rectangle of bounds [x0, x1) x [y0, y1).
struct Bounds {
  double x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  Bounds inset(double d) const { return Bounds{x0 + d, y0 + d, x1 - d, y1 - d}; }
};

bool in_ellipse(const Bounds& b, double px, double py) {
  // Tested first because the radii are divisors below. An inner shape shrunk to nothing thus
  // contains no point, and an outline around it is inked solid.
  if (b.empty()) return false;
  const double rx = (b.x1 - b.x0) / 2;
  const double ry = (b.y1 - b.y0) / 2;
  const double dx = (px - (b.x0 + rx)) / rx;
  const double dy = (py - (b.y0 + ry)) / ry;
  return dx * dx + dy * dy <= 1.0;
}

bool in_round_rect(const Bounds& b, double corner, double px, double py) {
  if (b.empty() || px < b.x0 || px >= b.x1 || py < b.y0 || py >= b.y1) return false;
  // The corner value is a diameter, and the radii stop at half a side so that opposite corners
  // never cross. A zero or negative corner leaves a plain rectangle.
  const double rx = std::min(corner / 2, (b.x1 - b.x0) / 2);
  const double ry = std::min(corner / 2, (b.y1 - b.y0) / 2);
  if (rx <= 0 || ry <= 0) return true;
  // The point is measured from the nearest corner centre, or from itself along a straight side,
  // where the distance is 0. In 10 x 10 with corner 4, the centre (0.5, 0.5) gives 0.5625 + 0.5625
  // and is outside, while (1.5, 0.5) gives 0.625 and is inside.
  const double cx = px < b.x0 + rx ? b.x0 + rx : px > b.x1 - rx ? b.x1 - rx : px;
  const double cy = py < b.y0 + ry ? b.y0 + ry : py > b.y1 - ry ? b.y1 - ry : py;
  const double dx = (px - cx) / rx;
  const double dy = (py - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The angle of a point around a centre, counter-clockwise from the positive x axis on
// the screen (whose y grows downwards), in [0, 2 pi).
double screen_angle(double dx, double dy) {
  // Negating dy makes up the positive direction: (0, -1) gives a quarter turn and (0, 1) three
  // quarters.
  double a = std::atan2(-dy, dx);
  if (a < 0) a += kTwoPi;
  return a;
}

}  // namespace

// Thin lines.

void QBRasterDisplay::thinPixel(int32_t x, int32_t y) {
  if (line_style_ == QB_LINE_SOLID || dashes_ == nullptr) {
    paintSpan(y, x, x + 1);
    return;
  }
  // Empty dashes take no pixel; the lengths are never all 0.
  while (dash_left_ == 0) {
    dash_index_ = static_cast<uint16_t>((dash_index_ + 1) % dash_count_);
    dash_left_ = dashes_[dash_index_];
  }
  // Even entries are dashes and odd ones gaps. A gap is painted only for the double dash style, in
  // the background pixel.
  if (dash_index_ % 2 == 0) {
    paintSpan(y, x, x + 1);
  } else if (line_style_ == QB_LINE_DOUBLE_DASH) {
    paintSolidSpan(y, x, x + 1, back_pixel_);
  }
  // Counted for every pixel stepped over, painted or not, so clipping a line does not shift its
  // dashes.
  --dash_left_;
}

void QBRasterDisplay::strokeThin(const QBPoint* points, uint32_t count, bool closed) {
  // An open path of one point has no segments and inks nothing. A closed one returns to its first
  // point through the modulo below.
  const uint32_t segments = closed ? count : count - 1;
  // The shortcut is valid only if every pixel gets the same ink and no clip applies; any other
  // case goes through thinPixel.
  const bool plain = (line_style_ == QB_LINE_SOLID || dashes_ == nullptr) && !clipped_ && pattern_ == nullptr &&
                     fill_style_ != QB_FILL_GRAY && fill_style_ != QB_FILL_FOCUS;
  if (plain) {
    // One colour, no clip: the pixels are inked where they are found.
    const uint32_t s = toDepth(fore_pixel_);
    const uint32_t mask = current_->planeMask();
    const int32_t w = current_->width;
    const int32_t h = current_->height;
    // The ink becomes a template argument, so the choice of operation is made once and not for
    // every pixel.
    raster_dispatch(ink_, [&]<uint16_t Ink>() {
      for (uint32_t i = 0; i < segments; ++i) {
        const QBPoint& a = points[i];
        const QBPoint& b = points[(i + 1) % count];
        int32_t x = a.x;
        int32_t y = a.y;
        const int32_t dx = std::abs(b.x - x);
        const int32_t dy = -std::abs(b.y - y);
        const int32_t sx = x < b.x ? 1 : -1;
        const int32_t sy = y < b.y ? 1 : -1;
        int32_t error = dx + dy;
        while (x != b.x || y != b.y) {
          // There is no clipped span here, so the bounds of the surface must be tested before the
          // cell is touched.
          if (x >= 0 && x < w && y >= 0 && y < h) {
            uint32_t& out = current_->row(y)[x];
            out = raster_apply<Ink>(s, out) & mask;
          }
          // The error term decides whether to step in x, in y or in both. From (0, 0) to (3, 1) it
          // starts at 3 - 1 = 2 and the pixels are (0, 0), (1, 0) and (2, 1); the end (3, 1) is
          // left out.
          const int32_t twice = 2 * error;
          if (twice >= dy) {
            error += dy;
            x += sx;
          }
          if (twice <= dx) {
            error += dx;
            y += sy;
          }
        }
      }
    });
    return;
  }
  // The stepping must match the loop above, or a line would change its pixels when a clip or
  // dashes are set.
  for (uint32_t i = 0; i < segments; ++i) {
    const QBPoint& a = points[i];
    const QBPoint& b = points[(i + 1) % count];
    int32_t x = a.x;
    int32_t y = a.y;
    const int32_t dx = std::abs(b.x - x);
    const int32_t dy = -std::abs(b.y - y);
    const int32_t sx = x < b.x ? 1 : -1;
    const int32_t sy = y < b.y ? 1 : -1;
    int32_t error = dx + dy;
    // The last pixel of a segment is left to the next one.
    while (x != b.x || y != b.y) {
      thinPixel(x, y);
      const int32_t twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        x += sx;
      }
      if (twice <= dx) {
        error += dx;
        y += sy;
      }
    }
  }
}

// Wide lines: each piece (a segment's band, its caps and joins) is a polygon of the
// coverage; dashes cut the path into pieces first.

void QBRasterDisplay::strokeWide(const QBPoint* points, uint32_t count, bool closed) {
  if (current_ == nullptr) return;
  const double half = line_width_ / 2.0;
  double x0 = points[0].x;
  double y0 = points[0].y;
  double x1 = x0;
  double y1 = y0;
  for (uint32_t i = 1; i < count; ++i) {
    x0 = std::min<double>(x0, points[i].x);
    y0 = std::min<double>(y0, points[i].y);
    x1 = std::max<double>(x1, points[i].x);
    y1 = std::max<double>(y1, points[i].y);
  }
  // The farthest any piece can get from a point is the tip of the longest mitre, and two pixels
  // are added for rounding. A smaller reach would cut off sharp corners.
  const double reach = half * kMiterLimit + 2;
  Coverage on;
  if (!on.make(x0 - reach, y0 - reach, x1 + reach, y1 + reach, current_->width, current_->height)) return;
  Coverage off;
  const bool dashed = line_style_ != QB_LINE_SOLID && dashes_ != nullptr;
  // Only double dashes need a second mask, for the gaps. Both masks are made from the same values,
  // so equal indices mean the same pixel.
  if (dashed && line_style_ == QB_LINE_DOUBLE_DASH &&
      !off.make(x0 - reach, y0 - reach, x1 + reach, y1 + reach, current_->width, current_->height)) {
    return;
  }

  // Pixel centres are at half coordinates: the path runs through the centres of the
  // pixels its points name.
  auto band = [&](Coverage& cover, double ax, double ay, double bx, double by, bool cap_start, bool cap_end) {
    const double length = std::hypot(bx - ax, by - ay);
    // Without a direction there is no band, and only a cap can show: a dot or an upright square as
    // wide as the line. A cap style that is neither leaves nothing.
    if (length == 0) {
      if ((cap_start || cap_end) && cap_style_ == QB_CAP_ROUND) cover.disc(ax + 0.5, ay + 0.5, half);
      if ((cap_start || cap_end) && cap_style_ == QB_CAP_SQUARE) {
        const double xs[4] = {ax + 0.5 - half, ax + 0.5 + half, ax + 0.5 + half, ax + 0.5 - half};
        const double ys[4] = {ay + 0.5 - half, ay + 0.5 - half, ay + 0.5 + half, ay + 0.5 + half};
        cover.polygon(xs, ys, 4);
      }
      return;
    }
    const double ux = (bx - ax) / length;
    const double uy = (by - ay) / length;
    // The normal, half the line width long, gives the two long sides of the band. A line of width
    // 4 from (0, 0) to (10, 0) spans y from -1.5 to 2.5, which holds the centres of rows -2 to 1:
    // four rows.
    const double nx = -uy * half;
    const double ny = ux * half;
    const double extend_start = cap_start && cap_style_ == QB_CAP_SQUARE ? half : 0;
    const double extend_end = cap_end && cap_style_ == QB_CAP_SQUARE ? half : 0;
    const double sx = ax + 0.5 - ux * extend_start;
    const double sy = ay + 0.5 - uy * extend_start;
    const double ex = bx + 0.5 + ux * extend_end;
    const double ey = by + 0.5 + uy * extend_end;
    const double xs[4] = {sx + nx, ex + nx, ex - nx, sx - nx};
    const double ys[4] = {sy + ny, ey + ny, ey - ny, sy - ny};
    cover.polygon(xs, ys, 4);
    if (cap_start && cap_style_ == QB_CAP_ROUND) cover.disc(ax + 0.5, ay + 0.5, half);
    if (cap_end && cap_style_ == QB_CAP_ROUND) cover.disc(bx + 0.5, by + 0.5, half);
  };

  auto join = [&](const QBPoint& a, const QBPoint& b, const QBPoint& c) {
    const double l1 = std::hypot(b.x - a.x, b.y - a.y);
    const double l2 = std::hypot(c.x - b.x, c.y - b.y);
    // A repeated point has no direction to join.
    if (l1 == 0 || l2 == 0) return;
    const double bx = b.x + 0.5;
    const double by = b.y + 0.5;
    if (join_style_ == QB_JOIN_ROUND) {
      on.disc(bx, by, half);
      return;
    }
    const double n1x = -(b.y - a.y) / l1 * half;
    const double n1y = (b.x - a.x) / l1 * half;
    const double n2x = -(c.y - b.y) / l2 * half;
    const double n2y = (c.x - b.x) / l2 * half;
    // The outer side of the turn.
    const double cross = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    const double side = cross > 0 ? -1.0 : 1.0;
    const double p1x = bx + side * n1x;
    const double p1y = by + side * n1y;
    const double p2x = bx + side * n2x;
    const double p2y = by + side * n2y;
    if (join_style_ == QB_JOIN_MITER) {
      const double cosine = ((b.x - a.x) * (c.x - b.x) + (b.y - a.y) * (c.y - b.y)) / (l1 * l2);
      // This is one over the cosine of half the turn: a right angle gives about 1.414 and puts the
      // tip on the square corner. The lower limit keeps the root and the division valid when the
      // path doubles back.
      const double miter = 1.0 / std::sqrt(std::max(1e-12, (1 + cosine) / 2));
      if (miter <= kMiterLimit) {
        const double mx = (side * n1x + side * n2x);
        const double my = (side * n1y + side * n2y);
        const double ml = std::hypot(mx, my);
        if (ml > 0) {
          const double tipx = bx + mx / ml * half * miter;
          const double tipy = by + my / ml * half * miter;
          const double xs[4] = {bx, p1x, tipx, p2x};
          const double ys[4] = {by, p1y, tipy, p2y};
          on.polygon(xs, ys, 4);
          return;
        }
      }
    }
    // Mitres that are too long fall through to this bevel, a triangle that closes the gap between
    // the two bands.
    const double xs[3] = {bx, p1x, p2x};
    const double ys[3] = {by, p1y, p2y};
    on.polygon(xs, ys, 3);
  };

  const uint32_t segments = closed ? count : count - 1;
  if (!dashed) {
    for (uint32_t i = 0; i < segments; ++i) {
      const QBPoint& a = points[i];
      const QBPoint& b = points[(i + 1) % count];
      // Caps belong to the two ends of an open path only; a closed path has joins everywhere
      // instead.
      band(on, a.x, a.y, b.x, b.y, !closed && i == 0, !closed && i + 1 == segments);
    }
    // An open path joins at its inner points, a closed one at every point, with the neighbours
    // found by wrapping round.
    for (uint32_t i = closed ? 0 : 1; i < (closed ? count : count - 1); ++i) {
      join(points[(i + count - 1) % count], points[i], points[(i + 1) % count]);
    }
  } else {
    // Each dash is a piece of its own with the caps of the line at both ends.
    uint16_t at = 0;
    // The rest of a dash is carried over to the next segment: a dash of 10 on a segment of 4 gives
    // a piece of 4 there and up to 6 on the next. Dashed paths get no joins.
    double left = dashes_[0];
    for (uint32_t i = 0; i < segments; ++i) {
      const QBPoint& a = points[i];
      const QBPoint& b = points[(i + 1) % count];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      double done = 0;
      while (done < length) {
        const double step = std::min(left, length - done);
        const double t0 = done / length;
        const double t1 = (done + step) / length;
        // A zero entry makes no piece; it only moves the pattern on to the next entry.
        if (step > 0) {
          Coverage& cover = at % 2 == 0 ? on : off;
          if (at % 2 == 0 || line_style_ == QB_LINE_DOUBLE_DASH) {
            band(cover, a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0, a.x + (b.x - a.x) * t1,
                 a.y + (b.y - a.y) * t1, true, true);
          }
        }
        done += step;
        left -= step;
        if (left <= 0) {
          at = static_cast<uint16_t>((at + 1) % dash_count_);
          left = dashes_[at];
        }
      }
    }
  }
  if (off.cells != nullptr) {
    // The gaps of a double dash in the background colour, under the dashes.
    const uint32_t saved = fore_pixel_;
    const uint16_t saved_style = fill_style_;
    QBSurface* saved_pattern = pattern_;
    fore_pixel_ = back_pixel_;
    fill_style_ = QB_FILL_SOLID;
    pattern_ = nullptr;
    for (int32_t i = 0; i < off.width * off.height; ++i) {
      // Caps can reach into the gaps. Taking the dash pixels out keeps each pixel to a single
      // inking, which matters for inks that mix with what is there.
      if (on.cells[i] != 0) off.cells[i] = 0;
    }
    paintCoverage(off.cells, off.left, off.top, off.width, off.height);
    fore_pixel_ = saved;
    fill_style_ = saved_style;
    pattern_ = saved_pattern;
  }
  paintCoverage(on.cells, on.left, on.top, on.width, on.height);
}

void QBRasterDisplay::stroke(const QBPoint* points, uint32_t count, bool closed) {
  if (current_ == nullptr || points == nullptr || count == 0 || ink_ == QB_RASTER_NOOP) return;
  // Every path starts at the first dash, and so must each call, since thinPixel leaves the
  // position wherever the last line ended.
  dash_index_ = 0;
  dash_left_ = dashes_ != nullptr ? dashes_[0] : 0;
  if (line_width_ < 2) {
    strokeThin(points, count, closed);
  } else {
    strokeWide(points, count, closed);
  }
}

void QBRasterDisplay::drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // The extra step from (x2, y2) to (x2 + 1, y2) inks x2 and leaves its own end out. A line whose
  // two ends are equal thus still inks one pixel.
  const QBPoint points[3] = {{x1, y1}, {x2, y2}, {static_cast<int16_t>(x2 + 1), y2}};
  // A thin line ends on its last pixel: a third point one to the right draws it.
  stroke(points, line_width_ < 2 ? 3 : 2, false);
}

void QBRasterDisplay::drawLines(const QBPoint* points, uint16_t count) {
  if (points == nullptr) return;
  count = std::min(count, getMaxPoints());
  uint16_t start = 0;
  while (start < count) {
    // Separators cut the array into independent paths, and each starts its dashes afresh. Two
    // separators in a row give an empty path, which is skipped.
    uint16_t end = start;
    while (end < count && points[end].x != QB_POINT_SEPARATOR) ++end;
    const uint16_t n = static_cast<uint16_t>(end - start);
    if (n == 1 || (n > 1 && line_width_ >= 2)) {
      stroke(points + start, n, false);
    } else if (n > 1) {
      // The caller's points are constant and the next one may be a separator, so the closing point
      // for a thin line goes into a copy.
      QBPoint* with_end = engine_alloc_array<QBPoint>(static_cast<uint64_t>(n) + 1);
      if (with_end == nullptr) return;
      memcpy(with_end, points + start, n * sizeof(QBPoint));
      with_end[n] = QBPoint{static_cast<int16_t>(points[end - 1].x + 1), points[end - 1].y};
      stroke(with_end, static_cast<uint32_t>(n) + 1, false);
      engine_delete(with_end);
    }
    start = static_cast<uint16_t>(end + 1);
  }
}

void QBRasterDisplay::drawSegments(const QBSegment* segments, uint16_t count) {
  if (segments == nullptr) return;
  for (uint16_t i = 0; i < count; ++i) drawLine(segments[i].x1, segments[i].y1, segments[i].x2, segments[i].y2);
}

// Rectangles and polygons.

void QBRasterDisplay::drawRect(const QBRectangle& rect) {
  if (current_ == nullptr || rect.width == 0 || rect.height == 0) return;
  const int16_t right = static_cast<int16_t>(rect.x + rect.width - 1);
  const int16_t bottom = static_cast<int16_t>(rect.y + rect.height - 1);
  if (line_style_ != QB_LINE_SOLID || line_width_ >= 2) {
    // The corners name pixels, not edges, so the far ones are at x + width - 1 and y + height - 1.
    const QBPoint corners[4] = {{rect.x, rect.y}, {right, rect.y}, {right, bottom}, {rect.x, bottom}};
    stroke(corners, 4, true);
    return;
  }
  // The outline of exactly w x h pixels.
  paintSpan(rect.y, rect.x, right + 1);
  // Top and bottom rows include the corners and the sides leave them out, so no pixel is inked
  // twice: 5 x 3 takes 5 + 5 + 2 = 12 pixels. One-pixel heights and widths skip the second edge.
  if (rect.height > 1) paintSpan(bottom, rect.x, right + 1);
  for (int32_t y = rect.y + 1; y < bottom; ++y) {
    paintSpan(y, rect.x, rect.x + 1);
    if (rect.width > 1) paintSpan(y, right, right + 1);
  }
}

void QBRasterDisplay::fillPolygonPoints(const double* xs, const double* ys, uint32_t count) {
  // The caller must have checked current_ and pass at least one point. The coordinates are used as
  // pixel corners, without the half added for lines: (0, 0), (4, 0), (4, 4), (0, 4) fills exactly
  // 4 x 4 pixels.
  double x0 = xs[0];
  double y0 = ys[0];
  double x1 = x0;
  double y1 = y0;
  for (uint32_t i = 1; i < count; ++i) {
    x0 = std::min(x0, xs[i]);
    y0 = std::min(y0, ys[i]);
    x1 = std::max(x1, xs[i]);
    y1 = std::max(y1, ys[i]);
  }
  Coverage cover;
  if (!cover.make(x0, y0, x1, y1, current_->width, current_->height)) return;
  cover.polygon(xs, ys, count);
  paintCoverage(cover.cells, cover.left, cover.top, cover.width, cover.height);
}

void QBRasterDisplay::fillPolygon(const QBPoint* points, uint16_t count) {
  if (current_ == nullptr || points == nullptr || count < 3 || ink_ == QB_RASTER_NOOP) return;
  count = std::min(count, getMaxPoints());
  double* xs = engine_alloc_array<double>(count);
  double* ys = engine_alloc_array<double>(count);
  if (xs != nullptr && ys != nullptr) {
    for (uint16_t i = 0; i < count; ++i) {
      xs[i] = points[i].x;
      ys[i] = points[i].y;
    }
    fillPolygonPoints(xs, ys, count);
  }
  engine_delete(xs);
  engine_delete(ys);
}

// Shapes in a bounding rectangle: filled, the pixels whose centres are inside; outlined,
// those inside the shape grown by half the pen and not inside it shrunk by the rest.

namespace {

template <class Inside>
void lay_shape(Coverage& cover, Inside&& inside) {
  // The test is made at the centre of each pixel in the mask, in surface coordinates, so its cost
  // grows with the bounding box and not with the outline.
  for (int32_t y = 0; y < cover.height; ++y) {
    uint8_t* row = cover.cells + static_cast<size_t>(y) * static_cast<size_t>(cover.width);
    for (int32_t x = 0; x < cover.width; ++x) {
      if (inside(cover.left + x + 0.5, cover.top + y + 0.5)) row[x] = 1;
    }
  }
}

}  // namespace

void QBRasterDisplay::roundRectShape(const QBRectangle& rect, uint16_t diameter, bool fill) {
  if (current_ == nullptr || rect.width == 0 || rect.height == 0 || ink_ == QB_RASTER_NOOP) return;
  const Bounds bounds{static_cast<double>(rect.x), static_cast<double>(rect.y),
                      static_cast<double>(rect.x) + rect.width, static_cast<double>(rect.y) + rect.height};
  const uint16_t pen = std::max<uint16_t>(line_width_, 1);
  // The pen is split in whole pixels: 1 grows by 0 and shrinks by 1, so it stays within the
  // rectangle; 3 grows by 1 and shrinks by 2. The two parts always add up to the pen.
  const double grow = fill ? 0 : pen / 2;
  Coverage cover;
  if (!cover.make(bounds.x0 - grow, bounds.y0 - grow, bounds.x1 + grow, bounds.y1 + grow, current_->width,
                  current_->height)) {
    return;
  }
  const double corner = diameter;
  if (fill) {
    lay_shape(cover, [&](double px, double py) { return in_round_rect(bounds, corner, px, py); });
  } else {
    const double shrink = pen - pen / 2;
    const Bounds outer = bounds.inset(-grow);
    const Bounds inner = bounds.inset(shrink);
    lay_shape(cover, [&](double px, double py) {
      // The corner diameter changes by twice the inset, which keeps the inner and outer curves
      // concentric.
      return in_round_rect(outer, corner + 2 * grow, px, py) && !in_round_rect(inner, corner - 2 * shrink, px, py);
    });
  }
  paintCoverage(cover.cells, cover.left, cover.top, cover.width, cover.height);
}

namespace {

// Appends a point unless it repeats the last one.
void add_point(QBPoint* points, uint32_t& count, double x, double y) {
  const QBPoint p{static_cast<int16_t>(std::lround(x)), static_cast<int16_t>(std::lround(y))};
  // Rounding sends many steps of a small curve to the same pixel, and dropping them spares stroke
  // segments without length. Capacity is not checked: the caller's array must hold every step.
  if (count != 0 && points[count - 1].x == p.x && points[count - 1].y == p.y) return;
  points[count++] = p;
}

constexpr uint32_t kCornerSteps = 16;

}  // namespace

void QBRasterDisplay::strokeRoundRect(const QBRectangle& rect, uint16_t diameter) {
  const double x0 = rect.x, y0 = rect.y;
  const double x1 = x0 + rect.width - 1, y1 = y0 + rect.height - 1;
  // The path runs through pixel positions, hence the -1 above. Limiting the radius to half the
  // shorter span keeps the corner centres in order.
  const double r = std::min({diameter / 2.0, (x1 - x0) / 2, (y1 - y0) / 2});
  // Clockwise from the top right corner: each corner's centre and the angle it starts at.
  const double centres[4][3] = {{x1 - r, y0 + r, 90}, {x1 - r, y1 - r, 0}, {x0 + r, y1 - r, -90}, {x0 + r, y0 + r, 180}};
  QBPoint points[4 * (kCornerSteps + 1)];
  uint32_t count = 0;
  for (const auto& corner : centres) {
    for (uint32_t i = 0; i <= kCornerSteps; ++i) {
      // The angle falls by 90 degrees per corner, so each curve ends where the next straight side
      // begins. Those sides need no points of their own: stroke connects the corners.
      const double a = (corner[2] - 90.0 * i / kCornerSteps) * kDegrees;
      add_point(points, count, corner[0] + r * std::cos(a), corner[1] - r * std::sin(a));
    }
  }
  stroke(points, count, true);
}

void QBRasterDisplay::strokeArc(const QBRectangle& rect, int32_t start, int32_t angle) {
  const bool whole = angle >= 360 || angle <= -360;
  if (whole) {
    start = 0;
    angle = 360;
  }
  // The radii reach the centres of the outermost pixels: a width of 21 gives 10, so the curve
  // touches columns x and x + 20.
  const double rx = (rect.width - 1) / 2.0, ry = (rect.height - 1) / 2.0;
  const double cx = rect.x + rx, cy = rect.y + ry;
  // One point a degree, counter-clockwise from the start.
  const int32_t steps = std::abs(angle);
  const int32_t direction = angle < 0 ? -1 : 1;
  QBPoint points[362];
  uint32_t count = 0;
  for (int32_t i = 0; i <= steps && i <= 360; ++i) {
    const double a = (start + direction * i) * kDegrees;
    add_point(points, count, cx + rx * std::cos(a), cy - ry * std::sin(a));
  }
  // The closed path already returns to its first point, so the repeated one at 360 degrees is
  // dropped.
  if (whole && count > 1 && points[count - 1].x == points[0].x && points[count - 1].y == points[0].y) --count;
  stroke(points, count, whole);
}

void QBRasterDisplay::drawRoundRect(const QBRectangle& rect, uint16_t diameter) {
  // Only a path can carry dashes, so a dashed outline is traced point by point. Other outlines are
  // laid as a ring of pixels.
  if (dashedOutline() && rect.width != 0 && rect.height != 0) {
    strokeRoundRect(rect, diameter);
    return;
  }
  roundRectShape(rect, diameter, false);
}

void QBRasterDisplay::fillRoundRect(const QBRectangle& rect, uint16_t diameter) {
  roundRectShape(rect, diameter, true);
}

void QBRasterDisplay::ellipseShape(const QBRectangle& rect, int32_t start, int32_t angle, bool fill) {
  if (current_ == nullptr || angle == 0 || rect.width == 0 || rect.height == 0 || ink_ == QB_RASTER_NOOP) return;
  const bool whole = angle >= 360 || angle <= -360;
  // A negative arc is turned into the same arc drawn the other way: start 90 with angle -30
  // becomes start 60 with angle 30.
  if (angle < 0) {
    start += angle;
    angle = -angle;
  }
  // The arc runs counter-clockwise between the radials through its two end points;
  // an end point on the centre moves one down, so that the two never coincide.
  const double w = rect.width + (fill ? 1 : 0);
  const double h = rect.height + (fill ? 1 : 0);
  const double cx = rect.x + rect.width / 2;
  const double cy = rect.y + rect.height / 2;
  const double a0 = start * kDegrees;
  const double a1 = (start + angle) * kDegrees;
  const double sx = std::round(w * std::cos(a0));
  double sy = std::round(-h * std::sin(a0));
  const double ex = std::round(w * std::cos(a1));
  double ey = std::round(-h * std::sin(a1));
  if (sx == 0 && sy == 0) sy = 1;
  if (ex == 0 && ey == 0) ey = 1;
  const double from = screen_angle(sx, sy);
  double extent = screen_angle(ex, ey) - from;
  // An arc that passes the positive x axis ends at a smaller angle than it began: from 270 over
  // 180 degrees ends at 90, and the difference of -180 becomes 180.
  if (extent <= 0) extent += kTwoPi;

  const Bounds bounds{static_cast<double>(rect.x), static_cast<double>(rect.y),
                      static_cast<double>(rect.x) + rect.width, static_cast<double>(rect.y) + rect.height};
  const uint16_t pen = std::max<uint16_t>(line_width_, 1);
  const double grow = fill ? 0 : pen / 2;
  Coverage cover;
  if (!cover.make(bounds.x0 - grow, bounds.y0 - grow, bounds.x1 + grow, bounds.y1 + grow, current_->width,
                  current_->height)) {
    return;
  }
  const double mid_x = cx + 0.5;
  const double mid_y = cy + 0.5;
  auto in_sector = [&](double px, double py) {
    // A full turn skips the angle test, since its two end points coincide and say nothing about
    // the extent.
    if (whole) return true;
    double d = screen_angle(px - mid_x, py - mid_y) - from;
    // Angles are measured onward from the start, so one comparison is enough even when the sector
    // spans angle 0.
    if (d < 0) d += kTwoPi;
    return d <= extent;
  };
  if (fill) {
    lay_shape(cover, [&](double px, double py) { return in_ellipse(bounds, px, py) && in_sector(px, py); });
  } else {
    const Bounds outer = bounds.inset(-grow);
    // The same split of the pen as in roundRectShape, so both outlines sit alike in their
    // rectangles.
    const Bounds inner = bounds.inset(pen - pen / 2);
    lay_shape(cover, [&](double px, double py) {
      return in_ellipse(outer, px, py) && !in_ellipse(inner, px, py) && in_sector(px, py);
    });
  }
  paintCoverage(cover.cells, cover.left, cover.top, cover.width, cover.height);
}

void QBRasterDisplay::drawArc(const QBRectangle& bounds, int32_t start, int32_t angle) {
  if (dashedOutline() && angle != 0 && bounds.width != 0 && bounds.height != 0) {
    strokeArc(bounds, start, angle);
    return;
  }
  ellipseShape(bounds, start, angle, false);
}

void QBRasterDisplay::fillArc(const QBRectangle& bounds, int32_t start, int32_t angle) {
  ellipseShape(bounds, start, angle, true);
}
