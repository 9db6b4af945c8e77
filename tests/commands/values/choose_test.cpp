// The choose command: the tool words and expressions it takes, its errors, and the
// "newTool" message a change of tool sends to the handler's object.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/values/choose.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/nodefactory.h"
#include "core/values/variable.h"
#include "objects/stack/globals.h"
#include "support/card_script.h"
#include "support/script_fixture.h"

namespace {

// QBresult points into card_script_ only while a test runs. TearDown sets it to null before the
// base class cleans up, so the global never outlives the variable it names.
class ChooseTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    QBresult = &card_script_.result;
  }
  void TearDown() override {
    QBresult = nullptr;
    ScriptFixture::TearDown();
  }


  std::string call(const std::string& body, const std::string& handlers = "") {
    return card_script_.call(body, handlers);
  }

  QBCardScript card_script_{QBCardScript::kErrorText};
};

TEST_F(ChooseTest, TheFactoryMakesIt) {
  std::unique_ptr<QBStatement> made(new_statement(QB_CMD_CHOOSE));
  EXPECT_NE(dynamic_cast<QBChoose*>(made.get()), nullptr);
}

TEST_F(ChooseTest, ToolWordsAndExpressions) {
  struct Case {
    const char* statement;
    const char* tool;
  };
  // Expressions work by text or by number: "field" & " tool" joins to "field tool", and 8 + 1
  // gives 9, which selects the graphic tool.
  const Case cases[] = {
      {"choose browse tool", "browse tool"},
      {"choose the pointer tool", "pointer tool"},
      {"choose round rect", "rounded rectangle tool"},
      {"choose the spray can tool", "spray tool"},
      {"choose regular polygon tool", "regular polygon tool"},
      {"choose eye", "dropper tool"},
      {"choose \"field\" & \" tool\"", "field tool"},
      {"choose 8 + 1", "graphic tool"},
  };
  for (const Case& c : cases) {
    // Each script chooses browse first, so the tool left by the previous case cannot pass for this
    // one's answer.
    EXPECT_EQ(call("  choose browse\n  " + std::string(c.statement) + "\n  return the tool\n"), c.tool)
        << c.statement;
  }
}

TEST_F(ChooseTest, TheToolProperty) {
  EXPECT_EQ(call("  return the tool\n"), "browse tool");
  EXPECT_EQ(call("  set the tool to \"lasso tool\"\n  return the tool\n"), "lasso tool");
  // rfind with position 0 matches only at the start, so this checks a prefix and leaves the rest
  // of the error text open.
  EXPECT_EQ(call("  set the tool to \"Lasso\"\n").rfind("<error |61,2,3,Lasso\n534,", 0), 0u);
  // The failed set keeps the lasso that the call before it chose.
  EXPECT_EQ(QBtool, 12);
}

TEST_F(ChooseTest, Errors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  expectParseErrors({{"choose", "33"}, {"choose the", "33"}, {"choose )", "32"}});
  // Parsing alone must leave the execution errors empty.
  EXPECT_EQ(last_error_code(QBexecerrors), "");
  reset();
  EXPECT_EQ(call("  choose 1 + \"x\"\n").rfind("<error |618,2,10,x\n394,2,10,x\n60,2,1\n", 0), 0u);
  EXPECT_EQ(call("  choose \"br\"\n").rfind("<error |61,2,1,br\n", 0), 0u);
  EXPECT_EQ(QBtool, QB_TOOL_BROWSE);
}

TEST_F(ChooseTest, NewToolGoesToTheHandlersObjectWithTheName) {
  const std::string handlers = "on newTool which\n  global g\n  put which & \";\" after g\nend newTool\n";
  // Only a real change sends the message. The first browse changes nothing, pointer adds
  // "pointer;", "pointer tool" is the same tool again, "rounded" adds the full name "rounded
  // rectangle;" and the last browse adds "browse;". This relies on browse being the tool at the
  // start.
  EXPECT_EQ(call("  global g\n  put empty into g\n  choose browse\n  choose pointer\n  choose pointer tool\n"
                 "  set the tool to \"rounded\"\n  choose browse\n  return g\n",
                 handlers),
            "pointer;rounded rectangle;browse;");
}

}  // namespace
