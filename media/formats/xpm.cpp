// XPM version 3: a C array of strings: the values line (width, height, colours,
// characters per pixel), one line per colour (its key, then pairs of a visual key and a
// colour), then the pixel rows.
#include <cstring>

#include "core/base/qbstring.h"
#include "core/graphics/color.h"
#include "media/formats/readers.h"
#include "media/formats/text_lines.h"

namespace {

constexpr uint32_t kLineLimit = 2048;
constexpr uint32_t kMaxKeyChars = 8;
constexpr uint32_t kTransparent = 0xFFFFFFFF;

uint64_t pack_key(const char* key, uint32_t chars) {
  uint64_t packed = 0;
  for (uint32_t i = 0; i < chars; ++i) packed = packed << 8 | static_cast<uint8_t>(key[i]);
  return packed;
}

// Keys of the colour lines to their colours, by open addressing.
class KeyMap {
 public:
  ~KeyMap() {
    engine_delete(keys_);
    engine_delete(values_);
    engine_delete(used_);
  }
  bool make(uint32_t count) {
    size_ = 16;
    while (size_ < uint64_t{count} * 2) size_ *= 2;
    keys_ = engine_alloc_array<uint64_t>(size_);
    values_ = engine_alloc_array<uint32_t>(size_);
    used_ = engine_alloc_array<bool>(size_);
    if (keys_ == nullptr || values_ == nullptr || used_ == nullptr) return false;
    memset(used_, 0, static_cast<size_t>(size_));
    return true;
  }
  void put(uint64_t key, uint32_t value) {
    uint64_t i = slot(key);
    if (!used_[i]) {
      used_[i] = true;
      keys_[i] = key;
    }
    values_[i] = value;
  }
  // The colour, or transparent for a key not in the list.
  uint32_t get(uint64_t key) const {
    const uint64_t i = slot(key);
    return used_[i] ? values_[i] : kTransparent;
  }

 private:
  uint64_t slot(uint64_t key) const {
    uint64_t i = (key * 0x9E3779B97F4A7C15ull >> 20) & (size_ - 1);
    while (used_[i] && keys_[i] != key) i = (i + 1) & (size_ - 1);
    return i;
  }
  uint64_t* keys_ = nullptr;  // owned
  uint32_t* values_ = nullptr;  // owned
  bool* used_ = nullptr;  // owned
  uint64_t size_ = 0;
};

// The text between the first pair of double quotes of a line.
bool quoted(const char* line, uint32_t length, const char*& text, uint32_t& text_length) {
  const char* open = static_cast<const char*>(memchr(line, '"', length));
  if (open == nullptr) return false;
  const char* close = static_cast<const char*>(memchr(open + 1, '"', static_cast<size_t>(line + length - open - 1)));
  if (close == nullptr) close = line + length;
  text = open + 1;
  text_length = static_cast<uint32_t>(close - text);
  return true;
}

bool starts(const char* line, uint32_t length, const char* prefix) {
  const size_t n = strlen(prefix);
  return length >= n && memcmp(line, prefix, n) == 0;
}

// Preference of a visual key; 0 for a word that is none.
int visual_rank(const char* word, uint32_t length) {
  if (length == 1 && word[0] == 's') return 1;
  if (length == 1 && word[0] == 'm') return 2;
  if (length == 2 && word[0] == 'g' && word[1] == '4') return 3;
  if (length == 1 && word[0] == 'g') return 4;
  if (length == 1 && word[0] == 'c') return 5;
  return 0;
}

// Reads the colour of a value: "None" is transparent, anything else a colour text.
bool colour_value(const char* value, uint32_t length, uint32_t& rgb) {
  if (length == 4 && (value[0] | 0x20) == 'n' && (value[1] | 0x20) == 'o' && (value[2] | 0x20) == 'n' &&
      (value[3] | 0x20) == 'e') {
    rgb = kTransparent;
    return true;
  }
  QBColor color;
  if (!color_parse_name(QBString{value, length}, color)) return false;
  rgb = image_rgb(color.red >> 8, color.green >> 8, color.blue >> 8);
  return true;
}

}  // namespace

bool xpm_read(const uint8_t* data, uint64_t length, QBDecodedImage& image) {
  QBTextLines lines(data, length);
  const char* line = nullptr;
  uint32_t size = 0;
  if (!lines.next(line, size, kLineLimit) || !starts(line, size, "/* XPM */")) return false;
  if (!lines.next(line, size, kLineLimit) || !starts(line, size, "static char")) return false;
  // The values line, after any comment lines.
  const char* text = nullptr;
  uint32_t text_length = 0;
  for (;;) {
    if (!lines.next(line, size, kLineLimit)) return false;
    if (quoted(line, size, text, text_length)) break;
  }
  char values[64];
  const uint32_t n = text_length < sizeof values - 1 ? text_length : sizeof values - 1;
  memcpy(values, text, n);
  values[n] = 0;
  unsigned long width = 0, height = 0, colors = 0, chars = 0;
  if (sscanf(values, "%lu %lu %lu %lu", &width, &height, &colors, &chars) != 4) return false;
  // Each colour takes a quoted line of its key at least, so a count the file cannot
  // hold is refused before the key map is made.
  if (chars < 1 || chars > kMaxKeyChars || width == 0 || height == 0 || colors == 0 || colors > 1000000 ||
      colors > length / (chars + 2) || !image_size_allowed(width, height))
    return false;
  KeyMap map;
  if (!map.make(static_cast<uint32_t>(colors))) return false;
  for (unsigned long c = 0; c < colors; ++c) {
    do {
      if (!lines.next(line, size, kLineLimit)) return false;
    } while (starts(line, size, "/*") || !quoted(line, size, text, text_length));
    if (text_length < chars) return false;
    const uint64_t key = pack_key(text, static_cast<uint32_t>(chars));
    // Pairs of a visual key and its value (words up to the next visual key).
    const char* p = text + chars;
    const char* end = text + text_length;
    int best = 0;
    uint32_t best_rgb = 0;
    int rank = 0;
    char value[kLineLimit];
    uint32_t value_length = 0;
    auto finish = [&]() -> bool {
      if (rank == 0) return true;
      uint32_t rgb = 0;
      // A value that is no colour counts as absent.
      if (!colour_value(value, value_length, rgb)) return true;
      if (rank > best) {
        best = rank;
        best_rgb = rgb;
      }
      return true;
    };
    while (p < end) {
      while (p < end && (*p == ' ' || *p == '\t')) ++p;
      const char* word = p;
      while (p < end && *p != ' ' && *p != '\t') ++p;
      const uint32_t word_length = static_cast<uint32_t>(p - word);
      if (word_length == 0) break;
      const int word_rank = visual_rank(word, word_length);
      if (word_rank != 0 && (rank == 0 || value_length != 0)) {
        if (!finish()) return false;
        rank = word_rank;
        value_length = 0;
      } else if (rank != 0) {
        if (value_length != 0) value[value_length++] = ' ';
        memcpy(value + value_length, word, word_length);
        value_length += word_length;
      }
    }
    if (!finish()) return false;
    if (best <= 1) return false;
    map.put(key, best_rgb);
  }
  const auto w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  QBImageBufferPtr pixels = image_make_buffer(32, w, h, 0);
  QBImageBufferPtr mask;
  if (pixels == nullptr) return false;
  for (uint32_t y = 0; y < h; ++y) {
    do {
      if (!lines.next(line, size, kLineLimit)) return false;
    } while (starts(line, size, "/*"));
    if (!quoted(line, size, text, text_length)) return false;
    uint32_t* out = image_row32(*pixels, y);
    for (uint32_t x = 0; x < w; ++x) {
      const uint64_t offset = uint64_t{x} * chars;
      const uint32_t rgb = offset + chars <= text_length ? map.get(pack_key(text + offset, static_cast<uint32_t>(chars)))
                                                         : kTransparent;
      if (rgb == kTransparent) {
        if (mask == nullptr) {
          mask = image_make_buffer(1, w, h, 0xFF);
          if (mask == nullptr) return false;
        }
        image_set_bit(*mask, x, y, false);
        out[x] = 0;
      } else {
        out[x] = rgb;
      }
    }
  }
  image.width = static_cast<uint16_t>(w);
  image.height = static_cast<uint16_t>(h);
  image.pixels = std::move(pixels);
  image.mask = std::move(mask);
  return true;
}
