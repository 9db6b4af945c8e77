#include "objects/stack/clipboard.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/handlercall.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"


// One held object, owned.
class QBClipboard::Entry : public QBListNode {
 public:
  explicit Entry(QBObject* held) : object(held) {}
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  ~Entry() override { delete object; }

  QBObject* object;  // owned
};

QBClipboard QBclipboard;

QBClipboard::~QBClipboard() { clear(); }

void QBClipboard::clear() {
  QBSavedGlobal<bool> locked(QBlockmessages, true);
  while (entries_ != nullptr) {
    // Out of the ring before it goes, so that no walk of the clipboard meets it
    // half destroyed.
    Entry* first = entries_;
    QBListNode* head = entries_;
    first->removeFrom(head);
    entries_ = static_cast<Entry*>(head);
    if (pasting_ != 0) {
      // A paste is using it: it goes when the paste is over.
      QBListNode* spent = retired_;
      first->appendTo(spent);
      retired_ = static_cast<Entry*>(spent);
    } else {
      delete first;
    }
  }
}

uint16_t QBClipboard::getCount() const {
  return static_cast<uint16_t>(qb_ring_length(entries_));
}

QBObject* QBClipboard::getObject(uint16_t index) const {
  const Entry* entry = entries_;
  if (entry == nullptr) return nullptr;
  for (uint16_t i = 0; i < index; ++i) {
    entry = qb_next(entry);
    if (entry == entries_) return nullptr;
  }
  return entry->object;
}

bool QBClipboard::putObject(QBObject* object) {
  if (object == nullptr) return false;
  auto* entry = new Entry(object);
  if (entry == nullptr) return false;
  if (object->getType() != QB_TYPE_STACK) object->setOwner(object->getStack());
  QBListNode* head = entries_;
  entry->appendTo(head);
  entries_ = static_cast<Entry*>(head);
  if (QBscreen != nullptr) QBscreen->setClipboard(nullptr, false, nullptr);
  return true;
}

bool QBClipboard::refersTo(const QBObject* held, const QBObject* object) {
  return held != nullptr && object != nullptr && (held == object || held->getOwner() == object);
}

void QBClipboard::forget(const QBObject* object) {
  const Entry* entry = entries_;
  if (entry == nullptr) return;
  // Every entry is asked: a held object whose stack goes away would point at it.
  do {
    if (refersTo(entry->object, object)) {
      clear();
      return;
    }
    entry = qb_next(entry);
  } while (entry != entries_);
}

uint32_t QBClipboard::getKind() const {
  if (entries_ != nullptr) return QB_CLIPBOARD_KIND_OBJECT;
  return QBscreen != nullptr ? uint32_t{QBscreen->getClipboardType(nullptr)} : uint32_t{QB_CLIPBOARD_KIND_NONE};
}

bool QBClipboard::paste(QBObject*& out) {
  out = nullptr;
  if (entries_ == nullptr) return false;
  ++pasting_;
  bool ok = true;
  // By position: a handler run by a paste may change what the clipboard holds.
  for (uint16_t i = 0; i < getCount(); ++i) {
    QBObject* held = getObject(i);
    if (held == nullptr) continue;
    const auto* target = dynamic_cast<const QBStack*>(QBdefaultstack);
    if (held->getType() != QB_TYPE_STACK && target != nullptr && target->isCantModify()) {
      QBexecerrors.addExec(QB_EE_PASTE_CANT_MODIFY, 0, 0);
      ok = false;
      break;
    }
    if (QBObject* made = held->paste()) out = made;
  }
  if (--pasting_ == 0) {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    while (retired_ != nullptr) {
      Entry* first = retired_;
      QBListNode* head = retired_;
      first->removeFrom(head);
      retired_ = static_cast<Entry*>(head);
      delete first;
    }
  }
  return ok;
}

void QBClipboard::objectDestroyed(QBObject* object) {
  for (Entry* list : {entries_, retired_}) {
    Entry* entry = list;
    if (entry == nullptr) continue;
    do {
      if (entry->object == object) {
        entry->object = nullptr;  // destroyed by another: nothing left to delete
      } else if (auto* card = dynamic_cast<QBCard*>(entry->object)) {
        card->forgetControl(object);
      }
      entry = qb_next(entry);
    } while (entry != list);
  }
}
