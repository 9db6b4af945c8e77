// QBSwitch: the multi-way branch "switch" with "case" and "default". All cases share
// one statement list; each case records where its statements start, and a matched
// case runs on into the following cases until "break" or 'exit switch'.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/expression.h"
#include "core/values/scratchpoint.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBSwitch : public QBStatement {
 public:
  QBSwitch() = default;
  ~QBSwitch() override;
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;

  QBExpression* getExpression() const { return expression_.get(); }
  uint16_t getCaseCount() const { return case_count_; }
  uint16_t getCaseStart(uint16_t i) const { return case_starts_[i].start; }
  int16_t getDefault() const { return default_; }
  QBStatement* getStatements() const { return statements_.first(); }

 private:
  // Takes the case expression over, or leaves it with the caller when memory ran out.
  bool addCase(std::unique_ptr<QBExpression>& exp, uint16_t start);
  // The index of the statement that matches, or -1, in start; false after an execution
  // error.
  bool findStart(QBExecPoint& ep, int32_t& start);
  // The index of the first case whose text is `wanted`, else the default; false after
  // an execution error. `wanted` must not change while the cases are evaluated.
  bool matchCase(QBExecPoint& ep, const QBString& wanted, int32_t& start);
  // As matchCase for a value that is written as the plain digits of `whole`: a
  // literal or constant case is compared as a number, without formatting the value.
  bool matchWhole(QBExecPoint& ep, int64_t whole, int32_t& start);

  QBScratchPoint scratch_;  // the switch value, kept apart from the cases
  std::unique_ptr<QBExpression> expression_;  // optional: a bare switch tests for "true"
  QBExpression** cases_ = nullptr;      // owned array of owned case expressions
  // What a case is, read once when it is parsed.
  struct CaseStart {
    int64_t whole;   // when written and a plain whole number's text: that number
    uint16_t start;  // the statement index of the case
    bool written;    // a literal or constant: its text is fixed
    bool plain;      // written, and the plain digits of `whole`
  };
  CaseStart* case_starts_ = nullptr;    // owned array, one for each case
  uint32_t case_capacity_ = 0;
  uint16_t case_count_ = 0;
  int16_t default_ = -1;                // statement index of "default", -1 without one
  QBStatementList statements_;
};
