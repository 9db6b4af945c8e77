// Editing stacks: new cards, and cutting, copying and pasting whole stacks through
// the clipboard.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/handlercall.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "platform/os.h"

namespace {

constexpr QBString kNewCard{"newCard", 7};
constexpr QBString kMainStackChanged{"mainStackChanged", 16};

// Takes the first element out of the ring.
QBStack* take_first(QBStack*& ring) {
  // The ring must not be empty. The caller owns the element returned.
  QBStack* first = ring;
  QBListNode* head = ring;
  first->removeFrom(head);
  ring = static_cast<QBStack*>(head);
  return first;
}

}  // namespace

// Places the card after the current one and goes to it, or makes it the current card if the stack
// had none. The newCard message goes out last, once the card is in place.
void QBStack::addCard(QBCard* card) {
  ++card_changes_;
  card->setOwner(this);
  if (cards_ == nullptr || current_card_ == nullptr) {
    QBListNode* ring = cards_;
    card->appendTo(ring);
    cards_ = static_cast<QBCard*>(ring);
    current_card_ = card;
  } else {
    current_card_->insertAfter(card);
    goCard(card, true, false);
  }
  card->sendMessage(kNewCard, nullptr, true, false);
}

// Moves the stack itself to the clipboard, which takes it over on success. The home stack is
// refused.
bool QBStack::cut(bool clearFirst) {
  if (this == getHomeStack() || !del()) return false;
  if (clearFirst) QBclipboard.clear();
  if (!QBclipboard.putObject(this)) {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    // The clipboard did not take the stack, so it is destroyed here with messages locked. No
    // member may be touched after this line.
    delete this;
    return false;
  }
  return true;
}

void QBStack::copy(bool clearFirst) {
  if (clearFirst) QBclipboard.clear();
  bool ok = true;
  std::unique_ptr<QBStack> copy(new QBStack(*this, ok));
  if (copy == nullptr || !ok) {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    copy.reset();
    return;
  }
  // Ownership passes to the clipboard only when it accepts the copy; otherwise the unique_ptr
  // deletes it.
  if (QBclipboard.putObject(copy.get())) copy.release();
}

// Pastes a copy of this stack, so the original can be pasted again. The copy becomes a substack of
// the default stack's main stack and is opened.
QBObject* QBStack::paste() {
  auto* target = dynamic_cast<QBStack*>(QBdefaultstack);
  if (target == nullptr) return nullptr;
  bool ok = true;
  std::unique_ptr<QBStack> copy(new QBStack(*this, ok));
  char name[32];
  snprintf(name, sizeof name, "Stack %lld", static_cast<long long>(os_seconds()));
  if (copy == nullptr || !ok || !copy->setName(name)) {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    copy.reset();
    return nullptr;
  }
  QBStack* made = copy.release();
  target->getMainStack()->addSubstack(made);
  made->positionRect(target->getRect(), 3, 8);
  made->open();
  return made;
}

// Makes the substacks match a list of names, one to a line. The present ones are set aside, those
// named are put back in the order of the list, and other names are filled with copies of stacks
// found by name. What is still set aside at the end is deleted.
bool QBStack::setSubstacks(const char* text) {
  QBStack* set_aside = substacks_;
  substacks_ = nullptr;
  const char* missing = nullptr;
  size_t missing_length = 0;
  for (const char* at = text != nullptr ? text : ""; *at != '\0';) {
    const char* end = strchr(at, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - at) : strlen(at);
    // Points into text without copying, which is why missing can still be read after the loop.
    const QBString name(at, static_cast<uint32_t>(length));
    at += length + (end != nullptr ? 1 : 0);
    // Blank lines are skipped: "a\n\nb" names just a and b.
    if (length == 0) continue;
    QBStack* stack = nullptr;
    if (QBStack* kept = set_aside) {
      do {
        const char* own = kept->getName();
        // An exact comparison, case included; a substack without a name never matches.
        if (own != nullptr && strlen(own) == length && memcmp(own, name.sptr, length) == 0) {
          stack = kept;
          break;
        }
        kept = qb_next(kept);
      } while (kept != set_aside);
    }
    if (stack != nullptr) {
      QBListNode* head = set_aside;
      stack->removeFrom(head);
      // Out of the ring, the stack escapes the deletion below, and a repeat of its name will not
      // find it here again.
      set_aside = static_cast<QBStack*>(head);
    } else if (QBStack* other = findStackByName(name)) {
      bool ok = true;
      // The stack found stays where it is; a copy joins this one.
      std::unique_ptr<QBStack> copy(new QBStack(*other, ok));
      if (copy != nullptr && ok) {
        stack = copy.release();
      } else {
        QBSavedGlobal<bool> locked(QBlockmessages, true);
        copy.reset();
      }
    }
    if (stack == nullptr) {
      missing = name.sptr;
      missing_length = length;
      // The rest of the list is still carried out. With several missing names the last is the one
      // reported.
      continue;
    }
    addSubstack(stack);
    stack->sendMessage(kMainStackChanged, nullptr, true, false);
  }
  {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    while (set_aside != nullptr) delete take_first(set_aside);
  }
  if (missing != nullptr) {
    QBexecerrors.add(QB_EE_NO_SUCH_SUBSTACK, 0, 0, QBString(missing, static_cast<uint32_t>(missing_length)));
    return false;
  }
  return true;
}

// Queues the main stack for destruction once neither it nor any substack is open. It must have the
// destroyStack flag and not be the home stack.
void QBStack::checkDestroy() {
  QBStack* main = getMainStack();
  if (main->isOpen() || main == getHomeStack() || (main->flags_ & QB_STACK_DESTROY_STACK) == 0) return;
  if (QBStack* sub = main->substacks_) {
    do {
      if (sub->isOpen()) return;
      sub = qb_next(sub);
    } while (sub != main->substacks_);
  }
  // Nothing is deleted here, and the test keeps a stack from being listed twice.
  if (!QBdestroylist.contains(main)) QBdestroylist.add(main);
}
