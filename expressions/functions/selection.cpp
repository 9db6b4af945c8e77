/*
 * Answers what the user last clicked, points at, found or selected. The text functions share one
 * path: a source picks a global field, source_range asks that field for a start and an end offset,
 * and put_range turns them into text, a chunk expression or a location. Offsets count from 0 with
 * the end left out, while the chunks written out count from 1. Having nothing to report leaves ep
 * empty and returns kOk; an error is kept for a value that cannot be built or an operand that does
 * not fit.
 */
#include "expressions/functions/selection.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"
#include "expressions/functions/textbuilder.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/popup_menu.h"
#include "objects/control/control.h"
#include "objects/control/fieldtext.h"
#include "objects/control/globals.h"
#include "objects/control/menuselection.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"

namespace {


// snprintf returns the length the text needs, not what it wrote, so each caller's buffer must fit
// its longest form: the two numbers of put_loc take at most 23 of its 48 characters. A negative n
// is a failed format.
bool put_text(QBExecPoint& ep, const char* text, int n) {
  return n >= 0 && ep.copyString(text, static_cast<uint32_t>(n));
}

// A property of the object as a whole number (rounded); false when it has none.
bool integer_property(QBObject& object, uint32_t part, uint16_t property, int64_t& value) {
  QBExecPoint scratch;
  double number = 0;
  if (object.getProperty(part, property, scratch, QBString(), false) == QBEvalStatus::kError ||
      !operand_number_or_zero(scratch, number) || !std::isfinite(number)) {
    return false;
  }
  // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. The finite test has to come
  // first, because casting infinity or NaN to an integer is undefined.
  value = static_cast<int64_t>(number < 0 ? -std::floor(-number + 0.5) : std::floor(number + 0.5));
  return true;
}

// A property that cannot be read counts as false. The value goes into a scratch point, so the
// caller's ep is left alone.
bool true_property(QBObject& object, uint32_t part, uint16_t property) {
  QBExecPoint scratch;
  return object.getProperty(part, property, scratch, QBString(), false) == QBEvalStatus::kOk &&
         operand_is_true(scratch);
}

// "field" or, for a field on a card of a stack with hcAddressing, "card field".
const char* field_word(QBControl& field) {
  const QBObject* owner = field.getOwner();
  const QBObject* stack = field.getStack();
  // Only the direct owner counts: a field in a group on the card is still called "field".
  const bool card = owner != nullptr && owner->getType() == QB_TYPE_CARD;
  return card && stack != nullptr && stack->getHcAddressing() ? "card field" : "field";
}

// The field's number among the fields of the card it is shown on: all of them, or
// with hcAddressing those of its level (the card's own, or the background's when it
// lies in a group), as chunks count them.
bool field_number(QBControl& field, int64_t& number) {
  QBCard* card = nullptr;
  // Climbs from the field to the first card or stack above it. A field in a group owned by the
  // stack meets no card on the way, so the stack's current card is taken as the one it is shown
  // on.
  for (QBObject* owner = field.getOwner(); owner != nullptr && card == nullptr; owner = owner->getOwner()) {
    if (owner->getType() == QB_TYPE_CARD) card = dynamic_cast<QBCard*>(owner);
    if (owner->getType() == QB_TYPE_STACK) {
      auto* stack = dynamic_cast<QBStack*>(owner);
      card = stack != nullptr ? stack->getCurrentCard() : nullptr;
      break;
    }
  }
  const QBObject* owner = field.getOwner();
  const QBObject* stack = field.getStack();
  const bool background = owner != nullptr && owner->getType() == QB_TYPE_GROUP;
  uint16_t level = 0;
  if (stack != nullptr && stack->getHcAddressing()) {
    level = background ? uint16_t{QB_TYPE_BACKGROUND} : uint16_t{QB_TYPE_CARD};
  }
  uint16_t count = 0;
  // Without a card, or when the count does not succeed, there is no number; the functions that
  // write a name or a chunk then return false, which their eval turns into an error.
  if (card == nullptr || !card->countChildren(QB_TYPE_FIELD, level, &field, count, false)) return false;
  number = count;
  return true;
}

bool put_field_name(QBExecPoint& ep, QBControl& field, const char* word) {
  int64_t number = 0;
  if (!field_number(field, number)) return false;
  char text[48];
  return put_text(ep, text, snprintf(text, sizeof text, "%s %lld", word, static_cast<long long>(number)));
}

// end is the first offset past the range, so only start is raised by one: 4 and 9 become "char 5
// to 9". An empty range at 4 comes out as "char 5 to 4", which marks the place between two
// characters.
bool put_char_chunk(QBExecPoint& ep, QBControl& field, uint32_t start, uint32_t end) {
  int64_t number = 0;
  if (!field_number(field, number)) return false;
  char text[96];
  return put_text(ep, text,
                  snprintf(text, sizeof text, "char %u to %u of %s %lld", start + 1, end, field_word(field),
                           static_cast<long long>(number)));
}

// "line a of field n", or "line a to b" when the range goes on past the line end
// of line a.
bool put_line_chunk(QBExecPoint& ep, QBControl& field, QBFieldText& text, uint32_t start, uint32_t end) {
  int64_t number = 0;
  if (!field_number(field, number)) return false;
  QBExecPoint all;
  text.getText(0, all);
  const char* bytes = all.text != nullptr ? all.text : "";
  const uint32_t length = all.length;
  // Both offsets are held to the text just read, since the loops below index bytes by them and
  // have no other bound.
  if (start > length) start = length;
  if (end > length) end = length;
  uint32_t line = 1;
  // Each line feed before start moves the line on by one. With "ab", "cd" and "ef" on three lines,
  // start 3 has one feed before it, so line is 2.
  for (uint32_t i = 0; i < start; ++i) line += bytes[i] == '\n' ? 1 : 0;
  uint32_t last = line;
  for (uint32_t i = start; i + 1 < end; ++i) last += bytes[i] == '\n' ? 1 : 0;
  char out[112];
  int n;
  if (last > line) {
    n = snprintf(out, sizeof out, "line %u to %u of %s %lld", line, last, field_word(field),
                 static_cast<long long>(number));
  } else {
    n = snprintf(out, sizeof out, "line %u of %s %lld", line, field_word(field), static_cast<long long>(number));
  }
  return put_text(ep, out, n);
}

// Where the character at the offset is drawn, in the card's coordinates.
bool put_loc(QBExecPoint& ep, QBFieldText& text, uint32_t offset) {
  QBExecPoint left;
  QBExecPoint top;
  double x = 0;
  double y = 0;
  if (!text.getTextAttribute(0, QB_P_FORMATTED_LEFT, left, false, offset, offset) ||
      !text.getTextAttribute(0, QB_P_FORMATTED_TOP, top, false, offset, offset) || !operand_number_or_zero(left, x) ||
      !operand_number_or_zero(top, y)) {
    return false;
  }
  char out[48];
  // The casts drop the fraction, so a left of 12.7 is written as 12.
  return put_text(ep, out, snprintf(out, sizeof out, "%d,%d", static_cast<int>(x), static_cast<int>(y)));
}

// The text of every hilited line of a list field, one a line.
bool put_hilited_lines(QBExecPoint& ep, QBControl& field, QBFieldText& text) {
  QBExecPoint numbers;
  if (field.getProperty(0, QB_P_HILITED_LINES, numbers, QBString(), false) == QBEvalStatus::kError ||
      !operand_text(numbers)) {
    return false;
  }
  QBExecPoint all;
  text.getText(0, all);
  const char* bytes = all.text != nullptr ? all.text : "";
  QBTextBuilder out;
  bool first = true;
  const QBString list = numbers.getString();
  uint32_t at = 0;
  // Each pass reads one number, finds that line from the top of the text and appends it. With
  // "ab", "cd" and "ef" on three lines and the list "1,3", the first pass copies offsets 0 to 2,
  // the second steps from 0 to 3 to 6 and copies 6 to 8, giving "ab" and "ef".
  while (at < list.length) {
    uint32_t wanted = 0;
    while (at < list.length && list.sptr[at] >= '0' && list.sptr[at] <= '9') {
      wanted = wanted * 10 + static_cast<uint32_t>(list.sptr[at] - '0');
      // A text of n bytes has at most n + 1 lines, so the number is held there while the remaining
      // digits are read.
      if (wanted > all.length + 1) wanted = all.length + 1;
      ++at;
    }
    ++at;  // the comma
    // The line of that number.
    uint32_t line = 1;
    uint32_t from = 0;
    while (line < wanted && from < all.length) {
      const void* lf = memchr(bytes + from, '\n', all.length - from);
      if (lf == nullptr) {
        // One past the length marks a line the text does not have. A from equal to the length is
        // different: it is the empty line after a final line feed, and it is kept.
        from = all.length + 1;
        break;
      }
      from = static_cast<uint32_t>(static_cast<const char*>(lf) - bytes) + 1;
      ++line;
    }
    // Something other than a digit leaves wanted at 0 and is skipped. The position has already
    // moved past it, so continue still makes progress through the list.
    if (wanted == 0 || from > all.length) continue;
    const void* lf = memchr(bytes + from, '\n', all.length - from);
    const uint32_t to = lf != nullptr ? static_cast<uint32_t>(static_cast<const char*>(lf) - bytes) : all.length;
    if ((!first && !out.append("\n", 1)) || !out.append(bytes + from, to - from)) return false;
    // This flag decides on the separator, not the length of out, so an empty first line still gets
    // a line feed after it.
    first = false;
  }
  return ep.copyString(out.data() != nullptr ? out.data() : "", out.length());
}

// The range value of the field: false only when the value cannot be made.
bool put_range(QBExecPoint& ep, QBControl& field, QBFieldText& text, QBRangeValue value, uint32_t start,
               uint32_t end) {
  // Char with Text, and CharChunk with WordChunk, share a branch because the range already carries
  // the difference: for a click or the pointer, source_range has asked for a word where one is
  // wanted.
  switch (value) {
    case QBRangeValue::Char:
    case QBRangeValue::Text:
      text.getRangeText(ep, start, end);
      return true;
    case QBRangeValue::CharChunk:
    case QBRangeValue::WordChunk:
      return put_char_chunk(ep, field, start, end);
    case QBRangeValue::Line:
      return put_line_chunk(ep, field, text, start, end);
    case QBRangeValue::Loc:
      return put_loc(ep, text, start);
  }
  return false;
}

QBControl* source_field(QBFieldSource source) {
  QBControl* field = nullptr;
  switch (source) {
    case QBFieldSource::Click: field = QBclickfield; break;
    case QBFieldSource::Mouse: field = QBmouseovercontrol; break;
    case QBFieldSource::Found: field = QBfoundfield; break;
    case QBFieldSource::Selection: field = QBactivefield; break;
  }
  // The control under the pointer need not be a field, so any other type is treated like having
  // none.
  return field != nullptr && field->getType() == QB_TYPE_FIELD ? field : nullptr;
}

// The range the function names in the field; false when there is none.
bool source_range(QBFieldSource source, QBRangeValue value, QBFieldText& text, uint32_t& start, uint32_t& end) {
  switch (source) {
    case QBFieldSource::Click:
    case QBFieldSource::Mouse: {
      // The flags ask for the whole line or the whole word around the place; with both false (Char
      // and CharChunk) neither is requested. The last flag picks the click over the pointer.
      const bool word = value == QBRangeValue::WordChunk || value == QBRangeValue::Text;
      return text.findRangeAtLoc(value == QBRangeValue::Line, word, source == QBFieldSource::Click, start, end);
    }
    case QBFieldSource::Found:
      // The same call serves every value, foundLine included, because put_line_chunk works out
      // line numbers from the offsets itself.
      return text.getFoundRange(false, start, end);
    case QBFieldSource::Selection:
      return text.getSelectionRange(value == QBRangeValue::Line, start, end);
  }
  return false;
}

// The value of a selection function for the field; list fields give their hilited
// lines as the selected text.
bool put_field_selection(QBExecPoint& ep, QBControl& field, QBRangeValue value) {
  auto* text = dynamic_cast<QBFieldText*>(&field);
  ep.clear();
  if (text == nullptr) return true;
  // The list test comes before the range is asked for, so hilited lines are given whether or not
  // the field has a text selection.
  if (value == QBRangeValue::Text && true_property(field, 0, QB_P_LIST_BEHAVIOR)) {
    return put_hilited_lines(ep, field, *text);
  }
  uint32_t start = 0;
  uint32_t end = 0;
  // No selection is not a failure: ep was cleared above, so true here means empty.
  if (!source_range(QBFieldSource::Selection, value, *text, start, end)) return true;
  return put_range(ep, field, *text, value, start, end);
}

}  // namespace

// ep is cleared before anything is looked up, so each early return gives empty. Only a range that
// exists but cannot be turned into its value is an error.
QBEvalStatus QBFieldRangeFunction::eval(QBExecPoint& ep) {
  ep.clear();
  QBControl* field = source_field(source_);
  if (field == nullptr) return QBEvalStatus::kOk;
  auto* text = dynamic_cast<QBFieldText*>(field);
  uint32_t start = 0;
  uint32_t end = 0;
  if (text == nullptr || !source_range(source_, value_, *text, start, end)) return QBEvalStatus::kOk;
  if (!put_range(ep, *field, *text, value_, start, end)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBSelectedRange::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  // With no token left, "the" makes the word complete on its own; without it a parameter list or
  // "of" had to follow.
  if (sp.next(cls) != QBScanResult::kOk) {
    if (the) return QBParseResult::kOk;
    return parseFailed(sp, QB_PE_PARAMETER_NO_OPEN);
  }
  // "of" is tried before the test for "the", so the chunk form is taken with or without it.
  if (sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk && row->type == QB_KT_OF) {
    object_.reset(new QBChunk(false));
    if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
      return parseFailed(sp, QB_PE_FUNCTION_OBJECT);
    }
    return QBParseResult::kOk;
  }
  if (the) {
    // The token is part of the surrounding expression, so it is handed back and the active field
    // is used at evaluation.
    sp.backup();
    return QBParseResult::kOk;
  }
  if (cls != QB_TOKEN_OPEN_PAREN) return parseFailed(sp, QB_PE_PARAMETER_NO_OPEN);
  if (sp.next(cls) == QBScanResult::kOk && cls == QB_TOKEN_CLOSE_PAREN) return QBParseResult::kOk;
  // The token after "(" was read only to see whether the list is empty; it starts the chunk, so
  // the chunk's parser must get it again.
  sp.backup();
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    return parseFailed(sp, QB_PE_FUNCTION_OBJECT);
  }
  if (sp.next(cls) != QBScanResult::kOk ||
      cls != QB_TOKEN_CLOSE_PAREN) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  return QBParseResult::kOk;
}

QBEvalStatus QBSelectedRange::eval(QBExecPoint& ep) {
  QBObject* object = QBactivefield;
  if (object_ != nullptr) {
    uint32_t part;
    QBTextTermsGuard guard(*object_);
    // A given object that cannot be found must not fall back to the active field the variable
    // started with, so it is set to null and reported.
    if (!object_->resolveObject(ep, object, part, true)) object = nullptr;
    if (object == nullptr || (object->getType() != QB_TYPE_FIELD && object->getType() != QB_TYPE_BUTTON)) {
      QBexecerrors.addExec(QB_EE_SELECTION_OBJECT, line_, column_);
      return QBEvalStatus::kError;
    }
  }
  // Cleared only now, because resolveObject was handed ep and may have left a value there. From
  // here a null object can only mean that no field is active, which gives empty.
  ep.clear();
  if (object == nullptr) return QBEvalStatus::kOk;
  // Stays true where a button is asked for nothing, as for its location or when it has no menu
  // selection, so those cases end as empty rather than as an error.
  bool made = true;
  if (object->getType() == QB_TYPE_BUTTON) {
    auto* menu = dynamic_cast<QBMenuSelection*>(object);
    if (menu != nullptr) {
      switch (value_) {
        case QBRangeValue::Text: made = menu->getSelectedText(ep); break;
        case QBRangeValue::Line: made = menu->getSelectedLine(ep); break;
        case QBRangeValue::CharChunk: made = menu->getSelectedChunk(ep); break;
        default: break;  // a button has no selected location
      }
    }
  } else if (auto* field = dynamic_cast<QBControl*>(object)) {
    made = put_field_selection(ep, *field, value_);
  }
  if (!made) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

// No field gives empty, but a field whose number cannot be found is an error, since its name
// cannot be written without one.
QBEvalStatus QBFieldNameFunction::eval(QBExecPoint& ep) {
  ep.clear();
  QBControl* field = source_field(source_);
  if (field == nullptr) return QBEvalStatus::kOk;
  const char* word = source_ == QBFieldSource::Click ? field_word(*field) : "field";
  if (!put_field_name(ep, *field, word)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBSelectedbutton::parse(QBScriptPoint& sp, bool) {
  initPoint(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) != QBScanResult::kOk) return parseFailed(sp, QB_PE_PARAMETER_NO_OF);
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  // The level word is optional and may be singular or plural. Any other token has to be "family",
  // so it is pushed back for the test below; background_ then keeps its default, the card level.
  if (sp.next(cls) == QBScanResult::kOk && sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk &&
      (row->type == QB_KT_CHUNK || row->type == QB_KT_PLURAL) &&
      (row->code == QB_TYPE_BACKGROUND || row->code == QB_TYPE_CARD)) {
    background_ = row->code == QB_TYPE_BACKGROUND;
  } else {
    sp.backup();
  }
  if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk ||
      row->type != QB_KT_PROPERTY ||
      row->code != QB_P_FAMILY) {
    return parseFailed(sp, QB_PE_SELECTEDBUTTON_FAMILY);
  }
  if (sp.parseExpression(true, false, family_) == QBScanResult::kError) return parseFailed(sp, QB_PE_PARAMETER_EXPRESSION);
  // The second "of" is optional; without it object_ stays null and evaluation uses the default
  // stack.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) == QBScanResult::kOk) {
    object_.reset(new QBChunk(false));
    if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
      return parseFailed(sp, QB_PE_SELECTEDBUTTON_OBJECT);
    }
  }
  return QBParseResult::kOk;
}

QBEvalStatus QBSelectedbutton::eval(QBExecPoint& ep) {
  double number = 0;
  if (!evalReal(*family_, ep, number, QB_EE_SELECTEDBUTTON_FAMILY)) return QBEvalStatus::kError;
  // Rounded the same way as integer_property rounds a button's family, so 2.5 asks for family 3.
  // It stays a double and is compared as one: a huge number needs no cast, and NaN matches no
  // family.
  const double rounded = number < 0 ? -std::floor(-number + 0.5) : std::floor(number + 0.5);
  QBCard* card = nullptr;
  if (object_ != nullptr) {
    QBObject* object = nullptr;
    uint32_t part;
    QBTextTermsGuard guard(*object_);
    if (!object_->resolveObject(ep, object, part, true)) object = nullptr;
    if (object != nullptr && object->getType() == QB_TYPE_CARD) {
      card = dynamic_cast<QBCard*>(object);
    } else if (object != nullptr && object->getType() == QB_TYPE_STACK) {
      auto* stack = dynamic_cast<QBStack*>(object);
      card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    }
    // A given object that leads to no card is an error, while a missing default stack falls
    // through to empty below.
    if (card == nullptr) {
      QBexecerrors.addExec(QB_EE_SELECTEDBUTTON_OBJECT, line_, column_);
      return QBEvalStatus::kError;
    }
  } else if (auto* stack = dynamic_cast<QBStack*>(QBdefaultstack)) {
    card = stack->getCurrentCard();
  }
  // ep has served the family expression and the object until here, so it is cleared before it
  // takes the answer.
  ep.clear();
  if (card == nullptr) return QBEvalStatus::kOk;
  const uint16_t level = background_ ? uint16_t{QB_TYPE_BACKGROUND} : uint16_t{QB_TYPE_CARD};
  // Asks the card for button 1, 2, 3 and so on at the chosen level until one is not found. The
  // first button that is in the family and hilited ends the search, so of several the lowest
  // number is given: if 2 and 5 both match, the answer is "card button 2".
  for (uint32_t n = 1;; ++n) {
    char digits[16];
    const int length = snprintf(digits, sizeof digits, "%u", n);
    QBControl* button = card->findChild(QB_FIND_EXPRESSION, QBString(digits, static_cast<uint32_t>(length)),
                                        QB_TYPE_BUTTON, level);
    if (button == nullptr) break;
    int64_t family = 0;
    // Both properties are read with the card's id as the part, so they are asked for this card. A
    // button whose family cannot be read is passed over and does not stop the search.
    if (!integer_property(*button, card->getId(), QB_P_FAMILY, family) || static_cast<double>(family) != rounded ||
        !true_property(*button, card->getId(), QB_P_HILITE)) {
      continue;
    }
    char text[48];
    if (!put_text(ep, text, snprintf(text, sizeof text, "%s button %u", background_ ? "bkgnd" : "card", n))) {
      QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
      return QBEvalStatus::kError;
    }
    break;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBClickstack::eval(QBExecPoint& ep) {
  ep.clear();
  // Without a click on record the test stops at the null pointer and ep stays empty.
  if (QBclickstack != nullptr && !QBclickstack->names(QB_LONG_NAME, ep)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMenuobject::eval(QBExecPoint& ep) {
  ep.clear();
  if (QBmenubutton != nullptr && !QBmenubutton->names(QB_NAME, ep)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMenus::eval(QBExecPoint& ep) {
  ep.clear();
  return QBEvalStatus::kOk;
}

QBEvalStatus QBSelectedobjects::eval(QBExecPoint& ep) {
  QBTextBuilder out;
  bool first = true;
  for (uint16_t i = 0; i < QBselected.getCount(); ++i) {
    QBObject* object = QBselected.getObject(i);
    QBExecPoint id;
    // Skipped before the separator is written, so a null entry between two objects leaves no blank
    // line.
    if (object == nullptr) continue;
    const bool separated = first || out.append("\n", 1);
    first = false;
    if (!separated || !object->names(QB_LONG_ID, id) || !out.append(id.getString())) {
      QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
      return QBEvalStatus::kError;
    }
  }
  // The ids are gathered in a builder and reach ep only when complete; with nothing selected the
  // copy is skipped and the cleared ep is the answer.
  ep.clear();
  if (out.length() != 0 && !ep.copyString(out.data(), out.length())) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBClipboardFunction::eval(QBExecPoint& ep) {
  const char* kind = "empty";
  if (!QBclipboard.isEmpty()) {
    switch (QBclipboard.getKind()) {
      case QB_CLIPBOARD_KIND_IMAGE: kind = "image"; break;
      case QB_CLIPBOARD_KIND_OBJECT: kind = "objects"; break;
      default: kind = "text"; break;
    }
  } else if (QBactivefield != nullptr && QBscreen != nullptr &&
             QBscreen->getClipboardType(nullptr) == QB_CLIPBOARD_TEXT) {
    kind = "text";
  }
  set_static_text(ep, QBString::fromCString(kind));
  return QBEvalStatus::kOk;
}
