/*
 * Evaluates and stores property references once they are parsed. Reading tries the sources in a
 * fixed order: a plain variable, a clock, date or folder form, a count, a global property, and
 * last the target object or text range. Storing takes the same route, but only variables, global
 * properties and targets can receive a value. Custom properties also need a name and an optional
 * index, which customName works out for both directions before the target is called. The index
 * text is held in a leased scratch point, so the lease has to last until the target call returns.
 */
#include <cmath>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/date.h"
#include "core/values/execpoint.h"
#include "expressions/chunks/chunkcount.h"
#include "expressions/functions/filelists.h"
#include "expressions/properties/globalproperties.h"
#include "expressions/properties/property.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "platform/os.h"

namespace {

// Values of modifier_function_ that evalClock and evalSeconds tell apart. Any value that neither
// names is answered as seconds.
constexpr uint32_t kMilliseconds = 112;
constexpr uint32_t kTicks = 205;
constexpr uint32_t kDate = 40;
constexpr uint32_t kDateFormat = 41;
constexpr uint32_t kMonthNames = 114;
constexpr uint32_t kTime = 206;
constexpr uint32_t kWeekdayNames = 221;
constexpr uint32_t kDirectories = 44;
constexpr uint32_t kFiles = 56;

// These ids go through customName, because the target needs an index and, for two of them, a
// property name as well.
bool is_custom(int32_t id) {
  return id == QB_CUSTOM_PROPERTY || id == QB_CUSTOM_PROPERTY_EXPRESSION || id == QB_P_CUSTOM_KEYS ||
         id == QB_P_CUSTOM_PROPERTIES;
}

// Ids of the global properties; the others belong to objects.
bool has_global_form(int32_t id) { return id >= 8 && id <= 470; }

}  // namespace

// The date functions only return false on failure, so the error is added here; the folder listing
// is handed the error code and position instead, and its status is returned as is.
QBEvalStatus QBProperty::evalClock(QBExecPoint& ep) {
  bool done = true;
  switch (modifier_function_) {
    case kDate: done = QBDate::currentDate(id_, ep); break;
    case kDateFormat: done = QBDate::dateFormat(id_, ep); break;
    case kMonthNames: done = QBDate::monthNames(id_, ep); break;
    case kTime: done = QBDate::currentTime(id_, ep); break;
    case kWeekdayNames: done = QBDate::weekdayNames(id_, ep); break;
    case kFiles:
    case kDirectories:
      // Only "long" (or "detailed") itself asks for the detailed lines.
      return qb_list_folder(ep, modifier_function_ == kFiles, id_ == QB_PROPERTY_LONG, line_, column_, QB_EE_PROPERTY_GET_REFUSED);
    default: return evalSeconds(ep);
  }
  if (!done) QBexecerrors.addExec(QB_EE_PROPERTY_GET_REFUSED, line_, column_);
  return done ? QBEvalStatus::kOk : QBEvalStatus::kError;
}

QBEvalStatus QBProperty::evalSeconds(QBExecPoint& ep) {
  // Every form from the clock's whole count of milliseconds; only the long form keeps
  // the fraction.
  const int64_t ms = os_milliseconds();
  // The remainder strips the english and system offsets, so 3, 1003 and 2003 all count as long.
  const bool whole = id_ % QB_PROPERTY_ENGLISH_FORM != QB_PROPERTY_LONG;
  double value;
  if (modifier_function_ == kMilliseconds) {
    value = static_cast<double>(ms);
  } else if (modifier_function_ == kTicks) {
    // For 1049 ms the whole form gives 62 ticks by integer division and the long form 62.94; as
    // seconds the same reading gives 1 and 1.049.
    value = whole ? static_cast<double>(ms * 60 / 1000) : static_cast<double>(ms) * 0.06;
  } else {
    value = whole ? static_cast<double>(ms / 1000) : static_cast<double>(ms) / 1000.0;
  }
  ep.clear();
  ep.number = value;
  ep.kind = QB_VALUE_NUMBER;
  return QBEvalStatus::kOk;
}

// The index is evaluated in the work point and the name in ep, so neither overwrites the other.
// Without a bracketed part the index stays empty.
bool QBProperty::customName(QBExecPoint& ep, QBScratchLease& work, QBString& index) {
  index = ""_qb;
  if (index_ != nullptr) {
    QBExecPoint& key = work.point();
    // A number is turned into text before it can serve as an index; an array is refused.
    if (index_->eval(key) == QBEvalStatus::kError || (key.kind == QB_VALUE_NUMBER && !key.numberToString()) ||
        key.kind == QB_VALUE_ARRAY) {
      QBexecerrors.addExec(QB_EE_PROPERTY_INDEX, line_, column_);
      return false;
    }
    index = key.kind == QB_VALUE_UNDEFINED ? ""_qb : key.getString();
  }
  switch (id_) {
    case QB_CUSTOM_PROPERTY_EXPRESSION:
      if (variable_->eval(ep) == QBEvalStatus::kError || (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) {
        QBexecerrors.addExec(QB_EE_PROPERTY_INDEX, line_, column_);
        return false;
      }
      // Unlike an array index, an array as the name is no error: it becomes the empty name, as an
      // undefined value does.
      if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) ep.clear();
      return true;
    case QB_CUSTOM_PROPERTY:
      ep.clear();
      ep.text = custom_name_.sptr;
      ep.length = custom_name_.length;
      return true;
    default:
      ep.clear();
      return true;
  }
}

QBEvalStatus QBProperty::eval(QBExecPoint& ep) {
  // A property word that stands for a variable.
  if (variable_ != nullptr && id_ != QB_CUSTOM_PROPERTY_EXPRESSION) return variable_->eval(ep);
  // Must come before the global test: a long form has id 3, below the global range that starts at
  // 8, and would end in an error.
  if (modifier_function_ != 0) return evalClock(ep);
  if (count_ != nullptr) return count_->eval(ep);
  if (target_ == nullptr) {
    if (has_global_form(id_)) return global_property_get(id_, ep, me_, line_, column_);
    QBexecerrors.addExec(QB_EE_PROPERTY_GET_REFUSED, line_, column_);
    return QBEvalStatus::kError;
  }
  QBScratchLease work(work_, ep);
  QBString index("", 0);
  if (is_custom(id_)) {
    if (!customName(ep, work, index)) return QBEvalStatus::kError;
  } else {
    ep.clear();
  }
  // For a custom property ep carries the name in and the value out; otherwise it goes in empty.
  if (target_->getProperty(static_cast<uint16_t>(id_), ep, index, effective_) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_PROPERTY_GET_REFUSED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBProperty::set(QBExecPoint& ep) {
  if (variable_ != nullptr && id_ != QB_CUSTOM_PROPERTY_EXPRESSION) {
    return variable_->store(ep, false) ? QBEvalStatus::kOk : QBEvalStatus::kError;
  }
  if (target_ == nullptr) {
    // Clock forms and counts can be read but not set, so they fall through to the error.
    if (has_global_form(id_) && modifier_function_ == 0 && count_ == nullptr) {
      return global_property_set(id_, ep, me_, line_, column_);
    }
    QBexecerrors.addExec(QB_EE_PROPERTY_NO_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  QBScratchLease work(work_, ep);
  QBString index("", 0);
  QBString name("", 0);
  if (is_custom(id_)) {
    // The name goes into a point of its own: ep holds the value.
    QBExecPoint named;
    // customName overwrites the point it is given, so it works on a copy and the value in ep
    // survives for setProperty.
    named.copyFrom(ep);
    if (!customName(named, work, index)) return QBEvalStatus::kError;
    if (target_->setProperty(static_cast<uint16_t>(id_), ep, named.getString(), index, effective_) ==
        QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_PROPERTY_SET_REFUSED, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }
  if (target_->setProperty(static_cast<uint16_t>(id_), ep, name, index, effective_) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_PROPERTY_SET_REFUSED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
