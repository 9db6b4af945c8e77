// The parse forms of the selection functions: an optional object, and the family
// form of selectedButton, with the codes each failure adds.
#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/statement.h"
#include "support/script_fixture.h"
#include "support/values.h"

namespace {

class SelectionParseTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  }
  // The codes of the parse errors, first to last; empty when the text parses.
  std::string codes(const char* text) {
    reset();
    if (parse(text) != nullptr) return "";
    return error_text(QBparseerrors);
  }
};

TEST_F(SelectionParseTest, TheObjectIsOptional) {
  for (const char* text : {"get the selectedText\n", "get the selectedText of field 1\n", "get selectedText()\n",
                           "get selectedChunk(button 2)\n", "get the selectedLoc & 1\n",
                           "get the selectedButton of family 1\n", "get the selectedButton of bg family 2 of card 3\n",
                           "get the selectedButton of cards family 1 + 1\n"}) {
    EXPECT_EQ(codes(text), "") << text;
  }
}

// Without "the" a word whose function form fails is read as a name, so the forms
// that fail are those after "the" and those that a name cannot end either.
TEST_F(SelectionParseTest, FailuresAddTheirCodes) {
  const struct {
    const char* text;
    const char* code;
  } cases[] = {
      {"get selectedText(field 1\n", "125"},
      {"get the selectedText of\n", "141"},
      {"get the selectedButton family 1\n", "123"},
      {"get the selectedButton of 1\n", "366"},
      {"get the selectedButton of family\n", "122"},
      {"get the selectedButton of family 1 of\n", "367"},
  };
  for (const auto& c : cases) {
    const std::string got = codes(c.text);
    EXPECT_NE(got.find(std::string(c.code) + ","), std::string::npos) << c.text << " " << got;
  }
}

}  // namespace
