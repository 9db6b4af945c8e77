// "read": reads from an open file or driver, or from the standard input, into "it":
// a number of lines, items, words, characters or binary values, or up to a delimiter,
// within an optional time.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

class QBRead : public QBStatement {
 public:
  // The forms: the codes of the repeat table.
  enum Form : uint32_t { kFor = 2, kUntil = 5 };

  QBRead() = default;
  // Declares "it". 1, or 0 after parse error 310 (no "from"), 312 (nothing after
  // it), 308 (no stream word that can be read), 307 (the name), 304 (the position),
  // 309 (no "for" or "until"), 311 (another word there), 305 (the count or
  // delimiter) or 448 (the time).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal with the result "eof", "timed out", "error reading file", a
  // stream that is not open, or empty; QBExecStatus::kError after execution error 367 (the
  // name), 470 (the position), 472 or 474 (the time), 475 (the delimiter), 477 (the
  // count) or 469 (the wait was interrupted).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBExpression> position_;
  std::unique_ptr<QBExpression> amount_;  // the count or the delimiter; null: none given
  std::unique_ptr<QBExpression> time_;
  std::unique_ptr<QBVarRef> it_;
  std::unique_ptr<QBStatement> socket_;  // the socket form (commands/socket.h)
  // A file name written in the script, looked up only when the open-files table
  // changed since the last read found it.
  QBString fileName_;
  bool nameWritten_ = false;
  bool found_ = false;
  uint16_t foundIndex_ = 0;
  uint64_t foundStamp_ = 0;
  // A count written in the script.
  double writtenCount_ = 0;
  bool countWritten_ = false;
  uint32_t kind_ = 0;
  uint32_t form_ = kFor;
  uint32_t unit_ = 1;  // characters
  QBTimeUnit timeUnit_ = QB_UNIT_TICKS;
};
