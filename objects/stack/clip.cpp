/*
 * Gives audio and video clips their shared behaviour: being created or read by kind, and moving
 * between a stack and the clipboard. Two small tables, with slot 0 for audio and slot 1 for video,
 * hold the functions that do the creating and reading, so these must be registered before make or
 * readByTag can succeed. Cutting moves the clip itself, while copying and pasting work on
 * duplicates.
 */
#include "objects/stack/clip.h"

#include <cstdio>
#include <memory>

#include "objects/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/variable.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

QBClipReader g_readers[2] = {};
QBClipMaker g_makers[2] = {};

int slot_of_tag(uint8_t tag) {
  if (tag == QB_TAG_AUDIO_CLIP) return 0;
  if (tag == QB_TAG_VIDEO_CLIP) return 1;
  return -1;
}

int slot_of_type(uint16_t type) {
  if (type == QB_TYPE_AUDIOCLIP) return 0;
  if (type == QB_TYPE_VIDEOCLIP) return 1;
  return -1;
}

QBStack* stack_of(QBObject* object) {
  QBObject* owner = object != nullptr ? object->getOwner() : nullptr;
  return owner != nullptr && owner->getType() == QB_TYPE_STACK ? static_cast<QBStack*>(owner) : nullptr;
}

}  // namespace

void QBClip::setReader(uint8_t tag, QBClipReader reader) {
  const int slot = slot_of_tag(tag);
  if (slot >= 0) g_readers[slot] = reader;
}

void QBClip::setMaker(uint16_t type, QBClipMaker maker) {
  const int slot = slot_of_type(type);
  if (slot >= 0) g_makers[slot] = maker;
}

bool QBClip::isClipTag(uint8_t tag) { return slot_of_tag(tag) >= 0; }

QBClip* QBClip::make(uint16_t type) {
  const int slot = slot_of_type(type);
  return slot >= 0 && g_makers[slot] != nullptr ? g_makers[slot]() : nullptr;
}

QBIOStatus QBClip::readByTag(uint8_t tag, QBStream* stream, const char* version, QBObject* owner, QBClip*& clip) {
  // The result is cleared first, so a caller finds null when no reader is registered.
  clip = nullptr;
  const int slot = slot_of_tag(tag);
  if (slot >= 0 && g_readers[slot] != nullptr) return g_readers[slot](stream, version, owner, clip);
  if (QBresult != nullptr) {
    QBresult->setString(QBString::fromCString(tag == QB_TAG_AUDIO_CLIP ? "can't read audio clip records yet"
                                                                   : "can't read video clip records yet"));
  }
  return QBIOStatus::kError;
}

bool QBClip::del() {
  QBStack* stack = stack_of(this);
  // Having a stack as owner does not prove membership: copy gives its duplicate an owner without
  // adding it there.
  if (stack == nullptr || !stack->holdsClip(this)) return false;
  stack->removeClip(this);
  return true;
}

bool QBClip::cut(bool clearFirst) {
  // Leaving the stack comes first, so a clip that cannot be removed leaves the clipboard as it
  // was.
  if (!del()) return false;
  if (clearFirst) QBclipboard.clear();
  if (!QBclipboard.putObject(this)) {
    QBSavedGlobal<bool> locked(QBlockmessages, true);
    // No stack holds the clip any more and the clipboard did not take it, so it is destroyed here.
    // Nothing may touch its members afterwards.
    delete this;
    return false;
  }
  return true;
}

void QBClip::copy(bool clearFirst) {
  if (clearFirst) QBclipboard.clear();
  std::unique_ptr<QBClip> copy(duplicate());
  if (copy == nullptr) return;
  copy->setOwner(getOwner());
  // The clipboard owns the copy only when it accepts it; otherwise the unique_ptr deletes it.
  if (QBclipboard.putObject(copy.get())) copy.release();
}

QBObject* QBClip::paste() {
  auto* target = dynamic_cast<QBStack*>(QBdefaultstack);
  if (target == nullptr) return nullptr;
  // A duplicate goes into the default stack, so this clip stays where it is and can be pasted
  // again.
  QBClip* copy = duplicate();
  if (copy == nullptr) return nullptr;
  target->addClip(copy);
  return copy;
}
