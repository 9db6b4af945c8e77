// The bucket's fill over regions of many spans (a maze, a field of pillars) and the
// undo of a paint edit, which exchanges the pixels so that a second undo redoes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "media/image/image.h"
#include "media/paint/flood_fill.h"
#include "media/paint/paint_state.h"
#include "media/paint/paint_tools.h"

namespace {

constexpr uint32_t kWall = 0x000000;
constexpr uint32_t kFree = 0xFFFFFF;

// Fills from (0, 0) and counts the marked pixels and the free ones.
void expect_filled_whole(const QBImageBuffer& image) {
  QBImageBufferPtr fill = image_make_buffer(1, image.width, image.height, 0);
  ASSERT_NE(fill, nullptr);
  ASSERT_TRUE(image_flood_fill(image, kFree, *fill, 0, 0));
  uint64_t free = 0, marked = 0, wrong = 0;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const bool is_free = (image_row32(image, y)[x] & 0xFFFFFFu) == kFree;
      const bool is_marked = image_bit(*fill, x, y);
      free += is_free;
      marked += is_marked;
      wrong += is_marked && !is_free;
    }
  }
  EXPECT_EQ(marked, free);
  EXPECT_EQ(wrong, 0u);
}

TEST(FloodFill, AMazeOfOnePathFillsWhole) {
  // Walls on every odd row, each open at one end, the ends alternating: a single path
  // that turns 100 times.
  QBImageBufferPtr maze = image_make_buffer(32, 200, 200, 0xFF);
  ASSERT_NE(maze, nullptr);
  for (uint32_t y = 1; y < 200; y += 2) {
    const uint32_t gap = (y / 2) % 2 == 0 ? 199 : 0;
    for (uint32_t x = 0; x < 200; ++x) {
      if (x != gap) image_row32(*maze, y)[x] = kWall;
    }
  }
  expect_filled_whole(*maze);
}

TEST(FloodFill, PillarsLeaveThousandsOfSpansPendingAndAllAreFilled) {
  QBImageBufferPtr field = image_make_buffer(32, 200, 200, 0xFF);
  ASSERT_NE(field, nullptr);
  for (uint32_t y = 1; y < 200; y += 2) {
    for (uint32_t x = 1; x < 200; x += 2) image_row32(*field, y)[x] = kWall;
  }
  expect_filled_whole(*field);
}

TEST(FloodFill, ASeedThatDoesNotMatchFillsNothing) {
  QBImageBufferPtr image = image_make_buffer(32, 4, 4, 0);
  QBImageBufferPtr fill = image_make_buffer(1, 4, 4, 0);
  ASSERT_TRUE(image_flood_fill(*image, kFree, *fill, 1, 1));
  for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(image_row8(*fill, y)[0], 0) << y;
}

std::string bytes_of(QBImage& image) {
  const QBImageBuffer* pixels = image.editablePixels();
  const QBImageBuffer* mask = image.editableMask();
  return std::string(reinterpret_cast<const char*>(pixels->data), imagebuffer_data_size(*pixels)) +
         std::string(reinterpret_cast<const char*>(mask->data), imagebuffer_data_size(*mask));
}

TEST(PaintUndo, ExchangesThePixelsSoThatASecondUndoRedoes) {
  {
    QBImage image;
    image.setRect(QBRectangle{0, 0, 24, 16});
    ASSERT_TRUE(image.makeEditable());
    const std::string before = bytes_of(image);
    ASSERT_TRUE(paint_begin(image, QB_TOOL_BRUSH, 1, 4, 6));
    paint_drag(image, 18, 9);
    EXPECT_TRUE(paint_end(image));
    const std::string after = bytes_of(image);
    EXPECT_NE(after, before);
    image.undo(nullptr);
    EXPECT_EQ(bytes_of(image), before);
    image.undo(nullptr);
    EXPECT_EQ(bytes_of(image), after);
    image.freeUndo(nullptr);
  }
  // The image went while the state still named it.
  QBPaintState* ps = paint_state();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->edited, nullptr);
  paint_reset();
}

}  // namespace
