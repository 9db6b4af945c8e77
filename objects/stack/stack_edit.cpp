// Editing stacks: new cards, and cutting, copying and pasting whole stacks through
// the clipboard.
#include <cstdio>
#include <memory>

#include "core/script/handlercall.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/os.h"

namespace {

constexpr QBString kNewCard{"newCard", 7};

}  // namespace

void QBStack::addCard(QBCard* card) {
  card->setOwner(this);
  if (cards_ == nullptr || current_card_ == nullptr) {
    QBListNode* ring = cards_;
    card->appendTo(ring);
    cards_ = static_cast<QBCard*>(ring);
  } else {
    current_card_->insertAfter(card);
  }
  current_card_ = card;
  card->sendMessage(kNewCard, nullptr, true, false);
}

bool QBStack::cut(bool clearFirst) {
  if (this == getHomeStack() || !del()) return false;
  if (clearFirst) QBclipboard.clear();
  if (!QBclipboard.putObject(this)) {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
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
  if (QBclipboard.putObject(copy.get())) copy.release();
}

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
