#include "commands/values/replace.h"

#include "commands/values/destination.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/textutil.h"
#include "expressions/base/operands.h"

namespace {

constexpr uint16_t kWith = 7;  // "with" of the repeat table

// Every match of needle in text, counted as the replacement scan will take them.
uint64_t count_matches(const QBString& needle, const QBString& text, bool caseSensitive) {
  uint64_t count = 0;
  uint32_t at = 0;
  uint32_t offset;
  while (at < text.length &&
         util_find_substring(needle, QBString(text.sptr + at, text.length - at), offset, caseSensitive)) {
    ++count;
    at += offset + needle.length;
  }
  return count;
}

}  // namespace

int QBReplace::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, search_) == 0 ||
      sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QB_SCAN_ERROR ||
      sp.parseExpression(false, true, replacement_) == 0) {
    QBparseerrors.addParse(QB_PE_REPLACE_TEXT, sp);
    return 0;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_IN) == QB_SCAN_ERROR || parse_destination(sp, container_) == 0) {
    QBparseerrors.addParse(QB_PE_REPLACE_CONTAINER, sp);
    return 0;
  }
  return 1;
}

QBExecStatus QBReplace::exec(QBExecPoint& ep) {
  // The search and replacement texts are copies of their own: evaluating what
  // follows them may change what they were read from.
  if (search_->eval(ep) == 0 || !operand_own_text(ep) || ep.length == 0) {
    QBexecerrors.addExec(QB_EE_REPLACE_SEARCH, line_, column_);
    return QB_EXEC_ERROR;
  }
  QBExecPoint replacement;
  replacement.settingsFrom(ep);
  if (replacement_->eval(replacement) == 0 || !operand_own_text(replacement)) {
    QBexecerrors.addExec(QB_EE_REPLACE_REPLACEMENT, line_, column_);
    return QB_EXEC_ERROR;
  }
  QBExecPoint container;
  container.settingsFrom(ep);
  if (container_->eval(container) == 0 || !operand_text(container)) {
    QBexecerrors.addExec(QB_EE_REPLACE_CONTAINER, line_, column_);
    return QB_EXEC_ERROR;
  }
  const QBString needle = ep.getString();
  const QBString with = replacement.getString();
  const QBString text = container.getString();
  if (text.length < needle.length) return QB_EXEC_NORMAL;
  const uint64_t matches = count_matches(needle, text, ep.caseSensitive);
  if (matches == 0) return QB_EXEC_NORMAL;
  // The exact size, so that a long replacement cannot overrun or wrap a 32-bit length.
  const uint64_t size = static_cast<uint64_t>(text.length) - matches * needle.length + matches * with.length;
  QBExecPoint result;
  result.copyFrom(ep);
  char* out = size > QB_MAX_ALLOCATION ? nullptr : result.getBuffer(size == 0 ? 1 : size);
  if (out == nullptr) {
    QBexecerrors.addExec(QB_EE_REPLACE_STORE, line_, column_);
    return QB_EXEC_ERROR;
  }
  uint64_t written = 0;
  uint32_t at = 0;
  uint32_t offset;
  while (at < text.length &&
         util_find_substring(needle, QBString(text.sptr + at, text.length - at), offset, ep.caseSensitive)) {
    util_copy_bytes(out + written, text.sptr + at, offset);
    written += offset;
    util_copy_bytes(out + written, with.sptr, with.length);
    written += with.length;
    at += offset + needle.length;
  }
  util_copy_bytes(out + written, text.sptr + at, text.length - at);
  written += text.length - at;
  result.text = out;
  result.length = static_cast<uint32_t>(written);
  result.kind = QB_VALUE_STRING;
  if (container_->store(result, false) == 0) {
    QBexecerrors.addExec(QB_EE_REPLACE_STORE, line_, column_);
    return QB_EXEC_ERROR;
  }
  return QB_EXEC_NORMAL;
}
