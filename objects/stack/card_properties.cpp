// The card properties: its number in the stack, its flags, the default button, the
// lists of its groups and backgrounds and the rectangle its visible controls cover.
// What a card cannot have (locking, visibility, a tool tip, a settable rectangle) is
// refused; the rest is the object's.
#include <cmath>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/graphics/geometry.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "objects/base/object_properties.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

// Records the code among the execution errors and hands back kError, so that a refusal is a single
// return statement.
QBEvalStatus fail(QBExecError code) {
  QBexecerrors.addExec(code, 0, 0);
  return QBEvalStatus::kError;
}

// The value as a text (an array has none); false when memory ran out.
bool text_of(QBExecPoint& value, QBString& text) {
  // The number has to become text before getString reads it. The conversion happens in the
  // caller's value, not in a copy.
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return false;
  text = value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  return true;
}

// The card's stack, when its owner is one.
QBStack* stack_of(QBObject* owner) {
  return owner != nullptr && owner->getType() == QB_TYPE_STACK ? dynamic_cast<QBStack*>(owner) : nullptr;
}

// The card's place in its stack, 1 for the first card; 0 when it is in none.
uint32_t card_number(QBStack* stack, const QBObject* card) {
  // Walks the ring from the first card and counts. For the third card the walk moves on twice and
  // number goes from 1 to 3. Coming round to the first card again means that the card is not in
  // this ring, which also ends the search when the ring holds a single other card.
  if (stack == nullptr || stack->getCards() == nullptr) return 0;
  const QBObject* first = stack->getCards();
  uint32_t number = 1;
  for (const QBObject* at = first; at != card; ++number) {
    at = qb_next(at);
    if (at == first) return 0;
  }
  return number;
}

// Puts the card at that place in its stack (past the last: the end), keeping the
// other cards in their order and the current card current.
void move_card(QBStack* stack, QBCard* card, uint32_t number) {
  // The current card is noted before the ring is touched, because the steps below take every card
  // out at least once; it is set again once the order is final.
  QBCard* current = stack->getCurrentCard();
  stack->removeCard(card);
  // Taken out and appended again in the new order, the ring keeps every card.
  QBObject* others = stack->getCards();
  const auto count = static_cast<uint32_t>(qb_ring_length(others));
  // The count leaves out the card being moved, so count + 1 is the place after all the others. A
  // request for 0 becomes 1, and UINT32_MAX becomes the end.
  const uint32_t place = number < 1 ? 1 : (number > count + 1 ? count + 1 : number);
  // Each turn moves the head to the tail, so after count turns the others are back in their old
  // order, with the card slipped in before the one at its place. Moving D to place 2 among A B C
  // gives B C A, then C A D B, then A D B C.
  for (uint32_t i = 1; i <= count; ++i) {
    QBCard* first = stack->getCards();
    stack->removeCard(first);
    if (i == place) stack->appendCard(card);
    stack->appendCard(first);
  }
  // The loop reaches only places 1 to count, so the place past the last is filled here.
  if (place == count + 1) stack->appendCard(card);
  stack->setCurrentCard(current);
}

}  // namespace

QBEvalStatus QBCard::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                 bool effective) {
  switch (property) {
    case QB_P_NUMBER:
    case QB_P_LAYER:
      // A card that is in no stack answers 0, not an error.
      ep.setInt(static_cast<int32_t>(card_number(stack_of(owner_), this)));
      return QBEvalStatus::kOk;
    case QB_P_CANT_DELETE:
      return qb_answer_boolean(ep, (flags_ & QB_CARD_CANT_DELETE) != 0);
    case QB_P_MARK:
      return qb_answer_boolean(ep, isMarked());
    case QB_P_DONT_SEARCH:
      return qb_answer_boolean(ep, (flags_ & QB_CARD_DONT_SEARCH) != 0);
    case QB_P_SHOW_PICT:
      return qb_answer_boolean(ep, true);
    case QB_P_DEFAULT_BUTTON: {
      const QBObject* button = returnButton();
      // Having no default button is a valid state and answers empty.
      if (button == nullptr) {
        ep.clear();
        return QBEvalStatus::kOk;
      }
      return button->names(QB_LONG_ID, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    }
    case QB_P_BACKGROUND_IDS:
    case QB_P_BACKGROUND_NAMES:
    case QB_P_GROUP_IDS:
    case QB_P_GROUP_NAMES:
      // The four lists differ in two choices only: background groups or all groups, and ids or
      // names.
      return groupList(property == QB_P_BACKGROUND_IDS || property == QB_P_BACKGROUND_NAMES,
                       property == QB_P_BACKGROUND_IDS || property == QB_P_GROUP_IDS, ep)
                 ? QBEvalStatus::kOk
                 : QBEvalStatus::kError;
    case QB_P_FORMATTED_LEFT:
    case QB_P_FORMATTED_TOP:
    case QB_P_FORMATTED_WIDTH:
    case QB_P_FORMATTED_HEIGHT:
    case QB_P_FORMATTED_RECT: {
      const QBRectangle r = formattedRect();
      // The four single values return from inside this switch; the whole rectangle takes the
      // default branch and is answered below it.
      switch (property) {
        case QB_P_FORMATTED_LEFT: ep.setInt(r.x); return QBEvalStatus::kOk;
        case QB_P_FORMATTED_TOP: ep.setInt(r.y); return QBEvalStatus::kOk;
        case QB_P_FORMATTED_WIDTH: ep.setInt(r.width); return QBEvalStatus::kOk;
        case QB_P_FORMATTED_HEIGHT: ep.setInt(r.height); return QBEvalStatus::kOk;
        default: break;
      }
      return qb_answer_rect(ep, r);
    }
    case QB_P_LOCK_LOC:
    case QB_P_DISABLED:
    case QB_P_ENABLED:
    case QB_P_OPAQUE:
    case QB_P_SHADOW:
    case QB_P_INVISIBLE:
    case QB_P_VISIBLE:
    case QB_P_TOOL_TIP:
    case QB_P_TRAVERSAL_ON:
      return fail(QB_EE_CANNOT_SET);
    // Position and size are not refused here as they are in setProperty, so reading them goes to
    // the object.
    default:
      return QBObject::getProperty(part, property, ep, index, effective);
  }
}

QBEvalStatus QBCard::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                 const QBString& index, bool effective) {
  switch (property) {
    case QB_P_NUMBER:
    case QB_P_LAYER: {
      QBString text;
      if (!text_of(value, text)) return QBEvalStatus::kError;
      uint32_t number = 0;
      // The last card counts as the top. UINT32_MAX asks for a place past any ring, which
      // move_card cuts down to the end.
      if (util_equal_nocase(text, "top"_qb)) {
        number = UINT32_MAX;
      } else if (util_equal_nocase(text, "bottom"_qb)) {
        number = 1;
      } else {
        double n = 0;
        // Negative numbers and NaN both fail the n >= 0 test and are refused.
        if (!util_strtonum(text, n, false) || !(n >= 0)) return fail(QB_EE_PROPERTY_NOT_A_NUMBER);
        // Casting a double that does not fit uint32_t is undefined, so large values are capped
        // first. A fraction is dropped: 2.9 asks for place 2.
        number = n >= static_cast<double>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(n);
      }
      QBStack* stack = stack_of(owner_);
      // move_card begins by taking the card out of the ring, so it may run only for a card found
      // there. For a card outside a stack the request is accepted and changes nothing.
      if (stack != nullptr && card_number(stack, this) != 0) move_card(stack, this, number);
      return QBEvalStatus::kOk;
    }
    case QB_P_CANT_DELETE:
    case QB_P_MARK:
    case QB_P_DONT_SEARCH: {
      QBString text;
      if (!text_of(value, text)) return QBEvalStatus::kError;
      // The three properties share one path and differ only in the bit of flags_ that the parsed
      // text sets or clears.
      const uint32_t mask = property == QB_P_CANT_DELETE ? QB_CARD_CANT_DELETE
                            : property == QB_P_MARK     ? QB_CARD_MARKED
                                                            : QB_CARD_DONT_SEARCH;
      bool changed = false;
      if (!util_parse_flag(text, flags_, mask, changed)) return fail(QB_EE_NOT_A_BOOLEAN);
      return QBEvalStatus::kOk;
    }
    case QB_P_SHOW_PICT:
      // getProperty answers true whatever was set, so a value is accepted here and dropped.
      return QBEvalStatus::kOk;
    case QB_P_LOCK_LOC:
    case QB_P_DISABLED:
    case QB_P_ENABLED:
    case QB_P_OPAQUE:
    case QB_P_SHADOW:
    case QB_P_INVISIBLE:
    case QB_P_VISIBLE:
    case QB_P_TOOL_TIP:
    case QB_P_TRAVERSAL_ON:
    case QB_P_BOTTOM:
    case QB_P_BOTTOM_LEFT:
    case QB_P_BOTTOM_RIGHT:
    case QB_P_HEIGHT:
    case QB_P_LEFT:
    case QB_P_LOC:
    case QB_P_RECT:
    case QB_P_RIGHT:
    case QB_P_TOP:
    case QB_P_TOP_LEFT:
    case QB_P_TOP_RIGHT:
    case QB_P_WIDTH:
      return fail(QB_EE_CANNOT_SET);
    default:
      return QBObject::setProperty(part, property, value, name, index, effective);
  }
}

// Lists the groups that are direct children, one per line in the order of the ring; groups nested
// inside them are not visited. A failure ends the loop instead of returning at once, so that a
// closed card still clears the references it resolved.
bool QBCard::groupList(bool backgroundsOnly, bool ids, QBExecPoint& ep) {
  ep.clear();
  if (!isOpen()) resolveReferences();
  bool ok = true;
  bool first = true;
  if (QBObjref* ref = children_) {
    do {
      const QBObject* control = childControl(ref);
      if (control != nullptr && control->getType() == QB_TYPE_GROUP &&
          (!backgroundsOnly || isBackgroundGroup(control))) {
        QBExecPoint line;
        // The separator call is told whether this is the first line, so first may change only
        // after a line has been added.
        ok = control->names(ids ? QB_SHORT_ID : QB_SHORT_NAME, line) &&
             ep.appendWithSeparator(line.getString(), QB_SEPARATOR_LF, first);
        first = false;
      }
      ref = qb_next(ref);
    } while (ok && ref != children_);
  }
  if (!isOpen()) clearReferences();
  return ok;
}

QBRectangle QBCard::formattedRect() {
  // Without a visible control the answer is an empty rectangle at the middle of the card: 640 by
  // 480 gives 320, 240, 0, 0.
  QBRectangle r{static_cast<int16_t>(rect_.width >> 1), static_cast<int16_t>(rect_.height >> 1), 0, 0};
  if (!isOpen()) resolveReferences();
  if (QBObjref* ref = children_) {
    do {
      const QBObject* control = childControl(ref);
      if (control != nullptr && (control->getFlags() & QB_FLAG_VISIBLE) != 0) {
        // Width 0 marks the starting point. The first visible control replaces it, since a union
        // would stretch the result to the middle of the card.
        r = r.width == 0 ? control->getRect() : util_union_rects(r, control->getRect());
      }
      ref = qb_next(ref);
    } while (ref != children_);
  }
  if (!isOpen()) clearReferences();
  return r;
}
