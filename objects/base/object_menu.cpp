// Popup-menu tracking of the object base: opening a stack as the object's menu, the
// pointer and the keys while it is open, and closing it.
#include "core/base/qbstring.h"
#include "core/display/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/base/popup_menu.h"

// Runs one popup menu at a time on behalf of the object that opened it, with the open menu and its
// opener kept in shared globals. openMenu fills them and marks the object's state; the pointer and
// key functions do nothing unless that mark and the menu are both there. They translate positions
// into the menu's coordinates, ask QBpopupmenus what was hit, and close the menu before they
// deliver a choice. Closing and messages can destroy objects, so handles taken beforehand tell
// which ones are still there.
QBPopupMenus* QBpopupmenus = nullptr;
QBObject* QBmenuobject = nullptr;
QBObject* QBmenubutton = nullptr;
QBObject* QBmenuowner = nullptr;
uint8_t QBmenudepth = 0;
int16_t QBmenuopenx = 0;
int16_t QBmenuopeny = 0;

void reset_popup_menu_globals() {
  QBmenuobject = nullptr;
  QBmenubutton = nullptr;
  QBmenuowner = nullptr;
  QBmenudepth = 0;
  QBmenuopenx = 0;
  QBmenuopeny = 0;
}

namespace {

constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyEnter = 0xFF8D;
constexpr uint32_t kKeyEscape = 0xFF1B;

// The menu stack's state bit that tells its focusOut the menu closed by choice.
constexpr uint32_t kMenuFocused = 0x10;

// Both tests count: closeMenu clears the state bit early and QBmenuobject last, so events arriving
// during a close are no longer tracked.
bool tracking(const QBObject& object) {
  return (object.getState() & QB_STATE_MENU_OPEN) != 0 && QBmenuobject != nullptr;
}

}  // namespace

bool QBObject::openMenu(QBObject* menu) {
  if (QBmenuobject != nullptr || menu == nullptr) return false;
  QBmenuobject = menu;
  if (QBpopupmenus != nullptr) QBpopupmenus->grab(this);
  state_ |= QB_STATE_MENU_OPEN;
  QBmenuowner = this;
  ++QBmenudepth;
  QBmenubutton = this;
  // mouseUp measures from this point to tell the opening click from a choice.
  QBmenuopenx = QBmousex;
  QBmenuopeny = QBmousey;
  return true;
}

void QBObject::closeMenu(bool first, bool second) {
  (void)second;
  if ((state_ & QB_STATE_MENU_OPEN) == 0) return;
  if (QBpopupmenus != nullptr) QBpopupmenus->release();
  // Cleared before anything below can call back, so a nested closeMenu on this object returns at
  // the test above.
  state_ &= ~uint32_t{QB_STATE_MENU_OPEN};
  if (QBmenuowner == this) QBmenuowner = nullptr;
  QBObjectHandle self(this);
  redraw(rect_, false);
  // Kept in a local because a nested closeMenu on the cascade clears QBmenuobject.
  QBObject* menu = QBmenuobject;
  if (menu != nullptr) {
    QBObjectHandle held(menu);
    // A recorded press suppresses focusOut, as does a caller that passes false for first.
    if (first && (state_ & QB_STATE_MENU_PRESS) == 0) {
      menu->setState(true, kMenuFocused);
      menu->focusOut();
    }
    QBObject* cascade = held.get() != nullptr && QBpopupmenus != nullptr ? QBpopupmenus->cascadeUnderPointer(menu) : nullptr;
    if (cascade != nullptr) cascade->closeMenu(first, second);
    if (held.get() != nullptr) menu->close();
  }
  if (QBmenudepth > 0) --QBmenudepth;
  QBmenuobject = nullptr;
  if (QBmenubutton == this || self.get() == nullptr) QBmenubutton = nullptr;
}

bool QBObject::mouseMove(int16_t x, int16_t y) {
  if (!tracking(*this)) return false;
  // Pointer positions are relative to this object's stack: with the stack at 100 and the menu at
  // 250, x 170 becomes 170 + 100 - 250 = 20.
  const QBRectangle& to = QBmenuobject->getRect();
  const QBObject* stack = getStack();
  const QBRectangle from = stack != nullptr ? stack->getRect() : QBRectangle{};
  if (QBpopupmenus != nullptr) {
    QBpopupmenus->track(QBmenuobject, static_cast<int16_t>(x + from.x - to.x), static_cast<int16_t>(y + from.y - to.y));
  }
  return true;
}

bool QBObject::mouseDown(uint16_t button) {
  if (!tracking(*this)) return false;
  const int16_t x = QBmousex;
  const int16_t y = QBmousey;
  const QBRectangle& to = QBmenuobject->getRect();
  const QBObject* stack = getStack();
  const QBRectangle from = stack != nullptr ? stack->getRect() : QBRectangle{};
  const auto mx = static_cast<int16_t>(x + from.x - to.x);
  const auto my = static_cast<int16_t>(y + from.y - to.y);
  if (QBpopupmenus != nullptr && QBpopupmenus->press(QBmenuobject, mx, my, button)) {
    state_ |= QB_STATE_MENU_PRESS;
    return true;
  }
  // A press outside the menu and its cascades closes it and goes on as usual.
  closeMenu(false, true);
  state_ &= ~uint32_t{QB_STATE_MENU_PRESS};
  return false;
}

bool QBObject::mouseUp(uint16_t button) {
  if (!tracking(*this)) return false;
  // With a distance of 4 and an opening at 50, releases from 47 to 53 on both axes keep the menu
  // open. A distance of 0 matches nothing.
  const int32_t still = QBpopupmenus != nullptr ? QBpopupmenus->stillDistance() : 0;
  const int32_t dx = int32_t{QBmousex} - QBmenuopenx;
  const int32_t dy = int32_t{QBmousey} - QBmenuopeny;
  // The release of the press that opened the menu keeps it open.
  if (dx < still && dx > -still && dy < still && dy > -still) return true;
  // Must go before closeMenu(true, true), which would otherwise skip the menu's focusOut.
  state_ &= ~uint32_t{QB_STATE_MENU_PRESS};
  QBObject* menu = QBmenuobject;
  QBObject* cascade = QBpopupmenus != nullptr ? QBpopupmenus->cascadeUnderPointer(menu) : nullptr;
  if (cascade != nullptr) {
    QBObjectHandle held(cascade);
    cascade->mouseUp(button);
    // The cascade's mouseUp may already have closed this menu.
    if ((state_ & QB_STATE_MENU_OPEN) != 0) closeMenu(true, true);
    return true;
  }
  // The item is read while the menu still shows it.
  QBObject* item = QBpopupmenus != nullptr ? QBpopupmenus->chosenItem(menu) : nullptr;
  // The close can destroy the menu or the item; a lost menu gets no choice, a lost item is passed
  // as null.
  QBObjectHandle held_menu(menu);
  QBObjectHandle held_item(item);
  closeMenu(true, true);
  if (QBpopupmenus != nullptr && held_menu.get() != nullptr) QBpopupmenus->deliverChoice(menu, held_item.get(), button);
  return true;
}

bool popup_menu_key(QBObject& object, const char* text, uint32_t key) {
  if (!tracking(object)) return false;
  QBObject* menu = QBmenuobject;
  if (key == kKeyEscape) {
    object.closeMenu(true, true);
    return true;
  }
  QBObjectHandle self(&object);
  QBObjectHandle held(menu);
  if (key == kKeySpace || key == kKeyReturn || key == kKeyEnter) {
    object.closeMenu(false, true);
    if (QBpopupmenus != nullptr && held.get() != nullptr) QBpopupmenus->keyChoice(menu, text, key);
    if (self.get() != nullptr) object.sendMessageWithString("mouseUp"_qb, "1"_qb);
    return true;
  }
  // Only the first byte is matched, taken as unsigned so that bytes above 127 do not turn
  // negative. A key without a match returns false and leaves the menu open.
  QBObject* item = QBpopupmenus != nullptr && text != nullptr && text[0] != '\0'
                       ? QBpopupmenus->findMnemonic(menu, static_cast<unsigned char>(text[0]))
                       : nullptr;
  if (item == nullptr) return false;
  QBObjectHandle held_item(item);
  object.closeMenu(false, true);
  if (held.get() != nullptr) QBpopupmenus->keyChoice(menu, text, key);
  if (held_item.get() != nullptr) QBpopupmenus->activate(item, static_cast<unsigned char>(text[0]));
  if (self.get() != nullptr) object.sendMessageWithString("mouseUp"_qb, "1"_qb);
  return true;
}
