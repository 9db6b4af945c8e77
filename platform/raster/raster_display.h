// QBRasterDisplay: the Linux build's display with a user interface. It draws into
// memory with the pixel rules of the screen the engine was made for: inks as raster
// operations over pixel words, fills exactly w x h, lines that end on their last pixel,
// arcs by their end points, one-bit glyphs. Its screen is 1024 x 768 pixels at 96 dpi;
// its windows are surfaces of the size asked of them that no desktop shows, so that
// nobody acts on them: hasUserInterface is false, and scripts drive them (click, drag,
// type) and look at their pixels (snapshots, tests).
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/base/memory.h"
#include "core/display/cursors.h"
#include "core/display/display.h"
#include "platform/raster/surface.h"

class QBRasterFont;
struct QBGlyph;

// A region: disjoint rectangles.
struct QBRasterRegion : QBAllocated {
  QBRasterRegion() = default;
  QBRasterRegion(const QBRasterRegion&) = delete;
  QBRasterRegion& operator=(const QBRasterRegion&) = delete;
  ~QBRasterRegion();
  bool assign(const QBRectangle* from, uint32_t n);
  bool append(const QBRectangle& rect);

  QBRectangle* rects = nullptr;  // owned: count rectangles, none overlapping
  uint32_t count = 0;
  uint32_t capacity = 0;
};

// A cursor shape: kept, never shown here; a display with a screen shows it through
// the system's cursor of the shape.
struct QBRasterCursor : QBAllocated {
  QBRasterCursor* next = nullptr;  // the next cursor the display made
  uint16_t width = 0;
  uint16_t height = 0;
  int16_t hot_x = 0;
  int16_t hot_y = 0;
  uintptr_t system = 0;       // the system's cursor shown for it, or 0 (none: hidden)
  bool system_owned = false;  // that cursor was made for it and goes with it
};

class QBRasterDisplay : public QBDisplay {
 public:
  static constexpr uint16_t kScreenWidth = 1024;
  static constexpr uint16_t kScreenHeight = 768;
  static constexpr uint16_t kScreenDpi = 96;
  static constexpr uint16_t kMaxPoints = 3500;

  QBRasterDisplay();
  ~QBRasterDisplay() override;

  // The work area: the screen without its task bar, where document windows are kept.
  static QBRectangle workArea();
  // How often beep was called (a beep makes no sound here), and the tone it would have.
  uint32_t beeps() const { return beeps_; }
  uint16_t beepPitch() const { return beep_pitch_; }
  uint16_t beepDuration() const { return beep_duration_; }
  // The surface behind a drawable of this display with its pixels made; null for none,
  // a foreign one, or pixels that memory could not be found for.
  QBSurface* surfaceOf(QBDrawable* drawable) const;
  // The cursor last set for a window (none for none), and the shape behind a cursor
  // this display made (null for any other).
  QBCursor cursorOf(QBDrawable* window) const;
  const QBRasterCursor* shapeOf(QBCursor cursor) const;
  // The cursors made and not freed, newest first.
  QBRasterCursor* cursorList() { return cursor_list_; }
  QBRasterCursor* shapeOf(QBCursor cursor) {
    return const_cast<QBRasterCursor*>(static_cast<const QBRasterDisplay*>(this)->shapeOf(cursor));
  }

  // The drawing context.
  void setClip(const QBRectangle& rect) override;
  void clearClip() override;
  uint16_t getDepth() override { return 32; }
  uint32_t textWidth(QBFontMetrics* font, const char* text, uint32_t length) override;
  void setFont(const char* family, uint16_t size, uint16_t style, QBFontMetrics* font) override;
  void setForeground(const QBColor& color) override;
  void setBackground(const QBColor& color) override;
  void setDashes(uint16_t offset, const uint8_t* lengths, uint16_t count) override;
  void setFillStyle(uint16_t style, QBDrawable* pattern, int16_t origin_x, int16_t origin_y) override;
  void setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) override;
  void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
  void drawLines(const QBPoint* points, uint16_t count) override;
  void drawSegments(const QBSegment* segments, uint16_t count) override;
  void drawString(int16_t x, int16_t y, const char* text, uint32_t length, QBFontMetrics* font,
                  bool image) override;
  void drawRect(const QBRectangle& rect) override;
  void fillRect(const QBRectangle& rect) override;
  void fillRects(const QBRectangle* rects, uint16_t count) override;
  void fillPolygon(const QBPoint* points, uint16_t count) override;
  void drawRoundRect(const QBRectangle& rect, uint16_t diameter) override;
  void fillRoundRect(const QBRectangle& rect, uint16_t diameter) override;
  void drawArc(const QBRectangle& bounds, int32_t start, int32_t angle) override;
  void fillArc(const QBRectangle& bounds, int32_t start, int32_t angle) override;
  void copyPixmap(QBDrawable* source, QBDrawable* mask, int16_t sx, int16_t sy, uint16_t width, uint16_t height,
                  int16_t dx, int16_t dy, uint16_t ink) override;

  // Display, windows and pixmaps.
  bool setDrawable(QBDrawable* drawable, bool flag) override;
  QBDrawable* getDrawable() override { return current_; }
  bool open() override;
  bool close(bool final_close) override;
  const char* getDisplayName() override;
  void resetCursors() override;
  void setCursor(QBDrawable* window, QBCursor cursor) override;
  uint16_t getWidth() override { return kScreenWidth; }
  uint16_t getHeight() override { return kScreenHeight; }
  uint16_t getWidthMM() override;
  uint16_t getHeightMM() override;
  uint16_t getMaxPoints() override { return kMaxPoints; }
  // Where windows of the mode are kept: the work area for document windows (modes
  // below 5), the whole screen for menus and tooltips.
  virtual QBRectangle usableArea(uint16_t mode);
  uint16_t getVisualClass() override { return kDirectColor; }
  QBDrawable* createWindow(const QBRectangle& rect, uint16_t mode, uint16_t style, uint16_t decorations,
                           bool decorations_set) override;
  void setWindowGeometry(QBDrawable* window, const QBRectangle& rect) override;
  bool hasUserInterface() override { return false; }
  void showWindow(QBDrawable* window, bool no_activate) override;
  void hideWindow(QBDrawable* window) override;
  void destroyWindow(QBDrawable*& window) override;
  void raiseWindow(QBDrawable* window) override;
  void iconifyWindow(QBDrawable* window) override;
  void uniconifyWindow(QBDrawable* window) override;
  void setTitle(QBDrawable* window, const char* title) override;
  void beep() override { ++beeps_; }
  void freePixmap(QBDrawable*& pixmap) override;
  QBDrawable* createPixmap(uint16_t width, uint16_t height, uint16_t depth, bool flag) override;
  QBDrawable* createStipple(uint16_t width, uint16_t height, const uint32_t* bits) override;
  void scaleImagePixmaps(QBDrawable* source, QBDrawable* mask, uint16_t width, uint16_t height,
                         const QBRectangle& destination) override;
  bool getWindowGeometry(QBDrawable* window, QBRectangle& rect) override;
  bool getPixmapGeometry(QBDrawable* pixmap, uint16_t& width, uint16_t& height, uint16_t& depth) override;

  // Clipboard, images, cursors, regions, identifiers.
  QBClipboardType getClipboardType(QBDrawable* window) override;
  char* getClipboardText(QBDrawable* window, bool primary) override;
  char* getClipboardImage(QBDrawable* window, bool primary, uint32_t& length) override;
  bool ownsClipboard(QBDrawable* window) override;
  bool setClipboard(QBDrawable* window, bool image, char* data, uint32_t length) override;
  // One store serves the clipboard and the primary selection.
  void setPrimarySelection(char* data, uint32_t length) override {
    QBRasterDisplay::setClipboard(nullptr, false, data, length);
  }
  void clearClipboard(QBDrawable* window) override;
  void copyArea(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                uint16_t height, int16_t dx, int16_t dy, uint16_t ink) override;
  void copyPlane(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                 uint16_t height, int16_t dx, int16_t dy, uint16_t ink, const QBColor& color) override;
  QBImageBuffer* createImage(uint16_t depth, uint16_t width, uint16_t height, bool clear, uint8_t fill) override;
  void putImage(QBDrawable* destination, QBImageBuffer* image, int16_t sx, int16_t sy, int16_t dx, int16_t dy,
                uint16_t width, uint16_t height) override;
  QBImageBuffer* getImage(QBDrawable* drawable, int16_t x, int16_t y, uint16_t width, uint16_t height) override;
  QBCursor createCursor(QBDrawable* image, QBDrawable* mask, int16_t hot_x, int16_t hot_y,
                        const QBColor& foreground, const QBColor& background) override;
  void freeCursor(QBCursor cursor) override;
  QBRegion createRegion() override;
  void destroyRegion(QBRegion region) override;
  void unionRectWithRegion(const QBRectangle& rect, QBRegion source, QBRegion result) override;
  void subtractRegion(QBRegion region, QBRegion subtract, QBRegion result) override;
  void setClipRegionAt(QBRegion region, int16_t x, int16_t y) override;
  void setClipRegion(QBRegion region) override;
  void setFunction(uint16_t ink) override;
  uint32_t drawableToId(QBDrawable* drawable) override;
  bool idToPixmap(uint32_t id, QBDrawable*& pixmap) override;
  bool idToWindow(uint32_t id, QBDrawable*& window) override;
  // beepLoudness (always 100), beepPitch and beepDuration.
  void getProperty(uint16_t property, QBExecPoint& ep) override;
  void setProperty(uint16_t property, QBExecPoint& ep) override;
  void getPlatform(QBExecPoint& ep) override;
  uint16_t getTrueColorBits() override { return 32; }
  QBDrawable* getRootWindow() override { return root_; }
  // A window's area (x -1: from its corner; empty: all of it); without a window a
  // rectangle of the screen, or for an empty one the window under its corner. Nobody
  // can draw a rubber band here: an interactive selection (x -1) ends at once, as
  // Escape ends it, and takes the previous selection's rectangle, which is none.
  QBImageBuffer* snapshot(const QBRectangle& rect, uint32_t window, const char* window_name,
                          const char* display_name) override;
  // A surface of the screen's size below every window, in the backdrop pattern
  // (QBbackdroppattern) or else the colour of the text.
  void createBackdrop(const char* color) override;
  void destroyBackdrop() override;

  // Colours of a direct-colour screen: a pixel is 0x00RRGGBB.
  bool allocColorCell(QBColor& color) override;
  void lookupColor(QBColor& color) override;
  void getPaletteEntry(uint16_t index, QBColor& color) override;
  bool allocNearestColor(QBColor& color, bool exact) override;
  void allocColor(QBColor& color, bool exact) override;
  void freeColor(const QBColor& color) override;
  void queryColor(QBColor& color, bool device) override;
  void boundRect(QBRectangle& rect, bool titled, uint16_t mode) override;
  // The buttons held are the ones the engine was last told of (clicks and drags of
  // scripts): no pointer reaches windows in memory. 0 asks for any button.
  bool getMouseButton(uint16_t button) override;

  // Fonts.
  QBFontMetrics* createFont(const char* name, uint16_t size, uint16_t style, bool printer) override;
  void fontNames(QBExecPoint& ep) override;
  void fontSizes(const char* family, QBExecPoint& ep) override;
  void fontStyles(const char* family, QBExecPoint& ep) override;
  QBRegion maskToRegion(QBDrawable* mask) override;
  // The window keeps the shape; nothing is cut from what it draws.
  void setWindowShape(QBDrawable* window, QBRegion region) override;
  // The shape of a window of this display, or null for its whole rectangle.
  const QBRasterRegion* windowShape(QBDrawable* window) const;

 private:
  static constexpr uint16_t kDirectColor = 5;

  // What the screen shows over an area: the root, the backdrop, then the visible
  // windows from the back; null when memory ran out.
  QBImageBuffer* screenImage(int32_t x, int32_t y, uint16_t width, uint16_t height);
  // A stack's window that is shown and not iconified.
  bool isShownWindow(const QBSurface* s) const {
    return s->kind == QB_DRAWABLE_WINDOW && s != root_ && s != backdrop_ && s->visible && !s->iconic;
  }
  // The frontmost visible window holding the screen point; null for none.
  QBSurface* windowAt(int32_t x, int32_t y) const;
  // The surface behind a drawable, whether its pixels are made or not: for what
  // concerns the window and not its pixels.
  QBSurface* findSurface(QBDrawable* drawable) const;
  QBSurface* makeSurface(QBDrawableKind kind, uint16_t width, uint16_t height, uint8_t depth, uint32_t value);
  void forgetSurface(QBSurface* surface);
  // The current fill colour of a pixel of the current surface.
  uint32_t sourceAt(int32_t x, int32_t y) const;
  uint32_t toDepth(uint32_t pixel) const;
  // Paints pixels [x0, x1) of row y of the current surface, within the clip.
  void paintSpan(int32_t y, int32_t x0, int32_t x1);
  // The same with one colour, whatever the fill style (text, dashes' gaps).
  void paintSolidSpan(int32_t y, int32_t x0, int32_t x1, uint32_t pixel);
  void paintRun(int32_t y, int32_t x0, int32_t x1, bool solid, uint32_t pixel);
  // Visits the parts of [x0, x1) on row y inside the clip and the surface.
  template <class F>
  void forClipped(int32_t y, int32_t x0, int32_t x1, F&& f);
  // Paints the set bits of a glyph in the foreground, its origin at the pen on the baseline y.
  void paintGlyph(const QBGlyph& glyph, int64_t pen, int32_t y);
  // Paints the set cells of a coverage mask whose cell (0, 0) is pixel (left, top).
  void paintCoverage(const uint8_t* cells, int32_t left, int32_t top, int32_t width, int32_t height);
  void copyBetween(QBSurface* from, QBSurface* to, QBSurface* mask, int32_t sx, int32_t sy, int32_t width,
                   int32_t height, int32_t dx, int32_t dy, uint16_t ink, bool clipped);

  // Lines and shapes (raster_shapes.cpp).
  void strokeThin(const QBPoint* points, uint32_t count, bool closed);
  void strokeWide(const QBPoint* points, uint32_t count, bool closed);
  void stroke(const QBPoint* points, uint32_t count, bool closed);
  void thinPixel(int32_t x, int32_t y);
  void fillPolygonPoints(const double* xs, const double* ys, uint32_t count);
  void ellipseShape(const QBRectangle& bounds, int32_t start, int32_t angle, bool fill);
  void roundRectShape(const QBRectangle& rect, uint16_t diameter, bool fill);
  // Dashed outlines of arcs and round rectangles are stroked along a polyline through
  // the centres of their edge pixels, so that the dashes follow the curve.
  bool dashedOutline() const { return line_style_ != QB_LINE_SOLID && dashes_ != nullptr; }
  void strokeArc(const QBRectangle& bounds, int32_t start, int32_t angle);
  void strokeRoundRect(const QBRectangle& rect, uint16_t diameter);

  QBSurface* surfaces_ = nullptr;  // owned: every window and pixmap made and not freed
  QBSurface* current_ = nullptr;   // borrowed from surfaces_: what drawing goes to
  QBSurface* root_ = nullptr;      // owned through surfaces_: the screen itself
  QBSurface* backdrop_ = nullptr;  // owned through surfaces_: the backdrop, or null
  uint32_t next_stacking_ = 0;
  uintptr_t next_id_ = 1;
  uint16_t open_count_ = 0;

  uint16_t ink_ = 3;
  uint32_t fore_pixel_ = 0;
  uint32_t back_pixel_ = 0xFFFFFF;
  uint16_t fill_style_ = 1;
  QBSurface* pattern_ = nullptr;  // borrowed: the stipple or tile
  int32_t origin_x_ = 0;
  int32_t origin_y_ = 0;
  uint16_t line_width_ = 0;
  uint16_t line_style_ = QB_LINE_SOLID;
  uint16_t cap_style_ = QB_CAP_FLAT;
  uint16_t join_style_ = QB_JOIN_BEVEL;
  uint32_t* dashes_ = nullptr;  // owned: dash_count_ lengths, on first
  uint16_t dash_count_ = 0;
  uint16_t dash_index_ = 0;  // where a thin dashed line is in the pattern: the dash
  uint32_t dash_left_ = 0;   // and its pixels still to draw

  bool clipped_ = false;
  QBRasterRegion clip_;
  int16_t region_x_ = 0;  // the last position setClipRegionAt was given
  int16_t region_y_ = 0;

  // The clipboard, held in the process: a text or an image file's bytes.
  QBOwnedText clipboard_text_;
  QBOwnedText clipboard_image_;      // clipboard_image_length_ bytes
  uint32_t clipboard_image_length_ = 0;
  bool clipboard_owned_ = false;  // the engine took the clipboard and has not given it up
  uint32_t beeps_ = 0;
  uint16_t beep_pitch_ = 440;     // hertz
  uint16_t beep_duration_ = 100;  // milliseconds
  QBRasterCursor* cursor_list_ = nullptr;  // owned: every cursor made and not freed
  QBCursor cursors_[QB_CURSOR_COUNT] = {};    // borrowed from cursor_list_: the cursor of each id
};

template <class F>
inline void QBRasterDisplay::forClipped(int32_t y, int32_t x0, int32_t x1, F&& f) {
  if (current_ == nullptr || y < 0 || y >= current_->height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, static_cast<int32_t>(current_->width));
  if (x0 >= x1) return;
  if (!clipped_) {
    f(x0, x1);
    return;
  }
  for (uint32_t i = 0; i < clip_.count; ++i) {
    const QBRectangle& r = clip_.rects[i];
    if (y < r.y || y >= r.y + r.height) continue;
    const int32_t a = std::max(x0, static_cast<int32_t>(r.x));
    const int32_t b = std::min(x1, r.x + static_cast<int32_t>(r.width));
    if (a < b) f(a, b);
  }
}
