/*
 * Changes the old picture in a window into the new one in a pixmap, step by step. step() picks the
 * routine, which turns elapsed and total into an amount through part(), draws what that changes
 * against previous_ or last_rect_, and answers whether it drew. This needs one object per effect
 * and an elapsed that grows from a first call with 0, where several routines set their starting
 * state or take images. The pixmap and the window share one coordinate system.
 */
#include "media/effects/effect_routines.h"

#include <cstring>

#include "core/display/display.h"

namespace {

constexpr int32_t kCell = 64;          // checkerboard cells and venetian bands
// Two cells of travel, so that a row is met once by a strip on even cells and once by one on odd
// cells.
constexpr int32_t kCheckerOffsets = 128;
constexpr int32_t kZoomStep = 16;
constexpr int32_t kZoomInset = 8;
constexpr uint8_t kDissolveOrder[16] = {13, 2, 10, 7, 14, 8, 11, 3, 0, 5, 12, 9, 1, 6, 4, 15};
constexpr uint8_t kZoomDashes[2] = {4, 4};

// An area 100 wide at x 10 gives a width of 40 the x 40; a negative size becomes an empty
// rectangle.
QBRectangle centred(const QBRectangle& area, int32_t width, int32_t height) {
  QBRectangle r;
  r.x = static_cast<int16_t>(area.x + (area.width - width) / 2);
  r.y = static_cast<int16_t>(area.y + (area.height - height) / 2);
  r.width = static_cast<uint16_t>(width < 0 ? 0 : width);
  r.height = static_cast<uint16_t>(height < 0 ? 0 : height);
  return r;
}

// The pixels of a row from `column` on, every 16th, of `Bytes` bytes each.
template <uint32_t Bytes>
void copy_every_16th(uint8_t* to, const uint8_t* from, uint32_t column, uint32_t width) {
  for (uint32_t x = column; x < width; x += 16) memcpy(to + x * Bytes, from + x * Bytes, Bytes);
}

}  // namespace

QBEffectRoutine::QBEffectRoutine(QBDisplay& display, QBDrawable* window, QBDrawable* pixmap, const QBRectangle& area,
                                 uint32_t effect, uint32_t direction, QBPoint pointer)
    : display_(display), window_(window), pixmap_(pixmap), area_(area), effect_(effect), direction_(direction),
      pointer_(pointer) {}

QBEffectRoutine::~QBEffectRoutine() {
  if (picture_ != nullptr) display_.destroyImage(picture_);
  if (work_ != nullptr) display_.destroyImage(work_);
  if (old_ != nullptr) display_.destroyImage(old_);
  if (saved_ != nullptr) display_.freePixmap(saved_);
}

// The share of `value` due by now, rounded down: 64 at 250 of 1000 is 16. From `total` on, or with
// a total of 0, it is exactly `value`, so rounding cannot leave the last step short.
int32_t QBEffectRoutine::part(int32_t value, uint32_t elapsed, uint32_t total) {
  if (total == 0 || elapsed >= total) return value;
  return static_cast<int32_t>(static_cast<int64_t>(value) * elapsed / total);
}

void QBEffectRoutine::copy(int32_t x, int32_t y, int32_t width, int32_t height) { copyFrom(x, y, width, height, x, y); }

void QBEffectRoutine::copyFrom(int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx, int32_t dy) {
  // Callers pass bands that may come out empty or negative; cast to 16 bits unsigned, -1 would
  // become 65535.
  if (width <= 0 || height <= 0) return;
  display_.copyArea(pixmap_, window_, static_cast<int16_t>(sx), static_cast<int16_t>(sy), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), static_cast<int16_t>(dx), static_cast<int16_t>(dy), 3);
}

void QBEffectRoutine::move(int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t dx, int32_t dy) {
  if (width <= 0 || height <= 0) return;
  display_.copyArea(window_, window_, static_cast<int16_t>(sx), static_cast<int16_t>(sy), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), static_cast<int16_t>(dx), static_cast<int16_t>(dy), 3);
}

// Copies what `outer` has beyond `inner`, which must lie inside it: full-width bands above and
// below, then the sides at the inner height. For 60 x 40 centred in 100 x 80 that is two bands of
// 100 x 20 and two of 20 x 40.
void QBEffectRoutine::copyRing(const QBRectangle& outer, const QBRectangle& inner) {
  if (inner.width == 0 || inner.height == 0) {
    copy(outer.x, outer.y, outer.width, outer.height);
    return;
  }
  const int32_t ox2 = outer.x + outer.width, oy2 = outer.y + outer.height;
  const int32_t ix2 = inner.x + inner.width, iy2 = inner.y + inner.height;
  copy(outer.x, outer.y, outer.width, inner.y - outer.y);
  copy(outer.x, iy2, outer.width, oy2 - iy2);
  copy(outer.x, inner.y, inner.x - outer.x, inner.height);
  copy(ix2, inner.y, ox2 - ix2, inner.height);
}

bool QBEffectRoutine::step(uint32_t elapsed, uint32_t total) {
  switch (effect_) {
    case QB_EFFECT_BARN_DOOR: return barnDoor(elapsed, total);
    case QB_EFFECT_CHECKERBOARD: return checkerboard(elapsed, total);
    case QB_EFFECT_DISSOLVE: return dissolve(elapsed, total);
    case QB_EFFECT_IRIS: return iris(elapsed, total);
    case QB_EFFECT_PUSH:
    case QB_EFFECT_REVEAL:
    case QB_EFFECT_SCROLL:
    case QB_EFFECT_WIPE: return slide(elapsed, total);
    case QB_EFFECT_SHRINK: return shrink(elapsed, total);
    case QB_EFFECT_STRETCH: return stretch(elapsed, total);
    case QB_EFFECT_VENETIAN: return venetian(elapsed, total);
    case QB_EFFECT_ZOOM: return zoom(elapsed, total);
    default: return false;  // door, blinds, plain: the new picture shows at the end
  }
}

// Two bands move at once, each over half the width. With w 100, previous_ 10 and p 20, closing
// copies columns 10-19 and 80-89 from the edges inward; opening copies 30-39 and 60-69 from the
// centre outward.
bool QBEffectRoutine::barnDoor(uint32_t elapsed, uint32_t total) {
  const int32_t x = area_.x, y = area_.y, w = area_.width, h = area_.height;
  const int32_t p = part(w / 2, elapsed, total);
  const int32_t band = p - previous_;
  if (band <= 0) return false;
  if (direction_ == QB_EFFECT_CLOSE) {
    copy(x + previous_, y, band, h);
    copy(x + w - p, y, band, h);
  } else {
    const int32_t centre = x + w / 2;
    copy(centre - p, y, band, h);
    copy(centre + previous_, y, band, h);
  }
  previous_ = p;
  return true;
}

bool QBEffectRoutine::checkerboard(uint32_t elapsed, uint32_t total) {
  const int32_t top = area_.y;
  // Here previous_ holds a window row, not an amount, so it has to start at the top of the area.
  if (elapsed == 0) previous_ = top;
  const int32_t until = top + part(kCheckerOffsets, elapsed, total);
  if (until <= previous_) return false;
  // The strip rows lie every 64 pixels from -64, alternately on the odd and the even
  // cells; at offset i each strip copies the one row it lies on.
  for (int32_t i = previous_; i < until; ++i) {
    // Strip 0 covers the even cells and strip -64 the odd ones, so row 10 of the area gets its
    // even cells at offset 10 and its odd cells at offset 74.
    for (int32_t k = 0, strip = -kCell; strip < area_.height; ++k, strip += kCell) {
      const int32_t row = i + strip;
      if (row < top || row >= top + area_.height) continue;
      for (int32_t column = (k + 1) % 2; column * kCell < area_.width; column += 2) {
        const int32_t left = column * kCell;
        const int32_t width = area_.width - left < kCell ? area_.width - left : kCell;
        copy(area_.x + left, row, width, 1);
      }
    }
  }
  previous_ = until;
  return true;
}

bool QBEffectRoutine::dissolve(uint32_t elapsed, uint32_t total) {
  const uint16_t w = area_.width, h = area_.height;
  // work_ starts as the window's old picture and gathers pixels of the new one, so it must be
  // taken before anything is drawn.
  if (elapsed == 0 || work_ == nullptr) {
    if (picture_ == nullptr) picture_ = display_.getImage(pixmap_, area_.x, area_.y, w, h);
    if (work_ == nullptr) work_ = display_.getImage(window_, area_.x, area_.y, w, h);
    previous_ = 0;
    if (picture_ == nullptr || work_ == nullptr) return false;
  }
  const int32_t k = part(16, elapsed, total);
  if (k <= previous_) return false;
  // Copies by the display's bytes per pixel.
  const uint32_t bytes = work_->bits_per_pixel >= 8 ? work_->bits_per_pixel / 8u : 1u;
  for (int32_t step = previous_; step < k; ++step) {
    for (uint32_t j = 0; j < h; ++j) {
      // The table holds each of 0 to 15 once, so over the 16 steps a row gets each column of its
      // 16 once; adding j gives neighbouring rows different columns. Step 0 copies columns 6, 22,
      // 38 and so on in row 0, and 4, 20, 36 in row 1. A changed table must stay a permutation, or
      // some pixels would be left out.
      const uint32_t column = kDissolveOrder[(kDissolveOrder[step] + j) % 16];
      uint8_t* to = work_->data + static_cast<uint64_t>(j) * work_->bytes_per_line;
      const uint8_t* from = picture_->data + static_cast<uint64_t>(j) * picture_->bytes_per_line;
      switch (bytes) {
        case 4: copy_every_16th<4>(to, from, column, w); break;
        case 2: copy_every_16th<2>(to, from, column, w); break;
        case 1: copy_every_16th<1>(to, from, column, w); break;
        default:
          for (uint32_t x = column; x < w; x += 16) memcpy(to + x * bytes, from + x * bytes, bytes);
          break;
      }
    }
  }
  previous_ = k;
  display_.putImage(window_, work_, 0, 0, area_.x, area_.y, w, h);
  return true;
}

// Opening grows a centred rectangle of the new picture; closing shrinks a rectangle of the old
// one, the new picture coming in from the edges. Either way only the ring between the last
// rectangle and this one is copied.
bool QBEffectRoutine::iris(uint32_t elapsed, uint32_t total) {
  const int32_t w = area_.width, h = area_.height;
  QBRectangle now;
  if (direction_ == QB_EFFECT_OPEN) {
    now = centred(area_, part(w, elapsed, total), part(h, elapsed, total));
  } else {
    now = centred(area_, w - part(w, elapsed, total), h - part(h, elapsed, total));
  }
  // Closing starts from the full area, recorded here so that the next step has an outer edge to
  // copy from.
  if (elapsed == 0 && direction_ != QB_EFFECT_OPEN) {
    last_rect_ = QBRectangle{};
    last_rect_ = now;
    return false;
  }
  // When only one side changed, the bands of zero size in the ring are dropped by copyFrom.
  if (now.width == last_rect_.width && now.height == last_rect_.height) return false;
  if (direction_ == QB_EFFECT_OPEN) {
    copyRing(now, last_rect_);
  } else {
    copyRing(last_rect_, now);
  }
  last_rect_ = now;
  return true;
}

// p is how far the edge has come and d how much of that is new. The examples below take w 100,
// prev 20 and p 30, so d is 10.
bool QBEffectRoutine::slide(uint32_t elapsed, uint32_t total) {
  const int32_t x = area_.x, y = area_.y, w = area_.width, h = area_.height;
  const bool across = direction_ == QB_EFFECT_LEFT || direction_ == QB_EFFECT_RIGHT;
  const int32_t p = part(across ? w : h, elapsed, total);
  const int32_t prev = previous_;
  const int32_t d = p - prev;
  if (d <= 0) return false;
  switch (effect_) {
    case QB_EFFECT_PUSH:
      if (direction_ == QB_EFFECT_LEFT) {
        // Both pictures travel: the window shifts left by 10, then picture columns 20-29 fill
        // window columns 90-99. The shift comes first, since it would otherwise carry the new
        // strip along and leave old pixels at the edge.
        move(x + d, y, w - d, h, x, y);
        copyFrom(x + prev, y, d, h, x + w - d, y);
      } else if (direction_ == QB_EFFECT_RIGHT) {
        move(x, y, w - d, h, x + d, y);
        copyFrom(x + w - p, y, d, h, x, y);
      } else if (direction_ == QB_EFFECT_UP) {
        move(x, y + d, w, h - d, x, y);
        copyFrom(x, y + prev, w, d, x, y + h - d);
      } else {
        move(x, y, w, h - d, x, y + d);
        copyFrom(x, y + h - p, w, d, x, y);
      }
      break;
    case QB_EFFECT_REVEAL:
      if (direction_ == QB_EFFECT_LEFT) {
        // Only the old picture travels, the new one lying still beneath it. The old part left, 70
        // columns, shifts by 10, and columns 70-79, now uncovered, are copied in their own place.
        move(x + p - prev, y, w - p, h, x, y);
        copy(x + w - p, y, d, h);
      } else if (direction_ == QB_EFFECT_RIGHT) {
        move(x + prev, y, w - p, h, x + p, y);
        copy(x + prev, y, d, h);
      } else if (direction_ == QB_EFFECT_UP) {
        move(x, y + p - prev, w, h - p, x, y);
        copy(x, y + h - p, w, d);
      } else {
        move(x, y + prev, w, h - p, x, y + p);
        copy(x, y + prev, w, d);
      }
      break;
    case QB_EFFECT_SCROLL:
      if (direction_ == QB_EFFECT_LEFT) {
        // Only the new picture travels, over a still old one. All of its visible part has shifted,
        // so the whole 30 columns are copied again, not just the new 10.
        copyFrom(x, y, p, h, x + w - p, y);
      } else if (direction_ == QB_EFFECT_RIGHT) {
        copyFrom(x + w - p, y, p, h, x, y);
      } else if (direction_ == QB_EFFECT_UP) {
        copyFrom(x, y, w, p, x, y + h - p);
      } else {
        copyFrom(x, y + h - p, w, p, x, y);
      }
      break;
    default:  // wipe
      // Neither picture travels; only the strip the edge has passed is copied.
      if (direction_ == QB_EFFECT_LEFT) {
        copy(x + w - p, y, d, h);
      } else if (direction_ == QB_EFFECT_RIGHT) {
        copy(x + prev, y, d, h);
      } else if (direction_ == QB_EFFECT_DOWN) {
        copy(x, y + prev, w, d);
      } else {
        copy(x, y + h - p, w, d);
      }
      break;
  }
  previous_ = p;
  return true;
}

// Squeezes the full height of `from` into `rows` window rows by leaving picture rows out; `rows`
// of 0 draws nothing. The direction decides whether the result stands at the top, the bottom or
// the centre.
void QBEffectRoutine::putScaled(QBImageBuffer& from, int32_t rows) {
  const int32_t h = area_.height;
  int32_t o = 0;
  if (direction_ == QB_EFFECT_BOTTOM) o = h - rows;
  if (direction_ == QB_EFFECT_CENTER) o = (h - rows) / 2;
  // Window row i shows picture row i x h / rows; rows that follow one another in the
  // picture go to the window in one put.
  for (int32_t i = 0; i < rows;) {
    const auto row = static_cast<int32_t>(static_cast<int64_t>(i) * h / rows);
    // With h 100 and 75 rows, window rows 0-2 show picture rows 0-2 in one put; window row 3 shows
    // picture row 4 and begins the next.
    int32_t run = 1;
    while (i + run < rows && static_cast<int64_t>(i + run) * h / rows == row + run) ++run;
    display_.putImage(window_, &from, 0, static_cast<int16_t>(row), area_.x, static_cast<int16_t>(area_.y + o + i),
                      area_.width, static_cast<uint16_t>(run));
    i += run;
  }
}

bool QBEffectRoutine::shrink(uint32_t elapsed, uint32_t total) {
  const int32_t x = area_.x, y = area_.y, w = area_.width, h = area_.height;
  // The old picture is taken before the first drawing, because later steps scale it again from
  // full height.
  if (elapsed == 0 || old_ == nullptr) {
    if (old_ == nullptr) old_ = display_.getImage(window_, area_.x, area_.y, area_.width, area_.height);
    previous_ = h;
    if (old_ == nullptr) return false;
  }
  const int32_t c = h - part(h, elapsed, total);
  if (c == 0 || c == previous_) return false;
  putScaled(*old_, c);
  if (direction_ == QB_EFFECT_BOTTOM) {
    copy(x, y + h - previous_, w, previous_ - c);
  } else if (direction_ == QB_EFFECT_CENTER) {
    // The 1 makes up for halving an odd difference. With h 100, previous_ 60 and c 51, the old
    // picture shrinks from rows 20-79 to 24-74; the lower band must cover 75-79, five rows, where
    // 9 / 2 gives four.
    const int32_t band = (previous_ - c) / 2 + 1;
    copy(x, y + (h - previous_) / 2, w, band);
    copy(x, y + (h + c) / 2, w, band);
  } else {
    copy(x, y + c, w, previous_ - c);
  }
  previous_ = c;
  return true;
}

// Each step draws the whole new picture at a larger height, which covers the smaller one before
// it, so no strips need filling as in shrink.
bool QBEffectRoutine::stretch(uint32_t elapsed, uint32_t total) {
  const int32_t h = area_.height;
  if (elapsed == 0 || picture_ == nullptr) {
    if (picture_ == nullptr) picture_ = display_.getImage(pixmap_, area_.x, area_.y, area_.width, area_.height);
    previous_ = 0;
    if (picture_ == nullptr) return false;
  }
  const int32_t d = part(h, elapsed, total);
  if (d == previous_ || d == 0) return false;
  putScaled(*picture_, d);
  previous_ = d;
  return true;
}

// d is a depth within a 64-pixel band, and all bands fill together: going from 16 to 32 copies
// rows 16-31, 80-95, 144-159 and so on down the area.
bool QBEffectRoutine::venetian(uint32_t elapsed, uint32_t total) {
  const int32_t d = part(kCell, elapsed, total);
  if (d <= previous_) return false;
  const int32_t band = d - previous_;
  for (int32_t g = previous_; g <= area_.height - band; g += kCell) copy(area_.x, area_.y + g, area_.width, band);
  previous_ = d;
  return true;
}

void QBEffectRoutine::drawOutline(const QBRectangle& outline) {
  display_.setDrawable(window_, false);
  display_.drawRect(outline);
}

// Puts back only the four one-pixel edges from the window's saved picture. An outline of width 16
// at x reaches column x + 16, hence the added 1. Without a saved picture the outlines stay.
void QBEffectRoutine::eraseOutline(const QBRectangle& outline) {
  if (saved_ == nullptr) return;
  const int32_t x = outline.x, y = outline.y, w = outline.width + 1, h = outline.height + 1;
  for (const QBRectangle& edge : {QBRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w), 1},
                                  QBRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y + h - 1), static_cast<uint16_t>(w), 1},
                                  QBRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), 1, static_cast<uint16_t>(h)},
                                  QBRectangle{static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y), 1, static_cast<uint16_t>(h)}}) {
    display_.copyArea(saved_, window_, edge.x, edge.y, edge.width, edge.height, edge.x, edge.y, 3);
  }
}

bool QBEffectRoutine::zoom(uint32_t elapsed, uint32_t total) {
  const int32_t aw = area_.width - 2 * kZoomInset;
  const int32_t ah = area_.height - 2 * kZoomInset;
  // An inset area under a pixel wide or high has no outlines to draw.
  if (aw < 1 || ah < 1) return false;
  if (elapsed == 0) {
    uint16_t width = 0, height = 0, depth = 0;
    QBRectangle window_rect{};
    // The target is asked for its size as a window first and as a pixmap second, since it may be
    // either.
    if (!display_.getWindowGeometry(window_, window_rect) &&
        !display_.getPixmapGeometry(window_, width, height, depth)) return false;
    if (window_rect.width != 0) {
      width = window_rect.width;
      height = window_rect.height;
    }
    saved_ = display_.createPixmap(width, height, 0, false);
    // The whole target is saved, not just the area, so eraseOutline can use the same coordinates
    // in both.
    if (saved_ != nullptr) display_.copyArea(window_, saved_, 0, 0, width, height, 0, 0, 3);
    display_.setDrawable(window_, false);
    display_.setForeground(display_.getBlack());
    display_.setBackground(display_.getWhite());
    display_.setDashes(0, kZoomDashes, 2);
    display_.setLineAttributes(0, QB_LINE_DOUBLE_DASH, QB_CAP_FLAT, QB_JOIN_BEVEL);
    outline_count_ = 0;
    last_rect_ = QBRectangle{};
    elapsed = 1;
  }
  const bool growing = direction_ == QB_EFFECT_OPEN || direction_ == QB_EFFECT_OUT;
  // Sizes go in multiples of 16, so short steps repeat a size and draw nothing. With aw 200 at a
  // quarter of the time, growing gives 50 + 16 = 66, cut to 64; shrinking gives 216 - 50 = 166,
  // cut to 160.
  int32_t width = growing ? part(aw, elapsed, total) + kZoomStep : aw + kZoomStep - part(aw, elapsed, total);
  int32_t height = growing ? part(ah, elapsed, total) + kZoomStep : ah + kZoomStep - part(ah, elapsed, total);
  width -= width % kZoomStep;
  height -= height % kZoomStep;
  const int32_t ax = area_.x + kZoomInset, ay = area_.y + kZoomInset;
  const int32_t px = pointer_.x, py = pointer_.y;
  QBRectangle outline;
  // Keeps the pointer at the same fraction of the outline as of the inset area. With ax 8, aw 200
  // and px 58 the pointer is a quarter across; a width of 64 gives x 58 - 16 = 42. The check on aw
  // and ah above keeps the divisor from being 0.
  outline.x = static_cast<int16_t>(px - static_cast<int64_t>(width) * (px - ax) / aw);
  outline.y = static_cast<int16_t>(py - static_cast<int64_t>(height) * (py - ay) / ah);
  outline.width = static_cast<uint16_t>(width);
  outline.height = static_cast<uint16_t>(height);
  // Only an outline whose width and height both changed is drawn.
  const bool drawn = width != last_rect_.width && height != last_rect_.height;
  if (drawn) {
    // At most five outlines stay on screen: the sixth, at count 5, first erases the one in slot 0.
    // Erasing comes before drawing so that it cannot cut into the new outline where the two cross.
    if (outline_count_ >= 5) eraseOutline(outlines_[(outline_count_ - 5) % 6]);
    display_.setDrawable(window_, false);
    drawOutline(outline);
    outlines_[outline_count_ % 6] = outline;
    ++outline_count_;
    last_rect_ = outline;
  }
  if (elapsed >= total) {
    // The dashed line style was set on the shared display, so it goes back to solid before the
    // effect ends.
    display_.setLineAttributes(0, QB_LINE_SOLID, QB_CAP_FLAT, QB_JOIN_BEVEL);
    if (saved_ != nullptr) display_.freePixmap(saved_);
    copy(area_.x, area_.y, area_.width, area_.height);
    return true;
  }
  return drawn;
}
