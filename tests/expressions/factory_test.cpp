#include "core/script/nodefactory.h"

#include "core/script/keywords.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/script/scriptpoint.h"

namespace {

// The ranks themselves are checked where the table is built.
TEST(FactoryTest, OperatorNodesCarryTheirRank) {
  std::unique_ptr<QBExpression> times(new_operator(QB_OP_TIMES));
  ASSERT_NE(times, nullptr);
  EXPECT_EQ(times->getRank(), QB_RANK_MULTIPLY);
  // Ids outside the operators make the plain node with the operand rank.
  for (uint16_t id : {uint16_t{0}, uint16_t{QB_OP_LAST + 1}, uint16_t{UINT16_MAX}}) {
    std::unique_ptr<QBExpression> node(new_operator(id));
    ASSERT_NE(node, nullptr) << id;
    EXPECT_EQ(node->getRank(), QB_RANK_OPERAND) << id;
  }
}

TEST(FactoryTest, FunctionsWithoutAClassParseButNeverEvaluate) {
  // 192 is "templatebutton", which has no class of its own; 0 and 226 lie outside
  // the function ids.
  for (uint16_t id : {uint16_t{0}, uint16_t{192}, uint16_t{226}}) {
    QBExpression* node = new_function(id);
    ASSERT_NE(node, nullptr) << id;
    QBScriptPoint sp(nullptr, nullptr, "");
    EXPECT_EQ(node->parse(sp, true), QBParseResult::kOk) << id;
    QBExecPoint ep;
    EXPECT_EQ(node->eval(ep), QBEvalStatus::kError) << id;
    delete node;
  }
}

}  // namespace
