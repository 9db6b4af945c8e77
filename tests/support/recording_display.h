// QBRecordingDisplay: a display for tests. Every drawing, window and clipboard
// request it receives is appended to `calls` as one line, the operation's name and
// its arguments ("fillRect 0,0,10,20"); the queries answer what the public fields say.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/display.h"

class QBRecordingDisplay : public QBDisplay {
 public:
  std::vector<std::string> calls;

  // Answers of the queries.
  uint16_t depth = 32;
  uint16_t screen_width = 1024;
  uint16_t screen_height = 768;
  uint32_t char_width = 8;  // textWidth is the length times this
  bool abort = false;
  uint8_t modifiers = 0;
  const QBColor* theme = nullptr;  // getThemeColors; null asks the headless display
  bool user_interface = false;     // hasUserInterface

  ~QBRecordingDisplay() override;

  // The standard colours a platform fills in when it opens.
  void setStandardColors(const QBColor& black, const QBColor& white, const QBColor& gray,
                         const QBColor& background);
  // Pixmaps and windows made and not freed yet.
  size_t livePixmaps() const { return pixmaps_.size(); }
  size_t liveWindows() const { return windows_.size(); }
  // Where the platform would have put a window: its geometry reports this from now on
  // (as if the user moved or sized it).
  void moveWindow(QBDrawable* window, const QBRectangle& rect);

  // The recorded lines joined by line feeds, then forgotten.
  std::string take();

  void beginCard(const QBRectangle& card) override;
  void endCard() override;
  void setClip(const QBRectangle& rect) override;
  void clearClip() override;
  uint16_t getDepth() override { return depth; }
  uint32_t textWidth(QBFontMetrics* font, const char* text, uint32_t length) override;
  void setForeground(const QBColor& color) override;
  void setBackground(const QBColor& color) override;
  void setFillStyle(uint16_t style, QBDrawable* pattern, int16_t origin_x, int16_t origin_y) override;
  void setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) override;
  void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
  void drawLines(const QBPoint* points, uint16_t count) override;
  void drawString(int16_t x, int16_t y, const char* text, uint32_t length, QBFontMetrics* font,
                  bool image) override;
  void drawRect(const QBRectangle& rect) override;
  void fillRect(const QBRectangle& rect) override;
  void fillPolygon(const QBPoint* points, uint16_t count) override;
  void drawSegments(const QBSegment* segments, uint16_t count) override;

  // Colours get the 24-bit value of their 8-bit components as their pixel.
  void allocColor(QBColor& color, bool exact) override;
  bool allocNearestColor(QBColor& color, bool exact) override;
  void freeColor(const QBColor& color) override;
  const QBColor* getThemeColors() override { return theme != nullptr ? theme : QBDisplay::getThemeColors(); }
  // Every pixmap is new ("p1", "p2" ...) and freePixmap deletes it.
  QBDrawable* createPixmap(uint16_t width, uint16_t height, uint16_t depth, bool flag) override;
  QBDrawable* createStipple(uint16_t width, uint16_t height, const uint32_t* bits) override;
  void freePixmap(QBDrawable*& pixmap) override;

  bool setDrawable(QBDrawable* drawable, bool flag) override;
  uint16_t getWidth() override { return screen_width; }
  uint16_t getHeight() override { return screen_height; }
  // Every window is new ("w1", "w2" ...) and reports the rectangle it was last given.
  QBDrawable* createWindow(const QBRectangle& rect, uint16_t mode, uint16_t style, uint16_t decorations,
                           bool decorations_set) override;
  void destroyWindow(QBDrawable*& window) override;
  void setWindowGeometry(QBDrawable* window, const QBRectangle& rect) override;
  bool getWindowGeometry(QBDrawable* window, QBRectangle& rect) override;
  // A window's id is its number ("w3" is 3); an id no live window has names none.
  uint32_t drawableToId(QBDrawable* drawable) override;
  bool idToWindow(uint32_t id, QBDrawable*& window) override;
  bool hasUserInterface() override { return user_interface; }
  void iconifyWindow(QBDrawable* window) override;
  void uniconifyWindow(QBDrawable* window) override;
  void setInputFocus(QBDrawable* window) override;
  void flush() override;
  void showWindow(QBDrawable* window, bool no_activate) override;
  void hideWindow(QBDrawable* window) override;
  void raiseWindow(QBDrawable* window) override;
  void setTitle(QBDrawable* window, const char* title) override;
  void sync() override;
  void beep() override;
  bool setClipboard(QBDrawable* window, bool image, char* data, uint32_t length) override;
  void setFunction(uint16_t ink) override;
  void copyArea(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                uint16_t height, int16_t dx, int16_t dy, uint16_t ink) override;
  bool abortKey() override { return abort || QBDisplay::abortKey(); }
  uint8_t queryModifiers() override { return modifiers; }

 private:
  void record(const std::string& line) { calls.push_back(line); }
  QBDrawable* newPixmap();

  std::vector<QBDrawable*> pixmaps_;  // owned: made and not freed yet
  uintptr_t next_pixmap_ = 1;
  struct Window {
    QBDrawable* drawable;  // owned
    QBRectangle rect;
  };
  std::vector<Window> windows_;  // made and not destroyed yet
  uintptr_t next_window_ = 1;
};

// "x,y,width,height".
std::string rect_text(const QBRectangle& rect);
