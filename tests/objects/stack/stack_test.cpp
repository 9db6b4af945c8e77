/*
 * Exercises a stack in memory: its defaults, the cards, controls and substacks it owns, its font
 * and stack file tables, and running a script file. Adding an object hands it to the stack, which
 * deletes it when destroyed, while removing it or calling del() gives it back to the caller;
 * counting subclasses make those deletions visible. Lookups from a card or control climb the owner
 * chain to the stack, partly through the global object services. Several tests set global pointers
 * such as the default and top stack, then check where they point once a stack has gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object_services.h"
#include "objects/base/objref.h"
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "support/object_tree.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

// A real card, control or group that notes its own destruction, to see what a stack
// deletes.
template <class T>
class Counted : public T {
 public:
  // The id is set here so that an object can be built and handed over in one expression. The
  // counter is borrowed and has to outlive the object.
  Counted(uint32_t id, int* deaths) : deaths_(deaths) { this->setId(id); }
  // Runs before the base destructor, and also when the stack deletes the object through a base
  // pointer.
  ~Counted() override { ++*deaths_; }

 private:
  int* deaths_;
};
using CountedCard = Counted<QBCard>;
using CountedControl = Counted<QBControl>;
using CountedGroup = Counted<QBGroup>;

TEST(StackTest, NewStackDefaults) {
  QBStack stack;
  EXPECT_EQ(stack.getType(), QB_TYPE_STACK);
  EXPECT_STREQ(stack.getTypeName(), "stack");
  // An unused stack already counts 1001 as given out, which is why the next test gets 1002 for its
  // first object.
  EXPECT_EQ(stack.getId(), 1001u);
  EXPECT_EQ(stack.getFlags(), 0x1000800u);
  EXPECT_EQ(stack.getState(), 0x100000u);
  EXPECT_TRUE(stack.isUnlocked());
  const QBRectangle& rect = stack.getRect();
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.width, 256);
  EXPECT_EQ(rect.height, 256);
  EXPECT_EQ(stack.getMinWidth(), 32);
  EXPECT_EQ(stack.getMinHeight(), 32);
  EXPECT_EQ(stack.getMaxWidth(), 65535);
  EXPECT_EQ(stack.getMaxHeight(), 65535);
  EXPECT_EQ(stack.getStyle(), 0);
  EXPECT_EQ(stack.getFlags() & QB_STACK_DECORATIONS, 0u);
  EXPECT_EQ(stack.getMode(), 0);
  EXPECT_EQ(stack.getStack(), &stack);
  EXPECT_EQ(stack.getCards(), nullptr);
  EXPECT_EQ(stack.getControls(), nullptr);
  EXPECT_EQ(stack.getPasswordDigest(), nullptr);
}

TEST(StackTest, FirstNewObjectTakesTheNextId) {
  QBStack stack;
  EXPECT_EQ(stack.newObjectId(), 1002u);
  EXPECT_EQ(stack.newObjectId(), 1003u);
  // The stack's own id moves along with the ids it gives out, so it is a counter and not a fixed
  // name for the stack.
  EXPECT_EQ(stack.getId(), 1003u);
}

TEST(StackTest, ToolOutsideToplevelIsBrowseUnlessHelp) {
  QBStack stack;
  QBtool = QB_TOOL_POINTER;
  // The pointer tool is chosen globally, but this stack was not opened, so it answers browse. Help
  // is the one tool here that gets through regardless.
  EXPECT_EQ(stack.getTool(), QB_TOOL_BROWSE);  // not open: no mode 1
  QBtool = QB_TOOL_HELP;
  EXPECT_EQ(stack.getTool(), QB_TOOL_HELP);
}

TEST(StackTest, CardsKeepOrderAndTheFirstBecomesCurrent) {
  int deaths = 0;
  auto* stack = new QBStack;
  auto* one = new CountedCard(1002, &deaths);
  auto* two = new CountedCard(1003, &deaths);
  auto* three = new CountedCard(1004, &deaths);
  stack->appendCard(one);
  stack->appendCard(two);
  stack->appendCard(three);
  EXPECT_EQ(stack->getCurrentCard(), one);
  EXPECT_EQ(one->getOwner(), stack);
  EXPECT_EQ(qb_next(stack->getCards()), two);
  EXPECT_EQ(stack->findCardById(1004), three);
  EXPECT_EQ(stack->findCardById(1005), nullptr);
  // Removing the current card moves both the current card and the head of the list to the next
  // one. The stack lets go of the card without deleting it, so the test does that.
  stack->removeCard(one);
  EXPECT_EQ(stack->getCurrentCard(), two);
  EXPECT_EQ(stack->getCards(), two);
  delete one;
  EXPECT_EQ(deaths, 1);
  delete stack;
  // 1 from the card deleted by hand + 2 still in the stack = 3. A count of 4 would mean that the
  // removed card was deleted twice.
  EXPECT_EQ(deaths, 3);
}

TEST(StackTest, DestructionDeletesControlsCardsAndSubstacks) {
  int deaths = 0;
  auto* stack = new QBStack;
  stack->addControl(new CountedControl(1002, &deaths));
  stack->addControl(new CountedGroup(1003, &deaths));
  stack->appendCard(new CountedCard(1004, &deaths));
  auto* sub = new QBStack;
  // Id 1002 is used in the main stack too; ids have to be unique only within one stack.
  sub->addControl(new CountedControl(1002, &deaths));
  stack->addSubstack(sub);
  EXPECT_EQ(sub->getOwner(), stack);
  EXPECT_EQ(sub->getMainStack(), stack);
  EXPECT_EQ(stack->getMainStack(), stack);
  delete stack;
  // Control, group and card make 3, and the substack's control is the fourth. The substack itself
  // is not counted, but its control dies only if it does.
  EXPECT_EQ(deaths, 4);
}

TEST(StackTest, DestructionLetsGoOfTheGlobalsThatNameIt) {
  auto* other = new QBStack;
  auto* stack = new QBStack;
  QBStack::addMainStack(other);
  QBStack::addMainStack(stack);
  // The dying stack is listed twice, on both sides of the other one, so removing just the first
  // match or skipping an entry while closing the gap would show.
  QBlibrarystacks = engine_alloc_array<QBStack*>(3);
  QBlibrarystacks[0] = stack;
  QBlibrarystacks[1] = other;
  QBlibrarystacks[2] = stack;
  QBlibrarystackcount = 3;
  QBtopstack = other;
  QBstaticdefaultstack = stack;
  QBdefaultstack = stack;
  delete stack;
  ASSERT_EQ(QBlibrarystackcount, 1);
  EXPECT_EQ(QBlibrarystacks[0], other);
  // Both default stack globals move to `other`, which is here the top stack as well as the one
  // main stack left.
  EXPECT_EQ(QBstaticdefaultstack, other);
  EXPECT_EQ(QBdefaultstack, other);
  EXPECT_EQ(QBmainstacks, other);
  EXPECT_FALSE(QBStack::isMainStackListed(stack));
  // The reset deletes what the list still holds.
  reset_stack_globals();
  EXPECT_EQ(QBmainstacks, nullptr);
}

TEST(StackTest, ControlsAreFoundByIdThroughTheObjectServices) {
  QBStack stack;
  auto* button = new QBControl;
  button->setId(1002);
  auto* group = new QBGroup;
  group->setId(1003);
  auto* inner = new QBControl;
  inner->setId(1005);
  group->addControl(inner);
  stack.addControl(button);
  stack.addControl(group);
  EXPECT_EQ(button->getOwner(), &stack);
  EXPECT_EQ(stack.findControlById(QB_TYPE_ANY_CONTROL, 1003), group);
  // The type narrows the search: 1002 exists, but it is a button, so asking for a group finds
  // nothing.
  EXPECT_EQ(stack.findControlById(QB_TYPE_GROUP, 1002), nullptr);
  EXPECT_EQ(stack.findControlById(QB_TYPE_ANY_CONTROL, 0), nullptr);

  // A card's reference resolves through the card's stack.
  QBTestObject card(QB_TYPE_CARD, "card", &stack, 1004);
  QBObjref ref;
  ref.setParent(&card);
  ref.setId(1002);
  EXPECT_EQ(ref.resolve(), button);
  // An object whose chain ends at no stack finds nothing.
  QBTestObject loose(QB_TYPE_CARD, "card", nullptr, 7);
  EXPECT_EQ(QBobjectservices->findControlById(&loose, 1002), nullptr);
  stack.removeControl(group);
  EXPECT_EQ(stack.findControlById(QB_TYPE_ANY_CONTROL, 1003), nullptr);
  // The group was removed and belongs to the test again; the button stays with the stack, which
  // deletes it.
  delete group;
}

TEST(StackTest, ControlsArePlacedThroughTheStackAndItsCurrentCard) {
  QBStack stack;
  auto* card = new QBCard;
  card->setId(stack.newObjectId());
  stack.appendCard(card);
  auto* control = new QBControl;
  control->setOwner(&stack);
  // Attaching gives the control an id, puts it in the stack and adds a reference to the current
  // card. The card took 1002, so the control gets 1003.
  control->attach(0);
  EXPECT_EQ(control->getId(), 1003u);
  EXPECT_EQ(stack.getControls(), control);
  EXPECT_TRUE(card->hasChildId(1003));
  EXPECT_EQ(control->currentTool(), QB_TOOL_BROWSE);
  // Deleting it takes it off the card (its owner while the card is open) and out of
  // the stack; the caller keeps it.
  control->setOwner(card);
  ASSERT_TRUE(control->del());
  EXPECT_EQ(stack.getControls(), nullptr);
  EXPECT_FALSE(card->hasChildId(1003));
  delete control;
}

TEST(StackTest, MovingTheStackMarksItPlaced) {
  QBStack stack;
  stack.setRect(QBRectangle{0, 0, 300, 200});
  // Only the size differs from the default rectangle at 0,0, and a resize does not count as
  // placing. The next call moves x to 10 and does.
  EXPECT_EQ(stack.getState() & QB_STACK_PLACED, 0u);
  stack.setRect(QBRectangle{10, 0, 300, 200});
  EXPECT_NE(stack.getState() & QB_STACK_PLACED, 0u);
  EXPECT_EQ(stack.getRect().width, 300);
}

TEST(StackTest, FontTableAnswersTheObjectsOfTheStack) {
  QBStack stack;
  uint16_t index = 99;
  ASSERT_TRUE(stack.findOrAddFont("Courier", 12, 0, index));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(stack.findOrAddFont("Times", 18, 1, index));
  EXPECT_EQ(index, 1);
  // Font names match without regard to case, so this finds entry 0 and the count stays at 2.
  ASSERT_TRUE(stack.findOrAddFont("courier", 12, 0, index));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(stack.getFontCount(), 2);

  QBTestObject card(QB_TYPE_CARD, "card", &stack, 1002);
  const char* name = nullptr;
  uint16_t size = 0;
  uint16_t style = 0;
  QBFontMetrics* font = nullptr;
  ASSERT_TRUE(QBobjectservices->getFontEntry(&card, 1, name, size, style, font));
  EXPECT_STREQ(name, "Times");
  EXPECT_EQ(size, 18);
  EXPECT_EQ(style, 1);
  // Two fonts have the indexes 0 and 1, so 2 is just past the end.
  EXPECT_FALSE(QBobjectservices->getFontEntry(&card, 2, name, size, style, font));
}

TEST(StackTest, StackFilesParseAndFormat) {
  QBStack stack;
  // Four lines give two pairs: the empty line and the one without a comma are dropped. The split
  // is at the first comma, so "rel/two.qb,x" remains one path.
  ASSERT_TRUE(stack.setStackFiles("one,/a/one.qb\n\nno comma\ntwo,rel/two.qb,x\n"));
  ASSERT_EQ(stack.getStackFileCount(), 2);
  EXPECT_STREQ(stack.getStackFilePairs()[1].name, "two");
  EXPECT_STREQ(stack.getStackFilePairs()[1].path, "rel/two.qb,x");
  QBExecPoint ep;
  ASSERT_TRUE(stack.getStackFiles(ep));
  EXPECT_EQ(text_of(ep), "one,/a/one.qb\ntwo,rel/two.qb,x\n");
  // Null empties the table and counts as success.
  ASSERT_TRUE(stack.setStackFiles(nullptr));
  EXPECT_EQ(stack.getStackFileCount(), 0);
}

TEST(StackTest, StackFilesKeepTheOldPairsWhenMemoryRunsOut) {
  QBStack stack;
  ASSERT_TRUE(stack.setStackFiles("one,1"));
  // The first allocation fails, so the new table has to be obtained before the old pairs are given
  // up. The call with 0 below turns the failures off again.
  engine_fail_next_allocations(1);
  EXPECT_FALSE(stack.setStackFiles("two,2\nthree,3"));
  engine_fail_next_allocations(0);
  ASSERT_EQ(stack.getStackFileCount(), 1);
  EXPECT_STREQ(stack.getStackFilePairs()[0].name, "one");
}

class ScriptFileTest : public ObjectTreeFixture {};

TEST_F(ScriptFileTest, ScriptWithHandlersRuns) {
  QBStack stack;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(stack.runScriptFile("on startUp\n  return 42\nend startUp\n"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(stack.getFlags() & QB_FLAG_SCRIPT, 0u);
  // Dispatching the message shows that the handlers were really installed; the value returned by
  // the handler then arrives in QBresult.
  EXPECT_EQ(stack.handleMessage(1, QBString::fromCString("startUp"), nullptr, false, false), QBMessageStatus::kHandled);
  EXPECT_EQ(value_of(QBresult), "42");
}

TEST_F(ScriptFileTest, FailuresGoToStandardError) {
  // The messages start with this name, so it is set to a known value.
  QBcmdname = "/usr/bin/qb";
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"", "/usr/bin/qb: Script has no handlers\n"},
      {"-- only a comment\n", "/usr/bin/qb: Script has no handlers\n"},
      {"on a\n  get (\nend a\n", "/usr/bin/qb: Script parsing error at line 2, column"},
  };
  for (const Case& c : cases) {
    QBStack stack;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(stack.runScriptFile(c.script)) << c.script;
    const std::string printed = testing::internal::GetCapturedStderr();
    // A prefix match, because the parse error goes on with a column number that the test leaves
    // open.
    EXPECT_EQ(printed.rfind(c.message, 0), 0u) << printed;
    // The errors have to be cleared once printed, or they would turn up again in the next case.
    EXPECT_TRUE(QBparseerrors.isEmpty());
  }
}

TEST(StackDeleteTest, RefusedForHomeOwnerlessAndRunningStacks) {
  QBStack loose;
  // No owner and not in a list, so there is nothing to delete it from.
  EXPECT_FALSE(loose.del());

  QBTestObject top(QB_TYPE_CONTROL, "control", nullptr, 0);
  auto* home = new QBStack;
  home->setOwner(&top);
  QBStack::addMainStack(home);
  // It has an owner and is listed, yet it is refused, being the first main stack: the home stack.
  EXPECT_FALSE(home->del());

  auto* main = new QBStack;
  main->setOwner(home);
  QBStack::addMainStack(main);
  auto* sub = new QBStack;
  main->addSubstack(sub);
  // Both defaults name the substack about to go; they have to move to its main stack, which is
  // also the top stack here.
  QBdefaultstack = sub;
  QBstaticdefaultstack = sub;
  QBtopstack = main;
  ASSERT_TRUE(sub->del());
  EXPECT_EQ(main->getSubstacks(), nullptr);
  EXPECT_EQ(QBstaticdefaultstack, main);
  EXPECT_EQ(QBdefaultstack, main);
  // del() only unlinks; freeing the stack is left to the caller, as with `main` below.
  delete sub;

  ASSERT_TRUE(main->del());
  EXPECT_FALSE(QBStack::isMainStackListed(main));
  // With `main` off the list, home is its head again and is still there.
  EXPECT_EQ(QBmainstacks, home);
  delete main;
}

}  // namespace
