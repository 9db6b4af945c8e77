/*
 * Checks which stock cursor an id gets, and how an image with an optional mask becomes the AND and
 * XOR bit planes of a system cursor. The plane tests build their surfaces, small ones from rows of
 * characters, pass them to cursor_planes and read the planes back as one letter a pixel. Planes
 * can be larger than the image, so the expected letters also cover the padding around it.
 */
#include "platform/raster/system_cursor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A surface from rows of characters: '#' dark or set, '.' light or clear.
void fill(QBSurface& surface, uint8_t depth, std::initializer_list<const char*> rows) {
  // The first row sets the width, so the other rows must be at least as long.
  const auto width = static_cast<uint16_t>(std::string(*rows.begin()).size());
  ASSERT_TRUE(surface.resize(width, static_cast<uint16_t>(rows.size()), 0));
  surface.depth = depth;
  int32_t y = 0;
  for (const char* row : rows) {
    for (int32_t x = 0; x < width; ++x) {
      const bool set = row[x] == '#';
      // At depth 1 a dark pixel is 1. The colours used otherwise are near black and near white, so
      // the planes must be decided by brightness, not by an exact match.
      surface.row(y)[x] = depth == 1 ? (set ? 1u : 0u) : (set ? 0x202020u : 0xF0F0F0u);
    }
    ++y;
  }
}

// A plane's pixel as a character: the AND and XOR bits together, 't' transparent,
// 'b' black, 'w' white, 'i' inverted.
char pixel(const QBCursorPlanes& planes, int32_t x, int32_t y) {
  // Eight pixels share a byte, the leftmost in the top bit: x 10 is bit 0x20 of the row's second
  // byte.
  const size_t at = static_cast<size_t>(y) * planes.row_bytes + static_cast<size_t>(x) / 8;
  const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
  const bool and_bit = (planes.and_plane[at] & bit) != 0;
  const bool xor_bit = (planes.xor_plane[at] & bit) != 0;
  return and_bit ? (xor_bit ? 'i' : 't') : (xor_bit ? 'w' : 'b');
}

std::string row(const QBCursorPlanes& planes, int32_t y, int32_t width) {
  std::string text;
  for (int32_t x = 0; x < width; ++x) text += pixel(planes, x, y);
  return text;
}

TEST(SystemCursor, StockCursorsOfTheIds) {
  const struct {
    uint16_t id;
    QBStockCursor stock;
  } cases[] = {
      {0, QBStockCursor::none},   {1, QBStockCursor::arrow},  {4, QBStockCursor::arrow},
      {5, QBStockCursor::wait},   {6, QBStockCursor::wait},   {7, QBStockCursor::cross},
      {8, QBStockCursor::arrow},  {9, QBStockCursor::ibeam},  {12, QBStockCursor::arrow},
      {13, QBStockCursor::cross}, {14, QBStockCursor::wait},  {15, QBStockCursor::no},
      {16, QBStockCursor::wait},  {25, QBStockCursor::wait},  {26, QBStockCursor::none},
  };
  for (const auto& c : cases) EXPECT_EQ(system_stock_cursor(c.id), c.stock) << "id " << c.id;
}

TEST(SystemCursor, PlanesFromColourPixelsAndAMask) {
  QBSurface image(QB_DRAWABLE_PIXMAP, 1);
  QBSurface mask(QB_DRAWABLE_PIXMAP, 2);
  fill(image, 32, {"#..#", "#..#", "####"});
  fill(mask, 1, {"##.#", "####", "...."});
  QBCursorPlanes planes;
  ASSERT_TRUE(cursor_planes(image, &mask, 2, 3, false, planes));
  // Small cursors are the system's 32 x 32; outside the image the screen shows.
  EXPECT_EQ(planes.width, 32);
  EXPECT_EQ(planes.height, 32);
  EXPECT_EQ(planes.row_bytes, 4u);
  // Image "#..#" under mask "##.#": dark, light, masked out, dark, then two columns outside the
  // image.
  EXPECT_EQ(row(planes, 0, 6), "bwtbtt");
  EXPECT_EQ(row(planes, 1, 6), "bwwbtt");
  EXPECT_EQ(row(planes, 2, 6), "tttttt");
  EXPECT_EQ(row(planes, 31, 32), std::string(32, 't'));
  // The engine counts its hot spot from 1.
  EXPECT_EQ(planes.hot_x, 1);
  EXPECT_EQ(planes.hot_y, 2);
  // A foreground that is not black turns black and white round; transparent stays.
  ASSERT_TRUE(cursor_planes(image, &mask, 1, 1, true, planes));
  // The same planes object is filled a second time, so the call has to replace the earlier pixels
  // and hot spot.
  EXPECT_EQ(row(planes, 0, 6), "wbtwtt");
  EXPECT_EQ(planes.hot_x, 0);
}

TEST(SystemCursor, WithoutAMaskEveryPixelShows) {
  QBSurface image(QB_DRAWABLE_PIXMAP, 1);
  fill(image, 1, {"#.", ".#"});
  QBCursorPlanes planes;
  // Counted from 1, the hot spot 0, 99 would be -1, 98; it becomes 0, 1, the last row of the 2
  // high image and not of the 32 high planes.
  ASSERT_TRUE(cursor_planes(image, nullptr, 0, 99, false, planes));
  EXPECT_EQ(row(planes, 0, 3), "bwt");
  EXPECT_EQ(row(planes, 1, 3), "wbt");
  // A hot spot outside the image is kept on its edge.
  EXPECT_EQ(planes.hot_x, 0);
  EXPECT_EQ(planes.hot_y, 1);
}

TEST(SystemCursor, SizesOfLargeCursors) {
  // Planes are padded to at least 32 a side. Above that a width of 33 grows to 64, while a height
  // of 40 stays.
  const struct {
    uint16_t width, height;
    bool made;
    uint16_t plane_width, plane_height;
  } cases[] = {
      {33, 40, true, 64, 40},
      {64, 64, true, 64, 64},
      {QB_CURSOR_MAX_SIDE, 1, true, QB_CURSOR_MAX_SIDE, 32},
      {QB_CURSOR_MAX_SIDE + 1, 1, false, 0, 0},
      {1, QB_CURSOR_MAX_SIDE + 1, false, 0, 0},
  };
  for (const auto& c : cases) {
    QBSurface image(QB_DRAWABLE_PIXMAP, 1);
    ASSERT_TRUE(image.resize(c.width, c.height, 0));
    QBCursorPlanes planes;
    EXPECT_EQ(cursor_planes(image, nullptr, 1, 1, false, planes), c.made) << c.width << "x" << c.height;
    if (!c.made) {
      // A refused size leaves no planes, so there is nothing to read in this pass.
      EXPECT_EQ(planes.and_plane, nullptr);
      continue;
    }
    EXPECT_EQ(planes.width, c.plane_width);
    EXPECT_EQ(planes.height, c.plane_height);
    // For 33 x 40 this is x 32, the last column of the image; the check below reads x 33, the
    // first padded one.
    EXPECT_EQ(pixel(planes, c.width - 1, c.height - 1), 'b');
    if (c.plane_width > c.width) {
      EXPECT_EQ(pixel(planes, c.width, 0), 't');
    }
  }
}

}  // namespace
