// QBFontMetrics: a font of the display as objects hold it and as setFont, textWidth
// and drawString take it; QBFontList: the one list of fonts made so far, so that each
// distinct request is made once.
#pragma once

#include <cstdint>

#include "core/base/memory.h"

// The metrics of one font. The display that made it derives from it to keep its own
// glyph source; without a user interface every field stays 0.
class QBFontMetrics : public QBAllocated {
 public:
  QBFontMetrics() = default;
  QBFontMetrics(const QBFontMetrics&) = delete;
  QBFontMetrics& operator=(const QBFontMetrics&) = delete;
  virtual ~QBFontMetrics();

  uint32_t ascent = 0;   // the face's ascent x 15/16, rounded
  uint32_t descent = 0;  // below the baseline
  uint32_t height = 0;   // the cell height: the face's full ascent plus the descent
  bool two_byte = false;        // named with a comma: its texts are UTF-16
  bool printer = false;         // made for the printer
  bool device_measure = false;  // some character is wider than 255 pixels: measured, not summed
  uint8_t widths[256] = {};     // advance of each one-byte character, Windows-1252
};

// One request and the font made for it.
struct QBFontEntry : QBAllocated {
  QBFontEntry() = default;
  QBFontEntry(const QBFontEntry&) = delete;
  QBFontEntry& operator=(const QBFontEntry&) = delete;
  ~QBFontEntry();
  char* name = nullptr;  // owned copy of the requested name
  uint16_t size = 0;     // points
  uint16_t style = 0;    // weight 0-9 in bits 0-3, 0x100 italic, 0x200 oblique
  bool printer = false;
  QBFontMetrics* font = nullptr;  // owned
  QBFontEntry* next = nullptr;    // owned: the next entry of the list
};

class QBFontList {
 public:
  QBFontList() = default;
  QBFontList(const QBFontList&) = delete;
  QBFontList& operator=(const QBFontList&) = delete;
  ~QBFontList();

  // The first font of the same name (ASCII case ignored) and printer flag whose size
  // and style match, or any of them when `size` is 0; otherwise a new one made by the
  // screen (zero metrics without one). Null only when memory ran out.
  QBFontMetrics* getFont(const char* name, uint16_t size, uint16_t style, bool printer);
  // Deletes the printer's fonts (after the printer changed).
  void freePrinterFonts();
  // Deletes every font.
  void clear();

 private:
  QBFontEntry* first_ = nullptr;  // owned, in the order they were made
};
