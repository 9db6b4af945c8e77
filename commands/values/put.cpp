/*
 * Evaluates a value and writes it to one of three places: a whole variable, a chunk, or the
 * message box. parse settles which by leaving destination_ set, container_ set, or both null, and
 * exec branches on that. Where the value goes in relation to the old content is decided by
 * preposition_. For "before", the old text is fetched and joined behind the new value first, and
 * the joined text is then stored as a plain replacement.
 */
#include "commands/values/put.h"

#include "commands/values/destination.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/debug.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

namespace {

// "message", "msg" and "box" of the show table.
constexpr uint16_t kMessageBoxWord = 9;

}  // namespace

// Sets preposition on kFound and leaves it untouched otherwise. QBPut thus keeps its initial kInto
// when no preposition is written, and "put x" replaces the message box's text.
QBPut::PrepositionRead QBPut::parsePreposition(QBScriptPoint& sp, QBParseError readError,
                                               QBParseError wordError, uint16_t& preposition) {
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read == QBScanResult::kError) {
    QBparseerrors.addParse(readError, sp);
    return PrepositionRead::kFailed;
  }
  if (read != QBScanResult::kOk) return PrepositionRead::kAbsent;
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk || row->type != QB_KT_PREPOSITION) {
    // The word is part of whatever comes after this statement, so the scanner must offer it again.
    sp.backup();
    return PrepositionRead::kAbsent;
  }
  if (row->code != kAfter && row->code != kBefore && row->code != kInto) {
    QBparseerrors.addParse(wordError, sp);
    return PrepositionRead::kFailed;
  }
  preposition = row->code;
  return PrepositionRead::kFound;
}

QBParseResult QBPut::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, value_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_PUT_VALUE, sp);
    return QBParseResult::kFailed;
  }
  const PrepositionRead preposition =
      parsePreposition(sp, QB_PE_PUT_VALUE, QB_PE_PUT_BAD_PREPOSITION, preposition_);
  if (preposition == PrepositionRead::kAbsent) return QBParseResult::kOk;
  if (preposition == PrepositionRead::kFailed) return QBParseResult::kFailed;
  // "message box", "msg box", "message", "msg" or "box" alone: the message box.
  bool message_box = false;
  // Two turns are enough for "message box": the first takes "message", the second "box". For "msg"
  // alone the second turn finds no such word and ends the loop with message_box already true.
  for (int word = 0; word < 2; ++word) {
    const QBScanResult skipped = sp.skip(QB_TABLE_SHOW, QB_KT_PLAIN, kMessageBoxWord);
    if (skipped == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_PUT_DESTINATION, sp);
      return QBParseResult::kFailed;
    }
    if (skipped != QBScanResult::kOk) break;
    message_box = true;
  }
  // Both destination pointers stay null here, which is how exec recognises the message box;
  // preposition_ is kept, so "put x after msg" appends.
  if (message_box) return QBParseResult::kOk;
  container_.reset(new QBChunk(true));
  if (container_ == nullptr || container_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_PUT_DESTINATION, sp);
    return QBParseResult::kFailed;
  }
  // When the chunk is just a variable, its reference is taken over and the chunk dropped. At most
  // one of the two pointers is therefore set, and exec can use the variable's faster ways of
  // storing.
  destination_ = container_->takeWholeVariable();
  if (destination_ != nullptr) container_.reset();
  return QBParseResult::kOk;
}

QBExecStatus QBPut::exec(QBExecPoint& ep) {
  // 'put v & x into v' appends to v in place.
  if (value_ != nullptr && preposition_ == kInto && destination_ != nullptr && value_->mayAppend()) {
    QBVariable* variable = destination_->getVariable();
    // kNotDone means that the short way did not apply, and the statement goes on to the ordinary
    // evaluation below.
    const QBFastPath appended = variable != nullptr ? value_->appendTo(ep, *variable) : QBFastPath::kNotDone;
    if (appended == QBFastPath::kDone) return QBExecStatus::kNormal;
    if (appended == QBFastPath::kError) {
      QBexecerrors.addExec(QB_EE_PUT_VALUE, line_, column_);
      return QBExecStatus::kError;
    }
  }
  if (value_ == nullptr || value_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_PUT_VALUE, line_, column_);
    return QBExecStatus::kError;
  }
  if (container_ == nullptr && destination_ == nullptr) return putMessageBox(ep);
  bool stored;
  if (destination_ == nullptr) {
    stored = container_->setText(ep, preposition_) == QBEvalStatus::kOk;
  } else {
    // "After" is an append by the variable itself, "before" needs the old text read first, and
    // "into" may move a long text rather than copy it.
    stored = preposition_ == kBefore  ? storeBefore(ep)
             : preposition_ == kAfter ? destination_->store(ep, true)
                                      : store_into(*destination_, ep);
  }
  if (!stored) {
    QBexecerrors.addExec(QB_EE_PUT_INTO_CHUNK, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}

// Joins in ep, then replaces the variable: with "cd" in the variable, putting "ab" before it makes
// ep "abcd", which is stored whole.
bool QBPut::storeBefore(QBExecPoint& ep) {
  // Like after, an array put before a text counts as the empty text.
  if (ep.kind == QB_VALUE_ARRAY) ep.clear();
  if (ep.kind == QB_VALUE_UNDEFINED) ep.clear();
  // The old value is read into a second exec point, since evaluating into ep would overwrite the
  // new value.
  QBExecPoint old;
  old.settingsFrom(ep);
  if (destination_->eval(old) == QBEvalStatus::kError) return false;
  if (old.kind == QB_VALUE_NUMBER && !old.numberToString()) return false;
  // An old value without text, such as an array, gives an empty tail, so the new value takes its
  // place.
  const QBString tail = old.kind == QB_VALUE_STRING || old.kind == QB_VALUE_BOTH ? old.getString() : QBString();
  if (!ep.appendWithSeparator(tail, QB_SEPARATOR_NONE, true)) return false;
  return destination_->store(ep, false);
}

// Works as storeBefore does but leaves the storing to putMessageBox, which then replaces the
// variable with the joined text.
bool QBPut::prependMessageBox(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) ep.clear();
  QBExecPoint old;
  old.settingsFrom(ep);
  QBmsg->fetch(old, false);
  if (old.kind == QB_VALUE_NUMBER && !old.numberToString()) return false;
  const QBString tail = old.kind == QB_VALUE_STRING || old.kind == QB_VALUE_BOTH ? old.getString() : QBString();
  return ep.appendWithSeparator(tail, QB_SEPARATOR_NONE, true);
}

QBExecStatus QBPut::putMessageBox(QBExecPoint& ep) {
  // The order matters: the null test guards the uses of QBmsg after it, and the old text must be
  // joined before the store replaces it.
  if (QBmsg == nullptr || (preposition_ == kBefore && !prependMessageBox(ep)) ||
      !QBmsg->store(ep, QBString(), false, preposition_ == kAfter)) {
    QBexecerrors.addExec(QB_EE_PUT_MESSAGE_BOX, line_, column_);
    return QBExecStatus::kError;
  }
  // After an append the box shows the whole text (before made it whole already).
  if (preposition_ == kAfter) QBmsg->fetch(ep, false);
  // What is shown comes from ep, so ep must hold the box's full content by now.
  if (!debug_put_message_box(ep)) {
    QBexecerrors.addExec(QB_EE_PUT_MESSAGE_BOX, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
