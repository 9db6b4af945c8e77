/*
 * Fills a region run by run instead of pixel by pixel: a span is popped, each matching run
 * touching it is widened and marked, and that run is pushed for the rows above and below. The
 * `fill` buffer also serves as the record of visited pixels, so bits set in it beforehand act as
 * walls.
 */
#include "media/paint/flood_fill.h"

#include "core/base/growarray.h"
#include "core/base/memory.h"

namespace {

// A run of a row to scan: every matching run that overlaps [left, right] is filled.
struct Span {
  int32_t row;
  int32_t left;
  int32_t right;
};

class SpanStack {
 public:
  ~SpanStack() { engine_delete(spans_); }
  bool push(int32_t row, int32_t left, int32_t right) {
    if (count_ == capacity_) {
      const uint64_t wanted = capacity_ == 0 ? 256 : capacity_ * 2;
      if (!util_grow_array(spans_, capacity_, wanted)) return false;
      capacity_ = wanted;
    }
    spans_[count_++] = Span{row, left, right};
    return true;
  }
  bool pop(Span& span) {
    if (count_ == 0) return false;
    span = spans_[--count_];
    return true;
  }

 private:
  Span* spans_ = nullptr;  // owned (engine allocator)
  uint64_t count_ = 0;
  uint64_t capacity_ = 0;
};

struct Region {
  const QBImageBuffer& image;
  uint32_t value;
  QBImageBuffer& fill;
  bool matches(int32_t x, int32_t y) const {
    const auto ux = static_cast<uint32_t>(x);
    const auto uy = static_cast<uint32_t>(y);
    // Marked pixels no longer match, which is what ends the loop when neighbouring rows push each
    // other's spans.
    if (image_bit(fill, ux, uy)) return false;
    if (image.bits_per_pixel == 1) return static_cast<uint32_t>(image_bit(image, ux, uy)) == value;
    return (image_row32(image, uy)[ux] & 0xFFFFFFu) == value;
  }
};

}  // namespace

bool image_flood_fill(const QBImageBuffer& image, uint32_t value, QBImageBuffer& fill, uint32_t x, uint32_t y) {
  // On a mask any nonzero value means a set bit; on 32-bit pixels the top byte is ignored.
  const Region region{image, image.bits_per_pixel == 1 ? (value != 0 ? 1u : 0u) : (value & 0xFFFFFFu), fill};
  const int32_t width = image.width;
  const int32_t height = image.height;
  if (x >= image.width || y >= image.height || !region.matches(static_cast<int32_t>(x), static_cast<int32_t>(y)))
    return true;
  SpanStack stack;
  if (!stack.push(static_cast<int32_t>(y), static_cast<int32_t>(x), static_cast<int32_t>(x))) return false;
  Span span{};
  bool ok = true;
  while (stack.pop(span)) {
    // Rows -1 and `height` are pushed unchecked and dropped here.
    if (span.row < 0 || span.row >= height) continue;
    const int32_t row = span.row;
    int32_t at = span.left < 0 ? 0 : span.left;
    const int32_t last = span.right >= width ? width - 1 : span.right;
    while (at <= last) {
      if (!region.matches(at, row)) {
        ++at;
        continue;
      }
      // The run may reach past the span: span 5 to 6 inside a run 2 to 9 marks and pushes 2 to 9.
      int32_t x0 = at;
      while (x0 > 0 && region.matches(x0 - 1, row)) --x0;
      int32_t x1 = at;
      while (x1 + 1 < width && region.matches(x1 + 1, row)) ++x1;
      for (int32_t i = x0; i <= x1; ++i) image_set_bit(fill, static_cast<uint32_t>(i), static_cast<uint32_t>(row), true);
      // The push stands before `&& ok`, so it is still tried after an earlier one failed.
      ok = stack.push(row - 1, x0, x1) && ok;
      ok = stack.push(row + 1, x0, x1) && ok;
      at = x1 + 1;
    }
  }
  return ok;
}
