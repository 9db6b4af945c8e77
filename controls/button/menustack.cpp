/*
 * Builds a menu out of a stack with one card, then answers which item is chosen and moves focus
 * and arming among its items. No state is kept here: the functions read the current card, its ring
 * of children and the armed and focused marks. A card whose first child is a field is a list menu;
 * otherwise the buttons are walked in ring order by each_item. A choice runs from menu_choice or
 * menu_key_choice into choice_of, and the caller owns the text that comes back.
 */
#include "controls/button/menustack.h"

#include <cstdio>
#include <cstring>

#include "controls/button/button.h"
#include "controls/field/field.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "objects/base/object_properties.h"
#include "objects/base/objref.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {


// The item buttons of the menu's card in layer order.
template <class Visit>
void each_item(QBStack& stack, Visit visit) {
  QBCard* card = stack.getCurrentCard();
  if (card == nullptr || card->getChildren() == nullptr) return;
  QBObjref* ref = card->getChildren();
  do {
    // The next link is read before the visit, so the step forward does not depend on what the
    // visitor does to this child.
    QBObjref* next = qb_next(ref);
    if (auto* item = dynamic_cast<QBButton*>(ref->getControl())) {
      // A visitor ends the walk by returning false, which is how the searches below stop at their
      // first match. Children that are not buttons are passed over and so never counted.
      if (!visit(*item)) return;
    }
    ref = next;
  } while (ref != card->getChildren());
}

}  // namespace

QBField* menu_list(QBStack& stack) {
  QBCard* card = stack.getCurrentCard();
  QBObjref* first = card != nullptr ? card->getChildren() : nullptr;
  return first != nullptr ? dynamic_cast<QBField*>(first->getControl()) : nullptr;
}

// A list wins over everything, then the first armed button in ring order, then whatever control
// has the card's focus, which need not be a button.
QBControl* menu_chosen_item(QBStack& stack) {
  if (QBField* list = menu_list(stack)) return list;
  QBControl* armed = nullptr;
  each_item(stack, [&armed](QBButton& item) {
    if ((item.getState() & QB_BSTATE_ARMED) == 0) return true;
    armed = &item;
    return false;
  });
  if (armed != nullptr) return armed;
  QBCard* card = stack.getCurrentCard();
  QBObjref* focused = card != nullptr ? card->getFocusedChild() : nullptr;
  return focused != nullptr ? dynamic_cast<QBControl*>(focused->getControl()) : nullptr;
}

namespace {

// Both results are cleared first, so each early return means no choice. The text is a fresh copy
// that the caller must free.
void choice_of(QBStack& stack, QBControl* control, char*& text, uint32_t& number) {
  text = nullptr;
  number = 0;
  if (control == nullptr) return;
  if (auto* list = dynamic_cast<QBField*>(control)) {
    // The hilited line; with none there is no choice.
    const uint32_t line = list->getFirstHilitedLine();
    QBExecPoint ep;
    if (line == 0 || !list->getLineText(line, ep)) return;
    text = util_clone_text(ep.getString());
    // The number follows only a successful copy, so a list never answers a line number with a null
    // text.
    if (text != nullptr) number = line;
    return;
  }
  auto* item = dynamic_cast<QBButton*>(control);
  // A cascade item in menu style only leads to another menu, so it is no choice itself.
  if (item != nullptr && item->getMenuMode() == QB_MENU_CASCADE && item->style() == QB_BSTYLE_MENU) return;
  if (item != nullptr && (item->getFlags() & QB_FLAG_DISABLED) != 0) return;
  const char* shown = item != nullptr ? (item->getLabel() != nullptr ? item->getLabel() : item->getName()) : nullptr;
  // A control that is not a button answers its label through the property and keeps the number 0.
  if (item == nullptr) {
    QBExecPoint ep;
    if (control->getProperty(0, QB_P_LABEL, ep, QBString(), false) == QBEvalStatus::kOk) {
      text = util_clone_text(ep.getString());
    }
  } else {
    text = util_clone_cstring(shown != nullptr ? shown : "");
  }
  number = item != nullptr ? menu_item_number(stack, item) : 0;
}

}  // namespace

// Messages are turned off before anything else changes. Equal lower and upper limits then pin the
// stack to the given size.
bool menu_build_stack(QBStack& stack, QBListNode* controls, uint16_t width, uint16_t height) {
  stack.allowMessages(false);
  stack.setFlag(false, QB_STACK_RESIZABLE);
  QBRectangle r = stack.getRect();
  r.width = width;
  r.height = height;
  stack.setRect(r);
  stack.setSizeLimits(width, height, width, height);
  bool ok = true;
  QBCard* card = QBtemplatecard != nullptr ? new QBCard(*QBtemplatecard, ok) : new QBCard;
  // A template copy that failed part way is dropped and treated like having no card at all.
  if (card != nullptr && !ok) {
    delete card;
    card = nullptr;
  }
  if (card != nullptr) {
    card->setId(stack.newObjectId());
    stack.appendCard(card);
    stack.setCurrentCard(card);
    card->allowMessages(false);
    card->setFlag(true, QB_FLAG_SHOW_BORDER);
    // The kind of the first control must be read here, because the loop below empties the ring.
    const auto* first_object = dynamic_cast<QBObject*>(controls);
    const bool field_first = first_object != nullptr && first_object->getType() == QB_TYPE_FIELD;
    if ((field_first && QBlookandfeel != QB_LOOK_MOTIF) || QBlookandfeel == QB_LOOK_APPEARANCE_MANAGER ||
        QBlookandfeel == QB_LOOK_MACINTOSH) {
      card->setPropertyText(QB_P_BORDER_WIDTH, QBString("1", 1));
      card->setFlag(false, QB_FLAG_THREE_D);
    }
    card->setRect(width, height);
  }
  // Every control goes to the stack, and on the card when there is one.
  while (controls != nullptr) {
    QBListNode* first = controls;
    // Taking the first node out moves the head on, and the loop ends when the ring is empty.
    // Without a card the stack still receives the controls, so none is left without an owner.
    first->removeFrom(controls);
    auto* control = static_cast<QBControl*>(first);
    control->setId(stack.newObjectId());
    control->allowMessages(false);
    stack.addControl(control);
    if (card != nullptr) card->addControl(control);
  }
  return card != nullptr;
}

int32_t menu_set_position(QBStack& stack, uint32_t n, int16_t fallback) {
  QBCard* card = stack.getCurrentCard();
  if (card == nullptr) return fallback;
  char digits[16];
  // The number is passed as an expression in digits; 16 bytes hold the ten digits of the largest
  // 32-bit value and the NUL.
  const int length = snprintf(digits, sizeof digits, "%u", n);
  QBControl* item =
      card->findChild(QB_FIND_EXPRESSION, QBString(digits, static_cast<uint32_t>(length > 0 ? length : 0)), QB_TYPE_BUTTON, 0);
  if (item == nullptr) return fallback;
  // An item at y 40 with height 20 answers 50.
  return item->getRect().y + item->getRect().height / 2;
}

void menu_choice(QBStack& stack, uint16_t button, char*& text, uint32_t& number) {
  // The choice is read before the card handles the release, so nothing that handling changes can
  // alter the answer.
  choice_of(stack, menu_chosen_item(stack), text, number);
  if (QBCard* card = stack.getCurrentCard()) card->mouseUp(button);
}

void menu_key_choice(QBStack& stack, const char* key_text, uint32_t key, char*& text, uint32_t& number) {
  QBCard* card = stack.getCurrentCard();
  QBObjref* focused = card != nullptr ? card->getFocusedChild() : nullptr;
  QBControl* control = focused != nullptr ? dynamic_cast<QBControl*>(focused->getControl()) : nullptr;
  // Keys prefer the focused control even when another item is armed, the reverse of the order in
  // menu_chosen_item.
  if (control == nullptr) control = menu_chosen_item(stack);
  choice_of(stack, control, text, number);
  if (card != nullptr) {
    card->keyDown(key_text, key);
    card->focusOut();
  }
}

// Searches depth first and returns the first match; key 0 matches nothing. Each cascade level puts
// its own name before the path found below it.
char* menu_accelerator_path(QBStack& stack, uint32_t key) {
  char* found = nullptr;
  each_item(stack, [&](QBButton& item) {
    if (item.getAcceleratorKey() == key && key != 0 && (item.getFlags() & QB_FLAG_DISABLED) == 0) {
      found = util_clone_cstring(item.getName() != nullptr ? item.getName() : "");
      return false;
    }
    QBStack* inner = item.getMenuMode() == QB_MENU_CASCADE ? item.getMenuStack() : nullptr;
    if (inner == nullptr) return true;
    char* path = menu_accelerator_path(*inner, key);
    if (path == nullptr) return true;
    const char* name = item.getName() != nullptr ? item.getName() : "";
    // Room for the name, the bar, the path and the NUL: "File" and "Save" need 4 + 1 + 4 + 1 = 10
    // bytes.
    const size_t length = strlen(name) + 1 + strlen(path) + 1;
    found = engine_alloc_array<char>(length);
    if (found != nullptr) snprintf(found, length, "%s|%s", name, path);
    engine_delete(path);
    return false;
  });
  return found;
}

void menu_focus_item(QBStack& stack, uint32_t n) {
  QBCard* card = stack.getCurrentCard();
  if (card == nullptr) return;
  if (QBField* list = menu_list(stack)) {
    card->setFocus(list);
    return;
  }
  uint32_t count = 0;
  QBButton* target = nullptr;
  each_item(stack, [&](QBButton& item) {
    ++count;
    // Items before n are only counted. If item n refuses the focus, the first later one that
    // accepts it is taken.
    if (count < n || !item.focusNext(true)) return true;
    target = &item;
    return false;
  });
  if (target == nullptr) return;
  card->setFocus(target);
  stack.scrollToFocus();
}

void menu_step_focus(QBStack& stack, bool forward) {
  QBCard* card = stack.getCurrentCard();
  if (card == nullptr || card->getChildren() == nullptr) return;
  QBObjref* start = card->getFocusedChild();
  // Without a focus the walk starts one place outside the ring's end, so the first step lands on
  // the first child going forward and on the last going back.
  QBObjref* ref = start != nullptr ? start : (forward ? qb_prev(card->getChildren()) : card->getChildren());
  // One full turn is the limit, so a menu where no item accepts the focus ends with nothing
  // changed.
  const uint64_t count = qb_ring_length(card->getChildren());
  for (uint64_t i = 0; i < count; ++i) {
    ref = forward ? qb_next(ref) : qb_prev(ref);
    auto* item = dynamic_cast<QBButton*>(ref->getControl());
    if (item != nullptr && item->focusNext(false)) {
      card->setFocus(item);
      stack.scrollToFocus();
      return;
    }
  }
}

void menu_track(QBStack& stack, int16_t x, int16_t y) {
  // A list is tracked by its card: the scrollbar and the lines find the pointer.
  if (menu_list(stack) != nullptr) {
    stack.mouseMove(x, y);
    return;
  }
  int16_t to_x = x;
  int16_t to_y = y;
  stack.menuMoveOver(x, y, to_x, to_y);
  each_item(stack, [to_x, to_y](QBButton& item) {
    // Each item hears the move, not just the one under the pointer, so that the item left behind
    // can react too.
    item.mouseMove(to_x, to_y);
    return true;
  });
}

QBButton* menu_find_mnemonic(QBStack& stack, unsigned char key) {
  return dynamic_cast<QBButton*>(stack.findMnemonic(key));
}

// Items are compared by address and counted as in menu_focus_item, so a number from here can be
// passed there.
uint32_t menu_item_number(QBStack& stack, const QBButton* item) {
  uint32_t count = 0;
  uint32_t number = 0;
  each_item(stack, [&](QBButton& each) {
    ++count;
    if (&each != item) return true;
    number = count;
    return false;
  });
  return number;
}
