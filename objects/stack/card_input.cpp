#include "objects/control/control.h"
#include "objects/stack/card.h"

void QBCard::setFocus(QBObject* object) {
  if (children_ == nullptr) return;
  if (focused_child_ != nullptr && childControl(focused_child_) != object) {
    QBObject* old = childControl(focused_child_);
    focused_child_ = nullptr;
    if (old != nullptr) old->focusOut();
  }
  // A focusOut handler may have focused a child itself, or emptied the card.
  if (focused_child_ != nullptr || children_ == nullptr) return;
  QBObjref* ref = children_;
  do {
    auto* control = dynamic_cast<QBControl*>(childControl(ref));
    if (control != nullptr && control->claimFocus(object)) {
      focused_child_ = ref;
      control->focusIn();
      return;
    }
    ref = qb_next(ref);
  } while (ref != children_);
}
