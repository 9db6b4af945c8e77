/*
 * Turns the three statements into messages to the current object: loadURL, unloadURL and postURL.
 * No transfer is done here; that is left to whatever handles the message. Each execution evaluates
 * its expressions into parameters on the stack, links them in the order the handler receives them,
 * sends, and unlinks them before they go out of scope. Post also works through the global url
 * result, which it clears before sending and copies into "it" afterwards.
 */
#include "commands/events/urlmessages.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/messagetarget.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

namespace {

constexpr uint16_t kUrlWord = 4;  // "url" of the there table
constexpr uint16_t kWith = 7;     // "with" of the repeat table

// The optional "url" before the url itself, which would otherwise read it.
void skip_url_word(QBScriptPoint& sp) { sp.skip(QB_TABLE_THERE, QB_KT_PLAIN, kUrlWord); }

// Evaluates into the parameter; false after execution error code.
bool eval_param(QBExpression& expression, QBExecPoint& work, QBParameter& param, QBExecError code,
                uint32_t line, uint32_t column) {
  // A number is passed on as its text, and a conversion that fails counts as a failed evaluation.
  bool ok = expression.eval(work) != QBEvalStatus::kError && (work.kind != QB_VALUE_NUMBER || work.numberToString());
  // Arrays and undefined values have no text form here, so the handler receives an empty value for
  // them instead of the statement failing.
  if (ok && (work.kind == QB_VALUE_ARRAY || work.kind == QB_VALUE_UNDEFINED)) work.clear();
  ok = ok && param.setValue(work);
  if (!ok) QBexecerrors.addExec(code, line, column);
  return ok;
}

void send(QBExecPoint& ep, const QBString& message, QBParameter* params) {
  // Without a current object nothing is sent and no error is raised; the statement simply goes on.
  if (ep.object != nullptr) ep.object->sendUnlocked(message, params, false);
}

}  // namespace

QBParseResult QBLoad::parse(QBScriptPoint& sp) {
  initPoint(sp);
  skip_url_word(sp);
  if (sp.parseExpression(false, true, url_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_LOAD_URL, sp);
    return QBParseResult::kFailed;
  }
  // Without "with" the message expression stays null, which execution tests for.
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QBScanResult::kOk) return QBParseResult::kOk;
  QBTokenClass cls;
  if (sp.next(cls) == QBScanResult::kOk) {
    const QBKeyword* row = nullptr;
    // One word of the clause table may stand between "with" and the expression and is dropped;
    // another token is put back, as it begins the expression.
    if (sp.lookup(QB_TABLE_CLAUSE, row) != QBScanResult::kOk) sp.backup();
  }
  if (sp.parseExpression(false, true, message_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_LOAD_MESSAGE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBLoad::exec(QBExecPoint& ep) {
  QBExecPoint message_point;
  message_point.settingsFrom(ep);
  QBParameter url;
  QBParameter message;
  // The second parameter starts as an empty text, so loadURL is sent with two parameters even when
  // the statement names no message.
  message.setText(QBString());
  // The message is evaluated before the url, in an execution point of its own, so its error is
  // reported first when both are bad.
  if (message_ != nullptr && !eval_param(*message_, message_point, message, QB_EE_LOAD_MESSAGE, line_, column_)) {
    return QBExecStatus::kError;
  }
  if (!eval_param(*url_, ep, url, QB_EE_LOAD_URL, line_, column_)) return QBExecStatus::kError;
  // Links the parameters in the handler's order: the url first, the message second.
  url.next = &message;
  send(ep, "loadURL"_qb, &url);
  url.next = nullptr;  // the message is not the url's to delete
  return QBExecStatus::kNormal;
}

QBParseResult QBUnload::parse(QBScriptPoint& sp) {
  initPoint(sp);
  skip_url_word(sp);
  if (sp.parseExpression(false, true, url_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_UNLOAD_URL, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBUnload::exec(QBExecPoint& ep) {
  QBParameter url;
  if (!eval_param(*url_, ep, url, QB_EE_UNLOAD_URL, line_, column_)) return QBExecStatus::kError;
  send(ep, "unloadURL"_qb, &url);
  return QBExecStatus::kNormal;
}

QBParseResult QBPost::parse(QBScriptPoint& sp) {
  initPoint(sp);
  itVariable(sp, it_);
  // A variable that cannot be bound and a bad data expression share one parse error.
  if (it_ == nullptr || sp.parseExpression(false, true, data_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_POST_DATA, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_POST_NO_TO, sp);
    return QBParseResult::kFailed;
  }
  // The optional word is accepted only after "to", since what precedes it is the data.
  skip_url_word(sp);
  if (sp.parseExpression(false, true, url_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_POST_URL, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBPost::exec(QBExecPoint& ep) {
  QBExecPoint url_point;
  url_point.settingsFrom(ep);
  QBParameter data;
  QBParameter url;
  if (!eval_param(*data_, ep, data, QB_EE_POST_DATA, line_, column_)) return QBExecStatus::kError;
  if (!eval_param(*url_, url_point, url, QB_EE_POST_URL, line_, column_)) return QBExecStatus::kError;
  data.next = &url;
  // Cleared before sending, so that a value left by an earlier transfer is not taken for the
  // answer to this one.
  if (QBurlresult != nullptr) QBurlresult->clear(false);
  send(ep, "postURL"_qb, &data);
  data.next = nullptr;  // the url is not the data's to delete
  // Drops the posted data from the execution point; without a url result variable, "it" is then
  // set to empty.
  ep.clear();
  if (QBurlresult != nullptr) {
    QBurlresult->fetch(ep, false);
    // Numbers, arrays and empty values need no string of their own and skip this step. For other
    // values a failure ends the statement before "it" is changed.
    if (ep.kind != QB_VALUE_NUMBER && ep.kind != QB_VALUE_ARRAY && ep.length != 0 && !ep.grabString()) {
      QBexecerrors.addExec(QB_EE_POST_DATA, line_, column_);
      return QBExecStatus::kError;
    }
  }
  if (it_->store(ep, false) == 0) {
    QBexecerrors.addExec(QB_EE_POST_DATA, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
