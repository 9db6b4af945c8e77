// The button: its properties and their errors, hilites per card and radio families,
// clicks in each look, the keyboard click, mnemonics, menuHistory and the selected
// line, and the tag-8 record written and read back, with the older forms repaired.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "core/base/error.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/stackfile/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "objects/stack/stacklist.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/record_bytes.h"
#include "support/stack_commands.h"

namespace {

// Drives buttons through the same calls a window or script would make and checks what they answer.
// Property tests pass text in through set and read it back through get; pointer and key tests call
// the button directly on a card that goTo has opened; record tests save a button, read the bytes
// back and compare. Look, mouse button, modifiers and the error list are globals shared by all of
// these, so the fixture puts them back after each test. Buttons that should show per-card state, a
// default frame or a mnemonic must be on an opened card first.
enum : uint16_t {
  kStyle = 360,
  kAutoArm = 363,
  kArmBorder = 365,
  kHiliteBorder = 367,
  kHiliteFill = 368,
  kHilite = 370,
  kHilitedIcon = 373,
  kIcon = 374,
  kSharedHilite = 376,
  kMenuMouseButton = 380,
  kMenuHistory = 381,
  kMenuLines = 382,
  kMenuMode = 383,
  kAcceleratorKey = 386,
  kAcceleratorModifiers = 387,
  kMnemonic = 388,
  kDefault = 394,
  kLabel = 395,
  kLabelWidth = 396,
  kFamily = 397,
  kFormattedWidth = 452,
  kText = 461,
};


// Reads a property as text. A part of 0 asks for the value on the current card, another part names
// a card by its id. It uses EXPECT because ASSERT can only return from a void function, so after a
// failure the caller still gets a string to compare.
std::string get(QBObject& object, uint16_t property, uint32_t part = 0) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(part, property, ep, QBString(), false), QBEvalStatus::kOk);
  // Some properties answer with a number; turning it into a string lets every test compare text,
  // as with "17" for the formatted width.
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return text_of(ep.getString());
}

// Hands the status back unchecked, so a caller can demand kError as well as kOk. The value goes in
// as text, so each call also exercises the property's own parsing.
QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text, uint32_t part = 0) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(part, property, ep, QBString(), QBString(), false);
}

class ButtonTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    saved_look_ = QBlookandfeel;
    // Makes c1 current without opening it. Tests that need live controls call goTo after they have
    // added their buttons.
    stack_->setCurrentCard(c1_);
  }
  // Undoes what a test leaves in the globals: SpaceAndReturnClickAFocusedButton, for one, ends
  // with the modifier state at 4, which would otherwise reach the next test.
  void TearDown() override {
    QBlookandfeel = saved_look_;
    QBbuttonstate = 0;
    QBmodifierstate = 0;
    QBexecerrors.clear();
    ThreeCardStackFixture::TearDown();
  }

  // A button of the stack on the card (or in the background group).
  QBButton* addButton(const char* name, QBCard* card, QBGroup* background = nullptr) {
    auto* button = new QBButton;
    button->setName(name);
    button->setId(stack_->newObjectId());
    // The pointer tests rely on this rectangle: it covers x from 10 to 89 and y from 10 to 33, so
    // (20, 20) is inside while (200, 200) and (200, 20) are outside.
    button->setRect(QBRectangle{10, 10, 80, 24});
    if (background != nullptr) {
      // A background button goes into the group only, and the card argument is then unused, which
      // is why callers pass null for it.
      background->addControl(button);
    } else {
      stack_->addControl(button);
      card->addControl(button);
    }
    return button;
  }
  // The current card becomes `card`, opened with its controls.
  void goTo(QBCard* card) {
    QBCard* current = stack_->getCurrentCard();
    // The old card is closed while it is still the current one. Going to the card that is already
    // current closes and reopens it, which is how a button added after the first goTo gets opened
    // too.
    if (current != nullptr && current->isOpen()) current->close();
    stack_->setCurrentCard(card);
    card->open();
  }
  // A press at (x, y) and a release at (rx, ry), the pointer moving between.
  static void click(QBButton& button, int16_t x, int16_t y, int16_t rx, int16_t ry) {
    // The press and the release carry no position, so the move before each of them supplies it.
    // The global button state has to read 1 during the moves, as for a held button, and 0 by the
    // time mouseUp runs.
    QBbuttonstate = 1;
    button.mouseMove(x, y);
    button.mouseDown(1);
    button.mouseMove(rx, ry);
    QBbuttonstate = 0;
    button.mouseUp(1);
  }

  uint16_t saved_look_ = 5;
};

TEST_F(ButtonTest, StyleWordsSetTheirBitsAndReadBack) {
  QBButton button;
  EXPECT_EQ(get(button, kStyle), "standard");
  const struct {
    const char* word;
    const char* reads;
  } cases[] = {{"transparent", "transparent"}, {"opaque", "opaque"},       {"shadow", "shadow"},
               {"roundrect", "roundrect"},     {"checkbox", "checkbox"},   {"radiobutton", "radiobutton"},
               {"menu", "menu"},               {"oval", "oval"},           {"rectangle", "rectangle"},
               {"nonsense", "standard"},       {"CheckBox", "checkbox"}};
  // One button runs through all the words without a reset, so each word must also clear what the
  // one before it set. A word that is no style gives "standard", and case is ignored.
  for (const auto& c : cases) {
    ASSERT_EQ(set(button, kStyle, c.word), QBEvalStatus::kOk) << c.word;
    EXPECT_EQ(get(button, kStyle), c.reads) << c.word;
  }
  // Only the style, border, opaque, shadow and alignment bits are cleared.
  ASSERT_EQ(set(button, kStyle, "shadow"), QBEvalStatus::kOk);
  ASSERT_EQ(set(button, kStyle, "transparent"), QBEvalStatus::kOk);
  EXPECT_EQ(get(button, kHiliteBorder), "true");
  EXPECT_EQ(get(button, kHiliteFill), "true");
  EXPECT_EQ(get(button, kArmBorder), "true");
  // A radio button keeps a hilite per card; a check box keeps the shared one.
  ASSERT_EQ(set(button, kSharedHilite, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(button, kStyle, "checkbox"), QBEvalStatus::kOk);
  EXPECT_EQ(get(button, kSharedHilite), "true");
  ASSERT_EQ(set(button, kStyle, "radiobutton"), QBEvalStatus::kOk);
  EXPECT_EQ(get(button, kSharedHilite), "false");
}

TEST_F(ButtonTest, AcceleratorKeysAndModifiersReadBackInTheirOwnForm) {
  QBButton button;
  // Names are matched in any case and read back in lower case. "l1" is a second name for f11 and
  // reads as that, a longer word that names no key keeps its first character only, and an empty
  // value clears the key.
  const struct {
    const char* set;
    const char* reads;
  } keys[] = {{"F5", "f5"}, {"l1", "f11"}, {"r13", "r13"}, {"q", "q"}, {"", ""}, {"Help", "help"}, {"xyz", "x"}};
  for (const auto& k : keys) {
    ASSERT_EQ(set(button, kAcceleratorKey, k.set), QBEvalStatus::kOk) << k.set;
    EXPECT_EQ(get(button, kAcceleratorKey), k.reads) << k.set;
  }
  EXPECT_EQ(QBButton::keysymOfName(QBString::fromCString("F5")), 0xFFC2u);
  // The words may come in any order, case and spacing, but read back in a fixed order under one
  // name each: option reads as alt, and command as control.
  ASSERT_EQ(set(button, kAcceleratorModifiers, "option, Shift"), QBEvalStatus::kOk);
  EXPECT_EQ(get(button, kAcceleratorModifiers), "shift,alt");
  ASSERT_EQ(set(button, kAcceleratorModifiers, "command"), QBEvalStatus::kOk);
  EXPECT_EQ(get(button, kAcceleratorModifiers), "control");
  // The list is taken whole or not at all: shift is valid by itself, yet the unknown word after it
  // refuses both, and the earlier control stays.
  EXPECT_EQ(set(button, kAcceleratorModifiers, "shift,meta"), QBEvalStatus::kError);
  EXPECT_EQ(last_error_code(QBexecerrors), "52");
  EXPECT_EQ(get(button, kAcceleratorModifiers), "control");
}

TEST_F(ButtonTest, BadValuesGiveTheirErrorsAndChangeNothing) {
  QBButton button;
  const struct {
    uint16_t property;
    const char* code;
  } cases[] = {{kMenuMouseButton, "54"}, {kMenuHistory, "55"}, {kMenuLines, "56"}, {kLabelWidth, "350"},
               {kFamily, "53"},          {kMnemonic, "57"},    {kAutoArm, "351"},   {kHilite, "351"},
               {kDefault, "351"}};
  for (const auto& c : cases) {
    // Without this, a property that failed to report an error could pass on the code left by the
    // case before it.
    QBexecerrors.clear();
    // The value is read before the refused set so that the second read can show it did not move,
    // whatever default the property starts from.
    const std::string before = get(button, c.property);
    EXPECT_EQ(set(button, c.property, "seven"), QBEvalStatus::kError) << c.property;
    EXPECT_EQ(last_error_code(QBexecerrors), c.code) << c.property;
    EXPECT_EQ(get(button, c.property), before) << c.property;
  }
}

TEST_F(ButtonTest, HilitesAreKeptPerCardUnlessShared) {
  // Both buttons sit in one background group that c1 and c2 share. The first keeps the default
  // shared hilite; the second loses it by becoming a radio button, so it holds one value for each
  // card.
  QBButton* shared = addButton("shared", nullptr, b1_);
  QBButton* radio = addButton("radio", nullptr, b1_);
  ASSERT_EQ(set(*radio, kStyle, "radiobutton"), QBEvalStatus::kOk);
  goTo(c1_);
  ASSERT_EQ(set(*shared, kHilite, "true"), QBEvalStatus::kOk);
  // Mixed is a third value with a state bit of its own: the hilited bit stays clear, and a test of
  // that bit alone cannot tell mixed from false.
  ASSERT_EQ(set(*radio, kHilite, "mixed"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*radio, kHilite), "mixed");
  EXPECT_EQ(radio->getState() & QB_BSTATE_HILITED, 0u);
  goTo(c2_);
  EXPECT_EQ(get(*shared, kHilite), "true");
  EXPECT_EQ(get(*radio, kHilite), "false");
  EXPECT_TRUE((shared->getState() & QB_BSTATE_HILITED) != 0);
  // The card of a reference: c1's hilite is asked for from c2.
  EXPECT_EQ(get(*radio, kHilite, c1_->getId()), "mixed");
  // Opening the card again brings the state bits back from the value kept for that card: mixed on
  // c1, after false on c2.
  goTo(c1_);
  EXPECT_TRUE((radio->getState() & QB_BSTATE_MIXED) != 0);
}

TEST_F(ButtonTest, AHilitedRadioButtonUnhilitesItsFamilyOnTheCardOnly) {
  QBButton* radios[3];
  for (int i = 0; i < 3; ++i) {
    radios[i] = addButton(("r" + std::to_string(i)).c_str(), nullptr, b1_);
    ASSERT_EQ(set(*radios[i], kStyle, "radiobutton"), QBEvalStatus::kOk);
    // The first two buttons are family 1 and the third is family 2, so on c1 the first and the
    // third can be hilited together.
    ASSERT_EQ(set(*radios[i], kFamily, i < 2 ? "1" : "2"), QBEvalStatus::kOk);
  }
  goTo(c1_);
  ASSERT_EQ(set(*radios[0], kHilite, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*radios[2], kHilite, "true"), QBEvalStatus::kOk);
  goTo(c2_);
  ASSERT_EQ(set(*radios[0], kHilite, "true"), QBEvalStatus::kOk);
  // On c2 this takes the hilite from the first button. The checks after the return to c1 show that
  // the same button is still hilited there, as the change reached only the open card.
  ASSERT_EQ(set(*radios[1], kHilite, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*radios[0], kHilite), "false");
  EXPECT_EQ(get(*radios[1], kHilite), "true");
  goTo(c1_);
  EXPECT_EQ(get(*radios[0], kHilite), "true");
  EXPECT_EQ(get(*radios[1], kHilite), "false");
  EXPECT_EQ(get(*radios[2], kHilite), "true");
}

TEST_F(ButtonTest, ClicksChangeTheHiliteByTheLook) {
  QBButton* check = addButton("check", c1_);
  ASSERT_EQ(set(*check, kStyle, "checkbox"), QBEvalStatus::kOk);
  goTo(c1_);
  // Windows 95: a check box changes at the release, and only inside.
  QBlookandfeel = QB_LOOK_WINDOWS_95;
  click(*check, 20, 20, 200, 200);
  EXPECT_EQ(get(*check, kHilite), "false");
  click(*check, 20, 20, 21, 21);
  EXPECT_EQ(get(*check, kHilite), "true");
  // Motif: it changes at the press, shows the old state outside and the new inside.
  QBlookandfeel = QB_LOOK_MOTIF;
  // The check box comes in hilited from the Windows 95 click above. So the press makes it false at
  // once, moving out shows the old true, moving back shows false, and the release keeps false.
  QBbuttonstate = 1;
  check->mouseMove(20, 20);
  check->mouseDown(1);
  EXPECT_EQ(get(*check, kHilite), "false");
  check->mouseMove(200, 200);
  EXPECT_EQ(get(*check, kHilite), "true");
  check->mouseMove(20, 20);
  EXPECT_EQ(get(*check, kHilite), "false");
  QBbuttonstate = 0;
  check->mouseUp(1);
  EXPECT_EQ(get(*check, kHilite), "false");
  // A push button is hilited only while pressed with the pointer inside.
  QBButton* push = addButton("push", c1_);
  // Reopens c1 so that the push button, added after the card was opened, is open as well. The look
  // is still Motif here.
  goTo(c1_);
  QBbuttonstate = 1;
  push->mouseMove(20, 20);
  push->mouseDown(1);
  EXPECT_TRUE((push->getState() & QB_BSTATE_HILITED) != 0);
  push->mouseMove(200, 20);
  EXPECT_EQ(push->getState() & QB_BSTATE_HILITED, 0u);
  // The hilite comes off when the pointer leaves, so the pointer goes back in first and the
  // release is then what has to clear it.
  push->mouseMove(20, 20);
  QBbuttonstate = 0;
  push->mouseUp(1);
  EXPECT_EQ(push->getState() & QB_BSTATE_HILITED, 0u);
}

TEST_F(ButtonTest, ARadioButtonReleasedInsideTakesTheFamilyHilite) {
  QBlookandfeel = QB_LOOK_WINDOWS_95;
  QBButton* a = addButton("a", c1_);
  QBButton* b = addButton("b", c1_);
  for (QBButton* r : {a, b}) {
    ASSERT_EQ(set(*r, kStyle, "radiobutton"), QBEvalStatus::kOk);
    ASSERT_EQ(set(*r, kFamily, "3"), QBEvalStatus::kOk);
  }
  goTo(c1_);
  ASSERT_EQ(set(*a, kHilite, "true"), QBEvalStatus::kOk);
  // Records both who got the message and its parameter, so "b 1" shows that mouseUp went to the
  // released button and carried the mouse button's number.
  b->setScript("on mouseUp which\nglobal gUp\nput the short name of me && which into gUp\nend mouseUp");
  click(*b, 20, 20, 20, 20);
  EXPECT_EQ(get(*b, kHilite), "true");
  EXPECT_EQ(get(*a, kHilite), "false");
  EXPECT_EQ(globalValue("gUp"), "b 1");
  // Released outside: "mouseRelease", no change.
  click(*a, 20, 20, 300, 300);
  EXPECT_EQ(get(*a, kHilite), "false");
  EXPECT_EQ(get(*b, kHilite), "true");
}

TEST_F(ButtonTest, SpaceAndReturnClickAFocusedButton) {
  QBlookandfeel = QB_LOOK_WINDOWS_95;
  QBButton* check = addButton("check", c1_);
  ASSERT_EQ(set(*check, kStyle, "checkbox"), QBEvalStatus::kOk);
  goTo(c1_);
  check->setScript("on mouseUp\nglobal gUps\nadd 1 to gUps\nend mouseUp");
  c1_->setFocus(check);
  // The key acts as a full click: the check box toggles and its script gets one mouseUp, which
  // gUps counts.
  EXPECT_TRUE(check->keyDown(" ", ' '));
  EXPECT_EQ(get(*check, kHilite), "true");
  EXPECT_EQ(globalValue("gUps"), "1");
  // Return clicks only an armed button or one showing the default frame.
  EXPECT_TRUE(check->keyDown("\r", 0xFF0D));
  EXPECT_EQ(globalValue("gUps"), "2");
  // The button still has the focus, so this property alone is what makes it turn Return down. The
  // key goes unhandled and the count stays at 2.
  ASSERT_EQ(set(*check, 369, "false"), QBEvalStatus::kOk);
  EXPECT_FALSE(check->keyDown("\r", 0xFF0D));
  // With a modifier held even the space is no click. The state is left set for TearDown to clear.
  QBmodifierstate = 4;
  EXPECT_FALSE(check->keyDown(" ", ' '));
  EXPECT_EQ(globalValue("gUps"), "2");
}

TEST_F(ButtonTest, MnemonicsRegisterTheirLetterWithTheStacks) {
  // The test enters the stack in the global list by hand, because the list's own lookup is checked
  // below, and takes it out again at the end.
  ASSERT_TRUE(QBstacks.add(stack_));
  QBButton* open = addButton("b", c1_);
  ASSERT_EQ(set(*open, kLabel, "Open"), QBEvalStatus::kOk);
  // The mnemonic is a position in the label counted from 1, so 2 in "Open" is p, and 0 would be
  // none.
  ASSERT_EQ(set(*open, kMnemonic, "2"), QBEvalStatus::kOk);
  QBButton* file = addButton("File", c1_);
  ASSERT_EQ(set(*file, kStyle, "menu"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*file, kText, "New\nQuit"), QBEvalStatus::kOk);
  // No label was set on this button, so the letter comes from its name: the first character of
  // "File".
  ASSERT_EQ(set(*file, kMnemonic, "1"), QBEvalStatus::kOk);
  goTo(c1_);
  // Every button's letter is its stack's, found in any case; only a menu's is the
  // stack list's too, so that Alt opens it from any stack.
  EXPECT_EQ(stack_->findMnemonic('p'), open);
  EXPECT_EQ(stack_->findMnemonic('P'), open);
  EXPECT_EQ(stack_->findMnemonic('o'), nullptr);
  EXPECT_EQ(stack_->findMnemonic('f'), file);
  EXPECT_EQ(QBstacks.findMnemonic('p'), nullptr);
  EXPECT_EQ(QBstacks.findMnemonic('F'), file);
  // A letter past the end of the label registers nothing.
  ASSERT_EQ(set(*open, kMnemonic, "9"), QBEvalStatus::kOk);
  EXPECT_EQ(stack_->findMnemonic('p'), nullptr);
  EXPECT_EQ(stack_->findMnemonic('f'), file);
  // Letters are registered only while the buttons are open; closing the card must empty both the
  // stack's table and the list's.
  c1_->close();
  EXPECT_EQ(stack_->findMnemonic('f'), nullptr);
  EXPECT_EQ(QBstacks.getMnemonicCount(), 0);
  QBstacks.remove(stack_);
}

TEST_F(ButtonTest, MenuHistoryIsClampedAndAChangeSendsMenuPick) {
  QBButton* option = addButton("opt", c1_);
  ASSERT_EQ(set(*option, kStyle, "menu"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*option, kMenuMode, "option"), QBEvalStatus::kOk);
  // The text ends in a newline, which does not begin a third line: the menu has two choices, and
  // the 3 set below is clamped to 2.
  ASSERT_EQ(set(*option, kText, "first\nsecond\n"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*option, kLabel), "first");
  goTo(c1_);
  option->setScript("on menuPick n, o\nglobal gPick\nput n & \"|\" & o into gPick\nend menuPick");
  ASSERT_EQ(set(*option, kMenuHistory, "3"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*option, kMenuHistory), "2");
  // The message carries the new choice first and the one it replaces second.
  EXPECT_EQ(globalValue("gPick"), "second|first");
  EXPECT_EQ(get(*option, kLabel), "second");
  QBExecPoint ep;
  ASSERT_TRUE(option->getSelectedText(ep));
  EXPECT_EQ(text_of(ep.getString()), "second");
  ASSERT_TRUE(option->getSelectedChunk(ep));
  // "first" and its newline take characters 1 to 6, so "second", six characters long, runs from 7
  // to 12.
  EXPECT_EQ(text_of(ep.getString()), "char 7 to 12 of button 1");
  ASSERT_TRUE(option->getSelectedLine(ep));
  EXPECT_EQ(text_of(ep.getString()), "line 2 of button 1");
  ASSERT_EQ(set(*option, kMenuHistory, "-4"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*option, kMenuHistory), "1");
}

TEST_F(ButtonTest, FormattedWidthMakesRoomForTheMark) {
  QBButton button;
  ASSERT_EQ(set(button, kStyle, "checkbox"), QBEvalStatus::kOk);
  // The button has neither a name nor a label, so the whole 17 is what the check box needs without
  // text.
  EXPECT_EQ(get(button, kFormattedWidth), "17");
}

TEST_F(ButtonTest, ADefaultButtonGrowsByItsFrameWhileOpen) {
  QBlookandfeel = QB_LOOK_WINDOWS_95;
  QBButton* ok = addButton("ok", c1_);
  ASSERT_EQ(set(*ok, kDefault, "true"), QBEvalStatus::kOk);
  goTo(c1_);
  // addButton made it 80 wide and the default frame adds 2 in all while the button is open, so
  // getRect gives the grown size. Switching the default off takes the 2 away again without closing
  // the card.
  EXPECT_EQ(ok->getRect().width, 82);
  EXPECT_EQ(c1_->getDefaultButton(), ok);
  ASSERT_EQ(set(*ok, kDefault, "false"), QBEvalStatus::kOk);
  EXPECT_EQ(ok->getRect().width, 80);
  EXPECT_EQ(c1_->getDefaultButton(), nullptr);
}

// The default frame follows the focus: a push button with it shows the frame in
// place of the declared default, which takes it back when the focus moves on to a
// control that is no push button.
TEST_F(ButtonTest, TheDefaultFrameFollowsTheFocusedPushButton) {
  QBlookandfeel = QB_LOOK_WINDOWS_95;
  QBButton* ok = addButton("ok", c1_);
  QBButton* cancel = addButton("cancel", c1_);
  QBButton* check = addButton("check", c1_);
  ASSERT_EQ(set(*ok, kDefault, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*check, kStyle, "checkbox"), QBEvalStatus::kOk);
  for (QBButton* b : {ok, cancel, check}) {
    ASSERT_EQ(b->setPropertyText(QB_P_TRAVERSAL_ON, "true"_qb), QBEvalStatus::kOk);
    ASSERT_EQ(b->setPropertyText(QB_P_SHOW_BORDER, "true"_qb), QBEvalStatus::kOk);
  }
  goTo(c1_);
  struct Step {
    QBButton* focus;
    QBButton* acting;  // the card's default button
    uint16_t ok_width, cancel_width;
  };
  // Just one of the two push buttons is 82 wide at each step. With the check box focused the card
  // has no acting default button, yet the declared one, ok, wears the frame again.
  const Step steps[] = {
      {cancel, cancel, 80, 82},
      {check, nullptr, 82, 80},
      {ok, ok, 82, 80},
      {cancel, cancel, 80, 82},
  };
  for (const Step& s : steps) {
    c1_->setFocus(s.focus);
    EXPECT_EQ(c1_->getDefaultButton(), s.acting) << s.focus->getName();
    // The button that Return works on is the acting default if there is one and the declared
    // default otherwise, so it is never null here.
    EXPECT_EQ(c1_->returnButton(), s.acting != nullptr ? s.acting : ok) << s.focus->getName();
    EXPECT_EQ(ok->getRect().width, s.ok_width) << s.focus->getName();
    EXPECT_EQ(cancel->getRect().width, s.cancel_width) << s.focus->getName();
  }
  // Tabbing on from the push button gives the frame back as well.
  ASSERT_TRUE(c1_->focusNext(false));
  EXPECT_EQ(c1_->getFocusedChild() != nullptr ? c1_->getFocusedChild()->getControl() : nullptr, check);
  EXPECT_EQ(ok->getRect().width, 82);
  EXPECT_EQ(cancel->getRect().width, 80);
}

// The record.

class ButtonRecordTest : public ButtonTest {
 protected:
  // Saves the control to a temporary file and returns its bytes. The process id and the test's
  // name in the path keep test processes that run side by side apart; a second call in one test
  // overwrites the same path after the first has removed it.
  std::string written(QBControl& control) {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const std::string path = (std::filesystem::temp_directory_path() / ("qb_button_" + std::to_string(os_process_id()) + "_" + name)).string();
    QBStream* s = os_open_file(path.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(control.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::string data;
    {
      // Closed before the remove: Windows refuses to remove an open file.
      std::ifstream in(path, std::ios::binary);
      data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    return data;
  }
  QBIOStatus read(const std::string& data, std::unique_ptr<QBButton>& out, const char* version = "2.4") {
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = 0;
    // The tag is the record's first byte and is taken off here, because readByTag expects it as an
    // argument with the stream standing behind it. If even that byte is missing, control stays
    // null.
    QBIOStatus status = io_read_u8(tag, s);
    QBControl* control = nullptr;
    if (status == QBIOStatus::kNormal) status = QBControl::readByTag(tag, s, version, stack_, control);
    out.reset(dynamic_cast<QBButton*>(control));
    // A record of another kind would leave the cast null and the object without an owner, so it is
    // deleted here. When the read fails, out ends up null and whatever it held before is gone.
    if (control != nullptr && out == nullptr) delete control;
    os_close_file(s);
    return status;
  }
  // The record of a button without icons, label or texts, as the old forms hold it
  // up to the icon ids.
  static QBRecordBytes head(uint32_t flags, int16_t x = 0, int16_t y = 0, uint16_t w = 256, uint16_t h = 256) {
    // The fields must be put in the order in which the reader takes them. Icon ids, where the
    // version and flags call for them, come straight after this, then the rest.
    QBRecordBytes bytes;
    bytes.u8(QB_TAG_BUTTON).u32(7).str2("old").u32(flags).u16(0).u16(0).u16(0).rect(x, y, w, h);
    return bytes;
  }
  // Items 7 to 16 with nothing in them.
  static void tail(QBRecordBytes& bytes, uint8_t packed = 0x01) {
    // The packed byte holds the family in its upper four bits and the menu mouse button in its
    // lower four, so 0x01 is family 0 and button 1. The menu mode that follows is 0, and so no
    // history is put after it.
    bytes.str2(nullptr).u8(packed).u8(0).str2(nullptr).u16(0).u8(0).u8(0);
  }
};

TEST_F(ButtonRecordTest, AButtonIsWrittenAndReadBackByteForByte) {
  std::unique_ptr<QBButton> button(new QBButton);
  button->setOwner(stack_);
  button->setId(1004);
  button->setName("all");
  ASSERT_EQ(set(*button, kLabel, "Label"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kIcon, "12"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kHilitedIcon, "13"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kLabelWidth, "30"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kStyle, "menu"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kMenuMode, "option"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kText, "a\nb\nc"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kMenuHistory, "3"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kMenuLines, "9"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kFamily, "2"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kMenuMouseButton, "3"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kAcceleratorKey, "F5"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kAcceleratorModifiers, "shift,alt"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kMnemonic, "2"), QBEvalStatus::kOk);
  // This comes before the two hilites below: with the shared hilite on there would be one value
  // for all cards, not one each for c2 and c3.
  ASSERT_EQ(set(*button, kSharedHilite, "false"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kHilite, "true", c2_->getId()), QBEvalStatus::kOk);
  ASSERT_EQ(set(*button, kHilite, "mixed", c3_->getId()), QBEvalStatus::kOk);
  button->setMargins(4, 8, 4, 4);
  const std::string data = written(*button);
  // family 2 and menuMouseButton 3 share one byte.
  EXPECT_NE(data.find(std::string("\x23\x08\x00\x03", 4)), std::string::npos);
  std::unique_ptr<QBButton> copy;
  // save writes the button alone, so a zero byte is added after it, as the records built by hand
  // in these tests also have at their end.
  ASSERT_EQ(read(data + '\0', copy), QBIOStatus::kNormal);
  ASSERT_NE(copy, nullptr);
  // Saving the copy and comparing all the bytes catches a field that the reader drops even when no
  // property check below names it.
  EXPECT_EQ(written(*copy), data);
  EXPECT_EQ(get(*copy, kMenuHistory), "3");
  EXPECT_EQ(get(*copy, kHilite, c3_->getId()), "mixed");
  EXPECT_EQ(get(*copy, kAcceleratorKey), "f5");
  EXPECT_EQ(copy->getIconId(QB_ICON_HILITED), 13u);
  // A new button keeps its default margins out of the record.
  QBButton plain;
  plain.setOwner(stack_);
  const std::string small = written(plain);
  ASSERT_EQ(read(small + '\0', copy), QBIOStatus::kNormal);
  EXPECT_EQ(written(*copy), small);
}

TEST_F(ButtonRecordTest, TheRecordKeepsFourBitsOfFamilyAndClampsTheHistory) {
  QBButton button;
  button.setOwner(stack_);
  // 17 is binary 10001. The property takes it whole, but the record has four bits for it, so 0001
  // comes back.
  ASSERT_EQ(set(button, kFamily, "17"), QBEvalStatus::kOk);
  std::unique_ptr<QBButton> copy;
  ASSERT_EQ(read(written(button) + '\0', copy), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kFamily), "1");
  // An option menu of two lines whose stored choice is 9 reads as line 2.
  QBRecordBytes bytes = head(0x20000265 | QB_BUTTON_HAS_TEXT | QB_BUTTON_DEFAULT_MARGINS);
  // With a menu mode set, the history follows it as two bytes, so this record is spelled out
  // instead of using tail. The stored 9 is past the two lines and is clamped to 2.
  bytes.str2(nullptr).str2("one\ntwo").u8(0x01).u8(QB_MENU_OPTION).u16(9).str2(nullptr).u16(0).u8(0).u8(0).u8(0);
  ASSERT_EQ(read(bytes.data, copy), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kMenuHistory), "2");
}

// The key code is a character of the file's own set: a Macintosh file's is widened
// as its strings are, any other file's is kept, so a save and a reload never move it.
TEST_F(ButtonRecordTest, AnAcceleratorKeyIsTranslatedOnlyFromMacintoshFiles) {
  QBRecordBytes bytes = head(0xE0000260 | QB_BUTTON_DEFAULT_MARGINS);
  bytes.str2(nullptr).u8(0x01).u8(0).str2(nullptr).u16(0x8A).u8(0).u8(0);
  bytes.u8(0);
  std::unique_ptr<QBButton> button;
  ASSERT_EQ(read(bytes.data, button), QBIOStatus::kNormal);
  EXPECT_EQ(button->getAcceleratorKey(), 0x8A);
  button->setOwner(stack_);
  std::unique_ptr<QBButton> again;
  ASSERT_EQ(read(written(*button) + '\0', again), QBIOStatus::kNormal);
  EXPECT_EQ(again->getAcceleratorKey(), 0x8A);
  // The expected character comes from the same conversion that strings use, so the test holds the
  // key to that conversion and not to a fixed code.
  char widened = static_cast<char>(0x8A);
  io_mac_to_iso(&widened, 1);
  QBmacfile = true;
  const QBIOStatus status = read(bytes.data, button);
  // The flag is global and is cleared before the status is asserted, since a failing ASSERT
  // returns at once and would leave it on for later tests.
  QBmacfile = false;
  ASSERT_EQ(status, QBIOStatus::kNormal);
  // Plain char may be signed, and a code above 127 would then compare as a negative number without
  // this cast.
  EXPECT_EQ(button->getAcceleratorKey(), static_cast<unsigned char>(widened));
  EXPECT_NE(button->getAcceleratorKey(), 0x8A);
}

TEST_F(ButtonRecordTest, OldFormsReadTheirIconsAndShrinkTheirRectangles) {
  // "2.3": one icon id, then the hilited icon behind the flag.
  QBRecordBytes old = head(0xE0000260 | QB_BUTTON_HAS_ICONS | QB_BUTTON_DEFAULT_MARGINS);
  // The plain icon id is always present in this form, here 0; only the second id, 5, depends on
  // the icon flag.
  old.u32(0).u32(5);
  tail(old);
  old.u8(0);
  std::unique_ptr<QBButton> button;
  ASSERT_EQ(read(old.data, button, "2.3"), QBIOStatus::kNormal);
  EXPECT_EQ(button->getIconId(QB_ICON_HILITED), 5u);
  EXPECT_EQ(button->getIconId(QB_ICON_PLAIN), 0u);
  // "2.4": the same flag introduces five ids.
  QBRecordBytes now = head(0xE0000260 | QB_BUTTON_HAS_ICONS | QB_BUTTON_DEFAULT_MARGINS);
  now.u32(1).u32(2).u32(3).u32(4).u32(5);
  tail(now);
  now.u8(0);
  ASSERT_EQ(read(now.data, button, "2.4"), QBIOStatus::kNormal);
  EXPECT_EQ(button->getIconId(QB_ICON_VISITED), 5u);
  // "2.0": a default button loses 4 pixels all round, a traversalOn one 2, both
  // never below no size.
  const struct {
    uint32_t flags;
    uint16_t width;
    int16_t x;
    uint16_t expect_width;
  } shrinks[] = {{QB_BUTTON_DEFAULT, 100, 14, 92}, {QB_FLAG_TRAVERSAL_ON, 100, 12, 96}, {QB_BUTTON_DEFAULT, 6, 14, 0}};
  for (const auto& s : shrinks) {
    QBRecordBytes bytes = head(0x20000260 | s.flags | QB_BUTTON_DEFAULT_MARGINS, 10, 10, s.width, 40);
    // The icon flag is not set, but version 2.0 still holds the plain icon's id, so it has to be
    // here or the fields after it would be read from the wrong place.
    bytes.u32(0);
    tail(bytes);
    bytes.u8(0);
    ASSERT_EQ(read(bytes.data, button, "2.0"), QBIOStatus::kNormal);
    EXPECT_EQ(button->getRect().x, s.x);
    EXPECT_EQ(button->getRect().width, s.expect_width);
  }
}

TEST_F(ButtonRecordTest, ADamagedRecordIsRefusedAtEveryCut) {
  QBButton button;
  button.setOwner(stack_);
  ASSERT_EQ(set(button, kLabel, "cut"), QBEvalStatus::kOk);
  ASSERT_EQ(set(button, kHilite, "true"), QBEvalStatus::kOk);
  const std::string data = written(button);
  // Starts at 1 so that the tag byte is always there, and stops one short of the whole record.
  // Each cut must give an error and no half-read button.
  for (size_t n = 1; n < data.size(); ++n) {
    std::unique_ptr<QBButton> copy;
    EXPECT_NE(read(data.substr(0, n), copy), QBIOStatus::kNormal) << n;
    EXPECT_EQ(copy, nullptr) << n;
  }
}

TEST_F(ButtonRecordTest, TheReaderSurvivesEveryAllocationFailure) {
  QBButton button;
  button.setOwner(stack_);
  ASSERT_EQ(set(button, kLabel, "label"), QBEvalStatus::kOk);
  ASSERT_EQ(set(button, kText, "a\nb"), QBEvalStatus::kOk);
  ASSERT_EQ(set(button, kIcon, "3"), QBEvalStatus::kOk);
  const std::string data = written(button) + '\0';
  std::unique_ptr<QBButton> copy;
  // A first read without failures shows that the bytes are good, so a later failure can only come
  // from the allocations.
  ASSERT_EQ(read(data, copy), QBIOStatus::kNormal);
  copy.reset();
  result_.clear(true);
  QBSweepSteps steps;
  steps.work = [&]() { return read(data, copy) == QBIOStatus::kNormal; };
  // Brings copy and result_ back to the empty state they had before the sweep, so that one run
  // leaves nothing behind for the next.
  steps.undo = [&]() {
    copy.reset();
    result_.clear(true);
  };
  qb_allocation_sweep("reading a button record", steps);
}

}  // namespace
