// The group properties: its flags, label, size, contents rectangle, scrolling and
// the cards that show it. Everything else is the control's.
#include <cmath>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "objects/base/object_properties.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"

namespace {

bool same_rect(const QBRectangle& a, const QBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A number in the range, rounded half away from zero.
bool parse_ranged(const QBString& text, double low, double high, int64_t& value) {
  double number = 0;
  if (!util_strtonum(text, number, false)) return false;
  number = std::round(number);
  // The bounds apply after rounding, so with a low bound of 0 the text -0.4 still passes as 0. The
  // negated test also refuses NaN.
  if (!(number >= low && number <= high)) return false;
  value = static_cast<int64_t>(number);
  return true;
}

QBEvalStatus fail(QBExecError code, const QBString& token) {
  QBexecerrors.add(code, 0, 0, token);
  return QBEvalStatus::kError;
}

}  // namespace

QBEvalStatus QBGroup::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                  bool effective) {
  switch (property) {
    case QB_P_CANT_DELETE:
      return qb_answer_boolean(ep, (flags_ & QB_GROUP_CANT_DELETE) != 0);
    case QB_P_DONT_SEARCH:
      return qb_answer_boolean(ep, (flags_ & QB_GROUP_DONT_SEARCH) != 0);
    case QB_P_TAB_GROUP_BEHAVIOR:
      return qb_answer_boolean(ep, (flags_ & QB_GROUP_TAB_GROUP) != 0);
    case QB_P_RADIO_BEHAVIOR:
      return qb_answer_boolean(ep, (flags_ & QB_GROUP_RADIO_BEHAVIOR) != 0);
    case QB_P_BACKGROUND_BEHAVIOR:
      // The flag holds the opposite of the property, so a clear bit answers true.
      return qb_answer_boolean(ep, (flags_ & QB_GROUP_CARD_GROUP) == 0);
    case QB_P_SHOW_NAME:
      return qb_answer_boolean(ep, (flags_ & QB_GROUP_SHOW_NAME) != 0);
    case QB_P_HSCROLLBAR:
      return qb_answer_boolean(ep, (flags_ & QB_FLAG_HSCROLLBAR) != 0);
    case QB_P_VSCROLLBAR:
      return qb_answer_boolean(ep, (flags_ & QB_FLAG_VSCROLLBAR) != 0);
    case QB_P_LABEL:
      return qb_answer_text(ep, label_.get());
    case QB_P_SHOW_PICT:
      // A fixed answer: setProperty accepts any value for this property and stores nothing.
      return qb_answer_boolean(ep, true);
    case QB_P_BACK_SIZE:
      return qb_answer_point(ep, rect_.width, rect_.height);
    case QB_P_CARD_NAMES: {
      ep.clear();
      QBObject* const cards = QBcontrolservices != nullptr ? QBcontrolservices->getCards(getStack()) : nullptr;
      // Without the services or any cards the answer is empty text, not an error.
      if (cards == nullptr) return QBEvalStatus::kOk;
      bool first = true;
      QBObject* card = cards;
      do {
        // Walks the ring of cards and lists those that hold this group's id. first stays true
        // until a name has been added, so the list has no leading line feed.
        if (QBcontrolservices->cardHolds(card, id_)) {
          QBExecPoint name;
          if (!card->names(QB_SHORT_NAME, name) ||
              !ep.appendWithSeparator(name.getString(), QB_SEPARATOR_LF, first)) {
            return QBEvalStatus::kError;
          }
          first = false;
        }
        card = qb_next(card);
      } while (card != cards);
      return QBEvalStatus::kOk;
    }
    case QB_P_FORMATTED_LEFT:
      // The formatted properties report min_rect_, the same rectangle whose size limits the
      // scrolling in scrollBy.
      ep.setInt(min_rect_.x);
      return QBEvalStatus::kOk;
    case QB_P_FORMATTED_TOP:
      ep.setInt(min_rect_.y);
      return QBEvalStatus::kOk;
    case QB_P_FORMATTED_WIDTH:
      ep.setInt(min_rect_.width);
      return QBEvalStatus::kOk;
    case QB_P_FORMATTED_HEIGHT:
      ep.setInt(min_rect_.height);
      return QBEvalStatus::kOk;
    case QB_P_FORMATTED_RECT:
      return qb_answer_rect(ep, min_rect_);
    case QB_P_HSCROLL:
      ep.setInt(hscroll_);
      return QBEvalStatus::kOk;
    case QB_P_VSCROLL:
      ep.setInt(vscroll_);
      return QBEvalStatus::kOk;
    case QB_P_SCROLLBAR_WIDTH:
      ep.setInt(scrollbar_width_);
      return QBEvalStatus::kOk;
    default:
      return QBControl::getProperty(part, property, ep, index, effective);
  }
}

// Empty text removes the label, after which drawFrame falls back to the name.
QBEvalStatus QBGroup::setLabel(const QBString& text) {
  // The lengths are compared first, so memcmp reads no further than the stored label.
  if (label_ != nullptr && strlen(label_.get()) == text.length && memcmp(label_.get(), text.sptr, text.length) == 0) {
    return QBEvalStatus::kOk;
  }
  char* copy = nullptr;
  if (text.length != 0) {
    // The copy is made before the old label is released, so a failed allocation leaves the label
    // as it was.
    copy = util_clone_text(text);
    if (copy == nullptr) return QBEvalStatus::kError;
  }
  label_.reset(copy);
  // The flag follows the pointer: set exactly when there is a label.
  setFlag(label_ != nullptr, QB_GROUP_LABEL);
  return QBEvalStatus::kOk;
}

// Cases that break go on to the redraw at the end. Those that return kOk either changed nothing,
// need no redraw here or leave it to the methods they call.
QBEvalStatus QBGroup::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                  const QBString& index, bool effective) {
  // The parsers below work on text, so a number is converted in place first. An array counts as
  // empty text.
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
  const QBString text = value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  // Taken before any change, so that the final redraw also covers the area the group no longer
  // fills.
  const QBRectangle old_rect = rect_;
  switch (property) {
    case QB_P_CANT_DELETE:
    case QB_P_DONT_SEARCH:
    case QB_P_TAB_GROUP_BEHAVIOR:
    case QB_P_RADIO_BEHAVIOR:
    case QB_P_BACKGROUND_BEHAVIOR:
    case QB_P_SHOW_NAME: {
      uint32_t mask = QB_GROUP_CANT_DELETE;
      switch (property) {
        case QB_P_DONT_SEARCH: mask = QB_GROUP_DONT_SEARCH; break;
        case QB_P_TAB_GROUP_BEHAVIOR: mask = QB_GROUP_TAB_GROUP; break;
        case QB_P_RADIO_BEHAVIOR: mask = QB_GROUP_RADIO_BEHAVIOR; break;
        case QB_P_BACKGROUND_BEHAVIOR: mask = QB_GROUP_CARD_GROUP; break;
        case QB_P_SHOW_NAME: mask = QB_GROUP_SHOW_NAME; break;
        default: break;
      }
      // backgroundBehavior is stored inverted.
      const bool inverted = property == QB_P_BACKGROUND_BEHAVIOR;
      // The bit is flipped in a copy so that util_parse_flag sees the property's own sense, then
      // flipped back. With the behavior on, the stored bit is 0 and the copy has 1; "false" clears
      // it, and flipping back stores 1.
      uint32_t flags = inverted ? flags_ ^ mask : flags_;
      bool changed = false;
      if (!util_parse_flag(text, flags, mask, changed)) return fail(QB_EE_NOT_A_BOOLEAN, QBString());
      if (!changed) return QBEvalStatus::kOk;
      flags_ = inverted ? flags ^ mask : flags;
      // Radio behavior brings the tab group with it. Turning it off again leaves the tab group
      // flag alone.
      if (property == QB_P_RADIO_BEHAVIOR && (flags_ & mask) != 0) flags_ |= QB_GROUP_TAB_GROUP;
      if (property == QB_P_SHOW_NAME) computeMinRect(false);
      if (property == QB_P_BACKGROUND_BEHAVIOR) return QBEvalStatus::kOk;
      break;
    }
    case QB_P_LABEL:
      if (setLabel(text) == QBEvalStatus::kError) return QBEvalStatus::kError;
      break;
    case QB_P_SHOW_PICT:
      return QBEvalStatus::kOk;
    case QB_P_BACK_SIZE: {
      int16_t width = 0;
      int16_t height = 0;
      if (!util_parse_point(text, width, height)) return fail(QB_EE_BAD_BACK_SIZE, text);
      // Only the size changes; the left and top edges stay where they are.
      QBRectangle r = rect_;
      r.width = static_cast<uint16_t>(width);
      r.height = static_cast<uint16_t>(height);
      if (same_rect(r, rect_)) return QBEvalStatus::kOk;
      setRect(r);
      break;
    }
    case QB_P_HSCROLL:
    case QB_P_VSCROLL: {
      int64_t offset = 0;
      if (!parse_ranged(text, INT32_MIN, INT32_MAX, offset)) return QBEvalStatus::kError;
      // A closed group keeps its offsets: opening lays its contents out afresh.
      if (!isOpen()) return QBEvalStatus::kOk;
      if (property == QB_P_HSCROLL) {
        // The property is an absolute offset but hScroll takes a difference. An offset past the
        // end is cut back by scrollBy.
        hScroll(static_cast<int32_t>(offset - hscroll_));
      } else {
        vScroll(static_cast<int32_t>(offset - vscroll_), true);
      }
      // scrollBy does not update the scrollbars itself, so they are brought into line with the new
      // offset here.
      setScrollbars(false);
      return QBEvalStatus::kOk;
    }
    case QB_P_SCROLLBAR_WIDTH: {
      int64_t width = 0;
      // The range matches the 16-bit field, so the cast below loses nothing.
      if (!parse_ranged(text, 0, UINT16_MAX, width)) return fail(QB_EE_BAD_SCROLLBAR_WIDTH, text);
      if (width == scrollbar_width_) return QBEvalStatus::kOk;
      scrollbar_width_ = static_cast<uint16_t>(width);
      layoutScrollbars();
      break;
    }
    case QB_P_SHOW_BORDER:
    case QB_P_BORDER_WIDTH:
    case QB_P_TEXT_SIZE:
      // The control stores the value first, since computeMinRect has to run with the new one.
      if (QBControl::setProperty(part, property, value, name, index, effective) == QBEvalStatus::kError) {
        return QBEvalStatus::kError;
      }
      computeMinRect(false);
      break;
    case QB_P_MARGINS:
    case QB_P_LEFT_MARGIN:
    case QB_P_RIGHT_MARGIN:
    case QB_P_TOP_MARGIN:
    case QB_P_BOTTOM_MARGIN:
      if (QBControl::setProperty(part, property, value, name, index, effective) == QBEvalStatus::kError) {
        return QBEvalStatus::kError;
      }
      // Marks the group as having margins of its own; going back to the default ones clears the
      // flag.
      setFlag(!hasDefaultMargins(), QB_GROUP_MARGINS);
      computeMinRect(false);
      setScrollbars(false);
      break;
    case QB_P_DISABLED:
    case QB_P_ENABLED: {
      // Kept so that the children are told only when the disabled state really changed, not on
      // each assignment.
      const uint32_t before = flags_ & QB_FLAG_DISABLED;
      if (QBControl::setProperty(part, property, value, name, index, effective) == QBEvalStatus::kError) {
        return QBEvalStatus::kError;
      }
      if ((flags_ & QB_FLAG_DISABLED) != before) setChildrenProperty(property, text);
      return QBEvalStatus::kOk;
    }
    case QB_P_TEXT_HEIGHT:
      if (QBControl::setProperty(part, property, value, name, index, effective) == QBEvalStatus::kError) {
        return QBEvalStatus::kError;
      }
      flags_ |= QB_FLAG_TEXT_ATTRIBUTES;
      setScrollbars(false);
      break;
    default:
      return QBControl::setProperty(part, property, value, name, index, effective);
  }
  // A closed group has only its values changed; nothing is drawn for it.
  if (isOpen()) redraw(util_union_rects(old_rect, rect_), true);
  return QBEvalStatus::kOk;
}

// Passes the text to every direct child. Results are not looked at, so one child cannot stop the
// rest.
void QBGroup::setChildrenProperty(uint16_t property, const QBString& text) {
  if (children_ == nullptr) return;
  QBControl* child = children_;
  do {
    child->setPropertyText(property, text);
    child = qb_next(child);
  } while (child != children_);
}

void QBGroup::hScroll(int32_t delta) { scrollBy(delta, true, true); }

void QBGroup::vScroll(int32_t delta, bool redraw) { scrollBy(delta, false, redraw); }

// Moves one offset within its limits and shifts the contents the opposite way. With a minimum
// width of 300, contents 200 wide and hscroll_ 80, a delta of 50 asks for 130, is cut to 100, and
// moves the contents by -20.
void QBGroup::scrollBy(int32_t delta, bool horizontal, bool redraw) {
  const QBRectangle contents = contentsRect();
  // Computed in 64 bits so that neither the subtraction nor the sum below can overflow.
  const int64_t extent = horizontal ? int64_t{min_rect_.width} - contents.width : int64_t{min_rect_.height} - contents.height;
  int32_t& offset = horizontal ? hscroll_ : vscroll_;
  int64_t wanted = int64_t{offset} + delta;
  if (wanted > extent) wanted = extent;
  // Tested after the upper limit on purpose: when the contents fit, extent is negative, and this
  // brings the offset back to 0.
  if (wanted < 0) wanted = 0;
  const int32_t change = static_cast<int32_t>(wanted - offset);
  // At either end nothing moves, so there is neither a redraw nor a message.
  if (change == 0) return;
  // Stored before the shift and the message, so that code run from there reads the new offset.
  offset = static_cast<int32_t>(wanted);
  shiftContents(horizontal ? -change : 0, horizontal ? 0 : -change);
  if (isOpen()) {
    // The parameter redraw hides the method of that name, so the call has to be qualified.
    if (redraw) QBControl::redraw(rect_, true);
    sendMessageWithNumber("scrollbarDrag"_qb, offset);
  }
}
