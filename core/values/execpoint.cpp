/*
 * Holds one value of a running script as text, number, both or array, and converts and edits it in
 * place. The kind tells which of the fields are valid: a number gets its text on demand and a text
 * its number, and either step makes the kind "both", while edits of the text set it back to
 * "string". The text may lie anywhere in the point's own buffer or in memory owned by someone
 * else, so methods that write to it first move it to the start of the buffer or build a new block.
 * When a block is replaced, the sources are copied before the old one is freed, since they may lie
 * in it. Copies between points share text and array and leave their ownership with the source.
 */
#include "core/values/execpoint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"

namespace {

// Execution error for a text that is no number; the caller's own code follows it.

// Buffers grow in steps of 256 bytes: (n + 256) rounded down to a multiple of 256,
// never past the allocator's limit.
uint64_t grown_size(uint64_t n) {
  // 255 becomes 256, 256 becomes 512 and 300 becomes 512, so below the limit there is at least one
  // byte to spare.
  return std::min<uint64_t>((n + 256) & ~uint64_t{255}, QB_MAX_ALLOCATION);
}

// Both ranges exclude their end, so blocks that merely touch do not overlap, and an empty one
// overlaps nothing. The addresses are compared as integers because pointers into unrelated blocks
// have no defined order.
bool overlaps(const char* p, uint64_t n, const char* base, uint64_t size) {
  if (p == nullptr || base == nullptr || n == 0 || size == 0) return false;
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uintptr_t b = reinterpret_cast<uintptr_t>(base);
  return a < b + size && b < a + n;
}

// Within the block or just past its end (an empty text at the end of a buffer).
bool points_into(const char* p, const char* base, uint64_t size) {
  if (p == nullptr || base == nullptr) return false;
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  uintptr_t b = reinterpret_cast<uintptr_t>(base);
  return a >= b && a - b <= size;
}

void fill_bytes(char* to, char byte, uint64_t n) {
  // With nothing to fill, the target may be null, which memset must not be given.
  if (n != 0) memset(to, static_cast<unsigned char>(byte), static_cast<size_t>(n));
}

uint32_t format_integer(int64_t value, char* out) {
  char digits[24];
  // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
  // counterpart does not fit the signed type.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  uint32_t n = 0;
  // The digits come out last first and are turned round below; the do loop makes sure that 0
  // yields one digit. No zero byte is added, so callers must use the returned length.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  uint32_t length = 0;
  if (value < 0) out[length++] = '-';
  while (n != 0) out[length++] = digits[--n];
  return length;
}

char separator_byte(QBSeparator separator) {
  switch (separator) {
    case QB_SEPARATOR_SPACE: return ' ';
    case QB_SEPARATOR_COMMA: return ',';
    case QB_SEPARATOR_NUL: return '\0';
    case QB_SEPARATOR_LF: return '\n';
    case QB_SEPARATOR_NONE: break;
  }
  // No separator has no byte of its own; appendWithSeparator tests for that case before it calls
  // this.
  return '\0';
}

}  // namespace

void QBExecPoint::setArray(QBVariable* variable, bool owns) {
  if (variable == array) ownsArray = false;  // keep it alive through the clear
  clear();
  kind = QB_VALUE_ARRAY;
  array = variable;
  ownsArray = owns;
}

// Makes room for n bytes but does not keep the contents when the block is replaced;
// moveTextToBuffer is the one that does. On failure it returns null and leaves the point
// unchanged.
char* QBExecPoint::getBuffer(uint64_t n) {
  if (n <= bufferSize) return buffer;
  if (n > QB_MAX_ALLOCATION) return nullptr;
  uint64_t size = grown_size(n);
  char* fresh = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
  if (fresh == nullptr) return nullptr;
  // The old contents go; a text that lay there must not be left dangling.
  if (points_into(text, buffer, bufferSize)) {
    // A value that was "both" falls back to its number, from which the text can be made again; a
    // plain string becomes empty.
    text = fresh;
    length = 0;
    if (kind == QB_VALUE_BOTH) kind = QB_VALUE_NUMBER;
  }
  engine_delete(buffer);
  buffer = fresh;
  bufferSize = static_cast<uint32_t>(size);
  return buffer;
}

// Takes over the block, which must come from engine_malloc and must not be the present buffer,
// since that is freed first.
void QBExecPoint::adoptBuffer(char* block, uint32_t size, uint32_t count) {
  if (ownsArray) deleteOwnedArray();
  engine_delete(buffer);
  buffer = block;
  bufferSize = size;
  text = buffer;
  length = count;
  kind = QB_VALUE_STRING;
}

bool QBExecPoint::copyString(const char* source, uint32_t count) {
  if (count > bufferSize) {
    uint64_t size = grown_size(count);
    char* fresh = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
    if (fresh == nullptr) return false;
    util_copy_bytes(fresh, source, count);  // the source may lie in the old buffer
    engine_delete(buffer);
    buffer = fresh;
    bufferSize = static_cast<uint32_t>(size);
  } else {
    // The source may be a later part of this same buffer, so the copy has to cope with overlapping
    // ranges.
    util_copy_bytes(buffer, source, count);
  }
  text = buffer;
  length = count;
  kind = QB_VALUE_STRING;
  return true;
}

// Afterwards the text starts at the buffer's start with room for at least n bytes. Length and kind
// stay as they are, but pointers into the old buffer are invalid once it has grown.
bool QBExecPoint::moveTextToBuffer(uint64_t n) {
  // A request smaller than the text is raised to its length, so the text is not cut.
  n = std::max<uint64_t>(n, length);
  if (n > bufferSize) {
    if (n > QB_MAX_ALLOCATION) return false;
    uint64_t size = grown_size(n);
    char* fresh = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
    if (fresh == nullptr) return false;
    util_copy_bytes(fresh, text, length);
    engine_delete(buffer);
    buffer = fresh;
    bufferSize = static_cast<uint32_t>(size);
  } else if (text != buffer) {
    util_copy_bytes(buffer, text, length);
  }
  text = buffer;
  return true;
}

// Only a bare number has to be formatted; the other kinds pass with their text and length as they
// stand.
bool QBExecPoint::ensureText() { return kind != QB_VALUE_NUMBER || numberToString(); }

// After success the bytes can be changed in place without touching memory that belongs to another
// owner.
bool QBExecPoint::grabString() { return ensureText() && moveTextToBuffer(length); }

void QBExecPoint::setInt(int32_t value) {
  number = value;
  char digits[16];
  uint32_t n = format_integer(value, digits);
  // 16 bytes are enough for the longest case, the 11 characters of "-2147483648".
  char* out = getBuffer(16);
  if (out == nullptr) {
    kind = QB_VALUE_NUMBER;  // the text can be made later
    return;
  }
  memcpy(out, digits, n);
  text = out;
  length = n;
  kind = QB_VALUE_BOTH;
}

// The three format values are used for this text only and are not stored. If formatting fails, a
// later numberToString uses the point's own format instead.
void QBExecPoint::setNumberFormatted(double value, uint16_t width, uint16_t decimals,
                                     uint16_t forced) {
  number = value;
  uint32_t n = util_format_real(buffer, bufferSize, value, width, decimals, forced);
  if (n == 0) {
    kind = QB_VALUE_NUMBER;
    return;
  }
  text = buffer;
  length = n;
  kind = QB_VALUE_BOTH;
}

bool QBExecPoint::numberToString() {
  if (number == QBnonumber) return false;
  uint32_t n = util_format_real(buffer, bufferSize, number, numberFormatWidth,
                                numberFormatDecimals, numberFormatForced);
  if (n == 0) return false;
  text = buffer;
  length = n;
  // From now on ensureText leaves this text alone, so a change of number format shows only in
  // numbers not yet formatted.
  kind = QB_VALUE_BOTH;
  return true;
}

bool QBExecPoint::stringToNumber() {
  // An empty text counts as 0 and is not an error.
  if (length == 0) {
    number = 0;
    kind = QB_VALUE_BOTH;
    return true;
  }
  double value;
  // On failure kind and number are untouched, so getReal can still quote the text in its errors.
  if (!util_strtonum(getString(), value, convertOctals)) return false;
  number = value;
  kind = QB_VALUE_BOTH;
  return true;
}

// Only a plain string is parsed, and success turns it into "both", so the next read takes the
// stored number directly. The other kinds hand out the number field as it is.
bool QBExecPoint::getReal(double& value, uint32_t line, uint32_t column, QBExecError code) {
  if (kind == QB_VALUE_STRING && !stringToNumber()) {
    QBexecerrors.add(QB_EE_NOT_A_NUMBER, line, column, getString());
    QBexecerrors.add(code, line, column, getString());
    return false;
  }
  value = number;
  return true;
}

bool QBExecPoint::roundedInteger(double& rounded, int64_t low, int64_t high, uint32_t line,
                                 uint32_t column, QBExecError code) {
  double value;
  if (!getReal(value, line, column, code)) return false;
  // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. The range is tested after
  // rounding, so with a limit of 65535 the value 65535.4 passes and 65535.5 fails.
  rounded = std::trunc(value < 0 ? value - 0.5 : value + 0.5);
  if (rounded >= static_cast<double>(low) && rounded <= static_cast<double>(high)) return true;
  // Out of range (or NaN): the caller's error, with the number as its token.
  if (kind == QB_VALUE_NUMBER) numberToString();
  // The number may have failed to format, so the kind is tested again before its text is used as
  // the token.
  bool has_text = kind == QB_VALUE_STRING || kind == QB_VALUE_BOTH;
  QBexecerrors.add(code, line, column, has_text ? getString() : QBString());
  return false;
}

bool QBExecPoint::getUInt16(uint16_t& value, uint32_t line, uint32_t column, QBExecError code) {
  double rounded;
  if (!roundedInteger(rounded, 0, UINT16_MAX, line, column, code)) return false;
  value = static_cast<uint16_t>(rounded);
  return true;
}

bool QBExecPoint::getInt32(int32_t& value, uint32_t line, uint32_t column, QBExecError code) {
  double rounded;
  if (!roundedInteger(rounded, INT32_MIN, INT32_MAX, line, column, code)) return false;
  value = static_cast<int32_t>(rounded);
  return true;
}

bool QBExecPoint::getUInt32(uint32_t& value, uint32_t line, uint32_t column, QBExecError code) {
  double rounded;
  // Negative values down to the lowest 32-bit integer are let in and wrap: -1 becomes 4294967295.
  // The step through a 64-bit integer is needed because converting a negative double straight to
  // unsigned is undefined.
  if (!roundedInteger(rounded, INT32_MIN, UINT32_MAX, line, column, code)) return false;
  value = static_cast<uint32_t>(static_cast<int64_t>(rounded));
  return true;
}

bool QBExecPoint::getBoolean(bool& value, uint32_t line, uint32_t column, QBExecError code) {
  bool has_text = kind == QB_VALUE_STRING || kind == QB_VALUE_BOTH;
  bool parsed;
  // Only text is tried as a boolean; a bare number goes on to the error and is formatted just to
  // serve as its token. The caller's variable is not written on failure.
  if (has_text && util_parse_boolean(getString(), parsed)) {
    value = parsed;
    return true;
  }
  if (kind == QB_VALUE_UNDEFINED) {
    clear();
  } else if (kind == QB_VALUE_NUMBER) {
    numberToString();
  }
  has_text = kind == QB_VALUE_STRING || kind == QB_VALUE_BOTH;
  QBexecerrors.add(code, line, column, has_text ? getString() : QBString());
  return false;
}

// The folded text has the same length, and the kind is kept, so a number held beside the text
// stays valid.
bool QBExecPoint::foldCase(bool upper) {
  if (!ensureText()) return false;
  QBString source = getString();
  char* target = buffer;
  uint64_t size = bufferSize;
  // A text inside the buffer always fits it; only an outside text may need more.
  if (length > bufferSize) {
    size = grown_size(length);
    target = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
    if (target == nullptr) return false;
  }
  // Folding runs forward, so a text later in the buffer may move to its start.
  if (upper)
    util_upper_copy(target, source);
  else
    util_lower_copy(target, source);
  if (target != buffer) {
    engine_delete(buffer);
    buffer = target;
    bufferSize = static_cast<uint32_t>(size);
  }
  text = buffer;
  return true;
}

bool QBExecPoint::toLower() { return foldCase(false); }

bool QBExecPoint::toUpper() { return foldCase(true); }

bool QBExecPoint::setNumberFormat() {
  if (!ensureText()) return false;
  // The value's own text is read as the format, and the result is kept in the point for later
  // calls of numberToString.
  return util_parse_number_format(getString(), numberFormatWidth, numberFormatDecimals,
                                  numberFormatForced);
}

// Appends in place when the result fits and the piece lies outside the buffer; then only the
// separator and the piece are copied if the text already starts there.
bool QBExecPoint::appendWithSeparator(const QBString& piece, QBSeparator separator, bool first) {
  if (!ensureText()) return false;
  const bool with_separator = !first && separator != QB_SEPARATOR_NONE;
  const uint64_t old_length = length;
  const uint64_t new_length = old_length + piece.length + (with_separator ? 1 : 0);
  if (new_length > QB_MAX_ALLOCATION) return false;
  char* target = buffer;
  uint64_t size = bufferSize;
  // A piece that lies in the buffer could be overwritten by the move; build anew.
  bool fresh = new_length > bufferSize || overlaps(piece.sptr, piece.length, buffer, bufferSize);
  if (fresh) {
    // A list built a piece at a time gets room for half as much again, so that a long
    // one costs linear time.
    size = grown_size(new_length + (new_length > bufferSize ? old_length / 2 : 0));
    target = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
    if (target == nullptr) return false;
  }
  if (text != target) util_copy_bytes(target, text, old_length);
  uint64_t at = old_length;
  if (with_separator) target[at++] = separator_byte(separator);
  util_copy_bytes(target + at, piece.sptr, piece.length);
  if (fresh) {
    // Only now may the old block go, as both the old text and the piece may have been read from
    // it.
    engine_delete(buffer);
    buffer = target;
    bufferSize = static_cast<uint32_t>(size);
  }
  text = buffer;
  length = static_cast<uint32_t>(new_length);
  kind = QB_VALUE_STRING;
  return true;
}

bool QBExecPoint::appendUInt16(uint16_t value, QBSeparator separator, bool first) {
  char digits[8];
  uint32_t n = format_integer(value, digits);
  // The piece points at the local digits, which is fine because the append copies them before it
  // returns. Five digits are the most a 16-bit value needs.
  return appendWithSeparator(QBString(digits, n), separator, first);
}

// Replaces the bytes from start up to, but not including, end: in "abcdef" the range 2 to 4 with
// "XYZ" gives "abXYZef". An empty range inserts.
bool QBExecPoint::replaceRange(const QBString& piece, uint32_t start, uint32_t end) {
  if (!ensureText()) return false;
  // A range past the end is pulled back to it, and a start beyond end is set to end, so the tail
  // length cannot go below zero.
  end = std::min(end, length);
  start = std::min(start, end);
  const uint64_t tail = length - end;
  const uint64_t new_length = static_cast<uint64_t>(start) + piece.length + tail;
  if (new_length > QB_MAX_ALLOCATION) return false;
  const char* old = text;
  const bool piece_in_buffer = overlaps(piece.sptr, piece.length, buffer, bufferSize);
  if (text == buffer && !piece_in_buffer && new_length <= bufferSize) {
    // Already in place: only the tail moves.
    util_copy_bytes(buffer + start + piece.length, buffer + end, tail);
    // The piece follows the tail, because a piece longer than the range would otherwise overwrite
    // tail bytes not yet moved.
    util_copy_bytes(buffer + start, piece.sptr, piece.length);
  } else if (new_length > bufferSize || overlaps(old, length, buffer, new_length) ||
             overlaps(piece.sptr, piece.length, buffer, new_length)) {
    // Writing into the present buffer would not fit or would destroy source bytes before they are
    // read, so the three parts are joined in a new block.
    uint64_t size = grown_size(new_length);
    char* fresh = static_cast<char*>(engine_malloc(static_cast<size_t>(size)));
    if (fresh == nullptr) return false;
    util_copy_bytes(fresh, old, start);
    util_copy_bytes(fresh + start, piece.sptr, piece.length);
    util_copy_bytes(fresh + start + piece.length, old + end, tail);
    engine_delete(buffer);
    buffer = fresh;
    bufferSize = static_cast<uint32_t>(size);
  } else {
    // Both sources lie outside the bytes written.
    util_copy_bytes(buffer, old, start);
    util_copy_bytes(buffer + start, piece.sptr, piece.length);
    util_copy_bytes(buffer + start + piece.length, old + end, tail);
  }
  text = buffer;
  length = static_cast<uint32_t>(new_length);
  kind = QB_VALUE_STRING;
  return true;
}

// Returns the first added byte so that the caller can write over the filling; the pointer holds
// only until the buffer is next replaced.
char* QBExecPoint::appendFill(char byte, uint32_t count) {
  if (!ensureText()) return nullptr;
  uint64_t new_length = static_cast<uint64_t>(length) + count;
  if (new_length > QB_MAX_ALLOCATION || !moveTextToBuffer(new_length)) return nullptr;
  char* first = buffer + length;
  fill_bytes(first, byte, count);
  length = static_cast<uint32_t>(new_length);
  kind = QB_VALUE_STRING;
  return first;
}

bool QBExecPoint::insertFill(uint32_t offset, char byte, uint32_t count) {
  if (!ensureText()) return false;
  offset = std::min(offset, length);
  uint64_t new_length = static_cast<uint64_t>(length) + count;
  if (new_length > QB_MAX_ALLOCATION || !moveTextToBuffer(new_length)) return false;
  // The tail moves up by count before the gap is filled; the ranges may overlap. "abcd" with
  // offset 1 and two "-" becomes "a--bcd".
  util_copy_bytes(buffer + offset + count, buffer + offset, length - offset);
  fill_bytes(buffer + offset, byte, count);
  length = static_cast<uint32_t>(new_length);
  kind = QB_VALUE_STRING;
  return true;
}

// Narrows the view without copying: 1 to 3 of "abcd" leaves text pointing at "bc". The text may
// then start in the middle of the buffer or in foreign memory, so it must be grabbed before it is
// written to.
void QBExecPoint::substring(uint32_t start, uint32_t end) {
  if (!ensureText()) {
    text = buffer;  // no text to narrow
    length = 0;
  }
  end = std::min(end, length);
  start = std::min(start, end);
  if (start != 0) text += start;
  length = end - start;
  kind = QB_VALUE_STRING;
}

// Advances the start without copying, so walking through a long text piece by piece costs no
// moves.
void QBExecPoint::skipLeading(uint32_t count) {
  if (!ensureText()) {
    text = buffer;
    length = 0;
  }
  count = std::min(count, length);
  if (count != 0) text += count;
  length -= count;
  kind = QB_VALUE_STRING;
}

bool QBExecPoint::textInBuffer() const {
  // points_into also accepts the address just past the block, which may already belong to
  // something else, so that one is ruled out here.
  return points_into(text, buffer, bufferSize) && text != buffer + bufferSize;
}

bool QBExecPoint::normalizeNewlines() {
  if (!grabString()) return false;
  const uint32_t n = length;
  if (n == 0) return true;
  // Bytes before the first carriage return or zero byte stay as they are.
  const void* cr = memchr(buffer, '\r', n);
  const uint32_t before = cr != nullptr ? static_cast<uint32_t>(static_cast<const char*>(cr) - buffer) : n;
  // The search stops at the first carriage return, so a zero byte found here is the earlier of the
  // two.
  const void* zero = memchr(buffer, '\0', before);
  const uint32_t first = zero != nullptr ? static_cast<uint32_t>(static_cast<const char*>(zero) - buffer) : before;
  if (first == n) return true;
  uint32_t written = first;
  bool changed = false;
  for (uint32_t read = first; read < n; ++read) {
    char c = buffer[read];
    if (c == '\r') {
      c = '\n';
      changed = true;
      // The pair CR LF shrinks to one line feed, so "a\r\nb" goes from 4 bytes to 3. Writing never
      // gets ahead of reading, which allows the work to be done in place.
      if (read + 1 < n && buffer[read + 1] == '\n') ++read;
    } else if (c == '\0') {
      c = ' ';
      changed = true;
    }
    buffer[written++] = c;
  }
  length = written;
  // A text that needed no change keeps its kind, so a number held beside it survives.
  if (changed) kind = QB_VALUE_STRING;
  return true;
}

// Expects bare line feeds, as normalizeNewlines leaves them: one that already follows a carriage
// return gets a second one. Counting first gives the exact size of the new block.
bool QBExecPoint::lfToCrlf() {
  if (!ensureText()) return false;
  uint64_t line_feeds = 0;
  const char* end = text + length;
  for (const char* p = text; p < end;) {
    const void* lf = memchr(p, '\n', static_cast<size_t>(end - p));
    if (lf == nullptr) break;
    ++line_feeds;
    p = static_cast<const char*>(lf) + 1;
  }
  // With no line feed nothing is moved, and the text may still lie outside the buffer.
  if (line_feeds == 0) return true;
  uint64_t new_length = length + line_feeds;
  if (new_length > QB_MAX_ALLOCATION) return false;
  char* fresh = static_cast<char*>(engine_malloc(static_cast<size_t>(new_length)));
  if (fresh == nullptr) return false;
  char* out = fresh;
  for (uint32_t i = 0; i < length; ++i) {
    if (text[i] == '\n') *out++ = '\r';
    *out++ = text[i];
  }
  engine_delete(buffer);
  buffer = fresh;
  bufferSize = static_cast<uint32_t>(new_length);
  text = fresh;
  length = static_cast<uint32_t>(new_length);
  kind = QB_VALUE_STRING;
  return true;
}

// The text is not copied, only pointed at, so the other point must keep it alive until grabString
// has made a copy. It must not lie in this point's buffer, which is freed here.
void QBExecPoint::copyFrom(const QBExecPoint& other) {
  if (this == &other) return;
  if (ownsArray) deleteOwnedArray();
  engine_delete(buffer);
  engine_delete(tracedName);
  buffer = nullptr;
  bufferSize = 0;
  tracedName = nullptr;
  copyFields(other);
}

void QBExecPoint::settingsFrom(const QBExecPoint& other) {
  copyFrom(other);
  // What remains is the context and the settings; the array was only borrowed, so the pointer can
  // be dropped without freeing it.
  array = nullptr;
  kind = QB_VALUE_UNDEFINED;
}

// Like copyFrom, but the buffer stays allocated for the next text, which saves an allocation when
// one point is used again and again.
void QBExecPoint::reuseFrom(const QBExecPoint& other) {
  if (this == &other) return;
  if (ownsArray) deleteOwnedArray();
  if (tracedName != nullptr) {
    engine_delete(tracedName);
    tracedName = nullptr;
  }
  copyFields(other);
}

// Drops the value and what it owns but leaves the settings. A buffer of at most keep bytes stays
// for reuse; a keep of 0 frees it whatever its size.
void QBExecPoint::release(uint32_t keep) {
  if (ownsArray) deleteOwnedArray();
  array = nullptr;
  if (tracedName != nullptr) {
    engine_delete(tracedName);
    tracedName = nullptr;
  }
  if (bufferSize > keep) {
    engine_delete(buffer);
    buffer = nullptr;
    bufferSize = 0;
  }
  text = nullptr;
  length = 0;
  kind = QB_VALUE_UNDEFINED;
}

// Leaves buffer and tracedName alone and frees nothing, so callers must first delete an array they
// own, or its last pointer is overwritten here. A setting added to the class has to be copied here
// to reach other points.
void QBExecPoint::copyFields(const QBExecPoint& other) {
  object = other.object;
  handlerList = other.handlerList;
  handler = other.handler;
  array = other.array;  // borrowed: the source keeps ownership
  ownsArray = false;
  text = other.text;
  length = other.length;
  number = other.number;
  kind = other.kind;
  numberFormatWidth = other.numberFormatWidth;
  numberFormatDecimals = other.numberFormatDecimals;
  numberFormatForced = other.numberFormatForced;
  centuryCutoff = other.centuryCutoff;
  convertOctals = other.convertOctals;
  caseSensitive = other.caseSensitive;
  wholeMatches = other.wholeMatches;
  useSystemDate = other.useSystemDate;
  itemDelimiter = other.itemDelimiter;
  columnDelimiter = other.columnDelimiter;
  lineDelimiter = other.lineDelimiter;
}
