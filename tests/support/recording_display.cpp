/*
 * Writes requests down as text instead of drawing, while keeping just enough state to answer
 * questions about windows and pixmaps. Each request formats its arguments through the small text
 * helpers and appends one line, which take hands over and clears. Windows and pixmaps are real
 * QBDrawable objects held in two lists, and their handles come from counters that only go up, so a
 * name such as "w2" is not reused by the same display. Measuring text, looking up windows and
 * moving one through moveWindow leave no line.
 */
#include "support/recording_display.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/base/memory.h"

namespace {

// int64_t holds any 8-, 16- or 32-bit value, signed or unsigned, so -3 prints as -3 and a byte
// prints as a number, not a character.
std::string num(int64_t value) { return std::to_string(value); }

// Two points give "1,2 3,4"; a count of 0 gives empty text.
std::string points_text(const QBPoint* points, uint16_t count) {
  std::string text;
  for (uint16_t i = 0; i < count; ++i) {
    if (i != 0) text += ' ';
    text += num(points[i].x) + "," + num(points[i].y);
  }
  return text;
}

// A drawable by its kind and handle: "w7" for window 7, "p3" for pixmap 3, "-" for none.
std::string drawable_text(const QBDrawable* drawable) {
  if (drawable == nullptr) return "-";
  // Windows and pixmaps are numbered separately, so the letter is what tells w1 from p1. Any kind
  // other than a window is shown as "p".
  return (drawable->kind == QB_DRAWABLE_WINDOW ? "w" : "p") + num(static_cast<int64_t>(drawable->handle));
}

// Components are printed as given: 65535 stays 65535, although allocColor keeps only the high byte
// for the pixel.
std::string color_text(const QBColor& color) {
  return num(color.red) + "," + num(color.green) + "," + num(color.blue);
}

}  // namespace

std::string rect_text(const QBRectangle& rect) {
  return num(rect.x) + "," + num(rect.y) + "," + num(rect.width) + "," + num(rect.height);
}

// There is no line feed at the end, so "sync" and "beep" give two lines with one break, and no
// calls give an empty string. A second take returns only what was recorded after the first.
std::string QBRecordingDisplay::take() {
  std::string text;
  for (const std::string& line : calls) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  calls.clear();
  return text;
}

void QBRecordingDisplay::beginCard(const QBRectangle& card) { record("beginCard " + rect_text(card)); }

void QBRecordingDisplay::endCard() { record("endCard"); }

void QBRecordingDisplay::setClip(const QBRectangle& rect) { record("setClip " + rect_text(rect)); }

void QBRecordingDisplay::clearClip() { record("clearClip"); }

// Depends on neither the font nor the characters: five bytes at the default char_width measure 40,
// which keeps layouts the same on every machine.
uint32_t QBRecordingDisplay::textWidth(QBFontMetrics*, const char*, uint32_t length) {
  return length * char_width;
}

void QBRecordingDisplay::setForeground(const QBColor& color) { record("setForeground " + color_text(color)); }

void QBRecordingDisplay::setBackground(const QBColor& color) { record("setBackground " + color_text(color)); }

// Without a pattern the line reads like "setFillStyle 0 - 0,0".
void QBRecordingDisplay::setFillStyle(uint16_t style, QBDrawable* pattern, int16_t origin_x, int16_t origin_y) {
  record("setFillStyle " + num(style) + " " + drawable_text(pattern) + " " + num(origin_x) + "," + num(origin_y));
}

void QBRecordingDisplay::setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) {
  record("setLineAttributes " + num(width) + "," + num(style) + "," + num(cap) + "," + num(join));
}

void QBRecordingDisplay::drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  record("drawLine " + num(x1) + "," + num(y1) + " " + num(x2) + "," + num(y2));
}

void QBRecordingDisplay::drawLines(const QBPoint* points, uint16_t count) {
  record("drawLines " + points_text(points, count));
}

void QBRecordingDisplay::drawString(int16_t x, int16_t y, const char* text, uint32_t length, QBFontMetrics*,
                                    bool image) {
  // The length bounds the copy, so the text needs no NUL at its end. The font is not recorded.
  record("drawString " + num(x) + "," + num(y) + " " + std::string(text, length) + (image ? " image" : ""));
}

void QBRecordingDisplay::drawRect(const QBRectangle& rect) { record("drawRect " + rect_text(rect)); }

void QBRecordingDisplay::fillRect(const QBRectangle& rect) { record("fillRect " + rect_text(rect)); }

void QBRecordingDisplay::fillPolygon(const QBPoint* points, uint16_t count) {
  record("fillPolygon " + points_text(points, count));
}

bool QBRecordingDisplay::setDrawable(QBDrawable* drawable, bool) {
  record("setDrawable " + drawable_text(drawable));
  return true;
}

void QBRecordingDisplay::showWindow(QBDrawable* window, bool no_activate) {
  record("showWindow " + drawable_text(window) + (no_activate ? " noactivate" : ""));
}

void QBRecordingDisplay::hideWindow(QBDrawable* window) { record("hideWindow " + drawable_text(window)); }

void QBRecordingDisplay::raiseWindow(QBDrawable* window) { record("raiseWindow " + drawable_text(window)); }

void QBRecordingDisplay::setTitle(QBDrawable* window, const char* title) {
  // A null title is recorded like an empty one, leaving a space at the end of the line.
  record("setTitle " + drawable_text(window) + " " + (title != nullptr ? title : ""));
}

void QBRecordingDisplay::sync() { record("sync"); }

void QBRecordingDisplay::beep() { record("beep"); }

// Takes over `data` and frees it even though it returns false, so the caller must not touch it
// afterwards and it must come from the engine's allocator. Its contents and length are not
// recorded.
bool QBRecordingDisplay::setClipboard(QBDrawable* window, bool image, char* data, uint32_t) {
  record("setClipboard " + drawable_text(window) + (image ? " image" : " text"));
  engine_delete(data);
  return false;
}

void QBRecordingDisplay::setFunction(uint16_t ink) { record("setFunction " + num(ink)); }

// The line gives source, destination, source rectangle, destination point and ink, as in "copyArea
// p1 w1 0,0,10,20 5,5 3".
void QBRecordingDisplay::copyArea(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy,
                                  uint16_t width, uint16_t height, int16_t dx, int16_t dy, uint16_t ink) {
  record("copyArea " + drawable_text(source) + " " + drawable_text(destination) + " " + num(sx) + "," + num(sy) +
         "," + num(width) + "," + num(height) + " " + num(dx) + "," + num(dy) + " " + num(ink));
}

// Deletes whatever was not freed, so pointers to these drawables must not be used after the
// display is gone.
QBRecordingDisplay::~QBRecordingDisplay() {
  for (QBDrawable* pixmap : pixmaps_) delete pixmap;
  for (Window& window : windows_) delete window.drawable;
}

QBDrawable* QBRecordingDisplay::createWindow(const QBRectangle& rect, uint16_t mode, uint16_t style,
                                             uint16_t decorations, bool decorations_set) {
  QBDrawable* window = new QBDrawable(QB_DRAWABLE_WINDOW, next_window_++);
  if (window == nullptr) return nullptr;
  windows_.push_back(Window{window, rect});
  // The new window's name comes last, so a test can tie later lines to it: "createWindow
  // 0,0,100,50 mode 1 style 0 decorations 0 w1".
  record("createWindow " + rect_text(rect) + " mode " + num(mode) + " style " + num(style) + " decorations " +
         num(decorations) + (decorations_set ? " set " : " ") + drawable_text(window));
  return window;
}

// 0 stands for no drawable and cannot clash with a window, as numbering starts at 1.
uint32_t QBRecordingDisplay::drawableToId(QBDrawable* drawable) {
  return drawable != nullptr ? static_cast<uint32_t>(drawable->handle) : 0;
}

bool QBRecordingDisplay::idToWindow(uint32_t id, QBDrawable*& window) {
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.drawable->handle == id; });
  // Cleared on failure too, so the caller never keeps an old pointer.
  window = found != windows_.end() ? found->drawable : nullptr;
  return window != nullptr;
}

void QBRecordingDisplay::destroyWindow(QBDrawable*& window) {
  // Recorded first, because the name is read from the object about to be deleted.
  record("destroyWindow " + drawable_text(window));
  auto found = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.drawable == window; });
  // A pointer that is not in the list is not deleted, but the caller's pointer is cleared either
  // way.
  if (found != windows_.end()) {
    delete found->drawable;
    windows_.erase(found);
  }
  window = nullptr;
}

// Leaves no line, so a test can tell a simulated user move from a setWindowGeometry request. An
// unknown window is ignored.
void QBRecordingDisplay::moveWindow(QBDrawable* window, const QBRectangle& rect) {
  for (Window& w : windows_) {
    if (w.drawable == window) w.rect = rect;
  }
}

void QBRecordingDisplay::setWindowGeometry(QBDrawable* window, const QBRectangle& rect) {
  record("setWindowGeometry " + drawable_text(window) + " " + rect_text(rect));
  moveWindow(window, rect);
}

// `rect` is left alone on false. Pixmaps also give false, which picture_of relies on to try the
// pixmap's size next.
bool QBRecordingDisplay::getWindowGeometry(QBDrawable* window, QBRectangle& rect) {
  for (const Window& w : windows_) {
    if (w.drawable == window) {
      rect = w.rect;
      return true;
    }
  }
  return false;
}

void QBRecordingDisplay::iconifyWindow(QBDrawable* window) { record("iconifyWindow " + drawable_text(window)); }

void QBRecordingDisplay::uniconifyWindow(QBDrawable* window) { record("uniconifyWindow " + drawable_text(window)); }

void QBRecordingDisplay::setInputFocus(QBDrawable* window) { record("setInputFocus " + drawable_text(window)); }

void QBRecordingDisplay::flush() { record("flush"); }

void QBRecordingDisplay::setStandardColors(const QBColor& black, const QBColor& white, const QBColor& gray,
                                           const QBColor& background) {
  black_ = black;
  white_ = white;
  gray_ = gray;
  background_ = background;
}

// Segments read "0,0-5,5", each after a space, so a count of 0 leaves the bare name.
void QBRecordingDisplay::drawSegments(const QBSegment* segments, uint16_t count) {
  std::string text = "drawSegments";
  for (uint16_t i = 0; i < count; ++i) {
    text += " " + num(segments[i].x1) + "," + num(segments[i].y1) + "-" + num(segments[i].x2) + "," +
            num(segments[i].y2);
  }
  record(text);
}

void QBRecordingDisplay::allocColor(QBColor& color, bool) {
  // Keeps the high byte of each component: 0xFFFF, 0x8000, 0 becomes 0xFF8000.
  color.pixel = (static_cast<uint32_t>(color.red >> 8) << 16) | (static_cast<uint32_t>(color.green >> 8) << 8) |
                (color.blue >> 8);
  record("allocColor " + color_text(color));
}

bool QBRecordingDisplay::allocNearestColor(QBColor& color, bool exact) {
  // Recorded as allocColor, so the log does not show which of the two was called.
  allocColor(color, exact);
  return true;
}

void QBRecordingDisplay::freeColor(const QBColor& color) { record("freeColor " + color_text(color)); }

// Plain pixmaps and stipples share this counter: a stipple made after p1 is p2.
QBDrawable* QBRecordingDisplay::newPixmap() {
  QBDrawable* pixmap = new QBDrawable(QB_DRAWABLE_PIXMAP, next_pixmap_++);
  if (pixmap != nullptr) pixmaps_.push_back(pixmap);
  return pixmap;
}

QBDrawable* QBRecordingDisplay::createPixmap(uint16_t width, uint16_t height, uint16_t, bool) {
  QBDrawable* pixmap = newPixmap();
  record("createPixmap " + num(width) + "," + num(height) + " " + drawable_text(pixmap));
  return pixmap;
}

// `bits` must hold one 32-bit word for each row.
QBDrawable* QBRecordingDisplay::createStipple(uint16_t width, uint16_t height, const uint32_t* bits) {
  QBDrawable* pixmap = newPixmap();
  std::string rows;
  for (uint16_t row = 0; row < height; ++row) {
    char word[16];
    // A space, eight hex digits and the NUL take 10 of the 16 bytes; a row of 5 prints as "
    // 00000005".
    snprintf(word, sizeof word, " %08x", bits[row]);
    rows += word;
  }
  record("createStipple " + num(width) + "," + num(height) + rows + " " + drawable_text(pixmap));
  return pixmap;
}

// Clearing the caller's pointer makes a second call through it harmless: it records "freePixmap -"
// and deletes nothing. Other copies of the pointer are left dangling.
void QBRecordingDisplay::freePixmap(QBDrawable*& pixmap) {
  record("freePixmap " + drawable_text(pixmap));
  auto found = std::find(pixmaps_.begin(), pixmaps_.end(), pixmap);
  if (found != pixmaps_.end()) {
    delete *found;
    pixmaps_.erase(found);
  }
  pixmap = nullptr;
}
