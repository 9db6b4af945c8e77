// Button menus: the menu text syntax, the item stacks built from it with their
// families and cascades, choosing with the keys, the cascade path of a pick, the
// accelerator path, the option menu placed on its chosen item, and tabbed buttons.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "controls/button/menustack.h"
#include "controls/button/menutext.h"
#include "controls/field/field.h"
#include "controls/scrollbar/scrollbar.h"
#include "core/base/memory.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/engine/pending.h"
#include "core/values/execpoint.h"
#include "objects/base/objecthandle.h"
#include "objects/base/objref.h"
#include "objects/base/popup_menu.h"
#include "platform/os.h"
#include "support/stack_commands.h"

namespace {

enum : uint16_t {
  kStyle = 360,
  kHilite = 370,
  kMenuHistory = 381,
  kMenuMode = 383,
  kLabel = 395,
  kFamily = 397,
  kText = 461,
};

constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyDown = 0xFF54;
constexpr uint32_t kKeyEscape = 0xFF1B;

std::string get(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk);
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return text_of(ep.getString());
}

QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

struct Parsed {
  std::string name;
  QBMenuLine line;
};

Parsed parse(const std::string& text, uint8_t mode) {
  Parsed parsed;
  std::string buffer(text.size() + 1, '\0');
  menu_parse_line(text.data(), static_cast<uint32_t>(text.size()), mode, parsed.line, buffer.data());
  parsed.name = buffer.substr(0, parsed.line.nameLength);
  return parsed;
}

// The item buttons of a menu stack, in order.
std::vector<QBButton*> items_of(QBStack* stack) {
  std::vector<QBButton*> items;
  QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
  if (card == nullptr || card->getChildren() == nullptr) return items;
  QBObjref* ref = card->getChildren();
  do {
    items.push_back(dynamic_cast<QBButton*>(ref->getControl()));
    ref = qb_next(ref);
  } while (ref != card->getChildren());
  return items;
}

TEST(MenuText, LinesReadTheirMarkersAsThePartSays) {
  const struct {
    const char* text;
    uint8_t mode;
    const char* name;
    uint32_t level;
    bool separator;
    bool disabled;
    QBMenuMark mark;
    uint32_t mnemonic;
    char accelerator;
  } cases[] = {
      {"Open/o", QB_MENU_PULLDOWN, "Open", 0, false, false, QBMenuMark::none, 0, 'o'},
      {"Open/o", QB_MENU_POPUP, "Open/o", 0, false, false, QBMenuMark::none, 0, 0},
      {"and//or", QB_MENU_PULLDOWN, "and/or", 0, false, false, QBMenuMark::none, 0, 0},
      {"End/", QB_MENU_PULLDOWN, "End/", 0, false, false, QBMenuMark::none, 0, 0},
      {"&Print", QB_MENU_PULLDOWN, "Print", 0, false, false, QBMenuMark::none, 1, 0},
      {"Save &As", QB_MENU_POPUP, "Save As", 0, false, false, QBMenuMark::none, 6, 0},
      {"R&&D", QB_MENU_PULLDOWN, "R&D", 0, false, false, QBMenuMark::none, 0, 0},
      {"&Print", QB_MENU_OPTION, "&Print", 0, false, false, QBMenuMark::none, 0, 0},
      {"/x&Quit", QB_MENU_PULLDOWN, "Quit", 0, false, false, QBMenuMark::none, 1, 'x'},
      {"!cChecked", QB_MENU_PULLDOWN, "Checked", 0, false, false, QBMenuMark::checked, 0, 0},
      {"(!cGrey", QB_MENU_PULLDOWN, "Grey", 0, false, true, QBMenuMark::checked, 0, 0},
      {"!nPlain", QB_MENU_PULLDOWN, "Plain", 0, false, false, QBMenuMark::unchecked, 0, 0},
      {"!rOn", QB_MENU_PULLDOWN, "On", 0, false, false, QBMenuMark::radio_on, 0, 0},
      {"!xOff", QB_MENU_PULLDOWN, "Off", 0, false, false, QBMenuMark::radio_off, 0, 0},
      {"(Disabled", QB_MENU_PULLDOWN, "Disabled", 0, false, true, QBMenuMark::none, 0, 0},
      {"-", QB_MENU_PULLDOWN, "-", 0, true, false, QBMenuMark::none, 0, 0},
      {"(-", QB_MENU_PULLDOWN, "(-", 0, true, false, QBMenuMark::none, 0, 0},
      {"\t\tDeep", QB_MENU_PULLDOWN, "Deep", 2, false, false, QBMenuMark::none, 0, 0},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.text, c.mode);
    EXPECT_EQ(p.name, c.name) << c.text;
    EXPECT_EQ(p.line.level, c.level) << c.text;
    EXPECT_EQ(p.line.separator, c.separator) << c.text;
    EXPECT_EQ(p.line.disabled, c.disabled) << c.text;
    EXPECT_EQ(p.line.mark, c.mark) << c.text;
    EXPECT_EQ(p.line.mnemonic, c.mnemonic) << c.text;
    EXPECT_EQ(p.line.accelerator, c.accelerator) << c.text;
  }
  EXPECT_TRUE(menu_has_marks("a\n\t(!cb", 7));
  EXPECT_FALSE(menu_has_marks("a\nb!", 4));
}

class ButtonMenuTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    saved_look_ = QBlookandfeel;
    QBlookandfeel = QB_LOOK_WINDOWS_95;
    stack_->setRect(QBRectangle{100, 100, 300, 200});
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  }
  void TearDown() override {
    QBlookandfeel = saved_look_;
    QBmodifierstate = 0;
    QBexecerrors.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBButton* addMenu(const char* name, const char* mode, const char* text) {
    auto* button = new QBButton;
    button->setName(name);
    button->setId(stack_->newObjectId());
    button->setRect(QBRectangle{10, 10, 80, 20});
    EXPECT_EQ(set(*button, kStyle, "menu"), QBEvalStatus::kOk);
    EXPECT_EQ(set(*button, kMenuMode, mode), QBEvalStatus::kOk);
    EXPECT_EQ(set(*button, kText, text), QBEvalStatus::kOk);
    stack_->addControl(button);
    c1_->addControl(button);
    button->open();
    return button;
  }
  static void deliverPending() {
    double now = os_seconds() + 1;
    double next = now + 1000;
    QBpending.dispatchPending(now, next, true);
  }

  uint16_t saved_look_ = 5;
};

TEST_F(ButtonMenuTest, RadioItemsBetweenSeparatorsFormOneFamily) {
  QBButton* button = addMenu("m", "pulldown", "!rOne\n!xTwo\n-\n!rThree");
  ASSERT_TRUE(button->findMenu());
  const std::vector<QBButton*> items = items_of(button->getMenuStack());
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(get(*items[0], kStyle), "radiobutton");
  EXPECT_EQ(get(*items[0], kFamily), "1");
  EXPECT_EQ(get(*items[1], kFamily), "1");
  EXPECT_EQ(get(*items[3], kFamily), "2");
  EXPECT_EQ(get(*items[0], kHilite), "true");
  EXPECT_EQ(get(*items[1], kHilite), "false");
  EXPECT_EQ(get(*items[3], kHilite), "true");
  EXPECT_EQ(items[2]->getRect().height, 2);
  // The marks make check-box items of the others.
  QBButton* checks = addMenu("c", "pulldown", "!cOn\nplain");
  ASSERT_TRUE(checks->findMenu());
  EXPECT_EQ(get(*items_of(checks->getMenuStack())[1], kStyle), "checkbox");
}

TEST_F(ButtonMenuTest, APulldownItemWithASlashRegistersItsAccelerator) {
  QBButton* edit = addMenu("Edit", "pulldown", "Edit\n\tCopy/c\n\tPaste/V");
  ASSERT_TRUE(edit->findMenu());
  const std::vector<QBButton*> top = items_of(edit->getMenuStack());
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(get(*top[0], kMenuMode), "cascade");
  const std::vector<QBButton*> inner = items_of(top[0]->getMenuStack());
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(get(*inner[0], 385), "Ctrl+c");
  EXPECT_EQ(get(*inner[1], 386), "v");
  char* path = menu_accelerator_path(*edit->getMenuStack(), 'c');
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(path, "Edit|Copy");
  engine_delete(path);
  EXPECT_EQ(menu_accelerator_path(*edit->getMenuStack(), 'q'), nullptr);
  // Control with the key picks the item through its path.
  edit->setScript("on menuPick p\nglobal gPick\nput p into gPick\nend menuPick");
  QBmodifierstate = 2;
  edit->activate(false, 'v');
  EXPECT_EQ(globalValue("gPick"), "Edit|Paste");
}

TEST_F(ButtonMenuTest, ChoosingInACascadeQueuesItsPathForTheTopButton) {
  QBButton* file = addMenu("file", "pulldown", "File\n\tNew\n\tOpen");
  file->setScript("on menuPick p\nglobal gPick\nput p into gPick\nend menuPick");
  ASSERT_TRUE(file->findMenu());
  QBButton* cascade = items_of(file->getMenuStack())[0];
  ASSERT_EQ(cascade->getName(), std::string("File"));
  // The cascade item delivers the pick its submenu made.
  ASSERT_EQ(items_of(cascade->getMenuStack()).size(), 2u);
  cascade->sendMenuPick(QBString::fromCString("Open"));
  // Not sent at once: queued.
  EXPECT_EQ(globalValue("gPick"), "<none>");
  deliverPending();
  EXPECT_EQ(globalValue("gPick"), "File|Open");
}

TEST_F(ButtonMenuTest, TheKeysOpenAMenuMoveThroughItAndChoose) {
  QBButton* menu = addMenu("m", "popup", "alpha\nbeta\n(gamma");
  menu->setScript("on menuPick p\nglobal gPick\nput p into gPick\nend menuPick");
  c1_->setFocus(menu);
  ASSERT_TRUE(menu->keyDown("", kKeyDown));
  ASSERT_TRUE((menu->getState() & QB_BSTATE_MENU_OPEN) != 0);
  EXPECT_TRUE(menu->getMenuStack()->isOpen());
  EXPECT_TRUE(menu->keyDown("", kKeyDown));
  // The disabled item takes no focus: the focus wraps to the first.
  EXPECT_TRUE(menu->keyDown("", kKeyDown));
  EXPECT_TRUE(menu->keyDown("", kKeyDown));
  EXPECT_TRUE(menu->keyDown("\r", kKeyReturn));
  EXPECT_EQ(menu->getState() & QB_BSTATE_MENU_OPEN, 0u);
  EXPECT_FALSE(menu->getMenuStack()->isOpen());
  EXPECT_EQ(globalValue("gPick"), "beta");
  EXPECT_EQ(get(*menu, kMenuHistory), "2");
  // Escape closes without a pick.
  ASSERT_TRUE(menu->keyDown("", kKeyDown));
  EXPECT_TRUE(menu->keyDown("", kKeyEscape));
  EXPECT_EQ(menu->getState() & QB_BSTATE_MENU_OPEN, 0u);
  EXPECT_EQ(QBmenudepth, 0);
}

TEST_F(ButtonMenuTest, AnOptionMenuTakesThePickAsItsLabelAndOpensOnItsChoice) {
  // Outside "Windows 95" an option menu is a menu of items.
  QBlookandfeel = QB_LOOK_MOTIF;
  QBButton* option = addMenu("o", "option", "one\ntwo\nthree\nfour");
  ASSERT_EQ(set(*option, kMenuHistory, "3"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*option, kLabel), "three");
  c1_->setFocus(option);
  ASSERT_TRUE(option->keyDown("\r", kKeyReturn));
  QBStack* menu = option->getMenuStack();
  ASSERT_NE(menu, nullptr);
  // Item 3's middle lies on the button's middle.
  const std::vector<QBButton*> items = items_of(menu);
  ASSERT_EQ(items.size(), 4u);
  const int32_t middle = menu->getRect().y + items[2]->getRect().y + items[2]->getRect().height / 2;
  EXPECT_EQ(middle, stack_->getRect().y + option->getRect().y + option->getRect().height / 2);
  EXPECT_TRUE(option->keyDown("", kKeyDown));
  EXPECT_TRUE(option->keyDown("\r", kKeyReturn));
  EXPECT_EQ(get(*option, kLabel), "two");
}

// List menus: a combo box's, and an option menu's in "Windows 95", are one list field.
TEST_F(ButtonMenuTest, AComboBoxListShowsMenuLinesAndScrollsTheRest) {
  QBButton* combo = addMenu("c", "combobox", "1\n2\n3\n4\n5\n6\n7\n8\n");
  ASSERT_TRUE(combo->findMenu());
  QBField* list = menu_list(*combo->getMenuStack());
  ASSERT_NE(list, nullptr);
  EXPECT_NE(combo->getState() & QB_BSTATE_LIST_SCROLLS, 0u);
  EXPECT_NE(list->getVScrollbar(), nullptr);
  EXPECT_EQ(list->countChars(), 15u);  // the final line feed adds no line
  QBExecPoint ep;
  ASSERT_EQ(combo->getProperty(0, 234, ep, QBString(), true), QBEvalStatus::kOk);
  ep.numberToString();
  const int32_t text_height = std::stoi(text_of(ep.getString()));
  EXPECT_EQ(combo->getMenuStack()->getRect().height, 5 * text_height + 4);
  EXPECT_EQ(combo->getMenuStack()->getRect().width, combo->getRect().width);
  EXPECT_EQ(list->getRect().x, 1);
  // Nothing hilited: no choice.
  char* text = nullptr;
  uint32_t number = 9;
  menu_choice(*combo->getMenuStack(), 1, text, number);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(number, 0u);
  // Three lines fit: no scrollbar.
  ASSERT_EQ(set(*combo, kText, "a\nb\nc"), QBEvalStatus::kOk);
  ASSERT_TRUE(combo->findMenu());
  EXPECT_EQ(combo->getState() & QB_BSTATE_LIST_SCROLLS, 0u);
  EXPECT_EQ(menu_list(*combo->getMenuStack())->getVScrollbar(), nullptr);
  EXPECT_EQ(combo->getMenuStack()->getRect().height, 3 * text_height + 4);
}

TEST_F(ButtonMenuTest, AListMenuChoosesItsHilitedLineByKeysAndByThePointer) {
  QBButton* option = addMenu("o", "option", "one\ntwo\nthree");
  option->setScript(
      "on menuPick p\nglobal gPick\nput p into gPick\nend menuPick\n"
      "on mouseRelease\nglobal gPick\nput \"released\" into gPick\nend mouseRelease");
  ASSERT_EQ(set(*option, kMenuHistory, "3"), QBEvalStatus::kOk);
  c1_->setFocus(option);
  ASSERT_TRUE(option->keyDown("", kKeyDown));
  ASSERT_NE(option->getState() & QB_BSTATE_MENU_OPEN, 0u);
  QBStack* menu = option->getMenuStack();
  QBField* list = menu_list(*menu);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(menu->getMode(), QB_MODE_COMBOBOX);
  // Below the button, as a combo box opens.
  EXPECT_EQ(menu->getRect().y, stack_->getRect().y + option->getRect().y + option->getRect().height);
  // Opened from the keys, the list hilites its first line; the keys move the
  // hilite and Return picks its line as the label.
  EXPECT_EQ(list->getFirstHilitedLine(), 1u);
  ASSERT_TRUE(option->keyDown("", kKeyDown));
  EXPECT_EQ(list->getFirstHilitedLine(), 2u);
  ASSERT_TRUE(option->keyDown("\r", kKeyReturn));
  EXPECT_EQ(globalValue("gPick"), "two");
  EXPECT_EQ(get(*option, kLabel), "two");
  EXPECT_EQ(get(*option, kMenuHistory), "2");
  EXPECT_FALSE(menu->isOpen());
  // Opened again by a press, the list still shows the last pick; a release away
  // from the list is no choice, and menuHistory stays.
  QBbuttonstate = 1;
  option->mouseMove(20, 20);
  option->mouseDown(1);
  ASSERT_NE(option->getState() & QB_BSTATE_MENU_OPEN, 0u);
  EXPECT_EQ(list->getFirstHilitedLine(), 2u);
  option->mouseMove(250, 190);
  QBmenuopentime = os_seconds() - 1;
  QBbuttonstate = 0;
  option->mouseUp(1);
  EXPECT_EQ(globalValue("gPick"), "released");
  EXPECT_EQ(get(*option, kMenuHistory), "2");
  // The pointer over the first line hilites it; a release later than 250 ms chooses.
  QBbuttonstate = 1;
  option->mouseMove(20, 20);
  option->mouseDown(1);
  ASSERT_NE(option->getState() & QB_BSTATE_MENU_OPEN, 0u);
  const QBRectangle& at = menu->getRect();
  option->mouseMove(static_cast<int16_t>(at.x - stack_->getRect().x + 20),
                    static_cast<int16_t>(at.y - stack_->getRect().y + list->getRect().y + 8));
  EXPECT_EQ(list->getFirstHilitedLine(), 1u);
  QBmenuopentime = os_seconds() - 1;
  QBbuttonstate = 0;
  option->mouseUp(1);
  EXPECT_EQ(globalValue("gPick"), "one");
  EXPECT_EQ(get(*option, kMenuHistory), "1");
}

TEST_F(ButtonMenuTest, APressOnTheScrollStripOfAListGoesToTheList) {
  QBButton* combo = addMenu("c", "combobox", "1\n2\n3\n4\n5\n6\n7\n8");
  // The arrow, right of the entry, opens the list.
  QBbuttonstate = 1;
  combo->mouseMove(static_cast<int16_t>(combo->getRect().x + combo->getRect().width - 5), 20);
  combo->mouseDown(1);
  ASSERT_NE(combo->getState() & QB_BSTATE_MENU_OPEN, 0u);
  // The release of the opening press, however slow the machine, keeps it open.
  QBmenuopentime = os_seconds() + 60;
  QBbuttonstate = 0;
  combo->mouseUp(1);
  ASSERT_NE(combo->getState() & QB_BSTATE_MENU_OPEN, 0u);
  // The rightmost 20 pixels of the button: the press is the list's, and so is its
  // release; the menu stays open.
  QBbuttonstate = 1;
  combo->mouseMove(static_cast<int16_t>(combo->getRect().x + combo->getRect().width - 5), 20);
  combo->mouseDown(1);
  EXPECT_NE(combo->getState() & QB_BSTATE_PART_PRESS, 0u);
  QBbuttonstate = 0;
  combo->mouseUp(1);
  EXPECT_EQ(combo->getState() & QB_BSTATE_PART_PRESS, 0u);
  EXPECT_NE(combo->getState() & QB_BSTATE_MENU_OPEN, 0u);
  combo->closeMenu(true, true);
}

// A combo box edits its label in an entry field left of its arrow; its list picks a
// line into the entry.
TEST_F(ButtonMenuTest, AComboBoxEditsItsLabelInItsEntryAndPicksFromItsList) {
  QBButton* combo = addMenu("c", "combobox", "alpha\nbeta");
  combo->setScript("on menuPick p\nglobal gPick\nput p into gPick\nend menuPick");
  ASSERT_EQ(set(*combo, kLabel, "ab"), QBEvalStatus::kOk);
  c1_->setFocus(combo);
  // Keys go to the entry, not to the list.
  EXPECT_TRUE(combo->keyDown("z", 'z'));
  EXPECT_EQ(combo->getState() & QB_BSTATE_MENU_OPEN, 0u);
  // The entry took the focus with its text selected: the key replaced it.
  EXPECT_EQ(get(*combo, kLabel), "z");
  // A press on the arrow opens the list; the pointer over the second line and a
  // release later than 250 ms pick it into the entry.
  const QBRectangle& r = combo->getRect();
  QBbuttonstate = 1;
  combo->mouseMove(static_cast<int16_t>(r.x + r.width - 4), static_cast<int16_t>(r.y + 4));
  combo->mouseDown(1);
  ASSERT_NE(combo->getState() & QB_BSTATE_MENU_OPEN, 0u);
  QBStack* menu = combo->getMenuStack();
  QBField* list = menu_list(*menu);
  ASSERT_NE(list, nullptr);
  QBExecPoint height;
  ASSERT_EQ(combo->getProperty(0, 234, height, QBString(), true), QBEvalStatus::kOk);
  height.numberToString();
  const int line = std::stoi(text_of(height.getString()));
  // The top margin of a list is 6.
  combo->mouseMove(static_cast<int16_t>(menu->getRect().x - stack_->getRect().x + 10),
                   static_cast<int16_t>(menu->getRect().y - stack_->getRect().y + list->getRect().y + 6 + line +
                                        line / 2));
  EXPECT_EQ(list->getFirstHilitedLine(), 2u);
  QBmenuopentime = os_seconds() - 1;
  QBbuttonstate = 0;
  combo->mouseUp(1);
  EXPECT_EQ(globalValue("gPick"), "beta");
  EXPECT_EQ(get(*combo, kLabel), "beta");
  QBExecPoint ep;
  ASSERT_TRUE(combo->getSelectedText(ep));
  EXPECT_EQ(text_of(ep.getString()), "beta");
  // Another style lets the entry go and keeps its text as the label.
  ASSERT_EQ(set(*combo, kStyle, "standard"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*combo, kLabel), "beta");
}

TEST_F(ButtonMenuTest, ADisabledItemIsNoChoice) {
  QBButton* menu = addMenu("m", "popup", "(off");
  ASSERT_TRUE(menu->findMenu());
  QBButton* item = items_of(menu->getMenuStack())[0];
  item->setState(true, QB_BSTATE_ARMED);
  char* text = nullptr;
  uint32_t number = 0;
  menu_choice(*menu->getMenuStack(), 1, text, number);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(number, 0u);
}

TEST_F(ButtonMenuTest, TabsPickedByAClickSendBothLines) {
  // Each tab is its text's width and 8 pixels on either side, from the left + 2.
  QBButton* tabs = addMenu("t", "tabbed", "one\n(two\nthree");
  auto width = [&](const char* text) {
    return static_cast<int16_t>(QBscreen->textWidth(tabs->getFont(), text, static_cast<uint32_t>(strlen(text))) + 16);
  };
  const auto first = static_cast<int16_t>(10 + 2 + width("one") / 2);
  const auto second = static_cast<int16_t>(10 + 2 + width("one") + width("two") / 2);
  const auto third = static_cast<int16_t>(10 + 2 + width("one") + width("two") + width("three") / 2);
  tabs->setScript(
      "on mouseDown\nglobal gDowns\nadd 1 to gDowns\nend mouseDown\n"
      "on menuPick n, o\nglobal gPick\nput n & \"|\" & o into gPick\nend menuPick");
  const struct {
    int16_t x;
    const char* pick;
    const char* history;
  } clicks[] = {{third, "three|one", "3"}, {third, "three|one", "3"}, {second, "three|one", "3"},
                {first, "one|three", "1"}};
  for (const auto& c : clicks) {
    QBbuttonstate = 1;
    tabs->mouseMove(c.x, 14);
    tabs->mouseDown(1);
    QBbuttonstate = 0;
    tabs->mouseUp(1);
    EXPECT_EQ(globalValue("gPick"), c.pick) << c.x;
    EXPECT_EQ(get(*tabs, kMenuHistory), c.history) << c.x;
  }
  EXPECT_EQ(globalValue("gDowns"), "4");
}

TEST_F(ButtonMenuTest, AHandlerThatChangesTheTextWhileTheMenuClosesIsSafe) {
  QBButton* menu = addMenu("m", "popup", "only");
  menu->setScript("on menuPick\nset the text of me to \"x\" & return & \"y\"\nend menuPick");
  c1_->setFocus(menu);
  ASSERT_TRUE(menu->keyDown("", kKeyDown));
  ASSERT_TRUE(menu->keyDown("\r", kKeyReturn));
  EXPECT_EQ(get(*menu, kText), "x\ny");
  ASSERT_TRUE(menu->findMenu());
  EXPECT_EQ(items_of(menu->getMenuStack()).size(), 2u);
}

TEST_F(ButtonMenuTest, AHandlerThatDeletesTheButtonWhileTheMenuClosesIsSafe) {
  QBButton* menu = addMenu("m", "popup", "only\nother");
  menu->setScript("on menuPick\ndelete me\nend menuPick");
  c1_->setFocus(menu);
  ASSERT_TRUE(menu->keyDown("", kKeyDown));
  QBObjectHandle held(menu);
  EXPECT_TRUE(menu->keyDown("\r", kKeyReturn));
  // Gone at once or later by the main loop: either way its menu is closed.
  if (held.get() != nullptr) {
    EXPECT_EQ(menu->getState() & QB_BSTATE_MENU_OPEN, 0u);
  }
  EXPECT_EQ(QBmenudepth, 0);
}

// Menu lines are counted in 32 bits: a text of more than 65,535 lines never wraps.
TEST_F(ButtonMenuTest, MenuHistoryReachesPastSixteenBitsOfLines) {
  std::string text;
  for (int i = 1; i <= 70000; ++i) text += "l" + std::to_string(i) + "\n";
  // A plain button: a menu of 70,000 items is not what is measured here.
  QBButton* menu = addMenu("m", "popup", "x");
  ASSERT_EQ(set(*menu, kStyle, "standard"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*menu, kText, text), QBEvalStatus::kOk);
  ASSERT_EQ(set(*menu, kMenuHistory, "69999"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*menu, kMenuHistory), "69999");
  QBExecPoint ep;
  ASSERT_TRUE(menu->getSelectedText(ep));
  EXPECT_EQ(text_of(ep.getString()), "l69999");
  ASSERT_EQ(set(*menu, kMenuHistory, "80000"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*menu, kMenuHistory), "70000");
}

// A stack shown as the popup menu of a button: the button tracks it, a move arms
// the item under the pointer, the release hands that item its "mouseUp".
class PopupMenuTest : public ButtonMenuTest {
 protected:
  void SetUp() override {
    ButtonMenuTest::SetUp();
    menu_ = newStack("Menu");
    newCard(menu_, "m1");
    menu_->setRect(QBRectangle{0, 0, 100, 40});
    for (const char* name : {"alpha", "beta"}) {
      auto* item = new QBButton;
      item->setName(name);
      item->setId(menu_->newObjectId());
      item->setRect(QBRectangle{0, static_cast<int16_t>(name[0] == 'a' ? 0 : 20), 100, 20});
      item->setScript((std::string("on mouseUp\nglobal gItem\nput \"") + name + "\" into gItem\nend mouseUp").c_str());
      menu_->addControl(item);
      menu_->getCurrentCard()->addControl(item);
    }
    opener_ = new QBButton;
    opener_->setName("opener");
    opener_->setId(stack_->newObjectId());
    opener_->setRect(QBRectangle{10, 50, 80, 20});
    stack_->addControl(opener_);
    c1_->addControl(opener_);
    opener_->open();
    QBmousestack = stack_;
    pointAt(20, 60);
  }
  void TearDown() override {
    if (QBmenubutton != nullptr) QBmenubutton->closeMenu(false, true);
    QBmousestack = nullptr;
    ButtonMenuTest::TearDown();
  }
  static void pointAt(int16_t x, int16_t y) {
    QBmousex = x;
    QBmousey = y;
  }
  // The opener's script runs the statement as the target of the message: the code of
  // the first execution error, empty without one.
  std::string fromOpener(const std::string& statement) {
    QBexecerrors.clear();
    opener_->setScript(("on t\n" + statement + "\nend t").c_str());
    QBtargetobject = opener_;
    QBdefaultstack = stack_;
    send(*opener_, "t");
    QBtargetobject = nullptr;
    return firstError();
  }
  static std::string firstError() {
    const std::string text = text_of(QBexecerrors.getText());
    return text.substr(0, text.find(','));
  }
  // The pointer over the middle of item `n` (from 0), in the opener's window.
  void overItem(int n) {
    const QBRectangle& m = menu_->getRect();
    const QBRectangle& s = stack_->getRect();
    pointAt(static_cast<int16_t>(m.x - s.x + 50), static_cast<int16_t>(m.y - s.y + 10 + 20 * n));
    opener_->mouseMove(QBmousex, QBmousey);
  }

  QBStack* menu_ = nullptr;
  QBButton* opener_ = nullptr;
};

TEST_F(PopupMenuTest, GoAsPopupTracksTheStackUntilTheReleaseChooses) {
  EXPECT_EQ(fromOpener("go stack \"Menu\" as popup"), "");
  EXPECT_EQ(QBmenuobject, menu_);
  EXPECT_EQ(QBmenubutton, opener_);
  EXPECT_EQ(menu_->getMode(), QB_MODE_POPUP);
  EXPECT_NE(opener_->getState() & QB_STATE_MENU_OPEN, 0u);
  EXPECT_EQ(QBmenudepth, 1);
  // The release of the opening press keeps the menu.
  EXPECT_TRUE(opener_->mouseUp(1));
  EXPECT_TRUE(menu_->isOpen());
  overItem(1);
  EXPECT_TRUE(opener_->mouseDown(1));
  EXPECT_TRUE(opener_->mouseUp(1));
  EXPECT_EQ(globalValue("gItem"), "beta");
  EXPECT_FALSE(menu_->isOpen());
  EXPECT_EQ(QBmenuobject, nullptr);
  EXPECT_EQ(QBmenubutton, nullptr);
  EXPECT_EQ(QBmenudepth, 0);
  EXPECT_EQ(opener_->getState() & (QB_STATE_MENU_OPEN | QB_STATE_MENU_PRESS), 0u);
}

TEST_F(PopupMenuTest, APressOutsideOrEscapeClosesWithoutAChoice) {
  for (const char* mode : {"popup", "pulldown", "option"}) {
    ASSERT_EQ(fromOpener(std::string("go stack \"Menu\" as ") + mode), "") << mode;
    EXPECT_EQ(menu_->getMode(), std::string(mode) == "popup" ? QB_MODE_POPUP
                                : std::string(mode) == "pulldown" ? QB_MODE_PULLDOWN : QB_MODE_OPTION);
    pointAt(-500, -500);
    EXPECT_FALSE(opener_->mouseDown(1)) << mode;
    EXPECT_FALSE(menu_->isOpen()) << mode;
    EXPECT_EQ(QBmenuobject, nullptr) << mode;
  }
  ASSERT_EQ(fromOpener("go stack \"Menu\" as popup"), "");
  EXPECT_TRUE(opener_->keyDown("", 0xFF1B));
  EXPECT_FALSE(menu_->isOpen());
  EXPECT_EQ(globalValue("gItem"), "<none>");
}

TEST_F(PopupMenuTest, AMenuModeNeedsAButtonAndNoOtherMenu) {
  // From the card's script: no button to hang from.
  ASSERT_TRUE(stack_->setScript("on t\ngo stack \"Menu\" as popup\nend t"));
  QBexecerrors.clear();
  QBdefaultstack = stack_;
  send(*c1_, "t");
  EXPECT_EQ(firstError(), "229");
  EXPECT_FALSE(menu_->isOpen());
  // While one menu is tracked, another cannot be.
  ASSERT_EQ(fromOpener("go stack \"Menu\" as popup"), "");
  auto* second = newStack("Other");
  newCard(second, "o1");
  EXPECT_EQ(fromOpener("go stack \"Other\" as pulldown"), "229");
  EXPECT_FALSE(second->isOpen());
  EXPECT_EQ(QBmenuobject, menu_);
}

TEST_F(PopupMenuTest, ThePopupCommandOpensAButtonsMenuOnlyOverAWindow) {
  QBButton* list = addMenu("list", "pulldown", "one\ntwo");
  QBmousestack = nullptr;
  EXPECT_EQ(fromOpener("popup button \"list\""), "582");
  QBmousestack = stack_;
  EXPECT_EQ(fromOpener("popup button \"list\" at 30,40"), "");
  EXPECT_EQ(get(*list, kMenuMode), "popup");
  EXPECT_NE(list->getState() & QB_BSTATE_MENU_OPEN, 0u);
  ASSERT_NE(list->getMenuStack(), nullptr);
  EXPECT_EQ(list->getMenuStack()->getMode(), QB_MODE_POPUP);
  EXPECT_EQ(QBclickx, 30);
  list->closeMenu(true, true);
  // A stack from the popup command is tracked by the target of the message.
  EXPECT_EQ(fromOpener("popup stack \"Menu\""), "");
  EXPECT_EQ(QBmenuobject, menu_);
  EXPECT_EQ(QBmenubutton, opener_);
}

}  // namespace
