// A card's input as the window events bring it: a release that came while the
// mouseDown handlers ran, a double click selecting a word of a field, the idle
// ticks of the bare card, and the undo list that deleting controls fills.
#include <gtest/gtest.h>

#include <string>

#include "controls/field/field.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/values/variable.h"
#include "objects/stack/globals.h"
#include "objects/stack/undo.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

class CardInputTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    QBdefaultstack = stack_;
  }
  void TearDown() override {
    QBbuttonstate = 0;
    QBmodifierstate = 0;
    QBlockmessages = false;
    ThreeCardStackFixture::TearDown();
  }
  void script(QBObject& object, const std::string& handlers) {
    script_ = handlers;
    ASSERT_TRUE(object.setScript(script_.c_str()));
    ASSERT_TRUE(object.compileScript(false));
  }
  static std::string heard() {
    for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
      if (text_of(v->getName()) == "gHeard") return value_of(v);
    }
    return std::string();
  }
  std::string script_;
};

constexpr char kLogger[] =
    "on mouseDown b\nglobal gHeard\nput \"down\" && b & \";\" after gHeard\nend mouseDown\n"
    "on mouseUp b\nglobal gHeard\nput \"up\" && b & \";\" after gHeard\nend mouseUp\n"
    "on mouseDoubleDown b\nglobal gHeard\nput \"double\" && b & \";\" after gHeard\nend mouseDoubleDown\n"
    "on mouseStillDown\nglobal gHeard\nput \"still;\" after gHeard\nend mouseStillDown\n"
    "on idle\nglobal gHeard\nput \"idle;\" after gHeard\nend idle\n";

TEST_F(CardInputTest, PressesOnTheBareCardCarryTheirButton) {
  script(*c1_, kLogger);
  QBCard* card = stack_->getCurrentCard();
  ASSERT_EQ(card, c1_);
  QBmousex = 100;
  QBmousey = 100;
  card->mouseMove(100, 100);
  // Held down: the release comes as its own event and sends "mouseUp".
  QBbuttonstate = 1;
  EXPECT_TRUE(card->mouseDown(1));
  QBbuttonstate = 0;
  EXPECT_TRUE(card->mouseUp(1));
  // Released while the handlers ran: the release is delivered with messages locked.
  EXPECT_TRUE(card->mouseDown(1));
  EXPECT_FALSE(QBlockmessages);
  // The right and middle buttons carry their numbers on the bare card.
  QBbuttonstate = 4;
  EXPECT_FALSE(card->mouseDown(3));
  EXPECT_FALSE(card->doubleDown(2));
  EXPECT_EQ(heard(), "down 1;up 1;down 1;down 3;double 2;");
}

TEST_F(CardInputTest, IdleSendsMouseStillDownAndIdleInBrowseOnly) {
  script(*c1_, kLogger);
  QBCard* card = stack_->getCurrentCard();
  QBbuttonstate = 1;
  card->timer(QB_MESSAGE_IDLE, nullptr);
  EXPECT_EQ(heard(), "still;idle;");
  // The next tick is armed.
  EXPECT_GE(QBpending.count(), 1u);
  QBpending.clear();
  QBbuttonstate = 0;
  QBtool = QB_TOOL_POINTER;
  card->timer(QB_MESSAGE_IDLE, nullptr);
  EXPECT_EQ(heard(), "still;idle;");
  EXPECT_EQ(QBpending.count(), 0u);
  QBtool = QB_TOOL_BROWSE;
}

TEST_F(CardInputTest, ADoubleClickSelectsTheWordUnderThePointer) {
  auto* field = new QBField;
  field->setName("f");
  field->setId(stack_->newObjectId());
  stack_->addControl(field);
  c1_->addControl(field);
  field->setRect(QBRectangle{10, 10, 200, 60});
  ASSERT_TRUE(field->setText(0, QBString("alpha beta gamma", 16), 0));
  QBCard* card = stack_->getCurrentCard();
  // Over "beta", about 8 pixels a character from the text's left edge.
  const int16_t x = 18 + 8 * 8;
  QBmousex = x;
  QBmousey = 20;
  ASSERT_TRUE(card->mouseMove(x, 20));
  QBbuttonstate = 1;
  card->mouseDown(1);
  QBbuttonstate = 0;
  card->mouseUp(1);
  QBbuttonstate = 1;
  card->doubleDown(1);
  QBbuttonstate = 0;
  card->doubleUp(1);
  EXPECT_EQ(field->getAnchor(), 6u);
  EXPECT_EQ(field->getCaret(), 10u);
  EXPECT_EQ(QBactivefield, field);
}

}  // namespace
