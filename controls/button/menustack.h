// What a stack does as a menu: made from a ring of item controls on one card, the
// chosen item over an option button, the item chosen by the mouse or the keys, the
// accelerator path through cascades, and the items' focus and arming as the pointer
// and the keys move over them. The stack layer below knows no buttons, so these live
// with the button menus.
#pragma once

#include <cstdint>

class QBButton;
class QBControl;
class QBField;
class QBListNode;
class QBStack;

// The stack becomes a menu of the controls (a ring it takes over: each gets an id of
// the stack and goes on its one card), width by height, deaf to messages. False when
// memory ran out: the stack then owns what it took.
bool menu_build_stack(QBStack& stack, QBListNode* controls, uint16_t width, uint16_t height);
// The list of a list menu (a combo box's, or an option menu's in "Windows 95"), or
// null for a menu of items.
QBField* menu_list(QBStack& stack);
// The offset from the menu's top of the middle of item n (the default without one).
int32_t menu_set_position(QBStack& stack, uint32_t n, int16_t fallback);
// The item under the pointer, else the focused one (null without one); menu_choice
// answers its label (or name) as an owned
// text, and its number among the menu's items. Nothing (null, 0) without an item.
QBControl* menu_chosen_item(QBStack& stack);
void menu_choice(QBStack& stack, uint16_t button, char*& text, uint32_t& number);
void menu_key_choice(QBStack& stack, const char* key_text, uint32_t key, char*& text, uint32_t& number);
// The names of the cascade items and of the enabled item whose accelerator is the key,
// joined by "|", as an owned text; null when no item has it.
char* menu_accelerator_path(QBStack& stack, uint32_t key);
// The focus goes to item n (from 1) of the menu, or to the next (previous) item that
// can take it; the item arms.
void menu_focus_item(QBStack& stack, uint32_t n);
void menu_step_focus(QBStack& stack, bool forward);
// The pointer at (x, y) in the menu's window: the item under it arms, the others
// disarm.
void menu_track(QBStack& stack, int16_t x, int16_t y);
// The item whose mnemonic letter is the key, or null.
QBButton* menu_find_mnemonic(QBStack& stack, unsigned char key);
// The number of the item among the menu's items (0 when it is none of them).
uint32_t menu_item_number(QBStack& stack, const QBButton* item);
