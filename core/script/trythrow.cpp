/*
 * Throw and try meet in the global QBexecerrors: throw leaves its text there and returns kError,
 * and a surrounding try takes that status as a failed part and reads the text back for its catch
 * variable. Parsing sorts the statements into three lists as the catch and finally words go by.
 * Running takes the lists through runPart, which turns a statement's status into a PartEnd, and
 * exec decides from that which part follows and what the whole try returns.
 */
#include "core/script/trythrow.h"

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/globals.h"
#include "core/script/debug.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"

QBParseResult QBThrow::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // Just a scan error fails here; exec tests expression_ for null itself.
  if (sp.parseExpression(false, true, expression_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_THROW_VALUE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBThrow::exec(QBExecPoint& ep) {
  // A number must have its text before getString is used below, so failing to make it counts as a
  // failed expression.
  if (expression_ == nullptr || expression_->eval(ep) == QBEvalStatus::kError ||
      (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) {
    QBexecerrors.addExec(QB_EE_THROW_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  // An array or an undefined value is thrown as the empty text.
  QBString text = ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED ? ""_qb : ep.getString();
  QBexecerrors.setText(text, true);
  // A throw that worked returns kError as well: that status is what stops the running statements
  // and leads a try to its catch part.
  return QBExecStatus::kError;
}

QBParseResult QBTry::parseCatch(QBScriptPoint& sp) {
  QBTokenClass cls;
  const QBKeyword* row;
  // A second catch variable is refused, and so is a name that the main keyword table knows.
  if (has_catch_variable_ || sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER ||
      sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_DECLARATION_BAD_NAME, sp);
    return QBParseResult::kFailed;
  }
  QBString name = sp.getToken();
  QBString value;
  const QBHandler* handler = sp.getHandler();
  // Constants are looked up before the variable, so a built-in constant or one of the handler's
  // own can't become the catch variable.
  if (constant_lookup(name.sptr, name.length) != nullptr ||
      (handler != nullptr && handler->lookupConstant(name, value) == QBLookupResult::kFound) ||
      !findVariable(sp, name, catch_variable_)) {
    QBparseerrors.addParse(QB_PE_DECLARATION_BAD_NAME, sp);
    return QBParseResult::kFailed;
  }
  // Set only once catch_variable_ is filled, because exec resolves that location whenever this
  // flag is true.
  has_catch_variable_ = true;
  return QBParseResult::kOk;
}

QBParseResult QBTry::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.skipLine() == QBScanResult::kEof) {
    QBparseerrors.addParse(QB_PE_TRY_BAD_END, sp);
    return QBParseResult::kFailed;
  }
  // The list that receives the next statement; catch and finally merely move this pointer.
  QBStatementList* part = &try_;
  bool caught = false;
  for (;;) {
    QBTokenClass cls;
    const QBScanResult result = sp.next(cls);
    // An empty line, or the rest of the line after "catch e" or a statement, ends here and the
    // same part goes on.
    if (result == QBScanResult::kEol) {
      sp.skipLine();
      continue;
    }
    if (result == QBScanResult::kEof) return QBParseResult::kOk;
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_TRY_SCANNER, sp);
      return QBParseResult::kFailed;
    }
    if (cls != QB_TOKEN_IDENTIFIER) {
      QBparseerrors.addParse(QB_PE_TRY_BAD_TOKEN, sp);
      return QBParseResult::kFailed;
    }
    const QBKeyword* row;
    // A word that is no command keyword is not an error: it goes to parseStatement with a null
    // row.
    if (sp.lookup(QB_TABLE_COMMAND, row) != QBScanResult::kOk) row = nullptr;
    if (row != nullptr && row->type == QB_KT_CATCH) {
      if (caught) {
        QBparseerrors.addParse(QB_PE_DECLARATION_BAD_NAME, sp);
        return QBParseResult::kFailed;
      }
      caught = true;
      if (parseCatch(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
      part = &catch_;
      continue;
    }
    if (row != nullptr && row->type == QB_KT_FINALLY) {
      part = &finally_;
      continue;
    }
    if (row != nullptr && row->type == QB_KT_END) {
      const QBKeyword* what;
      if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_COMMAND, what) != QBScanResult::kOk ||
          what->type != QB_KT_COMMAND || what->code != 106) {
        QBparseerrors.addParse(QB_PE_TRY_BAD_END, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    }
    // Keywords of other types can't begin a statement inside a try.
    if (row != nullptr && row->type != QB_KT_COMMAND) {
      QBparseerrors.addParse(QB_PE_TRY_STATEMENT, sp);
      return QBParseResult::kFailed;
    }
    std::unique_ptr<QBStatement> statement = parseStatement(sp, row);
    if (statement == nullptr) {
      QBparseerrors.addParse(QB_PE_TRY_STATEMENT, sp);
      return QBParseResult::kFailed;
    }
    part->append(std::move(statement));
  }
}

// Stops at the first statement that doesn't end normally, and hands its status back through the
// reference.
QBTry::PartEnd QBTry::runPart(const QBStatementList& part, QBExecPoint& ep, QBExecStatus& status, bool retry) {
  for (QBStatement* statement = part.first(); statement != nullptr; statement = statement->getNext()) {
    debug_trace(ep, statement->getLine(), statement->getColumn());
    status = statement->exec(ep);
    // The debugger's rerun replaces the status, so a statement that succeeds the second time lets
    // the part go on.
    if (retry && status == QBExecStatus::kError) status = debug_rerun(*statement, ep, QB_EE_TRY_STATEMENT);
    if (status == QBExecStatus::kError) return PART_FAILED;
    if (status != QBExecStatus::kNormal) return PART_STATUS;
    // Tested after the statement has run, so even with the flag already set a part runs its first
    // statement.
    if (QBabortall) return PART_ABORTED;
  }
  // An empty part gets here without running anything, and the caller's status has no value until
  // now.
  status = QBExecStatus::kNormal;
  return PART_NORMAL;
}

// Runs the try part, on failure the catch part, then the finally part. The status of the try or
// catch part is kept in "ended", since the finally part writes over "status".
QBExecStatus QBTry::exec(QBExecPoint& ep) {
  QBExecStatus status;
  QBExecStatus ended = QBExecStatus::kNormal;
  PartEnd end = runPart(try_, ep, status, true);
  if (end == PART_STATUS) ended = status;
  if (end == PART_FAILED) {
    QBVariable* variable = has_catch_variable_ ? resolveVariable(catch_variable_) : nullptr;
    // A catch that cannot be given its error fails as a catch part that fails.
    if (variable != nullptr && !variable->setString(QBexecerrors.getText())) {
      QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      return QBExecStatus::kError;
    }
    QBparseerrors.clear();
    // A missing catch part is an empty list that ends normally, so the error is dropped below all
    // the same.
    end = runPart(catch_, ep, status);
    if (end == PART_FAILED) {
      QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      return QBExecStatus::kError;
    }
    if (end == PART_STATUS && status == QBExecStatus::kPass) {
      // "pass" re-raises the caught error, as the catch variable now holds it.
      if (variable != nullptr) {
        QBExecPoint caught;
        variable->fetch(caught, false);
        if (caught.kind == QB_VALUE_NUMBER && !caught.numberToString()) {
          // No room for the number's text: what is raised says so.
          QBexecerrors.clear();
          QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
        } else {
          QBexecerrors.setText(caught.kind == QB_VALUE_ARRAY ? ""_qb : caught.getString(), false);
        }
      }
      QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      // The finally part runs before the error is passed on; if it fails too, that adds one more
      // entry and the result stays kError.
      if (runPart(finally_, ep, status) == PART_FAILED) QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      return QBExecStatus::kError;
    }
    // The error was handled: it must not linger into later errors.
    QBexecerrors.clear();
    // For example, a catch part that leaves with a status other than normal, error or pass has
    // that status returned after the finally part.
    if (end == PART_STATUS) ended = status;
  }
  end = runPart(finally_, ep, status);
  switch (end) {
    // A failure in the finally part outweighs whatever the try or catch part ended with.
    case PART_FAILED:
      QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      return QBExecStatus::kError;
    case PART_ABORTED:
      return QBExecStatus::kNormal;
    // A status from the finally part itself is dropped: the one kept from the try or catch part is
    // returned.
    case PART_STATUS:
      QBexecerrors.clear();
      return ended;
    default:
      return ended;
  }
}
