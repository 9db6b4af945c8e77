/*
 * Parses and runs the statements that convert a variable between array and text, and those that
 * combine the keys of two arrays. Both classes accept only variables already known to the handler
 * or script, resolved to references while parsing. At run time they fetch the variables through
 * those references and leave the actual work to QBVariable, turning its failures into execution
 * errors.
 */
#include "commands/data/array.h"

#include <initializer_list>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

namespace {


// The next token is one of the words; it is consumed when it is.
bool skip_word(QBScriptPoint& sp, std::initializer_list<const char*> words, QBScanResult& scanned) {
  QBTokenClass cls;
  // False can mean another word, the end of the input or a scanner error; callers tell them apart
  // through scanned. Only a token that was read and did not match is put back.
  scanned = sp.next(cls);
  if (scanned != QBScanResult::kOk) return false;
  for (const char* word : words) {
    if (cls == QB_TOKEN_IDENTIFIER && util_equal_nocase(sp.getToken(), QBString::fromCString(word))) return true;
  }
  sp.backup();
  return false;
}

}  // namespace

bool parse_known_variable(QBScriptPoint& sp, std::unique_ptr<QBVarRef>& variable) {
  // Cleared first, so a failed call leaves null and not an older reference.
  variable.reset();
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER) return false;
  QBHandler* handler = sp.getHandler();
  QBHandlerlist* handlers = sp.getHandlerlist();
  if (handler == nullptr && handlers == nullptr) return false;
  QBVarLocation found;
  const QBString name = sp.getToken();
  // The handler's lookup is used whenever there is one; the script's own list serves only code
  // outside a handler. An unknown name fails and no variable is created for it.
  const QBLookupResult looked = handler != nullptr ? handler->lookupVar(name, found) : handlers->lookupVar(name, found);
  if (looked != QBLookupResult::kFound) return false;
  std::unique_ptr<QBVarRef> made(new QBVarRef(found));
  if (made == nullptr) return false;
  made->initPoint(sp);
  variable = std::move(made);
  return true;
}

QBParseResult QBSplit::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (!parse_known_variable(sp, variable_)) {
    QBparseerrors.addParse(QB_PE_COMBINE_VARIABLE, sp);
    return QBParseResult::kFailed;
  }
  QBScanResult scanned = QBScanResult::kOk;
  if (!skip_word(sp, {"with", "by", "using"}, scanned)) {
    QBparseerrors.addParse(QB_PE_COMBINE_WITH, sp);
    return QBParseResult::kFailed;
  }
  // One operand: an "and" after it introduces the secondary delimiter.
  if (sp.parseExpression(true, false, primary_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_COMBINE_DELIMITER, sp);
    return QBParseResult::kFailed;
  }
  // secondary_ is parsed only once "and" has been consumed; otherwise it stays null, which exec
  // reads as no second delimiter.
  if (skip_word(sp, {"and"}, scanned) &&
      sp.parseExpression(false, false, secondary_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_COMBINE_DELIMITER, sp);
    return QBParseResult::kFailed;
  }
  // Reaching the end after the first delimiter is fine; only a scanner error is refused.
  if (scanned == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_COMBINE_DELIMITER, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

bool QBSplit::delimiter(QBExpression& expression, QBExecPoint& ep, char& c) {
  if (expression.eval(ep) == QBEvalStatus::kError) return false;
  // A number is judged by its text, so 12 is refused for having more than one character.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  if (ep.kind != QB_VALUE_STRING && ep.kind != QB_VALUE_BOTH) return false;
  if (ep.length != 1) return false;
  c = ep.text[0];
  return true;
}

QBExecStatus QBSplit::exec(QBExecPoint& ep) {
  char primary = '\0';
  char secondary = '\0';
  // Both delimiters are evaluated in the same ep, which works because each character is copied out
  // before the next evaluation. Without a secondary delimiter, '\0' is what combine or split
  // receives.
  if (!delimiter(*primary_, ep, primary) || (secondary_ != nullptr && !delimiter(*secondary_, ep, secondary))) {
    QBexecerrors.addExec(QB_EE_NOT_ONE_CHARACTER, line_, column_);
    return QBExecStatus::kError;
  }
  QBVariable* variable = variable_->getVariable();
  if (variable == nullptr) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBExecStatus::kError;
  }
  if (!(combine_ ? variable->combine(primary, secondary) : variable->split(primary, secondary))) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}

QBParseResult QBSetOp::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (!parse_known_variable(sp, first_)) {
    QBparseerrors.addParse(QB_PE_COMBINE_VARIABLE, sp);
    return QBParseResult::kFailed;
  }
  QBScanResult scanned = QBScanResult::kOk;
  // The return value is ignored because the word is optional: any other token is put back and read
  // next as the second variable's name. Unlike in QBSplit, "using" is not a linking word here.
  skip_word(sp, {"with", "by"}, scanned);
  if (scanned == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_COMBINE_WITH, sp);
    return QBParseResult::kFailed;
  }
  if (!parse_known_variable(sp, second_)) {
    QBparseerrors.addParse(QB_PE_COMBINE_VARIABLE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBSetOp::exec(QBExecPoint&) {
  QBVariable* first = first_->getVariable();
  QBVariable* second = second_->getVariable();
  if (first == nullptr || second == nullptr) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBExecStatus::kError;
  }
  // The outcome is left in the first variable. Only the union has a result to check, as it may
  // need memory for added elements.
  if (intersect_) {
    first->intersect(*second);
  } else if (!first->unionWith(*second)) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
