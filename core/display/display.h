// QBDrawContext and QBDisplay: every drawing, window, measuring, clipboard, image,
// colour and event service of the engine goes through these. The platform layer
// derives its screen and printer from QBDisplay and overrides what it supports; the
// base itself is the headless display (no user interface, script files, tests): it
// draws nothing, reports a 1 x 1 screen of depth 1 and answers every query with a
// harmless value, so that scripts run unchanged without a window system.
//
// The virtual operations are declared in the engine's fixed order of slots, in three
// groups: display, windows and pixmaps; clipboard, images, cursors, regions and
// identifiers; menu bar, colours and events.
#pragma once

#include <cstdint>

#include "core/graphics/color.h"
#include "core/graphics/geometry.h"
#include "core/graphics/imagebuffer.h"
#include "core/base/memory.h"

class QBByteBuilder;
class QBExecPoint;
class QBFontMetrics;

// A window or pixmap of the platform. Only the display makes and frees them; the
// engine holds them by pointer and never looks inside.
enum QBDrawableKind : uint8_t { QB_DRAWABLE_WINDOW = 0, QB_DRAWABLE_PIXMAP = 1 };

struct QBDrawable : QBAllocated {
  QBDrawable(QBDrawableKind drawable_kind, uintptr_t platform_handle)
      : kind(drawable_kind), handle(platform_handle) {}
  QBDrawableKind kind;
  uintptr_t handle;  // the platform's window or bitmap handle; 0 when it could not be made
};

// Cursor and region handles of the platform; `none` is no handle.
enum class QBCursor : uintptr_t { none = 0 };
enum class QBRegion : uintptr_t { none = 0 };

// What the platform clipboard holds.
enum QBClipboardType : uint8_t { QB_CLIPBOARD_EMPTY = 0, QB_CLIPBOARD_IMAGE = 1, QB_CLIPBOARD_TEXT = 3 };

// One line segment of drawSegments.
struct QBSegment {
  int16_t x1, y1, x2, y2;
};

// What the EPS control hands to drawEPS: the PostScript and where it goes.
struct QBEPSDrawing {
  double x = 0;  // position in points
  double y = 0;
  double angle = 0;  // degrees
  double xscale = 1;
  double yscale = 1;
  const char* prolog = nullptr;  // borrowed from the control, NUL-terminated
  int16_t xoffset = 0;           // bounding-box offsets
  int16_t yoffset = 0;
  const char* header = nullptr;  // borrowed: header text
  uint32_t header_length = 0;
  const char* page = nullptr;  // borrowed: page text
  uint32_t page_length = 0;
  const char* font_name = nullptr;  // borrowed
  uint16_t font_size = 0;
  uint16_t font_style = 0;
  QBRectangle rect{};
};

// Line styles, caps and joins of setLineAttributes.
inline constexpr uint16_t QB_LINE_SOLID = 1;
inline constexpr uint16_t QB_LINE_ON_OFF_DASH = 2;
inline constexpr uint16_t QB_LINE_DOUBLE_DASH = 3;  // the gaps in the background colour
inline constexpr uint16_t QB_CAP_ROUND = 0;
inline constexpr uint16_t QB_CAP_SQUARE = 0x100;
inline constexpr uint16_t QB_CAP_FLAT = 0x200;
inline constexpr uint16_t QB_JOIN_ROUND = 0;
inline constexpr uint16_t QB_JOIN_BEVEL = 0x1000;
inline constexpr uint16_t QB_JOIN_MITER = 0x2000;

// Fill styles of setFillStyle.
inline constexpr uint16_t QB_FILL_SOLID = 1;
inline constexpr uint16_t QB_FILL_PATTERN = 2;
inline constexpr uint16_t QB_FILL_GRAY = 3;   // the 50% grey: foreground and the grey colour
inline constexpr uint16_t QB_FILL_FOCUS = 4;  // the 50% grey: foreground and background

class QBDrawContext : public QBAllocated {
 public:
  QBDrawContext() = default;
  QBDrawContext(const QBDrawContext&) = delete;
  QBDrawContext& operator=(const QBDrawContext&) = delete;
  virtual ~QBDrawContext();

  // True when card borders are drawn (the printer answers its printCardBorders).
  virtual bool cardBorders();
  virtual void beginCard(const QBRectangle& card);
  virtual void endCard();
  virtual void setClip(const QBRectangle& rect);
  virtual void clearClip();
  // Bits per pixel of the display.
  virtual uint16_t getDepth();
  // Width in pixels of `length` bytes of `text` in `font`.
  virtual uint32_t textWidth(QBFontMetrics* font, const char* text, uint32_t length);
  virtual void setFont(const char* family, uint16_t size, uint16_t style, QBFontMetrics* font);
  virtual void setForeground(const QBColor& color);
  virtual void setBackground(const QBColor& color);
  // X-style dash list: `count` byte lengths, starting `offset` units in.
  virtual void setDashes(uint16_t offset, const uint8_t* lengths, uint16_t count);
  // Fill styles QB_FILL_*; with any style but the two greys a pattern pixmap (a tile,
  // or a depth-1 stipple of foreground and background) fills in place of the colour.
  virtual void setFillStyle(uint16_t style, QBDrawable* pattern, int16_t origin_x, int16_t origin_y);
  // Line styles QB_LINE_*, caps QB_CAP_*, joins QB_JOIN_*; widths below 2 draw thin lines.
  virtual void setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join);
  virtual void drawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  // A point whose x is -32768 ends one polyline and starts the next.
  virtual void drawLines(const QBPoint* points, uint16_t count);
  virtual void drawSegments(const QBSegment* segments, uint16_t count);
  // y is the baseline; with `image` the background colour is painted behind the text.
  virtual void drawString(int16_t x, int16_t y, const char* text, uint32_t length, QBFontMetrics* font,
                          bool image);
  virtual void drawRect(const QBRectangle& rect);
  virtual void fillRect(const QBRectangle& rect);
  virtual void fillRects(const QBRectangle* rects, uint16_t count);
  virtual void fillPolygon(const QBPoint* points, uint16_t count);
  virtual void drawRoundRect(const QBRectangle& rect, uint16_t radius);
  virtual void fillRoundRect(const QBRectangle& rect, uint16_t radius);
  // Angles in degrees, counter-clockwise from the positive x axis.
  virtual void drawArc(const QBRectangle& bounds, int32_t start, int32_t angle);
  virtual void fillArc(const QBRectangle& bounds, int32_t start, int32_t angle);
  // Copies a part of `source` through `mask` (or none) with the ink (0-15, 3 copy).
  virtual void copyPixmap(QBDrawable* source, QBDrawable* mask, int16_t sx, int16_t sy, uint16_t width,
                          uint16_t height, int16_t dx, int16_t dy, uint16_t ink);
  virtual void drawEPS(const QBEPSDrawing& eps);
  virtual void drawPict(const uint8_t* data, uint32_t length, const QBRectangle& rect);

  const QBColor& getBlack() const { return black_; }
  const QBColor& getWhite() const { return white_; }
  const QBColor& getGray() const { return gray_; }
  const QBColor& getBackground() const { return background_; }

 protected:
  // The standard colours, filled by the platform when the display opens.
  QBColor black_{};
  QBColor white_{};
  QBColor gray_{};        // 50% grey
  QBColor background_{};  // the system menu colour on Win32, light grey elsewhere
};

class QBDisplay : public QBDrawContext {
 public:
  QBDisplay() = default;
  ~QBDisplay() override;

  // Display, windows and pixmaps.

  // "loading", "startup", "ready" or "done".
  virtual void setStatus(const char* status);
  // Directs drawing to the drawable; none ends drawing.
  virtual bool setDrawable(QBDrawable* drawable, bool flag);
  virtual void endDraw();
  virtual QBDrawable* getDrawable();
  virtual bool open();
  virtual bool close(bool final_close);
  virtual const char* getDisplayName();
  virtual void resetCursors();
  virtual void setCursor(QBDrawable* window, QBCursor cursor);
  virtual void grabPointer(QBDrawable* window);
  virtual void ungrabPointer();
  virtual uint16_t getWidth();
  virtual uint16_t getHeight();
  virtual uint16_t getWidthMM();
  virtual uint16_t getHeightMM();
  // The most points one polygon call may take.
  virtual uint16_t getMaxPoints();
  // 3 is a palette display.
  virtual uint16_t getVisualClass();
  // Makes a stack's window at the rectangle for the window mode (pop-up windows above
  // mode 5), the stack's style and its decorations word; without decorations_set the
  // stack never set them and has the default frame. Null when it could not be made;
  // the headless display hands out its one window.
  virtual QBDrawable* createWindow(const QBRectangle& rect, uint16_t mode, uint16_t style, uint16_t decorations,
                                   bool decorations_set);
  // Moves and sizes the window to the rectangle.
  virtual void setWindowGeometry(QBDrawable* window, const QBRectangle& rect);
  // Whether someone can act on the windows: without that no window event ever comes,
  // and nothing may wait for one (a modal window).
  virtual bool hasUserInterface();
  virtual void showWindow(QBDrawable* window, bool no_activate);
  virtual void hideWindow(QBDrawable* window);
  // Destroys the window and clears the caller's pointer.
  virtual void destroyWindow(QBDrawable*& window);
  virtual void raiseWindow(QBDrawable* window);
  virtual void iconifyWindow(QBDrawable* window);
  virtual void uniconifyWindow(QBDrawable* window);
  virtual void setTitle(QBDrawable* window, const char* title);
  virtual void setWindowColormap(QBDrawable* window);
  virtual void flush();
  // Finishes all drawing.
  virtual void sync();
  virtual void beep();
  virtual void setInputFocus(QBDrawable* window);
  // Frees the pixmap and clears the caller's pointer.
  virtual void freePixmap(QBDrawable*& pixmap);
  // Depth 0 is the display's depth.
  virtual QBDrawable* createPixmap(uint16_t width, uint16_t height, uint16_t depth, bool flag);
  // A 1-bit pixmap from rows of bits.
  virtual QBDrawable* createStipple(uint16_t width, uint16_t height, const uint32_t* bits);
  virtual void scaleImagePixmaps(QBDrawable* source, QBDrawable* mask, uint16_t width, uint16_t height,
                                 const QBRectangle& destination);
  // The window's rectangle on the screen. The caller passes in the rectangle it asked
  // the window to have: a display without windows (the headless one) reports that
  // one, so that a stack opened and saved without a user interface keeps its size
  // and position.
  virtual bool getWindowGeometry(QBDrawable* window, QBRectangle& rect);
  virtual bool getPixmapGeometry(QBDrawable* pixmap, uint16_t& width, uint16_t& height, uint16_t& depth);

  // Clipboard, images, cursors, regions, identifiers, properties, backdrop.

  virtual QBClipboardType getClipboardType(QBDrawable* window);
  // The clipboard's text, owned by the caller (engine_delete); null when none.
  virtual char* getClipboardText(QBDrawable* window, bool primary);
  // The clipboard's image as the bytes of an image file (PNG, GIF, JPEG or the
  // engine's own form; NUL bytes are data), `length` of them, owned by the caller
  // (engine_delete); null when there is none.
  virtual char* getClipboardImage(QBDrawable* window, bool primary, uint32_t& length);
  virtual bool ownsClipboard(QBDrawable* window);
  // The engine takes the clipboard: what it held before goes, and `length` bytes of
  // `data` (engine-allocated, taken in every case; null: nothing) are its text or
  // image from now on. True when the platform took the clipboard, which then keeps
  // the data.
  virtual bool setClipboard(QBDrawable* window, bool image, char* data, uint32_t length);
  // The text a field selection makes the primary selection, `length` bytes of `data`
  // (engine-allocated, taken in every case); the clipboard stays as it was where the
  // platform keeps the two apart.
  virtual void setPrimarySelection(char* data, uint32_t length);
  virtual void clearClipboard(QBDrawable* window);
  virtual void setGraphicsExposures(bool on, QBDrawable* window);
  virtual void copyArea(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                        uint16_t height, int16_t dx, int16_t dy, uint16_t ink);
  virtual void copyPlane(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                         uint16_t height, int16_t dx, int16_t dy, uint16_t ink, const QBColor& color);
  // A new image owned by the caller (destroyImage); null when it would be too large or
  // memory ran out. Depth 0 is the display's depth. With `clear` every byte is `fill`.
  virtual QBImageBuffer* createImage(uint16_t depth, uint16_t width, uint16_t height, bool clear, uint8_t fill);
  virtual void setImageColors(QBImageBuffer* image);
  virtual void prepareImage(QBImageBuffer* image);
  virtual void destroyImage(QBImageBuffer* image);
  // A new image of the same geometry; with `invert` every byte is inverted.
  virtual QBImageBuffer* copyImage(const QBImageBuffer* image, bool invert);
  virtual void putImage(QBDrawable* destination, QBImageBuffer* image, int16_t sx, int16_t sy, int16_t dx,
                        int16_t dy, uint16_t width, uint16_t height);
  // A part of a drawable (none: the screen) as a new image owned by the caller.
  virtual QBImageBuffer* getImage(QBDrawable* drawable, int16_t x, int16_t y, uint16_t width, uint16_t height);
  virtual void setImageBitOrder(QBImageBuffer* image, uint8_t byte_order, uint8_t bit_order);
  // The platform frees the two pixmaps.
  virtual QBCursor createCursor(QBDrawable* image, QBDrawable* mask, int16_t hot_x, int16_t hot_y,
                                const QBColor& foreground, const QBColor& background);
  virtual void freeCursor(QBCursor cursor);
  virtual QBRegion createRegion();
  virtual void destroyRegion(QBRegion region);
  virtual void unionRectWithRegion(const QBRectangle& rect, QBRegion source, QBRegion result);
  virtual void subtractRegion(QBRegion region, QBRegion subtract, QBRegion result);
  // Clips drawing to the region moved by x, y.
  virtual void setClipRegionAt(QBRegion region, int16_t x, int16_t y);
  virtual void setClipRegion(QBRegion region);
  // Ink: raster operation 0-15, 3 copy.
  virtual void setFunction(uint16_t ink);
  // A number for the drawable that scripts can keep, and the way back.
  virtual uint32_t drawableToId(QBDrawable* drawable);
  virtual bool idToPixmap(uint32_t id, QBDrawable*& pixmap);
  virtual bool idToWindow(uint32_t id, QBDrawable*& window);
  // Properties that the platform answers itself (beepLoudness, beepPitch, beepDuration).
  virtual void getProperty(uint16_t property, QBExecPoint& ep);
  virtual void setProperty(uint16_t property, QBExecPoint& ep);
  // The screenVendor text.
  virtual void getPlatform(QBExecPoint& ep);
  virtual uint16_t getTrueColorBits();
  virtual QBDrawable* getRootWindow();
  // An image of the screen area, owned by the caller; null when none.
  virtual QBImageBuffer* snapshot(const QBRectangle& rect, uint32_t window, const char* window_name,
                                  const char* display_name);
  virtual void createBackdrop(const char* color);
  virtual void destroyBackdrop();

  // Menu bar, colours, windows and events.

  virtual void hideMenuBar();
  virtual void showMenuBar();
  virtual void updateColormapLock();
  virtual bool allocColorCell(QBColor& color);
  virtual void freeColorCell(uint16_t cell);
  // Fills `colors` with the colours of the colormap cells.
  virtual void queryColors(QBColor* colors, uint16_t count);
  virtual void lookupColor(QBColor& color);
  virtual void usePrivateColormap();
  // Makes the colormap colours current.
  virtual void installColormap();
  virtual void getPaletteEntry(uint16_t index, QBColor& color);
  // Fills the pixel of the nearest available colour; false when `exact` could not be met.
  virtual bool allocNearestColor(QBColor& color, bool exact);
  // Fills the pixel.
  virtual void allocColor(QBColor& color, bool exact);
  virtual void freeColor(const QBColor& color);
  // Fills red, green and blue from the pixel (`device`: a device pixel, not a colour reference).
  virtual void queryColor(QBColor& color, bool device);
  // The platform's theme colours, borrowed; null when it has none.
  virtual const QBColor* getThemeColors();
  // Keeps a window rectangle on the screen.
  virtual void boundRect(QBRectangle& rect, bool titled, uint16_t mode);
  // Handles pending repaint requests.
  virtual void expose();
  // True when the running script is to stop.
  virtual bool abortKey();
  virtual void settleWindow(QBDrawable* window);
  virtual void finishShow(QBDrawable* window);
  virtual void syncFocus();
  // The pointer position on the screen; untouched when unknown.
  virtual void queryMouse(int16_t& x, int16_t& y);
  // Modifier keys held: shift 1, control 2, alt 4, caps lock 0x80.
  virtual uint8_t queryModifiers();
  virtual void setMouse(int16_t x, int16_t y);
  // Whether the button (0 any) is down now.
  virtual bool getMouseButton(uint16_t button);
  // Whether a click of the button is waiting; it is taken.
  virtual bool getMouseClick(uint16_t button);
  // Discards waiting events: 0 all, 1 mouse down, 2 mouse up, 3 key down, 4 key up.
  virtual void flushEvents(uint16_t kind);
  // True when the last press was a double click.
  virtual bool getDoubleClick();
  // The keysDown text: the key symbols held down.
  virtual void getKeysDown(QBExecPoint& ep);

  // Fonts.

  // A new font for the request, owned by the caller (the font list); null when memory
  // ran out. The headless display makes fonts whose metrics are all 0.
  virtual QBFontMetrics* createFont(const char* name, uint16_t size, uint16_t style, bool printer);
  // The fontNames, fontSizes and fontStyles texts: empty without fonts.
  virtual void fontNames(QBExecPoint& ep);
  virtual void fontSizes(const char* family, QBExecPoint& ep);
  virtual void fontStyles(const char* family, QBExecPoint& ep);
  // A region of the set pixels of a depth-1 pixmap; none when it has none.
  virtual QBRegion maskToRegion(QBDrawable* mask);
  // The window takes the shape of the region (none: its whole rectangle) and the
  // display takes the region.
  virtual void setWindowShape(QBDrawable* window, QBRegion region);

  // The system's standard dialogs, where the display has them; elsewhere answer and
  // ask open the dialog stacks that the scripts supply. Each gives the result text:
  // null when the user chose, else "Cancel" or "Error N opening dialog". `owner` is
  // the window the dialog belongs to, or none.
  virtual bool hasSystemDialogs();
  // The open-file dialog, or with `save` the save dialog, starting in `folder` (engine
  // form, or null) with the default name, its filter made from the types text; the
  // chosen path in engine form goes into `path`.
  virtual const char* fileDialog(QBDrawable* owner, bool save, const char* prompt, const char* folder,
                                 const char* name, const char* types, uint32_t types_length, QBByteBuilder& path);
  virtual const char* folderDialog(QBDrawable* owner, const char* prompt, QBByteBuilder& path);
  // Starts from `color` and leaves the chosen colour in it.
  virtual const char* colorDialog(QBDrawable* owner, QBColor& color);

  // Printing, where the display is the printer (QBprinter); any other display has no
  // printer and answers "no default printer".
  // Starts a print job named `document`, or joins the one open: null when it did,
  // else the result text.
  virtual const char* startPrinting(const char* document);
  // Ends the job once each start has had its end, or at once when forced.
  virtual void endPrinting(bool force);
  // The next card starts a new page.
  virtual void nextPage();
  // Places the next card of the picture's size by the page model (QBprintpage) and
  // prints the area of the picture, which is the card drawn as on the screen (the
  // area in the card's own coordinates).
  virtual void printCard(const QBImageBuffer& picture, const QBRectangle& area);
  // The printer dialog: null when a printer was chosen, else the result text.
  virtual const char* printerDialog(QBDrawable* owner);

  // While set (the drag command), queryModifiers reports the modifiers recorded with
  // the current event (QBmodifierstate) instead of the live keyboard.
  void setEventModifiers(bool on) { event_modifiers_ = on; }

  // Colours, geometry strings and pixels: the same on every platform.

  // A colour text (see color_parse); `name` is the colour's owned name, replaced.
  bool parseColor(const QBString& text, QBColor& color, char*& name);
  bool parseColorName(const QBString& text, QBColor& color);
  bool parseColorList(const QBString& text, QBColor* colors, char** names, uint16_t count);
  // The colormap property: the cells of a palette display, else "fixed". False, with
  // the exec point cleared, when memory ran out.
  bool getColormap(QBExecPoint& ep);
  // Names every cell of a palette display from the text's lines and installs the
  // colormap; false on any other display and for a line that is no colour.
  bool setColormap(const QBString& text);
  // The colorNames text; false, with the exec point cleared, when memory ran out.
  bool colorNames(QBExecPoint& ep);
  uint32_t getPixel(const QBImageBuffer& image, int32_t x, int32_t y);
  bool setPixel(QBImageBuffer& image, int32_t x, int32_t y, uint32_t value);
  // The true-colour layout: the bit shift of red, green and blue, then their widths.
  void getChannelMasks(uint16_t& red_shift, uint16_t& green_shift, uint16_t& blue_shift, uint16_t& red_bits,
                       uint16_t& green_bits, uint16_t& blue_bits) const;
  // A window geometry string against this screen's size.
  bool parseGeometry(const QBString& text, QBRectangle& rect);
  bool scaleImage(const QBImageBuffer& source, QBImageBuffer& destination);

 protected:
  // The colormap of a palette display, filled by the platform.
  QBColor* colormap_colors_ = nullptr;  // owned: one colour per cell
  char** colormap_names_ = nullptr;     // owned, with each name: the colour name of each cell, or null
  uint16_t* cell_use_ = nullptr;        // owned: non-zero for cells in use
  uint16_t colormap_size_ = 0;          // number of cells
  bool colormap_read_ = false;          // the colours have been read from the platform
  bool event_modifiers_ = false;
  // The true-colour layout of a pixel, filled by the platform when it opens.
  uint16_t red_shift_ = 0;
  uint16_t green_shift_ = 0;
  uint16_t blue_shift_ = 0;
  uint16_t red_bits_ = 0;
  uint16_t green_bits_ = 0;
  uint16_t blue_bits_ = 0;

 private:
  // Reads the colours from the platform the first time; false when the cells have
  // no arrays to read into.
  bool readColormap();

  // Where a platform would make a window or a pixmap, the headless display hands out
  // one of these: callers only test such handles for none and give them back.
  static QBDrawable headless_window_;
  static QBDrawable headless_pixmap_;
};

// The user asked to stop the running script (the display's abort key); false while
// there is no display.
bool util_user_interrupted();
// The user typed the abort key: true when it stops the running script (allowInterrupts
// is true and the default stack can abort); otherwise it only sets QBinterrupted.
bool util_abort_key_typed();
