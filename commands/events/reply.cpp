/*
 * Parses both statements in full and evaluates their expressions, then gives the same fixed answer
 * through the result. Expression errors are therefore still reported although the values go
 * nowhere. The two classes share the helpers for optional words, the "with" clause and evaluation
 * to text. A request also binds the variable "it" while parsing and empties it when run, and its
 * event code decides which of its expressions are evaluated.
 */
#include "commands/events/reply.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/globals.h"

namespace {

constexpr uint16_t kEventWord = 1;     // "appleevent", "ae" of the request table
constexpr uint16_t kWith = 7;          // "with" of the repeat table
constexpr uint16_t kProgramWord = 10;  // "program", "application", "process" of the dialog table
constexpr char kNotSupported[] = "not supported";

// Ignores case and accepts identifier tokens only, so a token of another class with the same text
// does not match.
bool token_is(const QBScriptPoint& sp, const char* word) {
  return sp.getTokenClass() == QB_TOKEN_IDENTIFIER && util_equal_nocase(sp.getToken(), QBString::fromCString(word));
}

// Skips the word when it is the next token.
void skip_word(QBScriptPoint& sp, const char* word) {
  QBTokenClass cls;
  // When no token could be read there is nothing to put back, so the scan position is left to the
  // caller's next read.
  if (sp.next(cls) != QBScanResult::kOk) return;
  if (!token_is(sp, word)) sp.backup();
}

// ["with" ["keyword"] KEYWORD]: 1 (the keyword stays null without "with"), 0 after
// parse error `code`.
QBParseResult parse_keyword(QBScriptPoint& sp, std::unique_ptr<QBExpression>& keyword, QBParseError code) {
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QBScanResult::kOk) return QBParseResult::kOk;
  skip_word(sp, "keyword");
  if (sp.parseExpression(false, true, keyword) == QBScanResult::kError) {
    QBparseerrors.addParse(code, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

// Evaluates the expression as text; false after execution error `code`.
bool eval_text(QBExpression& expression, QBExecPoint& ep, QBExecError code, uint32_t line, uint32_t column) {
  bool ok = expression.eval(ep) != QBEvalStatus::kError;
  // Only numbers need converting here. The text stays in the execution point, where the next
  // evaluation replaces it.
  if (ok && ep.kind == QB_VALUE_NUMBER) ok = ep.numberToString();
  if (!ok) QBexecerrors.addExec(code, line, column);
  return ok;
}

bool not_supported() {
  // True means the answer was stored or there is no result variable to store it in; false means
  // only that storing failed. The length leaves out the terminating zero, which gives 13
  // characters.
  return QBresult == nullptr || QBresult->setString(QBString(kNotSupported, sizeof kNotSupported - 1));
}

}  // namespace

QBParseResult QBReply::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) == QBScanResult::kOk) {
    if (token_is(sp, "error")) {
      error_ = true;
    } else {
      // The word was not "error", so it is put back as the start of the value.
      sp.backup();
    }
  }
  if (sp.parseExpression(false, true, value_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_REPLY_VALUE, sp);
    return QBParseResult::kFailed;
  }
  return parse_keyword(sp, keyword_, QB_PE_REPLY_KEYWORD);
}

QBExecStatus QBReply::exec(QBExecPoint& ep) {
  // The keyword is evaluated before the value, though it is written after it, so its error wins
  // when both would fail.
  if (keyword_ != nullptr && !eval_text(*keyword_, ep, QB_EE_REPLY_KEYWORD, line_, column_)) return QBExecStatus::kError;
  if (!eval_text(*value_, ep, QB_EE_REPLY_VALUE, line_, column_)) return QBExecStatus::kError;
  if (!not_supported()) {
    QBexecerrors.addExec(QB_EE_REPLY_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}

QBParseResult QBRequest::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // The variable is bound before the first word is read, and a failure here is reported as an
  // error of the expression.
  itVariable(sp, it_);
  if (it_ == nullptr) {
    QBparseerrors.addParse(QB_PE_REQUEST_EXPRESSION, sp);
    return QBParseResult::kFailed;
  }
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_REQUEST_EXPRESSION, sp);
    return QBParseResult::kFailed;
  }
  // The code is read only after a successful lookup, because the row is null until then.
  if (sp.lookup(QB_TABLE_REQUEST, row) == QBScanResult::kOk && row->code == kEventWord) {
    if (sp.next(cls) != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_REQUEST_NOTHING, sp);
      return QBParseResult::kFailed;
    }
    // The second word comes from the same table but must not be the event word again: "request
    // appleevent ae" fails here with the keyword error.
    if (sp.lookup(QB_TABLE_REQUEST, row) != QBScanResult::kOk || row->code == kEventWord) {
      QBparseerrors.addParse(QB_PE_REQUEST_KEYWORD, sp);
      return QBParseResult::kFailed;
    }
    event_ = row->code;
    return parse_keyword(sp, expression_, QB_PE_REQUEST_EXPRESSION);
  }
  // The word read was not the event word, so it belongs to the expression and must be read again.
  sp.backup();
  if (sp.parseExpression(false, true, expression_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_REQUEST_EXPRESSION, sp);
    return QBParseResult::kFailed;
  }
  // Both words are optional: "of" is tried only when "from" is not there, and the parse goes on if
  // neither is.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) != QBScanResult::kOk) sp.skip(QB_TABLE_MAIN, QB_KT_OF);
  if (sp.next(cls) == QBScanResult::kOk) {
    const QBKeyword* kind = nullptr;
    // In "request X from program Y" the word "program" is dropped; in "request X from Y" the token
    // Y is put back, as it begins the program expression.
    if (sp.lookup(QB_TABLE_DIALOG, kind) != QBScanResult::kOk || kind->code != kProgramWord) sp.backup();
  }
  if (sp.parseExpression(false, true, program_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_REQUEST_PROGRAM, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBRequest::exec(QBExecPoint& ep) {
  // Checked before anything is evaluated, so a refused request runs none of its expressions.
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_REQUEST_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  // The event form may have no keyword, hence the null test. The program form has both expressions
  // after a successful parse, and evaluates the program first.
  if (event_ != 0) {
    if (expression_ != nullptr && !eval_text(*expression_, ep, QB_EE_REQUEST_KEYWORD, line_, column_)) return QBExecStatus::kError;
  } else if (!eval_text(*program_, ep, QB_EE_REQUEST_PROGRAM, line_, column_) || !eval_text(*expression_, ep, QB_EE_REQUEST_EXPRESSION, line_, column_)) {
    return QBExecStatus::kError;
  }
  // No program answers: "it" becomes empty.
  ep.clear();
  // The result is set first; if that fails, "it" keeps its old value. Either failure is reported
  // under the error code of the form in use.
  if (!not_supported() || it_->store(ep, false) == 0) {
    QBexecerrors.addExec(event_ != 0 ? QB_EE_REQUEST_KEYWORD : QB_EE_REQUEST_EXPRESSION, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
