/*
 * Keeps a card's children as a ring of references, each with a control's id and a cached pointer
 * to the control, and routes messages through them. For a card in a stack, open() looks the
 * pointers up and the last close() drops them; a closed card that handles a message does both
 * around it. A detached card keeps its pointers, so the lookup and clearing methods leave it
 * alone. handleFrom tries the card's own handler, then its background groups from the top layer
 * down, then the owner. Adding or deleting a reference counts up changes_, which lets that walk
 * notice it.
 */
#include "objects/stack/card.h"

#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/functioncall.h"
#include "core/script/handlercall.h"
#include "core/script/handlerlist.h"
#include "core/values/textutil.h"
#include "objects/base/globals.h"
#include "objects/base/object_run.h"
#include "objects/control/group.h"
#include "objects/stack/stack.h"

namespace {

// Window modes up to this one are editable windows, whose card gives up the focus
// when it closes.
constexpr uint16_t kLastEditableMode = 5;

bool going_on(QBMessageStatus status) { return status == QBMessageStatus::kPassed || status == QBMessageStatus::kNotHandled; }

}  // namespace

QBCard::QBCard() { flags_ &= ~QB_FLAG_SHOW_BORDER; }

QBCard::QBCard(const QBCard& source, bool& ok) : QBObject(source, ok) {
  // Only the ids are copied; the controls themselves are not cloned here. The lambda answers true
  // on failure, which ends the walk at the first reference that cannot be made, and those already
  // added stay for the destructor.
  const bool failed = qb_ring_first(source.children_, [this](const QBObjref* ref) {
    return addReference(ref->getId()) == nullptr;
  });
  if (failed) ok = false;
}

QBCard::~QBCard() {
  // The dynamic path must not lead to a card that is gone.
  if (QBdynamiccard == this) QBdynamiccard = nullptr;
  while (isOpen()) close();
  const bool detached = isDetached();
  while (children_ != nullptr) {
    QBObjref* ref = children_;
    QBObject* control = ref->getControl();
    deleteReference(ref);
    // A detached card owns its controls; a background stays with its stack, unless
    // it is a clone that the card owns.
    if (detached && control != nullptr && (!isBackgroundGroup(control) || control->getOwner() == this)) {
      delete control;
    }
  }
  qb_delete_card_data(saved_card_data_);
}

bool QBCard::isBackgroundGroup(const QBObject* object) {
  return object != nullptr && object->getType() == QB_TYPE_GROUP && (object->getFlags() & QB_GROUP_CARD_GROUP) == 0;
}

void QBCard::appendReference(QBObjref* ref) {
  QBListNode* ring = children_;
  ref->appendTo(ring);
  children_ = static_cast<QBObjref*>(ring);
  ++changes_;
}

void QBCard::deleteReference(QBObjref* ref) {
  // Focus and mouse pointers are cleared before the reference is freed, or they would dangle.
  forgetReference(ref, nullptr);
  QBListNode* ring = children_;
  ref->removeFrom(ring);
  children_ = static_cast<QBObjref*>(ring);
  ++changes_;
  delete ref;
}

uint16_t QBCard::getChildCount() const {
  return static_cast<uint16_t>(qb_ring_length(children_));
}

void QBCard::open() {
  resolveReferences();
  QBObject::open();
  if (QBObjref* ref = children_) {
    do {
      if (QBObject* control = ref->getControl()) {
        // A group can be on several cards, so the card that opens takes over as owner, and
        // messages the control leaves unhandled then go to this card.
        control->setOwner(this);
        control->open();
      }
      ref = qb_next(ref);
    } while (ref != children_);
  }
  mouse_grabbed_ = false;
  declared_default_ = default_button_;
  focused_child_ = nullptr;
  previous_focus_ = nullptr;
  mouse_child_ = nullptr;
}

void QBCard::close() {
  if (!isOpen()) return;
  const QBObject* owner = owner_;
  if (owner != nullptr && owner->getType() == QB_TYPE_STACK) {
    const auto* stack = dynamic_cast<const QBStack*>(owner);
    // With the limit of 5, a stack in mode 5 gives up the focus and one in mode 6 does not. This
    // comes before QBObject::close(), while the card still counts as open.
    if (stack == nullptr || stack->getMode() <= kLastEditableMode) focusOut();
  }
  QBObject::close();
  if (QBObjref* ref = children_) {
    do {
      if (QBObject* control = ref->getControl()) control->close();
      ref = qb_next(ref);
    } while (ref != children_);
  }
  if (!isOpen()) clearReferences();
  declared_default_ = nullptr;
  default_button_ = nullptr;
}

void QBCard::resolveReferences() {
  if (children_ == nullptr || isDetached()) return;
  // Only a card in a stack has controls to look up: a card not placed yet keeps its
  // references rather than losing them all.
  if (owner_ == nullptr || owner_->getType() != QB_TYPE_STACK) return;
  const uint16_t count = getChildCount();
  QBObjref* ref = children_;
  for (uint16_t i = 0; i < count; ++i, ref = qb_next(ref)) ref->clearControl();
  // After count steps ref is back at the head. This walk is counted too, because a deletion can
  // move the head: with three references and the second unresolved, i = 1 deletes it and i = 2
  // still reaches the third, leaving two.
  for (uint16_t i = 0; i < count; ++i) {
    QBObjref* next = qb_next(ref);
    if (ref->resolve() == nullptr) deleteReference(ref);
    ref = next;
  }
}

void QBCard::clearReferences() {
  if (isDetached()) return;
  qb_ring_each(children_, [](QBObjref* ref) { ref->clearControl(); });
}

void QBCard::rebindReferences() {
  if (isDetached()) return;
  // Unlike in resolveReferences, a reference whose control is not found stays in the ring, so ids
  // and layers do not change.
  qb_ring_each(children_, [](QBObjref* ref) {
    ref->clearControl();
    ref->resolve();
  });
}

QBObjref* QBCard::addControl(QBObject* control) {
  QBObjref* ref = addReference(control->getId());
  if (ref == nullptr) return nullptr;
  ref->setControl(control);
  if (isOpen()) {
    control->setOwner(this);
    control->open();
  }
  return ref;
}

QBObjref* QBCard::addReference(uint32_t id) {
  QBObjref* ref = new QBObjref;
  if (ref == nullptr) return nullptr;
  ref->setParent(this);
  ref->setId(id);
  appendReference(ref);
  return ref;
}

bool QBCard::removeControl(QBObject* control) {
  QBObjref* ref = findReference(control);
  if (ref == nullptr) return false;
  // The control is not deleted: it leaves the ring and, on an open card, is closed and handed back
  // to the card's owner.
  deleteReference(ref);
  if (isOpen()) {
    control->close();
    control->setOwner(owner_);
  }
  return true;
}

QBObjref* QBCard::findReference(const QBObject* control) const {
  if (control == nullptr) return nullptr;
  QBObjref* cached =
      qb_ring_first(children_, [control](QBObjref* ref) { return ref->getControl() == control ? ref : nullptr; });
  if (cached != nullptr) return cached;
  // Not cached: the id tells.
  const uint32_t id = control->getId();
  if (id == 0) return nullptr;
  return qb_ring_first(children_, [id](QBObjref* ref) {
    // A reference that caches another control is no match even when the ids agree, so only
    // uncached ones are compared by id.
    return ref->getControl() == nullptr && ref->getId() == id ? ref : nullptr;
  });
}

void QBCard::replaceControl(uint32_t old_id, uint32_t new_id) {
  QBObjref* ref = findChildId(old_id);
  if (ref != nullptr) ref->setId(new_id);
}

QBObjref* QBCard::findChildId(uint32_t id) const {
  return qb_ring_first(children_, [id](QBObjref* ref) { return ref->getId() == id ? ref : nullptr; });
}

bool QBCard::hasChildId(uint32_t id) const { return findChildId(id) != nullptr; }

bool QBCard::hasControl(uint32_t id, bool markedOnly) const {
  if (markedOnly && !isMarked()) return false;
  return id == 0 || hasChildId(id);
}

void QBCard::forgetReference(const QBObjref* old_ref, QBObjref* new_ref) {
  if (focused_child_ == old_ref) focused_child_ = new_ref;
  if (previous_focus_ == old_ref) previous_focus_ = new_ref;
  if (mouse_child_ == old_ref) {
    mouse_child_ = new_ref;
    if (new_ref == nullptr) mouse_grabbed_ = false;
  }
}

QBCard* QBCard::matchName(uint16_t type, const QBString& name) {
  return type == QB_TYPE_CARD && util_match_object_name(name, QB_TYPE_CARD, name_.get()) ? this : nullptr;
}

QBCard* QBCard::matchId(uint16_t type, uint32_t id, bool alsoAltId) {
  if (type != QB_TYPE_CARD) return nullptr;
  return id == id_ || (alsoAltId && id == alt_id_) ? this : nullptr;
}

void QBCard::setRect(uint16_t width, uint16_t height) { rect_ = QBRectangle{0, 0, width, height}; }

QBObjref* QBCard::referenceAt(uint32_t position) const {
  QBObjref* ref = children_;
  for (uint32_t i = 0; ref != nullptr && i < position; ++i) {
    ref = qb_next(ref);
    // Back at the head means past the end: with three children, positions 0 to 2 answer and 3
    // gives null.
    if (ref == children_) return nullptr;
  }
  return ref;
}

bool QBCard::sendToBackgrounds(const QBString& message, const QBCard* other) {
  // Counted by layer, so that a handler that changes the children cannot leave the
  // walk at a reference it deleted.
  bool ok = true;
  for (uint32_t position = 0; ok; ++position) {
    QBObjref* ref = referenceAt(position);
    if (ref == nullptr) break;
    const uint32_t id = ref->getId();
    // Groups that are also on the other card are skipped, so a background that both cards share
    // does not get the message; a null other skips none.
    if (!isBackgroundGroup(childControl(ref)) || (other != nullptr && other->hasChildId(id))) continue;
    ok = sendMessageWithNumber(message, static_cast<int32_t>(id)) != QBMessageStatus::kError;
  }
  if (!isOpen()) clearReferences();
  return ok;
}

QBObjref* QBCard::referenceFromTop(uint32_t position) const {
  QBObjref* ref = children_ != nullptr ? qb_prev(children_) : nullptr;
  for (uint32_t i = 0; ref != nullptr && i < position; ++i) {
    // The head is the bottom layer, so a step below it gives null; position 0 is the ring's tail,
    // the top layer.
    if (ref == children_) return nullptr;
    ref = qb_prev(ref);
  }
  return ref;
}

QBObject* QBCard::childControl(QBObjref* ref) const { return isDetached() ? ref->getControl() : ref->resolve(); }

uint32_t QBCard::positionFromTop(const QBObjref* ref) const {
  uint32_t position = 0;
  // ref must be in the ring, or the loop would not end.
  for (const QBObjref* above = qb_prev(children_); above != ref; above = qb_prev(above)) ++position;
  return position;
}

QBMessageStatus QBCard::handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                          bool visitBackgrounds) {
  return handleFrom(nullptr, kind, name, params, pass, visitBackgrounds);
}

QBMessageStatus QBCard::receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                        QBHandlerCache* cache) {
  QBHandler* handler = nullptr;
  // The handler lookup comes last, so handler is set only when the short way is open. A front
  // script, a trace or a script not yet compiled takes the full path instead.
  if (QBfrontscripts != nullptr || QBtracestack != nullptr || handlers_ == nullptr || owner_ == nullptr ||
      (handler = handlers_->cachedHandler(cache)) == nullptr) {
    return QBMessageTarget::receiveCall(ep, kind, name, params, cache);
  }
  // What the whole path does when no front script comes before the card and the
  // handler is found at once; a card offers a call to its backgrounds.
  QBSavedGlobal<QBExecPoint*> call_point(QBcallpoint, &ep);
  QBSavedGlobal<QBHandlerCache*> call_cache(QBcallcache, nullptr);
  QBSavedGlobal<bool> dynamic_path(QBdynamicpath, QBdynamiccard != nullptr);
  return handleFrom(handler, kind, name, params, true, true);
}

// Flattened: the card's short way runs in the call's own frame.
[[gnu::flatten]] QBEvalStatus QBCard::callFunction(QBHandlerCall& call, QBExecPoint& ep) {
  return call.callWith(ep, [this, &ep](const QBString& name, QBParameter* params, QBHandlerCache* cache) {
    // The qualified name avoids virtual dispatch, so the call can be inlined; an override of
    // receiveCall in a derived class is not reached from here.
    return QBCard::receiveCall(ep, QB_HANDLER_FUNCTION, name, params, cache);
  });
}

QBMessageStatus QBCard::handleFrom(QBHandler* found, uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                       bool visitBackgrounds) {
  if (!isOpen()) resolveReferences();
  QBMessageStatus status = found != nullptr ? runCalled(*found, params) : runHandler(kind, name, params);
  if (pass && visitBackgrounds && going_on(status) && children_ != nullptr) {
    // Backgrounds hear it with their own handlers only, top layer first.
    QBObjref* ref = qb_prev(children_);
    uint32_t position = 0;
    while (ref != nullptr) {
      QBObject* control = childControl(ref);
      if (isBackgroundGroup(control)) {
        // The count and the id are saved before the call, since the handler may delete ref itself.
        const uint32_t before = changes_;
        const uint32_t visited = ref->getId();
        const QBMessageStatus answer = control->handleMessage(kind, name, params, false, false);
        if (!going_on(answer)) {
          status = answer;
          break;
        }
        // A pass sticks: a later group without the handler does not turn it back to not handled,
        // so passOn can still report it.
        if (answer == QBMessageStatus::kPassed) status = QBMessageStatus::kPassed;
        if (changes_ != before) {
          // The handler changed the children: go on below the group just visited,
          // or, when it is gone, with what lies at its layer now.
          QBObjref* same = findChildId(visited);
          if (same == nullptr) {
            // If the group at position 0 deleted itself, the next layer is now at 0 and is visited
            // next; continue skips the step down that would miss it. Null means nothing lies
            // below.
            ref = referenceFromTop(position);
            if (ref == nullptr) break;
            continue;
          }
          ref = same;
          // Layers may have come or gone above the group: with one added on top, position 1
          // becomes 2.
          position = positionFromTop(same);
        }
      }
      if (ref == children_) break;
      ref = qb_prev(ref);
      ++position;
    }
  }
  if (!isOpen()) clearReferences();
  // The owner is asked after a closed card's cached pointers are cleared, and with
  // visitBackgrounds off, because the offer to backgrounds is made by this card alone.
  if (pass && owner_ != nullptr && going_on(status)) status = passOn(owner_, status, kind, name, params, pass, false);
  if (status == QBMessageStatus::kError && QBerrorobject == nullptr) QBerrorobject = this;
  return status;
}
