// "close": closes an open file or driver, or the pipes of a child process, by name.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBClose : public QBStatement {
 public:
  QBClose() = default;
  // 1, or 0 after parse error 52 (nothing after close, or no stream word) or 51 (the
  // name).
  int parse(QBScriptPoint& sp) override;
  // QB_EXEC_NORMAL (the result "file is not open" when no file has the name), or
  // QB_EXEC_ERROR after execution error 107 (the name).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBStatement> socket_;  // the socket form (commands/socket.h)
  uint32_t kind_ = 0;
};
