// The drawing display's surfaces, drawing state, fills, copies and text.
#include "platform/raster/raster_display.h"

#include <algorithm>
#include <cstring>

#include "core/base/errorcodes.h"
#include "core/base/growarray.h"
#include "core/base/qbstring.h"
#include "core/display/cursors.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "platform/raster/ink.h"
#include "platform/raster/raster_font.h"

namespace {

// The rows of the 50% grey of fill styles 3 and 4, from the stipple origin.
constexpr uint8_t kGrayRows[2] = {0xAA, 0x55};
constexpr uint16_t kFillSolid = QB_FILL_SOLID;
constexpr uint16_t kFillGray = QB_FILL_GRAY;
constexpr uint16_t kFillFocus = QB_FILL_FOCUS;
// Pixel words are 0x00RRGGBB, as set_components takes them apart.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kGray = 0x808080;
constexpr uint32_t kBackground = 0xC0C0C0;
// The task bar along the bottom of the screen that the work area leaves out.
constexpr uint16_t kTaskBarHeight = 28;
constexpr double kMillimetresPerInch = 25.4;

// C++'s % takes the sign of the dividend, so a coordinate left of or above the origin leaves a
// negative remainder. Adding size brings it into [0, size): wrap(-3, 8) has remainder -3 and gives
// 5. The size must be above zero, which is why setFillStyle drops a pattern with an empty side.
int32_t wrap(int32_t value, int32_t size) {
  const int32_t r = value % size;
  return r < 0 ? r + size : r;
}

// Fills [out, end) with the word in stores of 8 bytes, four at a time: the plain loop
// of 4-byte stores that the optimiser leaves as it is runs at a third of memset's pace.
void fill_words(uint32_t* out, uint32_t* end, uint32_t value) {
  // Pixels are 4-byte aligned, so one single store is enough to reach an 8-byte boundary. The
  // range test keeps an empty run from being written to.
  if ((reinterpret_cast<uintptr_t>(out) & 7) != 0 && out < end) *out++ = value;
  // Both halves hold the same word, so the byte order of the machine does not matter.
  const uint64_t pair = (uint64_t{value} << 32) | value;
  // The distance is tested before each round, so the 32 bytes of stores stay inside the range. The
  // up to 7 words left over go to the plain loop below.
  for (; end - out >= 8; out += 8) {
    memcpy(out, &pair, sizeof pair);
    memcpy(out + 2, &pair, sizeof pair);
    memcpy(out + 4, &pair, sizeof pair);
    memcpy(out + 6, &pair, sizeof pair);
  }
  while (out < end) *out++ = value;
}

// Multiplying by 257 repeats the byte in both halves of the 16-bit component: 0x80 becomes 0x8080
// and 0xFF becomes 0xFFFF. A shift by 8 would leave full intensity at 0xFF00.
void set_components(QBColor& color, uint32_t pixel) {
  color.red = static_cast<uint16_t>(((pixel >> 16) & 0xFF) * 257);
  color.green = static_cast<uint16_t>(((pixel >> 8) & 0xFF) * 257);
  color.blue = static_cast<uint16_t>((pixel & 0xFF) * 257);
  color.flags = QB_COLOR_ALL;
}

void standard_color(QBColor& color, uint32_t pixel) {
  color.pixel = pixel;
  set_components(color, pixel);
}

}  // namespace

// Turns an ink known at run time into the template argument that the compile-time form needs. The
// choice is made anew for each pixel here, so loops such as paintRun's dispatch once outside and
// call the template form inside.
uint32_t raster_apply(uint16_t ink, uint32_t s, uint32_t d) {
  uint32_t result = 0;
  raster_dispatch(ink, [&]<uint16_t Ink>() { result = raster_apply<Ink>(s, d); });
  return result;
}

// The next link is not followed: the surface owns its shape, pixels and title, but not its
// neighbours. Whoever deletes a listed surface has to unlink it first, as forgetSurface and the
// display's destructor do.
QBSurface::~QBSurface() {
  delete shape;
  engine_delete(pixels);
  engine_delete(title);
}

// The new pixels are made and filled before the old ones go, so a false result leaves the surface
// as it was. A size with a zero side succeeds and leaves pixels null.
bool QBSurface::resize(uint16_t w, uint16_t h, uint32_t value) {
  // Widened before multiplying: 65535 x 65535 is 4,294,836,225, more than the 32-bit int that the
  // two operands would otherwise be promoted to can hold.
  const uint64_t count = static_cast<uint64_t>(w) * h;
  if (count > QB_SURFACE_MAX_PIXELS) return false;
  uint32_t* made = nullptr;
  if (count != 0) {
    made = engine_alloc_array<uint32_t>(count);
    if (made == nullptr) return false;
    std::fill_n(made, static_cast<size_t>(count), value);
  }
  engine_delete(pixels);
  pixels = made;
  width = w;
  height = h;
  return true;
}

// Keeps the top left part that both sizes share and fills the rest with value. An unchanged size
// returns before makePixels, so deferred pixels stay deferred.
bool QBSurface::resizeKeeping(uint16_t w, uint16_t h, uint32_t value) {
  if (w == width && h == height) return true;
  // What is kept has to exist first.
  if (!makePixels()) return false;
  uint32_t* old = pixels;
  const uint16_t old_width = width;
  const uint16_t old_height = height;
  // Detached so that resize does not free the old rows, which are still to be copied from.
  pixels = nullptr;
  if (!resize(w, h, value)) {
    // A failed resize has not touched width and height, so putting the pointer back restores the
    // whole surface.
    pixels = old;
    return false;
  }
  // The old rows lie old_width apart, not w. Going from 100 x 50 to 80 x 60 copies 80 pixels of
  // each of the first 50 rows, row 10 being read from old + 1000; rows 50 to 59 keep the fill
  // value.
  const uint16_t keep_width = std::min(w, old_width);
  for (uint16_t y = 0; y < std::min(h, old_height); ++y) {
    memcpy(row(y), old + static_cast<size_t>(y) * old_width, keep_width * sizeof(uint32_t));
  }
  engine_delete(old);
  return true;
}

// Records the size and the fill but allocates nothing, so it has no failure to report. A shortage
// of memory shows later, as a null from surfaceOf. What the surface held before is lost.
void QBSurface::resizeDeferred(uint16_t w, uint16_t h, uint32_t value) {
  engine_delete(pixels);
  pixels = nullptr;
  width = w;
  height = h;
  blank = value;
}

QBRasterRegion::~QBRasterRegion() { engine_delete(rects); }

// An empty rectangle is dropped and counts as success, so a region of no area has count 0.
// Overlaps are not looked for: keeping the rectangles disjoint is up to the caller.
bool QBRasterRegion::append(const QBRectangle& rect) {
  if (rect.width == 0 || rect.height == 0) return true;
  if (count == capacity) {
    // Capacity goes 8, 16, 32 and so on. The doubling is done in 64 bits so that a capacity of
    // 2^31 is refused instead of wrapping to 0. On failure the rectangles held so far stay valid.
    const uint64_t grown = capacity < 8 ? 8 : static_cast<uint64_t>(capacity) * 2;
    if (grown > UINT32_MAX || !util_grow_array(rects, capacity, grown)) return false;
    capacity = static_cast<uint32_t>(grown);
  }
  rects[count++] = rect;
  return true;
}

// The storage is kept and reused, since just count is reset. After a failure the region holds the
// rectangles that were added before it, so the caller has to decide what such a part is worth.
bool QBRasterRegion::assign(const QBRectangle* from, uint32_t n) {
  count = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!append(from[i])) return false;
  }
  return true;
}

QBRasterDisplay::QBRasterDisplay() {
  // These shifts and widths describe the same 0x00RRGGBB layout that set_components works on; the
  // two have to change together.
  red_shift_ = 16;
  green_shift_ = 8;
  blue_shift_ = 0;
  red_bits_ = 8;
  green_bits_ = 8;
  blue_bits_ = 8;
  standard_color(black_, 0);
  standard_color(white_, kWhite);
  standard_color(gray_, kGray);
  standard_color(background_, kBackground);
}

QBRasterDisplay::~QBRasterDisplay() {
  // The root, the backdrop, the current surface and the pattern are all borrowed from this list,
  // so they need no freeing of their own. The link is read before its surface is deleted.
  while (surfaces_ != nullptr) {
    QBSurface* surface = surfaces_;
    surfaces_ = surface->next;
    delete surface;
  }
  // The global cursor table outlives this display. Its entries that stand for this display's
  // shapes are reset while the shapes still exist, because shapeOf has to recognise them.
  for (QBCursor& cursor : QBcursors) {
    if (shapeOf(cursor) != nullptr) cursor = QBCursor::none;
  }
  while (cursor_list_ != nullptr) {
    QBRasterCursor* cursor = cursor_list_;
    cursor_list_ = cursor->next;
    delete cursor;
  }
  engine_delete(dashes_);
}

QBRectangle QBRasterDisplay::workArea() {
  // 768 - 28 leaves a height of 740.
  return QBRectangle{0, 0, kScreenWidth, static_cast<uint16_t>(kScreenHeight - kTaskBarHeight)};
}

// Compares addresses and does not follow the pointer, so a drawable that is not in the list gives
// null. The pixels may still be unmade: use surfaceOf before touching rows.
QBSurface* QBRasterDisplay::findSurface(QBDrawable* drawable) const {
  if (drawable == nullptr) return nullptr;
  for (QBSurface* surface = surfaces_; surface != nullptr; surface = surface->next) {
    if (surface == drawable) return surface;
  }
  return nullptr;
}

// Where deferred pixels come into being: whatever draws on a surface or reads it
// comes through here (a resize that keeps them makes them itself).
QBSurface* QBRasterDisplay::surfaceOf(QBDrawable* drawable) const {
  QBSurface* surface = findSurface(drawable);
  return surface != nullptr && surface->makePixels() ? surface : nullptr;
}

QBSurface* QBRasterDisplay::makeSurface(QBDrawableKind kind, uint16_t width, uint16_t height, uint8_t depth,
                                        uint32_t value) {
  auto* surface = new QBSurface(kind, next_id_);
  if (surface == nullptr) return nullptr;
  surface->depth = depth;
  if (!surface->resize(width, height, value)) {
    delete surface;
    return nullptr;
  }
  // The id advances once the surface is certain, so a failed attempt uses none up. Ids start at 1,
  // which leaves 0 free for drawableToId to mean no surface.
  ++next_id_;
  surface->next = surfaces_;
  surfaces_ = surface;
  return surface;
}

void QBRasterDisplay::forgetSurface(QBSurface* surface) {
  // Walking the links themselves, not the surfaces, lets the head of the list be removed in the
  // same way as one from the middle.
  for (QBSurface** link = &surfaces_; *link != nullptr; link = &(*link)->next) {
    if (*link == surface) {
      *link = surface->next;
      break;
    }
  }
  // Borrowed pointers are cleared before the surface goes. Without its pattern a fill falls back
  // to the foreground, except in the two grey styles, which do not use one. The root and backdrop
  // pointers are not cleared here; destroyWindow turns both away before calling.
  if (current_ == surface) current_ = nullptr;
  if (pattern_ == surface) pattern_ = nullptr;
  delete surface;
}

bool QBRasterDisplay::open() {
  if (open_count_ == 0) {
    // Made 0 x 0 so that makeSurface allocates no pixels; its real size follows from
    // resizeDeferred.
    root_ = makeSurface(QB_DRAWABLE_WINDOW, 0, 0, 32, kBackground);
    if (root_ == nullptr) return false;
    // Most runs never draw on the screen itself nor look at it: its 3 MB are made
    // when something first does.
    root_->resizeDeferred(kScreenWidth, kScreenHeight, kBackground);
    root_->rect = QBRectangle{0, 0, kScreenWidth, kScreenHeight};
    root_->visible = true;
    resetCursors();
  }
  ++open_count_;
  return true;
}

bool QBRasterDisplay::close(bool) {
  destroyBackdrop();
  open_count_ = 0;
  return true;
}

const char* QBRasterDisplay::getDisplayName() { return "memory"; }

uint16_t QBRasterDisplay::getWidthMM() {
  // 1024 x 25.4 / 96 is 270.93, and adding 0.5 before the cut rounds it to 271.
  return static_cast<uint16_t>(kScreenWidth * kMillimetresPerInch / kScreenDpi + 0.5);
}

uint16_t QBRasterDisplay::getHeightMM() {
  // 768 x 25.4 / 96 is 203.2, which gives 203.
  return static_cast<uint16_t>(kScreenHeight * kMillimetresPerInch / kScreenDpi + 0.5);
}

namespace {

// The beep settings arrive by their global property ids.
constexpr uint16_t kBeepLoudness = 32;
constexpr uint16_t kBeepPitch = 33;
constexpr uint16_t kBeepDuration = 34;
// What -1 restores: the system's own tone, not the start-up one.
constexpr uint16_t kSystemBeepPitch = 1440;
constexpr uint16_t kSystemBeepDuration = 1000;
constexpr int32_t kFullLoudness = 100;

}  // namespace

void QBRasterDisplay::getProperty(uint16_t property, QBExecPoint& ep) {
  switch (property) {
    case kBeepLoudness: ep.setInt(kFullLoudness); break;
    case kBeepPitch: ep.setInt(beep_pitch_); break;
    case kBeepDuration: ep.setInt(beep_duration_); break;
    default: ep.clear(); break;
  }
}

void QBRasterDisplay::setProperty(uint16_t property, QBExecPoint& ep) {
  // Loudness is read-only: setting it is ignored without an error, and getProperty keeps answering
  // 100.
  if (property != kBeepPitch && property != kBeepDuration) return;
  int32_t value = 0;
  // A value that is not a number leaves the tone as it was.
  if (!ep.getInt32(value, 0, 0, QB_EE_BEEP_PROPERTY_NOT_A_NUMBER)) return;
  uint16_t& slot = property == kBeepPitch ? beep_pitch_ : beep_duration_;
  // Tested before the clamp, which would turn -1 into 0 like the other negative values: -5 becomes
  // 0 and 70000 becomes 65535.
  if (value == -1) {
    slot = property == kBeepPitch ? kSystemBeepPitch : kSystemBeepDuration;
  } else {
    // A tone is held in 16 bits: what lies beyond is bounded, not wrapped.
    slot = static_cast<uint16_t>(std::clamp<int32_t>(value, 0, UINT16_MAX));
  }
}

void QBRasterDisplay::getPlatform(QBExecPoint& ep) {
  static const char kVendor[] = "memory";
  ep.copyString(kVendor, sizeof kVendor - 1);
}

// Windows and pixmaps.

QBDrawable* QBRasterDisplay::createWindow(const QBRectangle& rect, uint16_t mode, uint16_t, uint16_t, bool) {
  QBSurface* window = makeSurface(QB_DRAWABLE_WINDOW, rect.width, rect.height, 32, kWhite);
  if (window == nullptr) return nullptr;
  window->rect = rect;
  window->mode = mode;
  // The counter just grows, so a higher number is nearer the front and a new window starts before
  // all earlier ones. raiseWindow takes its numbers from the same counter.
  window->stacking = ++next_stacking_;
  return window;
}

void QBRasterDisplay::raiseWindow(QBDrawable* window) {
  QBSurface* surface = findSurface(window);
  // The root and the backdrop are refused a new number, since they belong behind the windows.
  if (surface != nullptr && surface != root_ && surface != backdrop_) surface->stacking = ++next_stacking_;
}

// The pixels are resized before the rectangle is stored, so the two agree whichever way it ends. A
// plain move finds the size unchanged and leaves the pixels alone. Newly uncovered area is white,
// as in a new window.
void QBRasterDisplay::setWindowGeometry(QBDrawable* window, const QBRectangle& rect) {
  QBSurface* surface = findSurface(window);
  if (surface == nullptr || surface == root_ || surface->kind != QB_DRAWABLE_WINDOW) return;
  // A size that cannot be had leaves the window as it was.
  if (!surface->resizeKeeping(rect.width, rect.height, kWhite)) return;
  surface->rect = rect;
}

bool QBRasterDisplay::getWindowGeometry(QBDrawable* window, QBRectangle& rect) {
  // findSurface is enough here: asking for the root's rectangle does not bring its deferred pixels
  // into being.
  QBSurface* surface = findSurface(window);
  if (surface == nullptr || surface->kind != QB_DRAWABLE_WINDOW) return false;
  rect = surface->rect;
  return true;
}

void QBRasterDisplay::showWindow(QBDrawable* window, bool no_activate) {
  QBSurface* surface = findSurface(window);
  if (surface == nullptr) return;
  surface->visible = true;
  // A window shown and activated comes to the front.
  if (!no_activate) raiseWindow(window);
}

void QBRasterDisplay::hideWindow(QBDrawable* window) {
  if (QBSurface* surface = findSurface(window)) surface->visible = false;
}

// Iconic and visible are separate flags, and isShownWindow wants a window visible and not iconic.
// Showing an iconified window therefore does not bring it back by itself.
void QBRasterDisplay::iconifyWindow(QBDrawable* window) {
  if (QBSurface* surface = findSurface(window)) surface->iconic = true;
}

void QBRasterDisplay::uniconifyWindow(QBDrawable* window) {
  if (QBSurface* surface = findSurface(window)) surface->iconic = false;
}

void QBRasterDisplay::setTitle(QBDrawable* window, const char* title) {
  QBSurface* surface = findSurface(window);
  if (surface == nullptr) return;
  // Copied before the old title is freed: a failed copy keeps the old title, and a caller may pass
  // the surface's own title. Null is stored as an empty title.
  char* copy = util_clone_cstring(title != nullptr ? title : "");
  if (copy == nullptr) return;
  engine_delete(surface->title);
  surface->title = copy;
}

// The caller's pointer becomes null in every case, even when nothing is destroyed because it names
// the root, the backdrop, a pixmap or no surface of this display.
void QBRasterDisplay::destroyWindow(QBDrawable*& window) {
  QBSurface* surface = findSurface(window);
  if (surface != nullptr && surface != root_ && surface != backdrop_ && surface->kind == QB_DRAWABLE_WINDOW) {
    forgetSurface(surface);
  }
  window = nullptr;
}

QBDrawable* QBRasterDisplay::createPixmap(uint16_t width, uint16_t height, uint16_t depth, bool) {
  // Surfaces are made in two depths: a request for 8 or 24 gets 32, and getPixmapGeometry then
  // reports 32.
  const uint8_t made_depth = depth == 1 ? 1 : 32;
  return makeSurface(QB_DRAWABLE_PIXMAP, width, height, made_depth, 0);
}

QBDrawable* QBRasterDisplay::createStipple(uint16_t width, uint16_t height, const uint32_t* bits) {
  QBSurface* stipple = makeSurface(QB_DRAWABLE_PIXMAP, width, height, 1, 0);
  // Without bits the stipple stays as makeSurface filled it, with every pixel 0.
  if (stipple == nullptr || bits == nullptr) return stipple;
  // Rows of whole 32-bit words, the first pixel in the word's top bit.
  const uint32_t words = (static_cast<uint32_t>(width) + 31) / 32;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t* out = stipple->row(static_cast<int32_t>(y));
    // Each bit is spread to a whole pixel word of 0 or 1. With a width of 40 a row takes 2 words,
    // so pixel 33 of row 1 comes from bits[1 * 2 + 1], shifted right by 30.
    for (uint32_t x = 0; x < width; ++x) out[x] = (bits[y * words + x / 32] >> (31 - x % 32)) & 1u;
  }
  return stipple;
}

void QBRasterDisplay::freePixmap(QBDrawable*& pixmap) {
  QBSurface* surface = findSurface(pixmap);
  if (surface != nullptr && surface->kind == QB_DRAWABLE_PIXMAP) forgetSurface(surface);
  pixmap = nullptr;
}

bool QBRasterDisplay::getPixmapGeometry(QBDrawable* pixmap, uint16_t& width, uint16_t& height, uint16_t& depth) {
  QBSurface* surface = findSurface(pixmap);
  if (surface == nullptr) return false;
  width = surface->width;
  height = surface->height;
  depth = surface->depth;
  return true;
}

// Going through surfaceOf makes deferred pixels now, so the painting code can use the rows without
// asking. A null drawable is a success that detaches drawing: fillRect and drawString then return
// at once.
bool QBRasterDisplay::setDrawable(QBDrawable* drawable, bool) {
  current_ = surfaceOf(drawable);
  // Any clip ends here, even when the same drawable is set again, so setClip has to come after
  // setDrawable.
  clipped_ = false;
  return drawable == nullptr || current_ != nullptr;
}

uint32_t QBRasterDisplay::drawableToId(QBDrawable* drawable) {
  QBSurface* surface = findSurface(drawable);
  return surface != nullptr ? static_cast<uint32_t>(surface->handle) : 0;
}

// Windows and pixmaps share one run of ids, so the kind is checked as well: a window's id finds
// nothing here, and pixmap is then left untouched.
bool QBRasterDisplay::idToPixmap(uint32_t id, QBDrawable*& pixmap) {
  for (QBSurface* surface = surfaces_; surface != nullptr; surface = surface->next) {
    if (surface->handle == id && surface->kind == QB_DRAWABLE_PIXMAP) {
      pixmap = surface;
      return true;
    }
  }
  return false;
}

bool QBRasterDisplay::idToWindow(uint32_t id, QBDrawable*& window) {
  for (QBSurface* surface = surfaces_; surface != nullptr; surface = surface->next) {
    if (surface->handle == id && surface->kind == QB_DRAWABLE_WINDOW) {
      window = surface;
      return true;
    }
  }
  return false;
}

bool QBRasterDisplay::getMouseButton(uint16_t button) {
  // Taken first because button - 1 would be a negative shift for 0. Button 1 is bit 0, and button
  // 3 is bit 2, the value 4.
  if (button == 0) return QBbuttonstate != 0;
  return button <= 8 && (QBbuttonstate & (1u << (button - 1))) != 0;
}

QBRectangle QBRasterDisplay::usableArea(uint16_t mode) {
  return mode < 5 ? workArea() : QBRectangle{0, 0, kScreenWidth, kScreenHeight};
}

// Moves the rectangle into the usable area without changing its size. For a titled window of mode
// 1 the top limit is 16 and the bottom 740, so y 700 with height 100 becomes 640. The sums are
// made in 32 bits because x + width can pass what int16_t holds.
void QBRasterDisplay::boundRect(QBRectangle& rect, bool titled, uint16_t mode) {
  const QBRectangle bounds = usableArea(mode);
  constexpr int32_t kTitleHeight = 16;
  int32_t left = bounds.x;
  int32_t right = bounds.x + bounds.width;
  int32_t top = bounds.y + (titled ? kTitleHeight : 0);
  int32_t bottom = bounds.y + bounds.height;
  int32_t x = rect.x;
  int32_t y = rect.y;
  if (x < left) {
    x = left;
  } else if (x + rect.width > right) {
    x = std::max(left, right - static_cast<int32_t>(rect.width));
  }
  if (y < top) {
    y = top;
  } else if (y + rect.height > bottom) {
    // A window too tall for the area keeps its top in reach and runs over the bottom instead: with
    // a height of 800, 740 - 800 is -60, and max brings it back to the top limit. The same rule
    // holds the left edge above.
    y = std::max(top, bottom - static_cast<int32_t>(rect.height));
  }
  rect.x = static_cast<int16_t>(x);
  rect.y = static_cast<int16_t>(y);
}

// Drawing state.

uint32_t QBRasterDisplay::toDepth(uint32_t pixel) const {
  if (current_ != nullptr && current_->depth == 1) return surface_colour_to_bit(pixel);
  return pixel & 0xFFFFFF;
}

// The colour is kept at full depth and converted when a run is painted, because the target may
// change between one-bit and colour surfaces in the meantime.
void QBRasterDisplay::setForeground(const QBColor& color) { fore_pixel_ = color.pixel & 0xFFFFFF; }

void QBRasterDisplay::setBackground(const QBColor& color) { back_pixel_ = color.pixel & 0xFFFFFF; }

void QBRasterDisplay::setFunction(uint16_t ink) {
  // An unknown ink is ignored and the last one stays. The copy functions differ: they replace an
  // unknown ink with a plain copy.
  if (ink < QB_RASTER_INKS) ink_ = ink;
}

// The pattern is borrowed, not copied: later drawing on it shows in later fills, and forgetSurface
// drops it when it is freed.
void QBRasterDisplay::setFillStyle(uint16_t style, QBDrawable* pattern, int16_t origin_x, int16_t origin_y) {
  fill_style_ = style;
  pattern_ = surfaceOf(pattern);
  origin_x_ = origin_x;
  origin_y_ = origin_y;
  // An empty pattern is treated as none, since wrapping by a zero side would divide by zero. For a
  // real one the origin is reduced into its first tile: -3 on a pattern 8 wide becomes 5.
  if (pattern_ != nullptr && pattern_->width != 0 && pattern_->height != 0) {
    origin_x_ = wrap(origin_x, pattern_->width);
    origin_y_ = wrap(origin_y, pattern_->height);
  } else {
    pattern_ = nullptr;
  }
}

void QBRasterDisplay::setLineAttributes(uint16_t width, uint16_t style, uint16_t cap, uint16_t join) {
  line_width_ = width;
  line_style_ = style;
  cap_style_ = cap;
  join_style_ = join;
}

void QBRasterDisplay::setDashes(uint16_t offset, const uint8_t* lengths, uint16_t count) {
  // The old pattern goes first, so each early return below leaves a solid line.
  engine_delete(dashes_);
  dashes_ = nullptr;
  dash_count_ = 0;
  if (lengths == nullptr || count == 0) return;
  uint32_t total = 0;
  for (uint16_t i = 0; i < count; ++i) total += lengths[i];
  // A pattern of nothing but empty dashes would never advance: the line stays solid.
  if (total == 0) return;
  // The pattern turned to start `offset` units in: whole dashes are skipped, an odd
  // number of them puts an empty on-dash first, then the rest of the current dash,
  // the others in turn and what was cut off the current one.
  uint32_t skip = offset % (count % 2 == 0 ? total : 2 * total);
  // With an odd count on and off swap on every pass, so the pattern repeats after two passes: {3}
  // repeats after 6. For lengths {4, 2} and offset 5 the loop skips the 4, leaving skip 1 in the
  // gap of 2 with one dash skipped. The result is {0, 1, 4, 1}: no dash, the gap's last pixel, the
  // dash of 4, the gap's first pixel.
  uint16_t at = 0;
  uint16_t skipped = 0;
  // Empty dashes are stepped over too, because 0 >= 0 holds. The loop ends because skip is less
  // than the period and the total is not zero.
  while (skip >= lengths[at]) {
    skip -= lengths[at];
    at = static_cast<uint16_t>((at + 1) % count);
    ++skipped;
  }
  const uint32_t made_count = count + (skipped % 2 != 0 ? 1u : 0u) + (skip != 0 ? 1u : 0u);
  uint32_t* made = engine_alloc_array<uint32_t>(made_count);
  if (made == nullptr) return;
  uint32_t n = 0;
  if (skipped % 2 != 0) made[n++] = 0;
  made[n++] = lengths[at] - skip;
  for (uint16_t i = 1; i < count; ++i) made[n++] = lengths[(at + i) % count];
  if (skip != 0) made[n++] = skip;
  dashes_ = made;
  dash_count_ = static_cast<uint16_t>(n);
}

void QBRasterDisplay::setClip(const QBRectangle& rect) {
  clipped_ = clip_.assign(&rect, 1);
  // With no memory for the rectangle the clip is left empty, which lets nothing through, while no
  // clip at all would let drawing go everywhere. An empty rectangle has the same effect, as append
  // drops it.
  if (!clipped_) clip_.count = 0;
  clipped_ = true;
}

void QBRasterDisplay::clearClip() { clipped_ = false; }

// Spans.

uint32_t QBRasterDisplay::sourceAt(int32_t x, int32_t y) const {
  // These styles ignore the pattern. From the origin, row 0 is 0xAA and has pixels 0, 2, 4 and 6
  // set; row 1 is 0x55 and has the odd ones, which makes a checkerboard. Set pixels take the
  // foreground; the others take fixed grey in one style and the background colour in the other.
  if (fill_style_ == kFillGray || fill_style_ == kFillFocus) {
    const int32_t gx = wrap(x - origin_x_, 8);
    const int32_t gy = wrap(y - origin_y_, 2);
    const bool set = ((kGrayRows[gy] >> (7 - gx)) & 1) != 0;
    if (set) return fore_pixel_;
    return fill_style_ == kFillGray ? kGray : back_pixel_;
  }
  if (pattern_ == nullptr) return fore_pixel_;
  // Coordinates are taken from the origin and wrapped, so neighbouring fills join without a seam
  // wherever each one starts.
  const uint32_t value = pattern_->row(wrap(y - origin_y_, pattern_->height))[wrap(x - origin_x_, pattern_->width)];
  // A one-bit pattern chooses between foreground and background; a deeper one supplies its own
  // colours.
  if (pattern_->depth == 1) return value != 0 ? fore_pixel_ : back_pixel_;
  return value;
}

// Expects a row and a range already inside the current surface, as forClipped hands them out;
// nothing is checked here. The ink is dispatched once per run, so the pixel loops carry no choice
// of ink.
void QBRasterDisplay::paintRun(int32_t y, int32_t x0, int32_t x1, bool solid, uint32_t pixel) {
  uint32_t* row = current_->row(y);
  const uint32_t mask = current_->planeMask();
  const bool one_bit = current_->depth == 1;
  if (solid) {
    const uint32_t s = one_bit ? surface_colour_to_bit(pixel) : pixel & mask;
    raster_dispatch(ink_, [&]<uint16_t Ink>() {
      // A plain copy does not depend on what is there, so it can go to the wide fill. The other
      // inks have to read each pixel first.
      if constexpr (Ink == QB_RASTER_SRC_COPY) {
        fill_words(row + x0, row + x1, s);
      } else if constexpr (Ink != QB_RASTER_NOOP) {
        // Masked again after the operation, since one that inverts would also set bits above the
        // surface's planes.
        for (int32_t x = x0; x < x1; ++x) row[x] = raster_apply<Ink>(s, row[x]) & mask;
      }
    });
    return;
  }
  raster_dispatch(ink_, [&]<uint16_t Ink>() {
    if constexpr (Ink != QB_RASTER_NOOP) {
      for (int32_t x = x0; x < x1; ++x) {
        const uint32_t color = sourceAt(x, y);
        const uint32_t s = one_bit ? surface_colour_to_bit(color) : color & mask;
        row[x] = raster_apply<Ink>(s, row[x]) & mask;
      }
    }
  });
}

void QBRasterDisplay::paintSpan(int32_t y, int32_t x0, int32_t x1) {
  // Solid has to mean exactly that sourceAt would answer the foreground for every pixel: no
  // pattern, and neither of the grey styles. A new style that varies by pixel must be excluded
  // here as well as handled there.
  const bool solid = fill_style_ == kFillSolid ? pattern_ == nullptr
                                               : fill_style_ != kFillGray && fill_style_ != kFillFocus && pattern_ == nullptr;
  forClipped(y, x0, x1, [&](int32_t a, int32_t b) { paintRun(y, a, b, solid, fore_pixel_); });
}

// Passes over the fill style but still obeys ink_ and the clip, which is why drawString and
// copyPlane change ink_ around their calls.
void QBRasterDisplay::paintSolidSpan(int32_t y, int32_t x0, int32_t x1, uint32_t pixel) {
  forClipped(y, x0, x1, [&](int32_t a, int32_t b) { paintRun(y, a, b, true, pixel); });
}

// Joins neighbouring set cells into one span: a row 0 1 1 0 1 with left 10 paints [11, 13) and
// [14, 15). Each cell falls in one span, so a pixel is painted once, which matters to inks that
// depend on the destination.
void QBRasterDisplay::paintCoverage(const uint8_t* cells, int32_t left, int32_t top, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = cells + static_cast<size_t>(y) * static_cast<size_t>(width);
    int32_t x = 0;
    while (x < width) {
      while (x < width && row[x] == 0) ++x;
      const int32_t start = x;
      while (x < width && row[x] != 0) ++x;
      if (x > start) paintSpan(top + y, left + start, left + x);
    }
  }
}

// Fills.

void QBRasterDisplay::fillRect(const QBRectangle& rect) {
  if (current_ == nullptr) return;
  const int32_t x1 = rect.x + static_cast<int32_t>(rect.width);
  // Rows are cut to the surface before the loop, so a very tall rectangle costs no empty rounds: y
  // -10 with height 30 visits rows 0 to 19. The horizontal cut is left to forClipped.
  const int32_t top = std::max(static_cast<int32_t>(rect.y), 0);
  const int32_t bottom = std::min(rect.y + static_cast<int32_t>(rect.height), static_cast<int32_t>(current_->height));
  for (int32_t y = top; y < bottom; ++y) paintSpan(y, rect.x, x1);
}

void QBRasterDisplay::fillRects(const QBRectangle* rects, uint16_t count) {
  if (rects == nullptr) return;
  // Painted one after another, so where two rectangles overlap the ink is applied twice.
  for (uint16_t i = 0; i < count; ++i) fillRect(rects[i]);
}

// Copies.

void QBRasterDisplay::copyBetween(QBSurface* from, QBSurface* to, QBSurface* mask, int32_t sx, int32_t sy,
                                  int32_t width, int32_t height, int32_t dx, int32_t dy, uint16_t ink, bool clipped) {
  if (from == nullptr || to == nullptr) return;
  if (ink >= QB_RASTER_INKS) ink = QB_RASTER_SRC_COPY;
  // The part of the source that exists, moved onto the destination.
  if (sx < 0) {
    // The destination moves by as much as the source is cut, so the remaining pixels land where
    // they would have: sx -5, dx 20 and width 50 become 0, 25 and 45. sx must be cleared last, as
    // both sums use it.
    dx -= sx;
    width += sx;
    sx = 0;
  }
  if (sy < 0) {
    dy -= sy;
    height += sy;
    sy = 0;
  }
  // A start beyond the source's edge makes the size negative, and the test below ends the copy.
  width = std::min(width, static_cast<int32_t>(from->width) - sx);
  height = std::min(height, static_cast<int32_t>(from->height) - sy);
  if (width <= 0 || height <= 0) return;

  // Moving down within one surface has to begin with the last row. From sy 0 to dy 1, starting at
  // the top would overwrite row 1 before it was read. On the same row, memmove or the scratch row
  // takes care of the overlap.
  const bool upward = from == to && dy > sy;
  if (mask == nullptr && ink == QB_RASTER_SRC_COPY && from->depth == to->depth) {
    // A plain copy moves whole rows (memmove: the two may overlap on one surface).
    QBSurface* saved_current = current_;
    const bool saved_clipped = clipped_;
    // forClipped works on current_ and clipped_, so the destination stands in for the drawing
    // target during the copy and both are put back afterwards. The clip counts if the caller wants
    // it and one is set.
    current_ = to;
    clipped_ = clipped && saved_clipped;
    for (int32_t j = 0; j < height; ++j) {
      const int32_t row_index = upward ? height - 1 - j : j;
      const int32_t y = dy + row_index;
      const uint32_t* source = from->row(sy + row_index) + sx;
      forClipped(y, dx, dx + width, [&](int32_t a, int32_t b) {
        // a - dx is what the clip cut off on the left: with dx 10 and a visible part from 14,
        // reading starts 4 pixels into the source row.
        memmove(to->row(y) + a, source + (a - dx), static_cast<size_t>(b - a) * sizeof(uint32_t));
      });
    }
    current_ = saved_current;
    clipped_ = saved_clipped;
    return;
  }
  // The source rows go through a scratch row first: a copy within one surface may overlap.
  uint32_t* scratch = engine_alloc_array<uint32_t>(static_cast<uint64_t>(width));
  // Nothing has been switched over yet, so this return has no state to restore.
  if (scratch == nullptr) return;
  const bool to_bits = to->depth == 1 && from->depth != 1;
  const bool to_colour = to->depth != 1 && from->depth == 1;
  const uint32_t plane = to->planeMask();
  QBSurface* saved_current = current_;
  const bool saved_clipped = clipped_;
  current_ = to;
  clipped_ = clipped && saved_clipped;
  for (int32_t j = 0; j < height; ++j) {
    const int32_t row_index = upward ? height - 1 - j : j;
    const int32_t y = dy + row_index;
    // forClipped would drop these rows as well; leaving here saves converting them into the
    // scratch row.
    if (y < 0 || y >= to->height) continue;
    const uint32_t* source = from->row(sy + row_index) + sx;
    for (int32_t i = 0; i < width; ++i) {
      uint32_t value = source[i];
      if (to_bits) value = surface_colour_to_bit(value);
      if (to_colour) value = surface_bit_to_colour(value);
      scratch[i] = value;
    }
    // The mask is read at the source's coordinates, not from its own corner, so it has to be laid
    // out like the source. Where it ends before the source does, the pixels count as masked out.
    const uint32_t* mask_row =
        mask != nullptr && sy + row_index < mask->height ? mask->row(sy + row_index) : nullptr;
    forClipped(y, dx, dx + width, [&](int32_t a, int32_t b) {
      uint32_t* out = to->row(y);
      raster_dispatch(ink, [&]<uint16_t Ink>() {
        for (int32_t x = a; x < b; ++x) {
          const int32_t i = x - dx;
          if (mask != nullptr) {
            const int32_t mx = sx + i;
            if (mask_row == nullptr || mx >= mask->width || mask_row[mx] == 0) continue;
          }
          if constexpr (Ink == QB_RASTER_SRC_COPY) {
            // The scratch row already holds values of the destination's depth, so a copy needs no
            // further masking.
            out[x] = scratch[i];
          } else {
            out[x] = raster_apply<Ink>(scratch[i], out[x]) & plane;
          }
        }
      });
    });
  }
  current_ = saved_current;
  clipped_ = saved_clipped;
  engine_delete(scratch);
}

void QBRasterDisplay::copyPixmap(QBDrawable* source, QBDrawable* mask, int16_t sx, int16_t sy, uint16_t width,
                                 uint16_t height, int16_t dx, int16_t dy, uint16_t ink) {
  QBSurface* mask_surface = surfaceOf(mask);
  // A null mask means an unmasked copy further down. Stopping here keeps a mask that could not be
  // had from painting the whole rectangle.
  if (mask != nullptr && mask_surface == nullptr) return;
  copyBetween(surfaceOf(source), current_, mask_surface, sx, sy, width, height, dx, dy, ink, true);
}

void QBRasterDisplay::copyArea(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy, uint16_t width,
                               uint16_t height, int16_t dx, int16_t dy, uint16_t ink) {
  QBSurface* to = surfaceOf(destination);
  // The clip was set for the current drawable, so it applies when that is the destination and not
  // to any other surface.
  copyBetween(surfaceOf(source), to, nullptr, sx, sy, width, height, dx, dy, ink, to == current_);
}

void QBRasterDisplay::copyPlane(QBDrawable* source, QBDrawable* destination, int16_t sx, int16_t sy,
                                uint16_t width, uint16_t height, int16_t dx, int16_t dy, uint16_t ink,
                                const QBColor& color) {
  QBSurface* from = surfaceOf(source);
  QBSurface* to = surfaceOf(destination);
  if (from == nullptr || to == nullptr) return;
  QBSurface* saved_current = current_;
  const uint16_t saved_ink = ink_;
  const bool saved_clipped = clipped_;
  // Worked out before current_ changes, because it compares the destination with the old target.
  clipped_ = clipped_ && to == current_;
  current_ = to;
  // The set bits of the plane are painted: black for the and ink, else the colour.
  ink_ = ink < QB_RASTER_INKS ? ink : static_cast<uint16_t>(QB_RASTER_SRC_COPY);
  const uint32_t pixel = ink == QB_RASTER_SRC_AND ? 0u : color.pixel & 0xFFFFFF;
  for (int32_t j = 0; j < height; ++j) {
    const int32_t fy = sy + j;
    if (fy < 0 || fy >= from->height) continue;
    const uint32_t* row = from->row(fy);
    for (int32_t i = 0; i < width; ++i) {
      const int32_t fx = sx + i;
      if (fx < 0 || fx >= from->width) continue;
      // A colour source is reduced to one bit per pixel first. Pixels whose bit is 0 leave the
      // destination alone, so the background shows through.
      const uint32_t bit = from->depth == 1 ? row[fx] : surface_colour_to_bit(row[fx]);
      if (bit != 0) paintSolidSpan(dy + j, dx + i, dx + i + 1, pixel);
    }
  }
  ink_ = saved_ink;
  current_ = saved_current;
  clipped_ = saved_clipped;
}

// Text.

namespace {

// The next character of two-byte text: UTF-16 units in the machine's order, a
// surrogate pair read as one character, a lone surrogate as itself.
uint32_t next_unit(const uint8_t* bytes, uint32_t units, uint32_t& i) {
  // The low byte comes first: the bytes 0x41 0x00 are the unit 0x0041.
  auto unit = [bytes](uint32_t at) { return static_cast<uint32_t>(bytes[2 * at] | (bytes[2 * at + 1] << 8)); };
  // Needs i < units on entry and always moves i on, so the callers' loops end.
  const uint32_t first = unit(i++);
  if (first >= 0xD800 && first < 0xDC00 && i < units) {
    const uint32_t second = unit(i);
    if (second >= 0xDC00 && second < 0xE000) {
      ++i;
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600. When the second unit
      // does not fit, i stays on it and it is read next as a character of its own.
      return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }
  }
  return first;
}

}  // namespace

// A two-byte font's text is measured character by character on the face, as is any
// text of a font with a character too wide for its width table; others sum the table.
uint32_t QBRasterDisplay::textWidth(QBFontMetrics* font, const char* text, uint32_t length) {
  if (font == nullptr || text == nullptr || length == 0) return 0;
  uint64_t width = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  // Null for the plain metrics that createFont falls back to; a two-byte font of that sort
  // measures 0.
  auto* raster = dynamic_cast<QBRasterFont*>(font);
  if (raster != nullptr && font->two_byte) {
    // An odd last byte is ignored: a length of 5 gives 2 units.
    const uint32_t units = length / 2;
    for (uint32_t i = 0; i < units;) width += raster->advance(next_unit(bytes, units, i));
  } else if (raster != nullptr && font->device_measure) {
    for (uint32_t i = 0; i < length; ++i) width += raster->advance(QBRasterFont::codePoint(bytes[i]));
  } else if (!font->two_byte) {
    for (uint32_t i = 0; i < length; ++i) width += font->widths[bytes[i]];
  }
  // The sum is kept in 64 bits and capped, so a very long text does not wrap to a small width.
  return width > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(width);
}

// Nothing to remember: drawString and textWidth are given the font with each call.
void QBRasterDisplay::setFont(const char*, uint16_t, uint16_t, QBFontMetrics*) {}

// The pen is 64 bits wide because a long text can carry it far past the screen. The glyph's top
// counts up from the baseline, so its first row lies at y - top.
void QBRasterDisplay::paintGlyph(const QBGlyph& glyph, int64_t pen, int32_t y) {
  const int64_t left = pen + glyph.left;
  const int64_t top = static_cast<int64_t>(y) - glyph.top;
  for (uint32_t r = 0; r < glyph.rows; ++r) {
    const int64_t row_y = top + r;
    if (row_y < 0 || row_y >= current_->height) continue;
    // Rows start pitch bytes apart, and the leftmost pixel is the top bit of its byte.
    const uint8_t* bits = glyph.bits + static_cast<size_t>(r) * glyph.pitch;
    uint32_t c = 0;
    while (c < glyph.width) {
      while (c < glyph.width && ((bits[c / 8] >> (7 - c % 8)) & 1) == 0) ++c;
      const uint32_t start = c;
      while (c < glyph.width && ((bits[c / 8] >> (7 - c % 8)) & 1) != 0) ++c;
      // Runs wholly off the surface are dropped while still in 64 bits, so the values narrowed
      // below fit an int32_t.
      if (c > start && left + c > 0 && left + start < current_->width) {
        paintSolidSpan(static_cast<int32_t>(row_y), static_cast<int32_t>(left + start), static_cast<int32_t>(left + c),
                       fore_pixel_);
      }
    }
  }
}

void QBRasterDisplay::drawString(int16_t x, int16_t y, const char* text, uint32_t length, QBFontMetrics* font,
                                 bool image) {
  if (current_ == nullptr || font == nullptr || text == nullptr || length == 0 || ink_ == QB_RASTER_NOOP) return;
  auto* raster = dynamic_cast<QBRasterFont*>(font);
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const int32_t cell_ascent = static_cast<int32_t>(font->height - font->descent);
  // The cell behind the text is painted as a plain copy whatever the ink, and the ink is restored
  // before the glyphs are drawn with it. With height 16, descent 4 and y 100 the cell covers rows
  // 88 to 103.
  if (image) {
    const uint64_t width = textWidth(font, text, length);
    const int32_t right = static_cast<int32_t>(std::min<int64_t>(x + static_cast<int64_t>(width), INT32_MAX));
    const uint16_t saved_ink = ink_;
    ink_ = QB_RASTER_SRC_COPY;
    for (int32_t row = y - cell_ascent; row < y + static_cast<int32_t>(font->descent); ++row) {
      paintSolidSpan(row, x, right, back_pixel_);
    }
    ink_ = saved_ink;
  }
  // Metrics without a face have no glyphs to draw, so such text gets its background at most.
  if (raster == nullptr) return;
  // Fill styles 3 and 4 draw text in the selection colour, which is the foreground here.
  int64_t pen = x;
  if (font->two_byte) {
    const uint32_t units = length / 2;
    for (uint32_t i = 0; i < units && pen < current_->width;) {
      const uint32_t code = next_unit(bytes, units, i);
      const uint32_t advance = raster->advance(code);
      QBGlyph glyph;
      if (raster->render(code, glyph)) paintGlyph(glyph, pen, y);
      // The pen moves on even when the glyph could not be rendered, which keeps the drawn text in
      // step with the width that textWidth gives.
      pen += advance;
    }
    return;
  }
  for (uint32_t i = 0; i < length && pen < current_->width; ++i) {
    const QBGlyph* glyph = raster->glyph(bytes[i]);
    if (glyph != nullptr) paintGlyph(*glyph, pen, y);
    // Makes the same choice between face and width table as textWidth. If the two differed, the
    // background cell and the glyphs would drift apart.
    pen += font->device_measure ? raster->advance(QBRasterFont::codePoint(bytes[i])) : font->widths[bytes[i]];
  }
}

QBFontMetrics* QBRasterDisplay::createFont(const char* name, uint16_t size, uint16_t style, bool printer) {
  QBFontMetrics* font = QBRasterFont::make(name != nullptr ? name : "", size, style, printer);
  // Without any face the text measures and draws nothing, as without a user interface.
  return font != nullptr ? font : new QBFontMetrics;
}

void QBRasterDisplay::fontNames(QBExecPoint& ep) { raster_font_names(ep); }

void QBRasterDisplay::fontSizes(const char* family, QBExecPoint& ep) {
  raster_font_sizes(family != nullptr ? family : "", ep);
}

void QBRasterDisplay::fontStyles(const char*, QBExecPoint& ep) { raster_font_styles(ep); }
