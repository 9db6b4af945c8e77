// "write": writes text or binary numbers to an open file or driver, to the input of
// a child process, or to the standard output or error.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;
struct QBStream;

class QBWrite : public QBStatement {
 public:
  QBWrite() = default;
  // 1, or 0 after parse error 453 (the data), 456 (no "to"), 457 (nothing after it),
  // 455 (no stream word that can be written), 454 (the name) or 452 (the position).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal with the result "error writing file", "error seeking in file", a
  // file that is not open for writing, or empty; QBExecStatus::kError after execution error
  // 625 (an expression) or 221 (a piece of a binary write that is no number; the
  // pieces before it are written and the result is "error writing file") or 537 (a
  // wait for a child to read its input was interrupted).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // Writes the evaluated data to the stream; a process's data ends before the
  // end-of-file character, which then closes its input.
  QBExecStatus writeData(QBExecPoint& ep, QBStream* stream, bool text, bool process);
  QBExecStatus writeProcess(QBExecPoint& ep, uint16_t index);

  std::unique_ptr<QBExpression> data_;
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBExpression> position_;
  std::unique_ptr<QBStatement> socket_;  // the socket form (commands/socket.h)
  uint32_t kind_ = 0;
  uint32_t unit_ = 1;  // characters
  bool written_ = false;  // the last writeData reached the stream
};
