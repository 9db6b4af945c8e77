/*
 * Keeps what was last cut or copied inside the engine as a ring of entries, each owning one object
 * or one growing text, and pastes it back. Whatever is put in is appended or joined to the held
 * text, and then the first entry is announced to the platform clipboard. A paste reads the ring,
 * or the platform clipboard when the ring is empty. Entries removed while a paste runs are parked
 * in a second ring, which is freed when the outermost paste ends. Objects destroyed or forgotten
 * elsewhere are reported here, so that no entry keeps pointing at them.
 */
#include "objects/stack/clipboard.h"

#include <cstring>
#include <memory>

#include "core/base/bytebuilder.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/handlercall.h"
#include "core/base/qbstring.h"
#include "objects/base/globals.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/image_services.h"
#include "objects/control/paint_services.h"
#include "objects/control/fieldtext.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/undo.h"
#include "objects/stack/stack.h"


// One held object (owned), or the held text.
class QBClipboard::Entry : public QBListNode {
 public:
  explicit Entry(QBObject* held) : object(held) {}
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  // A text entry has a null object, and so has one that objectDestroyed emptied; deleting null
  // does nothing.
  ~Entry() override { delete object; }

  QBObject* object;  // owned; null for text
  bool image = false;  // the object is the pixels of a paint selection
  QBOwnedText text;  // the paragraphs joined by line feeds
  uint32_t text_length = 0;
  // forget compares this pointer and walks up its owners, so the field has to be alive for as long
  // as the entry exists.
  QBObject* field = nullptr;  // borrowed: the field the text came from
};

QBClipboard::~QBClipboard() { discard(); }

// With no entries held the platform clipboard is left alone, as its content may belong to another
// program.
void QBClipboard::clear() {
  // What the platform clipboard got from the held entries goes with them.
  if (entries_ != nullptr && QBscreen != nullptr) QBscreen->clearClipboard(nullptr);
  discard();
}

void QBClipboard::discard() {
  QBSavedGlobal<bool> locked(QBlockmessages, true);
  while (entries_ != nullptr) {
    // Out of the ring before it goes, so that no walk of the clipboard meets it
    // half destroyed.
    Entry* first = entries_;
    QBListNode* head = entries_;
    // removeFrom moves head on to the next entry, or to null after the last one, which is what
    // ends the loop.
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
  // Reached for an empty ring as well, so a discard clears QBundos whatever was held.
  QBundos.clear();
}

// A held text counts as one entry too, although getObject answers null for it.
uint16_t QBClipboard::getCount() const {
  return static_cast<uint16_t>(qb_ring_length(entries_));
}

// Extends the text entry in place when the first entry is one. Otherwise held objects are cleared
// before the new entry is made, so they are gone even if that then fails.
bool QBClipboard::putText(const QBString& text, QBObject* field) {
  if (entries_ != nullptr && entries_->object == nullptr) {
    Entry& held = *entries_;
    // Summed in 64 bits so that it cannot wrap. The 1 is the joining line feed: a held text of 2
    // characters and a new one of 3 give 6, and 7 bytes are allocated with the NUL.
    const uint64_t length = uint64_t{held.text_length} + 1 + text.length;
    if (length >= QB_MAX_ALLOCATION) return false;
    auto* grown = static_cast<char*>(engine_realloc(held.text.get(), static_cast<size_t>(length + 1)));
    if (grown == nullptr) return false;
    // The old block already belongs to the realloc, so the owner gives up its pointer without
    // freeing it. A failed realloc returns before this and leaves the held text as it was.
    static_cast<void>(held.text.release());
    held.text.reset(grown);
    grown[held.text_length] = '\n';
    if (text.length != 0) memcpy(grown + held.text_length + 1, text.sptr, text.length);
    grown[length] = '\0';
    held.text_length = static_cast<uint32_t>(length);
  } else {
    if (entries_ != nullptr) clear();
    auto* entry = new Entry(nullptr);
    if (entry == nullptr) return false;
    entry->text.reset(util_clone_text(text));
    if (entry->text == nullptr) {
      delete entry;
      return false;
    }
    entry->text_length = text.length;
    entry->field = field;
    QBListNode* head = entries_;
    entry->appendTo(head);
    entries_ = static_cast<Entry*>(head);
  }
  offer();
  return true;
}

// Cuts at the last line feed: "one", line feed, "two" becomes "one", and a text without a line
// feed stays whole. The block keeps its size.
void QBClipboard::dropLastParagraph() {
  if (entries_ == nullptr || entries_->object != nullptr || entries_->text == nullptr) return;
  Entry& held = *entries_;
  // i is one past the character looked at, so that the unsigned counter can stop at 0.
  for (uint32_t i = held.text_length; i > 0; --i) {
    if (held.text.get()[i - 1] == '\n') {
      held.text.get()[i - 1] = '\0';
      held.text_length = i - 1;
      offer();
      return;
    }
  }
}

// Works in two passes: the first counts the line feeds to size the copy, the second writes a
// carriage return before each. A held text of 7 characters with one line feed gives a length of 8,
// which leaves out the NUL.
char* QBClipboard::getText(uint32_t* length) const {
  if (length != nullptr) *length = 0;
  if (entries_ == nullptr || entries_->object != nullptr || entries_->text == nullptr) return nullptr;
  const Entry& held = *entries_;
  uint64_t breaks = 0;
  for (uint32_t i = 0; i < held.text_length; ++i) {
    if (held.text.get()[i] == '\n') ++breaks;
  }
  auto* out = engine_alloc_array<char>(uint64_t{held.text_length} + breaks + 1);
  if (out == nullptr) return nullptr;
  uint64_t at = 0;
  for (uint32_t i = 0; i < held.text_length; ++i) {
    const char c = held.text.get()[i];
    if (c == '\n') out[at++] = '\r';
    out[at++] = c;
  }
  out[at] = '\0';
  if (length != nullptr) *length = static_cast<uint32_t>(at);
  return out;
}

// Only the first entry decides what the platform clipboard gets, however many are held.
void QBClipboard::offer() const {
  if (QBscreen == nullptr) return;
  uint32_t length = 0;
  if (entries_ != nullptr && entries_->object == nullptr) {
    // text is null with length 0 when memory ran out or the entry holds no text; the display is
    // told all the same.
    char* text = getText(&length);
    QBscreen->setClipboard(nullptr, false, text, length);
    return;
  }
  if (entries_ == nullptr || !entries_->image) {
    // Objects have no form outside the engine: the platform clipboard holds nothing.
    QBscreen->setClipboard(nullptr, false, nullptr, 0);
    return;
  }
  // An image goes out as a PNG file.
  char* bytes = nullptr;
  QBByteBuilder file;
  auto* image = dynamic_cast<QBControl*>(entries_->object);
  if (QBimageservices != nullptr && image != nullptr &&
      QBimageservices->exportBytes(image, QB_EXPORT_PNG, file, nullptr) && file.length() != 0) {
    // The display gets a block of its own, as the builder is local to this call.
    bytes = static_cast<char*>(engine_malloc(file.length()));
    if (bytes != nullptr) {
      memcpy(bytes, file.text(), file.length());
      length = file.length();
    }
  }
  // After a failed export or allocation this still announces an image, with null bytes and length
  // 0.
  QBscreen->setClipboard(nullptr, true, bytes, length);
}

// Coming back to the head means that the index is past the end: with 3 entries, index 2 takes two
// steps and index 3 arrives at the first again and gives null.
const QBClipboard::Entry* QBClipboard::entryAt(uint16_t index) const {
  const Entry* entry = entries_;
  if (entry == nullptr) return nullptr;
  for (uint16_t i = 0; i < index; ++i) {
    entry = qb_next(entry);
    if (entry == entries_) return nullptr;
  }
  return entry;
}

QBObject* QBClipboard::getObject(uint16_t index) const {
  const Entry* entry = entryAt(index);
  return entry != nullptr ? entry->object : nullptr;
}

bool QBClipboard::append(QBObject* object, bool image) {
  if (object == nullptr) return false;
  auto* entry = new Entry(object);
  if (entry == nullptr) return false;
  entry->image = image;
  // getStack is asked before the owner is replaced. The stack as owner is also what refersTo
  // compares when a stack goes away.
  if (object->getType() != QB_TYPE_STACK) object->setOwner(object->getStack());
  QBListNode* head = entries_;
  entry->appendTo(head);
  entries_ = static_cast<Entry*>(head);
  offer();
  return true;
}

bool QBClipboard::putObject(QBObject* object) { return append(object, false); }

bool QBClipboard::putImage(QBObject* image) { return append(image, true); }

QBObject* QBClipboard::getImage() const {
  return entries_ != nullptr && entries_->image ? entries_->object : nullptr;
}

// The held image stays with the caller: paste keeps it in its entry, and pastePlatform deletes its
// temporary one afterwards.
QBObject* QBClipboard::pasteImage(QBObject* held) {
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  if (QBpaintservices == nullptr || stack == nullptr) return nullptr;
  QBpaintservices->endSelection();
  QBCard* card = stack->getCurrentCard();
  if (card == nullptr) return nullptr;
  // The card's last image takes it, or a new one over the whole card.
  QBControl* target = card->findChild(QB_FIND_LAST, QBString(), QB_TYPE_IMAGE, 0);
  if (target == nullptr) target = card->newPaintImage();
  auto* pixels = dynamic_cast<QBControl*>(held);
  if (target == nullptr || pixels == nullptr || !QBpaintservices->pasteImage(target, pixels)) return nullptr;
  return target;
}

// True means that something usable was found, not that out is set: text leaves out as it was, and
// an image that no card could take makes it null.
bool QBClipboard::pastePlatform(QBObject*& out) {
  if (QBscreen == nullptr) return false;
  const QBClipboardType type = QBscreen->getClipboardType(nullptr);
  if (type == QB_CLIPBOARD_IMAGE) {
    // The image file floats in the card's image as a held image would.
    uint32_t length = 0;
    QBOwnedText bytes(QBscreen->getClipboardImage(nullptr, false, length));
    if (bytes == nullptr || QBimageservices == nullptr) return false;
    // A temporary image: it takes the decoded file, lends its pixels to pasteImage and is deleted
    // on return.
    std::unique_ptr<QBControl> held(QBimageservices->newImage(QBdefaultstack));
    if (held == nullptr ||
        !QBimageservices->importBytes(held.get(), reinterpret_cast<const uint8_t*>(bytes.get()), length, nullptr, 0)) {
      return false;
    }
    out = pasteImage(held.get());
    return true;
  }
  // The platform clipboard's text replaces the active field's selection.
  auto* active = dynamic_cast<QBFieldText*>(QBactivefield);
  if (type != QB_CLIPBOARD_TEXT || active == nullptr) return false;
  QBOwnedText text(QBscreen->getClipboardText(nullptr, false));
  if (text == nullptr) return false;
  active->typeText(QBString::fromCString(text.get()));
  return true;
}

// The null tests keep a text entry, which has no object, from matching a null argument.
bool QBClipboard::refersTo(const QBObject* held, const QBObject* object) {
  return held != nullptr && object != nullptr && (held == object || held->getOwner() == object);
}

namespace {

// The text came from the object, or from a field of that stack.
bool text_refers_to(const QBObject* field, const QBObject* object) {
  if (field == nullptr || object == nullptr) return false;
  if (field == object) return true;
  // On the way up only a stack matches: a field in a group on a card answers true for its stack,
  // but false for the group and the card.
  for (const QBObject* o = field->getOwner(); o != nullptr; o = o->getOwner()) {
    if (o == object && o->getType() == QB_TYPE_STACK) return true;
  }
  return false;
}

}  // namespace

void QBClipboard::forget(const QBObject* object) {
  const Entry* entry = entries_;
  if (entry == nullptr) return;
  // Every entry is asked: a held object whose stack goes away would point at it.
  do {
    if (refersTo(entry->object, object) || (entry->object == nullptr && text_refers_to(entry->field, object))) {
      // One match empties the whole clipboard. clear takes apart the ring being walked, so the
      // walk has to end here.
      clear();
      return;
    }
    entry = qb_next(entry);
  } while (entry != entries_);
}

uint32_t QBClipboard::getKind() const {
  if (entries_ != nullptr) {
    if (entries_->image) return QB_CLIPBOARD_KIND_IMAGE;
    return entries_->object != nullptr ? QB_CLIPBOARD_KIND_OBJECT : QB_CLIPBOARD_KIND_TEXT;
  }
  // The platform's type is passed on as a number, so its values have to agree with
  // QBClipboardKind.
  return QBscreen != nullptr ? uint32_t{QBscreen->getClipboardType(nullptr)} : uint32_t{QB_CLIPBOARD_KIND_NONE};
}

bool QBClipboard::paste(QBObject*& out) {
  out = nullptr;
  auto* active = dynamic_cast<QBFieldText*>(QBactivefield);
  if (entries_ == nullptr) return pastePlatform(out);
  if (entries_->object == nullptr) {
    // Held text without an active field is no failure: nothing is pasted and the answer is true.
    if (active == nullptr) return true;
    // The field works on a copy, so the text it reads stays valid even if the clipboard is changed
    // during the paste.
    QBOwnedText text(util_clone_text(QBString(entries_->text.get(), entries_->text_length)));
    if (text != nullptr) active->pasteText(QBString(text.get(), entries_->text_length));
    return true;
  }
  // From here on discard parks entries in retired_ instead of deleting them, so an object stays
  // valid while its own paste runs. It is a count because a handler may start a paste within a
  // paste.
  ++pasting_;
  // The pasted objects become the selection, all of them.
  if (!entries_->image) QBselected.clear(false);
  // The earlier state is put back at the end rather than just unlocked, so an inner paste leaves
  // the outer one's lock on.
  const bool was_locked = QBselected.isLocked();
  QBselected.setLocked(true);
  bool ok = true;
  // By position: a handler run by a paste may change what the clipboard holds.
  for (uint16_t i = 0; i < getCount(); ++i) {
    QBObject* held = getObject(i);
    // An entry whose object was destroyed elsewhere has nothing left to paste.
    if (held == nullptr) continue;
    if (entryAt(i)->image) {
      if (QBObject* into = pasteImage(held)) out = into;
      continue;
    }
    const auto* target = dynamic_cast<const QBStack*>(QBdefaultstack);
    if (held->getType() != QB_TYPE_STACK && target != nullptr && target->isCantModify()) {
      QBexecerrors.addExec(QB_EE_PASTE_CANT_MODIFY, 0, 0);
      // Copies made before the refusal stay, and out still names the last of them. The loop is
      // left with break because the lock and the count below must be restored.
      ok = false;
      break;
    }
    if (QBObject* made = held->paste()) out = made;
  }
  QBselected.setLocked(was_locked);
  // With one paste inside another the count goes 2, 1, 0, and the parked entries are deleted only
  // at 0, when no caller up the stack can still be using them.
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

// Searches the parked ring too, since an entry there would otherwise delete the object a second
// time when the paste ends. Entries are emptied but not unlinked, so the walk stays valid.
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
