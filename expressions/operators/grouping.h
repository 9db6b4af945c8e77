// The parenthesis: its value is that of the expression inside.
#pragma once

#include "core/script/expression.h"

class QBGrouping final : public QBOperator {
 public:
  // Open until the parser reaches its ")" and ranks it as an operand.
  QBGrouping() { setRank(QB_RANK_OPEN_PAREN); }
  QBEvalStatus eval(QBExecPoint& ep) override;
};
