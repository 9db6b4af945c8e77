// The properties every object shares: geometry, colours, patterns, flags, names,
// script, ink and text attributes. Each class answers its own ids first and hands
// the rest to these.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/idtable.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "core/values/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "objects/base/object_services.h"
#include "objects/base/textstyle.h"
#include "core/display/display.h"
#include "core/script/expression.h"

namespace {

bool append_line(QBExecPoint& ep, const QBExecPoint& piece, bool first) {
  return ep.appendWithSeparator(piece.getString(), QB_SEPARATOR_LF, first);
}

// Adds error code with the value as token.
QBEvalStatus fail_with(QBExecError code, const QBString& value) {
  QBexecerrors.add(code, 0, 0, value);
  return QBEvalStatus::kError;
}

// Records the code without a token and hands back kError, so that a caller can report and leave in
// one return statement.
QBEvalStatus fail(QBExecError code) {
  QBexecerrors.addExec(code, 0, 0);
  return QBEvalStatus::kError;
}

// Clamps where a plain cast would wrap: 40000 becomes 32767, not a negative position.
int16_t saturate16(int64_t value) {
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(value);
}

// A size set by a script is at least 1: 0 and -5 both give 1, and 70000 gives 65535. inset, in
// contrast, lets a size reach 0.
uint16_t size16(int64_t value) {
  if (value < 1) return 1;
  if (value > UINT16_MAX) return UINT16_MAX;
  return static_cast<uint16_t>(value);
}

// A number of the 16-bit range, rounded half away from zero.
bool parse_number16(const QBString& text, int32_t& value) {
  double number = 0;
  if (!util_strtonum(text, number, false)) return false;
  number = std::round(number);
  // Tested after rounding, so 65535.4 passes as 65535 and 65535.5 fails as 65536. The negated form
  // also rejects NaN, for which both comparisons are false. The range covers signed and unsigned
  // 16-bit values, so callers still have to narrow the result to their own type.
  if (!(number >= INT16_MIN && number <= UINT16_MAX)) return false;
  value = static_cast<int32_t>(number);
  return true;
}

// Moves each edge inwards by n, and outwards for a negative n, which setProperty uses to undo an
// earlier inset. With n = 3, x 10 and width 100 become 13 and 94, and -3 restores them. A width
// below 2n does not come back: 4 becomes 0, then 6.
QBRectangle inset(const QBRectangle& r, int32_t n) {
  QBRectangle out;
  out.x = saturate16(int64_t{r.x} + n);
  out.y = saturate16(int64_t{r.y} + n);
  const int64_t w = int64_t{r.width} - 2 * int64_t{n};
  const int64_t h = int64_t{r.height} - 2 * int64_t{n};
  out.width = static_cast<uint16_t>(w < 0 ? 0 : (w > UINT16_MAX ? UINT16_MAX : w));
  out.height = static_cast<uint16_t>(h < 0 ? 0 : (h > UINT16_MAX ? UINT16_MAX : h));
  return out;
}

bool same_rect(const QBRectangle& a, const QBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The smallest rectangle that holds both, used to redraw the old and the new place in one go.
// Spans 10 to 30 and 25 to 55 give x 10 and width 45.
QBRectangle union_of(const QBRectangle& a, const QBRectangle& b) {
  const int32_t left = a.x < b.x ? a.x : b.x;
  const int32_t top = a.y < b.y ? a.y : b.y;
  // The edges are summed in 32 bits, since an x near 32767 plus a width would not fit in 16.
  const int32_t right = int32_t{a.x} + a.width > int32_t{b.x} + b.width ? int32_t{a.x} + a.width : int32_t{b.x} + b.width;
  const int32_t bottom =
      int32_t{a.y} + a.height > int32_t{b.y} + b.height ? int32_t{a.y} + a.height : int32_t{b.y} + b.height;
  QBRectangle r;
  r.x = saturate16(left);
  r.y = saturate16(top);
  r.width = static_cast<uint16_t>(right - left > UINT16_MAX ? UINT16_MAX : right - left);
  r.height = static_cast<uint16_t>(bottom - top > UINT16_MAX ? UINT16_MAX : bottom - top);
  return r;
}

// The ink names in any case, with the spellings "addPin" and "addMin" besides the
// table's own.
int ink_number(const QBString& text) {
  for (int i = 0; i < QB_INK_COUNT; ++i) {
    if (util_equal_nocase(text, QBString::fromCString(QBObject::inknames[i]))) return i;
  }
  // These two results are fixed positions in inknames, so a reordered table needs new numbers
  // here. An unknown name ends as -1.
  if (util_equal_nocase(text, QBString::fromCString("addPin"))) return 19;
  if (util_equal_nocase(text, QBString::fromCString("addMin"))) return 25;
  return -1;
}

// The slot a colour, pixel or pattern property id stands for.
uint16_t color_slot(uint16_t property) {
  if (property == QB_P_BRUSH_COLOR) return QB_SLOT_BACK;
  if (property == QB_P_PEN_COLOR) return QB_SLOT_FORE;
  // The subtraction needs the colour ids to follow one another in slot order. It checks no range,
  // so callers test the property first; the brush and pen ids are handled above because they do
  // not follow that order.
  return static_cast<uint16_t>(property - QB_P_FORE_COLOR);
}

// The properties that are one bit of the object's flags. Set, each is that bit, but
// shadow also takes an offset and has a case of its own.
struct FlagProperty {
  uint16_t id;  // the property
  // Several properties can share one mask, as opaque and filled do.
  uint32_t mask;
  bool negated;  // enabled and invisible store the opposite of what they say
};
// Properties on the same bit move together: setting enabled changes what disabled answers, and
// likewise for visible and invisible. Both getProperty and setProperty read this table, so a new
// row takes effect for reading and writing at once.
constexpr FlagProperty kFlagProperties[] = {
    {QB_P_SHOW_BORDER, QB_FLAG_SHOW_BORDER, false},
    {QB_P_LOCK_LOC, QB_FLAG_LOCK_LOC, false},
    {QB_P_OPAQUE, QB_FLAG_OPAQUE, false},
    {QB_P_FILLED, QB_FLAG_OPAQUE, false},
    {QB_P_THREE_D, QB_FLAG_THREE_D, false},
    {QB_P_DISABLED, QB_FLAG_DISABLED, false},
    {QB_P_ENABLED, QB_FLAG_DISABLED, true},
    {QB_P_TRAVERSAL_ON, QB_FLAG_TRAVERSAL_ON, false},
    {QB_P_VISIBLE, QB_FLAG_VISIBLE, false},
    {QB_P_INVISIBLE, QB_FLAG_VISIBLE, true},
    {QB_P_SHADOW, QB_FLAG_SHADOW, false},
};
constexpr QBIdTable kFlagTable(kFlagProperties);
// A null result means the property is no flag, and the callers go on to their other cases.
const FlagProperty* flag_property(uint16_t property) { return kFlagTable.find(property); }

}  // namespace

// Looks up the owner chain for a value this object does not have. The owner's getProperty comes
// back here when it has none either, so the search climbs until an object answers or there is no
// owner left. Without effective, or at the top of the chain, the answer is empty and still counts
// as success.
QBEvalStatus QBObject::inherited(uint16_t property, QBExecPoint& ep, const QBString& index, bool effective) {
  if (effective && owner_ != nullptr) return owner_->getProperty(0, property, ep, index, true);
  ep.clear();
  return QBEvalStatus::kOk;
}

QBEvalStatus QBObject::getColorProperty(uint16_t slot, uint16_t property, QBExecPoint& ep, const QBString& index,
                                        bool effective) {
  uint16_t i = 0;
  // No index means the object has no colour of its own in this slot, which is the case where the
  // owners are asked.
  if (!getColorIndex(slot, i)) return inherited(property, ep, index, effective);
  const QBColor& color = colors_[i];
  if (property >= QB_P_FORE_PIXEL && property <= QB_P_FOCUS_PIXEL) {
    // A pixel value is answered for an open object only; a closed one gives empty, not an error.
    if (!isOpen()) {
      ep.clear();
      return QBEvalStatus::kOk;
    }
    // Only the low 24 bits are answered, so anything stored above them stays hidden from scripts.
    ep.setNumberFormatted(static_cast<double>(color.pixel & 0xFFFFFF), 0, 0, 0);
    return ep.numberToString() ? QBEvalStatus::kOk : QBEvalStatus::kError;
  }
  // A colour with a stored name answers that name and not its numbers. setPixel drops the name for
  // this reason.
  if (color_names_[i] != nullptr) return qb_answer_text(ep, color_names_[i].get());
  char text[24];
  // The shift keeps the high byte of a 16-bit channel: 65535 answers 255 and 32768 answers 128.
  const int n = snprintf(text, sizeof text, "%d,%d,%d", color.red >> 8, color.green >> 8, color.blue >> 8);
  return qb_answer_text(ep, text, static_cast<uint32_t>(n));
}

QBEvalStatus QBObject::getPatternProperty(uint16_t slot, uint16_t property, QBExecPoint& ep, const QBString& index,
                                          bool effective) {
  uint16_t i = 0;
  if (!getPatternIndex(slot, i)) return inherited(property, ep, index, effective);
  // Image 137 is answered as 1 and image 299 as 163; an id outside that range is answered as it is
  // stored.
  uint32_t id = pattern_ids_[i];
  // The built-in patterns are the images 137 to 299; scripts number them from 1.
  if (id >= 137 && id <= 299) id -= 136;
  ep.setNumberFormatted(static_cast<double>(id), 0, 0, 0);
  return ep.numberToString() ? QBEvalStatus::kOk : QBEvalStatus::kError;
}

// Answers in three stages: the flag table, the switch over single properties, then the id ranges
// of pixels, colours and patterns. An id that none of them knows is reported as QB_EE_NO_PROPERTY.
// A value the object lacks goes through inherited, so effective decides whether the owners are
// asked.
QBEvalStatus QBObject::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                   bool effective) {
  if (const FlagProperty* flag = flag_property(property)) {
    // The comparison flips the bit for negated rows: with the disabled bit set, disabled gives
    // true != false, which is true, and enabled gives true != true, which is false.
    return qb_answer_boolean(ep, ((flags_ & flag->mask) != 0) != flag->negated);
  }
  // Effective geometry is the whole rectangle; otherwise the focus border is taken off on each
  // side. setProperty uses the same rule, so a value that was read can be written back.
  const QBRectangle r = effective ? rect_ : inset(rect_, focusBorderWidth());
  switch (property) {
    case QB_P_PEN_WIDTH:
    case QB_P_PEN_HEIGHT:
    case QB_P_BORDER_WIDTH:
    case QB_P_LINE_SIZE:
      ep.setInt(border_width_);
      return QBEvalStatus::kOk;
    case QB_NAME:
    case QB_SHORT_NAME:
    case QB_ABBREVIATED_NAME:
    case QB_LONG_NAME:
    case QB_ID:
    case QB_SHORT_ID:
    case QB_ABBREVIATED_ID:
    case QB_LONG_ID:
      return plainNames(property, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_ALT_ID:
      ep.setInt(alt_id_);
      return QBEvalStatus::kOk;
    case QB_P_BOTTOM:
      // Right and bottom are the position plus the size, one past the last pixel: y 20 with height
      // 50 answers 70.
      ep.setInt(r.y + r.height);
      return QBEvalStatus::kOk;
    case QB_P_BOTTOM_LEFT:
      return qb_answer_point(ep, r.x, r.y + r.height);
    case QB_P_BOTTOM_RIGHT:
      return qb_answer_point(ep, r.x + r.width, r.y + r.height);
    case QB_P_COLORS:
    case QB_P_PATTERNS: {
      // Each line of the list comes from the single property of its slot, so the ids must run in
      // slot order from this first one. An effective request therefore inherits slot by slot.
      const uint16_t first = property == QB_P_COLORS ? QB_P_FORE_COLOR : QB_P_FORE_PATTERN;
      QBExecPoint line;
      ep.clear();
      for (uint16_t slot = 0; slot < QB_SLOT_COUNT; ++slot) {
        line.clear();
        if (getProperty(part, static_cast<uint16_t>(first + slot), line, index, effective) == QBEvalStatus::kError) {
          return QBEvalStatus::kError;
        }
        // append_line takes the string of the piece, so a number has to be turned into text first.
        if (line.kind == QB_VALUE_NUMBER && !line.numberToString()) return QBEvalStatus::kError;
        if (!append_line(ep, line, slot == 0)) return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_HEIGHT:
      ep.setInt(r.height);
      return QBEvalStatus::kOk;
    case QB_P_LEFT:
      ep.setInt(r.x);
      return QBEvalStatus::kOk;
    case QB_P_RIGHT:
      ep.setInt(r.x + r.width);
      return QBEvalStatus::kOk;
    case QB_P_TOP:
      ep.setInt(r.y);
      return QBEvalStatus::kOk;
    case QB_P_WIDTH:
      ep.setInt(r.width);
      return QBEvalStatus::kOk;
    case QB_P_LOC:
      // Halves are cut to whole pixels: x 80 with width 41 answers 100. setGeometry subtracts the
      // same cut half, so writing 100 back gives x 80 again.
      return qb_answer_point(ep, r.x + r.width / 2, r.y + r.height / 2);
    case QB_P_RECT:
      return qb_answer_rect(ep, r);
    case QB_P_SHADOW_OFFSET:
      ep.setInt(shadow_offset_);
      return QBEvalStatus::kOk;
    case QB_P_TOP_LEFT:
      return qb_answer_point(ep, r.x, r.y);
    case QB_P_TOP_RIGHT:
      return qb_answer_point(ep, r.x + r.width, r.y);
    case QB_P_SELECTED:
      return qb_answer_boolean(ep, (state_ & QB_STATE_SELECTED) != 0);
    case QB_P_BRUSH_PATTERN:
    case QB_P_FILL_BACK:
    case QB_P_PEN_PATTERN:
    case QB_P_PEN_BACK:
      ep.clear();
      return QBEvalStatus::kOk;
    case QB_P_INK:
      // An ink number beyond the table answers empty instead of reading past its end.
      return qb_answer_text(ep, ink_ < QB_INK_COUNT ? inknames[ink_] : "");
    case QB_P_CANT_SELECT:
      return qb_answer_boolean(ep, (extra_flags_ & QB_EXTRA_CANT_SELECT) != 0);
    case QB_P_TEXT_ALIGN:
      return textattr_format(QB_P_TEXT_ALIGN, ep, flags_, nullptr, 0, 0, 0) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_TEXT_FONT:
    case QB_P_TEXT_HEIGHT:
    case QB_P_TEXT_SIZE:
    case QB_P_TEXT_STYLE: {
      // Font, size, height and style count as the object's own only with this flag set. Without it
      // they are inherited as a group, whatever single attribute was asked for.
      if ((flags_ & QB_FLAG_TEXT_ATTRIBUTES) == 0) return inherited(property, ep, index, effective);
      const char* font_name = nullptr;
      uint16_t height = 0;
      uint16_t size = 0;
      uint16_t style = 0;
      QBFontMetrics* font = nullptr;
      getFontAttributes(font_name, height, size, style, font);
      ep.clear();
      return textattr_format(property, ep, flags_, font_name, height, size, style) ? QBEvalStatus::kOk
                                                                                   : QBEvalStatus::kError;
    }
    case QB_P_SCRIPT:
      return qb_answer_text(ep, script_.get());
    case QB_P_OWNER:
    case QB_P_SHORT_OWNER:
    case QB_P_ABBREVIATED_OWNER:
    case QB_P_LONG_OWNER:
      if (owner_ == nullptr) {
        ep.clear();
        return QBEvalStatus::kOk;
      }
      // The owner ids are mapped onto the name ids by their distance from the first, so both
      // groups must keep the same order of plain, short, abbreviated and long.
      return owner_->names(static_cast<uint16_t>(QB_NAME + (property - QB_P_OWNER)), ep) ? QBEvalStatus::kOk
                                                                                         : QBEvalStatus::kError;
    case QB_CUSTOM_PROPERTY:
    case QB_CUSTOM_PROPERTY_EXPRESSION:
      return getCustom(part, property, ep, index, effective);
    case QB_P_CUSTOM_KEYS:
    case QB_P_CUSTOM_PROPERTIES:
    case QB_P_CUSTOM_PROPERTY_SET:
    case QB_P_CUSTOM_PROPERTY_SETS:
      return getSetProperty(property, ep, index);
    case QB_P_PROPERTIES:
      propertyArray(ep);
      return QBEvalStatus::kOk;
    case QB_P_NUMBER: {
      uint16_t number = 0;
      // Zero stands for no number: the object has no owner, no services are installed, or the
      // lookup failed. The layer below follows the same rule.
      if (owner_ == nullptr || QBobjectservices == nullptr || !QBobjectservices->getNumber(this, number)) number = 0;
      ep.setNumberFormatted(static_cast<double>(number), 0, 0, 0);
      return QBEvalStatus::kOk;
    }
    case QB_P_LAYER: {
      uint16_t layer = 0;
      if (owner_ == nullptr || QBobjectservices == nullptr || !QBobjectservices->getLayer(this, layer)) layer = 0;
      ep.setNumberFormatted(static_cast<double>(layer), 0, 0, 0);
      return QBEvalStatus::kOk;
    }
    case QB_P_SHOW_FOCUS_BORDER:
      // The bit is stored the other way round, so an object whose bit is clear shows its focus
      // border.
      return qb_answer_boolean(ep, (extra_flags_ & QB_EXTRA_HIDE_FOCUS_BORDER) == 0);
    default:
      break;
  }
  if (property >= QB_P_FORE_PIXEL && property <= QB_P_FOCUS_PIXEL) {
    return getColorProperty(static_cast<uint16_t>(property - QB_P_FORE_PIXEL), property, ep, index, effective);
  }
  if ((property >= QB_P_FORE_COLOR && property <= QB_P_FOCUS_COLOR) || property == QB_P_BRUSH_COLOR ||
      property == QB_P_PEN_COLOR) {
    return getColorProperty(color_slot(property), property, ep, index, effective);
  }
  if (property >= QB_P_FORE_PATTERN && property <= QB_P_FOCUS_PATTERN) {
    return getPatternProperty(static_cast<uint16_t>(property - QB_P_FORE_PATTERN), property, ep, index,
                              effective);
  }
  return fail(QB_EE_NO_PROPERTY);
}

// Works on the caller's copy r and leaves rect_ alone, so a value that does not parse changes
// nothing. Points move the rectangle and keep its size, rect replaces both, and single numbers
// move one edge or resize. The caller compares the result and stores it.
QBEvalStatus QBObject::setGeometry(uint16_t property, const QBString& text, QBRectangle& r) {
  switch (property) {
    case QB_P_BOTTOM_LEFT:
    case QB_P_BOTTOM_RIGHT:
    case QB_P_LOC:
    case QB_P_TOP_LEFT:
    case QB_P_TOP_RIGHT: {
      int16_t x = 0;
      int16_t y = 0;
      if (!util_parse_point(text, x, y)) return fail_with(QB_EE_NOT_A_POINT, text);
      const int64_t w = r.width;
      const int64_t h = r.height;
      switch (property) {
        case QB_P_BOTTOM_LEFT: r.x = x; r.y = saturate16(y - h); break;
        case QB_P_BOTTOM_RIGHT: r.x = saturate16(x - w); r.y = saturate16(y - h); break;
        case QB_P_LOC: r.x = saturate16(x - w / 2); r.y = saturate16(y - h / 2); break;
        case QB_P_TOP_LEFT: r.x = x; r.y = y; break;
        default: r.x = saturate16(x - w); r.y = y; break;
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_RECT: {
      int16_t left = 0;
      int16_t top = 0;
      int16_t right = 0;
      int16_t bottom = 0;
      if (!util_parse_rect(text, left, top, right, bottom)) return fail_with(QB_EE_NOT_A_RECT, text);
      r.x = left;
      r.y = top;
      // Corners in the wrong order give size 1, not a negative width: left 30 and right 10 make
      // -20, which size16 raises to 1.
      r.width = size16(int64_t{right} - left);
      r.height = size16(int64_t{bottom} - top);
      return QBEvalStatus::kOk;
    }
    default: {
      int32_t v = 0;
      if (!parse_number16(text, v)) return fail_with(QB_EE_PROPERTY_NOT_A_NUMBER, text);
      // With the location unlocked a resize spreads around the centre; with it locked the left or
      // top edge stays in place.
      const bool keep_centre = (flags_ & QB_FLAG_LOCK_LOC) == 0;
      switch (property) {
        case QB_P_BOTTOM: r.y = saturate16(int64_t{v} - r.height); break;
        case QB_P_HEIGHT:
          // Comes before the new height is stored because it needs the old one: y 100 and height
          // 40 set to 60 give 100 + (40 - 60) / 2 = 90. An odd difference is cut towards zero, so
          // 40 to 41 leaves y at 100.
          if (keep_centre) r.y = saturate16(r.y + (int64_t{r.height} - v) / 2);
          r.height = size16(v);
          break;
        // The parser lets through values up to 65535, so a position is clamped here: 40000 becomes
        // 32767, though as a width it would be kept.
        case QB_P_LEFT: r.x = saturate16(v); break;
        case QB_P_RIGHT: r.x = saturate16(int64_t{v} - r.width); break;
        case QB_P_TOP: r.y = saturate16(v); break;
        default:  // width
          if (keep_centre) r.x = saturate16(r.x + (int64_t{r.width} - v) / 2);
          r.width = size16(v);
          break;
      }
      return QBEvalStatus::kOk;
    }
  }
}

QBEvalStatus QBObject::setScriptProperty(const QBString& text) {
  // The handlers are deleted below, so the script cannot be replaced while one of them is running.
  if (handler_depth_ != 0) return fail(QB_EE_SCRIPT_RUNNING);
  // An empty text removes the script together with its handlers and clears the flag, so that no
  // empty copy is kept.
  if (text.length == 0) {
    delete handlers_;
    handlers_ = nullptr;
    script_.reset(nullptr);
    setFlag(false, QB_FLAG_SCRIPT);
    script_flags_ = 0;
    return QBEvalStatus::kOk;
  }
  // The stored script always ends with a line feed.
  const bool needs_lf = text.sptr[text.length - 1] != '\n';
  // Room for the text, the line feed if it is missing, and the closing zero: "abc" needs 3 + 2 = 5
  // bytes, and with its own line feed 4 + 1 = 5. The sum is made in 64 bits so that a huge length
  // cannot wrap to a small one.
  const uint64_t size = uint64_t{text.length} + (needs_lf ? 2 : 1);
  char* copy = size <= QB_MAX_ALLOCATION ? static_cast<char*>(engine_malloc(static_cast<size_t>(size))) : nullptr;
  if (copy == nullptr) return QBEvalStatus::kError;
  memcpy(copy, text.sptr, text.length);
  if (needs_lf) copy[text.length] = '\n';
  copy[size - 1] = '\0';
  // The old handlers and text go only once the new copy exists, so a failed allocation leaves the
  // former script in place.
  delete handlers_;
  handlers_ = nullptr;
  script_.reset(copy);
  setFlag(true, QB_FLAG_SCRIPT);
  script_flags_ = 0;
  // An object whose id is still 0 just stores the text here and is not compiled.
  if (id_ != 0 && QBresult != nullptr) {
    // A placed object compiles at once; what the parser found becomes the result.
    compileScript(false);
    if (!QBparseerrors.isEmpty()) {
      // Parser errors do not undo the change: the text stays stored, the status is still kOk, and
      // the caller finds the message in the result.
      QBresult->setString(QBparseerrors.getText());
      QBparseerrors.clear();
    } else {
      QBresult->clear(false);
    }
  }
  return QBEvalStatus::kOk;
}

// Cases that break reach the common end, which stores a moved rectangle and redraws; cases that
// return are finished, or had nothing to change. A new case must choose between the two. Most
// values are parsed from text first, so a bad one is reported before the object is touched.
QBEvalStatus QBObject::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                   const QBString& index, bool effective) {
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
  // An array has no single text, so the cases that accept arrays read value itself.
  const QBString text = value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  // Fixed once for the whole call, because the same border must be taken off here and put back at
  // the end.
  const int16_t border = effective ? 0 : focusBorderWidth();
  const QBRectangle old_rect = rect_;
  QBRectangle r = inset(rect_, border);
  bool changed = true;
  switch (property) {
    case QB_P_PEN_WIDTH:
    case QB_P_PEN_HEIGHT:
    case QB_P_BORDER_WIDTH:
    case QB_P_LINE_SIZE: {
      int32_t v = 0;
      if (!parse_number16(text, v)) return fail_with(QB_EE_PROPERTY_NOT_A_NUMBER, text);
      // Held to one byte: 300 is stored as 255 and -2 as 0.
      border_width_ = static_cast<uint8_t>(v < 0 ? 0 : (v > UINT8_MAX ? UINT8_MAX : v));
      break;
    }
    case QB_NAME: {
      if (text.length == 0) {
        if (name_ == nullptr) return QBEvalStatus::kOk;
        // Moved out before the message, so a handler for nameChanged already sees the object
        // without a name, while the old text lives on as the message's argument.
        const QBOwnedText old = std::move(name_);
        sendMessageWithTwoStrings(QBString::fromCString("nameChanged"), QBString::fromCString(old.get()), QBString());
        return QBEvalStatus::kOk;
      }
      // Setting the name it already has sends no message.
      if (name_ != nullptr && strlen(name_.get()) == text.length && memcmp(name_.get(), text.sptr, text.length) == 0) {
        return QBEvalStatus::kOk;
      }
      QBOwnedText fresh(static_cast<char*>(engine_malloc(uint64_t{text.length} + 1)));
      if (fresh == nullptr) return QBEvalStatus::kError;
      // Names hold no line feed; each one becomes an underscore, so a name of two lines is stored
      // as one.
      for (uint32_t i = 0; i < text.length; ++i) fresh.get()[i] = text.sptr[i] == '\n' ? '_' : text.sptr[i];
      fresh.get()[text.length] = '\0';
      // Compared once more after the replacement: a text that differed only by a line feed can now
      // equal the present name, and then no message is sent.
      if (name_ != nullptr && strcmp(name_.get(), fresh.get()) == 0) return QBEvalStatus::kOk;
      const QBOwnedText old = std::exchange(name_, std::move(fresh));
      sendMessageWithTwoStrings(QBString::fromCString("nameChanged"),
                                old != nullptr ? QBString::fromCString(old.get()) : QBString(),
                                QBString::fromCString(name_.get()));
      return QBEvalStatus::kOk;
    }
    case QB_P_ALT_ID: {
      int32_t v = 0;
      if (!parse_number16(text, v)) return fail_with(QB_EE_PROPERTY_NOT_A_NUMBER, text);
      alt_id_ = static_cast<uint16_t>(v);
      return QBEvalStatus::kOk;
    }
    case QB_P_BOTTOM:
    case QB_P_HEIGHT:
    case QB_P_LEFT:
    case QB_P_RIGHT:
    case QB_P_TOP:
    case QB_P_WIDTH:
    case QB_P_BOTTOM_LEFT:
    case QB_P_BOTTOM_RIGHT:
    case QB_P_LOC:
    case QB_P_TOP_LEFT:
    case QB_P_TOP_RIGHT:
    case QB_P_RECT:
      if (setGeometry(property, text, r) == QBEvalStatus::kError) return QBEvalStatus::kError;
      // Geometry that comes out unchanged returns here, without setRect or a redraw.
      if (same_rect(r, inset(rect_, border))) return QBEvalStatus::kOk;
      break;
    case QB_P_LAYER: {
      int32_t layer = 0;
      // "top" asks relayer for 32767 and "bottom" for 1, while a negative number is raised to 0.
      // An object without an owner has no layers to move in and gets the refusal below.
      if (util_equal_nocase(text, "top"_qb)) {
        layer = INT16_MAX;
      } else if (util_equal_nocase(text, "bottom"_qb)) {
        layer = 1;
      } else if (!parse_number16(text, layer)) {
        return fail_with(QB_EE_NOT_A_LAYER, text);
      }
      if (owner_ == nullptr || QBobjectservices == nullptr ||
          !QBobjectservices->relayer(this, static_cast<uint16_t>(layer < 0 ? 0 : layer))) {
        return fail(QB_EE_LAYER_REFUSED);
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_SHADOW: {
      bool flag_changed = false;
      // A boolean turns the shadow on or off and leaves the offset alone. Other text is tried as a
      // number, which sets the offset and also turns the shadow on.
      if (!util_parse_flag(text, flags_, QB_FLAG_SHADOW, flag_changed)) {
        int32_t v = 0;
        if (!parse_number16(text, v)) return fail(QB_EE_NOT_A_BOOLEAN);
        // The low byte is read as signed, so offsets run from -128 to 127: -4 stays -4, and 252
        // also becomes -4.
        shadow_offset_ = static_cast<int8_t>(static_cast<uint8_t>(v & 0xFF));
        flags_ |= QB_FLAG_SHADOW;
      } else if (!flag_changed) {
        return QBEvalStatus::kOk;
      }
      break;
    }
    case QB_P_SHADOW_OFFSET: {
      int32_t v = 0;
      if (!parse_number16(text, v)) return fail_with(QB_EE_PROPERTY_NOT_A_NUMBER, text);
      // Unlike a number given to shadow, this leaves the shadow flag as it is.
      shadow_offset_ = static_cast<int8_t>(static_cast<uint8_t>(v & 0xFF));
      break;
    }
    case QB_P_SELECTED: {
      bool selected = false;
      if (!util_parse_boolean(text, selected)) return fail(QB_EE_NOT_A_BOOLEAN);
      // select and deselect are called only on a real change, and this path skips the common
      // redraw.
      if (selected != ((state_ & QB_STATE_SELECTED) != 0)) {
        if (selected) {
          select();
        } else {
          deselect();
        }
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_FILL_BACK:
    case QB_P_PEN_BACK:
      break;
    case QB_P_INK: {
      const int ink = ink_number(text);
      // An unknown ink name is accepted and changes nothing; no error is raised for it.
      if (ink < 0 || ink == ink_) return QBEvalStatus::kOk;
      ink_ = static_cast<uint8_t>(ink);
      break;
    }
    case QB_P_CANT_SELECT: {
      bool on = false;
      if (!util_parse_boolean(text, on)) return fail(QB_EE_NOT_A_BOOLEAN);
      extra_flags_ = static_cast<uint8_t>(on ? extra_flags_ | QB_EXTRA_CANT_SELECT : extra_flags_ & ~QB_EXTRA_CANT_SELECT);
      break;
    }
    case QB_P_SHOW_FOCUS_BORDER: {
      bool on = false;
      if (!util_parse_boolean(text, on)) return fail(QB_EE_NOT_A_BOOLEAN);
      // Showing the border means clearing the bit, the reverse of the case above.
      extra_flags_ = static_cast<uint8_t>(on ? extra_flags_ & ~QB_EXTRA_HIDE_FOCUS_BORDER : extra_flags_ | QB_EXTRA_HIDE_FOCUS_BORDER);
      break;
    }
    case QB_P_SCRIPT:
      return setScriptProperty(text);
    case QB_CUSTOM_PROPERTY:
    case QB_CUSTOM_PROPERTY_EXPRESSION:
      return setCustom(part, property, value, name, index, effective);
    case QB_P_CUSTOM_KEYS:
    case QB_P_CUSTOM_PROPERTIES:
    case QB_P_CUSTOM_PROPERTY_SET:
    case QB_P_CUSTOM_PROPERTY_SETS:
      return setSetProperty(property, value, index);
    case QB_P_COLORS:
      if (!setColors(text)) return QBEvalStatus::kError;
      break;
    case QB_P_PATTERNS:
      if (!setPatterns(text)) return QBEvalStatus::kError;
      break;
    case QB_P_TEXT_ALIGN: {
      // Parsed aside, so that a bad value leaves the alignment as it was.
      uint32_t flags = flags_;
      char* font = nullptr;
      uint16_t height = 0;
      uint16_t size = 0;
      QBTextStyle style = 0;
      if (!textattr_parse(QB_P_TEXT_ALIGN, text, flags, font, height, size, style)) return QBEvalStatus::kError;
      // The parse worked on a copy of all flags, so only the alignment bits are compared and
      // copied back; the others keep their present values.
      if ((flags & QB_FLAG_TEXT_ALIGN) == (flags_ & QB_FLAG_TEXT_ALIGN)) return QBEvalStatus::kOk;
      flags_ = (flags_ & ~QB_FLAG_TEXT_ALIGN) | (flags & QB_FLAG_TEXT_ALIGN);
      break;
    }
    case QB_P_PROPERTIES:
      // Each entry of the array comes back through setProperty of this object. A value that is no
      // array changes nothing and still succeeds.
      if (value.kind == QB_VALUE_ARRAY && value.array != nullptr) value.array->setObjectProperties(part, *this);
      return QBEvalStatus::kOk;
    default:
      if (const FlagProperty* flag = flag_property(property)) {
        const uint32_t mask = flag->mask;
        // A negated property is flipped before parsing and flipped back after. Setting enabled to
        // false on an enabled object: the clear disabled bit is flipped to 1, parsed to 0, and
        // flipped back to 1, which is disabled.
        uint32_t flags = flag->negated ? flags_ ^ mask : flags_;
        bool flag_changed = false;
        if (!util_parse_flag(text, flags, mask, flag_changed)) return fail(QB_EE_NOT_A_BOOLEAN);
        if (!flag_changed) return QBEvalStatus::kOk;
        flags_ = flag->negated ? flags ^ mask : flags;
        // An object that no longer takes part in traversal must not keep the focus state.
        if (mask == QB_FLAG_TRAVERSAL_ON && (flags_ & mask) == 0) setState(false, QB_STATE_FOCUSED);
        // Hiding ends the pointer's stay in the object, then redraws its area when open. It
        // returns early since the rectangle has not moved.
        if (mask == QB_FLAG_VISIBLE && (flags_ & mask) == 0) {
          mouseLeave();
          if (isOpen()) redraw(rect_, true);
          return QBEvalStatus::kOk;
        }
        break;
      }
      if (property >= QB_P_FORE_PIXEL && property <= QB_P_FOCUS_PIXEL) {
        if (setPixel(static_cast<uint16_t>(property - QB_P_FORE_PIXEL), text) == QBEvalStatus::kError) {
          return QBEvalStatus::kError;
        }
        break;
      }
      if ((property >= QB_P_FORE_COLOR && property <= QB_P_FOCUS_COLOR) || property == QB_P_BRUSH_COLOR ||
          property == QB_P_PEN_COLOR) {
        if (!setColor(color_slot(property), text)) return QBEvalStatus::kError;
        break;
      }
      if ((property >= QB_P_FORE_PATTERN && property <= QB_P_FOCUS_PATTERN) || property == QB_P_BRUSH_PATTERN ||
          property == QB_P_PEN_PATTERN) {
        // Right for the ids in the pattern range only; for brush and pen the result is meaningless
        // and the next two lines replace it.
        uint16_t slot = static_cast<uint16_t>(property - QB_P_FORE_PATTERN);
        if (property == QB_P_BRUSH_PATTERN) slot = QB_SLOT_BACK;
        if (property == QB_P_PEN_PATTERN) slot = QB_SLOT_FORE;
        if (!setPattern(slot, text)) return QBEvalStatus::kError;
        break;
      }
      return fail(QB_EE_CANNOT_SET);
  }
  (void)changed;
  // The common end: store a moved rectangle and redraw what changed.
  if (!same_rect(r, inset(rect_, border))) setRect(inset(r, -border));
  // After a move both places are redrawn, since the old one still shows the object.
  if (isOpen()) redraw(same_rect(old_rect, rect_) ? rect_ : union_of(old_rect, rect_), true);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBObject::setPixel(uint16_t slot, const QBString& text) {
  // The number first: a bad value leaves no new slot behind.
  uint32_t pixel = 0;
  if (!util_parse_uint32(text, pixel)) return fail_with(QB_EE_NOT_A_PIXEL, text);
  uint16_t index = 0;
  // A slot that already exists is reused; createColor runs only when the object has no colour
  // there, and supplies the index used below.
  if (!getColorIndex(slot, index) && !createColor(slot, index)) return QBEvalStatus::kError;
  QBColor& color = colors_[index];
  color.pixel = pixel;
  if (QBscreen != nullptr) QBscreen->queryColor(color, true);
  // The old name no longer fits the pixel, and getColorProperty would go on answering it.
  color_names_[index].reset();
  return QBEvalStatus::kOk;
}

// Lets native code set a property from plain text by the same path a script takes. Part is 0 and
// effective is false, so geometry given this way is measured inside the focus border.
QBEvalStatus QBObject::setPropertyText(uint16_t property, const QBString& text) {
  QBExecPoint ep;
  ep.object = this;
  if (!ep.copyString(text.sptr, text.length)) return QBEvalStatus::kError;
  return setProperty(0, property, ep, QBString(), QBString(), false);
}

// Sets one property for each entry whose key starts with a property name. Entries come in bucket
// order, not in the order they were added, so when two of them affect each other, such as rect and
// width, the array does not say which one wins.
void QBVariable::setObjectProperties(uint32_t part, QBObject& object) const {
  if (buckets_ == nullptr) return;
  // Lives until the function returns, so it covers every setProperty call in the loop.
  QBErrorSuppressor quiet;
  for (uint32_t i = 0; i < table_size_; ++i) {
    for (const QBElement* e = buckets_[i]; e != nullptr; e = e->next) {
      // The key's first word names the property.
      const char* word = e->key();
      uint32_t length = e->keyLength;
      // Blanks before the word are skipped, and the loop after it stops at the next blank: the key
      // " width x" yields "width".
      while (length != 0 && (*word == ' ' || *word == '\t')) {
        ++word;
        --length;
      }
      uint32_t n = 0;
      while (n < length && word[n] != ' ' && word[n] != '\t') ++n;
      const QBKeyword* keyword = keyword_lookup(QB_TABLE_MAIN, word, n);
      // Keys that name no property are passed over, so an array may carry other entries too.
      if (keyword == nullptr || keyword->type != QB_KT_PROPERTY) continue;
      QBExecPoint ep;
      ep.object = &object;
      if (e->kind == QB_VALUE_NUMBER) {
        ep.setNumberFormatted(e->number, ep.numberFormatWidth, ep.numberFormatDecimals, ep.numberFormatForced);
      } else if (e->kind == QB_VALUE_STRING || e->kind == QB_VALUE_BOTH) {
        // An entry whose text cannot be copied is skipped, and the rest are still set.
        if (!ep.copyString(e->text, e->textLength)) continue;
      } else {
        // Any other kind of entry sets the property to empty.
        ep.clear();
      }
      // The status is dropped on purpose of the loop: one refused property does not stop the ones
      // after it.
      object.setProperty(part, keyword->code, ep, QBString(), QBString(), false);
    }
  }
}

QBEvalStatus qb_answer_boolean(QBExecPoint& ep, bool value) {
  return qb_answer_text(ep, value ? QBtruestring : QBfalsestring);
}

QBEvalStatus qb_answer_text(QBExecPoint& ep, const char* text) {
  // Lets callers hand over optional text directly, such as the script of an object that has none.
  if (text == nullptr) text = "";
  return qb_answer_text(ep, text, static_cast<uint32_t>(strlen(text)));
}

// The other answer functions end here, so a failed copy becomes kError in one place.
QBEvalStatus qb_answer_text(QBExecPoint& ep, const char* text, uint32_t length) {
  return ep.copyString(text, length) ? QBEvalStatus::kOk : QBEvalStatus::kError;
}

QBEvalStatus qb_answer_text(QBExecPoint& ep, const QBString& text) {
  return qb_answer_text(ep, text.sptr, text.length);
}

QBEvalStatus qb_answer_point(QBExecPoint& ep, int x, int y) {
  // Two numbers of at most 11 characters, a comma and the closing zero need 24 bytes, so the text
  // is never cut.
  char text[32];
  const int n = snprintf(text, sizeof text, "%d,%d", x, y);
  return qb_answer_text(ep, text, static_cast<uint32_t>(n));
}

QBEvalStatus qb_answer_numbers(QBExecPoint& ep, int a, int b, int c, int d) {
  // Four numbers of up to 11 characters, three commas and the zero make 48 bytes at most.
  char text[64];
  const int n = snprintf(text, sizeof text, "%d,%d,%d,%d", a, b, c, d);
  return qb_answer_text(ep, text, static_cast<uint32_t>(n));
}

// Gives the edges, not the size: x 10, y 20, width 100 and height 50 answer "10,20,110,70", the
// left, top, right, bottom order that setGeometry reads for rect.
QBEvalStatus qb_answer_rect(QBExecPoint& ep, const QBRectangle& r) {
  return qb_answer_numbers(ep, r.x, r.y, r.x + r.width, r.y + r.height);
}
