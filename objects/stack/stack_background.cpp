// Editing a background on a scratch card, taking a group apart and compacting a
// stack.
#include <cstdio>

#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "objects/base/globals.h"
#include "objects/base/object_properties.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/rings.h"
#include "objects/stack/stack.h"

namespace {

// Goes on the scratch card made by startBackgroundEdit. leaveEditBackground retires that card, so
// a script typed into it never reaches a card of the stack.
constexpr QBString kScratchScript{
    "This is not the card script, and all changes to this script\n"
    "will be discarded when you stop editing this background."_qb};

// Walks a ring whose members the step may take out: the next one is read first.
template <class T, class Step>
void each_of(T* ring, Step step) {
  if (ring == nullptr) return;
  T* node = ring;
  // The end is fixed before the first step, because the head itself may be taken out and could not
  // serve as the stop mark. A step may remove or delete its own node, but not the one after it,
  // which has already been read.
  const T* last = qb_prev(ring);
  for (;;) {
    T* next = qb_next(node);
    // Compared before the step runs, since the step may delete node.
    const bool done = node == last;
    step(node);
    if (done) return;
    node = next;
  }
}

void deselect_all(QBObject* ring) {
  each_of(ring, [](QBObject* object) {
    object->deselect();
    if (object->getType() == QB_TYPE_GROUP) deselect_all(static_cast<QBGroup*>(object)->getChildren());
  });
}

}  // namespace

// Scratch cards whose editing has ended. They stay allocated here until retired_objects_delete
// frees them.
QBCard* QBretiredcards = nullptr;
// Emptied groups left by ungroup, newest first. groupToFill can take one back for reuse.
QBGroup* QBungroupedgroups = nullptr;

// A null owner matches every object; otherwise objects with another owner stay in their ring.
// Unlinking comes before the delete so that the ring head never points at freed memory.
void retired_objects_delete(const QBObject* owner, bool groupsToo) {
  each_of(QBretiredcards, [owner](QBCard* card) {
    if (owner != nullptr && card->getOwner() != owner) return;
    remove_from_ring(QBretiredcards, card);
    delete card;
  });
  if (!groupsToo) return;
  each_of(QBungroupedgroups, [owner](QBGroup* group) {
    if (owner != nullptr && group->getOwner() != owner) return;
    remove_from_ring(QBungroupedgroups, group);
    delete group;
  });
}

// During background editing controls_ holds the group's children and the stack's own controls wait
// in saved_controls_, so both rings are walked.
void QBStack::clearSelection() {
  deselect_all(controls_);
  if (edited_background_ != nullptr) deselect_all(saved_controls_);
}

// Swaps the stack's cards and controls for one scratch card showing the group's children. The real
// rings wait in the saved_ fields until leaveEditBackground puts them back. Returns false, with
// nothing changed, for a closed stack or a null group.
bool QBStack::startBackgroundEdit(QBGroup* group) {
  if (!isOpen() || group == nullptr) return false;
  // A running edit must end first: it restores the real rings, which are saved again below.
  // Otherwise the scratch card and the other group's children would be saved as the stack's own.
  if (edited_background_ != nullptr) {
    leaveEditBackground();
  } else {
    clearSelection();
    focusOut();
  }
  // The scratch card is made first, so that running out of memory changes nothing.
  QBCard* scratch = new QBCard;
  if (scratch == nullptr) return false;
  // Read after the earlier edit has ended, so this is the real card and not the old scratch card.
  // It may be null.
  QBCard* card = current_card_;
  if (card != nullptr) {
    card->close();
    QBpending.cancelMessage(card, nullptr);
  }
  saved_card_ = card;
  saved_cards_ = cards_;
  saved_controls_ = controls_;
  edited_background_ = group;
  cards_ = nullptr;
  current_card_ = nullptr;
  ++card_changes_;
  // From here until adoptChildren the group is empty and its children are the stack's control
  // ring, with the stack as their owner.
  controls_ = group->takeChildren();
  ++QBobjecttreechanges;
  each_of(controls_, [this](QBObject* control) { control->setOwner(this); });

  // The scratch card goes by the id of the card it stands in for; a new id is used up only when
  // there was no current card.
  scratch->setId(card != nullptr ? card->getId() : newObjectId());
  appendCard(scratch);
  scratch->setPropertyText(QB_P_SCRIPT, kScratchScript);
  // Added in ring order, so the card's layers start out in the group's order.
  each_of(controls_, [scratch](QBObject* control) { scratch->addControl(control); });
  scratch->open();
  scratch->setRect(rect_.width, rect_.height);
  updateRect(cardRect());
  updateTitle();
  return true;
}

// Hands the edited controls back to the group in layer order, retires the scratch card and
// restores what startBackgroundEdit saved. Returns false when no background is being edited.
bool QBStack::leaveEditBackground() {
  if (edited_background_ == nullptr) return false;
  QBGroup* group = edited_background_;
  QBCard* scratch = current_card_;
  // Must come before the rings are swapped back, while edited_background_ still tells
  // clearSelection to walk both.
  clearSelection();
  QBControl* children = nullptr;
  if (scratch != nullptr) {
    scratch->close();
    QBpending.cancelMessage(scratch, nullptr);
    scratch->rebindReferences();
    // The card's layer order, which editing may have changed, is the group's order.
    each_of(scratch->getChildren(), [&](QBObjref* ref) {
      QBObject* control = ref->getControl();
      // Unlinking is valid only for members of controls_, so a reference to a control outside that
      // ring is passed over.
      if (control == nullptr || !in_ring(controls_, control)) return;
      remove_from_ring(controls_, control);
      append_to_ring(children, control);
    });
  }
  // A control of the ring that the card no longer shows stays with the group too.
  while (controls_ != nullptr) {
    // With ring A, B, C and card layers C, A, the loop above builds C, A and this one adds B,
    // giving C, A, B.
    QBObject* control = controls_;
    remove_from_ring(controls_, control);
    append_to_ring(children, control);
  }
  group->adoptChildren(children);
  group->computeMinRect(false);

  if (scratch != nullptr) {
    // The scratch card is moved and not deleted; it has to leave cards_ before that head is
    // overwritten below.
    remove_from_ring(cards_, scratch);
    append_to_ring(QBretiredcards, scratch);
  }
  cards_ = saved_cards_;
  controls_ = saved_controls_;
  current_card_ = saved_card_;
  saved_cards_ = nullptr;
  saved_controls_ = nullptr;
  saved_card_ = nullptr;
  ++QBobjecttreechanges;
  edited_background_ = nullptr;
  ++card_changes_;
  if (current_card_ != nullptr) {
    // Reopens the card that startBackgroundEdit closed, now that the stack's own rings are back.
    current_card_->open();
    current_card_->setRect(rect_.width, rect_.height);
  }
  updateRect(cardRect());
  focusIn();
  updateTitle();
  if (getTool() == QB_TOOL_POINTER) group->select();
  return true;
}

// Supplies an empty group for fillGroup. Only the head of the ungrouped ring is looked at, which
// is the latest one ungrouped; it is reused, id included, if it belongs to this stack. Otherwise a
// group is made, from the template if there is one, and gets a new id. Null means the copy failed.
QBGroup* QBStack::groupToFill() {
  QBGroup* kept = QBungroupedgroups;
  if (kept != nullptr && kept->getStack() == this) {
    remove_from_ring(QBungroupedgroups, kept);
    return kept;
  }
  bool ok = true;
  QBGroup* made = QBtemplategroup != nullptr ? new QBGroup(*QBtemplategroup, ok) : new QBGroup;
  if (made != nullptr && !ok) {
    delete made;
    return nullptr;
  }
  if (made != nullptr) made->setId(newObjectId());
  return made;
}

// Moves the controls into the group in array order, then places the group in its owner. With a
// group as owner it goes there alone; otherwise it joins the stack's ring and, if the owner is a
// card, that card too.
bool QBStack::fillGroup(QBGroup* group, QBControl* const* controls, uint16_t count, QBObject* owner) {
  for (uint16_t i = 0; i < count; ++i) {
    QBControl* control = controls[i];
    QBObject* from = control->getOwner();
    if (auto* holder = dynamic_cast<QBGroup*>(from)) {
      holder->removeControl(control);
    } else if (auto* card = dynamic_cast<QBCard*>(from)) {
      card->removeControl(control);
    }
    // Taking a control off its card leaves it in the stack's own ring, so it is removed there as
    // well before the group links it.
    if (auto* stack = dynamic_cast<QBStack*>(control->getStack())) stack->removeControl(control);
    group->addControl(control);
  }
  group->computeMinRect(true);
  if (auto* holder = dynamic_cast<QBGroup*>(owner)) {
    holder->addControl(group);
    holder->computeMinRect(true);
    return true;
  }
  addControl(group);
  auto* card = dynamic_cast<QBCard*>(owner);
  return card != nullptr && card->addControl(group) != nullptr;
}

// Puts a group's children on the current card in its place and selects them. The group must be in
// the stack's own ring, so one nested in another group is refused.
bool QBStack::ungroup(QBGroup* group) {
  QBCard* card = current_card_;
  if (group == nullptr || card == nullptr || !in_ring(controls_, group)) return false;
  clearSelection();
  QBControl* children = group->takeChildren();
  if (!card->removeControl(group)) {
    // The card did not hold the group, so the children go back and the group is whole again.
    group->adoptChildren(children);
    return false;
  }
  each_of(children, [this, card](QBControl* child) {
    const uint32_t id = child->getId();
    // The children are not yet in controls_ here. One whose id is already in use gets a new id, so
    // lookups by id stay unambiguous.
    if (findControlById(child->getType(), id) != nullptr) {
      fprintf(stderr, "ERROR: found duplicate id %u\n", id);
      child->setId(newObjectId());
    }
    child->setOwner(this);
    card->addControl(child);
    child->select();
  });
  // The children take the group's place in the ring.
  if (children != nullptr) {
    group->insertBefore(children);
    // With ring G, X and children a, b the result is a, b, X. If G was the head, the head must
    // move to a, or the ring would start at X.
    if (controls_ == group) controls_ = children;
  }
  remove_from_ring(controls_, group);
  group->setOwner(this);
  // The emptied group is kept, at the front where groupToFill looks.
  prepend_to_ring(QBungroupedgroups, group);
  group->computeMinRect(false);
  updateRect(cardRect());
  return true;
}

void QBStack::compact() {
  // Brings back the stack's own rings first; the checks below would otherwise test a group's
  // children against the scratch card.
  leaveEditBackground();
  each_of(controls_, [this](QBObject* object) {
    auto* control = dynamic_cast<QBControl*>(object);
    if (control == nullptr) return;
    control->pruneCardData(this);
    // Groups alone can be deleted here, and not those that are backgrounds or have a handler
    // running, whose object must outlive the call.
    if (control->getType() != QB_TYPE_GROUP || static_cast<QBGroup*>(control)->isBackground() ||
        control->getHandlerDepth() != 0) {
      return;
    }
    bool held = false;
    each_of(cards_, [&](QBCard* card) { held = held || card->hasChildId(control->getId()); });
    // A group that some card still shows is kept.
    if (held) return;
    remove_from_ring(controls_, control);
    delete control;
  });
  each_of(substacks_, [](QBStack* substack) { substack->compact(); });
}
