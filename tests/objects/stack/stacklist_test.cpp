/*
 * Drives the global lists QBstacks and QBdestroylist directly and checks the window order, the
 * choice of QBtopstack, and the routing of shortcut keys, mnemonics and idle messages. A test
 * usually gets its stacks from open_stack, which hands them over unlisted, so the test's own add
 * calls decide the order: the last one added is in front. The lists, QBtopstack and
 * QBmodifierstate are globals and no fixture resets them. A test therefore relies on its stacks
 * leaving the lists when they are destroyed at the end of its scope, or clears the list itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

// A stack open in a window mode (0: closed), named so that lines can be read.
std::unique_ptr<QBStack> open_stack(const char* name, uint16_t mode) {
  auto stack = std::make_unique<QBStack>();
  stack->setName(name);
  if (mode != 0) {
    // Opened without a display (no window), then left for the test to list.
    stack->openWindow(stack->getRect(), mode);
    // Takes the stack out again in case opening listed it; otherwise the order a test sees would
    // not come from its own add calls alone.
    QBstacks.remove(stack.get());
  }
  return stack;
}

// A button stand-in that notes the keys that activated it.
struct Shortcut : QBShortcutTarget {
  explicit Shortcut(QBObject* s) : stack(s) {}
  void activateShortcut(bool, uint32_t key) override { keys.push_back(key); }
  QBObject* shortcutStack() override { return stack; }
  QBObject* stack;
  std::vector<uint32_t> keys;
};

// Walks the places from 1 up and stops at the first null, so it suits only lists without button
// menus: nth gives null at a menu's place too and would end the walk early. Each name is followed
// by a space, hence the trailing one in the expected texts.
std::string front_to_back() {
  std::string names;
  for (uint32_t n = 1; QBStack* stack = QBstacks.nth(n); ++n) names += std::string(stack->getName()) + " ";
  return names;
}

// The lowest mode other than 0 wins, and among equals the stack nearest the front. With modes 1,
// 3, 1 the indexes 0 and 2 tie on mode 1; index 2 was added last, so it is in front and becomes
// the top stack.
TEST(StackListTest, TopStackIsTheFirstOfTheLowestMode) {
  struct Case {
    std::vector<uint16_t> modes;  // in the order the stacks are added (the last added is the front)
    int top;                      // index into modes, -1 for none
  };
  const Case cases[] = {
      {{1, 2}, 0},        // an editable stack behind a locked one is the top stack
      {{2, 1}, 1},
      {{4, 4}, 1},        // only palettes: the front one
      {{1, 3, 1}, 2},
      {{5, 13, 3}, 2},
      {{0, 4}, 1},        // a closed stack has no mode and is never the top
      {{0}, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<QBStack>> stacks;
    for (uint16_t mode : c.modes) {
      stacks.push_back(open_stack("s", mode));
      ASSERT_TRUE(QBstacks.add(stacks.back().get()));
    }
    EXPECT_EQ(QBtopstack, c.top < 0 ? nullptr : stacks[static_cast<size_t>(c.top)].get())
        << "case " << &c - cases;
    // Empties the list while the case's stacks still exist, so the next case starts from nothing.
    QBstacks.clear();
  }
}

TEST(StackListTest, AddTopAndRemoveKeepTheWindowOrder) {
  auto a = open_stack("a", 2);
  auto b = open_stack("b", 2);
  auto c = open_stack("c", 1);
  EXPECT_TRUE(QBstacks.isEmpty());
  QBstacks.add(a.get());
  QBstacks.add(b.get());
  QBstacks.add(c.get());
  EXPECT_EQ(front_to_back(), "c b a ");
  EXPECT_EQ(QBtopstack, c.get());

  // Only the order changes: "c b a" becomes "a c b". The top stack is chosen by mode first, so c
  // with mode 1 stays ahead of a with mode 2.
  QBstacks.top(a.get());
  EXPECT_EQ(front_to_back(), "a c b ");
  EXPECT_EQ(QBtopstack, c.get());  // mode 1 wins wherever it is

  // With c gone, a and b tie on mode 2, and the front one, a, takes over as top stack.
  QBstacks.remove(c.get());
  EXPECT_EQ(front_to_back(), "a b ");
  EXPECT_EQ(QBtopstack, a.get());
  QBstacks.remove(c.get());  // not listed: nothing
  EXPECT_EQ(front_to_back(), "a b ");

  QBstacks.remove(a.get());
  QBstacks.remove(b.get());
  EXPECT_TRUE(QBstacks.isEmpty());
  EXPECT_EQ(QBtopstack, nullptr);
  QBstacks.top(a.get());  // empty list: nothing
  EXPECT_TRUE(QBstacks.isEmpty());
}

TEST(StackListTest, TheDestroyListNeverChoosesTheTopStack) {
  auto open = open_stack("open", 1);
  auto closed = open_stack("closed", 0);
  QBstacks.add(open.get());
  QBdestroylist.add(closed.get());
  // Both adding to and removing from the destroy list must leave QBtopstack alone; a list that
  // chose anew from its own stacks would lose the open one here.
  QBdestroylist.remove(closed.get());
  EXPECT_EQ(QBtopstack, open.get());
  EXPECT_TRUE(QBdestroylist.isEmpty());
}

TEST(StackListTest, ADeletedStackLeavesBothLists) {
  auto front = open_stack("front", 1);
  // Released from its owner because the test deletes this stack itself; a unique_ptr would delete
  // it a second time.
  QBStack* gone = open_stack("gone", 1).release();
  QBstacks.add(front.get());
  QBstacks.add(gone);
  QBdestroylist.add(gone);
  Shortcut button(gone);
  QBstacks.addAccelerator(&button, gone, 'x', 2);
  // Until here the deleted stack is the front one of mode 1 and so the top stack. Its destruction
  // has to drop it from both lists, choose the top stack again and remove its accelerator, or each
  // of these would keep a dangling pointer.
  delete gone;
  EXPECT_EQ(front_to_back(), "front ");
  EXPECT_EQ(QBtopstack, front.get());
  EXPECT_TRUE(QBdestroylist.isEmpty());
  EXPECT_EQ(QBstacks.getAcceleratorCount(), 0);
}

TEST(StackListTest, NthAndPropertyLinesSkipButtonMenus) {
  QBTestObject button(QB_TYPE_BUTTON, "button", nullptr, 7);
  auto a = open_stack("a", 1);
  auto menu = open_stack("menu", 6);
  auto b = open_stack("b", 1);
  // The button is declared before the stacks, so it is destroyed after them and the menu's owner
  // outlives the menu.
  menu->setOwner(&button);
  QBstacks.add(b.get());
  QBstacks.add(menu.get());
  QBstacks.add(a.get());
  EXPECT_EQ(QBstacks.nth(1), a.get());
  EXPECT_EQ(QBstacks.nth(2), nullptr);  // the place is the menu's: nothing moves up
  EXPECT_EQ(QBstacks.nth(3), b.get());
  EXPECT_EQ(QBstacks.nth(4), nullptr);
  EXPECT_EQ(QBstacks.nth(0), nullptr);

  QBExecPoint ep;
  ASSERT_TRUE(QBstacks.propertyLines(ep, QB_SHORT_NAME));
  EXPECT_EQ(text_of(ep), "a\nb");
  QBstacks.clear();
  // The same ep still holds "a\nb" from the call before: an empty list succeeds and replaces the
  // old text with an empty one.
  ASSERT_TRUE(QBstacks.propertyLines(ep, QB_SHORT_NAME));
  EXPECT_EQ(text_of(ep), "");
}

TEST(StackListTest, AcceleratorsIgnoreShiftAndCapsLockOnly) {
  auto stack = open_stack("s", 1);
  QBstacks.add(stack.get());
  Shortcut button(stack.get());
  ASSERT_TRUE(QBstacks.addAccelerator(&button, stack.get(), 'a', 0x102));  // control; high bits dropped
  ASSERT_TRUE(QBstacks.addAccelerator(&button, stack.get(), 0xFF02, 0));
  struct Case {
    uint32_t key;
    uint8_t held;
    bool taken;
  };
  // Shift (0x01) and caps lock (0x80) are left out of the comparison, and letters match in either
  // case. Held 0x82 counts as 0x02 and matches the control entry; 0x06 keeps the alt bit and does
  // not.
  const Case cases[] = {
      {'a', 0x02, true},        {'a', 0x03, true},   // control, control + shift
      {'A', 0x82, true},                             // upper case, caps lock
      {'a', 0x06, false},       {'a', 0x04, false},  // alt spoils it
      {'a', 0x00, false},       {'b', 0x02, false},
      {0xFF02, 0x01, true},     {0x1004FF02, 0x00, false},  // a wider key is not cut to 16 bits
  };
  for (const Case& c : cases) {
    button.keys.clear();
    // handleAccelerator receives only the key and reads the held modifiers from this global, so it
    // must be set before the call.
    QBmodifierstate = c.held;
    EXPECT_EQ(QBstacks.handleAccelerator(c.key), c.taken) << std::hex << c.key << " " << int{c.held};
    EXPECT_EQ(button.keys.size(), c.taken ? 1u : 0u);
  }
}

TEST(StackListTest, AcceleratorsGoToTheFrontStackThatHasThem) {
  auto back = open_stack("back", 1);
  auto front = open_stack("front", 1);
  auto closed = open_stack("closed", 0);
  QBstacks.add(back.get());
  QBstacks.add(front.get());
  Shortcut in_back(back.get());
  Shortcut in_front(front.get());
  Shortcut in_closed(closed.get());
  // Registered before the others, yet it must not answer: its stack is not in the list of open
  // stacks, and the order of registration does not decide.
  QBstacks.addAccelerator(&in_closed, closed.get(), 'k', 0);
  QBstacks.addAccelerator(&in_back, back.get(), 'k', 0);
  QBstacks.addAccelerator(&in_front, front.get(), 'k', 0);
  QBmodifierstate = 0;
  EXPECT_TRUE(QBstacks.handleAccelerator('k'));
  EXPECT_EQ(in_front.keys.size(), 1u);
  EXPECT_TRUE(in_back.keys.empty());
  EXPECT_TRUE(in_closed.keys.empty());

  // One entry of the button for one stack goes; without a stack, all of them.
  QBstacks.addAccelerator(&in_front, front.get(), 'm', 0);
  // The button has two entries for this stack, 'k' and then 'm', and only the first goes. So 'k'
  // now falls through to the stack behind, while 'm' still answers.
  QBstacks.deleteAccelerator(&in_front, front.get());
  EXPECT_TRUE(QBstacks.handleAccelerator('k'));
  EXPECT_EQ(in_front.keys.size(), 1u);
  EXPECT_EQ(in_back.keys.size(), 1u);
  EXPECT_TRUE(QBstacks.handleAccelerator('m'));
  QBstacks.deleteAccelerator(&in_front, nullptr);
  EXPECT_FALSE(QBstacks.handleAccelerator('m'));

  // A change moves the button's first entry; a button without one gets one in its stack.
  QBstacks.changeAccelerator(&in_back, 'q', 2);
  QBmodifierstate = 2;
  EXPECT_TRUE(QBstacks.handleAccelerator('q'));
  QBstacks.deleteAccelerator(&in_back, nullptr);
  // The button's entries were all deleted just before, so this change has to create one. No stack
  // is passed; it comes from the button's shortcutStack.
  ASSERT_TRUE(QBstacks.changeAccelerator(&in_back, 'r', 0));
  QBmodifierstate = 0;
  EXPECT_TRUE(QBstacks.handleAccelerator('r'));
  EXPECT_EQ(in_back.keys.back(), static_cast<uint32_t>('r'));
}

TEST(StackListTest, MnemonicsAnswerTheFrontStacksButton) {
  auto back = open_stack("back", 1);
  auto front = open_stack("front", 1);
  QBstacks.add(back.get());
  QBstacks.add(front.get());
  Shortcut in_back(back.get());
  Shortcut in_front(front.get());
  QBstacks.addMnemonic(&in_back, 'O');
  QBstacks.addMnemonic(&in_front, 'o');
  EXPECT_EQ(QBstacks.findMnemonic('o'), &in_front);
  EXPECT_EQ(QBstacks.findMnemonic('O'), &in_front);
  // Registration stays as it was; only the window order changes, which shows that the front stack
  // is looked up at the time of the search.
  QBstacks.top(back.get());
  EXPECT_EQ(QBstacks.findMnemonic('o'), &in_back);
  QBstacks.deleteMnemonic(&in_back);
  EXPECT_EQ(QBstacks.findMnemonic('o'), &in_front);
  EXPECT_EQ(QBstacks.findMnemonic('p'), nullptr);
  EXPECT_EQ(QBstacks.getMnemonicCount(), 1);
}

TEST(StackListTest, CloseAllEndsEvenWhenACloseLeavesTheStackListed) {
  auto a = open_stack("a", 1);
  auto b = open_stack("b", 1);
  QBstacks.add(a.get());
  QBstacks.add(b.get());
  // A loop that ran until each close had unlisted its stack would never end for a stack that stays
  // listed, so a failure here can show as a hang. The stacks must not be deleted either, as the
  // unique_ptrs still own them.
  QBstacks.closeAll();
  EXPECT_TRUE(QBstacks.isEmpty());
  EXPECT_EQ(QBtopstack, nullptr);
}

// A stack that notes whether messages were locked while it was deleted.
struct WatchedStack : QBStack {
  explicit WatchedStack(int* locked) : locked_(locked) {}
  ~WatchedStack() override { *locked_ += QBlockmessages ? 1 : 0; }
  int* locked_;
};

TEST(StackListTest, DestroyAllDeletesEveryStackWithMessagesLocked) {
  int locked = 0;
  QBStack* first = new WatchedStack(&locked);
  QBStack* second = new WatchedStack(&locked);
  QBStack::addMainStack(first);
  QBStack::addMainStack(second);
  QBdefaultstack = second;
  QBdestroylist.add(first);
  QBdestroylist.add(second);
  // Starts unlocked, so a lock seen by the destructors can only come from the destruction itself,
  // and the last check shows that it is lifted again.
  QBlockmessages = false;
  QBdestroylist.destroyAll();
  EXPECT_EQ(locked, 2);
  EXPECT_TRUE(QBdestroylist.isEmpty());
  EXPECT_EQ(QBmainstacks, nullptr);
  EXPECT_EQ(QBdefaultstack, nullptr);
  EXPECT_FALSE(QBlockmessages);
}

TEST(StackListTest, RestartIdleQueuesTheStackAndItsCard) {
  // Opening gave the stack a card.
  auto stack = open_stack("s", 1);
  QBCard* card = stack->getCurrentCard();
  ASSERT_NE(card, nullptr);
  QBstacks.add(stack.get());
  QBidleinterval = 200;
  // An idle message already waiting for the stack. Restarting must replace it, not add to it: the
  // count is then 2, one for the stack and one for its card, where a leftover would make 3.
  QBpending.addMessage(stack.get(), QB_MESSAGE_IDLE, 5);
  QBstacks.restartIdle();
  ASSERT_EQ(QBpending.count(), 2u);
  std::vector<QBPendingTarget*> targets;
  for (uint32_t i = 0; i < 2; ++i) {
    const QBPendingMessage entry = QBpending.entry(i);
    EXPECT_EQ(entry.name, QB_MESSAGE_IDLE);
    targets.push_back(entry.object);
  }
  EXPECT_EQ(targets[0], static_cast<QBPendingTarget*>(stack.get()));
  EXPECT_EQ(targets[1], static_cast<QBPendingTarget*>(card));
}

}  // namespace
