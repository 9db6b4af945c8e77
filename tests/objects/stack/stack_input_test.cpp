// The keys that reach a stack when no control of its card took them: the arrows go
// from card to card, Return presses the default button, and a letter presses the
// button whose mnemonic it is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/button/button.h"
#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/globals.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

constexpr uint32_t kLeft = 0xff51;
constexpr uint32_t kUp = 0xff52;
constexpr uint32_t kRight = 0xff53;
constexpr uint32_t kDown = 0xff54;
constexpr uint32_t kReturn = 0xff0d;
constexpr uint16_t kPropertyMnemonic = 388;
constexpr uint16_t kPropertyDefault = 394;

QBEvalStatus set(QBObject& object, uint16_t property, const char* text) {
  QBExecPoint ep;
  ep.copyString(text, static_cast<uint32_t>(strlen(text)));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

class StackInputTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    QBdefaultstack = stack_;
  }
  void TearDown() override {
    QBmodifierstate = 0;
    ThreeCardStackFixture::TearDown();
  }
  // A button on the first card whose mouseUp notes its name in gHeard.
  QBButton* button(const char* name) {
    auto* made = new QBButton;
    made->setName(name);
    made->setId(stack_->newObjectId());
    stack_->addControl(made);
    c1_->addControl(made);
    made->open();
    scripts_.push_back("on mouseUp\nglobal gHeard\nput the short name of me & \";\" after gHeard\nend mouseUp\n");
    EXPECT_TRUE(made->setScript(scripts_.back().c_str()));
    return made;
  }
  static std::string heard() {
    for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
      if (text_of(v->getName()) == "gHeard") return value_of(v);
    }
    return std::string();
  }
  std::vector<std::string> scripts_;
};

TEST_F(StackInputTest, ArrowsGoFromCardToCard) {
  struct Case {
    uint32_t key;
    uint8_t modifiers;
    const char* after;
  };
  // From the first card of three.
  const Case cases[] = {
      {kRight, 0, "c2"}, {kRight, QB_MOD_CONTROL, "c3"}, {kLeft, 0, "c2"},
      {kLeft, QB_MOD_CONTROL, "c1"}, {kLeft, 0, "c3"},  // previous wraps around
  };
  for (const Case& c : cases) {
    QBmodifierstate = c.modifiers;
    EXPECT_TRUE(stack_->keyDown("", c.key));
    EXPECT_STREQ(stack_->getCurrentCard()->getName(), c.after) << std::hex << c.key;
  }
  QBmodifierstate = 0;
  // Up goes back to the card visited before, Down forth again.
  EXPECT_TRUE(stack_->keyDown("", kUp));
  EXPECT_STREQ(stack_->getCurrentCard()->getName(), "c1");
  EXPECT_TRUE(stack_->keyDown("", kDown));
  EXPECT_STREQ(stack_->getCurrentCard()->getName(), "c3");
  // Without navigationArrows the arrows are not the stack's.
  QBnavigationarrows = false;
  EXPECT_FALSE(stack_->keyDown("", kRight));
  EXPECT_STREQ(stack_->getCurrentCard()->getName(), "c3");
}

TEST_F(StackInputTest, ArrowsDoNotNavigateAMenuStack) {
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_POPUP));
  EXPECT_FALSE(stack_->keyDown("", kRight));
  EXPECT_STREQ(stack_->getCurrentCard()->getName(), "c1");
}

TEST_F(StackInputTest, ReturnPressesTheDefaultButton) {
  QBButton* ok = button("OK");
  button("Cancel");
  EXPECT_FALSE(stack_->keyDown("", kReturn));
  ASSERT_EQ(set(*ok, kPropertyDefault, "true"), QBEvalStatus::kOk);
  EXPECT_TRUE(stack_->keyDown("", kReturn));
  // With a modifier Return is not the default button's.
  QBmodifierstate = QB_MOD_CONTROL;
  EXPECT_FALSE(stack_->keyDown("", kReturn));
  EXPECT_EQ(heard(), "OK;");
}

TEST_F(StackInputTest, ALetterPressesTheVisibleEnabledButtonOfItsMnemonic) {
  QBButton* first = button("Open");
  QBButton* second = button("Print");
  ASSERT_EQ(set(*first, kPropertyMnemonic, "2"), QBEvalStatus::kOk);  // "p" of Open
  ASSERT_EQ(set(*second, kPropertyMnemonic, "1"), QBEvalStatus::kOk);  // "P" of Print
  EXPECT_TRUE(stack_->keyDown("P", 'P'));
  first->setFlag(true, QB_FLAG_DISABLED);
  EXPECT_TRUE(stack_->keyDown("p", 'p'));
  second->setFlag(false, QB_FLAG_VISIBLE);
  EXPECT_FALSE(stack_->keyDown("p", 'p'));
  EXPECT_FALSE(stack_->keyDown("q", 'q'));
  EXPECT_EQ(heard(), "Open;Print;");
}

}  // namespace
