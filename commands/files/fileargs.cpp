/*
 * Gives the file commands their common steps: trying a keyword table without losing the token,
 * turning an expression into an owned C text, and setting the result. The text is copied out of
 * the execution point, so a caller can evaluate its next operand in the same one.
 */
#include "commands/files/fileargs.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

bool next_in_table(QBScriptPoint& sp, uint16_t table, const QBKeyword*& row) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return false;
  if (sp.lookup(table, row) == QBScanResult::kOk) return true;
  // Putting the token back lets the caller try another table or parser on it.
  sp.backup();
  return false;
}

QBOwnedText eval_c_text(QBExpression& expression, QBExecPoint& ep, QBExecError code, uint32_t line,
                        uint32_t column) {
  bool ok = expression.eval(ep) != QBEvalStatus::kError && (ep.kind != QB_VALUE_NUMBER || ep.numberToString());
  if (ok && (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED)) ep.clear();
  if (ok) {
    // The search is bounded by the length, so the text needs no zero byte of its own: "ab", a zero
    // byte and "c" have length 4, give n = 2 and take 3 bytes.
    const size_t n = strnlen(ep.text != nullptr ? ep.text : "", ep.length);
    QBOwnedText text(static_cast<char*>(engine_malloc(n + 1)));
    if (text != nullptr) {
      if (n != 0) memcpy(text.get(), ep.text, n);
      text.get()[n] = '\0';
      return text;
    }
  }
  // A failed allocation arrives here as well as a failed evaluation.
  QBexecerrors.addExec(code, line, column);
  return nullptr;
}

void set_result_text(const QBString& text) {
  if (QBresult == nullptr) return;
  if (text.length == 0) {
    QBresult->clear(false);
  } else {
    QBresult->setString(text);
  }
}
