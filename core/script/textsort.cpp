#include "core/script/textsort.h"

#include <cstring>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"

namespace {

// Makes the block hold at least needed bytes, doubling it; false when memory ran out
// or the block would pass the allocator's limit.
bool reserve(QBOwnedText& block, uint64_t& size, uint64_t needed) {
  if (needed <= size) return true;
  uint64_t grown = size * 2 > needed ? size * 2 : needed;
  if (grown < 256) grown = 256;
  if (grown > QB_MAX_ALLOCATION) grown = needed;
  if (grown > QB_MAX_ALLOCATION) return false;
  char* fresh = static_cast<char*>(engine_realloc(block.get(), static_cast<size_t>(grown)));
  if (fresh == nullptr) return false;
  // engine_realloc gave the old block up: the new one takes its place.
  (void)block.release();
  block.reset(fresh);
  size = grown;
  return true;
}

// The number that the leading digits, signs and points of the text make.
double leading_number(const QBString& text) {
  uint32_t n = 0;
  while (n < text.length) {
    const char c = text.sptr[n];
    if ((c < '0' || c > '9') && c != '+' && c != '-' && c != '.') break;
    ++n;
  }
  double number = 0;
  return n != 0 && util_strtonum(QBString(text.sptr, n), number, false) ? number : QB_SORT_NO_NUMBER;
}

// The moment that a date or time text names.
double date_number(const QBExecPoint& settings, const QBString& text) {
  int64_t moment;
  return QBDate::toMoment(settings, text, moment) ? static_cast<double>(moment) : QB_SORT_NO_NUMBER;
}

}  // namespace

QBSortKeys::QBSortKeys(uint64_t count, uint16_t kind, QBExpression* key)
    : capacity_(count), key_(key), kind_(kind) {
  records_.reset(engine_alloc_array<QBSortRecord>(count));
  if (textKeys()) offsets_.reset(engine_alloc_array<uint64_t>(count));
}

bool QBSortKeys::keepText(const QBString& text, bool caseSensitive) {
  if (!reserve(texts_, textsSize_, textsUsed_ + text.length + uint64_t{1})) return false;
  char* to = texts_.get() + textsUsed_;
  if (text.length != 0) memcpy(to, text.sptr, text.length);
  if (!caseSensitive) {
    for (uint32_t i = 0; i < text.length; ++i) {
      if (to[i] >= 'A' && to[i] <= 'Z') to[i] = static_cast<char>(to[i] - 'A' + 'a');
    }
  }
  to[text.length] = '\0';
  offsets_.get()[made_] = textsUsed_;
  textsUsed_ += text.length + uint64_t{1};
  return true;
}

bool QBSortKeys::add(QBExecPoint& ep, const QBString& piece, void* item) {
  if (made_ >= capacity_) return false;
  QBSortRecord& record = records_.get()[made_];
  record.item = item;
  record.text = nullptr;
  record.number = 0;
  QBString text = piece;
  QBExecPoint work;
  if (key_ != nullptr) {
    work.settingsFrom(ep);
    work.text = piece.sptr;
    work.length = piece.length;
    work.kind = QB_VALUE_STRING;
    const uint64_t failed = engine_failed_allocations();
    QBErrorSuppressor quiet;
    bool evaluated = QBeach == nullptr || QBeach->store(work, QBString(), false, false);
    evaluated = evaluated && key_->eval(work) != QBEvalStatus::kError;
    // A key that fails sorts as empty, but not one that ran out of memory: that sort
    // would quietly come out in another order.
    if (!evaluated && engine_failed_allocations() != failed) return false;
    text = QBString();
    if (evaluated && !textKeys() && (work.kind == QB_VALUE_NUMBER || work.kind == QB_VALUE_BOTH)) {
      record.number = work.number;
      ++made_;
      return true;
    }
    if (evaluated && work.kind == QB_VALUE_NUMBER && !work.numberToString()) evaluated = false;
    if (evaluated && (work.kind == QB_VALUE_STRING || work.kind == QB_VALUE_BOTH)) text = work.getString();
  }
  if (textKeys()) {
    if (!keepText(text, ep.caseSensitive)) return false;
  } else {
    record.number = kind_ == QB_SORT_DATETIME ? date_number(ep, text) : leading_number(text);
  }
  ++made_;
  return true;
}

bool QBSortKeys::sort(uint16_t direction) {
  if (textKeys()) {
    // The key block may have moved while it grew: the texts are placed only now.
    for (uint64_t i = 0; i < made_; ++i) records_.get()[i].text = texts_.get() + offsets_.get()[i];
  }
  if (made_ > UINT32_MAX) return false;
  return util_merge_sort(records_.get(), static_cast<uint32_t>(made_), direction, kind_);
}

namespace {

// One piece of the text being sorted.
struct Piece {
  uint32_t start;
  uint32_t length;
};

}  // namespace

bool util_sort_text(QBExecPoint& ep, const QBString& text, bool items, uint16_t direction, uint16_t kind,
                    QBExpression* key, QBExecPoint& out) {
  const char delimiter = items ? ep.itemDelimiter : ep.lineDelimiter;
  // A private copy: the key expression may change whatever the text came from.
  const QBOwnedText owned_copy(text.length != 0 ? static_cast<char*>(engine_malloc(text.length)) : nullptr);
  char* const copy = owned_copy.get();
  if (text.length != 0 && copy == nullptr) return false;
  if (text.length != 0) memcpy(copy, text.sptr, text.length);

  uint64_t count = 1;
  for (const char* at = copy; at != nullptr && at < copy + text.length;) {
    at = static_cast<const char*>(memchr(at, delimiter, static_cast<size_t>(copy + text.length - at)));
    if (at == nullptr) break;
    ++count;
    ++at;
  }
  const QBOwnedBlock<Piece> owned_pieces(engine_alloc_array<Piece>(count));
  Piece* const pieces = owned_pieces.get();
  if (pieces == nullptr) return false;
  uint32_t start = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const char* from = copy + start;
    const void* end = i + 1 < count ? memchr(from, delimiter, text.length - start) : nullptr;
    const uint32_t length = end != nullptr ? static_cast<uint32_t>(static_cast<const char*>(end) - from)
                                           : text.length - start;
    pieces[i] = Piece{start, length};
    start += length + 1;
  }
  // An empty last line is the text's final line end, not a line to sort.
  const uint64_t sorted = !items && pieces[count - 1].length == 0 ? count - 1 : count;

  char* joined = nullptr;
  if (sorted >= 2) {
    QBSortKeys keys(sorted, kind, key);
    if (!keys.ok()) return false;
    for (uint64_t i = 0; i < sorted; ++i) {
      if (!keys.add(ep, QBString(copy + pieces[i].start, pieces[i].length), &pieces[i])) return false;
    }
    if (!keys.sort(direction)) return false;
    joined = out.getBuffer(text.length);
    if (text.length != 0 && joined == nullptr) return false;
    uint64_t length = 0;
    for (uint64_t i = 0; i < sorted; ++i) {
      const Piece& piece = *static_cast<const Piece*>(keys.records()[i].item);
      if (i != 0) joined[length++] = delimiter;
      if (piece.length != 0) memcpy(joined + length, copy + piece.start, piece.length);
      length += piece.length;
    }
    if (sorted != count) joined[length++] = delimiter;
  } else if (text.length != 0) {
    joined = out.getBuffer(text.length);
    if (joined == nullptr) return false;
    memcpy(joined, copy, text.length);
  }
  out.text = joined != nullptr ? joined : "";
  out.length = text.length;
  out.kind = QB_VALUE_STRING;
  return true;
}
