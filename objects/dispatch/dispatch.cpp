/*
 * Takes what the rest of the object tree left unanswered. A message is offered to the back scripts
 * first and reaches the host's table only if they pass it or have no handler; a matching row is
 * then called with evaluated arguments, and its text goes into the shared QBresult. Property reads
 * skip that path and draw on fixed texts and numbers or the display's own colours. Errors raised
 * here are added to QBexecerrors.
 */
#include "objects/dispatch/dispatch.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object_run.h"
#include "objects/base/object_properties.h"
#include "objects/stack/external_arguments.h"
#include "objects/stack/globals.h"

namespace {

// Keeps the low 24 bits, so 0xFF102030 is answered as 0x102030. The number and its kind are set
// together, since ep was just cleared.
void set_pixel(QBExecPoint& ep, uint32_t pixel) {
  ep.number = pixel & 0xFFFFFF;
  ep.kind = QB_VALUE_NUMBER;
}

}  // namespace

QBDispatch::QBDispatch() {
  setName("dispatch");
  setFlag(false, UINT32_MAX);
  QBstackloader = this;
}

// Lets go of the loader role only while still holding it, so a loader installed later stays in
// place.
QBDispatch::~QBDispatch() {
  if (QBstackloader == this) QBstackloader = nullptr;
}

QBMessageStatus QBDispatch::handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool, bool) {
  // Tested before a back script or callback can use more of the machine stack, so runaway
  // recursion ends as a script error.
  if (machineStackExhausted()) {
    QBexecerrors.addExec(QB_EE_MACHINE_STACK, 0, 0);
    QBerrorobject = this;
    return QBMessageStatus::kError;
  }
  // An error ends the path here just as a handled message does. Otherwise the status is kept, so
  // that with no matching row the caller can still tell passed from not handled.
  const QBMessageStatus status = QBInsertedScript::offer(QBbackscripts, kind, name, params);
  if (status != QBMessageStatus::kPassed && status != QBMessageStatus::kNotHandled) return status;
  if (QBexternaltable == nullptr) return status;
  const char* wanted = kind == QB_HANDLER_FUNCTION ? "F" : "C";
  for (const QBExternalEntry* row = QBexternaltable; row->name != nullptr && row->name[0] != '\0'; ++row) {
    // An incomplete row is skipped without ending the table; the kind must match exactly, while
    // the name ignores case. The first match wins.
    if (row->kind == nullptr || strcmp(row->kind, wanted) != 0 || row->callback == nullptr) continue;
    if (!util_equal_nocase(QBString::fromCString(row->name), name)) continue;
    return callExternal(*row, params);
  }
  return status;
}

QBMessageStatus QBDispatch::callExternal(const QBExternalEntry& row, QBParameter* params) {
  QBExternalArguments args;
  if (!args.evaluate(this, params)) return QBMessageStatus::kError;
  char* result = nullptr;
  bool pass = false;
  // Starts true, so a callback that never touches the flag counts as failed.
  bool error = true;
  row.callback(args.args(), args.count(), &result, &pass, &error);
  // The text is the host's: the result takes a copy and the engine frees nothing of it.
  if (QBresult != nullptr) {
    // Done even when the callback reports an error, so its text still reaches QBresult; no text
    // clears what an earlier call left there.
    if (result != nullptr) {
      if (!QBresult->setString(QBString::fromCString(result))) return QBMessageStatus::kError;
    } else {
      QBresult->clear(false);
    }
  }
  return error ? QBMessageStatus::kError : QBMessageStatus::kHandled;
}

QBEvalStatus QBDispatch::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                     bool effective) {
  (void)part;
  (void)index;
  (void)effective;
  return defaultProperty(property, ep);
}

QBEvalStatus QBDispatch::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                     const QBString& index, bool effective) {
  (void)part;
  (void)property;
  (void)value;
  (void)name;
  (void)index;
  (void)effective;
  return QBEvalStatus::kOk;
}

QBEvalStatus QBDispatch::defaultProperty(uint16_t property, QBExecPoint& ep) const {
  ep.clear();
  switch (property) {
    case QB_P_FORE_PIXEL:
    case QB_P_HILITE_PIXEL:
    case QB_P_FOURTH_PIXEL:
    case QB_P_BOTTOM_PIXEL:
    case QB_P_SHADOW_PIXEL:
    case QB_P_FOCUS_PIXEL:
      set_pixel(ep, QBscreen != nullptr ? QBscreen->getBlack().pixel : 0);
      return QBEvalStatus::kOk;
    case QB_P_BACK_PIXEL:
      set_pixel(ep, QBscreen != nullptr ? QBscreen->getBackground().pixel : 0);
      return QBEvalStatus::kOk;
    case QB_P_TOP_PIXEL:
      set_pixel(ep, QBscreen != nullptr ? QBscreen->getWhite().pixel : 0);
      return QBEvalStatus::kOk;
    case QB_P_BACK_COLOR:
    case QB_P_HILITE_COLOR:
      return qb_answer_text(ep, "white");
    case QB_P_TEXT_ALIGN:
      return qb_answer_text(ep, "left");
    case QB_P_TEXT_FONT:
      return qb_answer_text(ep, "helvetica");
    case QB_P_TEXT_HEIGHT:
      ep.setInt(18);
      return QBEvalStatus::kOk;
    case QB_P_TEXT_SIZE:
      ep.setInt(14);
      return QBEvalStatus::kOk;
    case QB_P_TEXT_STYLE:
      return qb_answer_text(ep, "plain");
    default:
      break;
  }
  // The back and hilite colours were answered white above, so this range test must stay after the
  // switch.
  if (property >= QB_P_FORE_COLOR && property <= QB_P_FOCUS_COLOR) {
    return qb_answer_text(ep, "black");
  }
  if (property >= QB_P_FORE_PATTERN && property <= QB_P_FOCUS_PATTERN) return QBEvalStatus::kOk;  // no pattern: empty
  QBexecerrors.addExec(QB_EE_NO_PROPERTY, 0, 0);
  return QBEvalStatus::kError;
}
