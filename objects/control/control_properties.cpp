// The properties every control shares: the tool tip and the four text margins.
// Everything else is the object base's.
#include <cmath>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/object_properties.h"
#include "objects/base/tool_ids.h"
#include "objects/control/control.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"

namespace {

// A number of the signed 16-bit range, rounded half away from zero.
bool parse_margin(const QBString& text, int16_t& value) {
  double number = 0;
  if (!util_strtonum(text, number, false)) return false;
  number = std::round(number);
  // The range is checked after rounding: 32767.4 passes as 32767 and 32767.5 is refused. The
  // negated form also turns away a NaN, which fails both comparisons. On failure value stays as it
  // was.
  if (!(number >= INT16_MIN && number <= INT16_MAX)) return false;
  value = static_cast<int16_t>(number);
  return true;
}

}  // namespace

QBEvalStatus QBControl::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                    bool effective) {
  switch (property) {
    case QB_P_TOOL_TIP:
      return qb_answer_text(ep, tooltip_.get());
    case QB_P_MARGINS: {
      // Four equal margins answer as one number, so 4, 4, 4, 4 reads as 4. Otherwise the order is
      // left, top, right, bottom, the same that setMarginProperty parses, so an answer can be set
      // back.
      if (left_margin_ == right_margin_ && left_margin_ == top_margin_ && left_margin_ == bottom_margin_) {
        ep.setInt(left_margin_);
        return QBEvalStatus::kOk;
      }
      return qb_answer_numbers(ep, left_margin_, top_margin_, right_margin_, bottom_margin_);
    }
    case QB_P_LEFT_MARGIN:
      ep.setInt(left_margin_);
      return QBEvalStatus::kOk;
    case QB_P_RIGHT_MARGIN:
      ep.setInt(right_margin_);
      return QBEvalStatus::kOk;
    case QB_P_TOP_MARGIN:
      ep.setInt(top_margin_);
      return QBEvalStatus::kOk;
    case QB_P_BOTTOM_MARGIN:
      ep.setInt(bottom_margin_);
      return QBEvalStatus::kOk;
    default:
      return QBObject::getProperty(part, property, ep, index, effective);
  }
}

// Changes local copies and hands over all four together, so text that cannot be read records an
// error and leaves the margins untouched.
QBEvalStatus QBControl::setMarginProperty(uint16_t property, const QBString& text) {
  int16_t left = left_margin_;
  int16_t right = right_margin_;
  int16_t top = top_margin_;
  int16_t bottom = bottom_margin_;
  int16_t value = 0;
  if (property == QB_P_MARGINS) {
    // A single number is tried first and sets all four sides; only then is the text read as four
    // values.
    if (parse_margin(text, value)) {
      left = right = top = bottom = value;
    } else if (!util_parse_rect(text, left, top, right, bottom)) {
      QBexecerrors.add(QB_EE_BAD_MARGIN, 0, 0, text);
      return QBEvalStatus::kError;
    }
  } else {
    if (!parse_margin(text, value)) {
      QBexecerrors.add(QB_EE_BAD_MARGIN, 0, 0, text);
      return QBEvalStatus::kError;
    }
    switch (property) {
      case QB_P_LEFT_MARGIN: left = value; break;
      case QB_P_RIGHT_MARGIN: right = value; break;
      case QB_P_TOP_MARGIN: top = value; break;
      // setProperty passes only the margin properties, so what is left here is the bottom one.
      default: bottom = value; break;
    }
  }
  setMargins(left, right, top, bottom);
  if (isOpen()) redraw(rect_, true);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBControl::setToolTip(const QBString& text) {
  char* copy = nullptr;
  if (text.length != 0) {
    // The copy is made before the old tip is released, so running out of memory keeps the old one.
    // Empty text stores null.
    copy = util_clone_text(text);
    if (copy == nullptr) return QBEvalStatus::kError;
  }
  tooltip_.reset(copy);
  // The pointer rests on this control: its tip changes at once.
  if (QBmouseovercontrol == this && QBcontrolservices != nullptr &&
      QBcontrolservices->getTool(getStack()) == QB_TOOL_BROWSE) {
    QBcontrolservices->setToolTip(tooltip_.get());
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBControl::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                    const QBString& index, bool effective) {
  switch (property) {
    case QB_P_TOOL_TIP:
    case QB_P_MARGINS:
    case QB_P_LEFT_MARGIN:
    case QB_P_RIGHT_MARGIN:
    case QB_P_TOP_MARGIN:
    case QB_P_BOTTOM_MARGIN: {
      // A number needs its text form before it can be read as a string, and that conversion can
      // fail. An array counts as empty text, so it removes the tool tip.
      if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
      const QBString text = value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
      return property == QB_P_TOOL_TIP ? setToolTip(text) : setMarginProperty(property, text);
    }
    default:
      return QBObject::setProperty(part, property, value, name, index, effective);
  }
}
