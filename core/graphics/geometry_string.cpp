/*
 * Parses a window geometry string from left to right with a scanner that never steps back. Sizes
 * are read before offsets, and a "-" offset depends on that order, since it subtracts the size
 * just read or the one the rectangle came with. The work happens on a copy, which is stored back
 * only after the whole text has been accepted.
 */
#include "core/graphics/geometry_string.h"

namespace {

// Values this large cannot fit any field; scanning stops growing them there.
constexpr int64_t kTooLarge = 1 << 20;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

class GeometryScanner {
 public:
  explicit GeometryScanner(const QBString& text)
      : cursor_(text.sptr), end_(text.sptr + text.length) {}

  bool atEnd() const { return cursor_ == end_; }
  // Takes the next character when it is one of the two.
  bool take(char a, char b) {
    if (cursor_ == end_ || (*cursor_ != a && *cursor_ != b)) return false;
    ++cursor_;
    return true;
  }
  char peek() const { return cursor_ == end_ ? '\0' : *cursor_; }

  // A decimal number with an optional sign of its own.
  bool number(int64_t& value) {
    bool negative = false;
    // This sign comes on top of the one read_offset has taken, so "+-5" puts the edge at -5.
    if (cursor_ != end_ && (*cursor_ == '+' || *cursor_ == '-')) negative = *cursor_++ == '-';
    if (cursor_ == end_ || !is_digit(*cursor_)) return false;
    value = 0;
    while (cursor_ != end_ && is_digit(*cursor_)) {
      // Further digits are still consumed, but the value stays below 10485760, so it cannot
      // overflow and still fails the fit tests.
      if (value < kTooLarge) value = value * 10 + (*cursor_ - '0');
      ++cursor_;
    }
    if (negative) value = -value;
    return true;
  }

 private:
  const char* cursor_;
  const char* end_;
};

bool fits_size(int64_t value) { return value >= 0 && value <= UINT16_MAX; }
bool fits_position(int64_t value) { return value >= INT16_MIN && value <= INT16_MAX; }

// "+" n gives n; "-" n the edge n pixels in from the far side of the screen.
bool read_offset(GeometryScanner& scanner, int64_t screen, int64_t size, int16_t& edge) {
  bool from_far_side = scanner.peek() == '-';
  if (!scanner.take('+', '-')) return true;
  int64_t value;
  if (!scanner.number(value)) return false;
  // Screen 1000, offset 10 and size 200 put the edge at 790.
  if (from_far_side) value = screen - value - size;
  if (!fits_position(value)) return false;
  edge = static_cast<int16_t>(value);
  return true;
}

}  // namespace

bool geometry_string_parse(const QBString& text, QBRectangle& rect, uint16_t screen_width,
                           uint16_t screen_height) {
  GeometryScanner scanner(text);
  QBRectangle result = rect;
  scanner.take('=', '=');
  char next = scanner.peek();
  // Any other leading character has to begin a width, so stray text fails in number.
  if (!scanner.atEnd() && next != '+' && next != '-' && next != 'x' && next != 'X') {
    int64_t width;
    if (!scanner.number(width) || !fits_size(width)) return false;
    result.width = static_cast<uint16_t>(width);
  }
  if (scanner.take('x', 'X')) {
    int64_t height;
    if (!scanner.number(height) || !fits_size(height)) return false;
    result.height = static_cast<uint16_t>(height);
  }
  bool had_left = scanner.peek() == '+' || scanner.peek() == '-';
  if (!read_offset(scanner, screen_width, result.width, result.x)) return false;
  if (had_left && !read_offset(scanner, screen_height, result.height, result.y)) return false;
  if (!scanner.atEnd()) return false;
  rect = result;
  return true;
}
