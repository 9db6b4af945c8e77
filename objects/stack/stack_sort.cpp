// Sorting the cards of a stack by a key evaluated on each card.
#include <cstring>
#include <memory>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/sort.h"
#include "core/script/expression.h"
#include "core/script/handlercall.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_find_walk.h"

namespace {

// The sort records and the key texts they point to, freed together.
class SortKeys {
 public:
  explicit SortKeys(uint32_t count) : count_(count) {
    records_ = engine_alloc_array<QBSortRecord>(count);
    texts_ = engine_alloc_array<char*>(count);
    if (texts_ != nullptr) memset(texts_, 0, count * sizeof(char*));
  }
  ~SortKeys() {
    for (uint32_t i = 0; texts_ != nullptr && i < count_; ++i) engine_delete(texts_[i]);
    engine_delete(texts_);
    engine_delete(records_);
  }
  SortKeys(const SortKeys&) = delete;
  SortKeys& operator=(const SortKeys&) = delete;

  bool ok() const { return records_ != nullptr && texts_ != nullptr; }
  QBSortRecord* records() { return records_; }
  // Keeps a copy of the text as the key of record i, lower-cased unless the case
  // counts; false when memory ran out.
  bool setText(uint32_t i, const QBString& text, bool caseSensitive) {
    char* copy = static_cast<char*>(engine_malloc(static_cast<size_t>(text.length) + 1));
    if (copy == nullptr) return false;
    if (text.length != 0) memcpy(copy, text.sptr, text.length);
    copy[text.length] = '\0';
    if (!caseSensitive) {
      for (uint32_t c = 0; c < text.length; ++c) copy[c] = static_cast<char>(qb_tolower(static_cast<unsigned char>(copy[c])));
    }
    texts_[i] = copy;
    records_[i].text = copy;
    return true;
  }

 private:
  uint32_t count_;
  QBSortRecord* records_ = nullptr;  // owned
  char** texts_ = nullptr;           // owned, each text owned
};

bool is_number_kind(uint16_t kind) { return kind == QB_SORT_NUMERIC || kind == QB_SORT_DATETIME; }

// The key's number: the value itself, or its text read as a number; the lowest
// value for a text that is none.
double key_number(const QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH) return ep.number;
  double number = 0;
  return util_strtonum(ep.getString(), number, false) ? number : QB_SORT_NO_NUMBER;
}

// A dateTime key: the moment that the value's date or time text names.
double key_moment(const QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH) return ep.number;
  int64_t moment;
  return QBDate::toMoment(ep, ep.getString(), moment) ? static_cast<double>(moment) : QB_SORT_NO_NUMBER;
}

// Memory ran out for the keys or the sort: the cards stay in their order.
bool out_of_memory_failure() {
  QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, 0, 0);
  return false;
}

}  // namespace

bool QBStack::sortCards(QBExecPoint& ep, uint16_t direction, uint16_t kind, QBExpression* key, bool markedOnly) {
  if (key == nullptr) return false;
  if (cards_ == nullptr || current_card_ == nullptr) return true;
  const auto count = static_cast<uint32_t>(qb_ring_length(cards_));
  SortKeys keys(count);
  if (!keys.ok()) return out_of_memory_failure();
  bool complete = true;
  bool out_of_memory = false;
  {
    QBSavedGlobal<QBObject*> default_stack(QBdefaultstack, this);
    QBErrorSuppressor quiet;
    QBCardWalk walk(*this);
    const uint32_t changes = card_changes_;
    QBCard* card = current_card_;
    for (uint32_t i = 0; i < count; ++i) {
      current_card_ = card;
      QBSortRecord& record = keys.records()[i];
      record.item = card;
      const uint64_t failed = engine_failed_allocations();
      const bool evaluated = (!markedOnly || card->isMarked()) && key->eval(ep) != QBEvalStatus::kError;
      // A key that failed because memory ran out is no key that sorts lowest.
      if (!evaluated && engine_failed_allocations() != failed) {
        out_of_memory = true;
        break;
      }
      if (is_number_kind(kind)) {
        // A key that is no number (no date) sorts lowest.
        if (!evaluated) {
          record.number = QB_SORT_NO_NUMBER;
        } else {
          record.number = kind == QB_SORT_DATETIME ? key_moment(ep) : key_number(ep);
        }
        record.text = nullptr;
      } else {
        QBString text;
        if (evaluated && (ep.kind != QB_VALUE_NUMBER || ep.numberToString())) text = ep.getString();
        if (!keys.setText(i, text, ep.caseSensitive)) {
          out_of_memory = true;
          break;
        }
      }
      // A script that changed the cards leaves them as they were.
      if (card_changes_ != changes) {
        complete = false;
        break;
      }
      card = qb_next(card);
    }
  }
  if (out_of_memory || (complete && count >= 2 && !util_merge_sort(keys.records(), count, direction, kind))) {
    return out_of_memory_failure();
  }
  if (!complete) return true;
  ++card_changes_;
  QBListNode* ring = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    auto* card = static_cast<QBCard*>(keys.records()[i].item);
    QBListNode* old_ring = cards_;
    card->removeFrom(old_ring);
    cards_ = static_cast<QBCard*>(old_ring);
    card->appendTo(ring);
  }
  cards_ = static_cast<QBCard*>(ring);
  QBSavedGlobal<QBObject*> default_stack(QBdefaultstack, this);
  goCard(cards_, true, false);
  updateTitle();
  return true;
}
