// The change of tool: which values name which tool, and what a change announces.
#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "objects/stack/globals.h"
#include "objects/stack/tool.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

// Chains root, stack and card as owners and makes the card the object of the ep, so a "newTool"
// message is recorded in the card's calls. The error list is global and is cleared on both sides
// of a test, since failed choices write to it.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override { QBexecerrors.clear(); }
  void TearDown() override { QBexecerrors.clear(); }

  // Chooses the tool by the text; the tool number afterwards, or -1 after a failure.
  int choose(const char* text) {
    QBExecPoint ep;
    ep.object = &card_;
    EXPECT_TRUE(ep.copyString(text, static_cast<uint32_t>(std::string(text).size())));
    // A tool number of 0 leaves the choice to the text. The 3 and 4 are the position that comes
    // back in an error, as in "61,3,4,xyz".
    if (!util_set_tool(ep, 0, 3, 4)) return -1;
    EXPECT_EQ(std::string(ep.text, ep.length), util_tool_name(QBtool));
    return QBtool;
  }
  uint32_t newToolCalls() const {
    uint32_t count = 0;
    for (const QBTestObject::Call& c : card_.calls) count += c.name == "newTool" ? 1 : 0;
    return count;
  }

  QBTestObject root_{QB_TYPE_CONTROL, "control", nullptr, 100, "root"};
  QBTestObject stack_{QB_TYPE_STACK, "stack", &root_, 1, "s"};
  QBTestObject card_{QB_TYPE_CARD, "card", &stack_, 2, "c"};
};

TEST_F(ToolTest, ATextChoosesByItsFirstThreeLetters) {
  struct Case {
    const char* text;
    int tool;
  };
  // Letters are compared with case, and fewer than three name nothing. A number must be whole and
  // from 1 to 25. "und" is refused although "undefined" is what util_tool_name gives for a number
  // outside the tools.
  const Case cases[] = {
      {"bro", 1},       {"browse", 1},  {"browse tool", 1}, {"pointer", 16},  {"rou", 20},
      {"reg", 19},      {"rec", 18},    {"poly", 17},       {"spray can", 24}, {"16", 16},
      {"25", 25},       {"Browse", -1}, {"br", -1},         {"", -1},          {"xyz", -1},
      {"0", -1},        {"26", -1},     {"1.5", -1},        {"und", -1},
  };
  for (const Case& c : cases) {
    QBtool = QB_TOOL_BROWSE;
    QBexecerrors.clear();
    EXPECT_EQ(choose(c.text), c.tool) << c.text;
    if (c.tool == -1) {
      // An empty text adds no third part to the error, not even a comma.
      const std::string token = *c.text == '\0' ? "" : "," + std::string(c.text);
      EXPECT_EQ(error_text(QBexecerrors), "61,3,4" + token) << c.text;
      EXPECT_EQ(QBtool, QB_TOOL_BROWSE) << c.text;
    }
  }
}

TEST_F(ToolTest, ANumberChoosesDirectly) {
  QBExecPoint ep;
  ASSERT_TRUE(util_set_tool(ep, 20, 1, 1));
  EXPECT_EQ(QBtool, 20);
  EXPECT_EQ(QBprevioustool, QB_TOOL_BROWSE);
  EXPECT_EQ(std::string(ep.text, ep.length), "rounded rectangle");
  EXPECT_STREQ(util_tool_name(0), "undefined");
  EXPECT_STREQ(util_tool_name(QB_TOOL_COUNT), "undefined");
}

TEST_F(ToolTest, OnlyAChangeSendsNewTool) {
  EXPECT_EQ(choose("browse"), 1);
  EXPECT_EQ(newToolCalls(), 0u);
  EXPECT_EQ(choose("pointer"), 16);
  ASSERT_EQ(newToolCalls(), 1u);
  EXPECT_EQ(card_.calls.back().params, 1u);
  EXPECT_EQ(QBprevioustool, QB_TOOL_BROWSE);
  EXPECT_EQ(choose("poi"), 16);
  EXPECT_EQ(newToolCalls(), 1u);
  // Choosing the same tool again sends nothing but still records the previous tool, which is now
  // the pointer itself.
  EXPECT_EQ(QBprevioustool, 16);
}

}  // namespace
