// Fonts of the drawing display: glyphs rendered without anti-aliasing (one bit a
// pixel), so that every ink applies to text and a text draws the same pixels on every
// run. On Linux the faces are found through fontconfig and rendered by FreeType; the
// Windows program renders the system's fonts through GDI.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/display/font.h"

class QBExecPoint;
struct QBFontLibrary;

// One rendered character: rows of bits, most significant bit first, placed `left`
// pixels right of the pen and `top` pixels above the baseline.
struct QBGlyph {
  int32_t left = 0;
  int32_t top = 0;
  uint32_t width = 0;
  uint32_t rows = 0;
  uint32_t pitch = 0;  // bytes of one row
  const uint8_t* bits = nullptr;  // borrowed from the block the glyph heads
};

class QBRasterFont final : public QBFontMetrics {
 public:
  ~QBRasterFont() override;

  // The glyph of a byte of Windows-1252 text, rendered on first use; null when memory
  // ran out or the face has nothing to draw for it.
  const QBGlyph* glyph(uint8_t c);
  // The advance in pixels of a character by its code point, measured by the face (the
  // characters of two-byte text, and those of a font too wide for its width table).
  uint32_t advance(uint32_t code);
  // Renders a character by its code point into `out`, whose bits stay valid until the
  // next character of this font is rendered or measured; false when there is nothing
  // to draw.
  bool render(uint32_t code, QBGlyph& out);
  // The code point a byte of Windows-1252 text stands for.
  static uint32_t codePoint(uint8_t c) { return c >= 0x80 && c < 0xA0 ? kHighControls[c - 0x80] : c; }
  // The face's family name (as fontconfig reports it).
  const char* family() const { return family_.get(); }

  // Makes the font of a request: the name (its first 31 characters, up to a comma)
  // when a face of that family exists, else its substitute, else DejaVu Sans. Null
  // when no face at all can be loaded or memory ran out.
  static QBRasterFont* make(const char* name, uint16_t size, uint16_t style, bool printer);

 private:
  // Windows-1252 bytes 0x80-0x9F; 0 where the code page leaves the byte undefined.
  static constexpr uint16_t kHighControls[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

  QBRasterFont() = default;
  bool load(const char* path, int index, uint32_t cell);

  QBFontLibrary* library_ = nullptr;  // shared: released by the destructor (FreeType only)
  void* face_ = nullptr;              // owned: the FreeType face, or the GDI font
#ifdef _WIN32
  void* device_ = nullptr;            // owned: the memory DC the GDI font is selected into
#endif
  QBOwnedText family_;
  QBGlyph* glyphs_[256] = {};         // owned blocks (glyph and bits), made on first use
  bool rendered_[256] = {};           // the glyph of the byte was tried
};

// The text answers of fontNames (every family, sorted, one per line), fontSizes ("0":
// every face scales) and fontStyles.
bool raster_font_names(QBExecPoint& ep);
bool raster_font_sizes(const char* family, QBExecPoint& ep);
void raster_font_styles(QBExecPoint& ep);

// The screen's cell height in pixels of a size in points: MulDiv(MulDiv(size, 7, 8), 96, 72).
uint32_t raster_font_cell_height(uint16_t size);
