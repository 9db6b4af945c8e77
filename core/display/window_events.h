// QBWindowEvents: what a display with real windows tells the objects when the user
// acts on a window (the dispatcher's window-event entry points). The object layer
// implements it and installs it in QBwindowevents; a display calls it only while it
// is set. Windows are the display's own drawables; one that belongs to no open stack
// is ignored.
#pragma once

#include <cstdint>

struct QBDrawable;
struct QBImageBuffer;

// A stack's size limits: minWidth, minHeight, maxWidth and maxHeight.
struct QBSizeLimits {
  uint16_t min_width = 0;
  uint16_t min_height = 0;
  uint16_t max_width = 0;
  uint16_t max_height = 0;
};

class QBWindowEvents {
 public:
  // The pointer moved to (x, y) of the window's card area; the window's stack becomes
  // the mouse stack, the one before it gets pointer-leave.
  virtual void mouseMove(QBDrawable* window, int16_t x, int16_t y) = 0;
  // The pointer left the window.
  virtual void mouseLeave(QBDrawable* window) = 0;
  // A press or release of engine button 1 (left), 2 (middle) or 3 (right); `twice`
  // for the second press of a double click and its release.
  virtual void mouseDown(QBDrawable* window, uint16_t button, bool twice) = 0;
  virtual void mouseUp(QBDrawable* window, uint16_t button, bool twice) = 0;
  // A key typed into the window: its text and key symbol. False when nobody took it.
  virtual bool keyDown(QBDrawable* window, const char* text, uint32_t key) = 0;
  virtual void keyUp(QBDrawable* window, const char* text, uint32_t key) = 0;
  // The window got or lost the keyboard focus.
  virtual void focus(QBDrawable* window, bool gained) = 0;
  // The window was moved or sized (its geometry says where it is now), iconified or
  // restored.
  virtual void moved(QBDrawable* window) = 0;
  virtual void iconified(QBDrawable* window, bool iconic) = 0;
  // The user asked to close the window (its close box).
  virtual void closeRequest(QBDrawable* window) = 0;
  // The size limits of the window's stack; false for a window of no open stack.
  virtual bool sizeLimits(QBDrawable* window, QBSizeLimits& limits) = 0;
  // Whether the abort key may stop the running script: not while the default stack
  // has cantAbort set.
  virtual bool canAbort() = 0;
  // The engine's clipboard text for another program, with CR LF line ends, owned by
  // the caller (engine_delete); null when the engine's clipboard holds no text.
  virtual char* clipboardText() = 0;
  // The picture of the image on the engine's clipboard for another program (32-bit
  // 0x00RRGGBB words), owned by the caller (imagebuffer_destroy); null when the
  // engine's clipboard holds no image.
  virtual QBImageBuffer* clipboardImage() = 0;
  // Another program took the system clipboard: the engine's clipboard lets go of what
  // it held.
  virtual void clipboardLost() = 0;

 protected:
  ~QBWindowEvents() = default;
};

// Borrowed from the object layer; null until it is installed.
extern QBWindowEvents* QBwindowevents;
