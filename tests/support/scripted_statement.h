// A statement whose exec runs a test's lambda: tests attach it to parsed statement
// lists to see which statements run, with which values, and to return any status.
#pragma once

#include <functional>

#include "core/script/statement.h"

class QBScriptedStatement : public QBStatement {
 public:
  using Action = std::function<QBExecStatus(QBExecPoint&)>;
  explicit QBScriptedStatement(Action action) : action_(std::move(action)) {}
  QBExecStatus exec(QBExecPoint& ep) override {
    ++runs;
    return action_(ep);
  }

  int runs = 0;

 private:
  Action action_;
};

// Appends `statement` (owned by the list from then on) after the last statement of
// the list that starts at `first`, which must not be empty.
inline void append_statement(QBStatement* first, QBStatement* statement) {
  while (first->getNext() != nullptr) first = first->getNext();
  first->setNext(statement);
}
