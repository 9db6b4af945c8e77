// QBWin32Display: the Windows program's screen. Cards are drawn as the Linux drawing
// display draws them (inks as raster operations over pixel words, one-bit glyphs of
// the system's fonts), into a surface per window; each stack window is a real window
// of the system that shows its surface, and its window procedure turns what the user
// does into the dispatcher's window events. Waits of the engine pump the system's
// messages, holding input back while the engine waits without dispatching.
#pragma once

#include <cstdint>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/click_state.h"
#include "platform/held_events.h"
#include "platform/raster/raster_display.h"
#include "platform/virtual_keys.h"

class QBWin32Display final : public QBRasterDisplay {
 public:
  QBWin32Display() = default;
  ~QBWin32Display() override;

  // Registers the window classes, makes the hidden window that wakes the event loop
  // and hooks the engine's waits to the system's messages.
  bool open() override;
  bool close(bool final_close) override;
  const char* getDisplayName() override { return "Win32"; }
  bool hasUserInterface() override { return true; }
  uint16_t getWidth() override;
  uint16_t getHeight() override;
  // The system's work area (the screen without its task bar) for document windows.
  QBRectangle usableArea(uint16_t mode) override;

  QBDrawable* createWindow(const QBRectangle& rect, uint16_t mode, uint16_t style, uint16_t decorations,
                           bool decorations_set) override;
  void setWindowGeometry(QBDrawable* window, const QBRectangle& rect) override;
  void showWindow(QBDrawable* window, bool no_activate) override;
  void hideWindow(QBDrawable* window) override;
  void destroyWindow(QBDrawable*& window) override;
  void raiseWindow(QBDrawable* window) override;
  void iconifyWindow(QBDrawable* window) override;
  void uniconifyWindow(QBDrawable* window) override;
  void setTitle(QBDrawable* window, const char* title) override;
  void setInputFocus(QBDrawable* window) override;
  void beep() override;
  void flush() override;
  void grabPointer(QBDrawable* window) override;
  void ungrabPointer() override;

  // Drawing that reaches a window marks it for showing.
  bool setDrawable(QBDrawable* drawable, bool flag) override;
  void copyArea(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                uint16_t height, int16_t dx, int16_t dy, uint16_t ink) override;
  void copyPlane(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                 uint16_t height, int16_t dx, int16_t dy, uint16_t ink, const QBColor& color) override;
  void putImage(QBDrawable* destination, QBImageBuffer* image, int16_t sx, int16_t sy, int16_t dx, int16_t dy,
                uint16_t width, uint16_t height) override;

  // The system clipboard. The engine's clipboard holds what the engine copied; the
  // hidden window owns the system's clipboard meanwhile and hands the text, or the
  // image as a device-independent bitmap, over when another program asks for it. Text read from it has LF line ends. The primary
  // selection of a field stays in the engine: Windows has none.
  QBClipboardType getClipboardType(QBDrawable* window) override;
  char* getClipboardText(QBDrawable* window, bool primary) override;
  // Another program's bitmap as a BMP file; the engine's own image as it holds it.
  char* getClipboardImage(QBDrawable* window, bool primary, uint32_t& length) override;
  bool setClipboard(QBDrawable* window, bool image, char* data, uint32_t length) override;

  // The engine's cursors as the system's: the stock ones for the built-in ids, made
  // ones for cursors of images. A window shows the cursor last set for it while the
  // pointer is over it.
  void resetCursors() override;
  void setCursor(QBDrawable* window, QBCursor cursor) override;
  QBCursor createCursor(QBDrawable* image, QBDrawable* mask, int16_t hot_x, int16_t hot_y,
                        const QBColor& foreground, const QBColor& background) override;
  void freeCursor(QBCursor cursor) override;

  // The window's region on the screen follows its shape: outside it the window
  // neither shows nor takes the pointer.
  void setWindowShape(QBDrawable* window, QBRegion region) override;

  // Without a window and a rectangle the user drags a band over the screen (a click
  // takes the window under it); Escape ends it with no picture.
  QBImageBuffer* snapshot(const QBRectangle& rect, uint32_t window, const char* window_name,
                          const char* display_name) override;
  // The window procedure's work for the window of a snapshot's band.
  LRESULT bandMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // The pointer and the keyboard, read live from the system.
  void queryMouse(int16_t& x, int16_t& y) override;
  uint8_t queryModifiers() override;
  void setMouse(int16_t x, int16_t y) override;
  bool getMouseButton(uint16_t button) override;
  bool getMouseClick(uint16_t button) override;
  void flushEvents(uint16_t kind) override;
  bool getDoubleClick() override { return clicks_.doubleClick(); }
  // Control-period or Break typed since the last look (at most every 100 ms, so that
  // loops that ask at every pass stay fast), or memory running low.
  bool abortKey() override;

  // The system's standard dialogs (comdlg32 and the shell's folder browser), owned by
  // the given window.
  bool hasSystemDialogs() override { return true; }
  const char* fileDialog(QBDrawable* owner, bool save, const char* prompt, const char* folder, const char* name,
                         const char* types, uint32_t types_length, QBByteBuilder& path) override;
  const char* folderDialog(QBDrawable* owner, const char* prompt, QBByteBuilder& path) override;
  const char* colorDialog(QBDrawable* owner, QBColor& color) override;

  // The system's window of a window of this display; null for none or another.
  static HWND windowOf(QBDrawable* drawable);

  // One pass of the event loop: replays held-back input when dispatching, else takes
  // the system's messages, waiting at most `seconds` for the first. True when an
  // event was handled.
  bool pumpEvents(double seconds, bool dispatch);
  // The window procedure's work for a stack window or the hidden window.
  LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 private:
  // The surface a window of this display shows; null for the hidden window.
  static QBSurface* surfaceOfWindow(HWND window);
  void markShown(QBDrawable* drawable);
  void paint(HWND window);
  // On a screen of palette colours: the default palette made at open, and realised in
  // a window's device context (in the background while another window has the focus)
  // so that the screen shows the colours of the window's pixels; a window whose
  // colours changed with the realisation shows again. False without a palette.
  void makePalette();
  bool realizePalette(HWND window, bool background);
  // Shows the window's cursor; false for a window that has none set.
  bool showCursor(QBSurface* surface);
  // Takes every message waiting in the system's queue; true when one was an event.
  bool takeMessages();
  bool holdBack(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void button(HWND window, QBSurface* surface, UINT message, LPARAM lparam);
  void key(HWND window, QBSurface* surface, UINT message, WPARAM wparam, LPARAM lparam);
  // The window moved or changed size as the user or the system wanted.
  void followWindow(HWND window, QBSurface* surface);
  // The sizes the user may give the window, from its stack's limits; false for a
  // window of no stack.
  bool sizeLimits(HWND window, QBSurface* surface, MINMAXINFO& info);
  // The hidden window's messages: waking, and the clipboard's.
  LRESULT hiddenMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  // Puts the engine's clipboard text, or its image as a bitmap, on the open system
  // clipboard.
  void renderClipboardText();
  void renderClipboardImage();

  // The band being dragged for a snapshot.
  struct Band {
    HWND window = nullptr;  // owned while selecting: the transparent popup over the screen
    HDC dc = nullptr;       // of that window
    bool down = false;      // the button went down: the band shows
    bool done = false;
    bool cancelled = false;
    POINT from{};
    POINT to{};
  };
  // Lets the user drag the band; false when Escape ended it.
  bool selectBand(QBRectangle& band);
  void drawBand();

  HWND hidden_ = nullptr;      // owned: the "QBdummy" window that wakes the loop
  HPALETTE palette_ = nullptr;  // owned: the default palette, on a palette screen only
  HWND grabbed_ = nullptr;     // borrowed: the window that holds the pointer
  HWND tracked_ = nullptr;     // borrowed: the window whose leaving is watched
  bool dispatching_ = true;    // input reaches the dispatcher, else it is held back
  bool replaying_ = false;     // the message comes from the held-back ring
  bool moving_ = false;        // the engine moves a window itself: not the user's move
  bool handled_ = false;       // the current pass handled an event
  bool emptying_ = false;      // the engine empties the system clipboard itself
  uint32_t key_symbol_ = 0;    // of the key message being handled
  char last_char_[2] = {};     // of the last key-down, for its key-up
  uint32_t last_key_ = 0;
  uint16_t pressed_ = 0;       // the engine button held down, or 0
  QBClickState clicks_;
  QBAltGrState altgr_;
  QBHeldEvents held_;
  Band band_;
};
