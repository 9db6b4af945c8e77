/*
 * Moves the position of a file that is already open. The parser settles whether the move is
 * absolute or relative and stores the position and name expressions. At run time exec finds the
 * file in the open-files table first, then evaluates the position and picks the matching platform
 * seek. Failures are execution errors; the result is not touched.
 */
#include "commands/files/seek.h"

#include "commands/files/streamio.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/openfiles.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "platform/stream.h"

namespace {

constexpr uint16_t kTo = 11;  // "to" of the main table; "rel" and "relative" are 10

}  // namespace

QBParseResult QBSeek::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_SEEK_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk ||
      (row->type != QB_KT_TO && row->type != QB_KT_FROM)) {
    QBparseerrors.addParse(QB_PE_SEEK_BAD_WORD, sp);
    return QBParseResult::kFailed;
  }
  // Rows of type QB_KT_TO also cover "rel" and "relative", with code 10, so the code must be
  // tested too. Those and the QB_KT_FROM words give a relative move.
  absolute_ = row->type == QB_KT_TO && row->code == kTo;
  if (sp.parseExpression(false, false, position_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_SEEK_POSITION, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_IN) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_SEEK_NO_IN, sp);
    return QBParseResult::kFailed;
  }
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_SEEK_NO_FILE, sp);
    return QBParseResult::kFailed;
  }
  if (sp.lookup(QB_TABLE_STREAM, row) != QBScanResult::kOk || row->code != QB_KIND_FILE) {
    QBparseerrors.addParse(QB_PE_SEEK_NOT_FILE, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, false, name_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_SEEK_NAME, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBSeek::exec(QBExecPoint& ep) {
  if (name_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_SEEK_NAME, line_, column_);
    return QBExecStatus::kError;
  }
  char* name = name_copy(ep);
  if (name == nullptr) {
    QBexecerrors.addExec(QB_EE_SEEK_NAME, line_, column_);
    return QBExecStatus::kError;
  }
  uint16_t index = 0;
  const bool found = io_find_open_file(name, index);
  if (!found || (QBopenfiles[index].read == nullptr && QBopenfiles[index].write == nullptr)) {
    QBexecerrors.add(QB_EE_SEEK_NOT_OPEN, line_, column_, QBString::fromCString(name));
    // The error message is built from the name, so the name is freed only after it, here and on
    // the path below.
    engine_delete(name);
    return QBExecStatus::kError;
  }
  engine_delete(name);
  QBStream* stream = QBopenfiles[index].read != nullptr ? QBopenfiles[index].read : QBopenfiles[index].write;
  if (position_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_SEEK_POSITION, line_, column_);
    return QBExecStatus::kError;
  }
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBExecStatus::kError;
  }
  const QBString text = ep.kind == QB_VALUE_ARRAY ? QBString() : ep.getString();
  // Starts as an error so that text which is neither an end word nor a number falls through to the
  // position error below.
  QBIOStatus status = QBIOStatus::kError;
  int64_t at = 0;
  if (position_is_end(text)) {
    status = os_seek_end(stream, 0);
  } else if (position_number(ep, at)) {
    if (!absolute_) {
      status = os_seek_cur(stream, at);
    } else {
      // A negative absolute position counts back from the end: "to -10" seeks to ten bytes before
      // it, while "to 10" counts from the start.
      status = at >= 0 ? os_seek_set(stream, at) : os_seek_end(stream, at);
    }
  }
  if (status != QBIOStatus::kNormal) {
    QBexecerrors.add(QB_EE_SEEK_POSITION, line_, column_, text);
    return QBExecStatus::kError;
  }
  // Marked only after a successful move; a failed seek returns earlier and leaves the flags as
  // they were.
  stream->flags |= QB_STREAM_REPOSITIONED;
  return QBExecStatus::kNormal;
}
