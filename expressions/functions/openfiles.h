// The lists of what the engine has open: openFiles(), openProcesses() and
// openProcessIds(), one a line.
#pragma once

#include "expressions/functions/function.h"

class QBOpenfiles final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };

// The processes by name, or by process id.
class QBOpenprocesses final : public QBFunction {
 public:
  explicit QBOpenprocesses(bool ids) : ids_(ids) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  bool ids_;
};
