/*
 * Answers script questions about stacks by writing text into the caller's exec point. It reads the
 * engine's globals for the top, main, open and focused stacks. A missing stack or card gives an
 * empty text and kOk, while a name lookup that fails adds QB_EE_FUNCTION_FAILED at the function's
 * place in the script and returns kError.
 */
#include "expressions/functions/stacks.h"

#include <cmath>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "objects/base/object.h"
#include "objects/base/objref.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

QBParseResult QBTopstack::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get0or1Param(sp, number_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_TOPSTACK_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBTopstack::eval(QBExecPoint& ep) {
  QBStack* stack = QBtopstack;
  if (number_ != nullptr) {
    double n;
    if (!evalReal(*number_, ep, n, QB_EE_TOPSTACK_PARAM)) return QBEvalStatus::kError;
    // Halves round away from zero: 1.5 asks for stack 2, and 0.4 becomes 0.
    n = n < 0 ? -std::floor(-n + 0.5) : std::floor(n + 0.5);
    // The range is tested before the cast, since a double that does not fit uint32_t has no
    // defined conversion; 0, negatives and NaN end as an empty text.
    stack = n >= 1 && n <= 4294967295.0 ? QBstacks.nth(static_cast<uint32_t>(n)) : nullptr;
  }
  ep.clear();
  if (stack != nullptr && stack->getProperty(0, QB_LONG_NAME, ep, QBString(), true) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMainstacks::eval(QBExecPoint& ep) {
  ep.clear();
  QBStack* stack = QBmainstacks;
  if (stack == nullptr) return QBEvalStatus::kOk;
  bool first = true;
  // The main stacks form a ring, so the walk ends when next() is back at QBmainstacks.
  do {
    QBExecPoint name;
    if (!stack->names(QB_SHORT_NAME, name) || !ep.appendWithSeparator(name.getString(), QB_SEPARATOR_LF, first)) {
      QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
      return QBEvalStatus::kError;
    }
    first = false;
    stack = static_cast<QBStack*>(stack->next());
  } while (stack != QBmainstacks);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBOpenstacks::eval(QBExecPoint& ep) {
  if (!QBstacks.propertyLines(ep, file_names_ ? uint16_t{QB_P_FILE_NAME} : uint16_t{QB_SHORT_NAME})) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBFocusedobject::eval(QBExecPoint& ep) {
  ep.clear();
  if (QBfocusedstack == nullptr) return QBEvalStatus::kOk;
  QBCard* card = QBfocusedstack->getCurrentCard();
  if (card == nullptr) return QBEvalStatus::kOk;
  QBObject* focused = card;
  // The card itself is the answer when no child has the focus or the child's reference has no
  // control.
  if (QBObjref* child = card->getFocusedChild(); child != nullptr && child->getControl() != nullptr) {
    focused = child->getControl();
  }
  if (!focused->names(QB_LONG_ID, ep)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
