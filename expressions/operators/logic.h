// The logical operators "and", "or" and the prefix "not" ("no"). A value counts as
// true only when it is the text "true" in any case. "and" and "or" evaluate their
// right operand only when the left one does not decide the result.
#pragma once

#include "core/script/expression.h"
#include "core/values/scratchpoint.h"

class QBNot final : public QBOperator {
 public:
  QBNot() { setRank(QB_RANK_UNARY); }
  QBEvalStatus eval(QBExecPoint& ep) override;
};

class QBAnd final : public QBOperator {
 public:
  QBAnd() { setRank(QB_RANK_AND); }
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBScratchPoint scratch_;  // the right operand's value beside the left one
};

class QBOr final : public QBOperator {
 public:
  QBOr() { setRank(QB_RANK_OR); }
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBScratchPoint scratch_;  // the right operand's value beside the left one
};
