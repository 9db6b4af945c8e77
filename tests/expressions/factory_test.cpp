#include "expressions/factory.h"

#include <gtest/gtest.h>

#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/script/scriptpoint.h"

namespace {

TEST(FactoryTest, OperatorsGetTheirRanks) {
  const int32_t ranks[] = {
      QB_RANK_OPERAND,                                          // 0: no operator
      QB_RANK_OPEN_PAREN,                                       // (
      QB_RANK_UNARY,    QB_RANK_UNARY,                          // not, bitnot
      QB_RANK_POWER,    QB_RANK_RELATION,                       // ^, there
      QB_RANK_MULTIPLY, QB_RANK_MULTIPLY, QB_RANK_MULTIPLY, QB_RANK_MULTIPLY,  // * / div mod
      QB_RANK_ADD,      QB_RANK_ADD,                            // + -
      QB_RANK_CONCAT,   QB_RANK_CONCAT,                         // & &&
      QB_RANK_RELATION, QB_RANK_RELATION, QB_RANK_RELATION, QB_RANK_RELATION,  // < <= >= >
      QB_RANK_RELATION,                                         // contains
      QB_RANK_EQUALITY, QB_RANK_EQUALITY, QB_RANK_EQUALITY,     // <> = is
      QB_RANK_BITAND,   QB_RANK_BITXOR,   QB_RANK_BITOR,        // bitand bitxor bitor
      QB_RANK_AND,      QB_RANK_OR,                             // and or
      QB_RANK_OPERAND,                                          // 27: past the table
  };
  for (uint16_t id = 0; id < sizeof ranks / sizeof ranks[0]; ++id) {
    QBExpression* node = new_operator(id);
    ASSERT_NE(node, nullptr) << id;
    EXPECT_EQ(node->getRank(), ranks[id]) << "operator id " << id;
    delete node;
  }
  QBExpression* far = new_operator(UINT16_MAX);
  ASSERT_NE(far, nullptr);
  EXPECT_EQ(far->getRank(), QB_RANK_OPERAND);
  delete far;
}

TEST(FactoryTest, FunctionsWithoutAClassParseButNeverEvaluate) {
  // 192 is "templatebutton", which has no class of its own; 0 and 226 lie outside
  // the function ids.
  for (uint16_t id : {uint16_t{0}, uint16_t{192}, uint16_t{226}}) {
    QBExpression* node = new_function(id);
    ASSERT_NE(node, nullptr) << id;
    QBScriptPoint sp(nullptr, nullptr, "");
    EXPECT_EQ(node->parse(sp, true), QB_PARSE_OK) << id;
    QBExecPoint ep;
    EXPECT_EQ(node->eval(ep), 0) << id;
    delete node;
  }
}

}  // namespace
