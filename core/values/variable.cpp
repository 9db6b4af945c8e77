#include "core/values/variable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/numbers.h"
#include "platform/env.h"

uint64_t QBvariablestamp = 0;

QBElement* QBElement::create(uint32_t keyLength) {
  void* block = engine_malloc(sizeof(QBElement) + static_cast<size_t>(keyLength) + 1);
  if (block == nullptr) return nullptr;
  QBElement* element = new (block) QBElement;
  element->keyLength = keyLength;
  element->key()[keyLength] = '\0';
  return element;
}

void QBElement::destroy(QBElement* element) {
  engine_delete(element->buffer);
  element->~QBElement();
  engine_delete(element);
}

namespace {

// The largest table: doubling stops here and the chains just grow longer.
constexpr uint32_t kMaxTableSize = 1u << 30;
// The largest text a value may hold; leaves room for the rounding of buffer sizes.
constexpr uint64_t kMaxTextLength = UINT32_MAX - 32;
// Appending doubles a buffer while the doubling adds at most this much.
constexpr uint64_t kMaxAppendGrowth = 262140;

// The buffer size for a text of `length` bytes: past the length to a multiple of 16
// and, when appending outgrows a buffer, doubled while small; a larger buffer grows
// by half its size, so that a long text built a piece at a time costs linear time
// without the memory of a doubling.
uint64_t buffer_size_for(uint64_t length, bool growing) {
  uint64_t size = (length + 16) & ~uint64_t{15};
  if (growing) size += size < kMaxAppendGrowth ? size : std::max(kMaxAppendGrowth, size / 2);
  if (size > UINT32_MAX) size = UINT32_MAX & ~uint64_t{15};
  return size;
}

// Room for `size` bytes in the element's buffer with its first `kept` text bytes at
// the start: the buffer grows where it is when the kept text starts it (a large one
// without a copy), else the kept text moves to a new block. `source`, a text about to
// be written after the kept bytes, is found again when it lay in a buffer that moved
// ('put v after v'). A block given up comes back in `retired`, to be freed once
// `source` is copied. False when memory ran out (nothing changed).
bool grow_text(QBElement& target, uint64_t kept, uint64_t size, const char*& source, char*& retired) {
  retired = nullptr;
  char* buffer = target.buffer;
  if (kept != 0 && buffer != nullptr && target.text == buffer) {
    const auto start = reinterpret_cast<uintptr_t>(buffer);
    const auto from = reinterpret_cast<uintptr_t>(source);
    const bool own = from >= start && from - start < target.bufferSize;
    char* grown = static_cast<char*>(engine_realloc(buffer, static_cast<size_t>(size)));
    if (grown == nullptr) return false;
    if (own) source = grown + (from - start);
    target.buffer = grown;
  } else {
    char* fresh = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
    if (fresh == nullptr) return false;
    util_copy_bytes(fresh, target.text, kept);
    retired = buffer;
    target.buffer = fresh;
  }
  target.bufferSize = static_cast<uint32_t>(size);
  return true;
}

QBElement* new_element(const QBString& key, uint32_t hash) {
  QBElement* element = QBElement::create(key.length);
  if (element == nullptr) return nullptr;
  element->hash = hash;
  util_copy_bytes(element->key(), key.sptr, key.length);
  return element;
}

bool keys_match(const QBElement& element, const QBString& key, uint32_t hash, bool caseSensitive) {
  if (element.hash != hash || element.keyLength != key.length) return false;
  if (key.length == 0) return true;
  if (caseSensitive) return memcmp(element.key(), key.sptr, key.length) == 0;
  return util_compare_nocase(element.key(), key.sptr, key.length) == 0;
}

uint32_t power_of_two_at_least(uint64_t size) {
  uint32_t buckets = 8;
  while (buckets < size && buckets < kMaxTableSize) buckets <<= 1;
  return buckets;
}

// A NUL-terminated copy of text for the host system, which takes text up to its first
// zero byte.
char* host_copy(const char* text, uint32_t length) {
  const void* nul = length != 0 ? memchr(text, '\0', length) : nullptr;
  if (nul != nullptr) length = static_cast<uint32_t>(static_cast<const char*>(nul) - text);
  char* copy = static_cast<char*>(engine_malloc(static_cast<size_t>(length) + 1));
  if (copy == nullptr) return nullptr;
  util_copy_bytes(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// The element's number becomes its text too (kind 3), formatted as format says.
bool number_to_text(QBElement& target, uint16_t width, uint16_t decimals, uint16_t forced) {
  const uint32_t length =
      util_format_real(target.buffer, target.bufferSize, target.number, width, decimals, forced);
  if (length == 0) return false;
  target.text = target.buffer;
  target.textLength = length;
  target.kind = QB_VALUE_BOTH;
  return true;
}

}  // namespace

std::unique_ptr<QBVariable> QBVariable::withText(const QBString& name, const QBString& value) {
  std::unique_ptr<QBVariable> variable(new QBVariable(name));
  if (variable == nullptr || (value.length != 0 && !variable->setString(value))) return nullptr;
  return variable;
}

QBVariable::~QBVariable() { clear(true); }

bool QBVariable::copyName(const QBString& name) {
  char* copy = static_cast<char*>(engine_malloc(static_cast<size_t>(name.length) + 1));
  if (copy == nullptr) return false;
  util_copy_bytes(copy, name.sptr, name.length);
  copy[name.length] = '\0';
  owned_name_.reset(copy);
  name_ = QBString(copy, name.length);
  environment_ = environmentName(name_);
  return true;
}

bool QBVariable::copyCtor(const QBVariable& source) {
  if (source.owned_name_ != nullptr) {
    if (!copyName(source.name_)) return false;
  } else {
    name_ = source.name_;
    environment_ = source.environment_;
  }
  value_.kind = source.value_.kind;
  return copyTable(source);
}

uint32_t QBVariable::hashKey(const QBString& key) {
  uint32_t h = 0;
  for (uint32_t i = 0; i < key.length; ++i) {
    h = h * 9 + qb_fold(static_cast<unsigned char>(key.sptr[i]));
  }
  return h;
}

QBElement* QBVariable::findElement(const QBString& key, uint32_t hash, bool caseSensitive) const {
  if (buckets_ == nullptr) return nullptr;
  for (QBElement* e = buckets_[hash & (table_size_ - 1)]; e != nullptr; e = e->next) {
    if (keys_match(*e, key, hash, caseSensitive)) return e;
  }
  return nullptr;
}

QBElement* QBVariable::lookupElement(const QBString& key, bool caseSensitive, bool insert) {
  if (buckets_ == nullptr) return nullptr;
  const uint32_t hash = hashKey(key);
  if (QBElement* found = findElement(key, hash, caseSensitive)) return found;
  if (!insert) return nullptr;
  QBElement* element = new_element(key, hash);
  if (element == nullptr) return nullptr;
  if (count_ > table_size_) growTable();
  ++count_;
  QBElement*& head = buckets_[hash & (table_size_ - 1)];
  element->next = head;
  head = element;
  key_bytes_ += static_cast<uint64_t>(key.length) + 1;
  trackExtents(key);
  return element;
}

bool QBVariable::makeTable(uint64_t size) {
  const uint32_t buckets = power_of_two_at_least(size);
  QBElement** table = engine_alloc_array<QBElement*>(buckets);
  if (table == nullptr) return false;
  memset(table, 0, sizeof(QBElement*) * buckets);
  freeTable();
  engine_delete(extents_);
  extents_ = nullptr;
  buckets_ = table;
  table_size_ = buckets;
  count_ = 0;
  key_bytes_ = 0;
  dimensions_ = 2;
  return true;
}

void QBVariable::growTable() {
  if (buckets_ == nullptr || table_size_ >= kMaxTableSize) return;
  const uint32_t size = table_size_ * 2;
  QBElement** table = engine_alloc_array<QBElement*>(size);
  if (table == nullptr) return;
  memset(table, 0, sizeof(QBElement*) * size);
  for (uint32_t i = 0; i < table_size_; ++i) {
    QBElement* e = buckets_[i];
    while (e != nullptr) {
      QBElement* next = e->next;
      QBElement*& head = table[e->hash & (size - 1)];
      e->next = head;
      head = e;
      e = next;
    }
  }
  engine_delete(buckets_);
  buckets_ = table;
  table_size_ = size;
}

void QBVariable::adoptTable(QBVariable& other) {
  if (&other == this) return;
  clear(true);
  buckets_ = other.buckets_;
  table_size_ = other.table_size_;
  count_ = other.count_;
  key_bytes_ = other.key_bytes_;
  dimensions_ = other.dimensions_;
  extents_ = other.extents_;
  value_.kind = QB_VALUE_ARRAY;
  other.buckets_ = nullptr;
  other.table_size_ = 0;
  other.count_ = 0;
  other.key_bytes_ = 0;
  other.dimensions_ = 0;
  other.extents_ = nullptr;
}

bool QBVariable::copyTable(const QBVariable& other) {
  if (&other == this) return true;
  freeTable();
  dropExtents();
  if (other.buckets_ == nullptr) return true;
  QBElement** table = engine_alloc_array<QBElement*>(other.table_size_);
  QBExtent* extents = nullptr;
  if (other.extents_ != nullptr) extents = engine_alloc_array<QBExtent>(other.dimensions_);
  if (table == nullptr || (other.extents_ != nullptr && extents == nullptr)) {
    engine_delete(table);
    engine_delete(extents);
    return false;
  }
  memset(table, 0, sizeof(QBElement*) * other.table_size_);
  buckets_ = table;
  table_size_ = other.table_size_;
  count_ = other.count_;
  key_bytes_ = other.key_bytes_;
  dimensions_ = other.dimensions_;
  if (extents != nullptr) {
    memcpy(extents, other.extents_, sizeof(QBExtent) * other.dimensions_);
    extents_ = extents;
  }
  for (uint32_t i = 0; i < other.table_size_; ++i) {
    for (const QBElement* source = other.buckets_[i]; source != nullptr; source = source->next) {
      QBElement* element = new_element(source->getKey(), source->hash);
      if (element != nullptr && source->kind != QB_VALUE_NUMBER && source->buffer != nullptr) {
        const uint32_t size =
            source->bufferSize > source->textLength ? source->bufferSize : source->textLength;
        element->buffer = static_cast<char*>(engine_malloc(size));
        if (element->buffer == nullptr) {
          QBElement::destroy(element);
          element = nullptr;
        } else {
          element->bufferSize = size;
          util_copy_bytes(element->buffer, source->text, source->textLength);
          element->text = element->buffer;
          element->textLength = source->textLength;
        }
      }
      if (element == nullptr) {
        freeTable();
        dropExtents();
        return false;
      }
      element->kind = source->kind;
      element->number = source->number;
      element->next = table[i];
      table[i] = element;
    }
  }
  return true;
}

void QBVariable::freeTable() {
  if (buckets_ != nullptr) {
    for (uint32_t i = 0; i < table_size_; ++i) {
      QBElement* e = buckets_[i];
      while (e != nullptr) {
        QBElement* next = e->next;
        QBElement::destroy(e);
        e = next;
      }
    }
    engine_delete(buckets_);
  }
  buckets_ = nullptr;
  table_size_ = 0;
  count_ = 0;
  key_bytes_ = 0;
}

void QBVariable::dropExtents() {
  engine_delete(extents_);
  extents_ = nullptr;
  dimensions_ = 0;
}

void QBVariable::clearAll(bool freeBuffer) {
  touch();
  freeTable();
  if (extents_ != nullptr) engine_delete(extents_);
  extents_ = nullptr;
  dimensions_ = 0;
  value_.kind = QB_VALUE_UNDEFINED;
  if (freeBuffer) {
    engine_delete(value_.buffer);
    value_.buffer = nullptr;
    value_.bufferSize = 0;
  }
  value_.text = value_.buffer;
  value_.textLength = 0;
}

uint32_t QBVariable::writeIndex(char* out, int64_t value) {
  char digits[20];
  uint32_t n = 0;
  const bool negative = value < 0;
  uint64_t v = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  uint32_t length = 0;
  if (negative) out[length++] = '-';
  while (n != 0) out[length++] = digits[--n];
  return length;
}

void QBVariable::trackExtents(const QBString& key) {
  if (extents_ == nullptr && dimensions_ != 2) return;
  uint32_t parts = 1;
  for (uint32_t i = 0; i < key.length; ++i) {
    if (key.sptr[i] == ',') ++parts;
  }
  const bool first = extents_ == nullptr;
  if (first) {
    dimensions_ = 0;
    if (parts > UINT8_MAX) return;
    extents_ = engine_alloc_array<QBExtent>(parts);
    if (extents_ == nullptr) return;
  } else if (parts != dimensions_) {
    dropExtents();
    return;
  }
  const char* part = key.sptr;
  uint32_t remaining = key.length;
  for (uint32_t d = 0; d < parts; ++d) {
    uint32_t length = remaining;
    const char* cursor = part;
    if (util_find_char(cursor, length, ',')) length = static_cast<uint32_t>(cursor - part);
    // Only the plain decimal form counts as an index ("1" but not "01", "1.0" or
    // " 1"), so that a dense matrix finds every element by its written index.
    int16_t index = 0;
    char written[20];
    if (!util_parse_int16(QBString(part, length), index) || writeIndex(written, index) != length ||
        memcmp(written, part, length) != 0) {
      dropExtents();
      return;
    }
    QBExtent& extent = extents_[d];
    if (first) {
      extent.low = extent.high = index;
    } else {
      if (index > extent.high) extent.high = index;
      if (index < extent.low) extent.low = index;
    }
    part += length;
    remaining -= length;
    if (remaining != 0) {  // step over the comma
      ++part;
      --remaining;
    }
  }
  dimensions_ = static_cast<uint8_t>(parts);
}

bool QBVariable::removeElement(const QBString& key, bool caseSensitive) {
  if (buckets_ == nullptr) return false;
  const uint32_t hash = hashKey(key);
  for (QBElement** link = &buckets_[hash & (table_size_ - 1)]; *link != nullptr;
       link = &(*link)->next) {
    QBElement* e = *link;
    if (!keys_match(*e, key, hash, caseSensitive)) continue;
    *link = e->next;
    key_bytes_ -= static_cast<uint64_t>(e->keyLength) + 1;
    QBElement::destroy(e);
    --count_;
    engine_delete(extents_);
    extents_ = nullptr;
    dimensions_ = count_ == 0 ? 2 : 1;
    return true;
  }
  return false;
}

bool QBVariable::environmentName(const QBString& name) {
  return name.length >= 2 && name.sptr[0] == '$' &&
         !qb_isdigit(static_cast<unsigned char>(name.sptr[1]));
}

void QBVariable::remove(QBExecPoint& ep, bool indexed) {
  if (indexed) {
    if (buckets_ == nullptr) return;
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    const QBString key = ep.kind == QB_VALUE_UNDEFINED || ep.kind == QB_VALUE_ARRAY
                             ? QBString()
                             : ep.getString();
    removeElement(key, ep.caseSensitive);
    return;
  }
  clear(true);
  if (isEnvironmentName()) {
    char* name = host_copy(name_.sptr + 1, name_.length - 1);
    if (name != nullptr) os_unsetenv(name);
    engine_delete(name);
  }
}

bool QBVariable::setString(const QBString& text) {
  touch();
  char* buffer = value_.buffer;
  if (buffer == nullptr || value_.bufferSize < text.length) {
    // Copied before the table goes: the text may be one of its elements.
    char* fresh = static_cast<char*>(engine_malloc(text.length));
    if (fresh == nullptr && text.length != 0) return false;
    util_copy_bytes(fresh, text.sptr, text.length);
    engine_delete(value_.buffer);
    value_.buffer = fresh;
    value_.bufferSize = text.length;
  } else {
    util_copy_bytes(buffer, text.sptr, text.length);
  }
  clear(false);
  value_.textLength = text.length;
  value_.kind = QB_VALUE_STRING;
  return true;
}

bool QBVariable::storeValue(QBExecPoint& value, const QBString& key, bool indexed, bool append) {
  if (value.kind == QB_VALUE_NUMBER && !indexed && !append && !environment_ && buckets_ == nullptr) {
    // A number into a plain variable, the common case: the text buffer stays for later.
    value_.number = value.number;
    value_.kind = QB_VALUE_NUMBER;
    touch();
    return true;
  }
  if (append && value.kind == QB_VALUE_STRING && !indexed && !environment_ && buckets_ == nullptr &&
      (value_.kind == QB_VALUE_STRING || value_.kind == QB_VALUE_BOTH) &&
      value_.text == value_.buffer && value_.buffer != nullptr &&
      uint64_t{value_.textLength} + value.length <= std::min<uint64_t>(value_.bufferSize, kMaxTextLength)) {
    // Text after a text that has room in its buffer, the common append. The value
    // lies before the end of the old text when it is this variable's own, so the
    // copy never overlaps it.
    char* end = value_.buffer + value_.textLength;
    if (value.length == 1) {
      *end = *value.text;
    } else {
      util_copy_bytes(end, value.text, value.length);
    }
    value_.textLength += value.length;
    value_.kind = QB_VALUE_STRING;
    touch();
    return true;
  }
  if ((value.kind == QB_VALUE_STRING || value.kind == QB_VALUE_BOTH) && !indexed && !append && !environment_ &&
      buckets_ == nullptr && value_.buffer != nullptr && value.length <= value_.bufferSize &&
      value.length <= kMaxTextLength) {
    // A text into a plain variable whose buffer holds it (a parameter, say). The
    // value may lie in that buffer: the copy moves it.
    util_copy_bytes(value_.buffer, value.text, value.length);
    value_.text = value_.buffer;
    value_.textLength = value.length;
    if (value.kind == QB_VALUE_BOTH) value_.number = value.number;
    value_.kind = value.kind;
    touch();
    return true;
  }
  return storeGeneral(value, key, indexed, append);
}

bool QBVariable::storeGeneral(QBExecPoint& value, const QBString& key, bool indexed, bool append) {
  touch();
  const bool environment = isEnvironmentName();
  // "$" variables hold one value; an index on them is ignored.
  const bool intoElement = indexed && !(name_.length != 0 && name_.sptr[0] == '$');
  if (value.kind == QB_VALUE_ARRAY) {
    if (intoElement) {
      QBexecerrors.addExec(QB_EE_ARRAY_INDEX, 0, 0);
      return false;
    }
    if (value.array == this) return true;
    clear(true);
    value_.kind = QB_VALUE_ARRAY;
    return value.array == nullptr || copyTable(*value.array);
  }

  QBElement* target = &value_;
  if (intoElement) {
    if (buckets_ == nullptr && !makeTable(8)) return false;
    target = lookupElement(key, value.caseSensitive, true);
    if (target == nullptr) return false;
    value_.kind = QB_VALUE_ARRAY;
  }

  const QBValueKind oldKind = target->kind;
  QBValueKind kind = value.kind;
  if (append) {
    if (oldKind == QB_VALUE_NUMBER &&
        !number_to_text(*target, value.numberFormatWidth, value.numberFormatDecimals,
                        value.numberFormatForced)) {
      return false;
    }
    // A number whose text cannot be made would append nothing and still succeed.
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return false;
    kind = QB_VALUE_STRING;
  }

  if (kind == QB_VALUE_NUMBER || kind == QB_VALUE_BOTH) target->number = value.number;
  if (kind == QB_VALUE_STRING || kind == QB_VALUE_BOTH) {
    // An array's own text and an undefined value count as empty.
    const bool keepOld = append && (oldKind == QB_VALUE_STRING || oldKind == QB_VALUE_BOTH ||
                                    oldKind == QB_VALUE_NUMBER);
    const uint64_t oldLength = keepOld ? target->textLength : 0;
    const bool hasText = value.kind != QB_VALUE_UNDEFINED && value.kind != QB_VALUE_NUMBER;
    const uint64_t addLength = hasText ? value.length : 0;
    const uint64_t newLength = oldLength + addLength;
    if (newLength > kMaxTextLength) {
      QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, 0, 0);
      return false;
    }
    char* buffer = target->buffer;
    // A kept text that does not start the buffer (borrowed, or moved along) is
    // gathered into a new buffer, which also keeps the value's text out of the way.
    if (buffer == nullptr || target->bufferSize < newLength ||
        (oldLength != 0 && target->text != buffer)) {
      const uint64_t size = buffer_size_for(newLength, append && buffer != nullptr);
      const char* source = value.text;
      char* retired;
      if (!grow_text(*target, oldLength, size, source, retired)) return false;
      util_copy_bytes(target->buffer + oldLength, source, addLength);
      engine_delete(retired);
    } else {
      util_copy_bytes(buffer + oldLength, value.text, addLength);
    }
    target->text = target->buffer;
    target->textLength = static_cast<uint32_t>(newLength);
  }
  target->kind = kind;

  if (target == &value_ && buckets_ != nullptr) {
    freeTable();
    dropExtents();
  }

  if (environment) {
    if (value_.kind == QB_VALUE_NUMBER &&
        !number_to_text(value_, value.numberFormatWidth, value.numberFormatDecimals,
                        value.numberFormatForced)) {
      return false;
    }
    const bool hasText = value_.kind == QB_VALUE_STRING || value_.kind == QB_VALUE_BOTH;
    char* name = host_copy(name_.sptr + 1, name_.length - 1);
    char* text = host_copy(hasText ? value_.text : "", hasText ? value_.textLength : 0);
    if (name != nullptr && text != nullptr) os_setenv(name, text);
    engine_delete(name);
    engine_delete(text);
  }
  return true;
}

bool QBVariable::storeTakingBuffer(QBExecPoint& value) {
  if (value.kind != QB_VALUE_STRING || value.buffer == nullptr || value.text != value.buffer ||
      value.length > kMaxTextLength || environment_ || buckets_ != nullptr || extents_ != nullptr || dimensions_ != 0) {
    return storeValue(value, QBString(), false, false);
  }
  touch();
  char* old = value_.buffer;
  const uint32_t old_size = value_.bufferSize;
  value_.buffer = value.buffer;
  value_.bufferSize = value.bufferSize;
  value_.text = value_.buffer;
  value_.textLength = value.length;
  value_.kind = QB_VALUE_STRING;
  value.buffer = old;
  value.bufferSize = old_size;
  value.text = value_.text;
  return true;
}

bool QBVariable::appendText(const QBString& text, char separator, bool withSeparator,
                            const QBExecPoint& format) {
  touch();
  QBElement& target = value_;
  const uint64_t addLength = static_cast<uint64_t>(text.length) + (withSeparator ? 1 : 0);
  // The old text stays; a number becomes its text first (a few hundred bytes at most).
  const bool keepOld = target.kind == QB_VALUE_STRING || target.kind == QB_VALUE_BOTH ||
                       target.kind == QB_VALUE_NUMBER;
  const uint64_t oldLength = !keepOld ? 0 : target.kind == QB_VALUE_NUMBER ? 512 : target.textLength;
  if (oldLength + addLength > kMaxTextLength) return false;
  if (target.kind == QB_VALUE_NUMBER &&
      !number_to_text(target, format.numberFormatWidth, format.numberFormatDecimals,
                      format.numberFormatForced)) {
    return false;
  }
  const uint64_t kept = keepOld ? target.textLength : 0;
  const uint64_t newLength = kept + addLength;
  char* buffer = target.buffer;
  char* at;
  if (buffer == nullptr || target.bufferSize < newLength || (kept != 0 && target.text != buffer)) {
    const uint64_t size = buffer_size_for(newLength, buffer != nullptr);
    const char* source = text.sptr;
    char* retired;
    if (!grow_text(target, kept, size, source, retired)) return false;
    at = target.buffer + kept;
    if (withSeparator) *at++ = separator;
    // The text may lie in the old buffer ('it & it'): that goes only after the copy.
    util_copy_bytes(at, source, text.length);
    engine_delete(retired);
  } else {
    // A text in the buffer itself lies before the kept length, clear of the bytes
    // written.
    at = buffer + kept;
    if (withSeparator) *at++ = separator;
    // Texts built a character at a time are common enough to spare the copy call.
    if (text.length == 1) {
      *at = text.sptr[0];
    } else {
      util_copy_bytes(at, text.sptr, text.length);
    }
  }
  target.text = target.buffer;
  target.textLength = static_cast<uint32_t>(newLength);
  target.kind = QB_VALUE_STRING;
  if (buckets_ != nullptr) {
    freeTable();
    dropExtents();
  }
  return true;
}

void QBVariable::fetchValue(QBExecPoint& ep, bool indexed) {
  const QBElement* source = &value_;
  if (indexed) {
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    const QBString key = ep.kind == QB_VALUE_UNDEFINED || ep.kind == QB_VALUE_ARRAY
                             ? QBString()
                             : ep.getString();
    source = lookupElement(key, ep.caseSensitive, false);
  }
  if (source == nullptr || source->kind == QB_VALUE_UNDEFINED) {
    ep.clear();
    ep.number = 0;
    ep.kind = QB_VALUE_BOTH;
    return;
  }
  if (source->kind == QB_VALUE_ARRAY) {
    if (ep.kind != QB_VALUE_ARRAY || ep.array != this) ep.setArray(this, false);
    return;
  }
  ep.clear();
  if (source->kind != QB_VALUE_NUMBER) {
    ep.text = source->text;
    ep.length = source->textLength;
  }
  if (source->kind != QB_VALUE_STRING) ep.number = source->number;
  ep.kind = source->kind;
}

bool QBVariable::elementToNumber(QBElement& element) {
  if (element.kind == QB_VALUE_NUMBER || element.kind == QB_VALUE_BOTH) return true;
  if (element.kind != QB_VALUE_STRING) return false;
  double number = 0;
  if (!util_strtonum(element.getText(), number, false)) return false;
  element.number = number;
  element.kind = QB_VALUE_BOTH;
  return true;
}
