// The working records of a HyperCard import: what the block walk reads from a
// stack's data fork and resource fork, in HyperCard's terms, for the builder to turn
// into engine objects.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "import/hypercard/reader/hcbitmap.h"
#include "import/hypercard/reader/hclist.h"

// One part of a card or background: a button or a field.
enum class QBHcPartType : uint8_t { kButton = 1, kField = 2 };

struct QBHcrun {
  uint32_t position = 0;
  uint16_t style = 0;  // a style number of the style table
};

// A text attached to a part: its contents on one card (or on every card, for a
// background part with shared text).
struct QBHctext : QBAllocated {
  QBHctext() = default;
  QBHctext(const QBHctext&) = delete;
  QBHctext& operator=(const QBHctext&) = delete;
  ~QBHctext();

  uint16_t partId = 0;
  bool cardPart = false;  // the stored id was negative: a part of the card itself
  uint32_t cardId = 0;    // the card the text belongs to; 0 in a background block
  // Style runs over the converted text, in stored order, each up to the next (the
  // last up to the text's end); null for plain text. Positions are already moved
  // past the characters that conversion widens to two.
  QBHcrun* runs = nullptr;  // owned
  uint32_t runCount = 0;
  char* text = nullptr;      // owned, converted; null for an empty text
  uint32_t length = 0;
};

struct QBHcpart : QBAllocated {
  QBHcpart() = default;
  QBHcpart(const QBHcpart&) = delete;
  QBHcpart& operator=(const QBHcpart&) = delete;
  ~QBHcpart();

  uint16_t id = 0;
  QBHcPartType type = QBHcPartType::kButton;
  uint8_t flagsA = 0;
  uint8_t flagsB = 0;
  int16_t top = 0, left = 0, bottom = 0, right = 0;
  uint8_t style = 0;
  uint16_t titleWidth = 0;  // buttons
  uint16_t iconId = 0;      // buttons; the selected line of a popup
  uint8_t textAlign = 0;    // 0 left, 1 centre, 255 right
  uint16_t textFont = 0;
  uint16_t textSize = 0;
  uint16_t textStyleRaw = 0;  // HyperCard's bits
  uint16_t textStyle = 0;     // the engine's
  uint16_t lineHeight = 0;    // fields
  char* name = nullptr;       // owned; null for none
  char* script = nullptr;     // owned; null for none
};

// A card or a background block.
struct QBHccard : QBAllocated {
  QBHccard() = default;
  QBHccard(const QBHccard&) = delete;
  QBHccard& operator=(const QBHccard&) = delete;
  ~QBHccard();

  bool background = false;
  uint32_t id = 0;
  uint32_t bitmapId = 0;      // 0: no picture
  uint32_t backgroundId = 0;  // cards only
  uint8_t flags = 0;
  char* name = nullptr;    // owned
  char* script = nullptr;  // owned
  QBHcList<QBHcpart> parts;  // in block (layer) order; parts of other types are left out
  QBHcList<QBHctext> texts;

  const QBHcpart* findPart(uint16_t partId, QBHcPartType type) const;
};

struct QBHcsound : QBAllocated {
  QBHcsound() = default;
  QBHcsound(const QBHcsound&) = delete;
  QBHcsound& operator=(const QBHcsound&) = delete;
  ~QBHcsound();

  uint16_t id = 0;
  char* name = nullptr;  // owned
  uint32_t rate = 0;
  uint32_t count = 0;
  int8_t* samples = nullptr;  // owned, signed 8-bit
};

struct QBHcfont {
  uint16_t id = 0;
  const char* name = nullptr;  // borrowed: a static engine font name
};

struct QBHcstyle {
  uint16_t number = 0;
  uint16_t fontId = 0xFFFF;  // 0xFFFF: none
  int16_t size = -1;         // -1: none
  uint16_t style = 0;        // engine text style
};

// A PAGE block: where its entries lie in the data fork.
struct QBHcpage {
  uint32_t id = 0;
  const uint8_t* block = nullptr;  // borrowed from the import's data
  uint32_t size = 0;
};
