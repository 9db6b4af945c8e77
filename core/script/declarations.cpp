/*
 * Parses comma-separated declaration lists and enters the names while the script is still being
 * read. Each pass of a parse loop takes one name through next_name, declares it in the handler or,
 * without one, in the handler list, and lets nextListItem decide whether another follows. Names
 * declared before a failure in the same list are not taken back.
 */
#include "core/script/declarations.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"

namespace {

// Operator id of "=".

bool is_line_end(QBScanResult result) { return result == QBScanResult::kEol || result == QBScanResult::kEof; }

// The current token is "else": a declaration inside a one-line if ends before it,
// and it is left for the if.
bool ends_at_else(QBScriptPoint& sp) {
  if (!QBStatement::tokenIsElse(sp)) return false;
  sp.backup();
  return true;
}

using ListStep = QBStatement::ListStep;

// Callers come here only with a step other than kMore, so what is not kEnd is an error.
QBParseResult list_result(ListStep step) {
  return step == ListStep::kEnd ? QBParseResult::kOk : QBParseResult::kFailed;
}

// Scans the next name of the list into `name`; reports `code` when the word cannot
// name a variable or there is no script to declare it in.
ListStep next_name(QBScriptPoint& sp, bool has_scope, QBParseError code, QBString& name) {
  QBTokenClass cls;
  const QBScanResult result = sp.next(cls);
  // A line that ends where a name could stand is no error: "global" alone gives kEnd and parses as
  // kOk. The test for "else" needs a current token, so it runs only after a successful scan.
  if (is_line_end(result) || (result == QBScanResult::kOk && ends_at_else(sp))) return ListStep::kEnd;
  if (result != QBScanResult::kOk || !sp.tokenIsFreeName() || !has_scope) {
    QBparseerrors.addParse(code, sp);
    return ListStep::kError;
  }
  name = sp.getToken();
  return ListStep::kMore;
}

}  // namespace

QBParseResult QBGlobal::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBHandler* handler = sp.getHandler();
  QBHandlerlist* handlers = sp.getHandlerlist();
  for (;;) {
    QBString name;
    ListStep step = next_name(sp, handler != nullptr || handlers != nullptr, QB_PE_GLOBAL_NAME, name);
    if (step != ListStep::kMore) return list_result(step);
    // The handler wins when both scopes exist. next_name has already refused the name when both
    // are null, so handlers can be used here without a test.
    if ((handler != nullptr ? handler->newGlobal(name) : handlers->newGlobal(name)) == 0) {
      QBparseerrors.addParse(QB_PE_GLOBAL_NAME, sp);
      return QBParseResult::kFailed;
    }
    step = QBStatement::nextListItem(sp, QB_PE_COMMAND_PARAMETER_SCANNER, QB_PE_COMMAND_PARAMETER_SCANNER);
    if (step != ListStep::kMore) return list_result(step);
  }
}

QBParseResult QBLocal::parseValue(QBScriptPoint& sp, QBString& value) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(constant_ ? QB_PE_CONSTANT_NO_VALUE : QB_PE_LOCAL_NO_VALUE, sp);
    return QBParseResult::kFailed;
  }
  value = sp.getToken();
  if (cls != QB_TOKEN_MINUS) return QBParseResult::kOk;
  // The start of the minus is kept before the scanner moves on. For "-3" the digits begin at minus
  // + 1 with length 1, so the value spans 2 characters of the script text; anything skipped
  // between the two tokens would be included.
  const char* minus = value.sptr;
  const QBScanResult result = sp.next(cls);
  if (result == QBScanResult::kOk && cls == QB_TOKEN_NUMERIC) {
    const QBString& digits = sp.getToken();
    value = QBString(minus, static_cast<uint32_t>(digits.sptr + digits.length - minus));
  } else if (result == QBScanResult::kOk) {
    // A minus before something other than a number is the whole value, and the token after it goes
    // back for the list step.
    sp.backup();
  }
  return QBParseResult::kOk;
}

QBParseResult QBLocal::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBHandler* handler = sp.getHandler();
  QBHandlerlist* handlers = sp.getHandlerlist();
  for (;;) {
    QBString name;
    ListStep step = next_name(sp, handler != nullptr || handlers != nullptr, QB_PE_DECLARATION_BAD_NAME, name);
    if (step != ListStep::kMore) return list_result(step);
    // Only the outcome of the lookup matters; the value or location it fills in is dropped. The
    // name must be absent to go on.
    QBLookupResult found;
    if (constant_) {
      QBString value;
      found = handler != nullptr ? handler->lookupConstant(name, value) : handlers->lookupConstant(name, value);
    } else {
      QBVarLocation location;
      found = handler != nullptr ? handler->lookupVar(name, location) : handlers->lookupVar(name, location);
    }
    if (found == QBLookupResult::kFailed) {
      QBparseerrors.addParse(QB_PE_DECLARATION_BAD_NAME, sp);
      return QBParseResult::kFailed;
    }
    // With explicit variables on, a local or constant may not take the name of an existing global
    // either.
    if (found == QBLookupResult::kFound ||
        (QBexplicitvariables && QBHandlerlist::findGlobal(name) != nullptr)) {
      QBparseerrors.addParse(QB_PE_DECLARATION_TWICE, sp);
      return QBParseResult::kFailed;
    }
    QBString value;
    QBTokenClass cls;
    const QBScanResult result = sp.next(cls);
    const QBKeyword* row;
    // The order of these tests matters: row has no value until the lookup succeeds.
    if (result == QBScanResult::kOk && cls == QB_TOKEN_OPERATOR &&
        sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk &&
        row->type == QB_KT_BINARY && row->code == QB_OP_EQUAL) {
      if (parseValue(sp, value) == QBParseResult::kFailed) return QBParseResult::kFailed;
    } else {
      if (constant_) {
        QBparseerrors.addParse(QB_PE_CONSTANT_WITHOUT_VALUE, sp);
        return QBParseResult::kFailed;
      }
      // The token read in search of "=" goes back so that nextListItem can see it, such as the
      // comma in "local x, y". At a line end there is no token to return.
      if (result == QBScanResult::kOk) sp.backup();
    }
    // Declaring comes after the value is parsed, so a missing value leaves the name undeclared. A
    // local without "=" gets the untouched default value.
    int declared;
    if (constant_) {
      declared = handler != nullptr ? handler->newConstant(name, value) : handlers->newConstant(name, value);
    } else {
      QBVarLocation location;
      declared = handler != nullptr ? handler->declareLocal(name, value, location)
                                    : handlers->declareLocal(name, value, location);
    }
    if (declared == 0) {
      QBparseerrors.addParse(QB_PE_DECLARATION_BAD_NAME, sp);
      return QBParseResult::kFailed;
    }
    step = QBStatement::nextListItem(sp, QB_PE_COMMAND_PARAMETER_SCANNER, QB_PE_COMMAND_PARAMETER_SCANNER);
    if (step != ListStep::kMore) return list_result(step);
  }
}
