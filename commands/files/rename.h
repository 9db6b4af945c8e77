// "rename": gives a file or a folder a new name, which no file may have yet.
#pragma once

#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBRename : public QBStatement {
 public:
  // "rename" ["file"] ["folder"] OLD ["to"] NEW. 1, or 0 after parse error 317.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal with the result empty, or "can't rename file"; QBExecStatus::kError after
  // execution error 205 (file access is disabled), 485 (the old name) or 486.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> from_;
  std::unique_ptr<QBExpression> to_;
};
