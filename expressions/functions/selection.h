// The functions of what the user pointed at and chose: the text under the last click
// or under the pointer, the text the find command found, the text selection and the
// selected objects, the hilited button of a family, the stack of the last click, the
// object whose popup menu is open, and what the clipboard holds.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/chunks/chunk.h"
#include "expressions/functions/function.h"

// Where a field function finds its field and its range: the field last clicked (at
// the click), the field under the pointer (at the pointer), the field showing the
// found text, or the field holding the selection.
enum class QBFieldSource : uint8_t { Click, Mouse, Found, Selection };
// What it gives of the range: the character (or its text), the char chunk of the
// character or of the word, the line chunk, the word's text, the location.
enum class QBRangeValue : uint8_t { Char, CharChunk, WordChunk, Line, Text, Loc };

// clickChar, clickCharChunk, clickChunk, clickLine, clickText, the mouse functions of
// the same names, foundChunk, foundLine, foundLoc and foundText: empty when there is
// no such field or nothing under the place.
class QBFieldRangeFunction final : public QBFunction {
 public:
  QBFieldRangeFunction(QBFieldSource source, QBRangeValue value) : source_(source), value_(value) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBFieldSource source_;
  QBRangeValue value_;
};

// selectedChunk, selectedLine, selectedLoc and selectedText, of the field or button
// given, else of the field holding the selection.
class QBSelectedRange final : public QBFunction {
 public:
  explicit QBSelectedRange(QBRangeValue value) : value_(value) {}
  // "the" W, "the" W "of" chunk, W "()" or W "(" chunk ")"; 0 after parse error 124
  // (no "("), 141 (the chunk) or 125 (no ")").
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  // Error 524 when the object is not there or is neither a field nor a button.
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBRangeValue value_;
  std::unique_ptr<QBChunk> object_;  // null: the field holding the selection
};

// clickField ("card field %d" in a stack with hcAddressing), foundField and
// selectedField ("field %d").
class QBFieldNameFunction final : public QBFunction {
 public:
  explicit QBFieldNameFunction(QBFieldSource source) : source_(source) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBFieldSource source_;
};

// selectedButton of [bg | card] family F [of object]: the hilited button of the
// family as "card button %d" or "bkgnd button %d"; empty when none is hilited.
class QBSelectedbutton final : public QBFunction {
 public:
  // 0 after parse error 123 (no "of"), 366 (no "family"), 122 (F) or 367 (the object).
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  // Error 525 when F is not a number, 526 when the object is not there or is neither
  // a card nor a stack.
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param family_;
  std::unique_ptr<QBChunk> object_;  // null: the current card of the default stack
  bool background_ = false;
};

// clickStack(): the long name of the stack of the last click.
class QBClickstack final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
// menuObject(): the name of the object whose popup menu is open.
class QBMenuobject final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
// menus(): the engine keeps no menu list of its own; always empty.
class QBMenus final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
// selectedObjects(): the long ids of the selected objects, one a line.
class QBSelectedobjects final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
// clipboard(): "image", "objects" or "text" by what the engine's clipboard holds; when it is
// empty, "text" when a field holds the selection and the system's clipboard offers
// text, else "empty".
class QBClipboardFunction final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
