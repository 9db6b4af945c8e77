// A button's menu among windows on the drawing display: while it is open the button
// takes the pointer and the keys from every window, and a stack named as a menu
// tells its buttons when it is deleted.
#include <gtest/gtest.h>

#include <string>

#include "controls/button/button.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/window_events.h"
#include "core/values/execpoint.h"
#include "objects/base/popup_menu.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/stack_commands.h"

namespace {

enum : uint16_t {
  kStyle = 360,
  kMenuMode = 383,
  kMenuName = 384,
  kText = 461,
};

int set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

class ButtonMenuWindowTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
    saved_look_ = QBlookandfeel;
    QBlookandfeel = QB_LOOK_WINDOWS_95;
    dispatch_connect_window_events();
    stack_->setRect(QBRectangle{100, 100, 200, 150});
    ASSERT_EQ(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE), 1);
    other_ = newStack("other");
    newCard(other_, "o1");
    other_->setRect(QBRectangle{400, 100, 100, 100});
    ASSERT_EQ(other_->openWindow(other_->getRect(), QB_MODE_AS_STYLE), 1);
    ASSERT_TRUE(other_->setScript("on mouseDown\nglobal gLog\nput \"other down,\" after gLog\nend mouseDown"));
  }
  void TearDown() override {
    if (QBmenuowner != nullptr) QBmenuowner->closeMenu(false, true);
    QBwindowevents = nullptr;
    QBmousestack = nullptr;
    QBlookandfeel = saved_look_;
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBButton* addMenu(const char* mode, const char* text) {
    auto* button = new QBButton;
    button->setName("m");
    button->setId(stack_->newObjectId());
    button->setRect(QBRectangle{10, 10, 80, 20});
    EXPECT_EQ(set(*button, kStyle, "menu"), 1);
    EXPECT_EQ(set(*button, kMenuMode, mode), 1);
    if (text != nullptr) {
      EXPECT_EQ(set(*button, kText, text), 1);
    }
    button->setScript(
        "on menuPick p\nglobal gLog\nput \"pick\" && p & \",\" after gLog\nend menuPick\n"
        "on mouseRelease\nglobal gLog\nput \"release,\" after gLog\nend mouseRelease");
    stack_->addControl(button);
    c1_->addControl(button);
    button->open();
    return button;
  }
  // Opens the menu by a press on the button in its own window.
  void pressOn(QBButton& button) {
    QBwindowevents->mouseMove(stack_->getWindow(), 20, 20);
    QBwindowevents->mouseDown(stack_->getWindow(), 1, false);
    ASSERT_NE(button.getState() & QB_BSTATE_MENU_OPEN, 0u);
  }

  QBRasterDisplay raster_;
  QBStack* other_ = nullptr;  // owned by the list of main stacks
  uint16_t saved_look_ = 5;
};

TEST_F(ButtonMenuWindowTest, AnOpenMenuTakesTheEventsOfEveryWindow) {
  QBButton* menu = addMenu("pulldown", "one\ntwo");
  pressOn(*menu);
  EXPECT_EQ(QBmenuowner, menu);
  // The pointer over the second item, seen through the menu's own window.
  QBStack* list = menu->getMenuStack();
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->getWindow(), nullptr);
  const int16_t second = static_cast<int16_t>(list->getCurrentCard()->getRect().height - 8);
  QBwindowevents->mouseMove(list->getWindow(), 20, second);
  QBwindowevents->mouseUp(list->getWindow(), 1, false);
  EXPECT_EQ(QBmenuowner, nullptr);
  EXPECT_EQ(globalValue("gLog"), "pick two,");
  // A click in another stack's window while the menu is open closes it without a
  // choice; that stack never hears of the press.
  pressOn(*menu);
  QBwindowevents->mouseMove(other_->getWindow(), 50, 50);
  QBwindowevents->mouseDown(other_->getWindow(), 1, false);
  QBwindowevents->mouseUp(other_->getWindow(), 1, false);
  EXPECT_EQ(QBmenuowner, nullptr);
  EXPECT_EQ(menu->getState() & QB_BSTATE_MENU_OPEN, 0u);
  EXPECT_EQ(globalValue("gLog"), "pick two,release,");
  // With the menu closed the other window has its events again.
  QBwindowevents->mouseDown(other_->getWindow(), 1, false);
  QBwindowevents->mouseUp(other_->getWindow(), 1, false);
  EXPECT_EQ(globalValue("gLog"), "pick two,release,other down,");
}

TEST_F(ButtonMenuWindowTest, AKeyInAnyWindowGoesToTheOpenMenu) {
  QBButton* menu = addMenu("pulldown", "one\ntwo");
  pressOn(*menu);
  EXPECT_TRUE(QBwindowevents->keyDown(other_->getWindow(), "", 0xFF1B));
  EXPECT_EQ(menu->getState() & QB_BSTATE_MENU_OPEN, 0u);
  EXPECT_EQ(QBmenuowner, nullptr);
}

TEST_F(ButtonMenuWindowTest, ADeletedMenuStackIsForgottenByItsButtons) {
  QBStack* named = newStack("Named");
  newCard(named, "n1");
  named->setRect(QBRectangle{0, 0, 60, 40});
  QBButton* first = addMenu("pulldown", nullptr);
  QBButton* second = addMenu("pulldown", nullptr);
  second->setRect(QBRectangle{10, 60, 80, 20});
  ASSERT_EQ(set(*first, kMenuName, "Named"), 1);
  ASSERT_EQ(set(*second, kMenuName, "Named"), 1);
  ASSERT_TRUE(first->findMenu());
  ASSERT_TRUE(second->findMenu());
  // A button that lets the menu go holds nothing of it.
  ASSERT_EQ(set(*second, kMenuName, ""), 1);
  EXPECT_EQ(second->getMenuStack(), nullptr);
  // Deleted while its button shows it: the menu ends without a choice.
  pressOn(*first);
  EXPECT_EQ(first->getMenuStack(), named);
  QBStack::removeMainStack(named);
  delete named;
  EXPECT_EQ(first->getMenuStack(), nullptr);
  EXPECT_EQ(first->getState() & QB_BSTATE_MENU_OPEN, 0u);
  EXPECT_EQ(QBmenuowner, nullptr);
  EXPECT_EQ(QBmenudepth, 0);
  EXPECT_FALSE(first->findMenu());
}

}  // namespace
