// The field properties; everything else is the control's.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "controls/field/field.h"
#include "controls/field/field_edit.h"
#include "controls/scrollbar/scrollbar.h"
#include "controls/text/carddata.h"
#include "controls/text/paragraph.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/script/propertyids.h"
#include "core/values/globals.h"
#include "core/base/growarray.h"
#include "core/base/idtable.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/object_properties.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"

namespace {

constexpr QBExecError kBadHilitedLines = QB_EE_TAB_STOPS_NOT_INTEGERS;
constexpr QBExecError kBadScrollbarWidth = QB_EE_BAD_SCROLLBAR_WIDTH;
constexpr QBExecError kBadTabStop = QB_EE_BAD_TAB_STOP;
constexpr QBExecError kBadFirstIndent = QB_EE_BAD_MARGIN;
constexpr QBExecError kBadBoolean = QB_EE_NOT_A_BOOLEAN;
constexpr QBExecError kBadNumber = QB_EE_PROPERTY_NOT_A_NUMBER;

// An integer of the text, rounded half away from zero; false for no number.
bool read_integer(const QBString& text, int64_t& value) {
  double number = 0;
  if (!util_strtonum(text, number, false) || !std::isfinite(number)) return false;
  // The text "2.5" gives 3 and "-2.5" gives -3. NaN and infinity have been refused by now, because
  // converting them to an integer is undefined.
  number = std::round(number);
  // Below 1e15 a double still holds whole numbers exactly, and the cast to int64_t cannot
  // overflow. The callers apply their own narrower ranges afterwards.
  if (std::fabs(number) > 1e15) return false;
  value = static_cast<int64_t>(number);
  return true;
}

// Describes a property that is kept as bits of flags_, so that one piece of code can read and set
// them all.
struct FlagProperty {
  uint16_t id;  // the property
  uint32_t mask;
  // True where the bit means the opposite of the property. With QB_FIELD_NO_AUTO_HILITE set,
  // QB_P_AUTO_HILITE reads as false.
  bool inverted;
};

// getProperty and setProperty look here before their own switches, so a plain on/off property
// needs only a row. One with side effects also needs a branch in setProperty.
constexpr FlagProperty kFlagProperties[] = {
    {QB_P_AUTO_ARM, QB_FIELD_AUTO_ARM, false},
    {QB_P_AUTO_HILITE, QB_FIELD_NO_AUTO_HILITE, true},
    {QB_P_AUTO_TAB, QB_FIELD_AUTO_TAB, false},
    {QB_P_DONT_SEARCH, QB_FIELD_DONT_SEARCH, false},
    {QB_P_DONT_WRAP, QB_FIELD_DONT_WRAP, false},
    {QB_P_FIXED_LINE_HEIGHT, QB_FIELD_FIXED_HEIGHT, false},
    {QB_P_LOCK_TEXT, QB_FIELD_LOCK_TEXT, false},
    {QB_P_SHARED_TEXT, QB_FIELD_SHARED_TEXT, false},
    {QB_P_SHOW_LINES, QB_FIELD_SHOW_LINES, false},
    {QB_P_HSCROLLBAR, QB_FLAG_HSCROLLBAR, false},
    {QB_P_VSCROLLBAR, QB_FLAG_VSCROLLBAR, false},
    {QB_P_LIST_BEHAVIOR, QB_FIELD_LIST, false},
    {QB_P_MULTIPLE_HILITES, QB_FIELD_MULTIPLE_HILITES, false},
    {QB_P_NON_CONTIGUOUS_HILITES, QB_FIELD_NONCONTIGUOUS, false},
    {QB_P_TOGGLE_HILITES, QB_FIELD_TOGGLE_HILITES, false},
    {QB_P_THREE_D_HILITE, QB_FIELD_THREED_HILITE, false},
    {QB_P_H_GRID, QB_FIELD_HGRID, false},
    {QB_P_V_GRID, QB_FIELD_VGRID, false},
};

constexpr QBIdTable kFlagTable(kFlagProperties);
// Null means the property is not a flag, and the caller goes on to its switch.
const FlagProperty* flag_property(uint16_t property) { return kFlagTable.find(property); }

}  // namespace

// Answers a property in ep: the flag table first, then the field's own cases, and the control for
// the rest. The cases that build a list or a text return kError when that fails.
QBEvalStatus QBField::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                  bool effective) {
  if (const FlagProperty* flag = flag_property(property)) {
    // Comparing with inverted flips the answer for negated bits: a set bit gives true for a normal
    // row and false for an inverted one.
    return qb_answer_boolean(ep, ((flags_ & flag->mask) != 0) != flag->inverted);
  }
  switch (property) {
    // The style is not stored but worked out from the flags, so the order of the tests matters. A
    // scrolling field also has the border and opaque bits, and would read as "rectangle" if the
    // scrollbar bit were not tested first.
    case QB_P_STYLE: {
      const char* style = (flags_ & QB_FLAG_VSCROLLBAR) != 0   ? "scrolling"
                          : (flags_ & QB_FLAG_OPAQUE) == 0     ? "transparent"
                          : (flags_ & QB_FLAG_SHADOW) != 0     ? "shadow"
                          : (flags_ & QB_FLAG_SHOW_BORDER) != 0 ? "rectangle"
                                                               : "opaque";
      return qb_answer_text(ep, style);
    }
    case QB_P_LABEL:
      return qb_answer_text(ep, label_.get());
    case QB_P_WIDE_MARGINS:
      return qb_answer_boolean(ep, left_margin_ >= QB_FIELD_WIDE_MARGIN);
    case QB_P_FIRST_INDENT:
      ep.setInt(first_indent_);
      return QBEvalStatus::kOk;
    case QB_P_HSCROLL:
      ep.setInt(hscroll_);
      return QBEvalStatus::kOk;
    case QB_P_VSCROLL:
      ep.setInt(vscroll_);
      return QBEvalStatus::kOk;
    case QB_P_SCROLLBAR_WIDTH:
      ep.setInt(scrollbar_width_);
      return QBEvalStatus::kOk;
    case QB_P_TEXT:
      getText(part, ep);
      return QBEvalStatus::kOk;
    case QB_P_HTML_TEXT:
      return exportHtml(part, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_FORMATTED_TEXT:
      return getFormattedText(ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_FP_FORMATTED_WIDTH:
      ep.setInt(formattedWidth());
      return QBEvalStatus::kOk;
    case QB_FP_FORMATTED_HEIGHT:
      ep.setInt(formattedHeight());
      return QBEvalStatus::kOk;
    case QB_P_PAGE_HEIGHTS:
      return getPageHeights(ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_HILITED_LINES: {
      ep.clear();
      // Hilited lines belong to list fields; for other fields the answer is empty and not an
      // error.
      if ((flags_ & QB_FIELD_LIST) == 0) return QBEvalStatus::kOk;
      QBParagraph* ring = paragraphsOf(0);
      if (ring == nullptr) return QBEvalStatus::kError;
      uint32_t number = 1;
      bool first = true;
      // The paragraphs form a ring with no null at its end, so the walk stops on coming back to
      // the first one. Lines count from 1: with the second and fourth hilited the answer is "2,4".
      QBParagraph* paragraph = ring;
      do {
        if (paragraph->isHilited()) {
          char digits[16];
          const int n = snprintf(digits, sizeof digits, "%u", number);
          if (!ep.appendWithSeparator(QBString(digits, static_cast<uint32_t>(n)), QB_SEPARATOR_COMMA, first)) {
            return QBEvalStatus::kError;
          }
          first = false;
        }
        ++number;
        paragraph = qb_next(paragraph);
      } while (paragraph != ring);
      return QBEvalStatus::kOk;
    }
    case QB_P_TAB_STOPS: {
      ep.clear();
      // The stops come out as absolute positions, even where the script gave a step: after setting
      // "100,50" this answers "100,150".
      for (uint16_t i = 0; i < tab_count_; ++i) {
        if (!ep.appendUInt16(tab_stops_[i], QB_SEPARATOR_COMMA, i == 0)) return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    }
    default:
      return QBControl::getProperty(part, property, ep, index, effective);
  }
}

// Parses the whole list into a new array and swaps it in only at the end, so a bad item leaves the
// old stops in force. Empty text skips the loop and removes all stops.
QBEvalStatus QBField::setTabStops(const QBString& text) {
  uint16_t* stops = nullptr;
  uint16_t count = 0;
  uint32_t at = 0;
  // The test is <= so that a comma at the very end still yields an empty last item, which goes
  // through read_integer like the others. Checking the length first keeps the loop away from an
  // empty text's pointer.
  while (text.length > 0 && at <= text.length) {
    const char* start = text.sptr + at;
    const void* comma = memchr(start, ',', text.length - at);
    const uint32_t n = comma != nullptr ? static_cast<uint32_t>(static_cast<const char*>(comma) - start) : text.length - at;
    const QBString item(start, n);
    int64_t value = 0;
    // A stop that is not above the one before it is a step from it.
    if (!read_integer(item, value) || value < 1) {
      engine_delete(stops);
      QBexecerrors.add(kBadTabStop, 0, 0, item);
      return QBEvalStatus::kError;
    }
    // In "100,200,50" the last item is below 200 and becomes 250. An equal item is a step too:
    // "100,100" gives 100 and 200. The stored stops therefore rise strictly.
    if (count > 0 && value <= stops[count - 1]) value += stops[count - 1];
    // Stops are held in 16 bits, and the check comes after the step is added: "40000,30000" makes
    // 70000 for the second stop and is refused.
    if (value > UINT16_MAX || count == UINT16_MAX || !util_grow_array(stops, count, uint64_t{count} + 1)) {
      engine_delete(stops);
      QBexecerrors.add(kBadTabStop, 0, 0, item);
      return QBEvalStatus::kError;
    }
    stops[count++] = static_cast<uint16_t>(value);
    // Skips the item and its comma. For the last item this lands one past the length, which ends
    // the loop.
    at += n + 1;
  }
  // The field owns the array; the old one is released only now that nothing can fail any more.
  engine_delete(tab_stops_);
  tab_stops_ = stops;
  tab_count_ = count;
  invalidateLayout();
  // The flag follows the count, so an empty list also turns it off.
  setFlag(count > 0, QB_FIELD_TAB_STOPS);
  return QBEvalStatus::kOk;
}

// Hilites exactly the lines listed in text and clears the rest; an empty text clears them all. The
// outcome is reported through ok, and the caller does the redrawing.
void QBField::setHilitedLines(const QBString& text, bool& ok) {
  ok = true;
  QBParagraph* ring = paragraphsOf(0);
  if (ring == nullptr) {
    ok = false;
    return;
  }
  const uint64_t count = qb_ring_length(ring);
  // The lines are marked here first and applied after the whole list has been read, so a bad item
  // leaves the present hilites alone.
  bool* marks = engine_alloc_array<bool>(count);
  if (marks == nullptr) {
    ok = false;
    return;
  }
  memset(marks, 0, sizeof(bool) * count);
  uint32_t at = 0;
  while (text.length > 0 && at <= text.length) {
    const char* start = text.sptr + at;
    const void* comma = memchr(start, ',', text.length - at);
    const uint32_t n = comma != nullptr ? static_cast<uint32_t>(static_cast<const char*>(comma) - start) : text.length - at;
    int64_t line = 0;
    if (!read_integer(QBString(start, n), line)) {
      engine_delete(marks);
      QBexecerrors.add(kBadHilitedLines, 0, 0, QBString(start, n));
      ok = false;
      return;
    }
    // Line numbers outside the text are ignored, and a repeated one just sets its mark again. In a
    // text of five lines, "2,4,9" marks entries 1 and 3.
    if (line >= 1 && static_cast<uint64_t>(line) <= count) marks[line - 1] = true;
    at += n + 1;
  }
  QBParagraph* paragraph = ring;
  for (uint64_t i = 0; i < count; ++i) {
    paragraph->setHilite(marks[i]);
    paragraph = qb_next(paragraph);
  }
  engine_delete(marks);
}

// Sets a property from the script's value. The text properties come first, then the flags, then
// the field's other properties, with the control taking what is left. Values are read as text, so
// a number is converted to a string beforehand.
QBEvalStatus QBField::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                  const QBString& index, bool effective) {
  if (property == QB_P_FORMATTED_TEXT) {
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
    // Mode 1 makes setText join single line ends into spaces, where QB_P_TEXT below uses mode 0
    // and keeps each line.
    if (!setText(part, value.getString(), 1)) return QBEvalStatus::kError;
    // The old scroll position belonged to the old text, so the new one starts at its top left.
    hscroll_ = vscroll_ = 0;
    redrawText();
    return QBEvalStatus::kOk;
  }
  if (property == QB_P_TEXT || property == QB_P_HTML_TEXT) {
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
    const bool ok = property == QB_P_TEXT ? setText(part, value.getString(), 0) : importHtml(part, value.getString());
    redrawText();
    return ok ? QBEvalStatus::kOk : QBEvalStatus::kError;
  }
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
  const QBString text = value.getString();
  if (const FlagProperty* flag = flag_property(property)) {
    bool on = false;
    if (!value.getBoolean(on, 0, 0, kBadBoolean)) return QBEvalStatus::kError;
    // The state before the change, in the property's sense rather than the bit's, so that it can
    // be compared with on.
    const bool was = ((flags_ & flag->mask) != 0) != flag->inverted;
    // The pointer over it is counted again at its next move.
    if (property == QB_P_LOCK_TEXT || property == QB_P_TRAVERSAL_ON) dropTextCursor();
    if (property == QB_P_SHARED_TEXT && on != was) {
      // The text on show stays on show, as the text of the record that now applies.
      const uint32_t before = textId(0);
      setFlag(on, flag->mask);
      const uint32_t now = textId(0);
      QBFieldCardData* from = record(before, true);
      QBFieldCardData* to = record(now, true);
      // The two records trade their paragraphs, so the text that was not on show is kept in the
      // other record. If both ids lead to the same record there is nothing to trade.
      if (from != nullptr && to != nullptr && from != to) {
        QBParagraph* shown = from->takeParagraphs();
        QBParagraph* other = to->takeParagraphs();
        to->setParagraphs(shown);
        from->setParagraphs(other);
      }
      redrawText();
      return QBEvalStatus::kOk;
    }
    if (property == QB_P_HSCROLLBAR || property == QB_P_VSCROLLBAR) {
      // A reference to the member itself, so the creation and deletion below serve both bars.
      QBScrollbar*& slot = property == QB_P_VSCROLLBAR ? vscrollbar_ : hscrollbar_;
      if (on && slot == nullptr) {
        slot = new QBScrollbar;
        if (slot == nullptr) return QBEvalStatus::kError;
        slot->setOwner(this);
        slot->allowMessages(false);
        // A bar made while the field is open must be opened here; one made on a closed field stays
        // closed for now.
        if (isOpen()) slot->open();
      } else if (!on && slot != nullptr) {
        delete slot;
        slot = nullptr;
      }
      // Set after the bar exists, so a failed creation does not leave the flag claiming a bar.
      setFlag(on, flag->mask);
      layoutScrollbars();
      redrawText();
      return QBEvalStatus::kOk;
    }
    // For an inverted row, switching the property on clears the bit.
    setFlag(on != flag->inverted, flag->mask);
    // A list field and a vGrid field never wrap.
    if ((flags_ & (QB_FIELD_LIST | QB_FIELD_VGRID)) != 0) flags_ |= QB_FIELD_DONT_WRAP;
    // Toggling lines one by one needs several separate hilites, so both flags come along.
    // Switching it off leaves them set.
    if (property == QB_P_TOGGLE_HILITES && on) flags_ |= QB_FIELD_MULTIPLE_HILITES | QB_FIELD_NONCONTIGUOUS;
    // Hilites do not carry over between list and ordinary behavior: an empty list of lines clears
    // them.
    if (property == QB_P_LIST_BEHAVIOR) {
      bool cleared = false;
      setHilitedLines(QBString(), cleared);
    }
    redrawText();
    return QBEvalStatus::kOk;
  }
  switch (property) {
    case QB_P_STYLE:
      // The three style bits are cleared first, so each branch below only has to add the ones it
      // wants.
      flags_ &= ~uint32_t{QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_SHADOW};
      if (util_equal_nocase(text, QBString("scrolling", 9))) {
        if (vscrollbar_ == nullptr) {
          vscrollbar_ = new QBScrollbar;
          if (vscrollbar_ == nullptr) return QBEvalStatus::kError;
          vscrollbar_->setOwner(this);
          vscrollbar_->allowMessages(false);
          if (isOpen()) vscrollbar_->open();
        }
        flags_ |= uint32_t{QB_FLAG_VSCROLLBAR} | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE;
        layoutScrollbars();
      } else {
        // The other styles have no scroll bars. The pointers must become null with the deletion,
        // because other code here tests them to see whether a bar exists.
        delete vscrollbar_;
        delete hscrollbar_;
        vscrollbar_ = hscrollbar_ = nullptr;
        flags_ &= ~uint32_t{QB_FLAG_VSCROLLBAR | QB_FLAG_HSCROLLBAR};
        if (util_equal_nocase(text, QBString("transparent", 11))) {
          flags_ |= QB_FLAG_THREE_D;
        } else if (util_equal_nocase(text, QBString("shadow", 6))) {
          flags_ |= QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_SHADOW;
        } else if (util_equal_nocase(text, QBString("opaque", 6))) {
          flags_ |= QB_FLAG_OPAQUE;
        } else {
          // Takes "rectangle" and also any name not matched above; getProperty then answers
          // "rectangle".
          flags_ |= QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE;
        }
      }
      redrawText();
      return QBEvalStatus::kOk;
    case QB_P_LABEL: {
      // The copy is made before the old label is let go, so a failed allocation keeps the old one.
      char* copy = util_clone_text(text);
      if (copy == nullptr) return QBEvalStatus::kError;
      label_.reset(copy);
      return QBEvalStatus::kOk;
    }
    case QB_P_WIDE_MARGINS: {
      bool on = false;
      if (!value.getBoolean(on, 0, 0, kBadBoolean)) return QBEvalStatus::kError;
      const int16_t margin = on ? QB_FIELD_WIDE_MARGIN : QB_FIELD_MARGIN;
      // Only the left margin decides: if it already has the wanted value, the other three keep
      // whatever they were set to.
      if (left_margin_ != margin) setMargins(margin, margin, margin, margin);
      redrawText();
      return QBEvalStatus::kOk;
    }
    case QB_P_FIRST_INDENT: {
      int64_t indent = 0;
      if (!read_integer(text, indent) || indent < INT16_MIN || indent > INT16_MAX) {
        QBexecerrors.add(kBadFirstIndent, 0, 0, text);
        return QBEvalStatus::kError;
      }
      first_indent_ = static_cast<int16_t>(indent);
      redrawText();
      return QBEvalStatus::kOk;
    }
    case QB_P_HSCROLL:
    case QB_P_VSCROLL:
    case QB_P_SCROLLBAR_WIDTH: {
      int64_t number = 0;
      if (!read_integer(text, number)) {
        QBexecerrors.add(property == QB_P_SCROLLBAR_WIDTH ? kBadScrollbarWidth : kBadNumber, 0, 0, text);
        return QBEvalStatus::kError;
      }
      // Negative numbers count as 0 for all three properties, so a scrollbar width of -5 becomes
      // 0, while one of 70000 is an error.
      if (number < 0) number = 0;
      if (property == QB_P_SCROLLBAR_WIDTH) {
        if (number > UINT16_MAX) {
          QBexecerrors.add(kBadScrollbarWidth, 0, 0, text);
          return QBEvalStatus::kError;
        }
        scrollbar_width_ = static_cast<uint16_t>(number);
      } else {
        // The scroll methods take a distance, so the wanted position is turned into one: from 30
        // to 100 is a step of 70. The clamp keeps a huge number within 32 bits.
        const int64_t delta = number - (property == QB_P_HSCROLL ? hscroll_ : vscroll_);
        const int32_t step = delta > INT32_MAX ? INT32_MAX : delta < INT32_MIN ? INT32_MIN : static_cast<int32_t>(delta);
        if (property == QB_P_HSCROLL) {
          hScroll(step);
        } else {
          vScroll(step, true);
        }
        // Scrolling returns here; the layout and redraw below are for a changed bar width.
        return QBEvalStatus::kOk;
      }
      layoutScrollbars();
      redrawText();
      return QBEvalStatus::kOk;
    }
    case QB_P_HILITED_LINES: {
      if ((flags_ & QB_FIELD_LIST) == 0) return QBEvalStatus::kOk;
      bool ok = false;
      setHilitedLines(text, ok);
      redrawText();
      return ok ? QBEvalStatus::kOk : QBEvalStatus::kError;
    }
    case QB_P_TAB_STOPS: {
      const QBEvalStatus status = setTabStops(text);
      if (status == QBEvalStatus::kOk) redrawText();
      return status;
    }
    default: {
      const QBEvalStatus result = QBControl::setProperty(part, property, value, name, index, effective);
      if (result == QBEvalStatus::kOk && property == QB_P_TRAVERSAL_ON) {
        // The control has just set its own traversal flag. The bars are kept out of it whichever
        // value was given, so they do not take the focus themselves.
        for (QBScrollbar* bar : {vscrollbar_, hscrollbar_}) {
          if (bar != nullptr) bar->setFlag(false, QB_FLAG_TRAVERSAL_ON);
        }
      }
      return result;
    }
  }
}
