// QBBlock: a run of a paragraph's characters that share one set of text attributes
// (own font, colours, shift, link text, image source). A block without attributes
// uses its field's font and colours. The blocks of a paragraph form a ring in text
// order that covers its text without gaps. Stored as tag-13 records behind their
// paragraph's record.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/graphics/color.h"
#include "objects/base/textstyle.h"
#include "platform/io_status.h"

class QBObject;
struct QBStream;

enum QBBlockFlag : uint32_t {
  QB_BLOCK_FONT = 0x8,
  QB_BLOCK_FORE_COLOR = 0x4000,
  QB_BLOCK_SHIFT = 0x10000,
  QB_BLOCK_BACK_COLOR = 0x20000,
  QB_BLOCK_FORE_NAME = 0x40000,
  QB_BLOCK_TABS = 0x80000,
  QB_BLOCK_BACK_NAME = 0x100000,
  QB_BLOCK_LINK = 0x200000,
  QB_BLOCK_IMAGE = 0x400000,
  QB_BLOCK_LINK_PRESSED = 0x8000000,
  QB_BLOCK_VISITED = 0x10000000,
  QB_BLOCK_ATTRIBUTES = 0x77c008,
};

// The attributes a block owns once it has any.
struct QBBlockAttributes : QBAllocated {
  QBBlockAttributes() = default;
  QBBlockAttributes(const QBBlockAttributes&) = delete;
  QBBlockAttributes& operator=(const QBBlockAttributes&) = delete;
  ~QBBlockAttributes();

  QBColor foreColor;
  QBColor backColor;
  char* foreColorName = nullptr;  // owned
  char* backColorName = nullptr;  // owned
  char* linkText = nullptr;       // owned
  char* imageSource = nullptr;    // owned
  uint16_t fontIndex = 0;         // entry of the stack's font table (with QB_BLOCK_FONT)
  int16_t shift = 0;
};

class QBBlock : public QBListNode {
 public:
  QBBlock() = default;
  QBBlock(const QBBlock&) = delete;
  QBBlock& operator=(const QBBlock&) = delete;
  ~QBBlock() override;

  // A deep copy of the attributes; null when memory ran out.
  QBBlock* duplicate() const;

  // The record after its tag byte. `holder` is the field whose stack's font table
  // the font index refers to. A font index past the table counts as no own font.
  QBIOStatus load(QBStream* stream, const char* version, QBObject* holder);
  // The record with its tag (the visited bit is never stored).
  QBIOStatus save(QBStream* stream) const;

  uint32_t getFlags() const { return flags_; }
  bool hasAttributes() const { return (flags_ & QB_BLOCK_ATTRIBUTES) != 0; }
  bool isVisited() const { return (flags_ & QB_BLOCK_VISITED) != 0; }
  void setVisited(bool on) { flags_ = on ? flags_ | QB_BLOCK_VISITED : flags_ & ~uint32_t{QB_BLOCK_VISITED}; }
  uint16_t getOffset() const { return offset_; }
  uint16_t getLength() const { return length_; }
  void setRange(uint16_t offset, uint16_t length) {
    offset_ = offset;
    length_ = length;
    if (length == 0 && (flags_ & QB_BLOCK_IMAGE) != 0) freeAttributes();
  }

  // The own font's table entry; false without an own font.
  bool getFontIndex(uint16_t& index) const;
  const QBColor* getForeColor() const;
  const QBColor* getBackColor() const;
  const char* getForeColorName() const;
  const char* getBackColorName() const;
  bool getShift(int16_t& shift) const;
  const char* getLinkText() const;
  const char* getImageSource() const;

  // Setters; false when memory ran out (the block is then unchanged). A null colour
  // removes it with its name; an empty or null text removes the link or image.
  bool setFontIndex(uint16_t index);
  void clearFont();
  // After a move to another stack: the own font's entry of the old stack's font
  // table is entered into the new stack's, and its index taken; an entry the old
  // table does not hold counts as no own font. False when memory ran out (the block
  // keeps its index then).
  bool changeStack(const QBObject* old_stack, QBObject* new_stack);
  bool setForeColor(const QBColor* color, const char* name);
  bool setBackColor(const QBColor* color, const char* name);
  bool setShift(int16_t shift);
  bool setLinkText(const char* text);
  bool setImageSource(const char* source);

  // Whether the neighbour may be merged into this block: never for image blocks;
  // always for an empty neighbour; otherwise the same flags, font, colours (names
  // aside), shift and link text.
  bool sameAttributes(const QBBlock& other) const;
  void freeAttributes();

 private:
  bool ensureAttributes();
  // Drops the attribute record when no attribute bit is left.
  void tidyAttributes();

  uint32_t flags_ = 0;
  QBBlockAttributes* attributes_ = nullptr;  // owned
  uint16_t offset_ = 0;
  uint16_t length_ = 0;
};
