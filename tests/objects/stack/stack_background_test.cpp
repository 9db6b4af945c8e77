// Editing a background on the scratch card and leaving it, taking a group apart, and
// compacting a stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/globals.h"
#include "controls/field/field.h"
#include "controls/text/carddata.h"
#include "core/script/propertyids.h"
#include "core/stackfile/stackheader.h"
#include "objects/base/object_properties.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"
#include "support/control_doubles.h"
#include "support/stack_commands.h"

namespace {

using Ids = std::vector<uint32_t>;

// Children form a ring, so the walk starts at the first child and stops when it comes round to it
// again. The ids come out in ring order, so comparing the result checks the order of the children
// as well as which ones are there. An empty group gives an empty list.
Ids child_ids(const QBGroup* group) {
  Ids ids;
  const QBControl* child = group->getChildren();
  if (child == nullptr) return ids;
  do {
    ids.push_back(child->getId());
    child = qb_next(child);
  } while (child != group->getChildren());
  return ids;
}

// A card holds references, not the controls themselves, and a reference answers with the id of the
// control it stands for. That lets the result be compared directly with ids taken from a group or
// from the stack's ring.
Ids reference_ids(const QBCard* card) {
  Ids ids;
  const QBObjref* ref = card->getChildren();
  if (ref == nullptr) return ids;
  do {
    ids.push_back(ref->getId());
    ref = qb_next(ref);
  } while (ref != card->getChildren());
  return ids;
}

// The list begins at the node passed in, so giving it the head of a ring also checks which object
// is the head. Cards and controls both fit, since only the shared object base is used.
Ids ring_ids(const QBObject* ring) {
  Ids ids;
  const QBObject* node = ring;
  if (node == nullptr) return ids;
  do {
    ids.push_back(node->getId());
    node = qb_next(node);
  } while (node != ring);
  return ids;
}

// A failed read is recorded but does not end the test. The text is copied by its length into a
// std::string, because the exec point it comes from goes away on return.
std::string text_property(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk);
  const QBString text = ep.getString();
  return std::string(text.sptr, text.length);
}

// The status goes back to the caller unchecked, since some tests expect the set to be refused.
QBEvalStatus set_text_property(QBObject& object, uint16_t property, const char* text) {
  return object.setPropertyText(property, QBString::fromCString(text));
}

// Works on a stack where b1_ is the background of c1_ and c2_, and b2_ that of c3_. The fixture
// gives b1_ two children; b2_ stays empty unless a test fills it.
class StackBackgroundTest : public ThreeCardStackFixture {
 protected:
  // The base fixture has to run first, because the loop needs its stack_ for new ids and its b1_
  // to hold the children.
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    for (int i = 0; i < 2; ++i) {
      QBControl* child = hidden();
      child->setRect(QBRectangle{static_cast<int16_t>(10 + 40 * i), 10, 30, 20});
      b1_->addControl(child);
      // Ids are kept in the order of adding, which is also ring order, so kids_ can be compared
      // with child_ids(b1_) as it stands.
      kids_.push_back(child->getId());
    }
  }
  // A test control with a new id, hidden so that drawing the card passes over it.
  QBControl* hidden() {
    // The caller must put the control into a group or a stack, as nothing here deletes it.
    QBControl* control = new QBTestControl(QB_TYPE_BUTTON, "button", QB_TAG_BUTTON);
    control->setId(stack_->newObjectId());
    control->setFlag(false, QB_FLAG_VISIBLE);
    return control;
  }
  // A failed ASSERT in a helper leaves only the helper, so the calling test would still run on
  // with a closed stack.
  void open() { ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE)); }
  // Both adds are needed: the stack keeps the control in its ring and the card gets a reference to
  // it. While a background is edited, the ring is that of the scratch card, so the control ends up
  // in the group.
  QBControl* newControl(QBCard* card) {
    QBControl* control = hidden();
    stack_->addControl(control);
    card->addControl(control);
    return control;
  }
  Ids kids_;  // the ids of b1's two children
};

TEST_F(StackBackgroundTest, OnlyAnOpenStackEditsABackground) {
  EXPECT_FALSE(stack_->startBackgroundEdit(b1_));
  EXPECT_FALSE(stack_->isEditingBackground());
  EXPECT_FALSE(stack_->leaveEditBackground());
}

TEST_F(StackBackgroundTest, TheScratchCardHoldsTheChildrenAndLeavingGivesEverythingBack) {
  open();
  // Taken before the edit starts, because the stack's rings of cards and controls are exchanged
  // for the scratch card's until the edit is left.
  const Ids cards = ring_ids(stack_->getCards());
  const Ids controls = ring_ids(stack_->getControls());
  ASSERT_TRUE(stack_->startBackgroundEdit(b1_));
  ASSERT_TRUE(stack_->isEditingBackground());
  QBCard* scratch = stack_->getCurrentCard();
  ASSERT_NE(scratch, c1_);
  // The scratch card is a different object with the same id as the card it stands in for, so only
  // the pointers tell the two apart.
  EXPECT_EQ(scratch->getId(), c1_->getId());
  EXPECT_EQ(ring_ids(stack_->getCards()), Ids{c1_->getId()});
  // The children are moved, not copied: the scratch card refers to them, the stack's ring consists
  // of them, and the group is empty meanwhile.
  EXPECT_EQ(reference_ids(scratch), kids_);
  EXPECT_EQ(ring_ids(stack_->getControls()), kids_);
  EXPECT_TRUE(child_ids(b1_).empty());
  EXPECT_EQ(std::string(scratch->getScript()),
            "This is not the card script, and all changes to this script\n"
            "will be discarded when you stop editing this background.\n");
  // The backgrounds and the lookups still see the stack outside the scratch card.
  EXPECT_EQ(text_property(*stack_, QB_P_BACKGROUND_IDS),
            std::to_string(b1_->getId()) + "\n" + std::to_string(b2_->getId()));
  // Asked again, so that the index of the controls answers too.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stack_->findControlById(QB_TYPE_GROUP, b2_->getId()), b2_);
    EXPECT_NE(stack_->findControlById(QB_TYPE_BUTTON, kids_[0]), nullptr);
  }
  EXPECT_EQ(text_property(*stack_, QB_P_EDIT_BACKGROUND), "true");
  // An edit of the scratch card's script is lost.
  ASSERT_EQ(set_text_property(*scratch, QB_P_SCRIPT, "on mouseUp\nend mouseUp"), QBEvalStatus::kOk);

  ASSERT_TRUE(stack_->leaveEditBackground());
  EXPECT_FALSE(stack_->isEditingBackground());
  EXPECT_EQ(stack_->getCurrentCard(), c1_);
  EXPECT_EQ(ring_ids(stack_->getCards()), cards);
  EXPECT_EQ(ring_ids(stack_->getControls()), controls);
  EXPECT_EQ(child_ids(b1_), kids_);
  // The ids alone would not show a child that still names the scratch card as its owner.
  EXPECT_EQ(b1_->getChildren()->getOwner(), b1_);
  for (int i = 0; i < 3; ++i) {
    // Compares pointers over repeated lookups, so an entry left in the index from the time of the
    // edit would show up.
    EXPECT_EQ(stack_->findControlById(QB_TYPE_BUTTON, kids_[0]), b1_->getChildren());
    EXPECT_EQ(stack_->findControlById(QB_TYPE_GROUP, b1_->getId()), b1_);
  }
  EXPECT_EQ(c1_->getScript(), nullptr);
  // Leaving does not delete the scratch card at once but puts it at the head of the retired cards,
  // so a pointer to it still compares here.
  EXPECT_EQ(QBretiredcards, scratch);
  EXPECT_FALSE(stack_->leaveEditBackground());
}

TEST_F(StackBackgroundTest, LayersChangedWhileEditingBecomeTheGroupsOrderAndNewControlsJoinIt) {
  open();
  ASSERT_TRUE(stack_->startBackgroundEdit(b1_));
  QBCard* scratch = stack_->getCurrentCard();
  // The child has to be found through the stack, since b1_ has no children of its own during the
  // edit.
  QBObject* first = stack_->findControlById(QB_TYPE_BUTTON, kids_[0]);
  ASSERT_NE(first, nullptr);
  // Of the two references the first moves to layer 3 and becomes the last, which turns kids_[0],
  // kids_[1] into kids_[1], kids_[0].
  ASSERT_TRUE(scratch->relayer(static_cast<QBControl*>(first), 3));
  const uint32_t added = newControl(scratch)->getId();  // on top
  EXPECT_EQ(reference_ids(scratch), (Ids{kids_[1], kids_[0], added}));
  ASSERT_TRUE(stack_->leaveEditBackground());
  EXPECT_EQ(child_ids(b1_), (Ids{kids_[1], kids_[0], added}));
  // c2 shares the background and shows the new control through it.
  EXPECT_EQ(reference_ids(c2_), Ids{b1_->getId()});
}

TEST_F(StackBackgroundTest, CardChangesCloseSavesAndEditBackgroundFalseLeaveFirst) {
  open();
  struct Case {
    const char* what;
    std::function<void()> leave;
  };
  // The cases share one stack and run in order, so their effects carry over. After the first one
  // c2_ is the current card, and later edits start from there; cantModify is still set when the
  // close case begins its edit.
  const Case cases[] = {
      {"go to another card", [this] { stack_->goCard(c2_, true, false); }},
      {"save",
       [this] {
         // The write fails on a stream that takes no bytes; leaving comes first.
         QBStream* stream = os_open_memory_stream("", 0);
         stack_->writeRecord(stream);
         os_close_file(stream);
       }},
      {"compact", [this] { stack_->compact(); }},
      {"editBackground false",
       [this] { EXPECT_EQ(set_text_property(*stack_, QB_P_EDIT_BACKGROUND, "false"), QBEvalStatus::kOk); }},
      {"cantModify", [this] { EXPECT_EQ(set_text_property(*stack_, QB_P_CANT_MODIFY, "true"), QBEvalStatus::kOk); }},
      {"close", [this] { stack_->close(); }},
  };
  for (const Case& c : cases) {
    if (!stack_->isOpen()) open();
    ASSERT_TRUE(stack_->startBackgroundEdit(b1_)) << c.what;
    c.leave();
    EXPECT_FALSE(stack_->isEditingBackground()) << c.what;
    EXPECT_EQ(child_ids(b1_), kids_) << c.what;
    // The real cards were set aside during the edit, so c1_ must be back in the stack even when
    // another card was the current one.
    EXPECT_TRUE(stack_->holdsCard(c1_)) << c.what;
  }
  EXPECT_EQ(stack_->getCurrentCard(), c2_);
}

TEST_F(StackBackgroundTest, EditBackgroundEditsTheCardsFirstGroupOnlyWhileOpen) {
  EXPECT_EQ(set_text_property(*stack_, QB_P_EDIT_BACKGROUND, "true"), QBEvalStatus::kError);
  open();
  EXPECT_EQ(set_text_property(*stack_, QB_P_EDIT_BACKGROUND, "maybe"), QBEvalStatus::kError);
  EXPECT_FALSE(stack_->isEditingBackground());
  // The first group of c3_ is b2_, so the property must choose it and not the b1_ of the card
  // shown at opening.
  ASSERT_TRUE(stack_->goCard(c3_, true, false));
  ASSERT_EQ(set_text_property(*stack_, QB_P_EDIT_BACKGROUND, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(stack_->getEditedBackground(), b2_);
  // Deleting the scratch card is refused.
  EXPECT_FALSE(stack_->getCurrentCard()->del());
  // Drops whatever the refused calls above recorded before the next set is tried.
  QBexecerrors.clear();
  ASSERT_EQ(set_text_property(*stack_, QB_P_EDIT_BACKGROUND, "false"), QBEvalStatus::kOk);
  EXPECT_EQ(stack_->getCurrentCard(), c3_);
}

TEST_F(StackBackgroundTest, EditingAnotherBackgroundLeavesTheFirst) {
  open();
  // b2_ needs a child of its own, or the scratch card would be empty and could not show whose
  // children it holds.
  QBControl* child = hidden();
  b2_->addControl(child);
  ASSERT_TRUE(stack_->startBackgroundEdit(b1_));
  // Started without leaving the first edit. b1_ must get its children back before those of b2_ are
  // taken out, and the later leave must return to c1_, not to the first scratch card.
  ASSERT_TRUE(stack_->startBackgroundEdit(b2_));
  EXPECT_EQ(stack_->getEditedBackground(), b2_);
  EXPECT_EQ(child_ids(b1_), kids_);
  EXPECT_EQ(reference_ids(stack_->getCurrentCard()), Ids{child->getId()});
  ASSERT_TRUE(stack_->leaveEditBackground());
  EXPECT_EQ(child_ids(b2_), Ids{child->getId()});
  EXPECT_EQ(stack_->getCurrentCard(), c1_);
}

TEST_F(StackBackgroundTest, UngroupPutsTheChildrenInTheGroupsPlaceSelected) {
  open();
  QBControl* before = newControl(c1_);  // below the card group
  // The group joins the stack's ring between the two controls but the card only after both. The
  // two orders differ, so the test can tell that the children take the group's place in each
  // separately.
  QBGroup* group = new QBGroup;
  group->setId(stack_->newObjectId());
  stack_->addControl(group);
  QBControl* after = newControl(c1_);
  Ids children;
  for (int i = 0; i < 2; ++i) {
    QBControl* child = hidden();
    group->addControl(child);
    children.push_back(child->getId());
  }
  // The second child has the id of a control the stack already has.
  qb_prev(group->getChildren())->setId(before->getId());
  c1_->addControl(group);
  // The stack's own id serves as the counter for new ids: at 20, the next object gets 21. It must
  // be read after the last newObjectId call above, or the expected number would be too low.
  const uint32_t renumbered = stack_->getId() + 1;  // the next new id

  EXPECT_FALSE(stack_->ungroup(b2_));  // not on this card
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(stack_->ungroup(group));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "ERROR: found duplicate id " + std::to_string(before->getId()) + "\n");
  EXPECT_TRUE(child_ids(group).empty());
  // The emptied group is not deleted but kept on a list of its own, with the stack still as its
  // owner.
  EXPECT_EQ(QBungroupedgroups, group);
  EXPECT_EQ(group->getOwner(), stack_);
  // The ring was b1, b2, before, group, after, and the group's entry is replaced by its two
  // children. The second child appears under its new number, as its old id belonged to the control
  // named before.
  EXPECT_EQ(ring_ids(stack_->getControls()),
            (Ids{b1_->getId(), b2_->getId(), before->getId(), children[0], renumbered, after->getId()}));
  EXPECT_EQ(reference_ids(c1_), (Ids{b1_->getId(), before->getId(), after->getId(), children[0], renumbered}));
  for (uint32_t id : {children[0], renumbered}) {
    QBObject* child = stack_->findControlById(QB_TYPE_BUTTON, id);
    ASSERT_NE(child, nullptr) << id;
    EXPECT_EQ(child->getOwner(), c1_);
    EXPECT_EQ(text_property(*child, QB_P_SELECTED), "true");
  }
  EXPECT_EQ(text_property(*before, QB_P_SELECTED), "false");
}

TEST_F(StackBackgroundTest, UngroupingTheFirstControlOfTheStackPutsItsChildrenFirst) {
  open();
  // b1_ is the head of the stack's ring and also the only reference on c1_, so both heads must
  // move on to the first child when it goes.
  ASSERT_EQ(stack_->getControls(), b1_);
  ASSERT_TRUE(stack_->ungroup(b1_));
  EXPECT_EQ(ring_ids(stack_->getControls()), (Ids{kids_[0], kids_[1], b2_->getId()}));
  EXPECT_EQ(reference_ids(c1_), kids_);
  EXPECT_EQ(QBungroupedgroups, b1_);
}

// Four groups cover the choice: one held by c2_, one on no card, a background on no card, and one
// on no card of a substack. Only the second and the last are deleted.
TEST_F(StackBackgroundTest, CompactDeletesCardGroupsNoCardHoldsAndKeepsBackgrounds) {
  QBGroup* held = new QBGroup;
  held->setId(stack_->newObjectId());
  stack_->addControl(held);
  c2_->addControl(held);
  QBGroup* loose = new QBGroup;
  loose->setId(stack_->newObjectId());
  stack_->addControl(loose);
  QBGroup* unplaced_background = newBackground(stack_, "b3");
  QBStack* sub = newStack("sub");
  // The new stack is taken off the list of main stacks before it becomes a substack of stack_.
  QBStack::removeMainStack(sub);
  stack_->addSubstack(sub);
  sub->ensureCard();
  QBGroup* sub_loose = new QBGroup;
  sub_loose->setId(sub->newObjectId());
  sub->addControl(sub_loose);

  stack_->compact();
  // Only the ids of the survivors are compared; loose and sub_loose point to deleted groups from
  // here on and must not be used.
  EXPECT_EQ(ring_ids(stack_->getControls()),
            (Ids{b1_->getId(), b2_->getId(), held->getId(), unplaced_background->getId()}));
  EXPECT_EQ(sub->getControls(), nullptr);
}

TEST_F(StackBackgroundTest, CompactDropsTheTextsOfCardsThatNoLongerShowTheField) {
  auto* field = new QBField;
  field->setId(stack_->newObjectId());
  // The field is shared through b1_ and keeps one text for each card id, so c1_ and c2_ have
  // different texts in the same field.
  b1_->addControl(field);
  ASSERT_TRUE(field->setText(c1_->getId(), "one"_qb, 0));
  ASSERT_TRUE(field->setText(c2_->getId(), "two"_qb, 0));
  // The second card leaves the background.
  ASSERT_TRUE(c2_->removeControl(b1_));
  stack_->compact();
  // The caller owns the data returned, hence the unique_ptr. Null means that the field has no text
  // for that card.
  std::unique_ptr<QBCardData> kept(field->getCardData(c1_->getId(), true));
  std::unique_ptr<QBCardData> dropped(field->getCardData(c2_->getId(), true));
  EXPECT_NE(kept, nullptr);
  EXPECT_EQ(dropped, nullptr);
}

}  // namespace
