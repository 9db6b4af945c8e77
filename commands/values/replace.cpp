#include "commands/values/replace.h"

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

// The replaced text, built in one pass: an engine block that grows by doubling when
// the replacement is longer than what it replaces.
class ReplacedText {
 public:
  ReplacedText() = default;
  ReplacedText(const ReplacedText&) = delete;
  ReplacedText& operator=(const ReplacedText&) = delete;

  bool start(uint64_t capacity) { return grow(capacity == 0 ? 1 : capacity); }
  // Room for `count` more bytes; false past the largest text or when memory ran out.
  bool reserve(uint64_t count) {
    const uint64_t wanted = written_ + count;
    if (wanted <= capacity_) return true;
    return grow(wanted > capacity_ * 2 ? wanted : capacity_ * 2);
  }
  void put(const char* bytes, uint32_t count) {
    // The pieces between matches are often a few bytes: no call for those.
    char* to = block_.get() + written_;
    if (count <= 16) {
      for (uint32_t i = 0; i < count; ++i) to[i] = bytes[i];
    } else {
      util_copy_bytes(to, bytes, count);
    }
    written_ += count;
  }
  // The exec point takes the block with the text.
  void handTo(QBExecPoint& result) {
    result.adoptBuffer(block_.release(), static_cast<uint32_t>(capacity_), static_cast<uint32_t>(written_));
  }

 private:
  bool grow(uint64_t capacity) {
    if (capacity > QB_MAX_ALLOCATION) capacity = QB_MAX_ALLOCATION;
    if (capacity <= capacity_) return false;
    char* grown = static_cast<char*>(engine_realloc(block_.get(), static_cast<size_t>(capacity)));
    if (grown == nullptr) return false;
    // engine_realloc gave the old block up: the grown one takes its place.
    (void)block_.release();
    block_.reset(grown);
    capacity_ = capacity;
    return true;
  }

  QBOwnedText block_;  // until handed to the result
  uint64_t capacity_ = 0;
  uint64_t written_ = 0;
};

}  // namespace

QBParseResult QBReplace::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.parseExpression(false, true, search_) == QBScanResult::kError ||
      sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kError ||
      sp.parseExpression(false, true, replacement_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_REPLACE_TEXT, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_IN) == QBScanResult::kError || !container_.parse(sp)) {
    QBparseerrors.addParse(QB_PE_REPLACE_CONTAINER, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBReplace::exec(QBExecPoint& ep) {
  // The search and replacement texts are copies of their own: evaluating what
  // follows them may change what they were read from.
  if (search_->eval(ep) == QBEvalStatus::kError || !operand_own_text(ep) || ep.length == 0) {
    QBexecerrors.addExec(QB_EE_REPLACE_SEARCH, line_, column_);
    return QBExecStatus::kError;
  }
  QBExecPoint replacement;
  replacement.settingsFrom(ep);
  if (replacement_->eval(replacement) == QBEvalStatus::kError || !operand_own_text(replacement)) {
    QBexecerrors.addExec(QB_EE_REPLACE_REPLACEMENT, line_, column_);
    return QBExecStatus::kError;
  }
  QBExecPoint container;
  container.settingsFrom(ep);
  if (!container_.read(container) || !operand_text(container)) {
    QBexecerrors.addExec(QB_EE_REPLACE_CONTAINER, line_, column_);
    return QBExecStatus::kError;
  }
  const QBString needle = ep.getString();
  const QBString with = replacement.getString();
  const QBString text = container.getString();
  const QBSubstringFinder finder(needle, ep.caseSensitive);
  uint32_t offset;
  if (!finder.find(text, 0, offset)) return QBExecStatus::kNormal;
  // A replacement no longer than what it replaces fits in the text's own length.
  ReplacedText out;
  bool ok = out.start(with.length <= needle.length ? text.length : text.length + text.length / 2);
  uint32_t at = 0;
  do {
    ok = ok && out.reserve(uint64_t{offset - at} + with.length);
    if (!ok) break;
    out.put(text.sptr + at, offset - at);
    out.put(with.sptr, with.length);
    at = offset + needle.length;
  } while (finder.find(text, at, offset));
  ok = ok && out.reserve(text.length - at);
  if (!ok) {
    QBexecerrors.addExec(QB_EE_REPLACE_STORE, line_, column_);
    return QBExecStatus::kError;
  }
  out.put(text.sptr + at, text.length - at);
  QBExecPoint result;
  result.copyFrom(ep);
  out.handTo(result);
  if (!container_.write(result)) {
    QBexecerrors.addExec(QB_EE_REPLACE_STORE, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
