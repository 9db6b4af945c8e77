// QBExecPoint: the value holder and evaluation context that every expression and
// statement receives. It carries one value (text, number, both, or an array), a text
// buffer of its own, the running object, handler list and handler, and the settings
// a handler may change locally (number format, century cutoff, octals, case
// sensitivity, whole matches, system dates, delimiters). Exec points live on the
// stack of whoever needs one; the fields below are the standard settings.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"

class QBMessageTarget;
class QBHandlerlist;
class QBHandler;
class QBVariable;

enum QBValueKind : uint32_t {
  QB_VALUE_UNDEFINED = 0,  // a fresh value
  QB_VALUE_STRING = 1,     // only the text is valid
  QB_VALUE_NUMBER = 2,     // only the number is valid
  QB_VALUE_BOTH = 3,       // text and number agree
  QB_VALUE_ARRAY = 4,      // the array holds the value
};

// What appendWithSeparator puts between the old text and the new.
enum QBSeparator : uint8_t {
  QB_SEPARATOR_NONE = 0,
  QB_SEPARATOR_SPACE = 1,
  QB_SEPARATOR_COMMA = 2,
  QB_SEPARATOR_NUL = 3,
  QB_SEPARATOR_LF = 4,
};

class QBExecPoint : public QBAllocated {
 public:
  QBExecPoint() = default;
  // Exec points are copied only through copyFrom, which keeps ownership single.
  QBExecPoint(const QBExecPoint&) = delete;
  QBExecPoint& operator=(const QBExecPoint&) = delete;
  // Frees the buffer, the traced name and an owned array.
  ~QBExecPoint() {
    if (ownsArray) deleteOwnedArray();
    if (buffer != nullptr) engine_delete(buffer);
    if (tracedName != nullptr) engine_delete(tracedName);
  }

  QBMessageTarget* object = nullptr;          // borrowed: the object whose handler runs ("me")
  QBHandlerlist* handlerList = nullptr;  // borrowed from the object: its compiled script
  QBHandler* handler = nullptr;        // borrowed from the handler list: the running handler
  QBVariable* array = nullptr;         // the array value (kind 4); owned when ownsArray
  char* buffer = nullptr;              // owned: this exec point's text buffer
  char* tracedName = nullptr;          // owned: the object's long id while the debugger traces
  uint32_t bufferSize = 0;
  const char* text = nullptr;          // borrowed: in the buffer, a variable, a literal...
  uint32_t length = 0;
  double number = 0;
  QBValueKind kind = QB_VALUE_UNDEFINED;
  uint16_t numberFormatWidth = 8;      // characters of a formatted number, point included
  uint16_t numberFormatDecimals = 6;   // most digits after the point
  uint16_t numberFormatForced = 0;     // digits after the point always written
  uint16_t centuryCutoff = 35;
  bool convertOctals = false;
  bool caseSensitive = false;
  bool wholeMatches = false;
  bool useSystemDate = false;
  bool ownsArray = false;
  char itemDelimiter = ',';
  char columnDelimiter = '\t';
  char lineDelimiter = '\n';

  QBString getString() const { return QBString(text, length); }

  // Empty text in the buffer (kind string); an owned array is deleted.
  void clear() {
    if (ownsArray) deleteOwnedArray();
    kind = QB_VALUE_STRING;
    text = buffer;
    length = 0;
  }
  void setArray(QBVariable* variable, bool owns);

  // Returns a buffer of at least n bytes. A smaller buffer is replaced by one of
  // (n + 256) rounded down to a multiple of 256 bytes and its contents are dropped;
  // a text that lay in it becomes the empty text. Null when n passes the 32-bit
  // limit or memory ran out (the old buffer then stays), and for n = 0 while there
  // is no buffer yet.
  char* getBuffer(uint64_t n);
  bool copyString(const char* source, uint32_t count);
  // Takes `block` (engine allocator, `size` bytes) as the buffer, its first `count`
  // bytes as the text; the old buffer is freed.
  void adoptBuffer(char* block, uint32_t size, uint32_t count);
  // Makes the text start at the buffer start (a number is written first).
  bool grabString();
  void setInt(int32_t value);
  void setNumberFormatted(double value, uint16_t width, uint16_t decimals, uint16_t forced);
  // False for the no-number mark QBnonumber (or when memory ran out); nothing
  // changes then.
  bool numberToString();
  bool stringToNumber();

  // Read the value as a number. A text that is no number adds execution errors 618
  // and then code, both with the text as the token; the integer getters round half
  // away from zero and add code alone for a number outside the target range.
  bool getReal(double& value, uint32_t line, uint32_t column, QBExecError code);
  bool getUInt16(uint16_t& value, uint32_t line, uint32_t column, QBExecError code);
  bool getInt32(int32_t& value, uint32_t line, uint32_t column, QBExecError code);
  // As getInt32, a negative result read as unsigned; up to 4294967295 is accepted.
  bool getUInt32(uint32_t& value, uint32_t line, uint32_t column, QBExecError code);
  // "true" or "false" in any case; anything else adds code with the text as token.
  bool getBoolean(bool& value, uint32_t line, uint32_t column, QBExecError code);

  bool toLower();
  bool toUpper();
  // Reads the text as a numberFormat pattern; false when it is too long.
  bool setNumberFormat();

  bool appendWithSeparator(const QBString& piece, QBSeparator separator, bool first);
  bool appendUInt16(uint16_t value, QBSeparator separator, bool first);
  // The text's bytes before start, then piece, then its bytes from end on; start and
  // end are kept inside the text.
  bool replaceRange(const QBString& piece, uint32_t start, uint32_t end);
  // Appends count copies of byte; returns the first of them, null on failure.
  char* appendFill(char byte, uint32_t count);
  bool insertFill(uint32_t offset, char byte, uint32_t count);
  // Narrow the text in place, no copy; the bounds are kept inside the text.
  void substring(uint32_t start, uint32_t end);
  void skipLeading(uint32_t count);
  bool textInBuffer() const;

  // Text read from outside: CR LF and CR become LF, NUL becomes a space.
  bool normalizeNewlines();
  // Text written outside: CR before every LF.
  bool lfToCrlf();

  // Copies every field, but the copy owns nothing: its array (if any) is borrowed, it
  // has no buffer and no traced name, and its text still refers to the source's
  // until it writes one of its own. What this exec point owned is freed first.
  void copyFrom(const QBExecPoint& other);
  // As copyFrom, but without the value: the settings of `other` (object, handler,
  // number format, delimiters and flags) for an operand evaluated beside it.
  void settingsFrom(const QBExecPoint& other);
  // As copyFrom, but this exec point keeps its buffer (and writes its next texts
  // there); an owned array and the traced name are freed.
  void reuseFrom(const QBExecPoint& other);
  // Leaves no value (kind undefined, no text, no array; an owned array is deleted),
  // frees the traced name and a buffer larger than `keep` bytes.
  void release(uint32_t keep);

 private:
  // Moves the current text to the buffer start, growing the buffer to hold n bytes
  // (a text that lay in a replaced buffer is carried over).
  bool moveTextToBuffer(uint64_t n);
  // The number becomes text when only the number is valid.
  bool ensureText();
  bool foldCase(bool upper);
  bool roundedInteger(double& rounded, int64_t low, int64_t high, uint32_t line,
                      uint32_t column, QBExecError code);
  void deleteOwnedArray();
  // The fields copyFrom copies, ownership aside.
  void copyFields(const QBExecPoint& other);
};
