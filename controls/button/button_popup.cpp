// What the object base's popup menus ask of the menu stacks: their items are buttons
// on the menu's one card, so the button layer answers for them.
#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "controls/button/menustack.h"
#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/graphics/geometry.h"
#include "expressions/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/base/objref.h"
#include "objects/base/popup_menu.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

// The cascade item of the menu that the pointer is over (it is armed), or null.
QBButton* armed_cascade(QBStack& menu) {
  QBCard* card = menu.getCurrentCard();
  if (card == nullptr || card->getChildren() == nullptr) return nullptr;
  QBObjref* ref = card->getChildren();
  do {
    auto* item = dynamic_cast<QBButton*>(ref->getControl());
    if (item != nullptr && (item->getState() & QB_BSTATE_ARMED) != 0 && item->getMenuMode() == QB_MENU_CASCADE &&
        item->style() == QB_BSTYLE_MENU) {
      return item;
    }
    ref = qb_next(ref);
  } while (ref != card->getChildren());
  return nullptr;
}

// The topmost control of the menu's card at (x, y) of its window, or null.
QBControl* control_at(QBStack& menu, int16_t x, int16_t y) {
  QBCard* card = menu.getCurrentCard();
  if (card == nullptr || card->getChildren() == nullptr) return nullptr;
  const QBRectangle spot{x, y, 1, 1};
  QBObjref* ref = card->getChildren();
  do {
    ref = qb_prev(ref);
    auto* control = dynamic_cast<QBControl*>(ref->getControl());
    if (control != nullptr && control->isVisible() && control->hitTest(spot)) return control;
  } while (ref != card->getChildren());
  return nullptr;
}

class ButtonPopupMenus final : public QBPopupMenus {
 public:
  void grab(QBObject* owner) override {
    tracked_ = nullptr;
    auto* stack = dynamic_cast<QBStack*>(owner->getType() == QB_TYPE_STACK ? owner : owner->getStack());
    if (QBscreen != nullptr && stack != nullptr && stack->getWindow() != nullptr) QBscreen->grabPointer(stack->getWindow());
  }
  void release() override {
    if (QBscreen != nullptr) QBscreen->ungrabPointer();
  }
  void track(QBObject* menu, int16_t x, int16_t y) override {
    auto* stack = dynamic_cast<QBStack*>(menu);
    if (stack == nullptr) return;
    tracked_ = menu;
    x_ = x;
    y_ = y;
    menu_track(*stack, x, y);
  }
  bool press(QBObject* menu, int16_t x, int16_t y, uint16_t button) override {
    auto* stack = dynamic_cast<QBStack*>(menu);
    if (stack == nullptr) return false;
    const QBRectangle card{0, 0, stack->getRect().width, stack->getRect().height};
    if (util_point_in_rect(card, static_cast<int16_t>(x - 1), static_cast<int16_t>(y - 1))) {
      stack->mouseDown(button);
      return true;
    }
    // The cascades open from the menu, each in a window of its own.
    const QBRectangle& from = stack->getRect();
    for (QBButton* item = armed_cascade(*stack); item != nullptr;) {
      QBStack* inner = item->getMenuStack();
      if (inner == nullptr || !inner->isOpen()) break;
      const QBRectangle& to = inner->getRect();
      const auto ix = static_cast<int16_t>(x + from.x - to.x - 1);
      const auto iy = static_cast<int16_t>(y + from.y - to.y - 1);
      if (util_point_in_rect(QBRectangle{0, 0, to.width, to.height}, ix, iy)) return true;
      item = armed_cascade(*inner);
    }
    return false;
  }
  QBObject* cascadeUnderPointer(QBObject* menu) override {
    auto* stack = dynamic_cast<QBStack*>(menu);
    return stack != nullptr ? armed_cascade(*stack) : nullptr;
  }
  QBObject* chosenItem(QBObject* menu) override {
    auto* stack = dynamic_cast<QBStack*>(menu);
    if (stack == nullptr) return nullptr;
    // The control under the pointer, else the armed or focused item.
    QBControl* under = menu == tracked_ ? control_at(*stack, x_, y_) : nullptr;
    return under != nullptr ? under : menu_chosen_item(*stack);
  }
  void deliverChoice(QBObject* menu, QBObject* item, uint16_t button) override {
    // The card hands the release to the item under the pointer.
    auto* stack = dynamic_cast<QBStack*>(menu);
    QBObject* to = item != nullptr ? item : (stack != nullptr ? stack->getCurrentCard() : nullptr);
    if (to == nullptr) return;
    char digits[8];
    const int n = snprintf(digits, sizeof digits, "%u", unsigned{button});
    to->sendMessageWithString("mouseUp"_qb, QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0)));
  }
  void keyChoice(QBObject* menu, const char* text, uint32_t key) override {
    auto* stack = dynamic_cast<QBStack*>(menu);
    if (stack == nullptr) return;
    char* chosen = nullptr;
    uint32_t number = 0;
    menu_key_choice(*stack, text, key, chosen, number);
    engine_delete(chosen);
  }
  QBObject* findMnemonic(QBObject* menu, unsigned char key) override {
    auto* stack = dynamic_cast<QBStack*>(menu);
    return stack != nullptr ? menu_find_mnemonic(*stack, key) : nullptr;
  }
  void activate(QBObject* item, uint32_t key) override {
    if (auto* button = dynamic_cast<QBButton*>(item)) button->activate(false, key);
  }
  void buildMenu(QBObject* button) override {
    if (auto* b = dynamic_cast<QBButton*>(button)) b->findMenu();
  }
  void popUpButton(QBObject* button) override {
    auto* b = dynamic_cast<QBButton*>(button);
    if (b == nullptr) return;
    b->setPopUp();
    if (b->findMenu()) b->openMenu(true);
  }
  int32_t stillDistance() override { return QBdoubledelta; }
  uint16_t repeatRate() override { return QBrepeatrate; }

 private:
  // Where the pointer was last seen over a menu (compared by address only).
  const QBObject* tracked_ = nullptr;
  int16_t x_ = 0;
  int16_t y_ = 0;
};

ButtonPopupMenus popup_menus;

}  // namespace

void QBButton::connectPopupMenus() { QBpopupmenus = &popup_menus; }
