// The statement factory: every command word makes a statement class of its own, and a
// word without one is a parse error naming it.
#include "core/script/nodefactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/statement.h"
#include "support/script_fixture.h"
#include "support/values.h"

namespace {

using StatementFactoryTest = ScriptFixture;

TEST_F(StatementFactoryTest, NoCommandWordMakesThePlainStatement) {
  char* list = nullptr;
  uint32_t length = 0;
  // keyword_names hands over a block that the caller owns, so the words are copied into a
  // std::string by length and the block is freed with engine_delete before the loop.
  ASSERT_TRUE(keyword_names(QB_TABLE_COMMAND, QB_KT_COMMAND, list, length));
  ASSERT_NE(list, nullptr);
  const std::string words(list, length);
  engine_delete(list);
  size_t at = 0;
  while (at < words.size()) {
    size_t end = words.find('\n', at);
    // The last word may have no newline after it. For "ab\ncd" the first end is 2 and at becomes
    // 3; the second find gives npos, so end is 5, at becomes 6 and the loop stops.
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(at, end - at);
    at = end + 1;
    const QBKeyword* row = keyword_lookup(QB_TABLE_COMMAND, word.c_str(), static_cast<uint32_t>(word.size()));
    ASSERT_NE(row, nullptr) << word;
    std::unique_ptr<QBStatement> made(new_statement(row->code));
    ASSERT_NE(made, nullptr) << word;
    // typeid compares the dynamic type exactly; a dynamic_cast to QBStatement would succeed for
    // each subclass too and prove nothing.
    EXPECT_NE(typeid(*made), typeid(QBStatement)) << word;
  }
}

TEST_F(StatementFactoryTest, IdsWithoutAWordMakeThePlainStatement) {
  for (uint16_t id : {uint16_t{0}, uint16_t{QB_CMD_REDO + 1}, uint16_t{QB_CMD_TOPLEVEL + 1}, uint16_t{QB_CMD_WRITE + 1}}) {
    std::unique_ptr<QBStatement> made(new_statement(id));
    ASSERT_NE(made, nullptr) << id;
    EXPECT_EQ(typeid(*made), typeid(QBStatement)) << id;
  }
}

}  // namespace
