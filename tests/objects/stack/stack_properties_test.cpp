/*
 * Checks how a stack's properties are read, changed and refused. The fixture's set helper passes
 * text to the stack, its get helper evaluates a property and turns the result back into text, and
 * both turn a failure into an "<error ...>" string, so one string comparison covers values and
 * refusals alike. Errors gather in the global QBexecerrors, which the helpers empty as they
 * report, so one refusal cannot leak into the next check. Where text is not enough, tests look at
 * the flag and state words, the stored pointers or the stack lists. Some tests also work on
 * globals such as QBstacks and QBlockscreen, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/object_properties.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "core/stackfile/iohelpers.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/temp_folder.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

class StackProperties : public TempFolderTest {
 protected:
  // stack_ and display_ are built before this runs and destroyed after TearDown, so the stack's
  // constructor and destructor both run without QBscreen pointing at display_.
  void SetUp() override {
    TempFolderTest::SetUp();
    QBscreen = &display_;
    stack_.setName("main");
  }
  void TearDown() override {
    QBscreen = nullptr;
    // A test that fails early, or calls the stack directly, may leave errors behind; they must not
    // show up in the next test's text.
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  // With effective true the property may be answered from elsewhere, such as the main stack's file
  // name or the default link colours; with false only the stack's own value counts.
  static std::string get(QBStack& stack, uint16_t property, bool effective = false) {
    QBExecPoint ep;
    ep.object = &stack;
    if (stack.getProperty(0, property, ep, QBString(), effective) == QBEvalStatus::kError) {
      return "<error " + errors() + ">";
    }
    // Some properties come back as numbers, so they are converted first and tests can compare with
    // text such as "10000".
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep);
  }
  // "ok" means only that the stack did not refuse the text, not that the value took effect.
  // Setting draggable to "false" below returns "ok" and still reads back "true", which is why
  // tests read the property again.
  static std::string set(QBStack& stack, uint16_t property, const char* text) {
    if (stack.setPropertyText(property, QBString::fromCString(text)) == QBEvalStatus::kError) {
      return "<error " + errors() + ">";
    }
    return "ok";
  }
  std::string get(uint16_t property, bool effective = false) { return get(stack_, property, effective); }
  std::string set(uint16_t property, const char* text) { return set(stack_, property, text); }
  // Takes the text before clearing the list, so each call reports just the errors since the last
  // one. In "351,0,0,maybe" the leading number tells the kinds of refusal apart and the tail is
  // the rejected text.
  static std::string errors() {
    std::string text = error_text(QBexecerrors);
    QBexecerrors.clear();
    return text;
  }

  QBDisplay display_;
  QBStack stack_;
};

TEST_F(StackProperties, FlagsReadAndSetTheirBits) {
  struct Case {
    uint16_t property;
    uint32_t bit;
    // Needed because the same bit can mean different things in the two words: 0x40000 is
    // cantModify among the flags but iconic in the state, and 0x8000000 is shared in the same way.
    bool state;  // a run-time state bit rather than a stored flag
  };
  const Case cases[] = {
      {QB_P_SAVE_COMPRESSED, 0x40000000, false}, {QB_P_CANT_ABORT, 0x10000, false},     {QB_P_CANT_DELETE, 0x4000, false},
      {QB_P_CANT_MODIFY, 0x40000, false},        {QB_P_START_UP_ICONIC, 0x4000000, false}, {QB_P_DESTROY_STACK, 0x20000000, false},
      {QB_P_DESTROY_WINDOW, 0x10000000, false},  {QB_P_ALWAYS_BUFFER, 0x8000, false},   {QB_P_WINDOW_MANAGER_PLACE, 0x100000, false},
      {QB_P_HC_ADDRESSING, 0x400000, false},     {QB_P_DYNAMIC_PATHS, 0x80000, false},  {QB_P_RESIZABLE, 0x1000000, false},
      {QB_P_FORMAT_FOR_PRINTING, 0x8000000, false}, {QB_P_EDIT_MENUS, 0x8000000, true},  {QB_P_ICONIC, 0x40000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    // Reads the word anew at each call, so every check sees the effect of the set just before it.
    auto word = [&] { return (c.state ? stack_.getState() : stack_.getFlags()) & c.bit; };
    // Starting with "false" gives a known state whatever the default is; "TRUE" then shows that
    // case does not matter.
    ASSERT_EQ(set(c.property, "false"), "ok");
    EXPECT_EQ(get(c.property), "false");
    EXPECT_EQ(word(), 0u);
    ASSERT_EQ(set(c.property, "TRUE"), "ok");
    EXPECT_EQ(get(c.property), "true");
    EXPECT_EQ(word(), c.bit);
    // The bad word is tried while the bit is on, so code that took unknown text for false would be
    // caught by the next check.
    EXPECT_EQ(set(c.property, "maybe"), "<error 351,0,0,maybe>");
    EXPECT_EQ(word(), c.bit);
  }
}

TEST_F(StackProperties, WhatAStackCannotHaveIsRefused) {
  // These are refused on reading as well as on writing, unlike the layer below, which reads as 0
  // but cannot be set.
  for (uint16_t property : std::initializer_list<uint16_t>{QB_P_SHOW_BORDER, QB_P_LOCK_LOC, QB_P_DISABLED, QB_P_ENABLED, QB_P_OPAQUE, QB_P_SHADOW,
                            QB_P_THREE_D, QB_P_BORDER_WIDTH, uint16_t{QB_P_TOOL_TIP}}) {
    SCOPED_TRACE(property);
    EXPECT_EQ(get(property), "<error 360,0,0>");
    EXPECT_EQ(set(property, "true"), "<error 360,0,0>");
  }
  EXPECT_EQ(get(QB_P_LAYER), "0");
  EXPECT_EQ(set(QB_P_LAYER, "2"), "<error 360,0,0>");
  EXPECT_EQ(get(QB_P_SIZE), "10000");
  EXPECT_EQ(get(QB_P_FREE_SIZE), "0");
  EXPECT_EQ(get(QB_P_CHAR_SET), "ISO");
  EXPECT_EQ(get(QB_P_MODE), "0");
}

TEST_F(StackProperties, NamesNeverHoldCommasAndAreNeverEmpty) {
  // Each comma becomes one underscore, so the double comma gives two and the length stays the
  // same.
  EXPECT_EQ(set(QB_NAME, "a,b,,c"), "ok");
  EXPECT_STREQ(stack_.getName(), "a_b__c");
  EXPECT_EQ(set(QB_NAME, ""), "ok");
  EXPECT_STREQ(stack_.getName(), "Untitled");
}

TEST_F(StackProperties, TheIdMayOnlyGrowAndAnnouncesTheChange) {
  // Stands as owner to record the messages it gets, so the test can tell a silent set from an
  // announced one.
  QBTestObject owner(QB_TYPE_STACK, "stack", nullptr, 1);
  stack_.setOwner(&owner);
  stack_.setId(1200);
  EXPECT_EQ(set(QB_ID, "1100"), "<error 556,0,0,1100>");
  EXPECT_EQ(set(QB_ID, "lots"), "<error 556,0,0,lots>");
  // Setting the current id again is accepted but announces nothing; the two refused sets before it
  // must be silent too.
  EXPECT_EQ(set(QB_ID, "1200"), "ok");
  EXPECT_TRUE(owner.calls.empty());
  // This value is above 2147483647, so it would not survive being handled as a signed 32-bit
  // number.
  EXPECT_EQ(set(QB_ID, "3000000000"), "ok");
  EXPECT_EQ(stack_.getId(), 3000000000u);
  ASSERT_EQ(owner.calls.size(), 1u);
  EXPECT_EQ(owner.calls[0].name, "idChanged");
  EXPECT_EQ(owner.calls[0].params, 2u);
  // The next object takes its id from the new counter.
  EXPECT_EQ(stack_.newObjectId(), 3000000001u);
}

TEST_F(StackProperties, DecorationsReadBackInTheirOwnOrder) {
  struct Case {
    const char* value;
    const char* result;
    const char* reads;
    uint16_t bits;
  };
  // The words map to bits: title 0x1, menu 0x2, minimize 0x4, maximize 0x8, close 0x10. Any word
  // brings the title along, so "minimize,,maximize" gives 0x1 + 0x4 + 0x8 = 0xD, and the empty
  // item is skipped. A plain number is kept with 0x8000 added, so "5" is stored as 0x8005 and
  // reads back as a number. "" and "default" both have no bits yet read back differently, so the
  // bits alone do not tell them apart.
  const Case cases[] = {
      {"title, close", "ok", "title,close", 0x11},
      {"close,title", "ok", "title,close", 0x11},
      {"MENU", "ok", "title,menu", 0x3},
      {"minimize,,maximize", "ok", "title,minimize,maximize", 0xD},
      {"5", "ok", "5", 0x8005},
      {"title,bogus", "<error 555,0,0,title,bogus>", "title", 0x1},  // what came before the bad word stays
      {"", "ok", "", 0},
      {"default", "ok", "default", 0},
  };
  // The rows share one stack, so each starts from what the last one left. After "5" the failed
  // "title,bogus" leaves 0x1, which shows that old bits are dropped before the new words are
  // added.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(set(QB_P_DECORATIONS, c.value), c.result);
    EXPECT_EQ(get(QB_P_DECORATIONS), c.reads);
    EXPECT_EQ(stack_.getDecorations(), c.bits);
  }
}

TEST_F(StackProperties, BoxesMakeTheDecorationsExplicit) {
  EXPECT_EQ(get(QB_P_CLOSE_BOX), "false");
  EXPECT_EQ(get(QB_P_DRAGGABLE), "false");
  // Turning on one box replaces the default decorations with an explicit list that includes the
  // title, and draggable then reads true because it follows the title.
  EXPECT_EQ(set(QB_P_CLOSE_BOX, "true"), "ok");
  EXPECT_EQ(get(QB_P_DECORATIONS), "title,close");
  EXPECT_EQ(get(QB_P_DRAGGABLE), "true");
  EXPECT_EQ(set(QB_P_ZOOM_BOX, "true"), "ok");
  EXPECT_EQ(set(QB_P_CLOSE_BOX, "false"), "ok");
  EXPECT_EQ(get(QB_P_DECORATIONS), "title,maximize");
  EXPECT_EQ(set(QB_P_DRAGGABLE, "false"), "ok");  // the title bar stays
  EXPECT_EQ(get(QB_P_DRAGGABLE), "true");
  EXPECT_EQ(set(QB_P_ZOOM_BOX, "sure"), "<error 351,0,0,sure>");
  EXPECT_EQ(set(QB_P_DECORATIONS, "default"), "ok");
  EXPECT_EQ(get(QB_P_ZOOM_BOX), "false");
}

TEST_F(StackProperties, AWindowShapeReplacesTheDecorations) {
  set(QB_P_DECORATIONS, "title,close");
  EXPECT_EQ(set(QB_P_WINDOW_SHAPE, "2001"), "ok");
  EXPECT_EQ(get(QB_P_WINDOW_SHAPE), "2001");
  // Only the shape's bit is left; the 0x11 of "title,close" is gone. Removing the shape therefore
  // gives "default", not the earlier list.
  EXPECT_EQ(stack_.getDecorations(), 0x20);
  EXPECT_EQ(set(QB_P_WINDOW_SHAPE, "0"), "ok");
  EXPECT_EQ(get(QB_P_DECORATIONS), "default");
  EXPECT_EQ(set(QB_P_WINDOW_SHAPE, "round"), "<error 560,0,0,round>");
  EXPECT_EQ(set(QB_P_ICON, "-3"), "<error 560,0,0,-3>");
  EXPECT_EQ(set(QB_P_ICON, "4096"), "ok");
  EXPECT_EQ(get(QB_P_ICON), "4096");
}

TEST_F(StackProperties, StyleWords) {
  struct Case {
    const char* value;
    const char* reads;
  };
  // Row order matters, since an accepted word without a window style of its own leaves the style
  // as it was: "shadow" and "roundRect" keep "palette" from the row before. "modal dialog" keeps
  // "toplevel", so the text is matched as a whole and not by its first word.
  const Case cases[] = {{"movable", "modal"},    {"Dialog", "modal"},     {"modal", "modal"},
                        {"modeless", "modeless"}, {"palette", "palette"}, {"shadow", "palette"},
                        {"roundRect", "palette"}, {"toplevel", "toplevel"}, {"modal dialog", "toplevel"}};
  for (const Case& c : cases) {
    EXPECT_EQ(set(QB_P_STYLE, c.value), "ok");
    EXPECT_EQ(get(QB_P_STYLE), c.reads) << c.value;
  }
}

TEST_F(StackProperties, SizeLimitsPushEachOther) {
  set(QB_P_MAX_WIDTH, "400");
  // A minimum above the maximum of 400 is not refused; it lifts the maximum to 500. Below, a
  // maximum height of 10 pulls the minimum down in the same way.
  EXPECT_EQ(set(QB_P_MIN_WIDTH, "500"), "ok");
  EXPECT_EQ(get(QB_P_MAX_WIDTH), "500");
  EXPECT_EQ(set(QB_P_MAX_HEIGHT, "10.4"), "ok");
  EXPECT_EQ(get(QB_P_MIN_HEIGHT), "10");
  EXPECT_EQ(get(QB_P_MAX_HEIGHT), "10");
  EXPECT_EQ(set(QB_P_MIN_HEIGHT, "tall"), "<error 562,0,0,tall>");
  // 70000 does not fit in 16 bits and would wrap to 4464; it must be refused and leave the 500 in
  // place.
  EXPECT_EQ(set(QB_P_MAX_WIDTH, "70000"), "<error 562,0,0,70000>");
  EXPECT_EQ(get(QB_P_MAX_WIDTH), "500");
}

TEST_F(StackProperties, ALockedStackNeverShowsItsDigest) {
  EXPECT_EQ(get(QB_P_PASSWORD), "");
  EXPECT_EQ(get(QB_P_PASSKEY), "");
  ASSERT_EQ(set(QB_P_PASSWORD, "secret"), "ok");
  const std::string digest = get(QB_P_PASSWORD);
  EXPECT_EQ(digest.size(), 8u);
  EXPECT_EQ(get(QB_P_PASSKEY), digest);
  EXPECT_TRUE(stack_.isUnlocked());  // setting a password does not lock

  // Clearing this state bit is what locks the stack. Both properties then give eight fixed letters
  // in place of the digest.
  stack_.setState(false, QB_STACK_UNLOCKED);
  EXPECT_EQ(get(QB_P_PASSWORD), "aaaaaaaa");
  EXPECT_EQ(get(QB_P_PASSKEY), "aaaaaaaa");
  // The properties array is another way to read the same values, so it has to hide the digest as
  // well.
  QBExecPoint array;
  stack_.propertyArray(array);
  ASSERT_EQ(array.kind, QB_VALUE_ARRAY);
  for (const char* key : {"password", "passkey"}) {
    const QBElement* element = array.array->lookupElement(QBString::fromCString(key), false, false);
    ASSERT_NE(element, nullptr) << key;
    EXPECT_EQ(text_of(*element), "aaaaaaaa") << key;
  }

  EXPECT_EQ(set(QB_P_PASSWORD, "other"), "<error 563,0,0>");
  EXPECT_EQ(set(QB_P_PASSKEY, "wrong"), "<error 557,0,0,wrong>");
  EXPECT_FALSE(stack_.isUnlocked());
  EXPECT_EQ(set(QB_P_PASSKEY, "secret"), "ok");
  EXPECT_TRUE(stack_.isUnlocked());
  // The same digest as at the start shows that neither the refused password nor the wrong passkey
  // replaced it.
  EXPECT_EQ(get(QB_P_PASSWORD), digest);

  // Removing the password works only because the stack was unlocked just above; while locked, a
  // new password is refused with 563.
  EXPECT_EQ(set(QB_P_PASSWORD, ""), "ok");
  EXPECT_EQ(get(QB_P_PASSWORD), "");
  stack_.setState(false, QB_STACK_UNLOCKED);
  EXPECT_EQ(set(QB_P_PASSKEY, "anything"), "ok");  // no password: any passkey unlocks
  EXPECT_TRUE(stack_.isUnlocked());
}

TEST_F(StackProperties, CopyingThePropertiesArrayLeavesThePasswordAlone) {
  QBStack locked;
  ASSERT_EQ(set(locked, QB_P_PASSWORD, "secret"), "ok");
  ASSERT_EQ(set(locked, QB_P_STYLE, "palette"), "ok");
  QBStack copy;
  // Unlocked, the array holds the real digest; locked, it holds the fixed letters. Neither is the
  // password itself, so taking either as one would give the copy a password that "secret" does not
  // open.
  for (const bool unlocked : {true, false}) {
    locked.setState(unlocked, QB_STACK_UNLOCKED);
    QBExecPoint array;
    locked.propertyArray(array);
    ASSERT_EQ(array.kind, QB_VALUE_ARRAY);
    ASSERT_EQ(copy.setProperty(0, QB_P_PROPERTIES, array, QBString(), QBString(), false), QBEvalStatus::kOk);
    // Shows that the array was really applied, so the missing digest below is not just the result
    // of an ignored set.
    EXPECT_EQ(get(copy, QB_P_STYLE), "palette");
    EXPECT_EQ(copy.getPasswordDigest(), nullptr) << unlocked;
  }
  // Outside an array the password is set as ever.
  EXPECT_EQ(set(copy, QB_P_PASSWORD, "pw"), "ok");
  EXPECT_NE(copy.getPasswordDigest(), nullptr);
}

TEST_F(StackProperties, APasswordSetHereOpensTheStackItWasSavedWith) {
  ASSERT_EQ(set(QB_P_PASSWORD, "open sesame"), "ok");
  const std::string file = path("protected");
  QBStream* out = os_open_file(file.c_str(), "wb", false, false, 0);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(stack_.writeRecord(out), QBIOStatus::kNormal);
  ASSERT_EQ(io_write_u8(0, out), QBIOStatus::kNormal);  // the end of the file's records
  ASSERT_EQ(os_close_file(out), QBIOStatus::kNormal);

  QBStack read;
  QBStream* in = os_open_file(file.c_str(), "rb", false, false, 0);
  ASSERT_NE(in, nullptr);
  uint8_t tag = 0;
  // The caller reads the tag byte and hands it to readRecord, which carries on from the byte after
  // it.
  ASSERT_EQ(io_read_u8(tag, in), QBIOStatus::kNormal);
  ASSERT_EQ(read.readRecord(in, "2.4", tag), QBIOStatus::kNormal);
  os_close_file(in);
  // A stack read with a password starts locked, while setting a password in memory leaves it
  // unlocked.
  EXPECT_FALSE(read.isUnlocked());
  // "open" is the beginning of the right password, so this also shows that a partial match is not
  // enough.
  EXPECT_EQ(set(read, QB_P_PASSKEY, "open"), "<error 557,0,0,open>");
  EXPECT_EQ(set(read, QB_P_PASSKEY, "open sesame"), "ok");
  EXPECT_TRUE(read.isUnlocked());
}

TEST_F(StackProperties, ListsOfCardsBackgroundsAndSubstacks) {
  auto* first = new QBCard;
  first->setId(1002);
  first->setName("one");
  auto* second = new QBCard;
  second->setId(1003);
  stack_.appendCard(first);
  stack_.appendCard(second);
  auto* background = new QBGroup;
  background->setId(1004);
  background->setName("bg");
  // Clearing this bit makes the group a background. The second group keeps it, so 1005 is missing
  // from the background lists below.
  background->setFlag(false, QB_GROUP_CARD_GROUP);
  auto* group = new QBGroup;
  group->setId(1005);
  // A new group is a card group, not a background.
  stack_.addControl(background);
  stack_.addControl(group);
  auto* sub = new QBStack;
  sub->setName("sub");
  stack_.addSubstack(sub);

  EXPECT_EQ(get(QB_P_CARD_IDS), "1002\n1003");
  // The second card was never named, so its entry is made from its id.
  EXPECT_EQ(get(QB_P_CARD_NAMES), "one\ncard id 1003");
  EXPECT_EQ(get(QB_P_BACKGROUND_IDS), "1004");
  EXPECT_EQ(get(QB_P_BACKGROUND_NAMES), "bg");
  EXPECT_EQ(get(QB_P_SUBSTACKS), "sub");

  // Each line needs a name and a file separated by a comma; "nothing" has no comma and is dropped
  // without an error.
  EXPECT_EQ(set(QB_P_STACK_FILES, "a,one.qb\nnothing\nb,two.qb"), "ok");
  EXPECT_EQ(get(QB_P_STACK_FILES), "a,one.qb\nb,two.qb");
  EXPECT_EQ(set(QB_P_STACK_FILES, ""), "ok");
  EXPECT_EQ(get(QB_P_STACK_FILES), "");
  EXPECT_EQ(stack_.getFlags() & QB_STACK_STACK_FILES, 0u);
  EXPECT_EQ(set(QB_P_EXTERNALS, "one.dll\ntwo.dll"), "ok");
  EXPECT_EQ(get(QB_P_EXTERNALS), "one.dll\ntwo.dll");
}

TEST_F(StackProperties, ASubstackAnswersThroughItsMainStack) {
  auto* main = new QBStack;
  main->setName("main");
  main->setFileName("/stacks/main.qb");
  QBStack::addMainStack(main);
  auto* first = new QBStack;
  first->setName("first");
  auto* second = new QBStack;
  second->setName("second");
  main->addSubstack(first);
  main->addSubstack(second);

  // A substack's number is its place among the substacks, counted from 1; a main stack gives 0.
  EXPECT_EQ(get(*second, QB_P_NUMBER), "2");
  EXPECT_EQ(get(*main, QB_P_NUMBER), "0");
  EXPECT_EQ(get(*second, QB_P_MAIN_STACK), "main");
  EXPECT_EQ(get(*main, QB_P_MAIN_STACK), "main");
  EXPECT_EQ(get(*second, QB_P_FILE_NAME), "");
  EXPECT_EQ(get(*second, QB_P_FILE_NAME, true), "/stacks/main.qb");
  EXPECT_EQ(get(*second, QB_P_OWNER), "stack \"/stacks/main.qb\"");
  EXPECT_EQ(get(*main, QB_P_OWNER), "");
  EXPECT_EQ(get(*main, QB_LONG_NAME), "stack \"/stacks/main.qb\"");
  EXPECT_EQ(get(*main, QB_LONG_ID), "stack \"/stacks/main.qb\"");

  main->setFileName(nullptr);
  // With no file name and the stack not yet open, both long forms agree. Once it is open, the long
  // id falls back to the stack's name.
  EXPECT_EQ(get(*main, QB_LONG_NAME), get(*main, QB_LONG_ID));
  main->open();
  EXPECT_EQ(get(*main, QB_LONG_ID), "stack \"main\"");
  main->close();
}

TEST_F(StackProperties, MainStackMovesAStackBetweenMainStacks) {
  auto* home = new QBStack;
  home->setName("home");
  QBStack::addMainStack(home);
  auto* main = new QBStack;
  main->setName("main");
  main->setOwner(home);
  QBStack::addMainStack(main);
  auto* sub = new QBStack;
  sub->setName("sub");
  main->addSubstack(sub);
  auto* loose = new QBStack;
  loose->setName("loose");
  // This stack is never added to a list or another stack, and its move below is refused, so the
  // test has to free it itself.
  std::unique_ptr<QBStack> orphan(loose);

  // An unknown name gives 564, while a name that belongs to a substack gives 565.
  EXPECT_EQ(set(*sub, QB_P_MAIN_STACK, "nowhere"), "<error 564,0,0,nowhere>");
  EXPECT_EQ(set(*main, QB_P_MAIN_STACK, "sub"), "<error 565,0,0,sub>");   // a substack is no main stack
  EXPECT_EQ(set(*home, QB_P_MAIN_STACK, "main"), "<error 559,0,0,main>");  // the home stack stays
  EXPECT_EQ(set(*loose, QB_P_MAIN_STACK, "main"), "<error 559,0,0,main>"); // a stack without owner
  EXPECT_EQ(set(*main, QB_P_MAIN_STACK, "home"), "<error 559,0,0,home>");  // it has substacks

  // A substack becomes a main stack of its own, then goes under another one.
  EXPECT_EQ(set(*sub, QB_P_MAIN_STACK, "sub"), "ok");
  EXPECT_TRUE(QBStack::isMainStackListed(sub));
  EXPECT_EQ(main->getSubstacks(), nullptr);
  EXPECT_EQ(sub->getOwner(), home);
  EXPECT_EQ(set(*sub, QB_P_MAIN_STACK, "home"), "ok");
  EXPECT_FALSE(QBStack::isMainStackListed(sub));
  EXPECT_EQ(home->getSubstacks(), sub);
  EXPECT_EQ(get(*sub, QB_P_MAIN_STACK), "home");
}

TEST_F(StackProperties, LinkColoursComeFromTheDefaultsUntilTheStackHasItsOwn) {
  EXPECT_EQ(get(QB_P_LINK_COLOR), "");
  EXPECT_EQ(get(QB_P_LINK_COLOR, true), "0,0,239");
  EXPECT_EQ(get(QB_P_LINK_HILITE_COLOR, true), "255,0,0");
  EXPECT_EQ(get(QB_P_LINK_VISITED_COLOR, true), "81,24,128");
  EXPECT_EQ(get(QB_P_UNDERLINE_LINKS, true), "true");

  EXPECT_EQ(set(QB_P_LINK_COLOR, "no such colour"), "<error 414,0,0,no such colour>");
  EXPECT_EQ(stack_.getLinkColors(), nullptr);  // a bad colour leaves the stack without one
  EXPECT_EQ(set(QB_P_UNDERLINE_LINKS, "perhaps"), "<error 451,0,0,perhaps>");

  // The first valid set gives the stack a full set of link settings of its own, so from here on
  // plain reads answer for all of them.
  EXPECT_EQ(set(QB_P_LINK_VISITED_COLOR, "10,20,30"), "ok");
  EXPECT_EQ(get(QB_P_LINK_VISITED_COLOR), "10,20,30");
  EXPECT_EQ(get(QB_P_LINK_COLOR), "0,0,239");  // the others were copied from the defaults
  EXPECT_EQ(set(QB_P_UNDERLINE_LINKS, "false"), "ok");
  EXPECT_EQ(get(QB_P_UNDERLINE_LINKS), "false");
  EXPECT_EQ(get(QB_P_UNDERLINE_LINKS, true), "false");
  EXPECT_EQ(set(QB_P_LINK_COLOR, "red"), "ok");
  // The colour reads back as the name it was set with, not as numbers.
  EXPECT_EQ(get(QB_P_LINK_COLOR), "red");
  EXPECT_EQ(get(QB_P_LINK_COLOR, true), "red");

  // Emptying this one colour drops the whole set, including the visited colour and the underline
  // setting made above.
  EXPECT_EQ(set(QB_P_LINK_COLOR, ""), "ok");
  EXPECT_EQ(stack_.getLinkColors(), nullptr);
  EXPECT_EQ(get(QB_P_UNDERLINE_LINKS), "");
}

TEST_F(StackProperties, LockScreenCounts) {
  EXPECT_EQ(get(QB_P_LOCK_SCREEN), "false");
  set(QB_P_LOCK_SCREEN, "true");
  set(QB_P_LOCK_SCREEN, "true");
  EXPECT_EQ(QBlockscreen, 2);
  set(QB_P_LOCK_SCREEN, "false");
  // One unlock takes the count from 2 to 1, so the screen still reads as locked. The last of the
  // three unlocks finds the count at 0 and leaves it there instead of going negative.
  EXPECT_EQ(get(QB_P_LOCK_SCREEN), "true");
  set(QB_P_LOCK_SCREEN, "false");
  set(QB_P_LOCK_SCREEN, "false");
  EXPECT_EQ(QBlockscreen, 0);
  EXPECT_EQ(set(QB_P_LOCK_SCREEN, "1"), "<error 351,0,0,1>");
}

TEST_F(StackProperties, CantModifyOfAnOpenStack) {
  QBStack other;
  stack_.open();
  stack_.setMode(1);
  other.open();
  other.setMode(1);
  QBstacks.add(&stack_);
  QBstacks.add(&other);
  EXPECT_EQ(set(QB_P_CANT_MODIFY, "true"), "ok");
  // On an open stack the flag also changes the mode at once, from 1 to 2, and back when it is
  // cleared.
  EXPECT_EQ(stack_.getMode(), 2);
  EXPECT_EQ(QBstacks.nth(1), &stack_);  // it came to the front
  EXPECT_EQ(QBtopstack, &other);
  EXPECT_EQ(set(QB_P_CANT_MODIFY, "false"), "ok");
  EXPECT_EQ(stack_.getMode(), 1);

  set(QB_P_PASSWORD, "pw");
  stack_.setState(false, QB_STACK_UNLOCKED);
  EXPECT_EQ(set(QB_P_CANT_MODIFY, "true"), "<error 563,0,0>");
  EXPECT_EQ(get(QB_P_CANT_MODIFY), "false");  // taken back
  // QBstacks holds plain pointers to the fixture's stack and to a local one, so it is emptied
  // before either is destroyed. The checks above are EXPECTs, so a failure still reaches this
  // cleanup.
  QBstacks.clear();
  stack_.close();
  other.close();
}

TEST_F(StackProperties, TextsAreReplacedWhole) {
  EXPECT_EQ(set(QB_P_LABEL, "My Stack"), "ok");
  EXPECT_EQ(get(QB_P_LABEL), "My Stack");
  // The flag follows the text: it is on while a label is stored and off once the label is emptied.
  // The menu bar name works the same way.
  EXPECT_NE(stack_.getFlags() & QB_STACK_TITLE, 0u);
  EXPECT_EQ(set(QB_P_LABEL, ""), "ok");
  EXPECT_EQ(get(QB_P_LABEL), "");
  EXPECT_EQ(stack_.getFlags() & QB_STACK_TITLE, 0u);

  EXPECT_EQ(set(QB_P_MENUBAR, "Menus"), "ok");
  const char* stored = stack_.getMenubar();
  EXPECT_EQ(set(QB_P_MENUBAR, "MENUS"), "ok");  // the same name in another case changes nothing
  // Compares pointers, not text, to show that the stored name was left alone and not replaced by
  // an equal one.
  EXPECT_EQ(stack_.getMenubar(), stored);
  EXPECT_EQ(get(QB_P_MENUBAR), "Menus");
  EXPECT_EQ(set(QB_P_MENUBAR, ""), "ok");
  EXPECT_EQ(stack_.getFlags() & QB_STACK_MENUBAR, 0u);

  EXPECT_EQ(set(QB_P_FILE_NAME, "/tmp/x.qb"), "ok");
  EXPECT_EQ(get(QB_P_FILE_NAME), "/tmp/x.qb");
  EXPECT_EQ(set(QB_P_FILE_NAME, ""), "ok");
  // An empty file name is stored as null, not as an empty string.
  EXPECT_EQ(stack_.getFileName(), nullptr);
}

}  // namespace
