// A button's menu among windows on the drawing display: while it is open the button
// takes the pointer and the keys from every window, and a stack named as a menu
// tells its buttons when it is deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/button/button.h"
#include "controls/field/field.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/window_events.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/handlercall.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"
#include "core/values/execpoint.h"
#include "core/display/modifiers.h"
#include "objects/base/popup_menu.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/dispatch/engine_services.h"
#include "objects/base/tool_ids.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

double virtual_now = 0;
double virtual_clock() { return virtual_now; }

enum : uint16_t {
  kStyle = 360,
  kMenuMode = 383,
  kMenuName = 384,
  kText = 461,
  kEditMenus = 113,
  kAcceleratorKey = 386,
  kAcceleratorModifiers = 387,
  kMenubar = 298,
  kLabel = 395,
};

QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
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
    virtual_now = 1000;
    QBpending.setClock(virtual_clock);
    stack_->setRect(QBRectangle{100, 100, 200, 150});
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    other_ = newStack("other");
    newCard(other_, "o1");
    other_->setRect(QBRectangle{400, 100, 100, 100});
    ASSERT_TRUE(other_->openWindow(other_->getRect(), QB_MODE_AS_STYLE));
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
    EXPECT_EQ(set(*button, kStyle, "menu"), QBEvalStatus::kOk);
    EXPECT_EQ(set(*button, kMenuMode, mode), QBEvalStatus::kOk);
    if (text != nullptr) {
      EXPECT_EQ(set(*button, kText, text), QBEvalStatus::kOk);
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

  // Moves the clock on a millisecond at a time, delivering what falls due.
  static void advance(double seconds) {
    const double end = virtual_now + seconds;
    while (virtual_now < end - 1e-9) {
      virtual_now += 0.001;
      double now = virtual_now;
      double next = now + 3600;
      QBpending.dispatchPending(now, next, true);
    }
  }
  // The item buttons of an open menu, top first.
  static std::vector<QBButton*> itemsOf(QBStack& menu) {
    std::vector<QBButton*> items;
    QBCard* card = menu.getCurrentCard();
    QBObjref* ref = card->getChildren();
    do {
      if (auto* item = dynamic_cast<QBButton*>(ref->getControl())) items.push_back(item);
      ref = qb_next(ref);
    } while (ref != card->getChildren());
    return items;
  }
  // A pulldown of 60 items on a button at the top of the screen, which opens below it
  // and passes the screen's bottom: by a press that stays down, or by Return.
  QBButton* openTallMenu(bool press = true) {
    stack_->setRect(QBRectangle{100, 0, 200, 150});
    std::string text;
    for (int i = 1; i <= 60; ++i) text += "item " + std::to_string(i) + "\n";
    QBButton* menu = addMenu("pulldown", text.c_str());
    menu->setRect(QBRectangle{10, 2, 80, 20});
    if (press) {
      pressOn(*menu);
    } else {
      c1_->setFocus(menu);
      EXPECT_TRUE(menu->keyDown("", 0xFF54));
    }
    return menu;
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
  ASSERT_EQ(set(*first, kMenuName, "Named"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*second, kMenuName, "Named"), QBEvalStatus::kOk);
  ASSERT_TRUE(first->findMenu());
  ASSERT_TRUE(second->findMenu());
  // A button that lets the menu go holds nothing of it.
  ASSERT_EQ(set(*second, kMenuName, ""), QBEvalStatus::kOk);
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

TEST_F(ButtonMenuWindowTest, AMenuTallerThanTheScreenScrollsWhileThePointerRestsOnItsZones) {
  QBrepeatrate = 50;
  QBsyncrate = 20;
  QBButton* button = openTallMenu();
  QBStack* menu = button->getMenuStack();
  ASSERT_NE(menu, nullptr);
  const std::vector<QBButton*> items = itemsOf(*menu);
  ASSERT_EQ(items.size(), 60u);
  const int16_t item = static_cast<int16_t>(items[0]->getRect().height);
  const QBRectangle shown = menu->getRect();
  const uint16_t whole = menu->getVisibleHeight();
  // Cut to end 8 pixels above the screen's bottom, showing its first items.
  EXPECT_EQ(shown.y + shown.height, QBRasterDisplay::kScreenHeight - 8);
  EXPECT_GT(whole, shown.height);
  EXPECT_TRUE(menu->menuScrolls());
  EXPECT_EQ(menu->getScrollOffset(), 0);
  const int16_t h = static_cast<int16_t>(shown.height);
  QBDrawable* window = menu->getWindow();
  // Above the bottom zone nothing scrolls and the item under the pointer arms.
  QBwindowevents->mouseMove(window, 20, static_cast<int16_t>(h - 20));
  advance(1);
  EXPECT_EQ(menu->getScrollOffset(), 0);
  // Into the zone: one item at once, then one every repeatRate milliseconds, with
  // no item armed meanwhile.
  QBwindowevents->mouseMove(window, 20, static_cast<int16_t>(h - 4));
  EXPECT_EQ(menu->getScrollOffset(), -item);
  for (QBButton* each : items) EXPECT_EQ(each->getState() & QB_BSTATE_ARMED, 0u);
  advance(0.04);
  EXPECT_EQ(menu->getScrollOffset(), -item);
  advance(0.02);
  EXPECT_EQ(menu->getScrollOffset(), -2 * item);
  // Below the window: every syncRate milliseconds once the step due has come.
  QBwindowevents->mouseMove(window, 20, static_cast<int16_t>(h + 30));
  advance(0.05);
  EXPECT_EQ(menu->getScrollOffset(), -3 * item);
  advance(0.02);
  EXPECT_EQ(menu->getScrollOffset(), -4 * item);
  // Leaving the zone stops it.
  QBwindowevents->mouseMove(window, 20, static_cast<int16_t>(h / 2));
  advance(1);
  EXPECT_EQ(menu->getScrollOffset(), -4 * item);
  // The top zone scrolls back, and with nothing left above it is gone.
  QBwindowevents->mouseMove(window, 20, 3);
  EXPECT_EQ(menu->getScrollOffset(), -3 * item);
  advance(1);
  EXPECT_EQ(menu->getScrollOffset(), 0);
  QBwindowevents->mouseMove(window, 20, 3);
  advance(1);
  EXPECT_EQ(menu->getScrollOffset(), 0);
  // To the end: there the bottom zone is gone too, and the last item is under the
  // pointer where the zone was; the release picks it.
  QBwindowevents->mouseMove(window, 20, static_cast<int16_t>(h + 30));
  advance(5);
  EXPECT_EQ(menu->getScrollOffset(), h - static_cast<int32_t>(whole));
  QBwindowevents->mouseMove(window, 20, static_cast<int16_t>(h - 6));
  QBwindowevents->mouseUp(window, 1, false);
  EXPECT_EQ(globalValue("gLog"), "pick item 60,");
  // Closed, the menu has its whole height and its items their places again.
  EXPECT_EQ(menu->getRect().height, whole);
  EXPECT_EQ(menu->getScrollOffset(), 0);
  EXPECT_FALSE(menu->menuScrolls());
  EXPECT_EQ(items[0]->getRect().y, 2);
}

TEST_F(ButtonMenuWindowTest, TheKeysScrollATallMenuToTheFocusedItem) {
  QBButton* button = openTallMenu(false);
  QBStack* menu = button->getMenuStack();
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(button->getState() & QB_BSTATE_MENU_OPEN, 0u);
  const int32_t h = menu->getRect().height;
  const std::vector<QBButton*> items = itemsOf(*menu);
  const auto focused = [&]() -> QBButton* {
    QBObjref* ref = menu->getCurrentCard()->getFocusedChild();
    return ref != nullptr ? dynamic_cast<QBButton*>(ref->getControl()) : nullptr;
  };
  // Down through every item: the focused one stays 16 pixels clear of the bottom
  // and reaches the end.
  EXPECT_EQ(focused(), items.front());
  for (size_t i = 1; i < items.size(); ++i) {
    ASSERT_TRUE(button->keyDown("", 0xFF54));
    const QBRectangle r = focused()->getRect();
    const bool more_below = menu->getScrollOffset() + menu->getVisibleHeight() > h;
    EXPECT_LE(r.y + r.height, more_below ? h - 16 : h) << "item " << i + 1;
    EXPECT_GE(r.y, 0) << "item " << i + 1;
  }
  EXPECT_EQ(focused(), items.back());
  EXPECT_EQ(menu->getScrollOffset(), h - menu->getVisibleHeight());
  // And up again to the first, which brings the menu back to its start.
  for (size_t i = 1; i < items.size(); ++i) ASSERT_TRUE(button->keyDown("", 0xFF52));
  EXPECT_EQ(focused(), items.front());
  EXPECT_EQ(menu->getScrollOffset(), 0);
  EXPECT_TRUE(button->keyDown("", 0xFF1B));
}

TEST_F(ButtonMenuWindowTest, AScrolledMenuShowsAnArrowInEachZoneLeft) {
  QBButton* button = openTallMenu();
  QBStack* menu = button->getMenuStack();
  ASSERT_NE(menu, nullptr);
  menu->scrollCard(-3 * itemsOf(*menu)[0]->getRect().height, true);
  // The top and the bottom of the menu, one above the other.
  const QBPicture whole = picture_of(raster_, menu->getWindow());
  constexpr uint32_t kBand = 48;
  ASSERT_GT(whole.height, 2 * kBand);
  QBPicture ends;
  ends.width = whole.width;
  ends.height = 2 * kBand;
  for (uint32_t y = 0; y < ends.height; ++y) {
    const uint32_t from = y < kBand ? y : whole.height - 2 * kBand + y;
    for (uint32_t x = 0; x < whole.width; ++x) ends.pixels.push_back(whole.at(x, from));
  }
  EXPECT_TRUE(picture_matches(ends, "menu_scrolled_ends"));
}

TEST_F(ButtonMenuWindowTest, TheMenusOfTheMenubarTakeTheirAcceleratorsBeforeTheyOpen) {
  auto* bar = new QBGroup;
  bar->setName("Menus");
  bar->setId(stack_->newObjectId());
  stack_->addControl(bar);
  auto* file = new QBButton;
  file->setName("File");
  file->setId(stack_->newObjectId());
  ASSERT_EQ(set(*file, kStyle, "menu"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*file, kMenuMode, "pulldown"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*file, kText, "Open/O\nClose/W"), QBEvalStatus::kOk);
  file->setScript("on menuPick p\nglobal gLog\nput \"pick\" && p & \",\" after gLog\nend menuPick");
  bar->addControl(file);
  stack_->focusIn();
  const auto control_key = [&](const char* key) {
    QBSavedGlobal<uint8_t> held(QBmodifierstate, uint8_t{QB_MOD_CONTROL});
    QBwindowevents->keyDown(stack_->getWindow(), key, static_cast<uint32_t>(key[0]));
  };
  // Without a menu bar the menu is not built and its accelerator reaches nothing.
  control_key("o");
  EXPECT_EQ(globalValue("gLog"), "<none>");
  EXPECT_EQ(QBmenubar, nullptr);
  ASSERT_EQ(set(*stack_, kMenubar, "Menus"), QBEvalStatus::kOk);
  EXPECT_EQ(QBmenubar, bar);
  EXPECT_EQ(QBdefaultmenubar, bar);
  control_key("o");
  control_key("w");
  EXPECT_EQ(globalValue("gLog"), "pick Open,pick Close,");
  // Another tool with a defaultMenubar set shows none; editing the menus in a
  // document window none either.
  QBtopstack = stack_;
  QBtool = QB_TOOL_POINTER;
  stack_->updateMenubar();
  EXPECT_EQ(QBmenubar, nullptr);
  QBtool = QB_TOOL_BROWSE;
  stack_->updateMenubar();
  EXPECT_EQ(QBmenubar, bar);
  ASSERT_EQ(set(*stack_, kEditMenus, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(QBmenubar, nullptr);
  ASSERT_EQ(set(*stack_, kEditMenus, "false"), QBEvalStatus::kOk);
  EXPECT_EQ(QBmenubar, bar);
  // Locked menus leave the menu bar as it is; a stack without the focus too.
  QBlockmenus = true;
  ASSERT_EQ(set(*stack_, kMenubar, ""), QBEvalStatus::kOk);
  EXPECT_EQ(QBmenubar, bar);
  QBlockmenus = false;
  stack_->focusOut();
  stack_->updateMenubar();
  EXPECT_EQ(QBmenubar, bar);
  stack_->focusIn();
  EXPECT_EQ(QBmenubar, nullptr);
}

TEST_F(ButtonMenuWindowTest, ANamedMenuLendsItsAcceleratorsToTheButtonsStack) {
  // The item flashes for a while of the real clock.
  QBpending.setClock(nullptr);
  QBStack* named = newStack("Named");
  QBCard* card = newCard(named, "n1");
  auto* copy = new QBButton;
  copy->setName("Copy");
  copy->setId(named->newObjectId());
  ASSERT_EQ(set(*copy, kAcceleratorKey, "c"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*copy, kAcceleratorModifiers, "control"), QBEvalStatus::kOk);
  copy->setScript("on mouseUp\nglobal gLog\nput \"copy,\" after gLog\nend mouseUp");
  named->addControl(copy);
  card->addControl(copy);
  QBButton* edit = addMenu("pulldown", nullptr);
  const auto control_c = [&]() {
    QBSavedGlobal<uint8_t> held(QBmodifierstate, uint8_t{QB_MOD_CONTROL});
    QBwindowevents->keyDown(stack_->getWindow(), "c", 'c');
  };
  control_c();
  EXPECT_EQ(globalValue("gLog"), "<none>");
  // Named by an open button, the menu's item answers its accelerator in the button's
  // stack, whose window has the key; let go, it does not any more.
  ASSERT_EQ(set(*edit, kMenuName, "Named"), QBEvalStatus::kOk);
  control_c();
  EXPECT_EQ(globalValue("gLog"), "copy,");
  ASSERT_EQ(set(*edit, kMenuName, ""), QBEvalStatus::kOk);
  control_c();
  EXPECT_EQ(globalValue("gLog"), "copy,");
  // A button that names the menu when it opens, as a saved one does, lends them too,
  // and takes them back when it closes.
  int opens = 0;
  for (; edit->isOpen(); ++opens) edit->close();
  ASSERT_EQ(set(*edit, kMenuName, "Named"), QBEvalStatus::kOk);
  control_c();
  EXPECT_EQ(globalValue("gLog"), "copy,");
  for (int i = 0; i < opens; ++i) edit->open();
  control_c();
  EXPECT_EQ(globalValue("gLog"), "copy,copy,");
  for (int i = 0; i < opens; ++i) edit->close();
  control_c();
  EXPECT_EQ(globalValue("gLog"), "copy,copy,");
}

TEST_F(ButtonMenuWindowTest, ASubmenuWithNoRoomBesideItsItemOpensOnTheOtherSide) {
  QBStack* sub = newStack("Sub");
  newCard(sub, "s1");
  sub->setRect(QBRectangle{0, 0, 100, 40});
  const int16_t right = static_cast<int16_t>(QBRasterDisplay::kScreenWidth);
  struct Case {
    QBRectangle item;
    int16_t x;  // where the submenu's left edge goes
  };
  const Case cases[] = {
      {QBRectangle{300, 200, 80, 20}, 300 - 4 + 80},                        // to the right, 4 over the item
      {QBRectangle{static_cast<int16_t>(right - 120), 200, 80, 20}, right - 120 + 4 - 100},  // no room: left
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(sub->openWindow(c.item, QB_MODE_CASCADE));
    EXPECT_EQ(sub->getRect().x, c.x) << c.item.x;
    EXPECT_EQ(sub->getRect().y, 196) << c.item.x;  // 4 above the item either way
    sub->close();
  }
}

TEST_F(ButtonMenuWindowTest, TheEntryOfAComboBoxTakesItsKeyUpsAndDoubleClicks) {
  QBButton* combo = addMenu("comboBox", "one\ntwo");
  combo->setRect(QBRectangle{10, 10, 150, 22});
  ASSERT_EQ(set(*combo, kLabel, "hello world"), QBEvalStatus::kOk);
  ASSERT_TRUE(stack_->setScript(
      "on keyUp k\nglobal gLog\nput word 1 of the target && k & \",\" after gLog\nend keyUp"));
  c1_->setFocus(combo);
  QBwindowevents->keyUp(stack_->getWindow(), "x", 'x');
  EXPECT_EQ(globalValue("gLog"), "field x,");
  // A double click on the first word selects it in the entry; the menu stays shut.
  QBwindowevents->mouseMove(stack_->getWindow(), 20, 20);
  QBwindowevents->mouseDown(stack_->getWindow(), 1, false);
  QBwindowevents->mouseUp(stack_->getWindow(), 1, false);
  QBwindowevents->mouseDown(stack_->getWindow(), 1, true);
  QBwindowevents->mouseUp(stack_->getWindow(), 1, true);
  EXPECT_EQ(combo->getState() & QB_BSTATE_MENU_OPEN, 0u);
  auto* entry = dynamic_cast<QBField*>(QBactivefield);
  ASSERT_NE(entry, nullptr);
  uint32_t start = 0;
  uint32_t end = 0;
  ASSERT_TRUE(entry->getSelectionRange(false, start, end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
}

}  // namespace
