// "quit": asks the default stack ("shutDownRequest"; a handler that takes it keeps
// everything running), tells it "shutDown", and makes the engine quit with the
// given exit status: every running handler ends and the main loop stops.
#pragma once

#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBQuit : public QBStatement {
 public:
  QBQuit() = default;
  // An optional exit status; a text that is no expression is left for the caller. 1.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal: refused by a "shutDownRequest" handler, or quitting.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> status_;  // the exit status, or null
};
