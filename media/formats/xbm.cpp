// XBM: "#define <name>_width", "_height" and the hot-spot lines, then the bytes of the
// bitmap as hexadecimal numbers, (width + 7) / 8 to a row, the leftmost pixel in the
// least significant bit.
#include <cstring>

#include "media/formats/readers.h"
#include "media/formats/text_lines.h"

namespace {

// A longer header line arrives in pieces, and each piece is parsed as a line of its own.
constexpr uint32_t kLineLimit = 128;

bool hex_digit(char c, uint32_t& value) {
  if (c >= '0' && c <= '9') value = static_cast<uint32_t>(c - '0');
  else if (c >= 'a' && c <= 'f') value = static_cast<uint32_t>(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F') value = static_cast<uint32_t>(c - 'A' + 10);
  else return false;
  return true;
}

// The number after the last space of a header line.
bool header_value(const char* line, uint32_t length, int64_t& value) {
  const char* space = nullptr;
  // The last blank wins, so the name and keyword before it do not matter.
  for (uint32_t i = 0; i < length; ++i)
    if (line[i] == ' ' || line[i] == '\t') space = line + i;
  if (space == nullptr) return false;
  const char* p = space + 1;
  const char* end = line + length;
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  if (p >= end) return false;
  value = 0;
  // Stops adding at six digits, so a long number cannot overflow. Text without digits gives 0,
  // which xbm_read refuses as a width or height.
  for (; p < end && *p >= '0' && *p <= '9'; ++p)
    if (value < 100000) value = value * 10 + (*p - '0');
  if (negative) value = -value;
  return true;
}

}  // namespace

bool xbm_read(const uint8_t* data, uint64_t length, QBDecodedImage& image) {
  QBTextLines lines(data, length);
  const char* line = nullptr;
  uint32_t size = 0;
  int64_t width = -1, height = -1, hot_x = -1, hot_y = -1;
  bool header_done = false;
  // The data begin after the brace of the bits line, or on the next line.
  const uint8_t* data_start = nullptr;
  while (!header_done && lines.next(line, size, kLineLimit)) {
    if (size == 0) continue;
    // Until the width is known, a line that is not empty must start with a number sign.
    if (width < 0 && line[0] != '#') return false;
    const char* space = static_cast<const char*>(memchr(line, ' ', size));
    const char* underscore = nullptr;
    for (uint32_t i = 0; i < size; ++i)
      if (line[i] == '_') underscore = line + i;
    if (space == nullptr || underscore == nullptr) return false;
    const char* key = underscore + 1;
    const uint32_t key_length = static_cast<uint32_t>(line + size - key);
    // Compares the text after the last underscore as a whole word: "_width 16" matches width,
    // "_widths 16" does not.
    auto key_is = [&](const char* word) {
      const size_t n = strlen(word);
      return key_length >= n && memcmp(key, word, n) == 0 && (key_length == n || key[n] == ' ' || key[n] == '\t');
    };
    int64_t value = 0;
    // A prefix is enough here, as the word is normally followed directly by brackets.
    if (key_length >= 3 && memcmp(key, "bit", 3) == 0) {
      header_done = true;
      const char* brace = static_cast<const char*>(memchr(key, '{', key_length));
      // Lines point into the file's own bytes, so the place after the brace is a position in data;
      // without a brace the data begin where the line reader stands.
      data_start = brace != nullptr ? reinterpret_cast<const uint8_t*>(brace + 1) : lines.at();
    } else if (key_is("width")) {
      if (!header_value(line, size, value)) return false;
      width = value;
      // The centre is the default hot spot, 8 for a width of 17; a hot-spot line replaces it at
      // the end.
      image.hot_x = static_cast<int16_t>(value / 2);
      // The identifier before "_width" names the image.
      const char* name = space + 1;
      while (name < underscore && (*name == ' ' || *name == '\t')) ++name;
      // An underscore before the blank leaves the image unnamed.
      size_t n = name < underscore ? static_cast<size_t>(underscore - name) : 0;
      // Cuts a long name so that the closing zero still fits.
      if (n >= sizeof image.name) n = sizeof image.name - 1;
      memcpy(image.name, name, n);
      image.name[n] = 0;
    } else if (key_is("height")) {
      if (!header_value(line, size, value)) return false;
      height = value;
      image.hot_y = static_cast<int16_t>(value / 2);
    } else if (key_is("hot")) {
      if (!header_value(line, size, value)) return false;
      // In "_x_hot" the last underscore stands before "hot", so the character ahead of it tells
      // the axis; anything but x counts as y.
      const bool is_x = underscore - line >= 2 && underscore[-1] == 'x';
      // A value of -1 means no hot spot given and leaves the centre in force.
      if (value != -1) (is_x ? hot_x : hot_y) = value;
    }
  }
  if (!header_done || width <= 0 || height <= 0 ||
      !image_size_allowed(static_cast<uint64_t>(width), static_cast<uint64_t>(height)))
    return false;
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  QBImageBufferPtr bits = image_make_buffer(1, w, h, 0);
  if (bits == nullptr) return false;
  const uint32_t row_bytes = (w + 7) / 8;
  const uint64_t wanted = uint64_t{row_bytes} * h;
  uint64_t got = 0;
  const uint8_t* p = data_start;
  const uint8_t* end = data + length;
  while (got < wanted && p < end) {
    uint32_t digit = 0;
    // Commas, blanks and line ends between the numbers are passed over here.
    if (!hex_digit(static_cast<char>(*p), digit)) {
      ++p;
      continue;
    }
    if (*p == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X')) p += 2;
    uint32_t value = 0;
    while (p < end && hex_digit(static_cast<char>(*p), digit)) {
      // Only the low 8 bits stay, so 0x1234 yields 0x34 and each number fills one byte.
      value = (value << 4 | digit) & 0xFF;
      ++p;
    }
    // XBM has the leftmost pixel in the lowest bit and the buffer in the highest, so the bits are
    // mirrored: 0x01 becomes 0x80 and 0x0D becomes 0xB0.
    uint8_t reversed = 0;
    for (uint32_t b = 0; b < 8; ++b)
      if ((value >> b) & 1) reversed |= static_cast<uint8_t>(0x80 >> b);
    // Numbers fill the rows in order: with 2 bytes a row, number 5 (from 0) goes to row 2, byte 1.
    image_row8(*bits, static_cast<uint32_t>(got / row_bytes))[got % row_bytes] = reversed;
    ++got;
  }
  // Too few numbers refuse the file; numbers beyond the last row are never read.
  if (got < wanted) return false;
  image.width = static_cast<uint16_t>(w);
  image.height = static_cast<uint16_t>(h);
  if (hot_x >= 0) image.hot_x = static_cast<int16_t>(hot_x);
  if (hot_y >= 0) image.hot_y = static_cast<int16_t>(hot_y);
  // Set even without hot-spot lines, since the centre serves then.
  image.has_hot_spot = true;
  image.bitmap = std::move(bits);
  return true;
}
