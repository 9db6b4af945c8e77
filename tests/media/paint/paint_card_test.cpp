// Painting on an image of an open card: the marching ants of the selection drawn by
// the drawing display (compared with a stored picture, at two phases), and a polygon
// ended by a double click.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/display/cursors.h"
#include "core/display/globals.h"
#include "core/graphics/globals.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "expressions/properties/globalproperties.h"
#include "media/image/connect.h"
#include "media/image/image.h"
#include "media/paint/connect.h"
#include "media/paint/paint_state.h"
#include "media/paint/paint_tools.h"
#include "objects/base/objecthandle.h"
#include "objects/base/patterns.h"
#include "objects/control/paint_services.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/undo.h"
#include "platform/raster/raster_display.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

class PaintCardTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
    paint_connect_services();
    grid_ = QBgrid;
    QBgrid = false;
    stack_->setRect(QBRectangle{100, 100, 40, 28});
    image_ = new QBImage;
    image_->setId(stack_->newObjectId());
    image_->setRect(QBRectangle{4, 4, 32, 20});
    stack_->addControl(image_);
    c1_->addControl(image_);
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    ASSERT_TRUE(image_->makeEditable());
    // Opaque light blue.
    QBImageBuffer* pixels = image_->editablePixels();
    for (uint32_t y = 0; y < pixels->height; ++y) {
      for (uint32_t x = 0; x < pixels->width; ++x) image_row32(*pixels, y)[x] = 0xA0C0F0;
    }
    memset(image_->editableMask()->data, 0xFF, imagebuffer_data_size(*image_->editableMask()));
  }
  void TearDown() override {
    QBtool = QB_TOOL_BROWSE;
    QBgrid = grid_;
    paint_reset();
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  QBPicture card() {
    stack_->updateRect(stack_->cardRect());
    return picture_of(raster_, stack_->getWindow());
  }

  QBRasterDisplay raster_;
  bool grid_ = true;
  QBImage* image_ = nullptr;  // owned by the stack
};

TEST_F(PaintCardTest, TheMarchingAntsOfTheSelection) {
  QBtool = QB_TOOL_SELECT;
  ASSERT_TRUE(paint_begin(*image_, QB_TOOL_SELECT, 1, 3, 2));
  paint_drag(*image_, 27, 15);
  ASSERT_TRUE(paint_end(*image_));
  ASSERT_EQ(paint_selection_owner(), image_);
  const QBPicture first = card();
  // Three steps later the dashes have moved on by three pixels.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(paint_ants_step(*image_));
  const QBPicture later = card();
  QBPicture sheet;
  sheet.width = first.width * 2 + 2;
  sheet.height = first.height;
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0x808080);
  for (uint32_t y = 0; y < first.height; ++y) {
    for (uint32_t x = 0; x < first.width; ++x) {
      sheet.pixels[y * sheet.width + x] = first.at(x, y);
      sheet.pixels[y * sheet.width + first.width + 2 + x] = later.at(x, y);
    }
  }
  EXPECT_TRUE(picture_matches(sheet, "paint_ants"));
  // The pixels themselves are untouched: the outline is drawn over them.
  EXPECT_EQ(image_row32(*image_->getPixels(), 2)[3] & 0xFFFFFF, 0xA0C0F0u);
}

// The copied paint selection reaches the platform clipboard as a PNG file; with the
// engine's clipboard empty, an image file there is pasted as a held image would be.
TEST_F(PaintCardTest, ACopiedSelectionReachesThePlatformClipboardAsAPngFile) {
  media_connect_image_services();
  QBtool = QB_TOOL_SELECT;
  ASSERT_TRUE(paint_begin(*image_, QB_TOOL_SELECT, 1, 3, 2));
  paint_drag(*image_, 12, 9);
  ASSERT_TRUE(paint_end(*image_));
  const QBRectangle selected = paint_state()->selection;
  ASSERT_GT(selected.width, 1);
  ASSERT_TRUE(paint_copy_selection());
  ASSERT_EQ(raster_.getClipboardType(nullptr), QB_CLIPBOARD_IMAGE);
  uint32_t length = 0;
  QBOwnedText png(raster_.getClipboardImage(nullptr, false, length));
  ASSERT_NE(png, nullptr);
  ASSERT_GT(length, 8u);
  EXPECT_EQ(std::string(png.get(), 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Emptied, the engine's clipboard takes back what it gave the platform.
  QBclipboard.clear();
  EXPECT_EQ(raster_.getClipboardType(nullptr), QB_CLIPBOARD_EMPTY);
  EXPECT_EQ(QBclipboard.getKind(), uint32_t{QB_CLIPBOARD_KIND_NONE});
  // Another program's picture: the bytes as they were given.
  auto* bytes = static_cast<char*>(engine_malloc(length));
  ASSERT_NE(bytes, nullptr);
  memcpy(bytes, png.get(), length);
  ASSERT_TRUE(raster_.setClipboard(nullptr, true, bytes, length));
  EXPECT_EQ(QBclipboard.getKind(), uint32_t{QB_CLIPBOARD_KIND_IMAGE});
  QBdefaultstack = stack_;
  QBObject* pasted = nullptr;
  ASSERT_TRUE(QBclipboard.paste(pasted));
  EXPECT_EQ(pasted, image_);
  ASSERT_EQ(paint_selection_owner(), image_);
  const QBImageBuffer* floating = paint_state()->floating_pixels.get();
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->width, selected.width);
  EXPECT_EQ(floating->height, selected.height);
  EXPECT_EQ(image_row32(*floating, 0)[0], 0xA0C0F0u);
  // Bytes that are no image paste nothing.
  bytes = static_cast<char*>(engine_malloc(4));
  ASSERT_NE(bytes, nullptr);
  memcpy(bytes, "junk", 4);
  ASSERT_TRUE(raster_.setClipboard(nullptr, true, bytes, 4));
  EXPECT_FALSE(QBclipboard.paste(pasted));
  QBdefaultstack = nullptr;
}

TEST_F(PaintCardTest, ADoubleClickEndsAPolygon) {
  QBtool = QB_TOOL_POLYGON;
  ASSERT_TRUE(image_->mouseMove(6, 6));
  ASSERT_TRUE(image_->mouseDown(1));
  image_->mouseUp(1);
  ASSERT_TRUE(image_->mouseMove(30, 6));
  image_->mouseDown(1);
  image_->mouseUp(1);
  ASSERT_TRUE(image_->mouseMove(30, 20));
  EXPECT_TRUE(image_->isPainting());
  EXPECT_TRUE(image_->doubleDown(1));
  EXPECT_TRUE(image_->doubleUp(1));
  EXPECT_FALSE(image_->isPainting());
  // The outline from (2, 2) to (26, 2) is in the pen colour, black.
  EXPECT_EQ(image_row32(*image_->getPixels(), 2)[14] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(image_row32(*image_->getPixels(), 10)[14] & 0xFFFFFF, 0xA0C0F0u);
}

std::string bytes_of(QBImage& image) {
  const QBImageBuffer* pixels = image.editablePixels();
  const QBImageBuffer* mask = image.editableMask();
  return std::string(reinterpret_cast<const char*>(pixels->data), imagebuffer_data_size(*pixels)) +
         std::string(reinterpret_cast<const char*>(mask->data), imagebuffer_data_size(*mask));
}

// A brush stroke of the user's (the image's mouse as the window system drives it) is
// the last edit: the undo command puts every byte back and a second undo paints the
// stroke again. A stroke the drag command makes keeps no undo.
TEST_F(PaintCardTest, TheUndoCommandTakesBackAStrokeAndASecondUndoRedoesIt) {
  ASSERT_TRUE(stack_->setScript("on u\n  undo\nend u\non d\n  drag from 8,8 to 30,8\nend d\n"));
  QBdefaultstack = stack_;
  QBtool = QB_TOOL_BRUSH;
  const std::string before = bytes_of(*image_);
  ASSERT_TRUE(image_->mouseMove(8, 14));
  ASSERT_TRUE(image_->mouseDown(1));
  image_->mouseMove(30, 18);
  image_->mouseUp(1);
  const std::string after = bytes_of(*image_);
  ASSERT_NE(after, before);
  EXPECT_EQ(QBundos.firstObject(), image_);
  send(*c1_, "u");
  EXPECT_EQ(bytes_of(*image_), before);
  send(*c1_, "u");
  EXPECT_EQ(bytes_of(*image_), after);

  QBundos.clear();
  send(*c1_, "d");
  EXPECT_NE(bytes_of(*image_), after);
  EXPECT_TRUE(QBundos.isEmpty());
}

// The image hears "undoChanged" as the press makes its record; a handler that deletes
// the image ends the stroke there.
TEST_F(PaintCardTest, AnImageDeletedByItsUndoChangedHandlerEndsTheStroke) {
  ASSERT_TRUE(c1_->setScript("on undoChanged\n  delete image 1\nend undoChanged\n"));
  QBdefaultstack = stack_;
  QBtool = QB_TOOL_PENCIL;
  QBObjectHandle held(image_);
  ASSERT_TRUE(image_->mouseMove(8, 14));
  EXPECT_TRUE(image_->mouseDown(1));
  EXPECT_EQ(c1_->findChild(QB_FIND_LAST, QBString(), QB_TYPE_IMAGE, 0), nullptr);
  EXPECT_EQ(held.get(), nullptr);
  image_ = nullptr;
}

TEST_F(PaintCardTest, AnImageMakesAPatternOfItsPicture) {
  // A dark square in the top left corner of the light blue.
  QBImageBuffer* pixels = image_->editablePixels();
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 4; ++x) image_row32(*pixels, y)[x] = 0x203040;
  }
  image_->paintChanged(QBRectangle{0, 0, 4, 4});
  QBDrawable* pattern = QBPatternlist::get(image_->getId(), stack_);
  ASSERT_NE(pattern, nullptr);
  uint16_t width = 0, height = 0, depth = 0;
  ASSERT_TRUE(raster_.getPixmapGeometry(pattern, width, height, depth));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 20);
  std::unique_ptr<QBImageBuffer, void (*)(QBImageBuffer*)> seen(raster_.getImage(pattern, 0, 0, width, height),
                                                                imagebuffer_destroy);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(raster_.getPixel(*seen, 1, 1) & 0xFFFFFF, 0x203040u);
  EXPECT_EQ(raster_.getPixel(*seen, 20, 10) & 0xFFFFFF, 0xA0C0F0u);
  QBPatternlist::release(pattern);
}

TEST_F(PaintCardTest, AnImageBecomesTheCursorOfTheCursorProperties) {
  QBmousestack = stack_;
  QBExecPoint ep;
  const std::string id = std::to_string(image_->getId());
  ASSERT_TRUE(ep.copyString(id.data(), static_cast<uint32_t>(id.size())));
  ASSERT_EQ(global_property_set(QB_P_CURSOR, ep, stack_, 1, 1), QBEvalStatus::kOk);
  const QBRasterCursor* shape = raster_.shapeOf(raster_.cursorOf(stack_->getWindow()));
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->width, 32);
  EXPECT_EQ(shape->height, 20);
  EXPECT_EQ(shape->hot_x, image_->getHotSpotX());
  EXPECT_EQ(shape->hot_y, image_->getHotSpotY());
  // Another choice frees the cursor made of the image.
  const QBCursor made = QBscriptcursor.cursor;
  ASSERT_TRUE(ep.copyString("1", 1));
  ASSERT_EQ(global_property_set(QB_P_CURSOR, ep, stack_, 1, 1), QBEvalStatus::kOk);
  EXPECT_EQ(raster_.shapeOf(made), nullptr);
  EXPECT_EQ(raster_.cursorOf(stack_->getWindow()), QBcursors[QB_CURSOR_ARROW]);
  // The defaultCursor keeps one of its own.
  ASSERT_TRUE(ep.copyString(id.data(), static_cast<uint32_t>(id.size())));
  ASSERT_EQ(global_property_set(QB_P_DEFAULT_CURSOR, ep, stack_, 1, 1), QBEvalStatus::kOk);
  ASSERT_EQ(global_property_set(QB_P_CURSOR, ep, stack_, 1, 1), QBEvalStatus::kOk);
  EXPECT_NE(QBdefaultcursor.cursor, QBscriptcursor.cursor);
  EXPECT_NE(raster_.shapeOf(QBdefaultcursor.cursor), nullptr);
}

TEST_F(PaintCardTest, ABrushImageIsTheBrushsCursorUntilPaintIsReset) {
  QBExecPoint ep;
  const std::string id = std::to_string(image_->getId());
  ASSERT_TRUE(ep.copyString(id.data(), static_cast<uint32_t>(id.size())));
  ASSERT_EQ(global_property_set(QB_P_BRUSH, ep, stack_, 1, 1), QBEvalStatus::kOk);
  const QBRasterCursor* shape = raster_.shapeOf(QBcursors[QB_CURSOR_BRUSH]);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->width, 32);
  stack_->setMode(1);
  QBtool = QB_TOOL_BRUSH;
  stack_->resetCursor(true);
  EXPECT_EQ(raster_.cursorOf(stack_->getWindow()), QBcursors[QB_CURSOR_BRUSH]);
  QBpaintservices->resetToolShapes();
  shape = raster_.shapeOf(QBcursors[QB_CURSOR_BRUSH]);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->width, 16);
}

// The windowShape image's mask cuts the stack's window: its opaque pixels, row by
// row; no shape (0, an id of no image, an image without a mask) is the rectangle.
TEST_F(PaintCardTest, TheWindowShapeIsTheMaskOfItsImage) {
  QBImageBuffer* mask = image_->editableMask();
  memset(mask->data, 0, imagebuffer_data_size(*mask));
  // Two rows, the second opaque from pixel 8 to 15.
  mask->data[0] = 0xF0;
  mask->data[mask->bytes_per_line + 1] = 0xFF;
  const auto set_shape = [&](uint32_t id) {
    QBExecPoint ep;
    const std::string text = std::to_string(id);
    ASSERT_TRUE(ep.copyString(text.data(), static_cast<uint32_t>(text.size())));
    ASSERT_EQ(stack_->setProperty(0, QB_P_WINDOW_SHAPE, ep, QBString(), QBString(), false), QBEvalStatus::kOk);
  };
  set_shape(image_->getId());
  const QBRasterRegion* shape = raster_.windowShape(stack_->getWindow());
  ASSERT_NE(shape, nullptr);
  ASSERT_EQ(shape->count, 2u);
  EXPECT_EQ(shape->rects[0].x, 0);
  EXPECT_EQ(shape->rects[0].width, 4);
  EXPECT_EQ(shape->rects[1].x, 8);
  EXPECT_EQ(shape->rects[1].y, 1);
  EXPECT_EQ(shape->rects[1].width, 8);
  EXPECT_EQ(shape->rects[1].height, 1);
  set_shape(image_->getId() + 100);
  EXPECT_EQ(raster_.windowShape(stack_->getWindow()), nullptr);
  set_shape(image_->getId());
  ASSERT_NE(raster_.windowShape(stack_->getWindow()), nullptr);
  set_shape(0);
  EXPECT_EQ(raster_.windowShape(stack_->getWindow()), nullptr);
}

}  // namespace
