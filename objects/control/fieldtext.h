// QBFieldText: the text operations of a field that chunk expressions use to read,
// write and style a field's text ("line 2 of field 1", "the textFont of word 3 of
// field "x""). Offsets are those of the field's text as getText gives it: the
// paragraphs joined by line feeds. The field control implements it.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

class QBExecPoint;
class QBVariable;

class QBFieldText {
 public:
  virtual ~QBFieldText() = default;

  // The text for the card of that id (0: the current card; a field with shared text
  // ignores it) into ep as one string.
  virtual void getText(uint32_t cardId, QBExecPoint& ep) = 0;
  // The characters [start, end) of the current card's text into ep.
  virtual void getRangeText(QBExecPoint& ep, uint32_t start, uint32_t end) = 0;
  // Replaces [start, end) of that card's text with the text (empty: deletes),
  // keeping the styles around it.
  virtual void setTextRange(uint32_t cardId, uint32_t start, uint32_t end, const QBString& text) = 0;
  // The characters of the current text, one line feed per paragraph end but the last.
  virtual uint32_t countChars() = 0;
  // A variable that holds the text of that card, kept by the field until its text
  // changes, so that chunks read by ordinal find their place without copying or
  // rescanning the text; null when there is none.
  virtual const QBVariable* textVariable(uint32_t cardId) = 0;
  // The text attribute (foreColor, textFont, textStyle ...) of [start, end) into ep,
  // "mixed" when it varies; false when it cannot be given.
  virtual bool getTextAttribute(uint32_t cardId, uint16_t property, QBExecPoint& ep, bool effective,
                                uint32_t start, uint32_t end) = 0;
  // Sets the attribute on [start, end); false when the value or the property is refused.
  virtual bool setTextAttribute(uint32_t cardId, uint16_t property, const QBString& value, uint32_t start,
                                uint32_t end) = 0;
  // Selects [start, end) of the current text (equal: the insertion point) and makes
  // the field the active field; with scroll it is scrolled into view.
  virtual void setSelection(uint32_t start, uint32_t end, bool scroll) = 0;
  // Cut or copy the styled range into the clipboard when the field is open on that card.
  virtual void cutTextRange(uint32_t cardId, uint32_t start, uint32_t end) = 0;
  virtual void copyTextRange(uint32_t cardId, uint32_t start, uint32_t end) = 0;
  // The selection (with lines, whole lines); the text the find command found (with
  // wholeLine, its line); the character, word or line under the last click (atClick)
  // or the pointer. False when there is none.
  virtual bool getSelectionRange(bool lines, uint32_t& start, uint32_t& end) = 0;
  virtual bool getFoundRange(bool wholeLine, uint32_t& start, uint32_t& end) = 0;
  virtual bool findRangeAtLoc(bool wholeLine, bool word, bool atClick, uint32_t& start, uint32_t& end) = 0;
  // The editing by a user (a text without it ignores these).
  // Ends a selection being made and removes the insertion point and the selection;
  // with dropActive (or when the field is not focused) it stops being the active
  // field.
  virtual void unselect(bool dropActive) { (void)dropActive; }
  // Types the text as a user would (keyDown and keyUp for each character of a text
  // under 32 characters); replaces the selection with the text, selected (a paste).
  virtual void typeText(const QBString& text) { (void)text; }
  virtual void pasteText(const QBString& text) { (void)text; }
};
