/*
 * Supplies the bitmaps that the brush, eraser and spray paint with, and turns images into display
 * cursors and regions. A shape is built when first asked for and stays in the paint state until an
 * image replaces it. That image can also become the tool's entry in the cursor table. A reset
 * empties the shapes, so the next request builds the defaults again.
 */
#include "media/paint/tool_shapes.h"

#include "core/display/cursors.h"
#include "core/display/globals.h"
#include "media/image/image.h"

namespace {

// The engine's own shapes: a round brush 8 pixels across, a 16-pixel square eraser
// and a spray of scattered dots in a 16-pixel square.
bool make_default(QBToolShape& shape, uint16_t tool) {
  const uint32_t size = tool == QB_TOOL_BRUSH ? 8 : 16;
  QBImageBufferPtr bits = image_make_buffer(1, size, size, 0);
  if (bits == nullptr) return false;
  for (uint32_t y = 0; y < size; ++y) {
    for (uint32_t x = 0; x < size; ++x) {
      bool on = true;
      if (tool == QB_TOOL_BRUSH) {
        // Doubled distances keep the test in whole numbers, as the centre lies between pixels 3
        // and 4. Pixel (0, 1) gives 49 + 25 = 74 and is off; (0, 2) gives 49 + 9 = 58 and is on.
        const int32_t dx = 2 * static_cast<int32_t>(x) - 7;
        const int32_t dy = 2 * static_cast<int32_t>(y) - 7;
        on = dx * dx + dy * dy <= 64;
      } else if (tool == QB_TOOL_SPRAY) {
        // A fixed pattern, not a random one: row 0 sets x = 0 and 11, row 1 only x = 6.
        on = (x * 7 + y * 13) % 11 == 0;
      }
      image_set_bit(*bits, x, y, on);
    }
  }
  shape.bits = std::move(bits);
  shape.xhot = static_cast<int16_t>(size / 2);
  shape.yhot = static_cast<int16_t>(size / 2);
  return true;
}

uint16_t cursor_id(uint16_t tool) {
  switch (tool) {
    case QB_TOOL_BRUSH: return QB_CURSOR_BRUSH;
    case QB_TOOL_ERASER: return QB_CURSOR_ERASER;
    default: return QB_CURSOR_SPRAY;
  }
}

// Null marks a tool without a shape; callers must test for it.
QBToolShape* shape_of(QBPaintState& ps, uint16_t tool) {
  switch (tool) {
    case QB_TOOL_BRUSH: return &ps.brush;
    case QB_TOOL_ERASER: return &ps.eraser;
    case QB_TOOL_SPRAY: return &ps.spray;
    default: return nullptr;
  }
}

}  // namespace

const QBToolShape* tool_shape(QBPaintState& ps, uint16_t tool) {
  QBToolShape* shape = shape_of(ps, tool);
  if (shape == nullptr) return nullptr;
  // When memory runs out the shape stays empty, so a later call tries again.
  if (shape->bits == nullptr && !make_default(*shape, tool)) return nullptr;
  return shape;
}

bool set_tool_shape(QBPaintState& ps, uint16_t tool, QBImage& image) {
  QBToolShape* shape = shape_of(ps, tool);
  if (shape == nullptr || !image.makePixels()) return false;
  const QBImageBuffer* pixels = image.getPixels();
  const QBImageBuffer* mask = image.getMask();
  // The mask alone decides which pixels paint, not their colours; without one the whole rectangle
  // does. The shape holds its own copy.
  QBImageBufferPtr bits = mask != nullptr ? image_copy_buffer(*mask) : image_make_buffer(1, pixels->width, pixels->height, 0xFF);
  if (bits == nullptr) return false;
  shape->bits = std::move(bits);
  shape->xhot = image.getHotSpotX();
  shape->yhot = image.getHotSpotY();
  // The image is the tool's cursor too.
  const QBCursor made = image_make_cursor(image);
  // If no cursor could be made, the tool keeps its old one, though its bits have already changed.
  if (made != QBCursor::none) {
    if (shape->cursor != QBCursor::none && QBscreen != nullptr) QBscreen->freeCursor(shape->cursor);
    shape->cursor = made;
    QBcursors[cursor_id(tool)] = made;
  }
  return true;
}

void reset_tool_shapes(QBPaintState& ps) {
  bool made = false;
  for (QBToolShape* shape : {&ps.brush, &ps.eraser, &ps.spray}) {
    if (shape->cursor != QBCursor::none && QBscreen != nullptr) {
      QBscreen->freeCursor(shape->cursor);
      // The cursor table may still hold the freed cursor, so it must be reset after the loop.
      made = true;
    }
    *shape = QBToolShape{};
  }
  // The display's own cursors come back in their places.
  if (made && QBscreen != nullptr) QBscreen->resetCursors();
}

QBCursor image_make_cursor(QBImage& image) {
  if (QBscreen == nullptr || !image.makePixels()) return QBCursor::none;
  // Pixmaps of their own, which the display frees with the cursor made of them.
  auto* pixels = const_cast<QBImageBuffer*>(image.getPixels());
  auto* mask = const_cast<QBImageBuffer*>(image.getMask());
  QBDrawable* pixmap = QBscreen->createPixmap(pixels->width, pixels->height, 0, false);
  if (pixmap == nullptr) return QBCursor::none;
  QBscreen->putImage(pixmap, pixels, 0, 0, 0, 0, pixels->width, pixels->height);
  QBDrawable* mask_pixmap = nullptr;
  if (mask != nullptr) {
    mask_pixmap = QBscreen->createPixmap(mask->width, mask->height, 1, false);
    if (mask_pixmap == nullptr) {
      // No cursor will take over the first pixmap here, so it is freed by hand.
      QBscreen->freePixmap(pixmap);
      return QBCursor::none;
    }
    QBscreen->putImage(mask_pixmap, mask, 0, 0, 0, 0, mask->width, mask->height);
  }
  return QBscreen->createCursor(pixmap, mask_pixmap, image.getHotSpotX(), image.getHotSpotY(),
                                QBscreen->getBlack(), QBscreen->getWhite());
}

QBRegion image_make_shape_region(QBImage& image) {
  if (QBscreen == nullptr || !image.makePixels() || image.getMask() == nullptr) return QBRegion::none;
  auto* mask = const_cast<QBImageBuffer*>(image.getMask());
  QBDrawable* pixmap = QBscreen->createPixmap(mask->width, mask->height, 1, false);
  if (pixmap == nullptr) return QBRegion::none;
  QBscreen->putImage(pixmap, mask, 0, 0, 0, 0, mask->width, mask->height);
  const QBRegion region = QBscreen->maskToRegion(pixmap);
  // The pixmap only carries the mask to the display; the region outlives it.
  QBscreen->freePixmap(pixmap);
  return region;
}
