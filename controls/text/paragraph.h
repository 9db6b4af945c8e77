// QBParagraph: one line of a field's text as scripts see it, with the ring of text
// blocks that style its characters. The paragraphs of one text form a ring in text
// order; the text of a field is its paragraphs joined by line feeds. Stored as a
// tag-12 record followed by its blocks' tag-13 records.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "platform/io_status.h"

class QBBlock;
class QBObject;
struct QBStream;
struct QBTextLayout;

// One display line of a laid-out paragraph: its characters [start, end), its width
// and the greatest ascent and descent of the blocks it holds.
struct QBLine {
  uint32_t start = 0;
  uint32_t end = 0;
  int32_t width = 0;
  uint16_t ascent = 0;
  uint16_t descent = 0;
};

// The most characters a paragraph holds: its size with the NUL that stands for its
// line end fits a 16-bit count with room to spare.
inline constexpr uint32_t QB_PARAGRAPH_LIMIT = 65533;

class QBParagraph : public QBListNode {
 public:
  QBParagraph() { ++edits_; }
  QBParagraph(const QBParagraph&) = delete;
  QBParagraph& operator=(const QBParagraph&) = delete;
  ~QBParagraph() override;

  // A copy with its blocks; null when memory ran out.
  QBParagraph* duplicate() const;

  // The record after its tag byte, then its blocks. Stored blocks are checked: they
  // are clipped to the text, gaps become plain blocks, and a paragraph ends covered.
  QBIOStatus load(QBStream* stream, const char* version, QBObject* holder);
  QBIOStatus save(QBStream* stream);

  // The characters (never null; NUL-terminated) and their count.
  const char* getText() const { return text_ != nullptr ? text_.get() : ""; }
  uint32_t length() const { return length_; }
  // Replaces the text with a copy (at most QB_PARAGRAPH_LIMIT characters; NULs become
  // spaces) under one plain block; false when memory ran out.
  bool setText(const QBString& text);

  QBBlock* getBlocks();
  // The block holding the index (an index on a boundary belongs to the block after
  // it; the text's end to the last block). Null only when memory ran out.
  QBBlock* findBlock(uint32_t index);
  // Whether the paragraph has blocks other than one plain block.
  bool hasStyles() const;

  // Inserts the text (no line feeds; NULs become spaces) at the index, taking the
  // attributes of the character before it; false when memory ran out or the text
  // does not fit the paragraph.
  bool insertText(uint32_t index, const QBString& text);
  void deleteRange(uint32_t start, uint32_t end);
  // The characters from the index on move, with their blocks, into a new paragraph
  // that is returned (not linked); null when memory ran out.
  QBParagraph* splitOff(uint32_t index);
  // Appends the other paragraph's text and blocks (the other is emptied, not
  // deleted); false when the result would pass the limit or memory ran out.
  bool join(QBParagraph& other);

  // Cuts the blocks at start and end and calls f(block) for each block inside
  // [start, end), then merges equal neighbours; false when memory ran out or f
  // answered false.
  template <class F>
  bool applyToRange(uint32_t start, uint32_t end, F&& f) {
    if (start >= end || !cutAt(start) || !cutAt(end)) return false;
    dropLines();
    QBBlock* block = blocks_;
    bool ok = true;
    do {
      if (blockStart(block) >= start && blockEnd(block) <= end && blockEnd(block) > blockStart(block)) {
        ok = f(*block) && ok;
      }
      block = nextBlock(block);
    } while (block != blocks_);
    mergeBlocks();
    return ok;
  }
  // Calls f(block) for every block that overlaps [start, end); an empty range visits
  // the block at start.
  template <class F>
  void visitRange(uint32_t start, uint32_t end, F&& f) {
    if (start >= end) {
      if (QBBlock* block = findBlock(start)) f(*block);
      return;
    }
    QBBlock* block = getBlocks();
    if (block == nullptr) return;
    do {
      if (blockStart(block) < end && blockEnd(block) > start) f(*block);
      block = nextBlock(block);
    } while (block != blocks_);
  }
  void mergeBlocks();
  void deleteEmptyBlocks();
  // Moves the blocks' own fonts from the old stack's font table into the new one's
  // (QBBlock::changeStack); false when memory ran out.
  bool changeStack(const QBObject* old_stack, QBObject* new_stack);

  // Breaks the paragraph into lines for the layout (wrapped at the last white space
  // that lets a line fit, or one line when the layout does not wrap) and marks them
  // with the stamp; false when memory ran out (the paragraph then has no lines).
  bool flow(const QBTextLayout& layout, uint64_t stamp);
  // The lines of the last layout while its stamp holds; every edit drops them.
  bool isLaidOut(uint64_t stamp) const { return line_count_ > 0 && layout_stamp_ == stamp; }
  const QBLine* getLines() const { return lines_; }
  uint32_t getLineCount() const { return line_count_; }
  void dropLines() {
    layout_stamp_ = 0;
    ++edits_;
  }
  // Counts every change of any paragraph's text and every paragraph made or deleted,
  // so that a copy of a text made from paragraphs knows when it is stale.
  static uint64_t editCount() { return edits_; }
  static void noteEdit() { ++edits_; }
  // The sum of the line heights (each `fixed` high when fixed is not 0).
  int32_t getHeight(int32_t fixed) const;
  // The widest line.
  int32_t getMaxWidth() const;

  // The whole-line hilite of list fields.
  bool isHilited() const { return hilited_; }
  void setHilite(bool on) { hilited_ = on; }

 private:
  static uint32_t blockStart(const QBBlock* block);
  static uint32_t blockEnd(const QBBlock* block);
  static QBBlock* nextBlock(const QBBlock* block);
  bool reserve(uint64_t size);
  bool makePlainBlock();
  // A block boundary at the index (a block holding it is cut in two).
  bool cutAt(uint32_t index);
  // Checks the blocks read from a file against the text.
  bool repairBlocks();

  QBOwnedText text_;           // NUL-terminated
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;      // bytes of text_
  QBBlock* blocks_ = nullptr;  // owned ring
  QBLine* lines_ = nullptr;    // owned: line_count_ lines of the last layout
  uint32_t line_count_ = 0;
  uint32_t line_capacity_ = 0;
  uint64_t layout_stamp_ = 0;  // the layout the lines belong to; 0: none
  static inline uint64_t edits_ = 0;
  bool hilited_ = false;
};

// Deletes every paragraph of the ring.
void qb_delete_paragraphs(QBParagraph*& ring);
// A copy of every paragraph of the ring; null when memory ran out.
QBParagraph* qb_copy_paragraphs(const QBParagraph* ring);
