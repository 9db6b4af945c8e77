// Sorting the lines or items of a text, and the sort keys that it shares with the
// field's own sort of its paragraphs. Everything a sort holds is its own, so that a
// key expression may itself run a sort.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/base/sort.h"

class QBExecPoint;
class QBExpression;

// The keys of `count` sort records, made one after another from the pieces being
// sorted. Key texts are kept in one block owned here and freed with it.
class QBSortKeys {
 public:
  // kind and direction as the sort keyword table numbers them; key is the "by"
  // expression or null (borrowed).
  QBSortKeys(uint64_t count, uint16_t kind, QBExpression* key);
  QBSortKeys(const QBSortKeys&) = delete;
  QBSortKeys& operator=(const QBSortKeys&) = delete;

  // False when the records could not be had (too many, or memory ran out).
  bool ok() const { return records_ != nullptr && (offsets_ != nullptr || !textKeys()); }
  // Makes the key of the next record from the piece, which item stands for. With a
  // key expression the piece goes into the global each and the expression's value
  // (errors suppressed; a failure is the empty text) is the key. Numeric keys are the
  // leading digits, signs and points of the text read as a number; dateTime keys are
  // the moment the text names. A text that gives no number sorts lowest. Text keys
  // are the text, its capitals made small unless ep's caseSensitive is set. False
  // when memory ran out.
  bool add(QBExecPoint& ep, const QBString& piece, void* item);
  // Sorts the records made so far, stable; false when memory ran out.
  bool sort(uint16_t direction);
  QBSortRecord* records() { return records_.get(); }
  uint64_t count() const { return made_; }

 private:
  bool textKeys() const { return kind_ == QB_SORT_TEXT || kind_ == QB_SORT_INTERNATIONAL; }
  bool keepText(const QBString& text, bool caseSensitive);

  QBOwnedBlock<QBSortRecord> records_;
  QBOwnedBlock<uint64_t> offsets_;  // where each record's key text starts in texts_
  QBOwnedText texts_;               // the key texts, each NUL-terminated
  uint64_t textsSize_ = 0;
  uint64_t textsUsed_ = 0;
  uint64_t capacity_;
  uint64_t made_ = 0;
  QBExpression* key_;  // borrowed: the "by" expression, or null
  uint16_t kind_;
};

// Sorts the lines (cut at ep's line delimiter) or the items (at its item delimiter)
// of text and leaves the result in out as text. A last line that is empty stays last;
// every item counts, an empty one too. The text is copied first, so it may be the
// value of a variable that the key expression changes. False when memory ran out.
bool util_sort_text(QBExecPoint& ep, const QBString& text, bool items, uint16_t direction, uint16_t kind,
                    QBExpression* key, QBExecPoint& out);
