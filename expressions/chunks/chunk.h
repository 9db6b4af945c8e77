// QBChunk: a chunk expression in parsed form. It names an object ("button 3 of card
// 2 of stack Tools"), a piece of a text ("word 2 to 4 of line 3 of tList", "char 1 of
// the date"), or a piece of an object's text ("line 2 of field 1"). The expression
// parser makes a plain chunk where a chunk word stands in operand position; commands
// that write into a container (put, delete) make a destination chunk, whose variable
// they then write through.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"
#include "core/script/varref.h"
#include "core/values/scratchpoint.h"
#include "expressions/chunks/chunkterm.h"

class QBExecPoint;
class QBMessageTarget;
class QBCard;
class QBFieldText;
class QBGroup;
class QBObject;
class QBStack;
class QBScriptPoint;
class QBVariable;

// What a chunk starts from.
enum QBChunkSource : int32_t {
  QB_CHUNK_SOURCE_PLAIN = 0,        // object terms, a url, or a source expression
  QB_CHUNK_SOURCE_UNBOUND = 1,      // a destination chunk not parsed yet
  QB_CHUNK_SOURCE_VARIABLE = 2,     // a destination variable
  QB_CHUNK_SOURCE_INDIRECT = 3,     // a variable whose value may itself be a chunk
  QB_CHUNK_SOURCE_ME = 4,
  QB_CHUNK_SOURCE_MENUOBJECT = 5,
  QB_CHUNK_SOURCE_TARGET = 6,
  QB_CHUNK_SOURCE_TEMPLATE_FIRST = 7,  // templateButton ...
  QB_CHUNK_SOURCE_TEMPLATE_BUTTON = 7,
  QB_CHUNK_SOURCE_TEMPLATE_CARD = 8,
  QB_CHUNK_SOURCE_TEMPLATE_FIELD = 9,
  QB_CHUNK_SOURCE_TEMPLATE_GROUP = 10,
  QB_CHUNK_SOURCE_TEMPLATE_IMAGE = 11,
  QB_CHUNK_SOURCE_TEMPLATE_GRAPHIC = 12,
  QB_CHUNK_SOURCE_TEMPLATE_EPS = 13,
  QB_CHUNK_SOURCE_TEMPLATE_SCROLLBAR = 14,
  QB_CHUNK_SOURCE_TEMPLATE_AUDIOCLIP = 15,
  QB_CHUNK_SOURCE_TEMPLATE_VIDEOCLIP = 16,
  QB_CHUNK_SOURCE_TEMPLATE_PLAYER = 17,
  QB_CHUNK_SOURCE_TEMPLATE_STACK = 18,
  QB_CHUNK_SOURCE_TEMPLATE_LAST = 18,  // ... templateStack
  QB_CHUNK_SOURCE_SELECTEDOBJECT = 19,
  QB_CHUNK_SOURCE_TOPSTACK = 21,
  QB_CHUNK_SOURCE_CLICKSTACK = 22,
  QB_CHUNK_SOURCE_MOUSESTACK = 23,
  QB_CHUNK_SOURCE_FUNCTION = 24,  // a function that names a field or a range of one
};

// Where a put places its value: the preposition codes of the keyword table.
enum QBChunkPreposition : uint16_t {
  QB_PREP_AFTER = 1,
  QB_PREP_BEFORE = 4,
  QB_PREP_INTO = 7,
};

// A chunk change never makes a text longer than this, so that "put x into line
// 2000000000 of v" is an error instead of gigabytes of line ends.
inline constexpr uint32_t QB_CHUNK_TEXT_LIMIT = 0x40000000;

class QBChunk : public QBExpression {
 public:
  // A destination chunk starts unbound; a plain one plain.
  explicit QBChunk(bool destination);

  // Reads the terms and the container from the chunk word on: kOk, or kFailed after a
  // parse error (a destination that ends at a function word that is no chunk source fails
  // without one: the command reports its own).
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  // Parses a chunk held as text (a variable's value naming an object): the selectors
  // may only be numbers, quoted or plain names, "id n" and ordinals, so that nothing
  // in the text runs; the text must end with the chunk. False when it is none (errors
  // are the caller's to suppress).
  bool parseReference(QBScriptPoint& sp);
  // The text of the container narrowed by the text terms: kOk, or kError after an
  // execution error.
  QBEvalStatus eval(QBExecPoint& ep) override;

  // Writing through the chunk (chunk_change.cpp). Each is kOk, or kError after an
  // execution error; nothing changes when it fails.
  // Puts the value of `value` after, before or into what the chunk names; lines and
  // items missing from the text are made first.
  QBEvalStatus setText(QBExecPoint& value, uint16_t preposition);
  // Deletes the piece of text the chunk names, with one delimiter next to it (or the
  // white space around a word), or the object it names: the object leaves its owner
  // and is destroyed (a stack by the main loop, after the current event).
  QBEvalStatus deleteChunk(QBExecPoint& ep);
  // The number of chunks of `kind` (a text kind, counted in the chunk's text) into
  // ep as a number. Object kinds are counted once object terms resolve.
  QBEvalStatus countChunks(int32_t kind, uint32_t writtenKind, QBExecPoint& ep);

  // Text extents (chunk_extents.cpp): the range [start, end) of the text terms in
  // the text of ep. With fill, missing lines and items are made by inserting
  // delimiters into ep's text (offsets are then those of the new text); with
  // forDeletion the finest term takes a delimiter or the white space next to it.
  // kOk, or kError after the failing term's error.
  QBEvalStatus textExtents(QBExecPoint& ep, uint32_t& start, uint32_t& end, bool fill, bool forDeletion);
  // Narrows ep's text to the text terms' range, without copying; kError after error
  // 83.
  QBEvalStatus extractText(QBExecPoint& ep);

  // Moves the text terms of `other` into this chunk, replacing this chunk's.
  void takeTextTerms(QBChunk& other);

  // The object the chunk names (chunk_object.cpp): true with the object (borrowed)
  // and the id of the card it was reached through (0 when none), or false. A chunk that names
  // no object (a text or a url) fails without an error; otherwise an execution error
  // tells what was not found. With evalSource a variable whose value is a chunk
  // ("field 2 of card 3") names the object; that value's text terms then stand for
  // the chunk's own until the operation ends (QBTextTermsGuard). Without it such a
  // chunk is error 69.
  bool resolveObject(QBExecPoint& ep, QBObject*& object, uint32_t& part, bool evalSource);
  // A property of the object, or of the text range of a field, that the chunk names:
  // kOk, or kError after error 77 (no object), 90 (the object refused) or 65 (a text range
  // of an object that has none).
  QBEvalStatus getProperty(uint16_t property, QBExecPoint& ep, const QBString& index, bool effective);
  QBEvalStatus setProperty(uint16_t property, QBExecPoint& value, const QBString& name, const QBString& index,
                           bool effective);
  // The chunk acts on a whole object: no text terms, and no function that names a
  // range of a field.
  bool actsOnWholeObject() const;
  // Puts back the chunk's own text terms after an indirect reference lent its own.
  void restoreTextTerms();

  bool hasTextTerms() const {
    return line_term_ != nullptr || item_term_ != nullptr || word_term_ != nullptr || token_term_ != nullptr ||
           char_term_ != nullptr;
  }
  bool hasObjectTerms() const {
    return objects_ != nullptr && (objects_->stacks != nullptr || objects_->background != nullptr ||
                                   objects_->card != nullptr || objects_->groups != nullptr ||
                                   objects_->object != nullptr);
  }
  int32_t getSourceKind() const { return source_kind_; }
  bool isDestinationVariable() const { return source_kind_ == QB_CHUNK_SOURCE_VARIABLE; }
  // The variable of a destination chunk that names it whole (no text terms); else null.
  QBVarRef* wholeVariable() const {
    return source_kind_ == QB_CHUNK_SOURCE_VARIABLE && !hasTextTerms() ? destination() : nullptr;
  }
  // Hands over the variable of a whole-variable destination (wholeVariable), so that
  // a statement can keep it without the chunk; null, the chunk unchanged, otherwise.
  std::unique_ptr<QBVarRef> takeWholeVariable() {
    if (wholeVariable() == nullptr) return nullptr;
    container_is_variable_ = false;
    return std::unique_ptr<QBVarRef>(static_cast<QBVarRef*>(container_.release()));
  }

 private:
  // Parse steps (chunk_parse.cpp), each kOk or kFailed after a parse error.
  QBParseResult parseChunk(QBScriptPoint& sp, bool the);
  // Text terms whose selector is a number written in the script keep the number in
  // place of its node (QB_CHUNK_BY_NUMBER).
  void keepWrittenSelectors();
  QBParseResult parseSource(QBScriptPoint& sp, bool items, bool twice, QBParseError code);
  QBParseResult parseTerm(QBScriptPoint& sp, int32_t code, int32_t& pending, int32_t& previous,
                bool& expectContainer);
  QBParseResult parseDestinationName(QBScriptPoint& sp, bool theSeen);
  bool parseLiteral(QBScriptPoint& sp, std::unique_ptr<QBExpression>& into);
  bool storeTerm(std::unique_ptr<QBChunkTerm> term);
  QBChunkTerm* lastTerm(int32_t kind);

  // Extents of one term (chunk_extents.cpp).
  // The start index and the count of chunks that one term selects in [rangeStart,
  // rangeEnd); true, or false after the selector's error (none for an ordinal that
  // chooses no piece of a text: the caller adds the term's).
  bool termExtents(QBChunkTerm& term, uint32_t& start, uint32_t& count, QBExecPoint& ep,
                   uint32_t rangeStart, uint32_t rangeEnd, const QBVariable* variable);
  QBEvalStatus selectorValue(QBExpression* expression, QBExecPoint& ep, int32_t& value, QBExecError code);
  static char delimiterOf(int32_t kind, const QBExecPoint& ep);
  // The term's kept position belongs to this text and range.
  static bool positionKept(const QBChunkTerm& term, const QBVariable* variable,
                           const QBExecPoint& ep, uint32_t rangeStart, uint32_t rangeEnd);
  // A selector may run code (a handler call), which could change the text a
  // variable lent.
  bool selectorsHaveEffects() const;

  // The text of the container into ep: the source, the destination variable, the
  // url's contents or the object's text. kOk, or kError after an execution error.
  QBEvalStatus containerText(QBExecPoint& ep);
  // ep holds text that the terms can cut (a number is formatted, an array is empty);
  // false when memory ran out.
  bool prepareText(QBExecPoint& ep);

  // The object side (chunk_object.cpp).
  QBEvalStatus objectText(QBExecPoint& ep);
  QBEvalStatus setObjectText(QBExecPoint& value, uint16_t preposition);
  QBEvalStatus deleteObject(QBExecPoint& ep);
  QBEvalStatus countObjects(int32_t kind, uint32_t writtenKind, QBExecPoint& ep);

  bool resolveFrom(QBExecPoint& ep, QBObject* start, QBObject*& object, uint32_t& part);
  // resolveFrom for a chunk of a card term alone ("card 2"): the card of the default
  // stack.
  bool resolveCard(QBExecPoint& ep, QBObject*& object, uint32_t& part);
  bool resolveIndirect(QBExecPoint& ep, QBObject*& object, uint32_t& part, std::unique_ptr<QBChunk>& reference);
  bool selectorText(const QBChunkTerm& term, QBExecPoint& ep);
  bool termText(const QBChunkTerm& term, QBExecPoint& work, QBString& text);
  // The stack of the stack terms (the first from the default stack, a second its
  // substack); null after error 72 or 91.
  QBStack* resolveStacks(QBExecPoint& ep, QBStack* stack);
  // The card of the card term, through the background and marked filters (null when
  // none is found); false after error 63.
  bool findCard(QBExecPoint& ep, QBStack& stack, QBGroup* background, QBCard*& card);
  void swapTextTerms(QBChunk& other);
  // Places the value into, before or after the range of the text terms in work
  // (missing lines and items made first); false after error 83 or 85.
  bool placeInto(QBExecPoint& work, QBExecPoint& value, uint16_t preposition);
  bool storeObjectText(QBObject& object, uint32_t part, QBExecPoint& text);
  // The object a chunk-source function starts from (the click field, the field
  // holding the selection, the control under the pointer ...); null when none.
  QBObject* functionObject() const;
  // A function that names a range of a field (the selectedChunk, the clickLine ...).
  bool namesRange() const;
  // The range in the field that the chunk's function names ([0, 0) when the field
  // reports none).
  void functionRange(QBFieldText& field, uint32_t& start, uint32_t& end);
  // The range of the text terms in the field's text for that card (inside the
  // function's range for a function chunk); lines and items missing are made in the
  // field first. False after error 73.
  bool fieldRange(QBExecPoint& work, QBFieldText& field, uint32_t part, uint32_t& start, uint32_t& end,
                  bool forDeletion);
  // The field whose text ranges a chunk of text terms names; null after error 65 when
  // the object is not a field.
  QBFieldText* textField(QBObject* object);

  // The variable whose text ep holds as fetched, for keeping positions; else null.
  const QBVariable* sourceVariable(const QBExecPoint& ep);

  // What only chunks that name objects, "me", a function or an indirect reference
  // need, in a block made when the first of them is parsed or used, so that a chunk
  // of a variable's text stays small.
  struct ObjectTerms : QBAllocated {
    std::unique_ptr<QBChunkTerm> url;
    std::unique_ptr<QBChunkTerm> stacks;  // outermost written first
    std::unique_ptr<QBChunkTerm> background;
    std::unique_ptr<QBChunkTerm> card;
    std::unique_ptr<QBChunkTerm> groups;  // outermost written first
    std::unique_ptr<QBChunkTerm> object;
    // While an operation runs: the reference parsed from a variable's value, which
    // holds this chunk's own text terms in the slots marked in swapped_.
    std::unique_ptr<QBChunk> indirect;
    QBMessageTarget* me = nullptr;  // borrowed: the object whose script held "me"
    uint32_t functionId = 0;        // the function of source kind 24
    bool marked = false;            // card ordinals count marked cards only
  };
  // The block, or an empty one when none was made.
  const ObjectTerms& objects() const { return objects_ != nullptr ? *objects_ : kNoObjectTerms; }
  // The block, made when missing; null when memory ran out.
  ObjectTerms* objectTerms();
  static const ObjectTerms kNoObjectTerms;

  // The container when it is no object's text: a source expression, or with
  // container_is_variable_ the variable of a destination chunk.
  QBExpression* source() const { return container_is_variable_ ? nullptr : container_.get(); }
  QBVarRef* destination() const {
    return container_is_variable_ ? static_cast<QBVarRef*>(container_.get()) : nullptr;
  }

  // The small fields first: they fit in the room the node's base leaves.
  int8_t source_kind_;              // a QBChunkSource
  bool literal_ = false;            // parsed from a value: no selector runs code
  bool container_is_variable_ = false;
  uint8_t swapped_ = 0;             // see ObjectTerms::indirect
  std::unique_ptr<QBChunkTerm> line_term_;
  std::unique_ptr<QBChunkTerm> token_term_;
  std::unique_ptr<QBChunkTerm> item_term_;
  std::unique_ptr<QBChunkTerm> word_term_;
  std::unique_ptr<QBChunkTerm> char_term_;
  std::unique_ptr<QBExpression> container_;  // see source and destination
  QBScratchPoint scratch_;          // where the selectors are evaluated
  QBScratchPoint work_;             // where a change builds the new text
  std::unique_ptr<ObjectTerms> objects_;
  // While eval cuts a piece out of a field's text: the variable the field keeps its
  // text in, which ep borrows, so that positions are kept as in a variable's text.
  const QBVariable* object_text_ = nullptr;
};

// The number of objects of a chunk kind (43 cards, 44 marked cards, 47 buttons ...;
// writtenKind 42 or 43 for "background" or "card" controls) that a stack, card or
// group holds; false for any other object.
bool chunk_count_objects(QBObject* object, int32_t kind, uint32_t writtenKind, uint16_t& count);

// Puts a chunk's own text terms back on every way out of an operation.
class QBTextTermsGuard {
 public:
  explicit QBTextTermsGuard(QBChunk& chunk) : chunk_(chunk) {}
  ~QBTextTermsGuard() { chunk_.restoreTextTerms(); }
  QBTextTermsGuard(const QBTextTermsGuard&) = delete;
  QBTextTermsGuard& operator=(const QBTextTermsGuard&) = delete;

 private:
  QBChunk& chunk_;
};
