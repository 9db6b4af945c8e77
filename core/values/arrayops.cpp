// Operations on whole arrays: text and back, keys, set operations, element-wise
// arithmetic, matrix extents, transpose and product, iteration and statistics.
#include "core/values/arrayops.h"

#include <cmath>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/numbers.h"
#include "core/base/sort.h"
#include "core/values/variable.h"
#include "platform/os.h"

namespace {


// The empty text, leaving whatever array the exec point holds to it: the array may be
// the very variable that is answering.
void set_empty_text(QBExecPoint& ep) {
  ep.text = ep.buffer;
  ep.length = 0;
  ep.kind = QB_VALUE_STRING;
}

// Makes the block hold at least needed bytes, doubling it; false when memory ran out.
bool reserve(char*& block, uint64_t& size, uint64_t needed) {
  // Doubling keeps the number of reallocations small while combine appends. Near the allocation
  // limit the exact need is tried instead, and block and size change only once the new memory is
  // there.
  if (needed <= size) return true;
  uint64_t grown = size * 2 > needed ? size * 2 : needed;
  if (grown > QB_MAX_ALLOCATION) grown = needed;
  if (grown > QB_MAX_ALLOCATION) return false;
  char* fresh = static_cast<char*>(engine_realloc(block, static_cast<size_t>(grown)));
  if (fresh == nullptr) return false;
  block = fresh;
  size = grown;
  return true;
}

// One element-wise step: a range error is 153 when the operand was 0, else 302.
bool combine_numbers(double x, double y, uint16_t op, double& result) {
  if (util_combine_numbers(op, x, y, result)) return true;
  QBexecerrors.addExec(y == 0 ? QB_EE_DIVISION_BY_ZERO : QB_EE_OVERFLOW, 0, 0);
  return false;
}

}  // namespace

// Computes one operator step and tells whether the result is usable; result is written even when
// false comes back. The caller picks the error to report.
bool util_combine_numbers(uint16_t op, double x, double y, double& result) {
  double tested;
  switch (op) {
    case QB_OPERATOR_POWER:
      // pow reports its range errors, an underflow among them, through errno and the
      // floating-point flags; text conversions before this step may have left a range
      // error of their own, so both are cleared first.
      os_set_error(0);
      result = std::pow(x, y);
      if (std::isfinite(result) && os_get_error() == 0) return true;
      os_set_error(0);
      return false;
    case QB_OPERATOR_MULTIPLY: tested = result = x * y; break;
    case QB_OPERATOR_DIV:
      // The quotient is tested before it is cut: -7 div 2 is -3.5 and gives -3, while a zero
      // divisor makes the quotient infinite or NaN and the step fails.
      tested = x / y;
      result = std::trunc(tested);
      break;
    case QB_OPERATOR_MOD:
      // fmod alone would not show that the quotient overflowed, so the quotient is tested as well.
      // The remainder has the sign of x: -7 mod 3 gives -1.
      tested = x / y;
      result = std::fmod(x, y);
      break;
    case QB_OPERATOR_ADD: tested = result = x + y; break;
    case QB_OPERATOR_SUBTRACT: tested = result = x - y; break;
    default: tested = result = x / y; break;
  }
  // The other steps are single correctly rounded operations: they overflow, divide by
  // zero or become invalid only with a result that is not finite, so finiteness tells
  // it without the floating-point flags (costly to clear at every operator).
  return std::isfinite(tested) && std::isfinite(result);
}

// Adds one value to a running statistic. The final step, such as dividing the sum by the count for
// an average, is left to the caller, and so is setting up the state.
void util_accumulate(uint16_t statistic, QBStatistic& state, double value) {
  switch (statistic) {
    case QB_STATISTIC_AVERAGE:
      state.accumulator += value;
      ++state.count;
      break;
    case QB_STATISTIC_MAX:
      // The count of 0 marks the first value, which is taken whatever the accumulator holds;
      // otherwise a list of negative numbers would lose against a starting 0.
      if (state.count == 0 || value > state.accumulator) state.accumulator = value;
      ++state.count;
      break;
    case QB_STATISTIC_MIN:
      if (state.count == 0 || !(value >= state.accumulator)) state.accumulator = value;
      ++state.count;
      break;
    case QB_STATISTIC_MEDIAN:
      // The median needs all its values at the end, so they are gathered in records that the
      // caller allocates beforehand; values beyond the capacity are dropped.
      if (state.records == nullptr || state.count >= state.capacity) break;
      state.records[state.count].number = value;
      ++state.count;
      break;
    case QB_STATISTIC_STDDEV:
      // state.mean must already hold the average, so this takes a second pass over the values. For
      // 2, 4 and 6 with mean 4 the accumulator reaches 4 + 0 + 4 = 8.
      state.accumulator += (value - state.mean) * (value - state.mean);
      ++state.count;
      break;
    case QB_STATISTIC_SUM: state.accumulator += value; break;
    case QB_STATISTIC_COUNT: ++state.count; break;
    default: break;
  }
}

// Unlinks and destroys the elements for which drop returns true. drop is called before the element
// is touched, so it may still copy from it, but it must not change this array's own table during
// the walk.
template <class Drop>
void QBVariable::removeElementsIf(Drop drop) {
  if (buckets_ == nullptr) return;
  bool removed = false;
  for (uint32_t i = 0; i < table_size_; ++i) {
    // link points at the pointer that leads to the current element, so the head of a chain is
    // removed like any other. After a removal link stays where it is, since it already leads to
    // the next element.
    QBElement** link = &buckets_[i];
    while (*link != nullptr) {
      QBElement* e = *link;
      if (!drop(*e)) {
        link = &e->next;
        continue;
      }
      *link = e->next;
      // key_bytes_ counts each key with one byte more; keysAsLines sizes its buffer by it, so it
      // must follow every removal.
      key_bytes_ -= static_cast<uint64_t>(e->keyLength) + 1;
      QBElement::destroy(e);
      --count_;
      removed = true;
    }
  }
  // A removal may have taken the lowest or highest index, so the extents are dropped. dimensions_
  // of 1 without extents marks them as due for computeExtents; an empty table goes back to 2.
  if (removed) {
    engine_delete(extents_);
    extents_ = nullptr;
    dimensions_ = count_ == 0 ? 2 : 1;
  }
}

// Sets the element at key to a copy of the source's value, making the element if it is not there.
// The bytes are copied, so the source may be destroyed afterwards.
bool QBVariable::insertCopy(const QBString& key, const QBElement& source) {
  QBElement* element = lookupElement(key, false, true);
  if (element == nullptr) return false;
  if (source.kind != QB_VALUE_NUMBER && source.textLength != 0) {
    // An existing buffer is reused when it is large enough. The new one is allocated before the
    // old one is freed, so a failure leaves the old value in place.
    if (element->buffer == nullptr || element->bufferSize < source.textLength) {
      char* fresh = static_cast<char*>(engine_malloc(source.textLength));
      if (fresh == nullptr) return false;
      engine_delete(element->buffer);
      element->buffer = fresh;
      element->bufferSize = source.textLength;
    }
    util_copy_bytes(element->buffer, source.text, source.textLength);
  }
  element->text = element->buffer;
  // An element that is a number alone has no valid text, so its length is set to 0 and its
  // leftover text is not copied.
  element->textLength = source.kind == QB_VALUE_NUMBER ? 0 : source.textLength;
  element->number = source.number;
  element->kind = source.kind;
  return true;
}

// Turns the array into text, with the elements in the order of their keys. Keys a and b holding 1
// and 2 give "a:1,b:2" with ',' and ':', and "1,2" when secondary is NUL. The array stays as it
// was until the whole text is built, so a failure loses nothing.
bool QBVariable::combine(char primary, char secondary) {
  touch();
  if (buckets_ == nullptr) return true;
  char* out = nullptr;
  uint64_t size = 0;
  uint64_t length = 0;
  if (count_ != 0) {
    QBSortRecord* records = engine_alloc_array<QBSortRecord>(count_);
    if (records == nullptr) return false;
    uint32_t n = 0;
    // Keys count with one byte more for the secondary delimiter, texts with 2 and numbers with a
    // flat 66. The 16 added here outweighs what rounding down to a multiple of 16 takes away.
    uint64_t estimate = key_bytes_ + 16;
    for (uint32_t i = 0; i < table_size_; ++i) {
      for (QBElement* e = buckets_[i]; e != nullptr; e = e->next) {
        records[n].text = e->key();
        records[n].item = e;
        ++n;
        estimate += e->kind == QB_VALUE_NUMBER ? 66 : static_cast<uint64_t>(e->textLength) + 2;
      }
    }
    if (!util_merge_sort(records, n, QB_SORT_ASCENDING, QB_SORT_TEXT)) {
      engine_delete(records);
      return false;
    }
    // The estimate holds every text; a number written with six decimals may need
    // more than its share, and the buffer grows for it.
    char* number = nullptr;
    uint32_t numberSize = 0;
    bool ok = reserve(out, size, estimate & ~uint64_t{15});
    for (uint32_t r = 0; r < n && ok; ++r) {
      const QBElement& e = *static_cast<const QBElement*>(records[r].item);
      const char* text = e.text;
      uint64_t textLength = e.kind == QB_VALUE_UNDEFINED ? 0 : e.textLength;
      if (e.kind == QB_VALUE_NUMBER) {
        textLength = util_format_real(number, numberSize, e.number, 0, 6, 6);
        text = number;
        ok = textLength != 0;
      }
      const uint64_t keyLength = secondary != '\0' ? e.keyLength + uint64_t{1} : 0;
      // The 1 is room for the primary delimiter, which is written after each element, the last one
      // included.
      ok = ok && reserve(out, size, length + keyLength + textLength + 1);
      if (!ok) break;
      if (secondary != '\0') {
        util_copy_bytes(out + length, e.key(), e.keyLength);
        out[length + e.keyLength] = secondary;
        length += keyLength;
      }
      util_copy_bytes(out + length, text, textLength);
      length += textLength;
      out[length++] = primary;
    }
    engine_delete(number);
    engine_delete(records);
    if (!ok) {
      engine_delete(out);
      return false;
    }
    --length;  // no delimiter after the last element
  }
  // The records and element texts point into the table, so it may be cleared only now that
  // everything is copied to out.
  clear(true);
  value_.buffer = out;
  value_.bufferSize = static_cast<uint32_t>(size);
  value_.text = out;
  value_.textLength = static_cast<uint32_t>(length);
  value_.kind = QB_VALUE_STRING;
  return true;
}

// Cuts the text at primary into the elements of a new table. With secondary, a part is cut again
// at its first one into key and value; a part without it gets its position as key. "a:1,b" with
// ',' and ':' gives a = 1 and 2 = b. Of parts with the same key the last one wins.
bool QBVariable::split(char primary, char secondary) {
  touch();
  if (value_.kind == QB_VALUE_NUMBER) {
    const uint32_t n = util_format_real(value_.buffer, value_.bufferSize, value_.number, 8, 6, 0);
    if (n == 0) return false;
    value_.text = value_.buffer;
    value_.textLength = n;
    value_.kind = QB_VALUE_BOTH;
  }
  // An array or an undefined value has no text to cut and ends up with an empty table.
  const bool hasText = value_.kind == QB_VALUE_STRING || value_.kind == QB_VALUE_BOTH;
  const char* cursor = hasText ? value_.text : nullptr;
  uint32_t remaining = hasText ? value_.textLength : 0;
  // The parts are gathered apart, so the text stays where it is until the end.
  QBVariable parts;
  if (!parts.makeTable(8)) return false;
  char index[20];
  for (uint64_t number = 1; remaining != 0; ++number) {
    const char* end = cursor;
    uint32_t rest = remaining;
    const uint32_t partLength =
        util_find_char(end, rest, primary) ? static_cast<uint32_t>(end - cursor) : remaining;
    QBString key(index, writeIndex(index, static_cast<int64_t>(number)));
    QBString value(cursor, partLength);
    if (secondary != '\0') {
      const char* at = cursor;
      uint32_t span = partLength;
      if (util_find_char(at, span, secondary)) {
        key = QBString(cursor, static_cast<uint32_t>(at - cursor));
        value = QBString(at + 1, span - 1);
      }
    }
    QBElement* element = parts.lookupElement(key, true, true);
    if (element == nullptr) return false;
    if (element->buffer == nullptr || element->bufferSize < value.length) {
      // Rounds up to a multiple of 16 above the length: 0 and 15 give 16, 16 gives 32. An empty
      // value thus gets a buffer too.
      const uint64_t size = (static_cast<uint64_t>(value.length) + 16) & ~uint64_t{15};
      char* fresh = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
      if (fresh == nullptr) return false;
      engine_delete(element->buffer);
      element->buffer = fresh;
      element->bufferSize = static_cast<uint32_t>(size);
    }
    util_copy_bytes(element->buffer, value.sptr, value.length);
    element->text = element->buffer;
    element->textLength = value.length;
    element->kind = QB_VALUE_STRING;
    // A delimiter at the very end ends the last part: no empty element after it.
    cursor += partLength;
    remaining -= partLength;
    // Steps over the delimiter, when there is one. "x," therefore gives one element, while "x,,"
    // gives two, the second empty.
    if (remaining != 0) {
      ++cursor;
      --remaining;
    }
  }
  // cursor and the parts cut from it point into the old text, so the table is taken over only
  // after the loop. An earlier return leaves the text as it was.
  adoptTable(parts);
  return true;
}

// The keys come in table order, not sorted, with no line feed after the last one.
bool QBVariable::keysAsLines(QBExecPoint& ep) {
  if (buckets_ == nullptr || count_ == 0) {
    set_empty_text(ep);
    return true;
  }
  // key bytes hold every key and one byte more each: the line feeds and a spare.
  char* out = ep.getBuffer(key_bytes_);
  if (out == nullptr) return false;
  uint64_t length = 0;
  bool first = true;
  for (uint32_t i = 0; i < table_size_; ++i) {
    for (const QBElement* e = buckets_[i]; e != nullptr; e = e->next) {
      if (!first) out[length++] = '\n';
      first = false;
      util_copy_bytes(out + length, e->key(), e->keyLength);
      length += e->keyLength;
    }
  }
  ep.text = out;
  ep.length = static_cast<uint32_t>(length);
  ep.kind = QB_VALUE_STRING;
  return true;
}

// Fills in at most n keys and returns how many. The pointers lead into the elements themselves, so
// they hold only until those elements are removed or the table is cleared.
uint32_t QBVariable::listKeys(const char** keys, uint32_t n) const {
  uint32_t listed = 0;
  if (buckets_ == nullptr) return 0;
  for (uint32_t i = 0; i < table_size_ && listed < n; ++i) {
    for (const QBElement* e = buckets_[i]; e != nullptr && listed < n; e = e->next) {
      keys[listed++] = e->key();
    }
  }
  return listed;
}

// Gives one "low,high" line per dimension: keys from 1,1 to 3,2 give "1,3" and "1,2". An array
// without extents gives the empty text set at the start.
bool QBVariable::extentsAsLines(QBExecPoint& ep) {
  set_empty_text(ep);
  computeExtents();
  if (extents_ == nullptr) return true;
  // Each line is at most two 6-character indexes, a comma and a line feed.
  char* out = ep.getBuffer(static_cast<uint64_t>(dimensions_) * 14);
  if (out == nullptr) return false;
  uint32_t length = 0;
  for (uint8_t d = 0; d < dimensions_; ++d) {
    if (d != 0) out[length++] = '\n';
    length += writeIndex(out + length, extents_[d].low);
    out[length++] = ',';
    length += writeIndex(out + length, extents_[d].high);
  }
  ep.text = out;
  ep.length = length;
  ep.kind = QB_VALUE_STRING;
  return true;
}

// Rebuilds the extents from the keys when they are marked as due (dimensions_ 1 and no extents);
// otherwise it returns at once, so it is cheap to call before each use of them.
void QBVariable::computeExtents() {
  if (dimensions_ != 1 || extents_ != nullptr || buckets_ == nullptr) return;
  // 2 is the state of an empty table, from which tracking starts with the first key.
  dimensions_ = 2;
  for (uint32_t i = 0; i < table_size_; ++i) {
    for (const QBElement* e = buckets_[i]; e != nullptr; e = e->next) {
      trackExtents(e->getKey());
      // Tracking has given up on these keys, and the remaining ones cannot change that.
      if (extents_ == nullptr && dimensions_ == 0) return;
    }
  }
}

// Both ends count: low 1 and high 3 give 3. Without extents, or for a dimension the keys lack, the
// size is 0.
uint32_t QBVariable::extentSize(uint8_t dimension) const {
  if (extents_ == nullptr || dimension >= dimensions_) return 0;
  return static_cast<uint32_t>(extents_[dimension].high - extents_[dimension].low + 1);
}

bool QBVariable::isSparse() const {
  if (extents_ == nullptr) return true;
  // Wide arithmetic: 256 x 256 is 65,536 elements, not 0.
  uint64_t product = 1;
  for (uint8_t d = 0; d < dimensions_; ++d) {
    product *= extentSize(d);
    // Leaving here also keeps the product from overflowing, since it is at most count_ before the
    // next factor. Extents of 3 by 2 with 5 elements make 6 > 5: a place is empty.
    if (product > count_) return true;
  }
  return product != count_;
}

// The extents must be computed first, since isSparse takes missing ones as sparse. A gapless list
// with one index per key passes too.
bool QBVariable::isMatrix() {
  computeExtents();
  return buckets_ != nullptr && extents_ != nullptr && !isSparse();
}

// Steps through the elements. Start with cursor 0 and previous null, then pass the same cursor and
// the element last returned, which must still be in the table.
QBElement* QBVariable::nextElement(uint32_t& cursor, QBElement* previous, bool ordered) {
  if (buckets_ == nullptr) return nullptr;
  // Here cursor is the distance from the lowest index: with low 1, cursor 0 looks up key "1".
  // Extents are not computed here, so without them the walk falls back to table order.
  if (ordered && extents_ != nullptr && dimensions_ == 1) {
    const int64_t index = extents_[0].low + static_cast<int64_t>(cursor);
    if (index > extents_[0].high) return nullptr;
    char key[20];
    const uint32_t length = writeIndex(key, index);
    ++cursor;
    return lookupElement(QBString(key, length), false, false);
  }
  // Here cursor is the next bucket to visit, and previous carries the place within the current
  // chain.
  if (previous != nullptr && previous->next != nullptr) return previous->next;
  while (cursor < table_size_) {
    QBElement* e = buckets_[cursor++];
    if (e != nullptr) return e;
  }
  return nullptr;
}

// Keeps the elements whose keys other has too, with this array's values. The stored hash is passed
// on, which saves hashing each key again.
void QBVariable::intersect(const QBVariable& other) {
  if (&other == this) return;
  removeElementsIf([&other](const QBElement& e) {
    return other.findElement(e.getKey(), e.hash, false) == nullptr;
  });
}

// Adds the elements whose keys are missing here; where both arrays have a key, this array's value
// stays. When memory runs out, those added so far remain.
bool QBVariable::unionWith(const QBVariable& other) {
  if (&other == this || other.buckets_ == nullptr) return true;
  if (buckets_ == nullptr) {
    if (!copyTable(other)) return false;
    value_.kind = QB_VALUE_ARRAY;
    return true;
  }
  for (uint32_t i = 0; i < other.table_size_; ++i) {
    for (const QBElement* e = other.buckets_[i]; e != nullptr; e = e->next) {
      if (lookupElement(e->getKey(), false, false) != nullptr) continue;
      if (!insertCopy(e->getKey(), *e)) return false;
    }
  }
  return true;
}

// Applies the operator to the elements in place, with an array or a single value as right operand.
// A failure stops at once and leaves the elements before it changed.
bool QBVariable::applyOperator(QBExecPoint& operand, uint16_t operatorId) {
  os_set_error(0);
  if (operand.kind == QB_VALUE_ARRAY) {
    QBVariable* other = operand.array;
    if (other == nullptr || other->buckets_ == nullptr) return true;
    for (uint32_t i = 0; i < other->table_size_; ++i) {
      for (QBElement* o = other->buckets_[i]; o != nullptr; o = o->next) {
        QBElement* e = lookupElement(o->getKey(), false, false);
        // Each key of the operand must exist here, while elements found only here are left alone:
        // a = 6, b = 8 minus an array with a = 2 gives a = 4, b = 8.
        if (e == nullptr || !elementToNumber(*e) || !elementToNumber(*o)) return false;
        double result;
        if (!combine_numbers(e->number, o->number, operatorId, result)) return false;
        e->number = result;
        // With the kind set to number alone, the element's old text no longer counts.
        e->kind = QB_VALUE_NUMBER;
      }
    }
    return true;
  }
  // The operand is converted once, ahead of the loop, so a text that is no number fails before any
  // element is changed.
  if (operand.kind == QB_VALUE_STRING && !operand.stringToNumber()) return false;
  if (operand.kind == QB_VALUE_UNDEFINED || buckets_ == nullptr) return true;
  for (uint32_t i = 0; i < table_size_; ++i) {
    for (QBElement* e = buckets_[i]; e != nullptr; e = e->next) {
      if (!elementToNumber(*e)) return false;
      double result;
      if (!combine_numbers(e->number, operand.number, operatorId, result)) return false;
      e->number = result;
      e->kind = QB_VALUE_NUMBER;
    }
  }
  return true;
}

// Feeds each element to util_accumulate. One that is not a number ends the walk with false, and
// the state then covers just the elements before it.
bool QBVariable::accumulate(uint16_t statistic, QBStatistic& state) {
  if (buckets_ == nullptr) return true;
  for (uint32_t i = 0; i < table_size_; ++i) {
    for (QBElement* e = buckets_[i]; e != nullptr; e = e->next) {
      if (!elementToNumber(*e)) return false;
      util_accumulate(statistic, state, e->number);
    }
  }
  return true;
}

// Writes a key such as "3,12" and returns its length, here 4. Callers pass 44 bytes, enough for
// two 20-character indexes and the comma.
uint32_t QBVariable::writeMatrixKey(char* out, int64_t first, int64_t second) {
  uint32_t length = writeIndex(out, first);
  out[length++] = ',';
  return length + writeIndex(out + length, second);
}

// Makes this array the transpose of source, which must have two dimensions and no empty place;
// otherwise false is returned before anything is changed.
bool QBVariable::transpose(QBVariable& source) {
  source.computeExtents();
  if (source.extents_ == nullptr || source.dimensions_ != 2 || source.isSparse()) return false;
  // Clearing this array would destroy the source before it is read, so the result is built apart
  // and then taken over.
  if (&source == this) {
    QBVariable result;
    const bool ok = result.transpose(source);
    adoptTable(result);
    return ok;
  }
  clear(true);
  if (!makeTable(source.count_)) return false;
  value_.kind = QB_VALUE_ARRAY;
  const QBExtent rows = source.extents_[0];
  const QBExtent columns = source.extents_[1];
  char key[44];
  // Columns are the outer loop so that the new keys are made row by row. The element at 2,3 is
  // stored at 3,2.
  for (int32_t j = columns.low; j <= columns.high; ++j) {
    for (int32_t i = rows.low; i <= rows.high; ++i) {
      const QBElement* element =
          source.lookupElement(QBString(key, writeMatrixKey(key, i, j)), false, false);
      if (element == nullptr) return false;
      // The key buffer is written again here, which is fine because the lookup above is over and
      // element does not depend on it.
      if (!insertCopy(QBString(key, writeMatrixKey(key, j, i)), *element)) return false;
    }
  }
  return true;
}

// Sets this array to the product a x b. A 2 by 3 and a 3 by 2 matrix give 2 x 2 = 4 elements; the
// checks before the clear leave this array alone when the shapes do not fit.
bool QBVariable::matrixMultiply(QBVariable& a, QBVariable& b) {
  a.computeExtents();
  b.computeExtents();
  if (a.extents_ == nullptr || a.dimensions_ != 2 || b.extents_ == nullptr || b.dimensions_ != 2 ||
      a.extentSize(1) != b.extentSize(0) || a.isSparse() || b.isSparse()) {
    return false;
  }
  // As in transpose, an operand that is also the target must survive until the product is
  // complete.
  if (&a == this || &b == this) {
    QBVariable result;
    const bool ok = result.matrixMultiply(a, b);
    adoptTable(result);
    return ok;
  }
  clear(true);
  if (!makeTable(static_cast<uint64_t>(a.extentSize(0)) * b.extentSize(1))) return false;
  value_.kind = QB_VALUE_ARRAY;
  const QBExtent rows = a.extents_[0];
  const QBExtent inner = a.extents_[1];
  const QBExtent columns = b.extents_[1];
  char key[44];
  for (int32_t i = rows.low; i <= rows.high; ++i) {
    for (int32_t j = columns.low; j <= columns.high; ++j) {
      QBElement* product = lookupElement(QBString(key, writeMatrixKey(key, i, j)), false, true);
      if (product == nullptr) return false;
      product->kind = QB_VALUE_NUMBER;
      // The element serves as the running sum, so it must start at 0. A row of 1, 2 and a column
      // of 3, 4 give 3 + 8 = 11.
      product->number = 0;
      for (int32_t k = inner.low; k <= inner.high; ++k) {
        QBElement* x = a.lookupElement(QBString(key, writeMatrixKey(key, i, k)), false, false);
        QBElement* y = b.lookupElement(QBString(key, writeMatrixKey(key, k, j)), false, false);
        // b's rows are looked up by a's column indexes, so equal sizes are not enough: columns 1
        // to 3 against rows 0 to 2 find no element and give false.
        if (x == nullptr || y == nullptr || !elementToNumber(*x) || !elementToNumber(*y)) {
          return false;
        }
        product->number += y->number * x->number;
      }
    }
  }
  return true;
}

// Moves elements with keys like "tools[size]" into other variables of the list: that one becomes
// element "size" of the variable "tools". Keys without such brackets stay here.
bool QBVariable::splitSetKeys() {
  bool ok = true;
  removeElementsIf([this, &ok](const QBElement& e) {
    const char* key = e.key();
    const char* open = static_cast<const char*>(memchr(key, '[', e.keyLength));
    if (open == nullptr) return false;
    const char* close = nullptr;
    // Searches backwards for the last ']', so "a[b[1]]" gives the inner key "b[1]". Anything after
    // that bracket is dropped, and "a[]" gives an empty inner key.
    for (const char* c = key + e.keyLength; c > open + 1;) {
      if (*--c == ']') {
        close = c;
        break;
      }
    }
    if (close == nullptr) return false;
    const QBString set_name(key, static_cast<uint32_t>(open - key));
    const QBString inner(open + 1, static_cast<uint32_t>(close - open - 1));
    QBVariable* set = next_;
    while (set != nullptr && !util_equal_nocase(set->getName(), set_name)) set = set->next_;
    if (set == nullptr) {
      set = new QBVariable;
      if (set == nullptr || !set->copyName(set_name)) {
        delete set;
        ok = false;
        return false;
      }
      // Linked in right after this variable, the new set is found by the search above for the next
      // key of the same name.
      set->next_ = next_;
      next_ = set;
    }
    if (!set->ensureTable() || !set->insertCopy(inner, e)) {
      // Returning false keeps the element here, so nothing is lost when memory runs out; the walk
      // goes on with the others.
      ok = false;
      return false;
    }
    return true;
  });
  return ok;
}

// Makes sure there is a table to insert into. A text or number held so far is cleared, while an
// existing table keeps its elements.
bool QBVariable::ensureTable() {
  if (buckets_ == nullptr) {
    if (value_.kind != QB_VALUE_ARRAY) clear(true);
    if (!makeTable(8)) return false;
  }
  value_.kind = QB_VALUE_ARRAY;
  return true;
}

// The source element only borrows the caller's text; insertCopy makes the copy that the array
// keeps.
bool QBVariable::setElement(const QBString& key, const QBString& text) {
  if (!ensureTable()) return false;
  QBElement source;
  source.kind = QB_VALUE_STRING;
  source.text = text.sptr;
  source.textLength = text.length;
  return insertCopy(key, source);
}
