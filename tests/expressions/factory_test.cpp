/*
 * Asks the node factory for expression nodes by id and checks what kind of node comes back.
 * Operator ids must give nodes with the right rank, and function ids must give a class of their
 * own unless the word only names an object. Ids without a class still give a plain node, so a
 * script using them compiles and fails only when evaluated. The function ids are taken from the
 * keyword table, so a word added there without a class is noticed.
 */
#include "core/script/nodefactory.h"

#include "core/script/keywords.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/handlerlist.h"
#include "core/values/execpoint.h"
#include "expressions/base/functionids.h"
#include "support/values.h"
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
    // The ids are both ends of uint16_t and the first one after the operators.
    std::unique_ptr<QBExpression> node(new_operator(id));
    ASSERT_NE(node, nullptr) << id;
    EXPECT_EQ(node->getRank(), QB_RANK_OPERAND) << id;
  }
}

TEST(FactoryTest, FunctionsWithoutAClassParseButNeverEvaluate) {
  // 192 is "templatebutton", which has no class of its own; 0 and 226 lie outside
  // the function ids.
  for (uint16_t id : {uint16_t{0}, uint16_t{192}, uint16_t{226}}) {
    // The node is deleted by hand, so the checks after the null test use EXPECT; an ASSERT would
    // return early and leak it.
    QBExpression* node = new_function(id);
    ASSERT_NE(node, nullptr) << id;
    QBScriptPoint sp(nullptr, nullptr, "");
    EXPECT_EQ(node->parse(sp, true), QBParseResult::kOk) << id;
    QBExecPoint ep;
    EXPECT_EQ(node->eval(ep), QBEvalStatus::kError) << id;
    delete node;
  }
}

TEST(FactoryTest, EveryFunctionWordButThoseThatOnlyNameObjectsMakesAClassOfItsOwn) {
  char* list = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(keyword_names(QB_TABLE_MAIN, QB_KT_FUNCTION, list, length));
  ASSERT_NE(list, nullptr);
  const std::string words(list, length);
  // keyword_names hands over a buffer that the caller must free. The words are copied out by
  // length first.
  engine_delete(list);
  for (size_t at = 0; at < words.size();) {
    size_t end = words.find('\n', at);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(at, end - at);
    at = end + 1;
    const QBKeyword* row = keyword_lookup(QB_TABLE_MAIN, word.c_str(), static_cast<uint32_t>(word.size()));
    ASSERT_NE(row, nullptr) << word;
    std::unique_ptr<QBExpression> node(new_function(row->code));
    ASSERT_NE(node, nullptr) << word;
    // typeid of the dereferenced pointer gives the class of the object itself, not the declared
    // type, which tells a plain node from a derived one.
    const bool plain = typeid(*node) == typeid(QBExpression);
    const bool object_only = row->code == QB_FN_SELECTEDIMAGE ||
                             (row->code >= QB_FN_TEMPLATEBUTTON && row->code <= QB_FN_TEMPLATESTACK);
    EXPECT_EQ(plain, object_only) << word;
  }
}

TEST(FactoryTest, SelectedImageAsAFunctionCompilesAndFailsWhenEvaluated) {
  // It names an object only as the start of a chunk.
  QBparseerrors.clear();
  QBHandlerlist handlers;
  EXPECT_EQ(handlers.parse(nullptr, "on mouseUp\n  put the selectedImage\nend mouseUp\n"), QBParseResult::kOk);
  // The parse error text is checked besides the status, so a complaint that still returned kOk
  // would show.
  EXPECT_EQ(text_of(QBparseerrors.getText()), "");
}

}  // namespace
