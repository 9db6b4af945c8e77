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

int QBThrow::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, expression_) == 0) {
    QBparseerrors.addParse(QB_PE_THROW_VALUE, sp);
    return 0;
  }
  return 1;
}

QBExecStatus QBThrow::exec(QBExecPoint& ep) {
  if (expression_ == nullptr || expression_->eval(ep) == 0 ||
      (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) {
    QBexecerrors.addExec(QB_EE_THROW_VALUE, line_, column_);
    return QB_EXEC_ERROR;
  }
  QBString text = ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED ? ""_qb : ep.getString();
  QBexecerrors.setText(text, true);
  return QB_EXEC_ERROR;
}

int QBTry::parseCatch(QBScriptPoint& sp) {
  QBTokenClass cls;
  const QBKeyword* row;
  if (has_catch_variable_ || sp.next(cls) != QB_SCAN_OK || cls != QB_TOKEN_IDENTIFIER ||
      sp.lookup(QB_TABLE_MAIN, row) == QB_SCAN_OK) {
    QBparseerrors.addParse(QB_PE_DECLARATION_BAD_NAME, sp);
    return 0;
  }
  QBString name = sp.getToken();
  QBString value;
  const QBHandler* handler = sp.getHandler();
  if (constant_lookup(name.sptr, name.length) != nullptr ||
      (handler != nullptr && handler->lookupConstant(name, value) == QB_LOOKUP_FOUND) ||
      !findVariable(sp, name, catch_variable_)) {
    QBparseerrors.addParse(QB_PE_DECLARATION_BAD_NAME, sp);
    return 0;
  }
  has_catch_variable_ = true;
  return 1;
}

int QBTry::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.skipLine() == QB_SCAN_EOF) {
    QBparseerrors.addParse(QB_PE_TRY_BAD_END, sp);
    return 0;
  }
  QBStatementList* part = &try_;
  bool caught = false;
  for (;;) {
    QBTokenClass cls;
    int result = sp.next(cls);
    if (result == QB_SCAN_EOL) {
      sp.skipLine();
      continue;
    }
    if (result == QB_SCAN_EOF) return 1;
    if (result != QB_SCAN_OK) {
      QBparseerrors.addParse(QB_PE_TRY_SCANNER, sp);
      return 0;
    }
    if (cls != QB_TOKEN_IDENTIFIER) {
      QBparseerrors.addParse(QB_PE_TRY_BAD_TOKEN, sp);
      return 0;
    }
    const QBKeyword* row;
    if (sp.lookup(QB_TABLE_COMMAND, row) != QB_SCAN_OK) row = nullptr;
    if (row != nullptr && row->type == QB_KT_CATCH) {
      if (caught) {
        QBparseerrors.addParse(QB_PE_DECLARATION_BAD_NAME, sp);
        return 0;
      }
      caught = true;
      if (parseCatch(sp) == 0) return 0;
      part = &catch_;
      continue;
    }
    if (row != nullptr && row->type == QB_KT_FINALLY) {
      part = &finally_;
      continue;
    }
    if (row != nullptr && row->type == QB_KT_END) {
      const QBKeyword* what;
      if (sp.next(cls) != QB_SCAN_OK || sp.lookup(QB_TABLE_COMMAND, what) != QB_SCAN_OK ||
          what->type != QB_KT_COMMAND || what->code != 106) {
        QBparseerrors.addParse(QB_PE_TRY_BAD_END, sp);
        return 0;
      }
      return 1;
    }
    if (row != nullptr && row->type != QB_KT_COMMAND) {
      QBparseerrors.addParse(QB_PE_TRY_STATEMENT, sp);
      return 0;
    }
    std::unique_ptr<QBStatement> statement = parseStatement(sp, row);
    if (statement == nullptr) {
      QBparseerrors.addParse(QB_PE_TRY_STATEMENT, sp);
      return 0;
    }
    part->append(std::move(statement));
  }
}

QBTry::PartEnd QBTry::runPart(const QBStatementList& part, QBExecPoint& ep, QBExecStatus& status, bool retry) {
  for (QBStatement* statement = part.first(); statement != nullptr; statement = statement->getNext()) {
    debug_trace(ep, statement->getLine(), statement->getColumn());
    status = statement->exec(ep);
    if (retry && status == QB_EXEC_ERROR) status = debug_rerun(*statement, ep, QB_EE_TRY_STATEMENT);
    if (status == QB_EXEC_ERROR) return PART_FAILED;
    if (status != QB_EXEC_NORMAL) return PART_STATUS;
    if (QBabortall) return PART_ABORTED;
  }
  status = QB_EXEC_NORMAL;
  return PART_NORMAL;
}

QBExecStatus QBTry::exec(QBExecPoint& ep) {
  QBExecStatus status;
  QBExecStatus ended = QB_EXEC_NORMAL;
  PartEnd end = runPart(try_, ep, status, true);
  if (end == PART_STATUS) ended = status;
  if (end == PART_FAILED) {
    QBVariable* variable = has_catch_variable_ ? resolveVariable(catch_variable_) : nullptr;
    if (variable != nullptr) variable->setString(QBexecerrors.getText());
    QBparseerrors.clear();
    end = runPart(catch_, ep, status);
    if (end == PART_FAILED) {
      QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      return QB_EXEC_ERROR;
    }
    if (end == PART_STATUS && status == QB_EXEC_PASS) {
      // "pass" re-raises the caught error, as the catch variable now holds it.
      if (variable != nullptr) {
        QBExecPoint caught;
        variable->fetch(caught, false);
        if (caught.kind == QB_VALUE_NUMBER) caught.numberToString();
        QBexecerrors.setText(caught.kind == QB_VALUE_ARRAY ? ""_qb : caught.getString(), false);
      }
      QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      if (runPart(finally_, ep, status) == PART_FAILED) QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      return QB_EXEC_ERROR;
    }
    // The error was handled: it must not linger into later errors.
    QBexecerrors.clear();
    if (end == PART_STATUS) ended = status;
  }
  end = runPart(finally_, ep, status);
  switch (end) {
    case PART_FAILED:
      QBexecerrors.addExec(QB_EE_TRY_STATEMENT, line_, column_);
      return QB_EXEC_ERROR;
    case PART_ABORTED:
      return QB_EXEC_NORMAL;
    case PART_STATUS:
      QBexecerrors.clear();
      return ended;
    default:
      return ended;
  }
}
