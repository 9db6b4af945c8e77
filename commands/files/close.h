// "close": closes an open file or driver, or the pipes of a child process, by name,
// or a stack ("close stack \"x\"", and "close card window" for the default stack);
// "close printing" has no print job to end.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBClose : public QBStatement {
 public:
  QBClose() = default;
  // 1, or 0 after parse error 52 (nothing after close), 51 (the name) or 50 (the
  // stack).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (the result "file is not open" when no file has the name), or
  // QBExecStatus::kError after execution error 107 (the name) or 108 (no stack to close).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBParseResult parseStack(QBScriptPoint& sp);
  // Closes the stack (the default stack when none is named), which may then be
  // queued for deletion.
  QBExecStatus execStack(QBExecPoint& ep);

  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBChunk> stack_;       // the stack form's stack, or null: the default
  bool stack_form_ = false;
  std::unique_ptr<QBStatement> socket_;  // the socket form (commands/socket.h)
  uint32_t kind_ = 0;
};
