/*
 * Manages the global template objects, one slot per supported type of stack, card, group, control
 * and clip. templates_create fills the slots that are empty, templates_renew swaps in a fresh
 * object and templates_of finds the slot's object by type number. The slots own their objects, so
 * a pointer from templates_of lasts only until that type is renewed or templates_delete runs.
 */
#include "objects/stack/templates.h"

#include <memory>

#include "objects/base/object.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/clip.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

// templates_of answers these two numbers with the group and the button template; templates_renew
// has no case for them.
constexpr uint16_t kBackground = 42;
constexpr uint16_t kMenu = 48;

// Puts a fresh object of the slot's class in place of the one it holds.
template <class T>
bool renew(T*& slot) {
  // Made before the old object is deleted, so a failure leaves the slot with its former template.
  std::unique_ptr<T> fresh(new T);
  if (fresh == nullptr) return false;
  delete slot;
  slot = fresh.release();
  return true;
}

// The slot of a control type's template; null for types that are no control class.
QBControl** control_slot(uint16_t type) {
  switch (type) {
    case QB_TYPE_BUTTON: return &QBtemplatebutton;
    case QB_TYPE_FIELD: return &QBtemplatefield;
    case QB_TYPE_SCROLLBAR: return &QBtemplatescrollbar;
    case QB_TYPE_IMAGE: return &QBtemplateimage;
    case QB_TYPE_GRAPHIC: return &QBtemplategraphic;
    case QB_TYPE_EPS: return &QBtemplateeps;
    case QB_TYPE_PLAYER: return &QBtemplateplayer;
    default: return nullptr;
  }
}

// Each type listed must have a case in control_slot: the loops below dereference the slot without
// a null check.
constexpr uint16_t kControlTypes[] = {QB_TYPE_BUTTON, QB_TYPE_FIELD, QB_TYPE_SCROLLBAR, QB_TYPE_IMAGE,
                                      QB_TYPE_GRAPHIC, QB_TYPE_EPS, QB_TYPE_PLAYER};

QBClip** clip_slot(uint16_t type) {
  switch (type) {
    case QB_TYPE_AUDIOCLIP: return &QBtemplateaudioclip;
    case QB_TYPE_VIDEOCLIP: return &QBtemplatevideoclip;
    default: return nullptr;
  }
}

// Likewise tied to clip_slot, whose result is dereferenced unchecked.
constexpr uint16_t kClipTypes[] = {QB_TYPE_AUDIOCLIP, QB_TYPE_VIDEOCLIP};

bool renew_clip(uint16_t type) {
  QBClip** slot = clip_slot(type);
  if (slot == nullptr) return false;
  QBClip* fresh = QBClip::make(type);
  if (fresh == nullptr) return false;
  delete *slot;
  *slot = fresh;
  return true;
}

// False both for a type without a slot and for a control that could not be made; templates_create
// consults QBcontrolmakers to tell the cases apart.
bool renew_control(uint16_t type) {
  QBControl** slot = control_slot(type);
  if (slot == nullptr) return false;
  QBControl* fresh = QBControl::make(type);
  if (fresh == nullptr) return false;
  // A template belongs to no stack.
  fresh->setOwner(nullptr);
  delete *slot;
  *slot = fresh;
  return true;
}

}  // namespace

// Can be called again: filled slots are kept, and after a false return the next call goes on with
// those still empty.
bool templates_create() {
  if (!((QBtemplatestack != nullptr || renew(QBtemplatestack)) &&
        (QBtemplategroup != nullptr || renew(QBtemplategroup)) &&
        (QBtemplatecard != nullptr || renew(QBtemplatecard)))) {
    return false;
  }
  for (uint16_t type : kControlTypes) {
    QBControl** slot = control_slot(type);
    if (*slot != nullptr) continue;
    // A class that is not built has no template; one that is but could not be made
    // is memory that ran out.
    if (!renew_control(type) && QBcontrolmakers[type] != nullptr) return false;
  }
  for (uint16_t type : kClipTypes) {
    // A clip that cannot be made leaves its slot null without failing the call.
    if (*clip_slot(type) == nullptr) *clip_slot(type) = QBClip::make(type);
  }
  return true;
}

// Goes in the reverse order of templates_create. Each slot is set to null, so a second call
// deletes nothing and templates_create can fill them again.
void templates_delete() {
  for (uint16_t type : kClipTypes) {
    QBClip** slot = clip_slot(type);
    delete *slot;
    *slot = nullptr;
  }
  for (uint16_t type : kControlTypes) {
    QBControl** slot = control_slot(type);
    delete *slot;
    *slot = nullptr;
  }
  delete QBtemplatecard;
  QBtemplatecard = nullptr;
  delete QBtemplategroup;
  QBtemplategroup = nullptr;
  delete QBtemplatestack;
  QBtemplatestack = nullptr;
}

bool templates_renew(uint16_t type) {
  switch (type) {
    case QB_TYPE_STACK: return renew(QBtemplatestack);
    case QB_TYPE_CARD: return renew(QBtemplatecard);
    case QB_TYPE_GROUP: return renew(QBtemplategroup);
    case QB_TYPE_AUDIOCLIP:
    case QB_TYPE_VIDEOCLIP: return renew_clip(type);
    default: return renew_control(type);
  }
}

// The caller borrows the object. Null comes back for a type without a template and for a slot that
// is still empty.
QBObject* templates_of(uint16_t type) {
  switch (type) {
    case QB_TYPE_STACK: return QBtemplatestack;
    case QB_TYPE_CARD: return QBtemplatecard;
    case QB_TYPE_GROUP:
    case kBackground: return QBtemplategroup;
    case kMenu: return QBtemplatebutton;
    case QB_TYPE_AUDIOCLIP:
    case QB_TYPE_VIDEOCLIP: return *clip_slot(type);
    default: {
      QBControl** slot = control_slot(type);
      return slot != nullptr ? *slot : nullptr;
    }
  }
}
