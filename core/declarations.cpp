/*
 * Parses comma-separated declarations of globals, locals and constants up to the end of the line.
 * Each name is checked and then entered in the script point's handler, or in its handler list when
 * there is no handler. Locals and constants share one loop, where constant_ selects the lookup,
 * the declaring call and whether a value is required. The parse methods return 1 on success and 0
 * after recording a parse error, and names entered before the error are not withdrawn here.
 */
#include "core/declarations.h"

#include "core/globals.h"
#include "core/handler.h"
#include "core/handlerlist.h"
#include "core/keywords.h"
#include "core/scriptpoint.h"

namespace {

// Operator id of "=".
constexpr uint16_t kEqualOperator = 20;

// A word that may name a variable or constant: no keyword of the main table and no
// built-in constant.
bool is_free_name(const QBScriptPoint& sp, QBTokenClass cls) {
  if (cls != QB_TOKEN_IDENTIFIER) return false;
  const QBKeyword* row;
  // The lookup works on the point's current token, so this check has to run before another token
  // is read.
  if (sp.lookup(QB_TABLE_MAIN, row) == QB_SCAN_OK) return false;
  const QBString& token = sp.getToken();
  return constant_lookup(token.sptr, token.length) == nullptr;
}

bool is_line_end(int result) { return result == QB_SCAN_EOL || result == QB_SCAN_EOF; }

}  // namespace

int QBGlobal::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBHandler* handler = sp.getHandler();
  QBHandlerlist* handlers = sp.getHandlerlist();
  for (;;) {
    QBTokenClass cls;
    int result = sp.next(cls);
    // Reached before any name and also after a comma, so an empty list and a trailing comma are
    // both accepted.
    if (is_line_end(result)) return 1;
    if (result != QB_SCAN_OK || !is_free_name(sp, cls) || (handler == nullptr && handlers == nullptr)) {
      QBparseerrors.addParse(147, sp);
      return 0;
    }
    const QBString name = sp.getToken();
    if ((handler != nullptr ? handler->newGlobal(name) : handlers->newGlobal(name)) == 0) {
      QBparseerrors.addParse(147, sp);
      return 0;
    }
    result = sp.next(cls);
    if (is_line_end(result)) return 1;
    if (result != QB_SCAN_OK || cls != QB_TOKEN_COMMA) {
      QBparseerrors.addParse(398, sp);
      return 0;
    }
  }
}

int QBLocal::parseValue(QBScriptPoint& sp, QBString& value) {
  QBTokenClass cls;
  if (sp.next(cls) != QB_SCAN_OK) {
    QBparseerrors.addParse(constant_ ? 56 : 217, sp);
    return 0;
  }
  // The value refers to the token's bytes; nothing is copied here.
  value = sp.getToken();
  if (cls != QB_TOKEN_MINUS) return 1;
  const char* minus = value.sptr;
  int result = sp.next(cls);
  if (result == QB_SCAN_OK && cls == QB_TOKEN_NUMERIC) {
    const QBString& digits = sp.getToken();
    // Sign and number become one text running from the minus to the last digit, including anything
    // between them: "- 5" gives three bytes.
    value = QBString(minus, static_cast<uint32_t>(digits.sptr + digits.length - minus));
  } else if (result == QB_SCAN_OK) {
    // A minus before anything else is the value by itself, and the token read ahead goes back for
    // the caller's comma check.
    sp.backup();
  }
  return 1;
}

int QBLocal::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBHandler* handler = sp.getHandler();
  QBHandlerlist* handlers = sp.getHandlerlist();
  for (;;) {
    QBTokenClass cls;
    int result = sp.next(cls);
    if (is_line_end(result)) return 1;
    if (result != QB_SCAN_OK || !is_free_name(sp, cls) || (handler == nullptr && handlers == nullptr)) {
      QBparseerrors.addParse(218, sp);
      return 0;
    }
    // Held by value, because the scan moves on to "=" and the value before the name is declared.
    const QBString name = sp.getToken();
    int found;
    if (constant_) {
      QBString value;
      found = handler != nullptr ? handler->lookupConstant(name, value) : handlers->lookupConstant(name, value);
    } else {
      QBVarLocation location;
      found = handler != nullptr ? handler->lookupVar(name, location) : handlers->lookupVar(name, location);
    }
    if (found == QB_LOOKUP_FAILED) {
      QBparseerrors.addParse(218, sp);
      return 0;
    }
    // With QBexplicitvariables set, a name that already exists as a global is refused too.
    if (found == QB_LOOKUP_FOUND || (QBexplicitvariables && QBHandlerlist::findGlobal(name) != nullptr)) {
      QBparseerrors.addParse(219, sp);
      return 0;
    }
    QBString value;
    result = sp.next(cls);
    const QBKeyword* row;
    if (result == QB_SCAN_OK && cls == QB_TOKEN_OPERATOR && sp.lookup(QB_TABLE_MAIN, row) == QB_SCAN_OK &&
        row->type == QB_KT_BINARY && row->code == kEqualOperator) {
      if (parseValue(sp, value) == 0) return 0;
    } else {
      if (constant_) {
        QBparseerrors.addParse(57, sp);
        return 0;
      }
      // At a line end nothing is put back; the scan after the declaration has to report that end
      // again.
      if (result == QB_SCAN_OK) sp.backup();
    }
    int declared;
    if (constant_) {
      declared = handler != nullptr ? handler->newConstant(name, value) : handlers->newConstant(name, value);
    } else {
      QBVarLocation location;
      declared = handler != nullptr ? handler->declareLocal(name, value, location)
                                    : handlers->declareLocal(name, value, location);
    }
    if (declared == 0) {
      QBparseerrors.addParse(218, sp);
      return 0;
    }
    result = sp.next(cls);
    if (is_line_end(result)) return 1;
    if (result != QB_SCAN_OK || cls != QB_TOKEN_COMMA) {
      QBparseerrors.addParse(398, sp);
      return 0;
    }
  }
}
