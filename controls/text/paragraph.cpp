// The paragraph: its characters, the bookkeeping of its blocks through edits, and
// its tag-12 record.
#include "controls/text/paragraph.h"

#include <cstring>

#include "controls/text/block.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "platform/stream.h"

namespace {

// Larger values stop at 65535 instead of wrapping, so 70000 becomes 65535 and not 4464.
uint16_t narrow(uint32_t value) { return static_cast<uint16_t>(value > UINT16_MAX ? UINT16_MAX : value); }

// The text is kept NUL-terminated and is saved as a string without a separate count, so a NUL
// among the characters would end it early.
void copy_spaced(char* destination, const char* source, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) destination[i] = source[i] == '\0' ? ' ' : source[i];
}

}  // namespace

uint32_t QBParagraph::blockStart(const QBBlock* block) { return block->getOffset(); }
// The sum is taken in 32 bits, because an offset of 60000 and a length of 10000 would wrap in 16.
uint32_t QBParagraph::blockEnd(const QBBlock* block) { return uint32_t{block->getOffset()} + block->getLength(); }
// The templates in the header walk the ring through this function, since QBBlock is only declared
// there and not defined.
QBBlock* QBParagraph::nextBlock(const QBBlock* block) { return qb_next(block); }

QBParagraph::~QBParagraph() {
  while (blocks_ != nullptr) {
    QBBlock* block = blocks_;
    // removeFrom takes the head by reference and updates it. Once the last block is out, the head
    // is null and the loop ends.
    QBListNode* head = blocks_;
    block->removeFrom(head);
    blocks_ = static_cast<QBBlock*>(head);
    delete block;
  }
  engine_delete(lines_);
  // A deleted paragraph counts as an edit, so a text copied from paragraphs becomes stale when one
  // of them goes.
  ++edits_;
}

void qb_delete_paragraphs(QBParagraph*& ring) {
  while (ring != nullptr) {
    QBParagraph* paragraph = ring;
    QBListNode* head = ring;
    paragraph->removeFrom(head);
    ring = static_cast<QBParagraph*>(head);
    delete paragraph;
  }
}

QBParagraph* qb_copy_paragraphs(const QBParagraph* ring) {
  if (ring == nullptr) return nullptr;
  QBListNode* copies = nullptr;
  const QBParagraph* paragraph = ring;
  do {
    QBParagraph* copy = paragraph->duplicate();
    // The copy is all or nothing: the paragraphs copied so far are deleted, so the caller never
    // gets a shortened ring.
    if (copy == nullptr) {
      QBParagraph* partial = static_cast<QBParagraph*>(copies);
      qb_delete_paragraphs(partial);
      return nullptr;
    }
    copy->appendTo(copies);
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  return static_cast<QBParagraph*>(copies);
}

// The laid-out lines are not copied, so the new paragraph must be flowed before it has any.
QBParagraph* QBParagraph::duplicate() const {
  QBParagraph* copy = new QBParagraph;
  if (copy == nullptr) return nullptr;
  if (length_ > 0) {
    if (!copy->reserve(length_ + 1)) {
      delete copy;
      return nullptr;
    }
    memcpy(copy->text_.get(), text_.get(), length_ + 1);
    copy->length_ = length_;
  }
  if (blocks_ != nullptr) {
    QBListNode* head = nullptr;
    const QBBlock* block = blocks_;
    do {
      QBBlock* twin = block->duplicate();
      if (twin == nullptr) {
        // The ring built so far is handed to the copy first, so that its destructor frees the
        // blocks already duplicated.
        copy->blocks_ = static_cast<QBBlock*>(head);
        delete copy;
        return nullptr;
      }
      twin->appendTo(head);
      block = qb_next(block);
    } while (block != blocks_);
    copy->blocks_ = static_cast<QBBlock*>(head);
  }
  copy->hilited_ = hilited_;
  return copy;
}

// Rounds the size up to the next multiple of 32 above it: 31 gives 32, 32 gives 64. The largest
// request, 65534 bytes for a full paragraph and its NUL, gives 65536 and still passes the check
// below.
bool QBParagraph::reserve(uint64_t size) {
  if (size <= capacity_) return true;
  // Buffers grow in steps of 32 bytes.
  const uint64_t wanted = (size + 32) & ~uint64_t{31};
  if (wanted > QB_PARAGRAPH_LIMIT + 64) return false;
  if (!engine_realloc_block(text_, static_cast<size_t>(wanted))) return false;
  // A first buffer has to read as an empty string, because callers such as splitOff copy the
  // terminator along with the characters.
  if (capacity_ == 0) *text_ = '\0';
  capacity_ = static_cast<uint32_t>(wanted);
  return true;
}

// Blocks are made lazily: a null ring stands for plain text. Methods that walk the ring call this
// first, so that their do loops start from a real block.
bool QBParagraph::makePlainBlock() {
  if (blocks_ != nullptr) return true;
  QBBlock* block = new QBBlock;
  if (block == nullptr) return false;
  block->setRange(0, narrow(length_));
  blocks_ = block;
  return true;
}

QBBlock* QBParagraph::getBlocks() {
  makePlainBlock();
  return blocks_;
}

bool QBParagraph::hasStyles() const {
  if (blocks_ == nullptr) return false;
  // Two blocks count as styles even when their attributes are equal, which is why save merges
  // neighbours before it asks.
  return qb_next(blocks_) != blocks_ || blocks_->hasAttributes();
}

bool QBParagraph::setText(const QBString& text) {
  dropLines();
  const uint32_t count = text.length > QB_PARAGRAPH_LIMIT ? QB_PARAGRAPH_LIMIT : text.length;
  if (!reserve(uint64_t{count} + 1)) return false;
  copy_spaced(text_.get(), text.sptr, count);
  text_.get()[count] = '\0';
  length_ = count;
  // The old blocks describe ranges of the replaced text, so all of them go and a single block over
  // the new length takes their place.
  while (blocks_ != nullptr) {
    QBBlock* block = blocks_;
    QBListNode* head = blocks_;
    block->removeFrom(head);
    blocks_ = static_cast<QBBlock*>(head);
    delete block;
  }
  return makePlainBlock();
}

QBBlock* QBParagraph::findBlock(uint32_t index) {
  if (!makePlainBlock()) return nullptr;
  QBBlock* block = blocks_;
  do {
    if (index >= blockStart(block) && index < blockEnd(block)) return block;
    block = qb_next(block);
  } while (block != blocks_);
  // No block holds the index when it is the text's end. With blocks [0,3) and [3,6), index 3 finds
  // the second block, while 6 falls through to here and gets the last. Empty blocks never match
  // the test above.
  return qb_prev(blocks_);
}

// Only an index strictly inside a block needs a cut; on a boundary, or at either end of the text,
// nothing changes and the answer is still true. Cutting [0,10) at 4 leaves [0,4) and adds a
// duplicate with the same attributes as [4,10).
bool QBParagraph::cutAt(uint32_t index) {
  if (!makePlainBlock()) return false;
  QBBlock* block = blocks_;
  do {
    const uint32_t start = blockStart(block);
    const uint32_t end = blockEnd(block);
    if (index > start && index < end) {
      QBBlock* tail = block->duplicate();
      if (tail == nullptr) return false;
      tail->setRange(narrow(index), narrow(end - index));
      block->setRange(narrow(start), narrow(index - start));
      block->insertAfter(tail);
      return true;
    }
    block = qb_next(block);
  } while (block != blocks_);
  return true;
}

bool QBParagraph::insertText(uint32_t index, const QBString& text) {
  if (text.length == 0) return true;
  dropLines();
  if (index > length_) index = length_;
  if (uint64_t{length_} + text.length > QB_PARAGRAPH_LIMIT) return false;
  // Both the blocks and the room are secured before any character moves, so a failure here leaves
  // the text as it was.
  if (!makePlainBlock() || !reserve(uint64_t{length_} + text.length + 1)) return false;
  // The block of the character before the index takes the text; typed text never
  // enters an image block: a new empty block beside it takes it instead.
  QBBlock* taker = blocks_;
  // At index 0 there is no character before the text, so the first block stays the taker.
  if (index > 0) {
    QBBlock* block = blocks_;
    do {
      if (index - 1 >= blockStart(block) && index - 1 < blockEnd(block)) {
        taker = block;
        break;
      }
      block = qb_next(block);
    } while (block != blocks_);
  }
  if (taker->getImageSource() != nullptr) {
    QBBlock* fresh = new QBBlock;
    if (fresh == nullptr) return false;
    if (index == 0) {
      fresh->setRange(0, 0);
      QBListNode* head = blocks_;
      fresh->prependTo(head);
      blocks_ = static_cast<QBBlock*>(head);
    } else {
      // The new block starts out empty where the image block ends; the loop at the end of this
      // method gives it its length.
      fresh->setRange(narrow(blockEnd(taker)), 0);
      taker->insertAfter(fresh);
    }
    taker = fresh;
  }
  char* const at = text_.get() + index;
  // The extra byte moves the terminating NUL along with the tail.
  memmove(at + text.length, at, length_ - index + 1);
  copy_spaced(at, text.sptr, text.length);
  length_ += text.length;
  // The taker grows and each block after it shifts. Inserting two characters at 3 into [0,3) and
  // [3,6) gives [0,5) and [5,8); blocks before the taker keep their ranges.
  bool after = false;
  QBBlock* block = blocks_;
  do {
    if (after) {
      block->setRange(narrow(blockStart(block) + text.length), block->getLength());
    } else if (block == taker) {
      block->setRange(block->getOffset(), narrow(uint32_t{block->getLength()} + text.length));
      after = true;
    }
    block = qb_next(block);
  } while (block != blocks_);
  return true;
}

void QBParagraph::deleteRange(uint32_t start, uint32_t end) {
  if (end > length_) end = length_;
  if (start >= end) return;
  dropLines();
  const uint32_t count = end - start;
  if (blocks_ != nullptr) {
    // Maps an old position to its new one: positions inside the deleted range collapse onto its
    // start, later ones move back by the count. Deleting [2,5) turns [0,3) into [0,2) and [3,8)
    // into [2,5). A block wholly inside the range becomes empty and is removed below.
    auto moved = [&](uint32_t at) { return at <= start ? at : at < end ? start : at - count; };
    QBBlock* block = blocks_;
    do {
      const uint32_t from = moved(blockStart(block));
      const uint32_t to = moved(blockEnd(block));
      block->setRange(narrow(from), narrow(to - from));
      block = qb_next(block);
    } while (block != blocks_);
  }
  memmove(text_.get() + start, text_.get() + end, length_ - end + 1);
  length_ -= count;
  deleteEmptyBlocks();
}

QBParagraph* QBParagraph::splitOff(uint32_t index) {
  if (index > length_) index = length_;
  // reserve(1) guarantees a buffer even for an empty paragraph, since the terminator is copied
  // from it and written to it below. After the cut no block straddles the index, so each can go
  // whole to one side.
  if (!reserve(1) || !cutAt(index)) return nullptr;
  dropLines();
  QBParagraph* tail = new QBParagraph;
  if (tail == nullptr) return nullptr;
  const uint32_t count = length_ - index;
  if (!tail->reserve(uint64_t{count} + 1)) {
    delete tail;
    return nullptr;
  }
  memcpy(tail->text_.get(), text_.get() + index, count + 1);
  tail->length_ = count;
  // The blocks from the index on go with the text (an empty block at a cut inside
  // the text stays behind).
  QBListNode* mine = blocks_;
  QBListNode* theirs = nullptr;
  QBBlock* block = blocks_;
  // The last block is noted before the walk, because removing blocks changes the ring and its
  // head, which could then no longer mark the end.
  const QBBlock* last = qb_prev(blocks_);
  for (;;) {
    QBBlock* next = qb_next(block);
    const bool done = block == last;
    // Splitting an 11-character block at 5 leaves [0,5) here and moves [5,11), which becomes [0,6)
    // in the tail. At index 0 every block moves, and this paragraph gets a plain one when next
    // asked.
    if (blockStart(block) >= index && !(index > 0 && blockEnd(block) == index)) {
      block->removeFrom(mine);
      block->setRange(narrow(blockStart(block) - index), block->getLength());
      block->appendTo(theirs);
    }
    if (done) break;
    block = next;
  }
  blocks_ = static_cast<QBBlock*>(mine);
  tail->blocks_ = static_cast<QBBlock*>(theirs);
  length_ = index;
  text_.get()[index] = '\0';
  deleteEmptyBlocks();
  tail->deleteEmptyBlocks();
  return tail;
}

bool QBParagraph::join(QBParagraph& other) {
  if (uint64_t{length_} + other.length_ > QB_PARAGRAPH_LIMIT) return false;
  if (!makePlainBlock() || !other.makePlainBlock() || !reserve(uint64_t{length_} + other.length_ + 1)) return false;
  dropLines();
  other.dropLines();
  memcpy(text_.get() + length_, other.getText(), other.length_ + 1);
  QBBlock* block = other.blocks_;
  do {
    // This must run while length_ is still the old length: joining to five characters turns the
    // other's [0,4) into [5,9).
    block->setRange(narrow(blockStart(block) + length_), block->getLength());
    block = qb_next(block);
  } while (block != other.blocks_);
  QBListNode* head = blocks_;
  other.blocks_->appendTo(head);
  blocks_ = static_cast<QBBlock*>(head);
  // The blocks now belong to this paragraph; without this the other's destructor would delete them
  // too.
  other.blocks_ = nullptr;
  length_ += other.length_;
  other.length_ = 0;
  if (other.text_ != nullptr) *other.text_ = '\0';
  deleteEmptyBlocks();
  return true;
}

bool QBParagraph::changeStack(const QBObject* old_stack, QBObject* new_stack) {
  if (blocks_ == nullptr) return true;
  bool ok = true;
  QBBlock* block = blocks_;
  do {
    // The call stands before `&& ok`, so the remaining blocks are still changed after one fails.
    ok = block->changeStack(old_stack, new_stack) && ok;
    block = nextBlock(block);
  } while (block != blocks_);
  dropLines();
  return ok;
}

void QBParagraph::mergeBlocks() {
  if (blocks_ == nullptr) return;
  QBBlock* block = blocks_;
  for (;;) {
    QBBlock* next = qb_next(block);
    if (next == blocks_) break;
    // After a merge the same block is compared with its new neighbour, so a run of equal blocks
    // shrinks to one. The head is never the one removed, because the loop stops when next wraps
    // round to it.
    if (block->sameAttributes(*next)) {
      block->setRange(block->getOffset(), narrow(uint32_t{block->getLength()} + next->getLength()));
      QBListNode* head = blocks_;
      next->removeFrom(head);
      blocks_ = static_cast<QBBlock*>(head);
      delete next;
    } else {
      block = next;
    }
  }
}

void QBParagraph::deleteEmptyBlocks() {
  if (blocks_ == nullptr) return;
  QBBlock* block = blocks_;
  for (;;) {
    QBBlock* next = qb_next(block);
    // Read before the removal, because deleting the head moves blocks_ on to the next block.
    const bool last = next == blocks_;
    // One block is kept even when it is empty, so an empty paragraph keeps its attributes for text
    // typed later.
    if (block->getLength() == 0 && qb_next(blocks_) != blocks_) {
      QBListNode* head = blocks_;
      block->removeFrom(head);
      blocks_ = static_cast<QBBlock*>(head);
      delete block;
    }
    if (last || blocks_ == nullptr) break;
    block = next;
  }
}

// Makes the blocks cover the text in order without overlaps. For ten characters, stored blocks
// [0,4) and [6,20) become [0,4), a plain [4,6) and [6,10); an overlapping [0,5) and [3,8) become
// [0,5) and [5,8).
bool QBParagraph::repairBlocks() {
  if (blocks_ == nullptr) return true;
  uint32_t position = 0;
  QBBlock* block = blocks_;
  const QBBlock* last = qb_prev(blocks_);
  for (;;) {
    QBBlock* next = qb_next(block);
    const bool done = block == last;
    uint32_t start = blockStart(block);
    uint32_t end = blockEnd(block);
    if (start > length_) start = length_;
    if (end > length_) end = length_;
    if (start < position) start = position;
    if (end < start) end = start;
    if (start > position) {
      // A gap becomes a plain block.
      QBBlock* gap = new QBBlock;
      if (gap == nullptr) return false;
      gap->setRange(narrow(position), narrow(start - position));
      block->insertBefore(gap);
      // A gap before the first block becomes the head, since the ring has to start at offset 0.
      if (block == blocks_) blocks_ = gap;
    }
    block->setRange(narrow(start), narrow(end - start));
    position = end;
    if (done) break;
    block = next;
  }
  if (position < length_) {
    QBBlock* rest = new QBBlock;
    if (rest == nullptr) return false;
    rest->setRange(narrow(position), narrow(length_ - position));
    QBListNode* head = blocks_;
    rest->appendTo(head);
    blocks_ = static_cast<QBBlock*>(head);
  }
  return true;
}

QBIOStatus QBParagraph::load(QBStream* stream, const char* version, QBObject* holder) {
  // The stored length tells how many characters there are, NULs among them.
  uint16_t stored = 0;
  QBIOStatus status = io_read_u16(stored, stream);
  if (status != QBIOStatus::kNormal) return status;
  // The count is only peeked at: the string reader needs it again, and it returns no length from
  // which inner NULs could be told from the end.
  if (os_seek_cur(stream, -2) != QBIOStatus::kNormal) return QBIOStatus::kError;
  char* text = nullptr;
  status = io_read_string(text, stream, 2);
  if (status != QBIOStatus::kNormal) return status;
  if (text != nullptr) {
    // The stored count includes the terminator, so 6 means five characters.
    uint32_t count = stored > 0 ? stored - 1u : 0;
    if (count > QB_PARAGRAPH_LIMIT) count = QB_PARAGRAPH_LIMIT;
    // An embedded NUL is a space.
    for (uint32_t i = 0; i < count; ++i) {
      if (text[i] == '\0') text[i] = ' ';
    }
    text[count] = '\0';
    text_.reset(text);
    length_ = count;
    capacity_ = stored;
  }
  for (;;) {
    uint8_t tag = 0;
    status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    // The byte belongs to whatever follows the paragraph, so it is put back for the caller. The
    // blocks are repaired only now, when all of them have been read.
    if (tag != QB_TAG_TEXT_BLOCK)
      return os_seek_cur(stream, -1) == QBIOStatus::kNormal && repairBlocks() ? QBIOStatus::kNormal
                                                                              : QBIOStatus::kError;
    QBBlock* block = new QBBlock;
    if (block == nullptr) return QBIOStatus::kError;
    status = block->load(stream, version, holder);
    if (status != QBIOStatus::kNormal) {
      // This block is not linked yet, so it is freed here; those already in the ring are left to
      // the destructor.
      delete block;
      return status;
    }
    QBListNode* head = blocks_;
    block->appendTo(head);
    blocks_ = static_cast<QBBlock*>(head);
  }
}

QBIOStatus QBParagraph::save(QBStream* stream) {
  mergeBlocks();
  QBIOStatus status = io_write_u8(QB_TAG_PARAGRAPH, stream);
  if (status == QBIOStatus::kNormal) status = io_write_string(text_.get(), stream, 2);
  // Plain text is written without block records, and loading it leaves the ring null.
  if (status != QBIOStatus::kNormal || !hasStyles()) return status;
  const QBBlock* block = blocks_;
  do {
    status = block->save(stream);
    block = qb_next(block);
  } while (status == QBIOStatus::kNormal && block != blocks_);
  return status;
}
