// Popup-menu tracking of any object: the object opens a stack as its menu and, until
// the menu closes, takes the pointer and the keys for it. The menu stacks' items are
// the buttons' business, which lie above this layer: they install QBPopupMenus in
// QBpopupmenus (without it a menu is opened and closed but chooses nothing).
#pragma once

#include <cstdint>

class QBObject;

class QBPopupMenus {
 public:
  QBPopupMenus() = default;
  QBPopupMenus(const QBPopupMenus&) = delete;
  QBPopupMenus& operator=(const QBPopupMenus&) = delete;
  virtual ~QBPopupMenus() = default;

  // The pointer is taken for the window of the object's stack, and given back.
  virtual void grab(QBObject* owner) = 0;
  virtual void release() = 0;
  // The pointer at (x, y) of the menu's window: the item under it arms.
  virtual void track(QBObject* menu, int16_t x, int16_t y) = 0;
  // Whether (x, y) of the menu's window lies in the menu's card or in one of the
  // cascades open from it; the press goes to the menu's card when it does.
  virtual bool press(QBObject* menu, int16_t x, int16_t y, uint16_t button) = 0;
  // The cascade button of the menu's card under the pointer, or null.
  virtual QBObject* cascadeUnderPointer(QBObject* menu) = 0;
  // The item the pointer (or the focus) chose, before the menu closes: null without one.
  virtual QBObject* chosenItem(QBObject* menu) = 0;
  // The chosen item (or the card without one) gets its release.
  virtual void deliverChoice(QBObject* menu, QBObject* item, uint16_t button) = 0;
  // The menu's focused item takes the key, and the card lets go of the focus.
  virtual void keyChoice(QBObject* menu, const char* text, uint32_t key) = 0;
  // The item whose mnemonic is the key, or null; activating it as by the keyboard.
  virtual QBObject* findMnemonic(QBObject* menu, unsigned char key) = 0;
  virtual void activate(QBObject* item, uint32_t key) = 0;
  // The button's menu is built from its text when it is not yet.
  virtual void buildMenu(QBObject* button) = 0;
  // The button's own menu opens as a popup menu (its menu mode becomes popup).
  virtual void popUpButton(QBObject* button) = 0;
  // How far (pixels, both ways) the pointer may move between the press that opened
  // a menu and its release before the release chooses (doubleClickDelta).
  virtual int32_t stillDistance() = 0;
  // The milliseconds between the steps of a menu that scrolls while the pointer
  // rests on a scroll zone (repeatRate).
  virtual uint16_t repeatRate() = 0;
};

extern QBPopupMenus* QBpopupmenus;  // borrowed from the buttons; null until installed
// The menu stack being tracked and the object that opened it (the menuObject
// function); both null while no popup menu is open.
extern QBObject* QBmenuobject;
extern QBObject* QBmenubutton;
// Borrowed: the object whose menu is open (a popup menu it tracks, or a button's
// own menu); while set it receives every window event but mouseLeave, from whatever
// window. Null while no menu is open.
extern QBObject* QBmenuowner;
// Menus open now (popup menus and the buttons' own); the pointer position, in the
// opener's window, when the last one opened.
extern uint8_t QBmenudepth;
extern int16_t QBmenuopenx;
extern int16_t QBmenuopeny;

// A key while the object has a popup menu open: Escape closes it, Space, Return and
// Enter choose the focused item, a mnemonic its item; the object then gets "mouseUp".
// False when the object has no menu open or the key is none of these.
bool popup_menu_key(QBObject& object, const char* text, uint32_t key);

// Puts the tracking state back as at start-up (the services stay installed).
void reset_popup_menu_globals();
