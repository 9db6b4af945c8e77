// Groups and the control base with real groups: the message path through a group to
// its card, lookups and counts through nested groups, the control and group
// properties, scrolling, geometry, placing, deleting and copying.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "objects/base/object_properties.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "support/control_doubles.h"
#include "support/object_tree.h"
#include "support/values.h"

namespace {

// A group and a control that note each message offered to them in a shared path.
// With `messages` the message names are noted instead of the object's.
class PathGroup : public QBGroup {
 public:
  // The caller keeps ownership of the vector, which must outlive the group because each offered
  // message is written through this pointer.
  explicit PathGroup(std::vector<std::string>* path, bool messages = false) : path_(path), messages_(messages) {}
  // The note is written before the base class runs, so a group whose script ends the message still
  // shows up in the path; the base class alone decides the status and whether the message travels
  // on.
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override {
    path_->push_back(messages_ ? text_of(name) : std::string(getName() != nullptr ? getName() : "?"));
    return QBGroup::handleMessage(kind, name, params, pass, visitBackgrounds);
  }

 private:
  std::vector<std::string>* path_;
  bool messages_;
};

class PathControl : public QBTestControl {
 public:
  explicit PathControl(std::vector<std::string>* path, bool messages = false)
      : QBTestControl(QB_TYPE_BUTTON, "button", QB_TAG_BUTTON), path_(path), messages_(messages) {}
  // Same recorder for a plain button: note first, then let the test control handle it, so the
  // vector keeps the order in which objects were offered the message.
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override {
    path_->push_back(messages_ ? text_of(name) : std::string(getName() != nullptr ? getName() : "?"));
    return QBTestControl::handleMessage(kind, name, params, pass, visitBackgrounds);
  }

 private:
  std::vector<std::string>* path_;
  bool messages_;
};

// Reads a property as text, so expectations can be written as strings. A failed read gives
// "<error>" instead of stopping the test, and the comparison then fails with that word in its
// output.
std::string property(QBObject& object, uint16_t id) {
  QBExecPoint ep;
  if (object.getProperty(0, id, ep, QBString(), false) == QBEvalStatus::kError) return "<error>";
  // Numeric properties come back as numbers and have to be turned into text before text_of reads
  // them.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return "<error>";
  return text_of(ep);
}

// Sets a property from text. The status is returned, and tests that expect success wrap the call
// in ASSERT_EQ where a later step depends on it.
QBEvalStatus set(QBObject& object, uint16_t id, const char* text) {
  return object.setPropertyText(id, QBString::fromCString(text));
}

// Makes a button on the heap. Once it is given to a group with addControl the tests leave it to
// that group; one taken out again with del() has to be deleted by the test.
QBTestControl* button(uint32_t id, const char* name, const char* rect) {
  QBTestControl* control = new QBTestControl(QB_TYPE_BUTTON, "button", QB_TAG_BUTTON);
  control->setId(id);
  control->setName(name);
  set(*control, QB_P_RECT, rect);
  return control;
}

// Installs the recording control services, with the tree's card as both the card list and the
// current card. Tests fill `holdings` with pairs of card id and group id, and read `log` to see
// which calls a control made.
class GroupTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    QBcontrolservices = &services_;
    services_.cards = &tree_.card;
    services_.currentCard = &tree_.card;
  }
  void TearDown() override {
    // The global points at a member of this fixture, so it is cleared here; otherwise it would
    // dangle once the fixture is destroyed.
    QBcontrolservices = nullptr;
    ObjectTreeFixture::TearDown();
  }

  // Sends as the engine does (sendMessage: front scripts, then the path).
  static QBMessageStatus sendTo(QBObject& target, const char* message) {
    return target.sendMessage(QBString::fromCString(message), nullptr, true, true);
  }

  QBRecordingControlServices services_;
};

TEST_F(GroupTest, AMessageGoesFromAControlInAGroupToTheGroupThenTheCard) {
  // This is the tree's own path vector. The card, stack and root write to it too, so the two
  // recorders and the tree produce one sequence.
  std::vector<std::string>& path = tree_.path;
  PathGroup group(&path);
  group.setId(40);
  group.setName("grp");
  group.setOwner(&tree_.card);
  PathControl* inner = new PathControl(&path);
  inner->setId(41);
  inner->setName("inside");
  group.addControl(inner);
  EXPECT_EQ(inner->getOwner(), &group);

  EXPECT_EQ(sendTo(*inner, "hello"), QBMessageStatus::kNotHandled);
  // Inside a group the card is not asked to visit its backgrounds.
  EXPECT_EQ(path, (std::vector<std::string>{"inside", "grp", "cd", "stk", "root"}));
  EXPECT_FALSE(tree_.card.calls.back().visitBackgrounds);
  EXPECT_TRUE(tree_.card.calls.back().pass);

  // A handler in the group ends the path there; one that passes lets it go on.
  path.clear();
  group.setScript("on hello\nend hello\n");
  // "grp" is still noted because the recorder writes before the group's script runs; nothing from
  // the card upwards is offered the message.
  EXPECT_EQ(sendTo(*inner, "hello"), QBMessageStatus::kHandled);
  EXPECT_EQ(path, (std::vector<std::string>{"inside", "grp"}));
  path.clear();
  group.setScript("on hello\n pass hello\nend hello\n");
  // No object above the group handles the message, yet the result is kPassed and not kNotHandled:
  // a handler that ran and passed remains visible to the sender.
  EXPECT_EQ(sendTo(*inner, "hello"), QBMessageStatus::kPassed);
  EXPECT_EQ(path, (std::vector<std::string>{"inside", "grp", "cd", "stk", "root"}));

  // The group itself sends to its card without backgrounds as well.
  path.clear();
  // Removing the script makes the group transparent to the message again, hence kNotHandled below.
  group.setScript(nullptr);
  EXPECT_EQ(sendTo(group, "hello"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path, (std::vector<std::string>{"grp", "cd", "stk", "root"}));
}

TEST_F(GroupTest, ANewGroupIsATransparentCardGroupWithRadioBehaviour) {
  QBGroup group;
  EXPECT_EQ(group.getType(), QB_TYPE_GROUP);
  EXPECT_STREQ(group.getTypeName(), "group");
  EXPECT_EQ(property(group, QB_P_SHOW_BORDER), "false");
  EXPECT_EQ(property(group, QB_P_OPAQUE), "false");
  EXPECT_EQ(property(group, QB_P_TRAVERSAL_ON), "true");
  EXPECT_EQ(property(group, 303), "true");   // radioBehavior
  EXPECT_EQ(property(group, 309), "false");  // backgroundBehavior
  // The default rectangle is 128 wide and 32 high, starting at -1,-1: 127 - (-1) = 128 and 31 -
  // (-1) = 32.
  EXPECT_EQ(property(group, QB_P_RECT), "-1,-1,127,31");
  EXPECT_EQ(property(group, QB_P_MARGINS), "4");
  EXPECT_EQ(property(group, 459), "20");  // scrollbarWidth
}

TEST_F(GroupTest, MarginsReadBackAsOneNumberOrFour) {
  QBTestControl control(QB_TYPE_BUTTON, "button", QB_TAG_BUTTON);
  // The four numbers are taken in the order left, top, right, bottom, as the single reads below
  // show.
  ASSERT_EQ(set(control, QB_P_MARGINS, "1,2,3,4"), QBEvalStatus::kOk);
  EXPECT_EQ(property(control, QB_P_LEFT_MARGIN), "1");
  EXPECT_EQ(property(control, QB_P_TOP_MARGIN), "2");
  EXPECT_EQ(property(control, QB_P_RIGHT_MARGIN), "3");
  EXPECT_EQ(property(control, QB_P_BOTTOM_MARGIN), "4");
  EXPECT_EQ(property(control, QB_P_MARGINS), "1,2,3,4");
  ASSERT_EQ(set(control, QB_P_MARGINS, "5"), QBEvalStatus::kOk);
  EXPECT_EQ(property(control, QB_P_MARGINS), "5");
  // One differing side is enough to bring back the long form: left, right and bottom stay 5 and
  // top becomes 9, giving "5,9,5,5".
  ASSERT_EQ(set(control, QB_P_TOP_MARGIN, "9"), QBEvalStatus::kOk);
  EXPECT_EQ(property(control, QB_P_MARGINS), "5,9,5,5");
  // Not a number, a list of the wrong length, a number beyond 16 bits, and empty text. The error
  // list is cleared per round so that a line left by an earlier input cannot satisfy the code
  // check.
  for (const char* bad : {"x", "1,2", "70000", ""}) {
    QBexecerrors.clear();
    EXPECT_EQ(set(control, QB_P_MARGINS, bad), QBEvalStatus::kError) << bad;
    EXPECT_EQ(set(control, QB_P_LEFT_MARGIN, bad), QBEvalStatus::kError) << bad;
    EXPECT_EQ(execLines().front().substr(0, 4), "350,") << bad;
  }
  // None of the rejected values may have changed a side, so the margins from before the loop are
  // still there.
  EXPECT_EQ(property(control, QB_P_MARGINS), "5,9,5,5");
}

TEST_F(GroupTest, ToolTipIsCopiedAndAnEmptyOneRemovesIt) {
  QBTestControl control(QB_TYPE_BUTTON, "button", QB_TAG_BUTTON);
  EXPECT_EQ(property(control, QB_P_TOOL_TIP), "");
  ASSERT_EQ(set(control, QB_P_TOOL_TIP, "Press me"), QBEvalStatus::kOk);
  EXPECT_STREQ(control.getToolTip(), "Press me");
  ASSERT_EQ(set(control, QB_P_TOOL_TIP, ""), QBEvalStatus::kOk);
  // Empty text is stored as a null pointer, not as an empty string, while the property reads as
  // empty in that state.
  EXPECT_EQ(control.getToolTip(), nullptr);
}

TEST_F(GroupTest, GroupFlagsAndLabel) {
  QBGroup group;
  struct Flag {
    uint16_t id;
    uint32_t mask;
    // True where the property means the opposite of its bit. For 309, setting "true" must clear
    // QB_GROUP_CARD_GROUP, so the bit test gives false, which equals !inverted.
    bool inverted;
  };
  const Flag flags[] = {{243, QB_GROUP_CANT_DELETE, false}, {442, QB_GROUP_DONT_SEARCH, false},
                        {302, QB_GROUP_TAB_GROUP, false},   {309, QB_GROUP_CARD_GROUP, true},
                        {379, QB_GROUP_SHOW_NAME, false}};
  for (const Flag& f : flags) {
    ASSERT_EQ(set(group, f.id, "true"), QBEvalStatus::kOk) << f.id;
    EXPECT_EQ(property(group, f.id), "true");
    EXPECT_EQ((group.getFlags() & f.mask) != 0, !f.inverted) << f.id;
    ASSERT_EQ(set(group, f.id, "false"), QBEvalStatus::kOk);
    EXPECT_EQ(property(group, f.id), "false");
    QBexecerrors.clear();
    EXPECT_EQ(set(group, f.id, "maybe"), QBEvalStatus::kError);
    EXPECT_EQ(execLines().front().substr(0, 4), "351,");
  }
  // Radio behaviour brings tab-group behaviour with it.
  ASSERT_EQ(set(group, 303, "false"), QBEvalStatus::kOk);
  // Both properties are switched off first, so the "true" read from 302 at the end can come only
  // from switching 303 on.
  ASSERT_EQ(set(group, 302, "false"), QBEvalStatus::kOk);
  ASSERT_EQ(set(group, 303, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(property(group, 302), "true");

  ASSERT_EQ(set(group, QB_P_LABEL, "Choices"), QBEvalStatus::kOk);
  EXPECT_EQ(property(group, QB_P_LABEL), "Choices");
  // The flag follows the text: a label sets it, and an empty label clears both the flag and the
  // stored pointer.
  EXPECT_NE(group.getFlags() & QB_GROUP_LABEL, 0u);
  ASSERT_EQ(set(group, QB_P_LABEL, ""), QBEvalStatus::kOk);
  EXPECT_EQ(group.getLabel(), nullptr);
  EXPECT_EQ(group.getFlags() & QB_GROUP_LABEL, 0u);
  EXPECT_EQ(property(group, 307), "true");  // showPict
  EXPECT_EQ(set(group, 307, "false"), QBEvalStatus::kOk);
}

// The two visible buttons span 10,10 to 90,70. The default margin of 4 on each side widens that to
// 6,6,94,74. Counting the hidden button would have stretched it past 300.
TEST_F(GroupTest, TheContentsRectangleFollowsTheVisibleChildren) {
  QBGroup group;
  group.addControl(button(2, "a", "10,10,50,30"));
  group.addControl(button(3, "b", "40,20,90,70"));
  QBTestControl* hidden = button(4, "c", "200,200,300,300");
  set(*hidden, QB_P_VISIBLE, "false");
  group.addControl(hidden);
  // The margins around the children; a group that is not lockLoc takes it as its
  // rectangle.
  EXPECT_EQ(property(group, 454), "6,6,94,74");  // formattedRect
  EXPECT_EQ(property(group, QB_P_RECT), "6,6,94,74");
  set(group, QB_P_MARGINS, "0");
  EXPECT_EQ(property(group, QB_P_RECT), "10,10,90,70");
  // The size without margins: 90 - 10 = 80 wide and 70 - 10 = 60 high.
  EXPECT_EQ(property(group, 308), "80,60");  // backSize
  set(group, QB_P_SHOW_BORDER, "true");
  // With margins at 0, the border adds 2 on each side of 10,10,90,70.
  EXPECT_EQ(property(group, QB_P_RECT), "8,8,92,72");
  // Moving the group moves its children along.
  set(group, QB_P_TOP_LEFT, "108,8");
  // The group's left edge went from 8 to 108, so its first child shifts by the same 100, from
  // 10,10,50,30 to 110,10,150,30.
  EXPECT_EQ(property(*group.getChildren(), QB_P_RECT), "110,10,150,30");
}

TEST_F(GroupTest, ScrollingIsClampedToTheContentsAndMovesTheChildren) {
  QBGroup group;
  group.setOwner(&tree_.card);
  group.addControl(button(2, "a", "0,0,100,300"));
  set(group, QB_P_MARGINS, "0");
  // Without lockLoc the group would take the rectangle of its contents, 300 high, and there would
  // be nothing to scroll. Locked, it can stay 100 high.
  group.setFlag(true, QB_FLAG_LOCK_LOC);
  set(group, QB_P_RECT, "0,0,100,100");
  group.open();
  group.setFlag(true, QB_FLAG_LOCK_LOC);
  EXPECT_EQ(property(group, 456), "0");
  ASSERT_EQ(set(group, 456, "50"), QBEvalStatus::kOk);  // vScroll
  EXPECT_EQ(property(group, 456), "50");
  // Scrolling moves the children themselves: the button started at top 0 and a scroll of 50 puts
  // it at -50.
  EXPECT_EQ(property(*group.getChildren(), QB_P_TOP), "-50");
  // Beyond the contents: the bottom of the contents stays at the bottom.
  ASSERT_EQ(set(group, 456, "1000"), QBEvalStatus::kOk);
  // The limit is the height of the contents less that of the group: 300 - 100 = 200.
  EXPECT_EQ(property(group, 456), "200");
  ASSERT_EQ(set(group, 456, "-5"), QBEvalStatus::kOk);
  // A negative scroll is accepted and becomes 0, and the child returns to its starting place.
  EXPECT_EQ(property(group, 456), "0");
  EXPECT_EQ(property(*group.getChildren(), QB_P_TOP), "0");
  EXPECT_EQ(set(group, 459, "x"), QBEvalStatus::kError);  // scrollbarWidth
  EXPECT_EQ(execLines().front().substr(0, 4), "202,");
  group.close();
}

// The walk is depth first and counts the starting group itself: 10, 11, 12, 13, 14. A nested group
// comes before its children, and they come before the next sibling.
TEST_F(GroupTest, LookupsAndCountsWalkNestedGroupsInLayerOrder) {
  QBGroup top;
  top.setId(10);
  top.setName("top");
  top.addControl(button(11, "one", "0,0,10,10"));
  QBGroup* inner = new QBGroup;
  inner->setId(12);
  inner->setName("inner");
  inner->addControl(button(13, "two", "0,0,10,10"));
  set(*inner, QB_P_ALT_ID, "99");
  top.addControl(inner);
  top.addControl(button(14, "three", "0,0,10,10"));

  struct Case {
    uint16_t type;
    uint16_t index;
    uint32_t id;  // 0: none
  };
  // Indexes start at 0. For example, QB_TYPE_ANY_CONTROL with index 3 passes 10, 11 and 12 and
  // lands on 13, the button inside the nested group.
  const Case cases[] = {
      {QB_TYPE_BUTTON, 0, 11}, {QB_TYPE_BUTTON, 1, 13},       {QB_TYPE_BUTTON, 2, 14},
      {QB_TYPE_BUTTON, 3, 0},  {QB_TYPE_GROUP, 0, 10},        {QB_TYPE_GROUP, 1, 12},
      {QB_TYPE_ANY_CONTROL, 2, 12}, {QB_TYPE_ANY_CONTROL, 3, 13}, {QB_TYPE_FIELD, 0, 0},
  };
  for (const Case& c : cases) {
    // A local copy is passed so that c.index still shows the requested index in the failure text,
    // whatever the search does with its argument.
    uint16_t index = c.index;
    QBControl* found = top.findNum(c.type, index);
    EXPECT_EQ(found != nullptr ? found->getId() : 0u, c.id) << c.type << " " << c.index;
  }
  // The name may be given in full, with the type word and quotes; the lookup for "INNER" below
  // shows that case is ignored.
  QBControl* by_name = top.findName(QB_TYPE_BUTTON, QBString::fromCString("button \"two\""));
  ASSERT_NE(by_name, nullptr);
  EXPECT_EQ(by_name->getId(), 13u);
  EXPECT_EQ(top.findName(QB_TYPE_GROUP, QBString::fromCString("INNER")), inner);
  // Buttons inside a group are found by id only with alt ids; images always.
  EXPECT_EQ(top.findId(QB_TYPE_BUTTON, 13, false), nullptr);
  ASSERT_NE(top.findId(QB_TYPE_BUTTON, 13, true), nullptr);
  // 99 is the nested group's alternate id, not its own id 12, so the last argument decides whether
  // it is found.
  EXPECT_EQ(top.findId(QB_TYPE_GROUP, 99, true), inner);
  EXPECT_EQ(top.findId(QB_TYPE_GROUP, 99, false), nullptr);

  uint16_t count = 0;
  // count adds to its argument up to and including the given object and returns true when it meets
  // that object. With no object to meet it returns false and leaves the full total, here three
  // buttons.
  EXPECT_FALSE(top.count(QB_TYPE_BUTTON, nullptr, count));
  EXPECT_EQ(count, 3);
  count = 0;
  EXPECT_TRUE(top.count(QB_TYPE_BUTTON, inner->getChildren(), count));
  EXPECT_EQ(count, 2);
  count = 0;
  EXPECT_TRUE(top.count(QB_TYPE_ANY_CONTROL, inner, count));
  // The starting group, button 11 and the nested group itself make 3.
  EXPECT_EQ(count, 3);
}

TEST_F(GroupTest, CardNamesAndCardCountsAskTheStackLayer) {
  QBTestObject second(QB_TYPE_CARD, "card", &tree_.stack, 30, "second");
  QBTestObject third(QB_TYPE_CARD, "card", &tree_.stack, 31, nullptr);
  QBListNode* ring = &tree_.card;
  second.appendTo(ring);
  third.appendTo(ring);
  QBGroup group;
  group.setId(50);
  group.setOwner(&tree_.card);
  // Card 3 is the tree's own card, "cd". Card 30 is left out on purpose: it must be missing from
  // the names and skipped by the count, so the third card counts as 2. Having no name, that card
  // is listed by its id.
  services_.holdings = {{3, 50}, {31, 50}};
  EXPECT_EQ(property(group, 265), "cd\ncard id 31");  // cardNames
  uint16_t count = 0;
  EXPECT_TRUE(group.count(QB_TYPE_CARD, &third, count));
  EXPECT_EQ(count, 2);
  // The two cards are local objects linked into the tree's ring, so they are taken out before they
  // go out of scope.
  second.removeFrom(ring);
  third.removeFrom(ring);
}

TEST_F(GroupTest, AttachPlacesAControlOnItsCardOrInItsGroup) {
  std::vector<std::string> messages;
  PathControl* control = new PathControl(&messages, true);
  set(*control, QB_P_RECT, "0,0,10,10");
  control->setOwner(&tree_.card);
  control->attach(0);
  EXPECT_EQ(control->getId(), 1001u);
  // The order matters here: the stack comes first, then the new id, then the card, so the control
  // already has its id when it is added to card 3.
  EXPECT_EQ(services_.log, (std::vector<std::string>{"addToStack 0", "newObjectId 1001", "addToCard 3"}));
  EXPECT_EQ(control->getOwner(), &tree_.card);
  EXPECT_EQ(messages, (std::vector<std::string>{"newButton"}));

  QBGroup group;
  group.setOwner(&tree_.card);
  QBTestControl* grouped = button(7, "g", "0,0,10,10");
  // The owner set before attach decides where the control goes: a group as owner puts it among
  // that group's children.
  grouped->setOwner(&group);
  services_.log.clear();
  grouped->attach(11);
  EXPECT_EQ(group.getChildren(), grouped);
  EXPECT_EQ(property(*grouped, QB_P_TOP_LEFT), "32,32");
  // Neither addToStack nor addToCard may appear first for a grouped control; if anything was
  // logged, it begins with a rectangle update.
  EXPECT_TRUE(services_.log.empty() || services_.log.front().rfind("updateRect", 0) == 0);
  // Attaching to the card double did not hand over ownership, so the test frees this control; the
  // grouped one stays with its group.
  delete control;
}

TEST_F(GroupTest, DeletingSendsTheMessagesAndLeavesTheOwner) {
  std::vector<std::string> messages;
  PathGroup group(&messages, true);
  group.setId(60);
  group.setOwner(&tree_.card);
  PathControl* child = new PathControl(&messages, true);
  child->setId(61);
  group.addControl(child);
  ASSERT_TRUE(child->del());
  // The control hears it, and its group after it on the path.
  EXPECT_EQ(messages, (std::vector<std::string>{"deleteButton", "deleteButton"}));
  // del() unlinks the child and makes the stack its owner but does not free it, which is why the
  // test can still read it and then has to delete it.
  EXPECT_EQ(group.getChildren(), nullptr);
  EXPECT_EQ(child->getOwner(), group.getStack());
  delete child;

  // cantDelete, a running handler or a cantModify stack refuse with 346.
  set(group, 243, "true");
  EXPECT_FALSE(group.del());
  EXPECT_EQ(execLines().front().substr(0, 4), "346,");
  set(group, 243, "false");
  services_.cantModify = true;
  EXPECT_FALSE(group.del());
  services_.cantModify = false;

  // The group is recorded as held by card 3, so the check below can see that deleting it removes
  // that entry. deleteBackground follows deleteGroup.
  services_.holdings = {{3, 60}};
  const std::string rect = property(group, QB_P_RECT);
  messages.clear();
  ASSERT_TRUE(group.del());
  EXPECT_EQ(messages, (std::vector<std::string>{"deleteGroup", "deleteBackground"}));
  EXPECT_TRUE(services_.holdings.empty());
  // The group keeps its own rectangle for an undo or a paste.
  EXPECT_EQ(property(group, QB_P_RECT), rect);
}

TEST_F(GroupTest, ACloneCopiesTheChildrenAndTheLabel) {
  QBGroup group;
  group.setId(70);
  set(group, QB_P_LABEL, "L");
  group.addControl(button(71, "a", "0,0,10,10"));
  QBGroup* inner = new QBGroup;
  inner->addControl(button(72, "b", "5,5,10,10"));
  group.addControl(inner);
  // The caller owns the clone, and freeing it must not disturb the source, so the checks below
  // look for separate children whose owners are the copies.
  std::unique_ptr<QBControl> copy(group.clone(false, 0));
  ASSERT_NE(copy, nullptr);
  QBGroup& g = static_cast<QBGroup&>(*copy);
  EXPECT_STREQ(g.getLabel(), "L");
  ASSERT_NE(g.getChildren(), nullptr);
  EXPECT_NE(g.getChildren(), group.getChildren());
  EXPECT_EQ(g.getChildren()->getOwner(), &g);
  QBControl* copied_inner = qb_next(g.getChildren());
  ASSERT_EQ(copied_inner->getType(), QB_TYPE_GROUP);
  EXPECT_STREQ(static_cast<QBGroup*>(copied_inner)->getChildren()->getName(), "b");
  // The copy goes down through nested groups: the inner button belongs to the copied inner group,
  // not to the source's.
  EXPECT_EQ(static_cast<QBGroup*>(copied_inner)->getChildren()->getOwner(), copied_inner);
}

// Opening or closing the outer group has to reach a direct child and one that sits a level deeper.
TEST_F(GroupTest, OpeningAndClosingReachTheChildren) {
  QBGroup group;
  group.setOwner(&tree_.card);
  group.addControl(button(2, "a", "0,0,10,10"));
  QBGroup* inner = new QBGroup;
  inner->addControl(button(3, "b", "0,0,10,10"));
  group.addControl(inner);
  group.open();
  EXPECT_TRUE(group.getChildren()->isOpen());
  EXPECT_TRUE(inner->getChildren()->isOpen());
  group.close();
  EXPECT_FALSE(group.getChildren()->isOpen());
  EXPECT_FALSE(inner->getChildren()->isOpen());
}

}  // namespace
