// The drawing display's images, regions, cursors, clipboard and colours.
#include <algorithm>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/display/globals.h"
#include "platform/default_palette.h"
#include "platform/raster/raster_display.h"

namespace {

// Texts on the clipboard end their lines with LF alone: CR LF and a lone CR both
// become LF, so that no line break is lost.
char* clipboard_text_copy(const char* text, size_t length) {
  // The result is never longer than the input, so length + 1 bytes are enough for it and its NUL:
  // the five bytes a, CR, LF, CR, b become a, LF, LF, b. The buffer comes from engine_malloc and
  // belongs to the caller.
  char* copy = static_cast<char*>(engine_malloc(length + 1));
  if (copy == nullptr) return nullptr;
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\r') {
      copy[n++] = '\n';
      if (i + 1 < length && text[i + 1] == '\n') ++i;
    } else {
      copy[n++] = text[i];
    }
  }
  copy[n] = '\0';
  return copy;
}

// The handle is the region's own address. Nothing is looked up here, unlike in shapeOf, so a
// handle must not be used after destroyRegion.
QBRasterRegion* region_of(QBRegion region) { return reinterpret_cast<QBRasterRegion*>(region); }

// Adds the parts of `rect` outside `cut` to the region.
bool append_difference(QBRasterRegion& out, const QBRectangle& rect, const QBRectangle& cut) {
  // The edges are worked out in 32 bits because x + width can pass the 16-bit range of the
  // rectangle's own x: 30000 + 10000 is 40000.
  const int32_t rx1 = rect.x + static_cast<int32_t>(rect.width);
  const int32_t ry1 = rect.y + static_cast<int32_t>(rect.height);
  const int32_t cx0 = std::max<int32_t>(rect.x, cut.x);
  const int32_t cy0 = std::max<int32_t>(rect.y, cut.y);
  const int32_t cx1 = std::min<int32_t>(rx1, cut.x + static_cast<int32_t>(cut.width));
  const int32_t cy1 = std::min<int32_t>(ry1, cut.y + static_cast<int32_t>(cut.height));
  // With no common area the rectangle stays whole. A cut of zero width or height ends here too.
  if (cx0 >= cx1 || cy0 >= cy1) return out.append(rect);
  auto piece = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x0 >= x1 || y0 >= y1) return true;
    return out.append(QBRectangle{static_cast<int16_t>(x0), static_cast<int16_t>(y0),
                                  static_cast<uint16_t>(x1 - x0), static_cast<uint16_t>(y1 - y0)});
  };
  // Full-width strips above and below the cut come first, then what is left of the middle band at
  // either side, so the pieces never overlap. Cutting 4 x 4 at (3, 3) out of 10 x 10 at (0, 0)
  // gives 10 x 3, 10 x 3, 3 x 4 and 3 x 4: 84 pixels, which is 100 less 16.
  return piece(rect.x, rect.y, rx1, cy0) && piece(rect.x, cy1, rx1, ry1) && piece(rect.x, cy0, cx0, cy1) &&
         piece(cx1, cy0, rx1, cy1);
}

// `from` without `cut`, into `out` (which may be neither).
bool subtract_rect(const QBRasterRegion& from, const QBRectangle& cut, QBRasterRegion& out) {
  // Emptying the output first would wipe the input if both were one region, so callers subtract
  // into a second region and copy back. After a false return the output holds only part of the
  // result.
  out.count = 0;
  for (uint32_t i = 0; i < from.count; ++i) {
    if (!append_difference(out, from.rects[i], cut)) return false;
  }
  return true;
}

bool copy_region(const QBRasterRegion& from, QBRasterRegion& to) {
  // A region copied onto itself is already right, and assign is spared a source that is its own
  // storage.
  if (&from == &to) return true;
  return to.assign(from.rects, from.count);
}

// `count` pixels of a 32-bit image row onto a colour surface row, their colour bits
// alone; four at a time, in two 64-bit words, the rest one by one.
void copy_colour_row(uint32_t* to, const uint8_t* from, int32_t count) {
  // One word holds two pixels, and the mask clears the top byte of both.
  constexpr uint64_t kColourBits = 0x00FFFFFF00FFFFFFull;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint64_t words[2];
    // The bytes go through memcpy because the source is a plain byte pointer that need not be
    // aligned for 64-bit reads. Ten pixels take two rounds of four and then two single steps.
    memcpy(words, from + static_cast<size_t>(i) * 4, sizeof words);
    words[0] &= kColourBits;
    words[1] &= kColourBits;
    memcpy(to + i, words, sizeof words);
  }
  for (; i < count; ++i) {
    uint32_t value;
    memcpy(&value, from + static_cast<size_t>(i) * 4, 4);
    to[i] = value & 0xFFFFFF;
  }
}

}  // namespace

// Images: depth 32 holds the screen's pixels, depth 1 the bits most significant first.

QBImageBuffer* QBRasterDisplay::createImage(uint16_t depth, uint16_t width, uint16_t height, bool clear,
                                            uint8_t fill) {
  // Depths 0 and 24 are stored as 32, since the row copies in this display count four bytes to a
  // pixel.
  if (depth == 0 || depth == 24) depth = 32;
  return QBDisplay::createImage(depth, width, height, clear, fill);
}

QBImageBuffer* QBRasterDisplay::getImage(QBDrawable* drawable, int16_t x, int16_t y, uint16_t width,
                                         uint16_t height) {
  // The screen is what its windows show over the root.
  if (drawable == nullptr) return screenImage(x, y, width, height);
  QBSurface* surface = surfaceOf(drawable);
  if (surface == nullptr) return nullptr;
  // The image takes the depth of the surface and starts cleared, so whatever part of the request
  // lies off the surface reads as zero instead of making the call fail.
  QBImageBuffer* image = QBDisplay::createImage(surface->depth, width, height, true, 0);
  if (image == nullptr) return nullptr;
  // The columns that lie on the surface; the rest stay clear.
  const int32_t from = std::max<int32_t>(x, 0);
  // Both ends are surface columns. With x = -2 and width 5 on a wide surface they are 0 and 3, and
  // those three columns land in image columns 2 to 4.
  const int32_t to = std::min<int32_t>(x + width, surface->width);
  if (from >= to) return image;
  for (int32_t j = 0; j < height; ++j) {
    const int32_t sy = y + j;
    if (sy < 0 || sy >= surface->height) continue;
    const uint32_t* row = surface->row(sy);
    uint8_t* out = image->data + static_cast<size_t>(j) * image->bytes_per_line;
    if (surface->depth == 1) {
      for (int32_t sx = from; sx < to; ++sx) {
        const int32_t i = sx - x;
        // A one-bit surface still spends a whole 32-bit cell on each pixel, so the row is packed
        // here: image column 10 is byte 1, bit 0x80 >> 2 = 0x20.
        if (row[sx] != 0) out[i / 8] = static_cast<uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
      }
    } else {
      memcpy(out + static_cast<size_t>(from - x) * 4, row + from, static_cast<size_t>(to - from) * 4);
    }
  }
  return image;
}

void QBRasterDisplay::putImage(QBDrawable* destination, QBImageBuffer* image, int16_t sx, int16_t sy, int16_t dx,
                               int16_t dy, uint16_t width, uint16_t height) {
  // Pixels are written straight to the surface: neither the clip region, the plane mask nor the
  // current ink plays a part.
  QBSurface* surface = surfaceOf(destination);
  if (surface == nullptr || image == nullptr || image->data == nullptr) return;
  const uint32_t bits = image->bits_per_pixel;
  if (bits != 1 && bits != 8 && bits != 32) return;
  // The columns that lie both in the image and on the surface.
  const int32_t first = std::max({0, -static_cast<int32_t>(sx), -static_cast<int32_t>(dx)});
  // Both bounds count from the left of the requested block. With sx = -2, dx = 3, width 10, an
  // image 6 wide and a wide surface they are 2 and 8, so image columns 0 to 5 land on surface
  // columns 5 to 10.
  const int32_t last = std::min({static_cast<int32_t>(width), static_cast<int32_t>(image->width) - sx,
                                 static_cast<int32_t>(surface->width) - dx});
  if (first >= last) return;
  for (int32_t j = 0; j < height; ++j) {
    const int32_t from_y = sy + j;
    const int32_t to_y = dy + j;
    if (from_y < 0 || from_y >= image->height || to_y < 0 || to_y >= surface->height) continue;
    const uint8_t* in = image->data + static_cast<size_t>(from_y) * image->bytes_per_line;
    uint32_t* out = surface->row(to_y);
    // Only this pairing needs no conversion of values. A 32-bit image going to a one-bit surface
    // takes the pixel loop below.
    if (bits == 32 && surface->depth != 1) {
      // Row by row: the colour bits of each pixel.
      copy_colour_row(out + (dx + first), in + static_cast<size_t>(sx + first) * 4, last - first);
      continue;
    }
    for (int32_t i = first; i < last; ++i) {
      const int32_t from_x = sx + i;
      uint32_t value = 0;
      if (bits == 1) {
        // The leftmost pixel is the highest bit: column 10 is byte 1 shifted right by 5.
        value = (in[from_x / 8] >> (7 - from_x % 8)) & 1u;
        if (surface->depth != 1) value = surface_bit_to_colour(value);
      } else if (bits == 8) {
        // An 8-bit image holds grey levels on this screen of direct colour.
        value = in[from_x] * 0x010101u;
        // The grey level was spread over all three channels first (0x80 gives 0x808080), so the
        // same colour-to-bit rule serves 8-bit and 32-bit images.
        if (surface->depth == 1) value = surface_colour_to_bit(value);
      } else {
        memcpy(&value, in + static_cast<size_t>(from_x) * 4, 4);
        value = surface_colour_to_bit(value);
      }
      out[dx + i] = value;
    }
  }
}

void QBRasterDisplay::scaleImagePixmaps(QBDrawable* source, QBDrawable* mask, uint16_t width, uint16_t height,
                                        const QBRectangle& destination) {
  // The source (width x height) stretched by nearest neighbour onto the destination
  // rectangle of the current drawable, through the scaled mask when there is one.
  QBSurface* from = surfaceOf(source);
  QBSurface* mask_surface = surfaceOf(mask);
  if (from == nullptr || current_ == nullptr || width == 0 || height == 0 || destination.width == 0 ||
      destination.height == 0) {
    return;
  }
  // Unlike putImage, this call honours the clip region and the plane mask. The value still
  // replaces the old pixel, without the current ink.
  const uint32_t plane = current_->planeMask();
  for (int32_t j = 0; j < destination.height; ++j) {
    const int32_t y = destination.y + j;
    // The product is taken in 64 bits and divided last, which keeps the rounding even: 4 source
    // rows on 8 destination rows are read as 0, 0, 1, 1, 2, 2, 3, 3.
    const int32_t fy = static_cast<int32_t>(static_cast<int64_t>(j) * height / destination.height);
    if (fy >= from->height) continue;
    const uint32_t* in = from->row(fy);
    // A null row here means that the mask ends above this source row. The test in the loop then
    // treats those pixels as masked out, not as opaque.
    const uint32_t* mask_row = mask_surface != nullptr && fy < mask_surface->height ? mask_surface->row(fy) : nullptr;
    forClipped(y, destination.x, destination.x + destination.width, [&](int32_t a, int32_t b) {
      uint32_t* out = current_->row(y);
      for (int32_t x = a; x < b; ++x) {
        const int32_t fx = static_cast<int32_t>(static_cast<int64_t>(x - destination.x) * width / destination.width);
        if (fx >= from->width) continue;
        if (mask_surface != nullptr && (mask_row == nullptr || fx >= mask_surface->width || mask_row[fx] == 0)) {
          continue;
        }
        uint32_t value = in[fx];
        if (from->depth == 1 && current_->depth != 1) value = surface_bit_to_colour(value);
        if (from->depth != 1 && current_->depth == 1) value = surface_colour_to_bit(value);
        out[x] = value & plane;
      }
    });
  }
}

QBImageBuffer* QBRasterDisplay::snapshot(const QBRectangle& rect, uint32_t window, const char*, const char*) {
  QBRectangle area = rect;
  if (window != 0) {
    QBDrawable* from = nullptr;
    if (!idToWindow(window, from)) return nullptr;
    QBSurface* surface = findSurface(from);
    if (surface == nullptr) return nullptr;
    // An x of -1 stands for no chosen area and moves the corner to the window's origin; a zero
    // width or height then selects the whole window.
    if (area.x == -1) area.x = area.y = 0;
    if (area.width == 0 || area.height == 0) area = QBRectangle{0, 0, surface->width, surface->height};
    const int32_t x0 = std::max<int32_t>(area.x, 0);
    const int32_t y0 = std::max<int32_t>(area.y, 0);
    const int32_t x1 = std::min<int32_t>(area.x + area.width, surface->width);
    const int32_t y1 = std::min<int32_t>(area.y + area.height, surface->height);
    // An area wholly outside the window gives null, whereas getImage would return a cleared image
    // for it.
    if (x0 >= x1 || y0 >= y1) return nullptr;
    return getImage(surface, static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<uint16_t>(x1 - x0),
                    static_cast<uint16_t>(y1 - y0));
  }
  // The selection a rubber band would give: nobody draws one, so it is the empty one
  // at the corner, a click there.
  if (area.x == -1) area = QBRectangle{};
  // An area without size works as a click: the topmost window under the point is taken whole, then
  // cut to the screen. A window at x = -5 that is 20 wide yields 15 columns.
  if (area.width == 0 || area.height == 0) {
    QBSurface* under = windowAt(area.x, area.y);
    if (under == nullptr) return nullptr;
    area = under->rect;
  }
  const int32_t x0 = std::max<int32_t>(area.x, 0);
  const int32_t y0 = std::max<int32_t>(area.y, 0);
  const int32_t x1 = std::min<int32_t>(area.x + area.width, kScreenWidth);
  const int32_t y1 = std::min<int32_t>(area.y + area.height, kScreenHeight);
  if (x0 >= x1 || y0 >= y1) return nullptr;
  return screenImage(x0, y0, static_cast<uint16_t>(x1 - x0), static_cast<uint16_t>(y1 - y0));
}

QBSurface* QBRasterDisplay::windowAt(int32_t x, int32_t y) const {
  QBSurface* found = nullptr;
  for (QBSurface* s = surfaces_; s != nullptr; s = s->next) {
    if (!isShownWindow(s)) continue;
    const QBRectangle& r = s->rect;
    if (x < r.x || y < r.y || x >= r.x + static_cast<int32_t>(s->width) || y >= r.y + static_cast<int32_t>(s->height)) {
      continue;
    }
    // The highest stacking value wins, whatever the order of the list. Null means that no shown
    // window holds the point.
    if (found == nullptr || s->stacking > found->stacking) found = s;
  }
  return found;
}

QBImageBuffer* QBRasterDisplay::screenImage(int32_t x, int32_t y, uint16_t width, uint16_t height) {
  if (surfaceOf(root_) == nullptr) return nullptr;
  QBImageBuffer* image = QBDisplay::createImage(32, width, height, true, 0);
  if (image == nullptr) return nullptr;
  // Copies the part of one surface that falls into the requested area, with its top left pixel
  // placed at (left, top) on the screen. Later calls overwrite earlier ones, so the order of the
  // calls is the stacking order.
  auto paint = [&](const QBSurface* from, int32_t left, int32_t top) {
    for (int32_t j = 0; j < height; ++j) {
      const int32_t sy = y + j - top;
      if (sy < 0 || sy >= from->height) continue;
      const uint32_t* row = from->row(sy);
      auto* out = reinterpret_cast<uint8_t*>(image->data + static_cast<size_t>(j) * image->bytes_per_line);
      // The columns are screen columns. For x = 10, width 30 and a 20 wide window at left = 15
      // they run from 15 to 35, so window columns 0 to 19 land in image columns 5 to 24.
      const int32_t a = std::max<int32_t>(x, left);
      const int32_t b = std::min<int32_t>(x + width, left + from->width);
      if (a < b) memcpy(out + static_cast<size_t>(a - x) * 4, row + (a - left), static_cast<size_t>(b - a) * 4);
    }
  };
  paint(root_, 0, 0);
  if (backdrop_ != nullptr) paint(backdrop_, 0, 0);
  // The windows from the back, each over what lies behind it (every one has its own
  // place in the stacking).
  uint32_t behind = 0;
  // Each round picks the lowest window above the last one painted, which needs no sorted copy of
  // the list. Two windows with equal stacking would lose one of them, and a stacking of 0 is never
  // painted.
  for (;;) {
    const QBSurface* next = nullptr;
    for (const QBSurface* s = surfaces_; s != nullptr; s = s->next) {
      if (!isShownWindow(s) || s->stacking <= behind) continue;
      if (next == nullptr || s->stacking < next->stacking) next = s;
    }
    if (next == nullptr) break;
    paint(next, next->rect.x, next->rect.y);
    behind = next->stacking;
  }
  return image;
}

void QBRasterDisplay::createBackdrop(const char* color) {
  // A second call keeps the surface and only repaints it, so the backdrop can change its colour or
  // pattern in place.
  if (backdrop_ == nullptr) {
    backdrop_ = makeSurface(QB_DRAWABLE_WINDOW, kScreenWidth, kScreenHeight, 32, 0);
    if (backdrop_ == nullptr) return;
    backdrop_->rect = QBRectangle{0, 0, kScreenWidth, kScreenHeight};
    backdrop_->visible = true;
  }
  // A usable pattern takes precedence, and the colour text is then not even parsed.
  QBSurface* pattern = surfaceOf(QBbackdroppattern);
  if (pattern != nullptr && pattern->width != 0 && pattern->height != 0) {
    // The pattern tiles the screen from its corner; a one-bit one in black on white.
    for (int32_t j = 0; j < backdrop_->height; ++j) {
      const uint32_t* in = pattern->row(j % pattern->height);
      uint32_t* out = backdrop_->row(j);
      for (int32_t i = 0; i < backdrop_->width; ++i) {
        const uint32_t value = in[i % pattern->width];
        out[i] = pattern->depth == 1 ? surface_bit_to_colour(value) : value;
      }
    }
    return;
  }
  // The pixel is read from parsed only after allocColorCell has computed it from the channels; the
  // comma expression fixes that order.
  QBColor parsed{};
  char* name = nullptr;
  // A text that is no colour shows black, as an unparsed colour is.
  const uint32_t pixel =
      color != nullptr && parseColor(QBString::fromCString(color), parsed, name) ? (allocColorCell(parsed), parsed.pixel) : 0;
  engine_delete(name);
  std::fill(backdrop_->pixels, backdrop_->pixels + static_cast<size_t>(backdrop_->width) * backdrop_->height, pixel);
}

void QBRasterDisplay::destroyBackdrop() {
  if (backdrop_ == nullptr) return;
  forgetSurface(backdrop_);
  backdrop_ = nullptr;
}

// Cursors: shapes are kept for the engine to hand back; nothing shows them.

namespace {

// The handle is the cursor's address as a number, and a failed allocation becomes QBCursor::none.
QBCursor handle_of(QBRasterCursor* cursor) {
  return cursor != nullptr ? static_cast<QBCursor>(reinterpret_cast<uintptr_t>(cursor)) : QBCursor::none;
}

}  // namespace

const QBRasterCursor* QBRasterDisplay::shapeOf(QBCursor cursor) const {
  for (const QBRasterCursor* c = cursor_list_; c != nullptr; c = c->next) {
    // The given handle is only compared, never followed, so one that is not in the list simply
    // yields null.
    if (handle_of(const_cast<QBRasterCursor*>(c)) == cursor) return c;
  }
  return nullptr;
}

QBCursor QBRasterDisplay::cursorOf(QBDrawable* window) const {
  const QBSurface* surface = findSurface(window);
  return surface != nullptr ? surface->cursor : QBCursor::none;
}

QBCursor QBRasterDisplay::createCursor(QBDrawable* image, QBDrawable* mask, int16_t hot_x, int16_t hot_y,
                                       const QBColor&, const QBColor&) {
  auto* cursor = new QBRasterCursor;
  // The size must be read before the pixmaps are freed below, because the surface belongs to the
  // image pixmap. Only size and hot spot are kept.
  QBSurface* surface = findSurface(image);
  if (cursor != nullptr) {
    cursor->width = surface != nullptr ? surface->width : 0;
    cursor->height = surface != nullptr ? surface->height : 0;
    cursor->hot_x = hot_x;
    cursor->hot_y = hot_y;
    cursor->next = cursor_list_;
    cursor_list_ = cursor;
  }
  // The two pixmaps are the display's to free.
  freePixmap(image);
  freePixmap(mask);
  return handle_of(cursor);
}

void QBRasterDisplay::freeCursor(QBCursor cursor) {
  if (cursor == QBCursor::none) return;
  // Only a cursor of this display, once: a stale handle frees nothing.
  for (QBRasterCursor** at = &cursor_list_; *at != nullptr; at = &(*at)->next) {
    if (handle_of(*at) != cursor) continue;
    QBRasterCursor* found = *at;
    *at = found->next;
    // Every place that may still name the cursor is cleared before the delete: both cursor tables
    // and each surface. An entry emptied in cursors_ gets a new shape at the next resetCursors.
    for (QBCursor& entry : cursors_) {
      if (entry == cursor) entry = QBCursor::none;
    }
    for (QBCursor& entry : QBcursors) {
      if (entry == cursor) entry = QBCursor::none;
    }
    for (QBSurface* s = surfaces_; s != nullptr; s = s->next) {
      if (s->cursor == cursor) s->cursor = QBCursor::none;
    }
    delete found;
    return;
  }
}

void QBRasterDisplay::resetCursors() {
  // Every entry a 16 x 16 shape of its own, its hot spot in the middle.
  for (uint16_t id = 0; id < QB_CURSOR_COUNT; ++id) {
    // Shapes that exist are reused, so repeated calls add nothing to the list. The public table is
    // overwritten in any case, which undoes replaced entries.
    if (cursors_[id] == QBCursor::none) {
      auto* cursor = new QBRasterCursor;
      if (cursor != nullptr) {
        cursor->width = 16;
        cursor->height = 16;
        cursor->hot_x = 8;
        cursor->hot_y = 8;
        cursor->next = cursor_list_;
        cursor_list_ = cursor;
        cursors_[id] = handle_of(cursor);
      }
    }
    QBcursors[id] = cursors_[id];
  }
}

void QBRasterDisplay::setCursor(QBDrawable* window, QBCursor cursor) {
  QBSurface* surface = findSurface(window);
  if (surface != nullptr && surface->kind == QB_DRAWABLE_WINDOW) surface->cursor = cursor;
}

// Regions.

QBRegion QBRasterDisplay::createRegion() {
  auto* region = new QBRasterRegion;
  return region != nullptr ? static_cast<QBRegion>(reinterpret_cast<uintptr_t>(region)) : QBRegion::none;
}

void QBRasterDisplay::destroyRegion(QBRegion region) { delete region_of(region); }

void QBRasterDisplay::unionRectWithRegion(const QBRectangle& rect, QBRegion source, QBRegion result) {
  QBRasterRegion* from = region_of(source);
  QBRasterRegion* to = region_of(result);
  if (to == nullptr) return;
  // The result is built aside, so source and result may be the same region. Cutting the rectangle
  // out before adding it keeps the pieces from overlapping: 10 x 10 at (0, 0) joined with 10 x 10
  // at (5, 0) becomes 5 x 10 and the new rectangle.
  QBRasterRegion made;
  if (from != nullptr && !subtract_rect(*from, rect, made)) return;
  if (!made.append(rect)) return;
  copy_region(made, *to);
}

void QBRasterDisplay::subtractRegion(QBRegion region, QBRegion subtract, QBRegion result) {
  QBRasterRegion* from = region_of(region);
  QBRasterRegion* cut = region_of(subtract);
  QBRasterRegion* to = region_of(result);
  if (from == nullptr || to == nullptr) return;
  // The work is done on a copy and the result written last, so it may be the same region as either
  // input. Each cut goes from left into next and back, as subtract_rect needs two regions.
  QBRasterRegion left;
  if (!copy_region(*from, left)) return;
  QBRasterRegion next;
  for (uint32_t i = 0; cut != nullptr && i < cut->count; ++i) {
    if (!subtract_rect(left, cut->rects[i], next) || !copy_region(next, left)) return;
  }
  copy_region(left, *to);
}

void QBRasterDisplay::setClipRegion(QBRegion region) {
  QBRasterRegion* from = region_of(region);
  // No region turns clipping off, while an empty region leaves it on with nothing inside.
  if (from == nullptr) {
    clipped_ = false;
    return;
  }
  clipped_ = true;
  // The rectangles are copied, so the caller keeps its region and may change or destroy it. If the
  // copy fails the clip becomes empty, and drawing is held back rather than let out of bounds.
  if (!copy_region(*from, clip_)) clip_.count = 0;
}

void QBRasterDisplay::setClipRegionAt(QBRegion region, int16_t x, int16_t y) {
  QBRasterRegion* from = region_of(region);
  if (from == nullptr) return;
  // The region moves by the difference from where it was last put.
  const int32_t ddx = x - region_x_;
  const int32_t ddy = y - region_y_;
  for (uint32_t i = 0; i < from->count; ++i) {
    from->rects[i].x = static_cast<int16_t>(from->rects[i].x + ddx);
    from->rects[i].y = static_cast<int16_t>(from->rects[i].y + ddy);
  }
  region_x_ = x;
  region_y_ = y;
  setClipRegion(region);
}

QBRegion QBRasterDisplay::maskToRegion(QBDrawable* mask) {
  QBSurface* surface = surfaceOf(mask);
  if (surface == nullptr) return QBRegion::none;
  QBRegion made = createRegion();
  QBRasterRegion* region = region_of(made);
  if (region == nullptr) return QBRegion::none;
  // Every run of set pixels of a row becomes a rectangle one pixel high.
  for (int32_t y = 0; y < surface->height; ++y) {
    const uint32_t* row = surface->row(y);
    int32_t x = 0;
    while (x < surface->width) {
      const auto set = [&](int32_t at) {
        return surface->depth == 1 ? row[at] != 0 : surface_colour_to_bit(row[at]) != 0;
      };
      while (x < surface->width && !set(x)) ++x;
      // A row of 0 1 1 0 1 gives runs at 1 (two wide) and 4 (one wide). Clear pixels at the end of
      // a row leave x equal to start, and nothing is added.
      const int32_t start = x;
      while (x < surface->width && set(x)) ++x;
      if (x > start && !region->append(QBRectangle{static_cast<int16_t>(start), static_cast<int16_t>(y),
                                                   static_cast<uint16_t>(x - start), 1})) {
        // A half-built region is destroyed here; a finished one belongs to the caller.
        destroyRegion(made);
        return QBRegion::none;
      }
    }
  }
  return made;
}

void QBRasterDisplay::setWindowShape(QBDrawable* window, QBRegion region) {
  QBSurface* surface = findSurface(window);
  if (surface == nullptr || surface->kind != QB_DRAWABLE_WINDOW) {
    // The region is taken over in either case: destroyed here when there is no window for it,
    // otherwise kept by the surface until the next shape replaces it. The caller must not destroy
    // it as well.
    destroyRegion(region);
    return;
  }
  delete surface->shape;
  surface->shape = region_of(region);
}

const QBRasterRegion* QBRasterDisplay::windowShape(QBDrawable* window) const {
  const QBSurface* surface = findSurface(window);
  return surface != nullptr ? surface->shape : nullptr;
}

// The clipboard, held in the process.

QBClipboardType QBRasterDisplay::getClipboardType(QBDrawable*) {
  // At most one of the two is held, because setClipboard clears both before it stores.
  if (clipboard_text_ != nullptr) return QB_CLIPBOARD_TEXT;
  if (clipboard_image_ != nullptr) return QB_CLIPBOARD_IMAGE;
  return QB_CLIPBOARD_EMPTY;
}

char* QBRasterDisplay::getClipboardText(QBDrawable*, bool) {
  // An empty clipboard yields an allocated empty text, so null means only that memory ran out. The
  // caller owns the copy.
  const char* text = clipboard_text_ != nullptr ? clipboard_text_.get() : "";
  return clipboard_text_copy(text, strlen(text));
}

char* QBRasterDisplay::getClipboardImage(QBDrawable*, bool, uint32_t& length) {
  length = 0;
  if (clipboard_image_ == nullptr) return nullptr;
  // At least one byte is requested, so that an image of length 0 can still be told from no image.
  auto* copy = static_cast<char*>(engine_malloc(clipboard_image_length_ == 0 ? 1 : clipboard_image_length_));
  if (copy == nullptr) return nullptr;
  memcpy(copy, clipboard_image_.get(), clipboard_image_length_);
  length = clipboard_image_length_;
  return copy;
}

bool QBRasterDisplay::ownsClipboard(QBDrawable*) { return clipboard_owned_; }

bool QBRasterDisplay::setClipboard(QBDrawable* window, bool image, char* data, uint32_t length) {
  // Whatever was on the clipboard goes, also when the engine offers nothing.
  QBOwnedText given(data);
  // Clearing also resets the ownership flag, so the flag must be set after it. The data handed in
  // is held by given and is released on each path that does not keep it.
  clearClipboard(window);
  clipboard_owned_ = true;
  if (given == nullptr) return true;
  if (image) {
    clipboard_image_ = std::move(given);
    clipboard_image_length_ = length;
    return true;
  }
  // A text ends at its first NUL byte, as the platform's texts do.
  const void* end = memchr(data, '\0', length);
  // The length also bounds a text that has no NUL. The copy is made while given still holds the
  // data, and the original goes on return.
  const size_t used = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - data) : length;
  clipboard_text_.reset(clipboard_text_copy(data, used));
  return clipboard_text_ != nullptr;
}

void QBRasterDisplay::clearClipboard(QBDrawable*) {
  clipboard_text_.reset();
  clipboard_image_.reset();
  clipboard_image_length_ = 0;
  clipboard_owned_ = false;
}

// Colours of a direct-colour screen: every colour is its own pixel, nothing is
// allocated and nothing is freed.

bool QBRasterDisplay::allocColorCell(QBColor& color) {
  // The high byte of each 16-bit channel is kept: red 0xFFFF, green 0x8000, blue 0 gives 0xFF8000.
  color.pixel = (static_cast<uint32_t>(color.red >> 8) << 16) | (static_cast<uint32_t>(color.green >> 8) << 8) |
                static_cast<uint32_t>(color.blue >> 8);
  return true;
}

void QBRasterDisplay::lookupColor(QBColor& color) { queryColor(color, true); }

void QBRasterDisplay::getPaletteEntry(uint16_t index, QBColor& color) {
  // The 256 colours a palette screen starts with; black past them.
  color.pixel = index < 256 ? w32_default_palette_entry(static_cast<uint8_t>(index)) : 0;
  queryColor(color, true);
}

bool QBRasterDisplay::allocNearestColor(QBColor& color, bool) { return allocColorCell(color); }

void QBRasterDisplay::allocColor(QBColor& color, bool) { allocColorCell(color); }

void QBRasterDisplay::freeColor(const QBColor&) {}

void QBRasterDisplay::queryColor(QBColor& color, bool) {
  const uint32_t pixel = color.pixel & 0xFFFFFF;
  // Multiplying by 257 repeats the byte, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
  // allocColorCell turns the result back into the same pixel.
  color.red = static_cast<uint16_t>(((pixel >> 16) & 0xFF) * 257);
  color.green = static_cast<uint16_t>(((pixel >> 8) & 0xFF) * 257);
  color.blue = static_cast<uint16_t>((pixel & 0xFF) * 257);
  color.flags = QB_COLOR_ALL;
}
