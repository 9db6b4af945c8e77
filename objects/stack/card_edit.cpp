// Editing cards: deleting, cutting, copying and pasting them, duplicating with or
// without their controls, the per-card data that travels with a card, layering and
// accelerators.
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/handlercall.h"
#include "objects/base/globals.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/rings.h"
#include "objects/stack/stack.h"

namespace {

constexpr QBString kCloseCard{"closeCard", 9};
constexpr QBString kDeleteCard{"deleteCard", 10};

QBStack* as_stack(QBObject* object) { return dynamic_cast<QBStack*>(object); }

// Walks a group's children and its copy's children pair by pair.
template <class Step>
void each_pair(QBControl* source, QBControl* copy, Step step) {
  // Pairs go by position, so the copy's children must lie in the same order as the source's.
  // Anything but two groups with children is passed over, and the walk ends as soon as either ring
  // is back at its start.
  if (source->getType() != QB_TYPE_GROUP || copy->getType() != QB_TYPE_GROUP) return;
  QBControl* from = static_cast<QBGroup*>(source)->getChildren();
  QBControl* to = static_cast<QBGroup*>(copy)->getChildren();
  if (from == nullptr || to == nullptr) return;
  QBControl* const first = from;
  QBControl* const first_copy = to;
  do {
    step(from, to);
    from = qb_next(from);
    to = qb_next(to);
  } while (from != first && to != first_copy);
}

// The records that name `from` (or one of its children) name its copy instead.
void rename_card_data(QBCardData* ring, QBControl* from, QBControl* to) {
  // The whole ring is searched, since several records may name the same control; the pairs of a
  // group are then handled in the same way, down to nested groups.
  qb_ring_each(ring, [from, to](QBCardData* data) {
    if (data->control == from) data->control = to;
  });
  each_pair(from, to, [ring](QBControl* a, QBControl* b) { rename_card_data(ring, a, b); });
}

// Ids of the stack for a placed clone and each child of a cloned group: the source's
// own when it hands them over (it keeps none, so that no id is used twice), else new
// ones.
void give_ids(QBControl* source, QBControl* clone, QBStack& stack, bool takeOver) {
  // A cut card whose control has id 1010 shows the effect: the first paste gives the clone 1010
  // and leaves the source 0, so the second paste finds 0 here and takes a new id.
  if (takeOver && source->getId() != 0) {
    clone->setId(source->getId());
    source->setId(0);
  } else {
    clone->setId(stack.newObjectId());
  }
  each_pair(source, clone, [&stack, takeOver](QBControl* a, QBControl* b) { give_ids(a, b, stack, takeOver); });
}

// A group counts as running when it or a control at any depth inside it has a handler on the
// stack.
bool running(QBControl* control) {
  if (control->getHandlerDepth() != 0) return true;
  if (control->getType() != QB_TYPE_GROUP) return false;
  return qb_ring_first(static_cast<QBGroup*>(control)->getChildren(), running);
}

}  // namespace

bool QBCard::anyChildRunning() {
  // A closed card caches no controls, so they are looked up for this walk and forgotten again
  // after it. An open card keeps its cache, which is why both steps test isOpen.
  if (!isOpen()) resolveReferences();
  bool found = false;
  if (QBObjref* ref = children_) {
    do {
      QBObject* object = childControl(ref);
      auto* control = dynamic_cast<QBControl*>(object);
      if ((control != nullptr && running(control)) || (control == nullptr && object != nullptr &&
                                                        object->getHandlerDepth() != 0)) {
        found = true;
      }
      ref = qb_next(ref);
    } while (!found && ref != children_);
  }
  if (!isOpen()) clearReferences();
  return found;
}

bool QBCard::del() {
  QBStack* stack = as_stack(owner_);
  // All refusals come before the first message is sent, so a refused card has run no handler and
  // is unchanged.
  if (owner_ == nullptr || handler_depth_ != 0 || (stack != nullptr && (stack->isCantModify() || stack->isEditingBackground())) ||
      (flags_ & QB_CARD_CANT_DELETE) != 0 || anyChildRunning()) {
    QBexecerrors.addExec(QB_EE_CANNOT_DELETE, 0, 0);
    return false;
  }
  sendMessage(kCloseCard, nullptr, true, false);
  sendMessage(kDeleteCard, nullptr, true, false);
  // A handler may have moved the card; what owns it now decides.
  stack = as_stack(owner_);
  if (stack == nullptr || !in_ring(stack->getCards(), this)) return true;
  // A detached card never looks its controls up again: they are cached first.
  if (!isOpen()) resolveReferences();
  // Detached has to be set before the card leaves the stack and closes: the last close would
  // otherwise make the references forget the controls that the loop below reads. Messages stay off
  // until the card is closed.
  setState(true, uint32_t{QB_CARD_DETACHED} | uint32_t{QB_STATE_NO_MESSAGES});
  stack->deleteCard(this);
  while (isOpen()) close();
  setState(false, QB_STATE_NO_MESSAGES);
  // appendTo works on a head of the base node type, so the ring is built through this local and
  // stored back after the loop.
  QBListNode* saved = saved_card_data_;
  if (QBObjref* ref = children_) {
    do {
      QBObject* object = ref->getControl();
      auto* control = dynamic_cast<QBControl*>(object);
      if (isBackgroundGroup(object)) {
        // The background stays with the stack and the cards that share it.
        if (!object->isOpen()) object->setOwner(stack);
      } else if (object != nullptr) {
        if (object->getType() == QB_TYPE_FIELD) QBclipboard.forget(object);
        // The control leaves the stack's ring before the card becomes its owner, so that it does
        // not have two owners.
        if (in_ring(stack->getControls(), object)) stack->removeControl(object);
        object->setOwner(this);
      }
      // This applies to backgrounds too: the group stays in the stack, but what it holds for this
      // card travels with the card. The records are found by id_, so the card's id must still be
      // the old one here.
      if (control != nullptr) {
        if (QBCardData* data = control->getCardData(id_, false)) data->appendTo(saved);
      }
      ref = qb_next(ref);
    } while (ref != children_);
  }
  saved_card_data_ = static_cast<QBCardData*>(saved);
  return true;
}

bool QBCard::cut(bool clearFirst) {
  // The clipboard is cleared only after the deletion succeeded, so a refused cut leaves its
  // contents alone. On a false result from the lines below the card no longer exists, and the
  // caller must not use it.
  if (!del()) return false;
  if (clearFirst) QBclipboard.clear();
  if (!QBclipboard.putObject(this)) {
    // Nowhere to keep it: the cut card goes.
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    delete this;
    return false;
  }
  return true;
}

void QBCard::copy(bool clearFirst) {
  if (clearFirst) QBclipboard.clear();
  // The copy is unplaced and detached, so it owns its clones; deleting it when the clipboard
  // refuses it deletes them as well.
  QBCard* copy = duplicate(false, true);
  if (copy != nullptr && !QBclipboard.putObject(copy)) {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    delete copy;
  }
}

QBObject* QBCard::paste() {
  QBStack* target = as_stack(QBdefaultstack);
  if (target != nullptr && target->isCantModify()) return nullptr;
  return duplicate(true, true);
}

// deleteReference moves children_ on, so the loop ends when the ring is empty.
void QBCard::dropReferences() {
  while (children_ != nullptr) deleteReference(children_);
}

// Needs the per-card records already copied into the copy, because they are renamed here from the
// control to its clone. It may delete copy_ref, so the caller must fetch the next reference
// beforehand. False means that no clone could be made.
bool QBCard::duplicateChild(QBCard& copy, QBObjref* source_ref, QBObjref* copy_ref, QBStack& target, bool place,
                            bool same_stack) {
  QBObject* object = childControl(source_ref);
  auto* control = dynamic_cast<QBControl*>(object);
  if (control == nullptr) {
    // Nothing that can be copied: the copy does without it.
    copy.deleteReference(copy_ref);
    return true;
  }
  const bool background = isBackgroundGroup(control);
  // Within one stack the copy refers to the very same background group, which is what makes the
  // two cards share it.
  if (background && same_stack) {
    copy_ref->setControl(control);
    return true;
  }
  QBControl* clone = control->clone(false, 0);
  if (clone == nullptr) return false;
  rename_card_data(copy.saved_card_data_, control, clone);
  // Ids are handed over only from a detached card of the same stack, whose controls have left the
  // stack's ring. A placed card's controls are still in use under their ids, so their clones get
  // new ones.
  if (place) {
    // A background of another stack comes along as a clone with ids of its own.
    give_ids(control, clone, target, !background && isDetached() && same_stack);
    target.addControl(clone);
  } else {
    // The unplaced copy owns its clones, a cloned background too.
    clone->setOwner(&copy);
  }
  copy_ref->setControl(clone);
  return true;
}

// The copy starts with one reference per child in the same order, and each is then pointed at a
// clone or a shared background. Ids are given before the copy enters the stack, and the per-card
// data is handed to the children last. Each failure on the way goes through give_up.
QBCard* QBCard::duplicate(bool placeIt, bool withControls) {
  QBStack* source_stack = as_stack(getStack());
  QBStack* target = as_stack(QBdefaultstack);
  if (target == nullptr) target = source_stack;
  if (target == nullptr) return nullptr;
  const bool same_stack = target == source_stack;
  if (!isOpen()) resolveReferences();
  bool ok = true;
  std::unique_ptr<QBCard> copy(new QBCard(*this, ok));
  auto give_up = [&]() -> QBCard* {
    if (copy != nullptr) {
      // Clones already in the stack leave it again and go with the copy.
      if (QBObjref* ref = copy->children_) {
        do {
          // What the source does not hold is a clone.
          QBObject* made = ref->getControl();
          // A control that the source refers to as well is a shared background and must survive;
          // the rest were cloned for this copy.
          if (made != nullptr && findReference(made) == nullptr) {
            if (in_ring(target->getControls(), made)) target->removeControl(made);
            // Emptied before the control is deleted: a detached copy deletes the controls behind
            // its references, and would delete this one a second time.
            ref->clearControl();
            QBSavedGlobal<bool> locked(QBlockmessages, true);
            delete made;
          }
          ref = qb_next(ref);
        } while (ref != copy->children_);
      }
      copy.reset();
    }
    if (!isOpen()) clearReferences();
    return nullptr;
  };
  if (copy == nullptr || !ok) return give_up();
  copy->setOwner(target);
  // The copy took over the source's state, but it is in no clipboard yet and has neither pointer
  // nor band. An unplaced copy with controls is marked detached again below.
  copy->state_ &= ~uint32_t{QB_CARD_DETACHED | QB_CARD_MOUSE_INSIDE | QB_CARD_BAND_SELECT};
  // The font index counts in the stack's own font table, so for another stack the same font has to
  // be found or added there and its index taken.
  if (!same_stack && (flags_ & QB_FLAG_TEXT_ATTRIBUTES) != 0) {
    const char* name = nullptr;
    uint16_t height = 0;
    uint16_t size = 0;
    uint16_t style = 0;
    QBFontMetrics* font = nullptr;
    getFontAttributes(name, height, size, style, font);
    uint16_t index = 0;
    if (!target->findOrAddFont(name, size, style, index)) return give_up();
    copy->font_index_ = index;
  }

  if (withControls) {
    if (!placeIt) copy->setState(true, QB_CARD_DETACHED);
    // Has to come before the loop, where each clone's name is put into these copied records.
    if (!copy->copyCardData(*this)) return give_up();
    const uint16_t count = getChildCount();
    QBObjref* source_ref = children_;
    QBObjref* copy_ref = copy->children_;
    for (uint16_t i = 0; i < count && source_ref != nullptr && copy_ref != nullptr; ++i) {
      // Both successors and the end test are taken before the call, since duplicateChild may
      // delete copy_ref and so move the head of the copy's ring. The source's count bounds the
      // walk.
      QBObjref* next_source = qb_next(source_ref);
      QBObjref* next_copy = qb_next(copy_ref);
      const bool last = next_copy == copy->children_;
      if (!duplicateChild(*copy, source_ref, copy_ref, *target, placeIt, same_stack)) return give_up();
      source_ref = next_source;
      copy_ref = last ? nullptr : next_copy;
    }
  } else {
    copy->dropReferences();
    QBCard* current = target->getCurrentCard();
    if (placeIt && current != nullptr) {
      // A new card of the current background.
      if (!current->isOpen()) current->resolveReferences();
      bool added = true;
      if (QBObjref* ref = current->children_) {
        do {
          // Only the id is stored, so the copy looks the group up itself later. Appending while
          // walking from the bottom keeps the backgrounds in their layer order.
          if (isBackgroundGroup(current->childControl(ref)) && copy->addReference(ref->getId()) == nullptr) {
            added = false;
          }
          ref = qb_next(ref);
        } while (ref != current->children_);
      }
      if (!current->isOpen()) current->clearReferences();
      if (!added) return give_up();
    }
  }

  if (placeIt) {
    // The first paste of a cut card gets its old id back. The source is left with 0, so a second
    // paste takes a new one.
    if (withControls && isDetached() && same_stack && id_ != 0) {
      copy->setId(id_);
      setId(0);
    } else {
      copy->setId(target->newObjectId());
    }
  }
  QBCard* made = copy.release();
  if (placeIt) {
    target->addCard(made);
    // Follows setId because the children file the records under the card's new id. The old stack
    // is passed only when it differs, as only then do font entries have to move.
    if (withControls) made->restoreCardData(same_stack ? nullptr : source_stack);
  }
  if (!isOpen()) clearReferences();
  return made;
}

bool QBCard::copyCardData(QBCard& source) {
  // The records are gathered in a ring of their own and swapped in at the end, so that a failure
  // leaves this card's earlier data untouched.
  QBListNode* ring = nullptr;
  auto give_up = [&ring]() {
    QBCardData* records = static_cast<QBCardData*>(ring);
    qb_delete_card_data(records);
    return false;
  };
  // Saved records come first: a deleted card's data has already been taken from its controls, so
  // asking them would find nothing.
  if (source.saved_card_data_ != nullptr) {
    const QBCardData* data = source.saved_card_data_;
    do {
      QBCardData* copy = data->duplicate();
      if (copy == nullptr) return give_up();
      copy->appendTo(ring);
      data = qb_next(data);
    } while (data != source.saved_card_data_);
  } else if (QBObjref* ref = source.children_) {
    if (!source.isOpen()) source.resolveReferences();
    // Read again because resolving may have dropped references, the first one or all of them
    // included.
    ref = source.children_;
    if (ref != nullptr) {
      do {
        auto* control = dynamic_cast<QBControl*>(source.childControl(ref));
        if (control != nullptr) {
          if (QBCardData* data = control->getCardData(source.id_, true)) data->appendTo(ring);
        }
        ref = qb_next(ref);
      } while (ref != source.children_);
    }
    if (!source.isOpen()) source.clearReferences();
  }
  qb_delete_card_data(saved_card_data_);
  saved_card_data_ = static_cast<QBCardData*>(ring);
  return true;
}

void QBCard::renameCardData(QBControl* from, QBControl* to) { rename_card_data(saved_card_data_, from, to); }

void QBCard::restoreCardData(QBObject* oldStack) {
  // With an old stack the walk is needed even without saved data, for the font entries.
  if (saved_card_data_ == nullptr && oldStack == nullptr) return;
  if (!isOpen()) resolveReferences();
  if (QBObjref* ref = children_) {
    do {
      auto* control = dynamic_cast<QBControl*>(childControl(ref));
      if (control != nullptr) {
        control->replaceCardData(saved_card_data_, id_);
        if (oldStack != nullptr) control->changeStack(oldStack);
      }
      ref = qb_next(ref);
    } while (ref != children_);
  }
  qb_delete_card_data(saved_card_data_);
  if (!isOpen()) clearReferences();
}

void QBCard::installAccelerators(QBObject* stack) {
  if (!isOpen()) resolveReferences();
  qb_ring_each(children_, [this, stack](QBObjref* ref) {
    if (auto* control = dynamic_cast<QBControl*>(childControl(ref))) control->installAccelerator(stack);
  });
  if (!isOpen()) clearReferences();
}

void QBCard::removeAccelerators(QBObject* stack) {
  if (!isOpen()) resolveReferences();
  qb_ring_each(children_, [this, stack](QBObjref* ref) {
    if (auto* control = dynamic_cast<QBControl*>(childControl(ref))) control->removeAccelerator(stack);
  });
  if (!isOpen()) clearReferences();
}

void QBCard::forgetControl(const QBObject* control) {
  if (!isDetached() || control == nullptr) return;
  // The count is fixed beforehand, because a deletion can move the head and a test against it
  // would not be reliable. In a ring of one, next is the deleted reference itself, but the count
  // ends the loop before it is used.
  const uint16_t count = getChildCount();
  QBObjref* ref = children_;
  for (uint16_t i = 0; i < count && ref != nullptr; ++i) {
    QBObjref* next = qb_next(ref);
    if (ref->getControl() == control) deleteReference(ref);
    ref = next;
  }
}

QBObjref* QBCard::placeReference(QBObject* control, QBObjref* beside, bool after) {
  auto* ref = new QBObjref;
  if (ref == nullptr) return nullptr;
  ref->setParent(this);
  ref->setControl(control);
  // Placing after a neighbour leaves the head alone: after the top reference, the new one lies
  // just before the head in the ring and so becomes the top.
  if (beside == nullptr) {
    // Without a neighbour: after means the top, else the bottom.
    QBListNode* ring = children_;
    if (after) {
      ref->appendTo(ring);
    } else {
      ref->prependTo(ring);
    }
    children_ = static_cast<QBObjref*>(ring);
  } else if (after) {
    beside->insertAfter(ref);
  } else if (beside == children_) {
    // The head marks layer 1, so it must move to the new reference. Inserting before it without
    // that would make the control the top layer.
    QBListNode* ring = children_;
    ref->prependTo(ring);
    children_ = static_cast<QBObjref*>(ring);
  } else {
    beside->insertBefore(ref);
  }
  ++changes_;
  if (isOpen()) {
    control->setOwner(this);
    control->open();
  }
  return ref;
}

bool QBCard::relayer(QBControl* control, uint16_t layer) {
  QBObject* owner = control->getOwner();
  auto* old_group = owner != nullptr && owner->getType() == QB_TYPE_GROUP ? static_cast<QBGroup*>(owner) : nullptr;
  if (!isOpen() || (!QBrelayergroupedcontrols && old_group != nullptr)) return false;
  QBStack* stack = as_stack(owner_);
  if (stack == nullptr) return false;
  QBObjref* old_ref = old_group == nullptr ? findReference(control) : nullptr;
  if (old_group == nullptr && old_ref == nullptr) return false;
  // Noted now because removeControl deletes the reference and lets go of these pointers.
  const bool was_focused = old_ref != nullptr && focused_child_ == old_ref;
  const bool was_previous = old_ref != nullptr && previous_focus_ == old_ref;
  const bool was_mouse = old_ref != nullptr && mouse_child_ == old_ref;
  const bool was_grabbed = mouse_grabbed_;

  // Drawing is held while the control belongs to nobody. The refusals above return before this, so
  // the count is lowered again on every path that raised it.
  ++QBlockscreen;
  // Opened once more, so that it stays open while it is between owners.
  control->open();
  if (old_group != nullptr) {
    old_group->removeControl(control);
  } else {
    removeControl(control);
    if (in_ring(stack->getControls(), control)) stack->removeControl(control);
  }

  // The control that will lie just below the moved one.
  QBControl* below = nullptr;
  if (layer >= 2 && children_ != nullptr) {
    // Counted from zero with the control already taken out: layer 5 gives index 3, the fourth
    // control. Layers 0 and 1 skip the search, and a layer past the top leaves below null.
    uint16_t index = static_cast<uint16_t>(layer - 2);
    QBObjref* ref = children_;
    do {
      if (auto* child = dynamic_cast<QBControl*>(childControl(ref))) below = child->findNum(QB_TYPE_ANY_CONTROL, index);
      ref = qb_next(ref);
    } while (below == nullptr && ref != children_);
  }
  QBObject* below_owner = below != nullptr ? below->getOwner() : nullptr;
  const bool below_grouped = below_owner != nullptr && below_owner->getType() == QB_TYPE_GROUP;

  bool placed = true;
  QBObjref* new_ref = nullptr;
  // The control joins a group when it would lie just above the group itself or one of its members.
  // It then has no reference of its own on the card, so new_ref stays null and the focus and mouse
  // pointers are not restored.
  if (QBrelayergroupedcontrols && below != nullptr && (below->getType() == QB_TYPE_GROUP || below_grouped)) {
    if (below->getType() == QB_TYPE_GROUP) {
      static_cast<QBGroup*>(below)->insertControl(control, nullptr);
    } else {
      static_cast<QBGroup*>(below_owner)->insertControl(control, below);
    }
  } else {
    stack->addControl(control);
    if (below != nullptr && below_grouped) {
      // The group on the card stands for the grouped control.
      QBObject* top = below;
      while (top->getOwner() != nullptr && top->getOwner() != this) top = top->getOwner();
      QBObjref* group_ref = findReference(top);
      bool after = true;
      if (group_ref == nullptr || group_ref == qb_prev(children_)) {
        after = false;
      } else {
        // The layer of the next child above the group decides the side: if that is 5, a request
        // for layer 4 goes under the group and one for 5 goes over it.
        uint16_t above_layer = 0;
        countChildren(QB_TYPE_ANY_CONTROL, 0, childControl(qb_next(group_ref)), above_layer, false);
        after = layer >= above_layer;
      }
      new_ref = placeReference(control, group_ref, after);
    } else if (below != nullptr) {
      new_ref = placeReference(control, findReference(below), true);
    } else {
      // No control below means either the bottom was asked for or the layer lies past the top; the
      // number tells which.
      new_ref = placeReference(control, nullptr, layer >= 2);
    }
    placed = new_ref != nullptr;
    if (!placed) {
      // Out of memory: the control goes back on top where a reference can be made.
      placed = addControl(control) != nullptr;
    }
  }
  if (new_ref != nullptr) {
    // The pointers go to the new reference, so the focus is kept and a press held on the control
    // continues after the move.
    if (was_focused) focused_child_ = new_ref;
    if (was_previous) previous_focus_ = new_ref;
    if (was_mouse) {
      mouse_child_ = new_ref;
      mouse_grabbed_ = was_grabbed;
    }
  }
  // Undoes the extra open from above; on an open card the placement has opened the control by now,
  // so it stays open.
  control->close();
  --QBlockscreen;
  return placed;
}
