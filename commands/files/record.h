// "record": records sound into a file. Recording needs QuickTime, which these builds
// do not have, so the command says so in the result.
#pragma once

#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBRecord : public QBStatement {
 public:
  // "record" ["sound"] ["file"] FILE. Parse error 313 without a file name.
  QBParseResult parse(QBScriptPoint& sp) override;
  // The result "could not initialize quicktime"; QBExecStatus::kError after execution
  // error 205 (file access is disabled) or 479 (the file name).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> file_;
};
