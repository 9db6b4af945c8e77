// Cards: their references, life cycle, message path and record, in real stacks with
// test objects as their controls and groups.
#include "objects/stack/card.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/parameter.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object_properties.h"
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/stack/stack.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/record_bytes.h"
#include "support/allocation_sweep.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace fs = std::filesystem;

namespace {

// Set on a test group, this flag makes the group belong to the card itself instead of being a
// background. The card then leaves it out of the background walk and the background lists, and a
// detached card deletes it with its other controls.
constexpr uint32_t kCardGroup = 0x1000000;

// A card that notes its name in the shared path each time a message reaches it.
class PathCard : public QBCard {
 public:
  explicit PathCard(std::vector<std::string>* path) : path_(path) {}
  // The entry is written before the base class runs, so the path shows the order in which objects
  // are reached, not the order in which they finish. "+bg" records that the caller asked for the
  // backgrounds to be visited. Only the first parameter is noted, so a background message for id
  // 1004 gives "card+bg(1004)".
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override {
    std::string entry = std::string("card") + (visitBackgrounds ? "+bg" : "");
    if (params != nullptr) {
      QBExecPoint value;
      // A number has to be turned into text before it can be joined to the entry. The kind is
      // looked at only after an evaluation that did not fail.
      if (params->eval(value) != QBEvalStatus::kError && value.kind == QB_VALUE_NUMBER) value.numberToString();
      entry += "(" + text_of(value) + ")";
    }
    path_->push_back(entry);
    return QBCard::handleMessage(kind, name, params, pass, visitBackgrounds);
  }

 private:
  // Borrowed from the test, which must keep the vector alive longer than the card.
  std::vector<std::string>* path_;
};

// A test object that notes its destruction.
class Counted : public QBTestObject {
 public:
  // The object is made without an owner. The counter belongs to the test and has to outlive the
  // object, because the destructor writes to it.
  Counted(uint16_t type, const char* type_name, uint32_t id, int* deaths)
      : QBTestObject(type, type_name, nullptr, id), deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }

 private:
  int* deaths_;
};

// Works from the ids held in the references, so it gives the same answer whether or not the
// controls behind them are resolved. The ids come bottom layer first.
std::vector<uint32_t> child_ids(const QBCard& card) {
  std::vector<uint32_t> ids;
  const QBObjref* ref = card.getChildren();
  if (ref == nullptr) return ids;
  // The references form a ring with no null at its end. The loop has to test after the step, since
  // the starting reference is also the stopping mark, and a single child is still listed once.
  do {
    ids.push_back(ref->getId());
    ref = qb_next(ref);
  } while (ref != card.getChildren());
  return ids;
}

// A stack under a root object, with one card and controls made by the tests. The
// stack owns everything placed in it.
class CardTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    // With the root as the stack's owner, a message that gets through the stack ends in root_, so
    // "root" in a path proves that it left the stack.
    stack_->setOwner(&root_);
    stack_->setName("stk");
    card_ = new PathCard(&path_);
    card_->setId(stack_->newObjectId());
    stack_->appendCard(card_);
  }
  void TearDown() override {
    // The stack goes first, along with its cards and controls, while root_ and path_, which they
    // point to, still exist and the base fixture is still set up.
    stack_.reset();
    ObjectTreeFixture::TearDown();
  }

  // A control of the stack (not yet on a card).
  QBTestObject* control(uint16_t type, const char* type_name, const char* name, uint32_t flags_on = 0,
                        const char* script = nullptr) {
    // The object starts with no owner. The stack takes it over below, so a test that wants it gone
    // must first remove it from the stack and then delete it.
    auto* object = new QBTestObject(type, type_name, nullptr, stack_->newObjectId(), name, script, &path_);
    object->setFlag(true, flags_on);
    stack_->addControl(object);
    return object;
  }
  // A control placed on the card.
  QBTestObject* placed(uint16_t type, const char* type_name, const char* name, uint32_t flags_on = 0,
                       const char* script = nullptr) {
    QBTestObject* object = control(type, type_name, name, flags_on, script);
    EXPECT_NE(card_->addControl(object), nullptr);
    // The owner is set by hand because most tests leave the card closed, and it is opening the
    // card that takes over its children. Without it, a message sent to the control would not go on
    // to the card.
    object->setOwner(card_);
    return object;
  }

  QBMessageStatus sendFrom(QBObject& target, const char* message) {
    // Clearing first lets every expectation describe one send alone, even where a test sends
    // several messages.
    path_.clear();
    return send(target, message);
  }

  // Declared before root_ and stack_ since both hold its address: members are destroyed in reverse
  // order, so the vector goes last.
  std::vector<std::string> path_;
  QBTestObject root_{QB_TYPE_CONTROL, "control", nullptr, 1, "root", nullptr, &path_};
  std::unique_ptr<QBStack> stack_{new QBStack};
  PathCard* card_ = nullptr;  // owned by the stack
};

TEST_F(CardTest, NewCardHasTheObjectDefaultsLessTheBorder) {
  QBCard card;
  EXPECT_EQ(card.getType(), QB_TYPE_CARD);
  EXPECT_STREQ(card.getTypeName(), "card");
  EXPECT_EQ(card.getFlags(), QB_OBJECT_DEFAULT_FLAGS & ~uint32_t{QB_FLAG_SHOW_BORDER});
  EXPECT_EQ(card.getChildren(), nullptr);
  EXPECT_EQ(card.getChildCount(), 0);
  EXPECT_EQ(card.getFocusedChild(), nullptr);
  EXPECT_EQ(card.getDefaultButton(), nullptr);
  EXPECT_FALSE(card.isDetached());
}

// Covers the reference list of a closed card: adding puts a control on top, removing closes the
// gap, and lookups go by id.
TEST_F(CardTest, ChildrenKeepLayerOrderAndLookupsFollowIds) {
  QBTestObject* bottom = placed(QB_TYPE_BUTTON, "button", "b1");
  QBTestObject* group = placed(QB_TYPE_GROUP, "group", "g");
  QBTestObject* top = placed(QB_TYPE_BUTTON, "button", "b2");
  EXPECT_EQ(child_ids(*card_), (std::vector<uint32_t>{bottom->getId(), group->getId(), top->getId()}));
  EXPECT_EQ(card_->getChildCount(), 3);
  EXPECT_TRUE(card_->hasChildId(group->getId()));
  EXPECT_FALSE(card_->hasChildId(card_->getId()));
  // Id 0 matches no particular control and asks whether the card has one at all. The second
  // argument limits the answer to marked cards, which is why the same question fails until
  // setMarked.
  EXPECT_TRUE(card_->hasControl(0, false));
  EXPECT_FALSE(card_->hasControl(0, true));  // unmarked
  card_->setMarked(true);
  EXPECT_TRUE(card_->hasControl(top->getId(), true));
  EXPECT_FALSE(card_->hasControl(9999, true));

  // Replacing changes the id where it stands, so the reference stays in the top layer. The real id
  // is put back afterwards because the later checks look for it.
  card_->replaceControl(top->getId(), 4242);
  EXPECT_EQ(child_ids(*card_).back(), 4242u);
  card_->replaceControl(4242, top->getId());

  EXPECT_TRUE(card_->removeControl(group));
  // A second removal finds no reference and reports false, leaving the list alone.
  EXPECT_FALSE(card_->removeControl(group));
  EXPECT_EQ(child_ids(*card_), (std::vector<uint32_t>{bottom->getId(), top->getId()}));
  // In a ring the reference before the first one is the last, so this checks that the top layer is
  // found at the end.
  EXPECT_EQ(card_->findReference(top), qb_prev(card_->getChildren()));
}

TEST_F(CardTest, MatchesByTypeNameAndId) {
  card_->setName("Intro");
  // The name matches whatever its case, either bare or in the form of a type followed by a quoted
  // name. The type asked for must be the card's as well.
  EXPECT_EQ(card_->matchName(QB_TYPE_CARD, QBString::fromCString("intro")), card_);
  EXPECT_EQ(card_->matchName(QB_TYPE_CARD, QBString::fromCString("card \"Intro\"")), card_);
  EXPECT_EQ(card_->matchName(QB_TYPE_BUTTON, QBString::fromCString("Intro")), nullptr);
  EXPECT_EQ(card_->matchName(QB_TYPE_CARD, QBString::fromCString("Outro")), nullptr);
  EXPECT_EQ(card_->matchId(QB_TYPE_CARD, card_->getId(), false), card_);
  EXPECT_EQ(card_->matchId(QB_TYPE_GROUP, card_->getId(), false), nullptr);
  EXPECT_EQ(card_->matchId(QB_TYPE_CARD, card_->getId() + 1, false), nullptr);
}

TEST_F(CardTest, OpenTakesTheChildrenAndCloseLetsThemGoAgain) {
  QBTestObject* button = placed(QB_TYPE_BUTTON, "button", "b");
  QBTestObject* background = control(QB_TYPE_GROUP, "group", "bg");
  ASSERT_NE(card_->addControl(background), nullptr);
  // The background starts with the stack as its owner, so the check after open() shows that
  // opening moves it to the card.
  background->setOwner(stack_.get());
  // Drops the cached control pointers so that open() must look the controls up again by id.
  card_->clearReferences();

  card_->open();
  EXPECT_EQ(button->getOwner(), card_);
  EXPECT_EQ(background->getOwner(), card_);
  EXPECT_TRUE(button->isOpen());
  EXPECT_EQ(card_->getChildren()->getControl(), button);

  // A control added to an open card is opened and owned by it; removed, it goes back
  // to the stack closed.
  QBTestObject* late = control(QB_TYPE_BUTTON, "button", "late");
  ASSERT_NE(card_->addControl(late), nullptr);
  EXPECT_EQ(late->getOwner(), card_);
  EXPECT_TRUE(late->isOpen());
  ASSERT_TRUE(card_->removeControl(late));
  EXPECT_FALSE(late->isOpen());
  EXPECT_EQ(late->getOwner(), stack_.get());

  card_->close();
  EXPECT_FALSE(button->isOpen());
  EXPECT_FALSE(background->isOpen());
  EXPECT_EQ(card_->getChildren()->getControl(), nullptr);  // not trusted while closed
  card_->close();                                           // nothing more to undo
  EXPECT_FALSE(card_->isOpen());
}

TEST_F(CardTest, ResolvingDropsReferencesWhoseControlIsGone) {
  QBTestObject* first = placed(QB_TYPE_BUTTON, "button", "b1");
  QBTestObject* gone = placed(QB_TYPE_BUTTON, "button", "b2");
  QBTestObject* last = placed(QB_TYPE_BUTTON, "button", "b3");
  // Taken out of the stack before it is deleted, so that the stack neither finds the id any more
  // nor deletes the object a second time. The card still holds the id, and resolving has to
  // discover that nothing answers to it.
  stack_->removeControl(gone);
  delete gone;
  card_->resolveReferences();
  EXPECT_EQ(child_ids(*card_), (std::vector<uint32_t>{first->getId(), last->getId()}));
  EXPECT_EQ(card_->getChildren()->getControl(), first);
  // Clearing drops only the cached pointers. The ids stay, which is why two children are still
  // listed below.
  card_->clearReferences();
  EXPECT_EQ(card_->getChildren()->getControl(), nullptr);
  EXPECT_EQ(child_ids(*card_).size(), 2u);

  // A card that is in no stack yet has nothing to resolve against and loses nothing.
  QBCard loose;
  // The control still belongs to the stack. That is allowed here because a card that is not
  // detached deletes only its references when it goes.
  loose.addControl(first);
  loose.getChildren()->clearControl();
  loose.resolveReferences();
  EXPECT_EQ(child_ids(loose), (std::vector<uint32_t>{first->getId()}));
}

TEST_F(CardTest, CopyRefersToTheSameIdsWithNothingCached) {
  placed(QB_TYPE_BUTTON, "button", "b1");
  placed(QB_TYPE_GROUP, "group", "bg");
  card_->setName("c");
  bool ok = false;
  QBCard copy(*card_, ok);
  ASSERT_TRUE(ok);
  EXPECT_STREQ(copy.getName(), "c");
  EXPECT_EQ(child_ids(copy), child_ids(*card_));
  // The copy must look its controls up for itself, and its references must name the copy as their
  // parent, not the card they were copied from.
  EXPECT_EQ(copy.getChildren()->getControl(), nullptr);
  EXPECT_EQ(copy.getChildren()->getParent(), &copy);
}

TEST(CardLife, DestroyingADetachedCardDeletesItsOwnControlsButNoBackground) {
  int deaths = 0;
  auto* button = new Counted(QB_TYPE_BUTTON, "button", 1002, &deaths);
  auto* card_group = new Counted(QB_TYPE_GROUP, "group", 1003, &deaths);
  card_group->setFlag(true, kCardGroup);
  // Held by the test because the card must leave a background alone. If the card deleted it too,
  // it would be destroyed twice.
  auto background = std::make_unique<Counted>(QB_TYPE_GROUP, "group", 1004, &deaths);
  {
    QBCard card;
    card.addControl(button);
    card.addControl(card_group);
    card.addControl(background.get());
    // The state decides what the destructor does: with it the card deletes the controls that are
    // its own, without it the controls are left to the stack.
    card.setState(true, QB_CARD_DETACHED);
    // Detached, its references are never looked up again.
    card.resolveReferences();
    // On a detached card this must change nothing. The cached pointer is the only way left to
    // reach the controls, and losing it would leave them undeleted.
    card.clearReferences();
    EXPECT_EQ(card.getChildren()->getControl(), button);
  }
  // The button and the card group make two. The background is still alive and goes in the next
  // step.
  EXPECT_EQ(deaths, 2);
  background.reset();
  // A card in its stack deletes nothing but its references.
  deaths = 0;
  // This object lives in the function's own frame, so a card that deleted it would free memory
  // that was not allocated.
  Counted kept(QB_TYPE_BUTTON, "button", 1005, &deaths);
  { QBCard card; card.addControl(&kept); }
  EXPECT_EQ(deaths, 0);
}

// The message path: control on the card, the card, its backgrounds top layer first
// with their own handlers only, the stack and what lies beyond it.
TEST_F(CardTest, MessagePathVisitsBackgroundsTopLayerFirstThenTheStack) {
  // The layers run from bottom to top as bgLower, cardGroup, sibling, bgUpper, btn. The card group
  // and the sibling are there to be missing from the path.
  QBTestObject* lower = placed(QB_TYPE_GROUP, "group", "bgLower");
  placed(QB_TYPE_GROUP, "group", "cardGroup", kCardGroup);
  placed(QB_TYPE_BUTTON, "button", "sibling");
  QBTestObject* upper = placed(QB_TYPE_GROUP, "group", "bgUpper");
  QBTestObject* button = placed(QB_TYPE_BUTTON, "button", "btn");

  // Nobody handles it: passed along the whole path, and 9 at the end.
  EXPECT_EQ(sendFrom(*button, "hello"), QBMessageStatus::kNotHandled);
  // The stack leaves no entry because it is a plain QBStack with nothing to note its name. "root"
  // at the end shows that the message went through it.
  EXPECT_EQ(path_, (std::vector<std::string>{"btn", "card+bg", "bgUpper", "bgLower", "root"}));
  ASSERT_EQ(upper->calls.size(), 1u);
  // A background is asked without passing on. The card drives the walk itself, and since a group
  // passes to its owner, which is the card, a background that passed would bring the message back
  // there.
  EXPECT_FALSE(upper->calls[0].pass);
  EXPECT_FALSE(upper->calls[0].visitBackgrounds);
  EXPECT_EQ(lower->calls.size(), 1u);
  ASSERT_EQ(root_.calls.size(), 1u);
  EXPECT_TRUE(root_.calls[0].pass);
  EXPECT_FALSE(root_.calls[0].visitBackgrounds);

  // The card itself sent the message: the same hops.
  EXPECT_EQ(sendFrom(*card_, "hello"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"card+bg", "bgUpper", "bgLower", "root"}));
}

TEST_F(CardTest, AHandlingBackgroundEndsThePathAndAPassComesBackAsPassed) {
  placed(QB_TYPE_GROUP, "group", "bgLower");
  // Returning from a handler counts as handling, so neither bgLower nor the stack is asked.
  QBTestObject* upper = placed(QB_TYPE_GROUP, "group", "bgUpper", 0, "on hello\nreturn 1\nend hello\n");
  QBTestObject* button = placed(QB_TYPE_BUTTON, "button", "btn");
  EXPECT_EQ(sendFrom(*button, "hello"), QBMessageStatus::kHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"btn", "card+bg", "bgUpper"}));

  // A handler that passes: the lower background and the stack still hear it, and as
  // nobody takes it the sender learns it was passed.
  upper->setScript("on hello\npass hello\nend hello\n");
  // The result tells the two cases apart: kNotHandled when no handler was found at all, kPassed
  // when one ran but let the message go and nobody after it took it.
  EXPECT_EQ(sendFrom(*button, "hello"), QBMessageStatus::kPassed);
  EXPECT_EQ(path_, (std::vector<std::string>{"btn", "card+bg", "bgUpper", "bgLower", "root"}));

  // The card's own handler passing does the same; handling it visits nobody.
  upper->setScript(nullptr);
  card_->setScript("on hello\npass hello\nend hello\n");
  EXPECT_EQ(sendFrom(*button, "hello"), QBMessageStatus::kPassed);
  EXPECT_EQ(path_, (std::vector<std::string>{"btn", "card+bg", "bgUpper", "bgLower", "root"}));
  card_->setScript("on hello\nreturn 2\nend hello\n");
  EXPECT_EQ(sendFrom(*button, "hello"), QBMessageStatus::kHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"btn", "card+bg"}));
}

TEST_F(CardTest, OnlyTheCardAndItsOwnControlsMakeItVisitBackgrounds) {
  placed(QB_TYPE_GROUP, "group", "bg");
  QBTestObject* group = placed(QB_TYPE_GROUP, "group", "grp", kCardGroup);
  // This control gets its owner through the constructor and is added to neither the group nor the
  // stack, so the unique_ptr below has to delete it.
  auto* inner = new QBTestObject(QB_TYPE_BUTTON, "button", group, stack_->newObjectId(), "inner", nullptr, &path_);
  std::unique_ptr<QBTestObject> own_inner(inner);

  // A control inside a group: group, card, stack; no background.
  EXPECT_EQ(sendFrom(*inner, "hello"), QBMessageStatus::kNotHandled);
  // "card" without "+bg" shows that the group reached the card without asking for the backgrounds,
  // so "bg" is skipped even though it is on the card.
  EXPECT_EQ(path_, (std::vector<std::string>{"inner", "grp", "card", "root"}));
  // A group on the card itself neither.
  EXPECT_EQ(sendFrom(*group, "hello"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"grp", "card", "root"}));
}

TEST_F(CardTest, AClosedCardResolvesForTheWalkAndForgetsAfterwards) {
  placed(QB_TYPE_GROUP, "group", "bg");
  // With no cached pointers the walk cannot find "bg" unless the card resolves first. The last
  // check shows that it also clears the pointers again, as a closed card must not rely on them.
  card_->clearReferences();
  EXPECT_EQ(sendFrom(*card_, "hello"), QBMessageStatus::kNotHandled);
  EXPECT_EQ(path_, (std::vector<std::string>{"card+bg", "bg", "root"}));
  EXPECT_EQ(card_->getChildren()->getControl(), nullptr);
}

// A background whose handler removes the group below it from the card: the walk
// goes on from the same layer and never touches the deleted reference.
TEST_F(CardTest, AHandlerThatChangesTheChildrenDoesNotBreakTheWalk) {
  QBTestObject* bottom = placed(QB_TYPE_GROUP, "group", "bgBottom");
  QBTestObject* middle = placed(QB_TYPE_GROUP, "group", "bgMiddle");
  QBTestObject* top = placed(QB_TYPE_GROUP, "group", "bgTop");
  struct Remover : QBTestObject {
    using QBTestObject::QBTestObject;
    QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass, bool visit) override {
      // The child list is changed before the base class handles the message, so it happens in the
      // middle of the card's walk. A null card turns the removal off.
      if (card != nullptr) card->removeControl(victim);
      return QBTestObject::handleMessage(kind, name, params, pass, visit);
    }
    QBCard* card = nullptr;
    QBObject* victim = nullptr;
  };
  auto* remover = new Remover(QB_TYPE_GROUP, "group", nullptr, stack_->newObjectId(), "remover", nullptr, &path_);
  stack_->addControl(remover);
  // Taking the top group off and adding it back after the remover gives the layers bgBottom,
  // bgMiddle, remover, bgTop.
  card_->removeControl(top);
  card_->addControl(remover);
  card_->addControl(top);
  remover->card = card_;
  remover->victim = top;  // the one above it, already visited
  EXPECT_EQ(sendFrom(*card_, "hello"), QBMessageStatus::kNotHandled);
  // The walk runs from the top down. When the remover, third from the bottom, takes bgTop away,
  // four groups become three, but the remover keeps its place and the next one asked is still
  // bgMiddle. Nobody is skipped or asked twice.
  EXPECT_EQ(path_, (std::vector<std::string>{"card+bg", "bgTop", "remover", "bgMiddle", "bgBottom", "root"}));
  // Turns the removal off, so no later message to the remover touches the card.
  remover->card = nullptr;
  (void)bottom;
  (void)middle;
}

TEST_F(CardTest, BackgroundMessagesGoToTheBackgroundsTheOtherCardDoesNotShare) {
  QBTestObject* shared = placed(QB_TYPE_GROUP, "group", "shared");
  placed(QB_TYPE_GROUP, "group", "own", kCardGroup);
  placed(QB_TYPE_BUTTON, "button", "b");
  QBTestObject* mine = placed(QB_TYPE_GROUP, "group", "mine");
  // Shares one background with the card under test. It is not detached, so its destruction at the
  // end of the test leaves that group to the stack.
  QBCard other;
  ASSERT_NE(other.addControl(shared), nullptr);

  path_.clear();
  EXPECT_TRUE(card_->sendToBackgrounds(QBString::fromCString("closeBackground"), &other));
  // One message goes out for each background the other card lacks. It is sent to the card with the
  // background's id as its parameter, and then takes the usual path. So "shared" hears the one
  // sent for "mine", though none is sent for "shared" itself.
  EXPECT_EQ(path_, (std::vector<std::string>{"card+bg(" + std::to_string(mine->getId()) + ")", "mine", "shared", "root"}));
  path_.clear();
  EXPECT_TRUE(card_->sendToBackgrounds(QBString::fromCString("openBackground"), nullptr));
  // With no other card, both backgrounds get a message, the lower one first. Each send leaves four
  // entries, for the card, "mine", "shared" and the root, so the second begins at index 4. The
  // card group gets none.
  ASSERT_EQ(path_.size(), 8u);
  EXPECT_EQ(path_[0], "card+bg(" + std::to_string(shared->getId()) + ")");
  EXPECT_EQ(path_[4], "card+bg(" + std::to_string(mine->getId()) + ")");

  // A failing handler stops the sends.
  card_->setScript("on openBackground\nthrow \"no\"\nend openBackground\n");
  path_.clear();
  EXPECT_FALSE(card_->sendToBackgrounds(QBString::fromCString("openBackground"), nullptr));
  // The throw in the card's own handler ends the first path at the card and also keeps the second
  // message, for "mine", from being sent.
  EXPECT_EQ(path_, (std::vector<std::string>{"card+bg(" + std::to_string(shared->getId()) + ")"}));
  QBexecerrors.clear();
}

// Lookups through real controls and groups.

class TypedControl : public QBControl {
 public:
  // Gives a real QBControl the type a test needs, since lookups go by getType. The type name is
  // kept as a pointer, so it must be text that outlives the control, such as a literal.
  TypedControl(uint16_t type, const char* type_name, const char* name) : type_(type), type_name_(type_name) {
    setName(name);
  }
  uint16_t getType() const override { return type_; }
  const char* getTypeName() const override { return type_name_; }

 private:
  uint16_t type_;
  const char* type_name_;
};

class CardLookup : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // Layer order: b1, the background (f1, bb1), f2, the card group (b2).
    b1_ = onCard(new TypedControl(QB_TYPE_BUTTON, "button", "b1"));
    background_ = new QBGroup;
    // Cleared to make this group a background. The other group below keeps the flag a new QBGroup
    // starts with, and so counts as the card's own.
    background_->setFlag(false, QB_GROUP_CARD_GROUP);
    f1_ = inGroup(background_, new TypedControl(QB_TYPE_FIELD, "field", "f1"));
    bb1_ = inGroup(background_, new TypedControl(QB_TYPE_BUTTON, "button", "bb1"));
    onCard(background_);
    f2_ = onCard(new TypedControl(QB_TYPE_FIELD, "field", "f2"));
    card_group_ = new QBGroup;
    b2_ = inGroup(card_group_, new TypedControl(QB_TYPE_BUTTON, "button", "b2"));
    onCard(card_group_);
    // The lookups start from a closed card with nothing cached and must resolve the references
    // themselves.
    card_->clearReferences();
  }
  template <class T>
  T* onCard(T* control) {
    // The id comes first, because both the stack and the card's reference find the control by it.
    control->setId(stack_->newObjectId());
    stack_->addControl(control);
    EXPECT_NE(card_->addControl(control), nullptr);
    return control;
  }
  template <class T>
  T* inGroup(QBGroup* group, T* control) {
    control->setId(stack_->newObjectId());
    // The control goes into the group only. The stack and the card reach it through the group, so
    // it gets no reference of its own on the card.
    group->addControl(control);
    return control;
  }
  // Returns the count and, through `reached`, whether the target was met on the way. The last
  // argument given to countChildren is false, so the HyperCard rules for levels stay out of it.
  uint16_t count(uint16_t type, uint16_t level, const QBObject* target = nullptr, bool* reached = nullptr) {
    uint16_t n = 0;
    const bool r = card_->countChildren(type, level, target, n, false);
    if (reached != nullptr) *reached = r;
    return n;
  }
  QBControl* find(uint16_t how, const char* value, uint16_t type, uint16_t level = 0) {
    return card_->findChild(how, QBString::fromCString(value), type, level);
  }

  TypedControl* b1_ = nullptr;
  TypedControl* f1_ = nullptr;
  TypedControl* bb1_ = nullptr;
  TypedControl* f2_ = nullptr;
  TypedControl* b2_ = nullptr;
  QBGroup* background_ = nullptr;
  QBGroup* card_group_ = nullptr;
};

TEST_F(CardLookup, CountsByLevelAndUpToATarget) {
  // The buttons are b1, bb1 and b2. At card level bb1 drops out, as it sits in the background, and
  // at background level it is the only one left.
  EXPECT_EQ(count(QB_TYPE_BUTTON, 0), 3);
  EXPECT_EQ(count(QB_TYPE_BUTTON, QB_TYPE_CARD), 2);
  EXPECT_EQ(count(QB_TYPE_BUTTON, QB_TYPE_BACKGROUND), 1);
  EXPECT_EQ(count(QB_TYPE_FIELD, 0), 2);
  EXPECT_EQ(count(QB_TYPE_GROUP, QB_TYPE_CARD), 2);  // groups take part whatever the level
  // Five controls and two groups: a group is counted as well as what is in it.
  EXPECT_EQ(count(QB_TYPE_ANY_CONTROL, 0), 7);
  bool reached = false;
  // Counting stops at the target and includes it: f1 is 1 and f2 is 2, so the result is the
  // target's number.
  EXPECT_EQ(count(QB_TYPE_FIELD, 0, f2_, &reached), 2);
  EXPECT_TRUE(reached);
  // As bb1 is not at card level, the count runs past it to the end and gives the full two, b1 and
  // b2. Only the returned flag shows that the number is not a position.
  EXPECT_EQ(count(QB_TYPE_BUTTON, QB_TYPE_CARD, bb1_, &reached), 2);  // not at that level
  EXPECT_FALSE(reached);
  EXPECT_EQ(card_->getChildren()->getControl(), nullptr);  // a closed card forgets again
}

TEST_F(CardLookup, FindsByOrdinalNumberNameAndId) {
  EXPECT_EQ(find(QB_FIND_FIRST, "", QB_TYPE_BUTTON), b1_);
  EXPECT_EQ(find(QB_FIND_FIRST + 1, "", QB_TYPE_BUTTON), bb1_);
  EXPECT_EQ(find(QB_FIND_LAST, "", QB_TYPE_BUTTON), b2_);
  // The middle of three buttons is the second, bb1.
  EXPECT_EQ(find(QB_FIND_MIDDLE, "", QB_TYPE_BUTTON), bb1_);
  EXPECT_EQ(find(QB_FIND_LAST, "", QB_TYPE_FIELD, QB_TYPE_CARD), f2_);
  EXPECT_EQ(find(QB_FIND_EXPRESSION, "2", QB_TYPE_BUTTON, QB_TYPE_CARD), b2_);
  EXPECT_EQ(find(QB_FIND_EXPRESSION, "1", QB_TYPE_FIELD, QB_TYPE_BACKGROUND), f1_);
  // A value that is no number is taken as a name, while "2" above was taken as a position.
  EXPECT_EQ(find(QB_FIND_EXPRESSION, "f2", QB_TYPE_FIELD), f2_);
  EXPECT_EQ(find(QB_FIND_EXPRESSION, "field \"f1\"", QB_TYPE_FIELD), f1_);
  EXPECT_EQ(find(QB_FIND_ID, std::to_string(bb1_->getId()).c_str(), QB_TYPE_BUTTON), bb1_);
  EXPECT_EQ(find(QB_FIND_ID, std::to_string(background_->getId()).c_str(), QB_TYPE_GROUP), background_);
  const QBControl* any = find(QB_FIND_ANY, "", QB_TYPE_FIELD);
  // The choice is random, so either field is right.
  EXPECT_TRUE(any == f1_ || any == f2_);
  // Nothing: past the end, number 0, an id that is no number, a type of no control,
  // a how that is no lookup.
  EXPECT_EQ(find(QB_FIND_FIRST + 3, "", QB_TYPE_BUTTON), nullptr);
  EXPECT_EQ(find(QB_FIND_EXPRESSION, "0", QB_TYPE_BUTTON), nullptr);
  EXPECT_EQ(find(QB_FIND_EXPRESSION, "9", QB_TYPE_BUTTON), nullptr);
  EXPECT_EQ(find(QB_FIND_ID, "b1", QB_TYPE_BUTTON), nullptr);
  EXPECT_EQ(find(QB_FIND_FIRST, "", QB_TYPE_CARD), nullptr);
  EXPECT_EQ(find(QB_FIND_LAST, "", QB_TYPE_GRAPHIC), nullptr);
  EXPECT_EQ(find(25, "", QB_TYPE_BUTTON), nullptr);
}

TEST_F(CardLookup, AFoundControlAnswersAsAChildOfTheCard) {
  // Puts the owner somewhere else on purpose: a control reached through a card must have that card
  // as its owner before it is handed out.
  b1_->setOwner(stack_.get());
  EXPECT_EQ(find(QB_FIND_FIRST, "", QB_TYPE_BUTTON), b1_);
  EXPECT_EQ(b1_->getOwner(), card_);
}

TEST_F(CardLookup, HcAddressingMeansBackgroundFieldsAndCardButtons) {
  stack_->setFlag(true, QB_STACK_HC_ADDRESSING);
  EXPECT_EQ(find(QB_FIND_EXPRESSION, "1", QB_TYPE_FIELD), f1_);
  // The level is left at 0, and the flag makes it mean card level for buttons, so the second is
  // b2. Without the flag bb1 would come second.
  EXPECT_EQ(find(QB_FIND_EXPRESSION, "2", QB_TYPE_BUTTON), b2_);
  // Any control: every level, and a group counts before its children.
  EXPECT_EQ(find(QB_FIND_FIRST + 1, "", QB_TYPE_ANY_CONTROL), background_);
  EXPECT_EQ(find(QB_FIND_FIRST + 2, "", QB_TYPE_ANY_CONTROL), f1_);
  uint16_t n = 0;
  card_->countChildren(QB_TYPE_FIELD, 0, nullptr, n, true);
  EXPECT_EQ(n, 1);
  // The count goes in as 1 from the call before and comes out as 2, not 3, so countChildren starts
  // afresh and does not add to what it is given.
  card_->countChildren(QB_TYPE_FIELD, 0, nullptr, n, false);
  EXPECT_EQ(n, 2);
}

TEST_F(CardTest, HcAddressingPrefixesTheTypeNameOfControls) {
  QBTestObject* button = placed(QB_TYPE_BUTTON, "button", nullptr);
  QBTestObject* group = placed(QB_TYPE_GROUP, "group", nullptr);
  QBTestObject* field = control(QB_TYPE_FIELD, "field", "notes");
  // The field is on no card. Its owner is a group without the card group flag, and that is what
  // makes its name begin with "bkgnd".
  field->setOwner(group);
  auto name = [](QBObject* object, uint16_t property) {
    QBExecPoint ep;
    EXPECT_TRUE(object->names(property, ep));
    return text_of(ep);
  };
  const std::string button_id = std::to_string(button->getId());
  EXPECT_EQ(name(button, QB_NAME), "button id " + button_id);
  stack_->setFlag(true, QB_STACK_HC_ADDRESSING);
  EXPECT_EQ(name(button, QB_NAME), "card button id " + button_id);
  EXPECT_EQ(name(field, QB_NAME), "bkgnd field \"notes\"");
  // A short name is the bare name, with neither type nor prefix.
  EXPECT_EQ(name(field, QB_SHORT_NAME), "notes");
  // Groups and cards keep their own type names.
  EXPECT_EQ(name(group, QB_ABBREVIATED_ID), "group id " + std::to_string(group->getId()));
  EXPECT_EQ(name(card_, QB_ABBREVIATED_ID), "card id " + std::to_string(card_->getId()));
}

// The properties.

class CardProperties : public CardTest {
 protected:
  // Folds result and failure into one string, so a test can compare either. A failure reads
  // "<error 360>", and numbers are turned into text first.
  std::string get(uint16_t property) {
    QBExecPoint ep;
    if (card_->getProperty(0, property, ep, QBString(), false) == QBEvalStatus::kError) {
      return "<error " + errors() + ">";
    }
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep);
  }
  std::string set(uint16_t property, const char* text) {
    if (card_->setPropertyText(property, QBString::fromCString(text)) == QBEvalStatus::kError) {
      return "<error " + errors() + ">";
    }
    return "ok";
  }
  static std::string errors() {
    // Takes the first error line up to its first comma, or the whole line if it has none. The list
    // is emptied each time, so an error cannot show up again in the next call.
    std::vector<std::string> lines = execLines();
    QBexecerrors.clear();
    return lines.empty() ? "" : lines.front().substr(0, lines.front().find(','));
  }
  std::vector<QBObject*> cardOrder() const {
    std::vector<QBObject*> order;
    QBObject* first = stack_->getCards();
    QBObject* at = first;
    // The cards form a ring, so the walk ends on coming back to the first. It needs at least one
    // card in the stack.
    do {
      order.push_back(at);
      at = qb_next(at);
    } while (at != first);
    return order;
  }

  static constexpr uint16_t kCantDelete = 243;
  static constexpr uint16_t kBackgroundIds = 262;
  static constexpr uint16_t kBackgroundNames = 263;
  static constexpr uint16_t kShowPict = 307;
  static constexpr uint16_t kMark = 310;
  static constexpr uint16_t kDefaultButton = 311;
  static constexpr uint16_t kGroupIds = 312;
  static constexpr uint16_t kGroupNames = 313;
  static constexpr uint16_t kDontSearch = 442;
  static constexpr uint16_t kFormattedLeft = 450;
  static constexpr uint16_t kFormattedWidth = 452;
  static constexpr uint16_t kFormattedRect = 454;
};

TEST_F(CardProperties, NumberMovesTheCardInItsStack) {
  auto* second = new QBCard;
  auto* third = new QBCard;
  stack_->appendCard(second);
  stack_->appendCard(third);
  stack_->setCurrentCard(second);
  EXPECT_EQ(get(QB_P_NUMBER), "1");
  // "top" is the end of the order and "bottom" its start, in whatever case they are written.
  EXPECT_EQ(set(QB_P_NUMBER, "top"), "ok");
  EXPECT_EQ(cardOrder(), (std::vector<QBObject*>{second, third, card_}));
  EXPECT_EQ(get(QB_P_LAYER), "3");
  EXPECT_EQ(set(QB_P_LAYER, "Bottom"), "ok");
  EXPECT_EQ(cardOrder(), (std::vector<QBObject*>{card_, second, third}));
  EXPECT_EQ(set(QB_P_NUMBER, "2"), "ok");
  EXPECT_EQ(cardOrder(), (std::vector<QBObject*>{second, card_, third}));
  // A number past the end is not refused but puts the card last, here third of three.
  EXPECT_EQ(set(QB_P_NUMBER, "99"), "ok");
  EXPECT_EQ(cardOrder(), (std::vector<QBObject*>{second, third, card_}));
  EXPECT_EQ(stack_->getCurrentCard(), second);  // moving changes no current card
  // Refused values are text with something after the digits, a negative number and an empty
  // string. The order checked after the loop shows that none of them moved the card.
  for (const char* bad : {"3x", "-1", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(set(QB_P_NUMBER, bad), "<error 353>");
  }
  EXPECT_EQ(cardOrder(), (std::vector<QBObject*>{second, third, card_}));
}

TEST_F(CardProperties, FlagsAreBooleans) {
  const struct {
    uint16_t property;
    uint32_t flag;
  } cases[] = {{kCantDelete, QB_CARD_CANT_DELETE}, {kMark, QB_CARD_MARKED}, {kDontSearch, QB_CARD_DONT_SEARCH}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(get(c.property), "false");
    EXPECT_EQ(set(c.property, "true"), "ok");
    EXPECT_EQ(card_->getFlags() & c.flag, c.flag);
    EXPECT_EQ(get(c.property), "true");
    // A value that is no boolean is refused and must leave the flag as it was, which is still true
    // here.
    EXPECT_EQ(set(c.property, "maybe"), "<error 351>");
    EXPECT_EQ(get(c.property), "true");
    EXPECT_EQ(set(c.property, "false"), "ok");
    EXPECT_EQ(card_->getFlags() & c.flag, 0u);
  }
  EXPECT_EQ(get(kShowPict), "true");
  // Setting this one is accepted without an error but has no effect: it goes on reading true.
  EXPECT_EQ(set(kShowPict, "false"), "ok");
  EXPECT_EQ(get(kShowPict), "true");
}

TEST_F(CardProperties, GroupListsNameCardGroupsButBackgroundListsDoNot) {
  QBTestObject* bg = placed(QB_TYPE_GROUP, "group", "Back");
  placed(QB_TYPE_BUTTON, "button", "b");
  QBTestObject* own = placed(QB_TYPE_GROUP, "group", "Own", kCardGroup);
  QBTestObject* unnamed = placed(QB_TYPE_GROUP, "group", nullptr);
  // A group without a name is listed by its id, so every group still has a line. The button
  // between them is left out.
  EXPECT_EQ(get(kGroupNames), "Back\nOwn\ngroup id " + std::to_string(unnamed->getId()));
  EXPECT_EQ(get(kBackgroundNames), "Back\ngroup id " + std::to_string(unnamed->getId()));
  EXPECT_EQ(get(kGroupIds), std::to_string(bg->getId()) + "\n" + std::to_string(own->getId()) + "\n" +
                                std::to_string(unnamed->getId()));
  EXPECT_EQ(get(kBackgroundIds), std::to_string(bg->getId()) + "\n" + std::to_string(unnamed->getId()));
  card_->clearReferences();
  EXPECT_EQ(get(kBackgroundIds), std::to_string(bg->getId()) + "\n" + std::to_string(unnamed->getId()));
  EXPECT_EQ(card_->getChildren()->getControl(), nullptr);  // a closed card forgets again
}

TEST_F(CardProperties, FormattedRectCoversTheVisibleControls) {
  card_->setRect(400, 300);
  QBTestObject* hidden = placed(QB_TYPE_BUTTON, "button", "hidden");
  hidden->setRect(QBRectangle{10, 10, 50, 20});
  hidden->setFlag(false, QB_FLAG_VISIBLE);
  // With no visible control the result is an empty rectangle at the middle of the card: half of
  // 400 and half of 300, for both corners. The hidden button adds nothing.
  EXPECT_EQ(get(kFormattedRect), "200,150,200,150");
  QBTestObject* one = placed(QB_TYPE_BUTTON, "button", "one");
  one->setRect(QBRectangle{100, 40, 50, 20});
  EXPECT_EQ(get(kFormattedRect), "100,40,150,60");
  QBTestObject* two = placed(QB_TYPE_FIELD, "field", "two");
  two->setRect(QBRectangle{20, 80, 30, 30});
  // QBRectangle holds x, y, width and height, but the property gives left, top, right and bottom.
  // The button covers 100,40,150,60 and the field 20,80,50,110, which together span 20,40,150,110.
  // The width is then 150 less 20, so 130.
  EXPECT_EQ(get(kFormattedRect), "20,40,150,110");
  EXPECT_EQ(get(kFormattedLeft), "20");
  EXPECT_EQ(get(kFormattedWidth), "130");
}

TEST_F(CardProperties, WhatACardCannotHaveIsRefused) {
  card_->setRect(400, 300);
  for (const uint16_t property : std::initializer_list<uint16_t>{QB_P_VISIBLE, QB_P_INVISIBLE, QB_P_LOCK_LOC, QB_P_DISABLED, QB_P_ENABLED,
                            QB_P_OPAQUE, QB_P_SHADOW, QB_P_TRAVERSAL_ON, uint16_t{296}}) {
    SCOPED_TRACE(property);
    EXPECT_EQ(get(property), "<error 360>");
    // Reading and setting are both refused with the same error, so no script can take these for
    // properties a card has.
    EXPECT_EQ(set(property, "true"), "<error 360>");
  }
  // The rectangle reads as the object's, at 0,0, and cannot be set.
  EXPECT_EQ(get(QB_P_RECT), "0,0,400,300");
  EXPECT_EQ(set(QB_P_RECT, "1,1,20,20"), "<error 360>");
  EXPECT_EQ(set(QB_P_WIDTH, "20"), "<error 360>");
  EXPECT_EQ(get(QB_P_WIDTH), "400");
}

TEST_F(CardProperties, DefaultButtonIsTheActingOneElseTheDeclaredOne) {
  EXPECT_EQ(get(kDefaultButton), "");
  QBTestObject* declared = placed(QB_TYPE_BUTTON, "button", "OK");
  QBTestObject* acting = placed(QB_TYPE_BUTTON, "button", "Go");
  // The button is set while the card is closed, and open() then records it as the declared
  // default.
  card_->setDefaultButton(declared);
  card_->open();  // the declared one is taken when the card opens
  EXPECT_EQ(card_->getDeclaredDefault(), declared);
  QBExecPoint id;
  ASSERT_TRUE(declared->names(QB_LONG_ID, id));
  EXPECT_EQ(get(kDefaultButton), text_of(id));
  card_->setDefaultButton(acting);
  ASSERT_TRUE(acting->names(QB_LONG_ID, id));
  EXPECT_EQ(get(kDefaultButton), text_of(id));
  // Clearing the acting button falls back to the declared one, not to none. Closing the card,
  // further down, lets go of that too.
  card_->clearDefaultButton(acting);
  ASSERT_TRUE(declared->names(QB_LONG_ID, id));
  EXPECT_EQ(get(kDefaultButton), text_of(id));
  card_->close();
  EXPECT_EQ(get(kDefaultButton), "");
}

// The record.

using Bytes = QBRecordBytes;

class CardRecord : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep runs going on at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() /
           (std::string("qb_card_") + std::to_string(os_process_id()) + "_" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not stop the rest of the teardown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
    CardTest::TearDown();
  }

  // The bytes start with the record's tag. load() expects the tag to have been read already, so
  // the callers pass on substr(1).
  std::string saved(QBCard& card) {
    const std::string p = (dir_ / "out").string();
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(card.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Reads the record after its tag; `rest` gets what the reader left in the stream.
  static QBIOStatus loaded(QBCard& card, const std::string& data, uint64_t* rest = nullptr) {
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    const QBIOStatus status = card.load(s, "2.4");
    // Measured before the stream is closed: its size less the reader's position is what the next
    // record would still find.
    if (rest != nullptr) *rest = os_file_size(s) - os_tell(s);
    os_close_file(s);
    return status;
  }

  // A card with a name, a script, a custom property and three children.
  void furnish(QBCard& card) {
    card.setName("Intro");
    card.setScript("on openCard\nbeep\nend openCard\n");
    QBExecPoint value;
    value.copyString("fast", 4);
    // A custom property puts a part of varying length in the record, besides the name and the
    // script.
    ASSERT_EQ(card.setProperty(0, QB_CUSTOM_PROPERTY, value, QBString::fromCString("speed"), QBString(), false),
              QBEvalStatus::kOk);
    card.setRect(400, 300);
    // The references are added by id alone, with no control behind them. The id 0x01020304 has
    // four different bytes, so bytes written or read in the wrong order would show.
    for (uint32_t id : {1010u, 0x01020304u, 7u}) ASSERT_NE(card.addReference(id), nullptr);
  }

  fs::path dir_;
};

TEST_F(CardRecord, RoundTripsByteForByteAndStopsAtTheNextRecord) {
  QBCard card;
  furnish(card);
  const std::string bytes = saved(card);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), QB_TAG_CARD);
  // The references close the record, bottom layer first.
  Bytes refs;
  refs.ref(1010).ref(0x01020304).ref(7);
  // Guards the subtraction below, which would wrap round to a huge position if the record were
  // shorter than its references.
  ASSERT_GT(bytes.size(), refs.data.size());
  EXPECT_EQ(bytes.substr(bytes.size() - refs.data.size()), refs.data);

  // Followed by a button record (tag 8): the reader stops on that byte.
  const std::string next_record = "\x08rest";
  QBCard back;
  uint64_t rest = 0;
  ASSERT_EQ(loaded(back, bytes.substr(1) + next_record, &rest), QBIOStatus::kNormal);
  // All five bytes must be left, the tag among them: whoever reads the next record needs it to
  // tell what the record is.
  EXPECT_EQ(rest, next_record.size());
  EXPECT_STREQ(back.getName(), "Intro");
  EXPECT_EQ(child_ids(back), (std::vector<uint32_t>{1010, 0x01020304, 7}));
  EXPECT_EQ(back.getChildren()->getParent(), &back);
  // Saving the loaded card again compares everything in the record, including parts that are not
  // checked one by one above.
  EXPECT_EQ(saved(back), bytes);
}

TEST_F(CardRecord, ACardAlwaysReadsBackAtTheTopOfItsWindow) {
  QBCard card;
  card.setRect(QBRectangle{0, 40, 200, 100});
  const std::string bytes = saved(card);
  QBCard back;
  ASSERT_EQ(loaded(back, bytes.substr(1) + "\x05"), QBIOStatus::kNormal);
  // The 40 pixels from the top are not kept, while the height of 100 is.
  EXPECT_EQ(back.getRect().y, 0);
  EXPECT_EQ(back.getRect().height, 100);
}

TEST_F(CardRecord, EveryCutIsRefusedAndLeavesNothingBehind) {
  QBCard card;
  furnish(card);
  const std::string record = saved(card).substr(1);
  // Taken after the record is made, so that only what the loads below allocate can change the
  // number.
  const uint64_t blocks = engine_live_blocks();
  // The cuts include the one just before the last reference, where everything read so far is
  // complete. It is refused too, so the end of the data does not count as the end of the list.
  // That is why the other tests put another tag after the record.
  for (size_t length = 0; length < record.size(); ++length) {
    SCOPED_TRACE(length);
    {
      QBCard back;
      EXPECT_EQ(loaded(back, record.substr(0, length)), QBIOStatus::kError);
    }
    // Compared after the inner block has destroyed the half-read card, so what remains would be
    // memory that nobody owns.
    EXPECT_EQ(engine_live_blocks(), blocks);
  }
  // A reference cut inside its id is refused as well.
  QBCard back;
  EXPECT_EQ(loaded(back, record + "\x07\x00\x01"), QBIOStatus::kError);
}

TEST_F(CardRecord, ReadsUnderEveryAllocationFailure) {
  QBCard card;
  furnish(card);
  const std::string record = saved(card).substr(1) + "\x08";
  // Kept outside the steps because they share it: work fills it, checkSuccess looks into it and
  // undo frees it.
  std::unique_ptr<QBCard> back;
  QBSweepSteps steps;
  steps.work = [&] {
    back.reset(new QBCard);
    return back != nullptr && loaded(*back, record) == QBIOStatus::kNormal;
  };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    // A load that reports success must have read everything. One that lost a child or the name to
    // a failed allocation and still said kNormal would be caught here.
    EXPECT_STREQ(back->getName(), "Intro") << "failing from allocation " << run.failFrom;
    EXPECT_EQ(child_ids(*back), (std::vector<uint32_t>{1010, 0x01020304, 7})) << "failing from " << run.failFrom;
  };
  steps.undo = [&] {
    // Frees the card of each run and the errors it left, so the next run starts as the first one
    // did.
    back.reset();
    QBexecerrors.clear();
  };
  EXPECT_GT(qb_allocation_sweep("reading a card record", steps), 1u);
}

}  // namespace
