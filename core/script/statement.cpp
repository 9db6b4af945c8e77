/*
 * Supplies the parsing steps that different statements have in common, and the singly linked lists
 * that hold parsed statements. parseStatement builds a node for the scanner's current word and
 * lets that node parse itself; the node may then go into a QBStatementList, which owns it until it
 * is taken off or released. The helpers share one scanner whose position is their common state: a
 * token that belongs to someone else is handed back with backup, so the next reader sees it again.
 */
#include "core/script/statement.h"


#include "core/script/commandcall.h"
#include "core/base/error.h"
#include "core/script/nodefactory.h"
#include "core/base/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/script/varref.h"

QBParseResult QBStatement::parse(QBScriptPoint& sp) {
  initPoint(sp);
  return QBParseResult::kOk;
}

// A command word this engine has no command for.
QBExecStatus QBStatement::exec(QBExecPoint&) {
  // The position was stored by initPoint at parse time, so the error points at the statement in
  // the script.
  QBexecerrors.addExec(QB_EE_COMMAND_NOT_HANDLED, line_, column_);
  return QBExecStatus::kError;
}

void QBStatement::initPoint(const QBScriptPoint& sp) {
  line_ = sp.getLine();
  column_ = sp.getPositionColumn();
}

void QBStatement::deleteStatements(QBStatement* first) {
  // Iterative, so that a long list cannot exhaust the machine stack.
  while (first != nullptr) {
    // The link lives inside the statement, so it must be read before the delete.
    QBStatement* next = first->next_;
    delete first;
    first = next;
  }
}

bool QBStatement::tokenIsElse(const QBScriptPoint& sp) {
  const QBKeyword* row;
  // The order of the tests matters: row is set for use only once the lookup has succeeded.
  return sp.getTokenClass() == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_COMMAND, row) == QBScanResult::kOk &&
         row->type == QB_KT_ELSE;
}

QBStatement::ListStep QBStatement::nextListItem(QBScriptPoint& sp, QBParseError scan_error,
                                                QBParseError word_error) {
  QBTokenClass cls;
  const QBScanResult result = sp.next(cls);
  if (result == QBScanResult::kEol || result == QBScanResult::kEof) return ListStep::kEnd;
  if (result != QBScanResult::kOk) {
    QBparseerrors.addParse(scan_error, sp);
    return ListStep::kError;
  }
  // Tested before the comma check, since an "else" would otherwise be reported as word_error.
  if (tokenIsElse(sp)) {
    sp.backup();
    return ListStep::kEnd;
  }
  if (cls != QB_TOKEN_COMMA) {
    QBparseerrors.addParse(word_error, sp);
    return ListStep::kError;
  }
  return ListStep::kMore;
}

// The mask is not cleared here: bits already set by the caller stay, and so do bits gathered
// before a failure. Codes 37 and then 176, starting from 0, give 2 | 1 = 3.
QBParseResult QBStatement::parseModifiers(QBScriptPoint& sp, uint8_t& mask) {
  bool first = true;
  for (;;) {
    QBTokenClass cls;
    if (sp.next(cls) != QBScanResult::kOk) {
      // An end of line counts as a failure here too. With nothing read yet the modifier is
      // missing; after a comma, as in one modifier followed by "," and the line end, it is a bad
      // one.
      QBparseerrors.addParse(first ? QB_PE_COMMAND_NO_MODIFIER : QB_PE_COMMAND_BAD_MODIFIER, sp);
      return QBParseResult::kFailed;
    }
    first = false;
    const QBKeyword* row;
    if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk || row->type != QB_KT_FUNCTION) {
      QBparseerrors.addParse(QB_PE_COMMAND_BAD_MODIFIER, sp);
      return QBParseResult::kFailed;
    }
    switch (row->code) {
      case 32:
      case 37:
        mask |= QB_MODIFIER_CONTROL;
        break;
      case 137:
        mask |= QB_MODIFIER_OPTION;
        break;
      case 176:
        mask |= QB_MODIFIER_SHIFT;
        break;
      default:
        QBparseerrors.addParse(QB_PE_COMMAND_BAD_MODIFIER, sp);
        return QBParseResult::kFailed;
    }
    const ListStep step = nextListItem(sp, QB_PE_COMMAND_NO_COMMA, QB_PE_COMMAND_NO_COMMA);
    if (step != ListStep::kMore) return step == ListStep::kEnd ? QBParseResult::kOk : QBParseResult::kFailed;
  }
}

// Expects a single unlinked statement: last_ is set to it without following its own next link, so
// a chain passed here would be cut by the following append.
void QBStatementList::append(std::unique_ptr<QBStatement> statement) {
  QBStatement* added = statement.release();
  if (last_ == nullptr) {
    first_ = added;
  } else {
    last_->setNext(added);
  }
  last_ = added;
}

std::unique_ptr<QBStatement> QBStatementList::takeFirst() {
  std::unique_ptr<QBStatement> taken(first_);
  if (first_ != nullptr) {
    first_ = first_->getNext();
    // Cuts the link so that the taken statement no longer leads into the list, which still owns
    // the rest.
    taken->setNext(nullptr);
    // Without this, the next append would link onto a statement the list has given away.
    if (first_ == nullptr) last_ = nullptr;
  }
  return taken;
}

QBStatement* QBStatementList::release() {
  QBStatement* list = first_;
  // With both ends cleared, the destructor deletes nothing and a later append starts a new list.
  first_ = last_ = nullptr;
  return list;
}

QBParseResult QBStatement::parseParameters(QBScriptPoint& sp, QBParameter*& list) {
  // Finds the tail first, so that new parameters follow those the caller already has.
  QBParameter* last = list;
  while (last != nullptr && last->next != nullptr) last = last->next;
  // Tells an empty list, which is fine, from a line that ends right after a comma, which is an
  // error.
  bool after_comma = false;
  for (;;) {
    QBTokenClass cls;
    QBScanResult result = sp.next(cls);
    if (result == QBScanResult::kEol || result == QBScanResult::kEof) {
      if (after_comma) {
        QBparseerrors.addParse(QB_PE_COMMAND_PARAMETER, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    }
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_COMMAND_PARAMETER_SCANNER, sp);
      return QBParseResult::kFailed;
    }
    if (tokenIsElse(sp)) {
      sp.backup();
      return QBParseResult::kOk;
    }
    // The token was read only to test for the end of the list; the parameter has to scan it again
    // as its own first token.
    sp.backup();
    std::unique_ptr<QBParameter> param(new QBParameter);
    if (param == nullptr || param->parse(sp) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_COMMAND_PARAMETER, sp);
      return QBParseResult::kFailed;
    }
    // Linked into the caller's list at once, which frees it with the rest.
    QBParameter* added = param.release();
    if (last == nullptr) {
      list = added;
    } else {
      last->next = added;
    }
    last = added;
    const ListStep step = nextListItem(sp, QB_PE_COMMAND_PARAMETER_SCANNER, QB_PE_COMMAND_NO_COMMA);
    if (step != ListStep::kMore) return step == ListStep::kEnd ? QBParseResult::kOk : QBParseResult::kFailed;
    after_comma = true;
  }
}

QBParseResult QBStatement::parseInTime(QBScriptPoint& sp, std::unique_ptr<QBExpression>& delay, QBTimeUnit& unit) {
  // Set before the clause is looked for, so that the unit is defined even when there is none.
  unit = QB_UNIT_TICKS;
  if (sp.skip(QB_TABLE_MAIN, QB_KT_IN) != QBScanResult::kOk) return QBParseResult::kOk;
  // Only kError fails the clause; any other result goes on to the unit word.
  if (sp.parseExpression(false, true, delay) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_COMMAND_DELAY, sp);
    return QBParseResult::kFailed;
  }
  parseTimeUnit(sp, unit);
  return QBParseResult::kOk;
}

void QBStatement::parseTimeUnit(QBScriptPoint& sp, QBTimeUnit& unit) {
  unit = QB_UNIT_TICKS;
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return;
  const QBKeyword* row;
  if (cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk) {
    // The enum values are the function codes themselves, so the row's code is compared with them
    // directly.
    if (row->type == QB_KT_FUNCTION && row->code == QB_UNIT_MILLISECONDS) {
      unit = QB_UNIT_MILLISECONDS;
      return;
    }
    if (row->type == QB_KT_FUNCTION && row->code == QB_UNIT_SECONDS) {
      unit = QB_UNIT_SECONDS;
      return;
    }
    // "second" is also an ordinal word.
    if (row->type == QB_KT_CHUNK && sp.getToken().length == 6 &&
        util_compare_nocase(sp.getToken().sptr, "second", 6) == 0) {
      unit = QB_UNIT_SECONDS;
      return;
    }
    // Returns without backup, which consumes the word; the unit is already ticks.
    if (row->type == QB_KT_FUNCTION && row->code == QB_UNIT_TICKS) return;
  }
  // The word is no unit, so it goes back for whatever the statement parses next.
  sp.backup();
}

std::unique_ptr<QBStatement> QBStatement::parseStatement(QBScriptPoint& sp, const QBKeyword* row) {
  std::unique_ptr<QBStatement> statement;
  if (row != nullptr && row->type == QB_KT_COMMAND) {
    statement.reset(new_statement(row->code));
  } else {
    statement.reset(new QBCommandCall(sp.getToken()));
  }
  // A refused enterNesting returns without a matching leaveNesting, and the unparsed node is freed
  // on return.
  if (statement == nullptr || !sp.enterNesting()) return nullptr;
  const QBParseResult parsed = statement->parse(sp);
  // Comes before the result is checked, so that the nesting level is restored after a failed parse
  // as well.
  sp.leaveNesting(1);
  if (parsed == QBParseResult::kFailed) return nullptr;
  return statement;
}

bool QBStatement::findVariable(QBScriptPoint& sp, const QBString& name, QBVarLocation& found) {
  found = QBVarLocation();
  QBHandler* handler = sp.getHandler();
  // While a handler is being parsed only its scope is used; a failure there does not fall back to
  // the handler list.
  if (handler != nullptr) {
    QBLookupResult result = handler->lookupVar(name, found);
    if (result == QBLookupResult::kFound) return true;
    // Neither found nor absent means the lookup itself failed, so nothing is declared.
    if (result != QBLookupResult::kAbsent) return false;
    return handler->declareLocal(name, ""_qb, found) == 1;
  }
  QBHandlerlist* handlers = sp.getHandlerlist();
  if (handlers == nullptr) return false;
  QBLookupResult result = handlers->lookupVar(name, found);
  if (result == QBLookupResult::kFound) return true;
  if (result != QBLookupResult::kAbsent) return false;
  return handlers->declareLocal(name, ""_qb, found) == 1;
}

void QBStatement::itVariable(QBScriptPoint& sp, std::unique_ptr<QBVarRef>& it) {
  // Drops any earlier reference first, so that a failed lookup leaves null and not a stale one.
  it.reset();
  QBVarLocation found;
  if (findVariable(sp, "it"_qb, found)) it.reset(new QBVarRef(found));
}
