// The reset command: its words and parse errors, the cursors, the painting settings,
// and the template objects it replaces with fresh ones.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/values/reset.h"
#include "core/base/error.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/keywords.h"
#include "core/script/nodefactory.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/templates.h"
#include "support/card_script.h"
#include "support/script_fixture.h"

namespace {

// Stands in for the screen and counts the resetCursors calls, so a test can tell that the command
// reached the display.
class CursorDisplay : public QBDisplay {
 public:
  void resetCursors() override { ++resets; }
  int resets = 0;
};

// TearDown deletes the templates while QBscreen is still set, and only then clears it. It does so
// after each test, including those that made no templates or have already deleted them, so
// templates_delete must accept being called with none present.
class ResetTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    QBscreen = &display_;
  }
  void TearDown() override {
    templates_delete();
    QBscreen = nullptr;
    ScriptFixture::TearDown();
  }

  std::string call(const std::string& body) { return card_script_.call(body); }

  CursorDisplay display_;
  QBCardScript card_script_{QBCardScript::kErrorCodes};
};

TEST_F(ResetTest, TheFactoryMakesIt) {
  std::unique_ptr<QBStatement> made(new_statement(QB_CMD_RESET));
  EXPECT_NE(dynamic_cast<QBReset*>(made.get()), nullptr);
}

TEST_F(ResetTest, ParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  // Code 33 means that no word follows, and "the" alone counts as none. Code 348 means that
  // something follows but is not a reset word: the singular "cursor", a quoted "paint" and a
  // plural template name all fail.
  expectParseErrors({
      {"reset", "33"},
      {"reset the", "33"},
      {"reset cursor", "348"},
      {"reset \"paint\"", "348"},
      {"reset 3", "348"},
      {"reset the templateButtons", "348"},
  });
}

TEST_F(ResetTest, CursorsAndPrinting) {
  EXPECT_EQ(call("  reset cursors\n  reset the cursors\n  reset printing\n  return 1\n"), "1");
  // Two cursor resets are counted, with and without "the"; reset printing does not touch the
  // cursors.
  EXPECT_EQ(display_.resets, 2);
  QBscreen = nullptr;
  // With no screen the command must do nothing and let the script run on to its return.
  EXPECT_EQ(call("  reset cursors\n  return 1\n"), "1");
}

TEST_F(ResetTest, PaintSettingsGoBackToTheirDefaults) {
  // && puts one space between values, and an empty value still gets its space. This explains the
  // double space and the trailing one in the expected texts: both patterns are empty there.
  const std::string read =
      "  return the gridSize && the lineSize && the multiSpace && the polySides && the slices && the centered && "
      "the filled && the grid && the multiple && the roundEnds && the penColor && the penPattern && "
      "the brushColor && the brushPattern\n";
  const std::string changed =
      "  set the gridSize to 3\n  set the lineSize to 5\n  set the multiSpace to 6\n  set the polySides to 3\n"
      "  set the slices to 9\n  set the centered to true\n  set the filled to true\n  set the grid to true\n"
      "  set the multiple to true\n  set the roundEnds to true\n  set the penColor to \"red\"\n"
      "  set the brushColor to \"blue\"\n";
  // Setting a colour empties the pattern that goes with it, so "red" and "blue" are each followed
  // by nothing.
  EXPECT_EQ(call(changed + read), "3 5 6 3 9 true true true true true red  blue ");
  EXPECT_EQ(call("  reset paint\n" + read), "8 1 1 4 16 false false false false false 0,0,0  255,255,255 ");
}

TEST_F(ResetTest, StartUpPatternsAreLetGo) {
  // This read has to come first, because reset paint empties both patterns and leaves only the "/"
  // in the next result.
  EXPECT_EQ(call("  return the penPattern && the brushPattern\n"), "136 136");
  EXPECT_EQ(call("  reset paint\n  return the penPattern & \"/\" & the brushPattern\n"), "/");
}

struct TemplateCase {
  const char* word;  // the reset word, also the object's function word
  uint16_t type;
};

// The templates whose type is checked through templates_of. The player, audio clip and video clip
// are not listed and have tests of their own further down.
constexpr TemplateCase kBuiltTemplates[] = {
    {"templateStack", QB_TYPE_STACK},        {"templateCard", QB_TYPE_CARD},
    {"templateGroup", QB_TYPE_GROUP},        {"templateButton", QB_TYPE_BUTTON},
    {"templateField", QB_TYPE_FIELD},        {"templateScrollbar", QB_TYPE_SCROLLBAR},
    {"templateGraphic", QB_TYPE_GRAPHIC},    {"templateImage", QB_TYPE_IMAGE},
    {"templateEPS", QB_TYPE_EPS},
};
constexpr size_t kBuiltCount = sizeof kBuiltTemplates / sizeof kBuiltTemplates[0];

QBObject* template_of(uint16_t type) { return templates_of(type); }

TEST_F(ResetTest, StartUpMakesTheTemplatesOnce) {
  ASSERT_TRUE(templates_create());
  QBObject* made[kBuiltCount];
  for (size_t i = 0; i < kBuiltCount; ++i) {
    made[i] = template_of(kBuiltTemplates[i].type);
    ASSERT_NE(made[i], nullptr);
    EXPECT_EQ(made[i]->getType(), kBuiltTemplates[i].type);
  }
  // A second call must keep the objects already made, so the pointers are compared and not just
  // the types. New objects would drop any settings a script had given the templates.
  ASSERT_TRUE(templates_create());
  for (size_t i = 0; i < kBuiltCount; ++i) EXPECT_EQ(template_of(kBuiltTemplates[i].type), made[i]);
  templates_delete();
  for (const TemplateCase& c : kBuiltTemplates) EXPECT_EQ(template_of(c.type), nullptr);
}

TEST_F(ResetTest, ATemplateIsAnObjectScriptsReachAndResetRenews) {
  ASSERT_TRUE(templates_create());
  for (const TemplateCase& c : kBuiltTemplates) {
    const std::string word = c.word;
    // The default name is read before the template is renamed, so the test need not know it and
    // can still tell that reset brought it back.
    const std::string fresh = call("  return the short name of " + word + "\n");
    EXPECT_EQ(call("  set the name of the " + word + " to \"Plan\"\n  return the short name of " + word + "\n"),
              "Plan")
        << word;
    // Reads the name through the function form with "()", so both ways of reaching a template are
    // covered.
    EXPECT_EQ(call("  reset the " + word + "\n  return the short name of " + word + "()\n"), fresh) << word;
    ASSERT_NE(template_of(c.type), nullptr);
    EXPECT_EQ(template_of(c.type)->getType(), c.type);
  }
}

TEST_F(ResetTest, TemplatesNotMadeYetAreNoObjects) {
  // templates_create is not called here, so naming a template must give error 92 and not a crash
  // or an empty name.
  EXPECT_EQ(call("  return the short name of templateCard\n").rfind("<error |92,", 0), 0u);
}

TEST_F(ResetTest, TemplatePlayerIsMadeAgain) {
  ASSERT_TRUE(templates_create());
  // 1 is the rate of a fresh player; getting 3 would mean that reset had kept the old object's
  // setting.
  EXPECT_EQ(call("  set the playRate of templatePlayer to 3\n  reset templatePlayer\n  return the playRate of templatePlayer\n"), "1");
}

TEST_F(ResetTest, TemplateAudioClipIsMadeAgain) {
  ASSERT_TRUE(templates_create());
  EXPECT_EQ(call("  set the playDestination of templateAudioClip to \"external\"\n  reset templateAudioClip\n"
                 "  return the playDestination of templateAudioClip\n"),
            "internal");
}

TEST_F(ResetTest, TemplateVideoClipIsMadeAgain) {
  ASSERT_TRUE(templates_create());
  // As with the player, the scale of 3 must go and the default of 1 return.
  EXPECT_EQ(call("  set the scale of templateVideoClip to 3\n  reset templateVideoClip\n  return the scale of templateVideoClip\n"), "1");
}

}  // namespace
