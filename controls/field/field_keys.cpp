// Keys in a field: the messages sent before editing ("rawKeyDown",
// "returnInField", "enterInField", "tabKey"), the standard and emacs key tables
// that turn a key and its modifiers into an editing action, the actions, and the
// undo of the field's text edits.
#include <cstdio>
#include <cstring>

#include "controls/field/field.h"
#include "controls/field/field_edit.h"
#include "controls/text/layout.h"
#include "controls/text/paragraph.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/undo.h"

namespace {

// Takes a key press from messages to an editing action and carries the action out. keyDown lets
// scripts handle the key first, picks an action from a key table by key and modifier column, and
// passes it to runAction or, in a locked field, mostly to moveCaret. Text changes go through
// replaceRange followed by placeSelection, and leave at most one record for undo to reverse.
// Handlers run by messages may delete the field, so code that goes on after one checks a
// QBObjectHandle first. The bits in edit_state_ link consecutive kills and note that the text was
// changed.
enum Key : uint32_t {
  kHome = 0xff50,
  // The four arrows must stay consecutive, as keyDown tests them as the range kLeft to kDown.
  kLeft = 0xff51,
  kUp = 0xff52,
  kRight = 0xff53,
  kDown = 0xff54,
  kPrior = 0xff55,
  kNext = 0xff56,
  kEnd = 0xff57,
  kSelectKey = 0xff60,
  kBackspace = 0xff08,
  kDelete = 0xffff,
  kInsert = 0xff63,
  kTab = 0xff09,
  kKeypadTab = 0xff89,
  kReturn = 0xff0d,
  kEnter = 0xff8d,
  kOsfHelp = 0x1004ff6a,
  kOsfCut = 0x1004ff03,
  kOsfCopy = 0x1004ff02,
  kOsfPaste = 0x1004ff04,
  kOsfUndo = 0x1004ff65,
  kWheelUp = 0xff1d,
  kWheelDown = 0xff1c,
};

// Shift has no column: the actions that care about it read the modifier state themselves. A 0 in a
// cell means insertion, the same as a key that has no row.
struct KeyRow {
  uint32_t key;
  uint8_t actions[4];  // none, Control, Alt, Control+Alt
};

// Both cases of a letter take the same actions.
#define QB_LETTER(upper, a, b, c, d) {upper, {a, b, c, d}}, {(upper) + 0x20, {a, b, c, d}}

constexpr KeyRow kStandardKeys[] = {
    {kHome, {27, 30, 30, 12}},  {kLeft, {17, 18, 17, 15}},     {kUp, {21, 30, 21, 15}},
    {kRight, {19, 20, 19, 14}}, {kDown, {22, 34, 22, 14}},     {kPrior, {23, 23, 23, 23}},
    {kNext, {24, 24, 24, 24}},  {kSelectKey, {26, 13, 26, 13}}, {kEnd, {31, 34, 34, 13}},
    {kBackspace, {1, 2, 6, 0}}, {kDelete, {3, 4, 6, 0}},        {kInsert, {10, 9, 0, 0}},
    {kTab, {11, 11, 11, 11}},   {kReturn, {16, 14, 16, 14}},    {kEnter, {16, 14, 16, 14}},
    QB_LETTER('C', 0, 9, 0, 0), QB_LETTER('V', 0, 10, 0, 0),    QB_LETTER('X', 0, 7, 0, 0),
    QB_LETTER('Z', 0, 6, 0, 0), {kOsfHelp, {5, 5, 5, 5}},       {kOsfCut, {7, 7, 7, 7}},
    {kOsfCopy, {9, 9, 9, 9}},   {kOsfPaste, {10, 10, 10, 10}},  {kOsfUndo, {6, 6, 6, 6}},
    {kWheelUp, {36, 0, 0, 0}},  {kWheelDown, {37, 0, 0, 0}},
};

constexpr KeyRow kEmacsKeys[] = {
    {kHome, {25, 12, 25, 12}},     {kLeft, {17, 18, 17, 15}},       {kUp, {21, 15, 21, 15}},
    {kRight, {19, 20, 19, 14}},    {kDown, {22, 14, 22, 14}},       {kPrior, {23, 23, 23, 23}},
    {kNext, {24, 24, 24, 24}},     {kSelectKey, {26, 13, 26, 13}},  {kEnd, {26, 13, 26, 13}},
    {kBackspace, {1, 2, 6, 0}},    {kDelete, {1, 2, 6, 0}},         {kInsert, {10, 9, 0, 0}},
    {kTab, {11, 11, 11, 11}},      {kKeypadTab, {11, 11, 11, 11}},  {kReturn, {16, 14, 16, 14}},
    {kEnter, {16, 14, 16, 14}},    QB_LETTER('A', 0, 27, 28, 29),   QB_LETTER('B', 0, 17, 0, 18),
    QB_LETTER('D', 0, 3, 4, 0),    QB_LETTER('E', 0, 31, 32, 33),   QB_LETTER('F', 0, 19, 0, 20),
    QB_LETTER('H', 0, 1, 0, 2),    QB_LETTER('K', 0, 8, 0, 0),      QB_LETTER('L', 0, 35, 0, 0),
    QB_LETTER('N', 0, 22, 0, 22),  QB_LETTER('P', 0, 21, 0, 21),    QB_LETTER('V', 0, 24, 23, 30),
    QB_LETTER('Y', 0, 10, 0, 0),   {'[', {0, 27, 29, 30}},          {']', {0, 31, 33, 34}},
    {kOsfHelp, {5, 5, 5, 5}},      {kOsfCut, {7, 7, 7, 7}},         {kOsfCopy, {9, 9, 9, 9}},
    {kOsfPaste, {10, 10, 10, 10}}, {kOsfUndo, {6, 6, 6, 6}},        {kWheelUp, {36, 0, 0, 0}},
    {kWheelDown, {37, 0, 0, 0}},
};

#undef QB_LETTER


bool is_space(char c) { return c == ' ' || c == '\t'; }

QBString decimal(char (&digits)[16], uint32_t value) {
  const int n = snprintf(digits, sizeof digits, "%u", value);
  return QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0));
}

}  // namespace

// The first row with the key wins. Control with Left is column 1, for instance, and gives 18, the
// move back by a word, in both tables.
uint8_t QBField::lookupKey(bool emacs, uint32_t key, uint32_t column) {
  if (column > 3) return 0;
  const KeyRow* rows = emacs ? kEmacsKeys : kStandardKeys;
  const size_t count = emacs ? std::size(kEmacsKeys) : std::size(kStandardKeys);
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].key == key) return rows[i].actions[column];
  }
  return QB_FIELD_ACTION_INSERT;
}

// Climbs the owners until it meets a card, or a stack, whose current card then serves. Null when
// neither is found, which callers must check.
QBCard* QBField::currentCard() const {
  for (QBObject* o = owner_; o != nullptr; o = o->getOwner()) {
    if (o->getType() == QB_TYPE_CARD) return static_cast<QBCard*>(o);
    if (o->getType() == QB_TYPE_STACK) return static_cast<QBStack*>(o)->getCurrentCard();
  }
  return nullptr;
}

// The anchor is the fixed end and the caret the moving one, and either may come first: anchor 8
// and caret 3 select 3 to 8. Offsets past the text are pulled back to its end, so callers need not
// clamp.
void QBField::placeSelection(uint32_t anchor, uint32_t caret) {
  const uint32_t total = countChars();
  anchor_ = anchor > total ? total : anchor;
  caret_ = caret > total ? total : caret;
  selection_start_ = anchor_ < caret_ ? anchor_ : caret_;
  selection_end_ = anchor_ < caret_ ? caret_ : anchor_;
  has_selection_ = true;
  redrawText();
}

// Leaves the caret and anchor as they were, so each caller follows with placeSelection to bring
// them in line with the new text.
void QBField::replaceRange(uint32_t start, uint32_t end, const QBString& text) {
  setTextRange(0, start, end, text);
  has_selection_ = true;
}

void QBField::selectionChanged() {
  QBundos.clear();
  sendMessage("selectionChanged"_qb, nullptr, true, false);
}

// Returns true when the key is used up, which includes the field having been deleted by a handler,
// since nothing may touch it after that.
bool QBField::keyDown(const char* text, uint32_t key) {
  QBObjectHandle self(this);
  char digits[16];
  // These keys send their own messages here instead of going through QBObject::keyDown.
  if (key == kTab || key == kReturn || key == kEnter) {
    if (sendMessageWithString("rawKeyDown"_qb, decimal(digits, key)) == QBMessageStatus::kHandled) return true;
    if (self.get() == nullptr) return true;
    if (key != kTab) {
      const QBMessageStatus status = sendMessage(key == kReturn ? "returnInField"_qb : "enterInField"_qb, nullptr, true, false);
      if (status == QBMessageStatus::kHandled || status == QBMessageStatus::kError || self.get() == nullptr) return true;
    }
  } else if (key >= kLeft && key <= kDown && !QBtextarrows) {
    return QBObject::keyDown(text, key);
  } else {
    if (QBObject::keyDown(text, key)) return true;
    if (self.get() == nullptr) return true;
  }
  if (!isOpen()) return false;
  if (!has_selection_) {
    // A focused field whose text a script replaced keeps an insertion point.
    if ((state_ & QB_STATE_FOCUSED) == 0) return false;
    placeSelection(caret_, caret_);
  }
  // Control is bit 1 and Alt bit 2, so the shift by one gives columns 0 to 3; both held gives 3.
  const uint32_t column = (static_cast<uint32_t>(QBmodifierstate) >> 1) & 3u;
  const uint8_t action = lookupKey(QBemacskeybindings, key, column);
  // Without this, a Control or Alt combination that has no action would be typed as text.
  if (action == QB_FIELD_ACTION_INSERT && (QBmodifierstate & (QB_MOD_CONTROL | QB_MOD_ALT)) != 0) return false;
  // Apart from tab and the wheel, keys in a locked field go to moveCaret, which can move the
  // selection but does not change the text.
  if ((flags_ & QB_FIELD_LOCK_TEXT) != 0) {
    if (action == QB_FIELD_ACTION_TAB || action == QB_FIELD_ACTION_WHEEL_UP || action == QB_FIELD_ACTION_WHEEL_DOWN) {
      runAction(action, text, key);
    } else {
      moveCaret(action);
    }
    return true;
  }
  runAction(action, text, key);
  return true;
}

void QBField::runAction(uint8_t action, const char* text, uint32_t key) {
  (void)key;
  switch (action) {
    case QB_FIELD_ACTION_INSERT:
      // The pointer hides while the user types.
      if (auto* stack = dynamic_cast<QBStack*>(getStack())) stack->setArrowCursor();
      insertTyped(text);
      return;
    case 1: case 2: case 3: case 4: deleteChars(action); return;
    case 5: sendMessage("help"_qb, nullptr, true, false); return;
    case 6: QBundos.undo(); return;
    case 7: copySelection(true); return;
    case 8: killToLineEnd(); return;
    case 9: copySelection(false); return;
    case 10: {
      QBObject* pasted = nullptr;
      QBclipboard.paste(pasted);
      return;
    }
    case QB_FIELD_ACTION_TAB: tabAction(text); return;
    case 12: case 13: case 14: case 15: focusAction(action); return;
    case 16: returnAction(); return;
    case 35: centerCaret(); return;
    case QB_FIELD_ACTION_WHEEL_UP: case QB_FIELD_ACTION_WHEEL_DOWN: wheelScroll(action); return;
    // Actions 17 to 34 arrive here.
    default: moveCaret(action); return;
  }
}

// Successive typing is gathered into one undo record. Typing "x" over a selected "abc" at 2 gives
// start 2, typed 1 and the old text; a following "y" at 3 equals 2 + 1 and makes typed 2. One undo
// then removes "xy" and puts "abc" back.
void QBField::insertTyped(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  QBString typed = QBString::fromCString(text);
  edit_state_ |= QB_FIELD_TEXT_CHANGED;
  edit_state_ &= ~uint32_t{QB_FIELD_LAST_KILL | QB_FIELD_KILL_IN_LINE};
  // An "undoChanged" handler may delete the field.
  QBObjectHandle self(this);
  deleteSelection(false);
  if (self.get() == nullptr) return;
  // The extendKey bit (2 shifted left by extendKey) matches no modifier as the
  // engine numbers them; a key typed with it would carry its top bit.
  QBExecPoint marked;
  if (QBextendkey < 7 && (QBmodifierstate & (2u << QBextendkey)) != 0) {
    char* buffer = marked.getBuffer(uint64_t{typed.length} + 1);
    if (buffer != nullptr) {
      memcpy(buffer, text, typed.length);
      buffer[0] = static_cast<char>(static_cast<unsigned char>(buffer[0]) | 0x80);
      typed = QBString(buffer, typed.length);
    }
  }
  // Read after the deletion, which moves the caret to the start of the removed selection.
  const uint32_t at = caret_;
  replaceRange(at, at, typed);
  placeSelection(at + typed.length, at + typed.length);
  showCaret(true, true);
  QBUndoRecord* record = QBundos.firstObject() == this ? QBundos.firstRecord() : nullptr;
  // The record of the text just removed becomes the typing record and keeps that text, so both
  // changes are undone together.
  if (record != nullptr && record->kind == QB_UNDO_TEXT_REMOVED) {
    record->kind = QB_UNDO_TYPED;
    record->start = at;
    record->typed = typed.length;
  } else if (record != nullptr && record->kind == QB_UNDO_TYPED && record->start + record->typed == at) {
    record->typed += typed.length;
  } else {
    QBundos.clear();
    std::unique_ptr<QBUndoRecord> made = qb_new<QBUndoRecord>();
    if (made == nullptr) return;
    made->kind = QB_UNDO_TYPED;
    made->start = at;
    made->typed = typed.length;
    QBundos.push(this, made.release());
  }
}

// Returns false, with nothing changed, if there is no range to delete; force goes on regardless.
// If no undo record can be made, the text is still deleted.
bool QBField::deleteSelection(bool force) {
  if (!force && !hasRange()) return false;
  edit_state_ &= ~uint32_t{QB_FIELD_SELECTING};
  const uint32_t start = selection_start_;
  const uint32_t end = selection_end_;
  QBExecPoint removed;
  // The text must be read before the replacement removes it from the field.
  getRangeText(removed, start, end);
  QBundos.clear();
  std::unique_ptr<QBUndoRecord> record = qb_new<QBUndoRecord>();
  if (record != nullptr) {
    record->kind = QB_UNDO_TEXT_REMOVED;
    record->start = start;
    record->length = end - start;
    record->text.reset(util_clone_text(QBString(removed.text != nullptr ? removed.text : "", removed.length)));
  }
  replaceRange(start, end, QBString("", 0));
  placeSelection(start, start);
  // The push comes last because a handler may delete the field; callers that go on test their
  // handle after the return.
  if (record != nullptr) QBundos.push(this, record.release());
  return true;
}

// With Shift held, all four delete keys cut the selection instead. Otherwise a selected range is
// deleted, and failing that the character or word beside the caret.
void QBField::deleteChars(uint8_t action) {
  if ((QBmodifierstate & QB_MOD_SHIFT) != 0) {
    copySelection(true);
    return;
  }
  QBObjectHandle self(this);
  if (deleteSelection(false)) {
    if (self.get() == nullptr) return;
    edit_state_ |= QB_FIELD_TEXT_CHANGED;
    showCaret(true, true);
    return;
  }
  const QBVariable* copy = textVariable(0);
  if (copy == nullptr) return;
  const char* text = copy->getValue().text != nullptr ? copy->getValue().text : "";
  const uint32_t total = copy->getValue().textLength;
  uint32_t start = caret_;
  uint32_t end = caret_;
  const bool backward = action == 1 || action == 2;
  // Actions 2 and 4 take the blanks next to the caret and then the word beyond them. In "one two
  // " with the caret at 9, action 2 goes back to 7 and then to 4, removing "two  ".
  const bool word = action == 2 || action == 4;
  if (backward) {
    // At the start of the text there is nothing to take, and reading the character before would
    // run out of bounds.
    if (start == 0) return;
    if (text[start - 1] == '\n') {
      --start;  // joins the paragraph to the one before
    } else if (!word) {
      --start;
    } else {
      while (start > 0 && is_space(text[start - 1])) --start;
      while (start > 0 && text[start - 1] != '\n' && !is_space(text[start - 1])) --start;
    }
  } else {
    if (end >= total) return;
    // A line end is deleted alone even by the word actions, which stop short of one.
    if (text[end] == '\n') {
      ++end;
    } else if (!word) {
      ++end;
    } else {
      while (end < total && is_space(text[end])) ++end;
      while (end < total && text[end] != '\n' && !is_space(text[end])) ++end;
    }
  }
  // Copied now, while the offsets still describe the text before the change.
  QBOwnedText removed(util_clone_text(QBString(text + start, end - start)));
  QBundos.clear();
  replaceRange(start, end, QBString("", 0));
  placeSelection(start, start);
  showCaret(true, true);
  edit_state_ |= QB_FIELD_TEXT_CHANGED;
  std::unique_ptr<QBUndoRecord> record = qb_new<QBUndoRecord>();
  if (record != nullptr && removed != nullptr) {
    record->kind = QB_UNDO_TEXT_REMOVED;
    record->start = start;
    record->length = end - start;
    record->text = std::move(removed);
    QBundos.push(this, record.release());
  }
}

// Kills in a row collect on the clipboard. In "ab" and "cd" with the caret at 1, the first kill
// takes "b", the second takes the line end and leaves "acd", and the third takes "cd".
void QBField::killToLineEnd() {
  // Only the first kill of a row empties the clipboard; insertTyped and moveCaret clear the bit
  // and so end the row.
  if ((edit_state_ & QB_FIELD_LAST_KILL) == 0) QBclipboard.clear();
  // Saved so that the kill bits outlast unselect and this kill still counts as part of the row.
  const uint32_t state = edit_state_;
  unselect(false);
  edit_state_ = state;
  const QBVariable* copy = textVariable(0);
  if (copy == nullptr) return;
  const char* text = copy->getValue().text != nullptr ? copy->getValue().text : "";
  const uint32_t total = copy->getValue().textLength;
  const uint32_t start = caret_;
  uint32_t end = start;
  while (end < total && text[end] != '\n') ++end;
  QBString killed("", 0);
  QBOwnedText held;
  if (end > start) {
    if ((edit_state_ & QB_FIELD_KILL_IN_LINE) == 0) QBclipboard.dropLastParagraph();
    held.reset(util_clone_text(QBString(text + start, end - start)));
    if (held == nullptr) return;
    killed = QBString(held.get(), end - start);
    edit_state_ |= QB_FIELD_KILL_IN_LINE;
  } else {
    if (end >= total) return;  // the end of the last paragraph: nothing to kill
    end = start + 1;           // the line end: the next paragraph joins this one
    // The last kill bit about a line is dropped when text follows the joined line end, so the next
    // kill starts on a new line's text.
    if (end < total && text[end] != '\n') edit_state_ &= ~uint32_t{QB_FIELD_KILL_IN_LINE};
  }
  QBundos.clear();
  QBclipboard.putText(killed, this);
  replaceRange(start, end, QBString("", 0));
  placeSelection(start, start);
  edit_state_ |= QB_FIELD_LAST_KILL | QB_FIELD_TEXT_CHANGED;
  showCaret(true, true);
}

// Without a range the clipboard is left alone. A cut in a locked field only copies.
void QBField::copySelection(bool cut) {
  if (!hasRange()) return;
  QBExecPoint text;
  getRangeText(text, selection_start_, selection_end_);
  QBclipboard.clear();
  QBclipboard.putText(QBString(text.text != nullptr ? text.text : "", text.length), this);
  if (cut && (flags_ & QB_FIELD_LOCK_TEXT) == 0) {
    QBObjectHandle self(this);
    deleteSelection(false);
    if (self.get() == nullptr) return;
    edit_state_ |= QB_FIELD_TEXT_CHANGED;
    showCaret(true, true);
  }
}

// The "tabKey" handler comes first. If it passes, a tab is typed only in an unlocked field with
// tab stops; otherwise the focus moves, backwards with Shift.
void QBField::tabAction(const char* text) {
  QBObjectHandle self(this);
  QBParameter param;
  param.setText(QBString::fromCString(text != nullptr ? text : ""));
  if (sendMessage("tabKey"_qb, &param, true, false) == QBMessageStatus::kHandled || self.get() == nullptr) return;
  if ((flags_ & QB_FIELD_LOCK_TEXT) == 0 && (flags_ & QB_FIELD_TAB_STOPS) != 0) {
    insertTyped("\t");
    return;
  }
  QBCard* card = currentCard();
  if (card == nullptr) return;
  if ((QBmodifierstate & QB_MOD_SHIFT) != 0) {
    card->focusPrevious(false);
  } else {
    card->focusNext(false);
  }
}

void QBField::focusAction(uint8_t action) {
  QBCard* card = currentCard();
  if (card == nullptr) return;
  switch (action) {
    case 12: card->focusNext(true); break;
    case 13: card->focusPrevious(true); break;
    case 14: card->focusNext(false); break;
    default: card->focusPrevious(false); break;
  }
}

void QBField::returnAction() {
  if ((flags_ & QB_FIELD_AUTO_TAB) != 0) {
    int32_t x = 0;
    int32_t top = 0;
    int32_t height = 0;
    const QBRectangle text = textRect();
    if (caretPoint(caret_, x, top, height) && int64_t{top} + 2 * height > int64_t{text.y} + text.height) {
      if (QBCard* card = currentCard()) card->focusNext(false);
      return;
    }
  }
  QBObjectHandle self(this);
  deleteSelection(false);
  if (self.get() == nullptr) return;
  // Taken after deleteSelection, since the line end belongs where the removed range began.
  const uint32_t at = caret_;
  replaceRange(at, at, QBString("\n", 1));
  placeSelection(at + 1, at + 1);
  // A line end ends the typing that undo would take back.
  QBundos.clear();
  edit_state_ |= QB_FIELD_TEXT_CHANGED;
  showCaret(true, true);
}

// Moves the hilite of a list field by whole lines, keeping the target between the first and last
// line, and then scrolls it into view. Actions that are not moves known here change nothing.
void QBField::moveListLine(uint8_t action) {
  QBParagraph* ring = layoutText();
  if (ring == nullptr) return;
  uint32_t lines = 0;
  uint32_t current = 0;
  bool found = false;
  QBParagraph* paragraph = ring;
  do {
    if (paragraph->isHilited() && !found) {
      current = lines;
      found = true;
    }
    ++lines;
    paragraph = qb_next(paragraph);
  } while (paragraph != ring);
  // With several lines hilited, the move starts from the anchor line if it still exists, not from
  // the first hilited one.
  if (list_anchor_ < lines && found) current = list_anchor_;
  // The first line's height stands for all of them, and the fallback of 1 prevents a division by
  // zero.
  const int32_t line_height = lineHeight(*ring, 0) > 0 ? lineHeight(*ring, 0) : 1;
  // A page keeps one line of overlap: 100 visible over lines of 16 shows 6 whole lines and moves
  // by 5. It is never less than 1.
  const int32_t page = visibleHeight() / line_height > 1 ? visibleHeight() / line_height - 1 : 1;
  const uint32_t first_visible = static_cast<uint32_t>(vscroll_ / line_height);
  int64_t target = current;
  switch (action) {
    // With nothing hilited, a single step in either direction picks the first line.
    case 17: case 21: target = found ? int64_t{current} - 1 : 0; break;
    case 19: case 22: target = found ? int64_t{current} + 1 : 0; break;
    case 23: target = int64_t{current} - page; break;
    case 24: target = int64_t{current} + page; break;
    case 25: target = first_visible; break;
    case 26: target = int64_t{first_visible} + visibleHeight() / line_height - 1; break;
    default: return;
  }
  if (target < 0) target = 0;
  if (target >= lines) target = lines - 1;
  hiliteListLine(static_cast<uint32_t>(target), false, false);
  int32_t top = 0;
  int32_t x = 0;
  int32_t height = 0;
  uint32_t offset = 0;
  paragraph = ring;
  for (int64_t i = 0; i < target; ++i) {
    // Adds up the text offset of the target line, one extra for each line end, because caretPoint
    // works from offsets.
    offset += paragraph->length() + 1;
    paragraph = qb_next(paragraph);
  }
  if (caretPoint(offset, x, top, height)) scrollIntoView(top, height, -1);
}

void QBField::stepListLine(bool forward) {
  // The editing actions of the Up and Down keys.
  constexpr uint8_t kLineUp = 17;
  // In the key tables 17 and 19 are the character moves; moveListLine treats them just like the
  // line moves 21 and 22.
  constexpr uint8_t kLineDown = 19;
  if ((flags_ & QB_FIELD_LIST) != 0) moveListLine(forward ? kLineDown : kLineUp);
}

// Works out the new offset and places the selection there. With Shift the anchor stays, so anchor
// 4 and caret 7 moved back by one select 4 to 6; without it the selection shrinks to the new
// caret.
void QBField::moveCaret(uint8_t action) {
  edit_state_ &= ~uint32_t{QB_FIELD_LAST_KILL | QB_FIELD_KILL_IN_LINE};
  if ((flags_ & QB_FIELD_LIST) != 0) {
    moveListLine(action);
    return;
  }
  // Shift extends only for the true caret moves; any other action that reaches here collapses the
  // selection.
  const bool extend = (QBmodifierstate & QB_MOD_SHIFT) != 0 && action >= 17 && action <= 34;
  uint32_t anchor = extend ? anchor_ : caret_;
  if (!extend) anchor = caret_;
  const QBVariable* copy = textVariable(0);
  if (copy == nullptr) return;
  const char* text = copy->getValue().text != nullptr ? copy->getValue().text : "";
  const uint32_t total = copy->getValue().textLength;
  uint32_t to = caret_ > total ? total : caret_;
  int32_t x = 0;
  int32_t top = 0;
  int32_t height = 0;
  // Moves by line or page need laid-out text. When the caret has no position, those moves leave
  // the offset unchanged.
  const bool placed = caretPoint(to, x, top, height);
  auto word_back = [&](uint32_t at) {
    while (at > 0 && is_space(text[at - 1])) --at;
    while (at > 0 && text[at - 1] != '\n' && !is_space(text[at - 1])) --at;
    return at;
  };
  auto word_forward = [&](uint32_t at) {
    while (at < total && is_space(text[at])) ++at;
    while (at < total && text[at] != '\n' && !is_space(text[at])) ++at;
    return at;
  };
  // Goes back to just after the previous full stop or line end, then forward over blanks. From 8
  // in "One. Two" it reaches 4 and ends at 5, on the "T".
  auto sentence_back = [&](uint32_t at) {
    while (at > 0 && is_space(text[at - 1])) --at;
    while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '.') --at;
    while (at < total && is_space(text[at])) ++at;
    return at;
  };
  // Stops just past the full stop, so from 0 in "One. Two" it gives 4, or at the line end if that
  // comes first.
  auto sentence_forward = [&](uint32_t at) {
    while (at < total && text[at] != '\n' && text[at] != '.') ++at;
    if (at < total && text[at] == '.') ++at;
    return at;
  };
  auto paragraph_start = [&](uint32_t at) {
    while (at > 0 && text[at - 1] != '\n') --at;
    return at;
  };
  auto paragraph_end = [&](uint32_t at) {
    while (at < total && text[at] != '\n') ++at;
    return at;
  };
  // A backward move at a paragraph's start goes on from the end of the one before
  // (a character move stops there), and the same forward.
  auto backward = [&](uint32_t at, auto&& move) {
    if (at > 0 && text[at - 1] == '\n') return move(at - 1);
    return move(at);
  };
  auto forward = [&](uint32_t at, auto&& move) {
    if (at < total && text[at] == '\n') return move(at + 1);
    return move(at);
  };
  const int32_t visible = visibleHeight();
  switch (action) {
    case 17: to = to > 0 ? to - 1 : 0; break;
    case 18: to = backward(to, word_back); break;
    case 19: to = to < total ? to + 1 : total; break;
    case 20: to = forward(to, word_forward); break;
    case 28: to = backward(to, sentence_back); break;
    case 29: to = backward(to, paragraph_start); break;
    case 32: to = forward(to, sentence_forward); break;
    case 33: to = forward(to, paragraph_end); break;
    case 30: to = 0; break;
    case 34: to = total; break;
    case 21:
      // Aims 4 above the line's top, which falls in the line before, at goal_x_ and not at the
      // caret's present x.
      if (placed) to = offsetAtPoint(goal_x_, top - 4);
      break;
    case 22:
      if (placed) to = offsetAtPoint(goal_x_, top + height + 4);
      break;
    case 23:
      // Moves a page less one line: with 100 visible and a line of 16, the point lies 84 higher,
      // so one line of context remains.
      if (placed) to = offsetAtPoint(x, top - (visible - height));
      break;
    case 24:
      if (placed) to = offsetAtPoint(x, top + height + (visible - height));
      break;
    case 25:
    case 27:
      // A point far to the left hits the start of the laid-out line, which in wrapped text can
      // differ from the paragraph start of action 29.
      if (placed) to = offsetAtPoint(INT16_MIN, top + 1);
      break;
    case 26:
    case 31:
      if (placed) to = offsetAtPoint(INT16_MAX, top + 1);
      break;
    default:
      break;  // no move: the selection only goes
  }
  placeSelection(extend ? anchor : to, to);
  // The second argument is false for exactly the two moves that aim at goal_x_.
  showCaret(true, action != 21 && action != 22);
  if (extend) {
    // This clears the undo record as well, so both branches end the current typing.
    selectionChanged();
  } else {
    // A caret move ends the typing that undo would take back.
    QBundos.clear();
  }
}

void QBField::centerCaret() {
  int32_t x = 0;
  int32_t top = 0;
  int32_t height = 0;
  if (!caretPoint(caret_, x, top, height)) return;
  const QBRectangle text = textRect();
  // vScroll takes a distance. With the text area at 20, the caret line at 220 and 100 visible, it
  // scrolls by 220 - 20 - 50 = 150.
  vScroll(static_cast<int32_t>(int64_t{top} - text.y - visibleHeight() / 2), true);
  setScrollbars(true);
}

void QBField::wheelScroll(uint8_t action) {
  const bool horizontal = (QBmodifierstate & QB_MOD_SHIFT) != 0;
  // One wheel step is 15 percent of the visible size: 200 gives 30. Shift turns it sideways, and
  // wheel up makes it negative.
  int64_t distance = int64_t{horizontal ? visibleWidth() : visibleHeight()} * 15 / 100;
  if (action == QB_FIELD_ACTION_WHEEL_UP) distance = -distance;
  QBObjectHandle self(this);
  if (horizontal) {
    hScroll(static_cast<int32_t>(distance));
  } else {
    vScroll(static_cast<int32_t>(distance), true);
  }
  if (self.get() == nullptr) return;
  setScrollbars(true);
  // Sent last and with the scroll position reached, so the handler sees the field already
  // scrolled.
  sendMessageWithNumber("scrollbarDrag"_qb, horizontal ? hscroll_ : vscroll_);
}

// Each undo changes the record's kind, so that a further undo of the same record reverses the
// step: text put back is taken out again, and the other way round. Offsets are clamped, since the
// text may have become shorter.
void QBField::undo(QBUndoRecord* record) {
  if (record == nullptr) return;
  const uint32_t total = countChars();
  switch (record->kind) {
    case QB_UNDO_TYPED: {
      uint32_t start = record->start > total ? total : record->start;
      uint32_t end = record->start + record->typed;
      // With start 2, typed 3 and only 4 characters left, the end is 4 instead of 5.
      if (end > total || end < start) end = total;
      replaceRange(start, end, QBString("", 0));
      placeSelection(start, start);
      // Falls into the next case, so one undo both takes the typing out and restores what it had
      // replaced.
      record->kind = QB_UNDO_TEXT_REMOVED;
      record->start = start;
      record->typed = 0;
      if (record->text == nullptr) {
        // Typing that replaced nothing leaves nothing to put back.
        record->length = 0;
        return;
      }
      [[fallthrough]];
    }
    case QB_UNDO_TEXT_REMOVED: {
      if (record->text == nullptr) return;
      // Counted afresh, because the typing case above may just have shortened the text.
      const uint32_t start = record->start > countChars() ? countChars() : record->start;
      replaceRange(start, start, QBString(record->text.get(), record->length));
      // The restored text is left selected, with the caret at its end.
      placeSelection(start, start + record->length);
      record->start = start;
      record->kind = QB_UNDO_TEXT_INSERTED;
      return;
    }
    case QB_UNDO_TEXT_INSERTED: {
      const uint32_t start = record->start > total ? total : record->start;
      const uint32_t end = start + record->length > total ? total : start + record->length;
      replaceRange(start, end, QBString("", 0));
      placeSelection(start, start);
      record->kind = QB_UNDO_TEXT_REMOVED;
      return;
    }
    // Records that are not about text belong to the base class.
    default:
      QBControl::undo(record);
      return;
  }
}
