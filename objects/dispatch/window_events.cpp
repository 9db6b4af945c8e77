// The dispatcher's window-event entry points: what the user does to a window reaches
// the stack that shows in it, as the click and type commands make it reach them.
#include "core/display/globals.h"
#include "core/display/window_events.h"
#include "core/base/qbstring.h"
#include "core/script/messagetarget.h"
#include "objects/base/objecthandle.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

class QBStackWindowEvents final : public QBWindowEvents {
 public:
  void mouseMove(QBDrawable* window, int16_t x, int16_t y) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return;
    QBmousex = x;
    QBmousey = y;
    QBObjectHandle held(stack);
    if (QBmousestack != stack) {
      if (QBmousestack != nullptr) QBmousestack->mouseLeave();
      if (held.get() == nullptr) return;
      QBmousestack = stack;
      stack->enterWindow();
      if (held.get() == nullptr) return;
    }
    stack->mouseMove(x, y);
  }

  void mouseLeave(QBDrawable* window) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack != nullptr && QBmousestack == stack) stack->mouseLeave();
  }

  void mouseDown(QBDrawable* window, uint16_t button, bool twice) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return;
    QBclickx = QBmousex;
    QBclicky = QBmousey;
    if (twice) {
      stack->doubleDown(button);
    } else {
      stack->mouseDown(button);
    }
  }

  void mouseUp(QBDrawable* window, uint16_t button, bool twice) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return;
    if (twice) {
      stack->doubleUp(button);
    } else {
      stack->mouseUp(button);
    }
  }

  bool keyDown(QBDrawable* window, const char* text, uint32_t key) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack == nullptr) return false;
    if (QBstacks.handleAccelerator(key)) return true;
    return stack->keyDown(text, key);
  }

  void keyUp(QBDrawable* window, const char* text, uint32_t key) override {
    QBStack* stack = QBstacks.findByWindow(window);
    if (stack != nullptr) stack->keyUp(text, key);
  }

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
    if (stack == nullptr || stack->getCurrentCard() == nullptr) return;
    QBObjectHandle held(stack);
    const int status = stack->getCurrentCard()->sendMessage("closeStackRequest"_qb, nullptr, true, false);
    if (held.get() == nullptr) return;
    if (status == QB_MESSAGE_NOT_HANDLED || status == QB_MESSAGE_PASSED) stack->close();
  }
};

}  // namespace

void dispatch_connect_window_events() {
  static QBStackWindowEvents events;
  QBwindowevents = &events;
}
