// The dispatcher's window-event entry points: what the user does to a window reaches
// the stack that shows in it, as the click and type commands make it reach them.
#include "core/display/globals.h"
#include "core/display/modifiers.h"
#include "core/display/window_events.h"
#include "core/base/qbstring.h"
#include "core/script/messagetarget.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/base/popup_menu.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/image_services.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

// While a menu is open its owner takes the pointer from every window: a point of
// another stack's window is moved into the owner's window (a platform that grabs
// the pointer already reports it there).
void to_owner_window(QBDrawable* window, int16_t& x, int16_t& y) {
  QBStack* from = QBstacks.findByWindow(window);
  QBObject* to = QBmenuowner->getStack();
  // Without a stack on either side, or within the owner's own window, the point stays as it came.
  if (from == nullptr || to == nullptr || from == to) return;
  // Adding the one origin gives a screen point, taking off the other makes it relative to the
  // owner. From a stack at 100,50 to an owner at 300,80 the point 10,20 becomes -190,-10; negative
  // values are normal here.
  x = static_cast<int16_t>(x + from->getRect().x - to->getRect().x);
  y = static_cast<int16_t>(y + from->getRect().y - to->getRect().y);
}

// Pointer and key events go to QBmenuowner first while a menu is open; otherwise QBstacks finds
// the stack of the window. Presses carry no position: mouseMove records it in QBmousex and
// QBmousey, and mouseDown copies it from there. So a move has to arrive before the press it
// belongs to.
class QBStackWindowEvents final : public QBWindowEvents {
 public:
  void mouseMove(QBDrawable* window, int16_t x, int16_t y) override {
    // This branch returns before QBmousestack is looked at, so no stack is entered or left while
    // the menu is open.
    if (QBmenuowner != nullptr) {
      to_owner_window(window, x, y);
      QBmousex = x;
      QBmousey = y;
      QBmenuowner->mouseMove(x, y);
      return;
    }
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return;
    QBmousex = x;
    QBmousey = y;
    // Leaving the old stack or entering this one may delete this one, so the handle is asked after
    // each of the two calls.
    QBObjectHandle held(stack);
    if (QBmousestack != stack) {
      if (QBmousestack != nullptr) QBmousestack->mouseLeave();
      if (held.get() == nullptr) return;
      // Set before enterWindow, so that whatever runs from there already finds this stack under
      // the pointer.
      QBmousestack = stack;
      stack->enterWindow();
      if (held.get() == nullptr) return;
    }
    stack->mouseMove(x, y);
  }

  void mouseLeave(QBDrawable* window) override {
    QBStack* stack = QBstacks.findByWindow(window);
    // A leave that arrives after the pointer has entered another stack is dropped: mouseMove has
    // already sent this one its mouseLeave.
    if (stack != nullptr && QBmousestack == stack) stack->mouseLeave();
  }

  void mouseDown(QBDrawable* window, uint16_t button, bool twice) override {
    if (QBmenuowner != nullptr) {
      // With a menu open the recorded point is already in the owner's window, as mouseMove
      // converted it.
      QBclickx = QBmousex;
      QBclicky = QBmousey;
      if (twice) {
        QBmenuowner->doubleDown(button);
      } else {
        QBmenuowner->mouseDown(button);
      }
      return;
    }
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return;
    // Stored before the stack is called, so its handlers see the point of this press. A press in a
    // window without a stack leaves the last click point alone.
    QBclickx = QBmousex;
    QBclicky = QBmousey;
    if (twice) {
      stack->doubleDown(button);
    } else {
      stack->mouseDown(button);
    }
  }

  // A release does not touch QBclickx and QBclicky, which still hold the point of the press.
  void mouseUp(QBDrawable* window, uint16_t button, bool twice) override {
    if (QBmenuowner != nullptr) {
      if (twice) {
        QBmenuowner->doubleUp(button);
      } else {
        QBmenuowner->mouseUp(button);
      }
      return;
    }
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return;
    if (twice) {
      stack->doubleUp(button);
    } else {
      stack->mouseUp(button);
    }
  }

  bool keyDown(QBDrawable* window, const char* text, uint32_t key) override {
    // The owner's answer is final: a key it does not take is not offered to accelerators or
    // mnemonics.
    if (QBmenuowner != nullptr) return QBmenuowner->keyDown(text, key);
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack != nullptr) {
      // Accelerators come before the stack's own keys, so a key that is one never reaches
      // stack->keyDown.
      if (QBstacks.handleAccelerator(key)) return true;
      if (stack->keyDown(text, key)) return true;
    }
    // Alt with a key no stack took presses the button of that mnemonic in the open
    // stacks, the front one first.
    if ((QBmodifierstate & QB_MOD_ALT) == 0 || text == nullptr || text[0] == '\0') return false;
    // Only the first byte of the text is matched. The cast keeps bytes above 127 from turning
    // negative where char is signed.
    QBShortcutTarget* button = QBstacks.findMnemonic(static_cast<uint8_t>(text[0]));
    if (button == nullptr) return false;
    button->activateShortcut(true, key);
    return true;
  }

  void keyUp(QBDrawable* window, const char* text, uint32_t key) override {
    if (QBmenuowner != nullptr) {
      QBmenuowner->keyUp(text, key);
      return;
    }
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack != nullptr) stack->keyUp(text, key);
  }

  // Unlike pointer and key events, focus goes to the window's own stack even while a menu is open.
  void focus(QBDrawable* window, bool gained) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return;
    if (gained) {
      stack->focusIn();
    } else {
      stack->focusOut();
    }
  }

  void moved(QBDrawable* window) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack != nullptr) stack->windowMoved();
  }

  void iconified(QBDrawable* window, bool iconic) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return;
    if (iconic) {
      stack->iconify();
    } else {
      stack->uniconify();
    }
  }

  // "closeStackRequest" may keep the stack open by not passing it.
  void closeRequest(QBDrawable* window) override {
    QBStack* stack = QBstacks.findByWindow(window);
    // Without a current card there is nothing to send the message to, and the request is dropped
    // with the window left open.
    if (stack == nullptr || stack->getCurrentCard() == nullptr) return;
    // The handler may delete the stack, so the handle is checked before close is called on it.
    QBObjectHandle held(stack);
    const QBMessageStatus status = stack->getCurrentCard()->sendMessage("closeStackRequest"_qb, nullptr, true, false);
    if (held.get() == nullptr) return;
    if (status == QBMessageStatus::kNotHandled || status == QBMessageStatus::kPassed) stack->close();
  }

  // False means no stack shows in the window, and limits is then left as the caller had it.
  bool sizeLimits(QBDrawable* window, QBSizeLimits& limits) override {
    const QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return false;
    limits.min_width = stack->getMinWidth();
    limits.min_height = stack->getMinHeight();
    limits.max_width = stack->getMaxWidth();
    limits.max_height = stack->getMaxHeight();
    return true;
  }

  char* clipboardText() override { return QBclipboard.getText(); }

  QBImageBuffer* clipboardImage() override {
    // The cast gives null both for no image and for an object that is no control; either way the
    // caller gets null, as it does when no image services are installed.
    auto* image = dynamic_cast<QBControl*>(QBclipboard.getImage());
    return image != nullptr && QBimageservices != nullptr ? QBimageservices->copyPixels(image) : nullptr;
  }

  void clipboardLost() override { QBclipboard.clear(); }

  bool canAbort() override {
    // With no default stack nothing can forbid an abort; otherwise only that stack's flag does,
    // whichever window has the focus.
    return QBdefaultstack == nullptr || (QBdefaultstack->getFlags() & QB_STACK_CANT_ABORT) == 0;
  }
};

}  // namespace

void dispatch_connect_window_events() {
  // Static because QBwindowevents keeps its address after this function returns; a second call
  // installs the same object again.
  static QBStackWindowEvents events;
  QBwindowevents = &events;
}
