// QBVariable: a named script variable. Its value is undefined, a text, a number,
// both, or an associative array: a hash table of elements keyed by text, each with a
// value of its own. The same class holds handler locals and parameters, script
// locals, globals, the engine's named globals and the custom property sets of
// objects. Keys made of integers joined by commas are tracked per dimension (low and
// high index), so that a dense numeric-keyed array serves as a vector or matrix.
#pragma once

#include <cstdint>
#include <memory>

#include "core/values/execpoint.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "platform/io_status.h"

class QBObject;
struct QBStatistic;

// The last stamp given to a variable's value (QBVariable::getStamp); it only grows.
extern uint64_t QBvariablestamp;
struct QBStream;

// One value: the variable's own, or an element of its table. An element is a single
// allocation, this header followed by its NUL-terminated key.
struct QBElement {
  QBElement* next = nullptr;  // borrowed: next element of the same bucket (the table owns all)
  QBValueKind kind = QB_VALUE_UNDEFINED;
  const char* text = nullptr;  // in buffer, except a borrowed text of the variable's own value
  uint32_t textLength = 0;
  char* buffer = nullptr;  // owned: storage of the text
  uint32_t bufferSize = 0;
  double number = 0.0;
  uint32_t hash = 0;       // hash of the key
  uint32_t keyLength = 0;  // bytes of the key, its NUL not counted

  // A new element with room for a key of keyLength bytes and its NUL, which is set;
  // null when memory ran out.
  static QBElement* create(uint32_t keyLength);
  // Frees the element with its buffer.
  static void destroy(QBElement* element);

  char* key() { return reinterpret_cast<char*>(this + 1); }
  const char* key() const { return reinterpret_cast<const char*>(this + 1); }
  QBString getKey() const { return QBString(key(), keyLength); }
  QBString getText() const { return QBString(text, textLength); }
};

// Low and high index of one dimension of a matrix.
struct QBExtent {
  int16_t low;
  int16_t high;
};

class QBVariable : public QBAllocated {
 public:
  // Kind 0 and no table. The name is borrowed (a script or static text) until
  // copyName makes an own copy.
  QBVariable() = default;
  explicit QBVariable(const QBString& name) : name_(name), environment_(environmentName(name)) {}
  QBVariable(const QBVariable&) = delete;
  QBVariable& operator=(const QBVariable&) = delete;
  // Frees the elements, the text buffer and an owned name.
  ~QBVariable();

  // A new variable of that name (borrowed, as by the constructor) holding the text
  // `value` (empty: it starts empty); null when memory ran out.
  static std::unique_ptr<QBVariable> withText(const QBString& name, const QBString& value);

  // Fills this fresh variable from source: the name (an own copy when the source
  // owns one), the kind and a deep copy of the table with its extents; the plain text
  // and number are not carried over. False when memory ran out (the table is then
  // discarded).
  bool copyCtor(const QBVariable& source);
  // The variable gets an own NUL-terminated copy of name.
  bool copyName(const QBString& name);

  static uint32_t hashKey(const QBString& key);
  // The element keyed key, or null. With insert a missing element is made (kind 0);
  // null then only when memory ran out or there is no table.
  QBElement* lookupElement(const QBString& key, bool caseSensitive, bool insert);
  // A zeroed table of at least size buckets (a power of two, at least 8); tracking
  // of extents armed. False when memory ran out.
  bool makeTable(uint64_t size);
  // Doubles the buckets; the table stays as it is when memory runs out.
  void growTable();
  // Clears this variable and takes over other's table (this becomes an array); other
  // is left with no table and no extents.
  void adoptTable(QBVariable& other);
  // Replaces this table by a deep copy of other's; nothing when it has none. False
  // when memory ran out (this then has no table).
  bool copyTable(const QBVariable& other);
  // Kind 0; elements, table and extents freed; the text buffer too with freeBuffer.
  void clear(bool freeBuffer) {
    if (buckets_ != nullptr || extents_ != nullptr || (freeBuffer && value_.buffer != nullptr)) {
      clearAll(freeBuffer);
      return;
    }
    // Nothing to free, the common case of a call's parameters and the result.
    touch();
    dimensions_ = 0;
    value_.kind = QB_VALUE_UNDEFINED;
    value_.text = value_.buffer;
    value_.textLength = 0;
  }
  // Back to a variable that holds nothing, as it was made, for use by another call:
  // a text buffer of at most keep bytes stays for its next value.
  void reset(uint32_t keep) {
    clear(value_.bufferSize > keep);
    value_.number = 0.0;
  }
  // Indexed: the element keyed by the exec point's text goes. Otherwise the whole
  // variable is cleared ("$NAME" variables also leave the environment).
  void remove(QBExecPoint& ep, bool indexed);
  // The text is copied into the buffer; kind 1. False when memory ran out.
  bool setString(const QBString& text);
  void setNumber(double number) {
    touch();
    // A loop variable is set at every pass: one that holds no text buffer and no
    // table has nothing to free.
    if (value_.buffer != nullptr || buckets_ != nullptr || extents_ != nullptr || dimensions_ != 0) {
      clearAll(true);
    } else {
      value_.text = nullptr;
      value_.textLength = 0;
    }
    value_.number = number;
    value_.kind = QB_VALUE_NUMBER;
  }
  // Stores the exec point's value into the variable or, indexed, into the element
  // keyed key (made when missing, case sensitivity from the exec point). An array is
  // copied whole, and into an element is error 617; a plain value stored into the
  // variable discards its elements; append adds the value as text to the old text,
  // doubling the buffer as it grows. "$NAME" variables hold one value, which is handed
  // to the environment. False after an error.
  bool store(QBExecPoint& value, const QBString& key, bool indexed, bool append) {
    if (value.kind == QB_VALUE_NUMBER && !indexed && !append && !environment_ && buckets_ == nullptr) {
      // A number into a plain variable, the common case: the text buffer stays for later.
      touch();
      value_.number = value.number;
      value_.kind = QB_VALUE_NUMBER;
      return true;
    }
    return storeValue(value, key, indexed, append);
  }
  // Stores a text as store does into the plain variable, but takes the exec point's
  // buffer instead of copying when the text starts it: the exec point gets the old
  // buffer and refers to the stored text (as fetch leaves it). Other values, elements
  // and "$NAME" variables are stored by copying. False after an error.
  bool storeTakingBuffer(QBExecPoint& value);
  // Appends the separator byte (with withSeparator) and text to the variable's own
  // text, giving what storing the joined text would: a number is formatted first as
  // format's numberFormat says, an array or nothing counts as the empty text, the
  // elements go, and the buffer grows geometrically as with append. False when the
  // text would grow too long (nothing changed) or memory ran out. Not for "$NAME"
  // variables, whose stores also go to the environment.
  bool appendText(const QBString& text, char separator, bool withSeparator,
                  const QBExecPoint& format);
  // The name is "$" followed by a non-digit: a variable of the process environment.
  bool isEnvironmentName() const { return environment_; }
  // Puts the value (indexed: the element keyed by the exec point's value) into the
  // exec point; texts are referenced, not copied. Valid until this variable changes.
  void fetch(QBExecPoint& ep, bool indexed) {
    if (!indexed && value_.kind != QB_VALUE_ARRAY && value_.kind != QB_VALUE_UNDEFINED && !ep.ownsArray) {
      // The own plain value, the common case.
      ep.text = value_.kind != QB_VALUE_NUMBER ? value_.text : ep.buffer;
      ep.length = value_.kind != QB_VALUE_NUMBER ? value_.textLength : 0;
      if (value_.kind != QB_VALUE_STRING) ep.number = value_.number;
      ep.kind = value_.kind;
      return;
    }
    fetchValue(ep, indexed);
  }
  // Kinds 2 and 3 pass; a text that is a number becomes kind 3. False otherwise.
  static bool elementToNumber(QBElement& element);

  // The array record of stack files (core/stackfile/variable_record.cpp); io statuses.
  QBIOStatus readArray(QBStream* stream);
  QBIOStatus writeArray(QBStream* stream);

  // Whole-array operations (arrayops.cpp).
  // The elements, sorted by key, become one text: [key secondary] value, joined by
  // primary (secondary 0: no keys). Nothing without a table; false when memory ran out.
  bool combine(char primary, char secondary);
  // The text becomes an array of its parts cut at primary; with secondary, a part
  // "key<secondary>value" gives that key, else the part's number. False when memory ran out.
  bool split(char primary, char secondary);
  // Every key, one per line, in bucket order (kind 1).
  bool keysAsLines(QBExecPoint& ep);
  // Fills at most n entries with the keys (borrowed from the elements); returns how many.
  uint32_t listKeys(const char** keys, uint32_t n) const;
  // One line "low,high" per dimension; empty when the keys are not a matrix.
  bool extentsAsLines(QBExecPoint& ep);
  // Rebuilds extents that a deletion invalidated.
  void computeExtents();
  // high - low + 1 of dimension d; 0 without extents or past the last dimension.
  uint32_t extentSize(uint8_t dimension) const;
  bool isSparse() const;
  bool isMatrix();
  // Iteration: cursor starts at 0 and previous at null. Ordered walks a
  // one-dimensional matrix from low to high (the caller checked isMatrix); otherwise
  // the buckets in order. Null at the end.
  QBElement* nextElement(uint32_t& cursor, QBElement* previous, bool ordered);
  // Keeps only the elements whose key (any case) other has.
  void intersect(const QBVariable& other);
  // Adds a copy of every element of other whose key (any case) is missing here.
  bool unionWith(const QBVariable& other);
  // One step of the running statistic per element, in bucket order; false at the
  // first element that is no number.
  bool accumulate(uint16_t statistic, QBStatistic& state);
  // Element-wise arithmetic with the exec point's number or array; operator ids of
  // the operator table. Errors 153 (division by zero) and 302 (overflow).
  bool applyOperator(QBExecPoint& operand, uint16_t operatorId);
  // This becomes the transpose of the two-dimensional matrix source.
  bool transpose(QBVariable& source);
  // This becomes the matrix product a x b.
  bool matrixMultiply(QBVariable& a, QBVariable& b);
  // Element key (any case; made when missing, with a table when there is none)
  // takes the text; the variable becomes an array. Unlike store, the variable's name
  // has no meaning here, so it serves the property sets of objects. False when memory
  // ran out.
  bool setElement(const QBString& key, const QBString& text);
  // For a default property set read from an old stack file: every element keyed
  // "set[key]" moves to element key of the property set named set among the
  // variables after this one (any case), made right after this one when missing.
  // False when memory ran out (the elements not yet moved stay).
  bool splitSetKeys();
  // Sets each property of the object named by a key of this array to the element's
  // value, failures silent; part is handed to setProperty. Defined with the object
  // model, whose properties it drives (objects/base/object_properties.cpp).
  void setObjectProperties(uint32_t part, QBObject& object) const;

  const QBString& getName() const { return name_; }
  QBVariable* getNext() const { return next_; }
  void setNext(QBVariable* next) { next_ = next; }
  QBValueKind getKind() const { return value_.kind; }
  bool isArray() const { return value_.kind == QB_VALUE_ARRAY; }
  const QBElement& getValue() const { return value_; }
  bool hasTable() const { return buckets_ != nullptr; }
  uint32_t getTableSize() const { return table_size_; }
  uint32_t getElementCount() const { return count_; }
  uint64_t getKeyBytes() const { return key_bytes_; }
  // With extents: their number. Without: 2 tracking armed, 1 invalidated by a
  // deletion, 0 the keys are not a matrix.
  uint8_t getDimensions() const { return dimensions_; }
  const QBExtent* getExtents() const { return extents_; }
  // Changes with every write of the own value, and is never the same for two
  // different values of any variables (0: never written), so that a reader may keep
  // positions in the text it fetched for as long as the stamp stays.
  uint64_t getStamp() const { return stamp_; }

 private:
  static bool environmentName(const QBString& name);
  // clear with something to free.
  void clearAll(bool freeBuffer);
  // The general forms of store and fetch.
  bool storeValue(QBExecPoint& value, const QBString& key, bool indexed, bool append);
  void fetchValue(QBExecPoint& ep, bool indexed);
  // Widens the extents by one new key, or drops them when it is no matrix index.
  void trackExtents(const QBString& key);
  void dropExtents();
  // Frees every element and the buckets (extents and counts untouched).
  void freeTable();
  // Unlinks and frees the element keyed key; false when there is none.
  bool removeElement(const QBString& key, bool caseSensitive);
  // Removes every element for which drop says so.
  template <class Drop>
  void removeElementsIf(Drop drop);
  // Makes a table of 8 buckets when there is none; the variable is an array after.
  bool ensureTable();
  // The element keyed key (made when missing) gets the value of source.
  bool insertCopy(const QBString& key, const QBElement& source);
  // The element keyed key with that hash, or null.
  QBElement* findElement(const QBString& key, uint32_t hash, bool caseSensitive) const;
  // Index keys are written "%d", matrix keys "%d,%d"; return the length written (at
  // most 20 and 41 bytes).
  static uint32_t writeIndex(char* out, int64_t value);
  static uint32_t writeMatrixKey(char* out, int64_t first, int64_t second);

  // A new stamp for a write of the own value.
  void touch() { stamp_ = ++QBvariablestamp; }
  // storeValue apart from an append that fits the buffer; kept out of line so the
  // append stays short.
  [[gnu::noinline]] bool storeGeneral(QBExecPoint& value, const QBString& key, bool indexed, bool append);

  QBString name_;                  // borrowed, or owned_name_
  QBOwnedText owned_name_;         // NUL-terminated copy of the name, or null
  QBVariable* next_ = nullptr;     // borrowed: next variable of the list that owns this one
  QBElement value_;                // the own value; its next and hash carry nothing
  QBElement** buckets_ = nullptr;  // owned, with every element chained in it
  uint32_t table_size_ = 0;        // a power of two
  uint32_t count_ = 0;
  uint64_t key_bytes_ = 0;         // sum of key length + 1 over the elements
  uint8_t dimensions_ = 0;
  QBExtent* extents_ = nullptr;    // owned: one per dimension, or null
  uint64_t stamp_ = 0;
  bool environment_ = false;       // isEnvironmentName, kept with the name
};
