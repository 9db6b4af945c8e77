// The magnifier: the "Magnify" palette the test builds (one magnifier control on its
// card) takes its sizes from the image, the area shown stays inside the image, a
// pencil in the palette paints the image pixel under it, the view shows the image
// eight times enlarged with the striped frame around the area on the card, a tool
// that does not paint closes it, and its record reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/display/globals.h"
#include "core/script/propertyids.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "expressions/base/globals.h"
#include "media/image/image.h"
#include "media/paint/connect.h"
#include "media/paint/magnifier.h"
#include "media/paint/paint_state.h"
#include "objects/base/object_properties.h"
#include "core/graphics/globals.h"
#include "objects/stack/globals.h"
#include "platform/raster/raster_display.h"
#include "platform/stream.h"
#include "support/picture.h"
#include "support/stack_commands.h"

namespace {

enum : uint16_t { kMagnify = 403 };

std::string get(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk);
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  const QBString text = ep.getString();
  return std::string(text.sptr, text.length);
}

QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

class MagnifierTest : public ThreeCardStackFixture {
 protected:
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBnoui = false;
    paint_connect_services();
    grid_ = QBgrid;
    QBgrid = false;
    palette_ = newStack("Magnify");
    QBCard* card = newCard(palette_, "view");
    magnifier_ = new QBMagnifier;
    magnifier_->setId(palette_->newObjectId());
    magnifier_->setRect(QBRectangle{0, 0, 256, 256});
    palette_->addControl(magnifier_);
    card->addControl(magnifier_);
  }
  void TearDown() override {
    QBtool = QB_TOOL_BROWSE;
    QBgrid = grid_;
    paint_reset();
    QBfontlist.clear();
    ThreeCardStackFixture::TearDown();
  }
  // An open image of the size at (10, 6) on the first card, white and opaque, with a
  // black column 6 pixels left of the middle and a grey row 5 above it.
  QBImage* image(uint16_t width, uint16_t height) {
    stack_->setRect(QBRectangle{100, 100, static_cast<uint16_t>(width + 20), static_cast<uint16_t>(height + 12)});
    auto* made = new QBImage;
    made->setId(stack_->newObjectId());
    made->setRect(QBRectangle{10, 6, width, height});
    stack_->addControl(made);
    c1_->addControl(made);
    EXPECT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    EXPECT_TRUE(made->makeEditable());
    QBImageBuffer* pixels = made->editablePixels();
    memset(made->editableMask()->data, 0xFF, imagebuffer_data_size(*made->editableMask()));
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        image_row32(*pixels, y)[x] = x == width / 2u - 6 ? 0x000000 : (y == height / 2u - 5 ? 0x808080 : 0xFFFFFF);
      }
    }
    made->paintChanged(QBRectangle{0, 0, width, height});
    stack_->updateRect(stack_->cardRect());
    return made;
  }

  QBRasterDisplay raster_;
  bool grid_ = true;
  QBStack* palette_ = nullptr;       // owned by the list of main stacks
  QBMagnifier* magnifier_ = nullptr;  // owned by the palette
};

TEST_F(MagnifierTest, ThePaletteTakesItsSizesFromTheImage) {
  QBImage* shown = image(100, 20);
  ASSERT_EQ(set(*shown, kMagnify, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*shown, kMagnify), "true");
  EXPECT_EQ(get(*palette_, QB_P_WIDTH), "256");
  EXPECT_EQ(get(*palette_, QB_P_HEIGHT), "160");
  EXPECT_EQ(get(*palette_, QB_P_MAX_WIDTH), "800");
  EXPECT_EQ(get(*palette_, QB_P_MAX_HEIGHT), "160");
  EXPECT_TRUE(palette_->isOpen());
  // 32 x 20 image pixels about the centre (50, 10).
  const QBRectangle area = magnify_area();
  EXPECT_EQ(area.x, 34);
  EXPECT_EQ(area.y, 0);
  EXPECT_EQ(area.width, 32);
  EXPECT_EQ(area.height, 20);
  ASSERT_EQ(set(*shown, kMagnify, "false"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*shown, kMagnify), "false");
  EXPECT_EQ(magnify_image(), nullptr);
  EXPECT_FALSE(palette_->isOpen());
}

TEST_F(MagnifierTest, TheAreaStaysInsideTheImage) {
  QBImage* shown = image(100, 40);
  const struct {
    int16_t x, y;
    int16_t left, top;
  } cases[] = {{95, 38, 68, 8}, {2, 1, 0, 0}, {50, 20, 34, 4}};
  for (const auto& c : cases) {
    ASSERT_TRUE(magnify_open(*shown, c.x, c.y));
    EXPECT_EQ(magnify_area().x, c.left) << c.x;
    EXPECT_EQ(magnify_area().y, c.top) << c.y;
  }
}

TEST_F(MagnifierTest, WithoutAMagnifyStackNothingOpens) {
  QBImage* shown = image(20, 20);
  palette_->setName("Elsewhere");
  ASSERT_EQ(set(*shown, kMagnify, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*shown, kMagnify), "false");
}

TEST_F(MagnifierTest, APencilInThePalettePaintsThePixelUnderIt) {
  QBImage* shown = image(40, 40);
  ASSERT_TRUE(magnify_open(*shown, 20, 20));
  const QBRectangle area = magnify_area();
  QBtool = QB_TOOL_PENCIL;
  EXPECT_TRUE(magnifier_->mouseMove(17, 9));
  EXPECT_TRUE(magnifier_->mouseDown(1));
  EXPECT_TRUE(magnifier_->mouseUp(1));
  const QBImageBuffer* pixels = shown->getPixels();
  ASSERT_NE(pixels, nullptr);
  const auto x = static_cast<uint32_t>(area.x + 2);
  const auto y = static_cast<uint32_t>(area.y + 1);
  EXPECT_EQ(image_row32(*pixels, y)[x] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(image_row32(*pixels, y)[x + 1] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(MagnifierTest, TheDropperTakesTheColourUnderIt) {
  QBImage* shown = image(40, 40);
  ASSERT_TRUE(magnify_open(*shown, 20, 20));
  const QBRectangle area = magnify_area();
  QBtool = QB_TOOL_DROPPER;
  // The grey row lies 5 above the middle: row 15 of the image.
  EXPECT_TRUE(magnifier_->mouseMove(8, static_cast<int16_t>((15 - area.y) * 8 + 3)));
  EXPECT_TRUE(magnifier_->mouseDown(1));
  magnifier_->mouseUp(1);
  EXPECT_EQ(QBpenink.color.red >> 8, 0x80);
  EXPECT_EQ(QBpenink.color.blue >> 8, 0x80);
  QBmodifierstate = 2;
  EXPECT_TRUE(magnifier_->mouseMove(8, 0));
  EXPECT_TRUE(magnifier_->mouseDown(1));
  QBmodifierstate = 0;
  EXPECT_EQ(QBbrushink.color.green >> 8, 0xFF);
}

TEST_F(MagnifierTest, DraggingTheFrameMovesTheArea) {
  QBImage* shown = image(100, 60);
  ASSERT_TRUE(magnify_open(*shown, 50, 30));
  const QBRectangle area = magnify_area();
  QBtool = QB_TOOL_PENCIL;
  // A press 3 pixels left of the area lies on the frame; the drag moves the area
  // and paints nothing, and it stops at the image's edge.
  const auto left = static_cast<int16_t>(10 + area.x - 3);
  const auto top = static_cast<int16_t>(6 + area.y + 5);
  ASSERT_TRUE(shown->mouseMove(left, top));
  ASSERT_TRUE(shown->mouseDown(1));
  shown->mouseMove(static_cast<int16_t>(left - 10), static_cast<int16_t>(top + 4));
  EXPECT_EQ(magnify_area().x, area.x - 10);
  EXPECT_EQ(magnify_area().y, area.y + 4);
  shown->mouseMove(static_cast<int16_t>(left - 200), top);
  EXPECT_EQ(magnify_area().x, 0);
  shown->mouseUp(1);
  EXPECT_FALSE(shown->isPainting());
  EXPECT_EQ(image_row32(*shown->getPixels(), static_cast<uint32_t>(area.y + 5))[area.x - 3] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(MagnifierTest, TheViewAndTheFrame) {
  // The middle 32 x 32 pixels of a 56 x 52 image: the card shows the striped frame
  // around them, the palette shows them eight times enlarged.
  QBImage* shown = image(56, 52);
  ASSERT_TRUE(magnify_open(*shown, 28, 26));
  stack_->updateRect(stack_->cardRect());
  palette_->updateRect(palette_->cardRect());
  ASSERT_NE(palette_->getWindow(), nullptr);
  ASSERT_NE(stack_->getWindow(), nullptr);
  const QBPicture card = picture_of(raster_, stack_->getWindow());
  const QBPicture view = picture_of(raster_, palette_->getWindow());
  // One picture: the card on the left, the view on the right.
  QBPicture sheet;
  sheet.width = card.width + 4 + view.width;
  sheet.height = view.height > card.height ? view.height : card.height;
  sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0x808080);
  for (uint32_t y = 0; y < card.height; ++y) {
    for (uint32_t x = 0; x < card.width; ++x) sheet.pixels[y * sheet.width + x] = card.at(x, y);
  }
  for (uint32_t y = 0; y < view.height; ++y) {
    for (uint32_t x = 0; x < view.width; ++x) sheet.pixels[y * sheet.width + card.width + 4 + x] = view.at(x, y);
  }
  EXPECT_TRUE(picture_matches(sheet, "magnifier"));
  // The stripes move with the phase: the outline 2 pixels out turns from black to
  // white after two steps.
  const QBRectangle area = magnify_area();
  const auto x = static_cast<uint32_t>(10 + area.x - 2);
  const auto y = static_cast<uint32_t>(6 + area.y + 4);
  EXPECT_EQ(card.at(x, y), 0x000000u);
  magnify_step(*shown);
  magnify_step(*shown);
  stack_->updateRect(stack_->cardRect());
  EXPECT_EQ(picture_of(raster_, stack_->getWindow()).at(x, y), 0xFFFFFFu);
}

TEST_F(MagnifierTest, AToolThatDoesNotPaintClosesIt) {
  QBImage* shown = image(20, 20);
  QBtool = QB_TOOL_BRUSH;
  ASSERT_TRUE(magnify_open(*shown, 10, 10));
  magnify_step(*shown);
  EXPECT_TRUE(shown->isMagnified());
  QBtool = QB_TOOL_BUTTON;
  magnify_step(*shown);
  EXPECT_FALSE(shown->isMagnified());
  EXPECT_FALSE(palette_->isOpen());
}

TEST_F(MagnifierTest, ControlWithThePencilOpensAndClosesIt) {
  QBImage* shown = image(20, 20);
  QBtool = QB_TOOL_PENCIL;
  QBmodifierstate = 2;
  EXPECT_TRUE(shown->mouseMove(15, 12));
  shown->mouseDown(1);
  shown->mouseUp(1);
  EXPECT_TRUE(shown->isMagnified());
  shown->mouseDown(1);
  shown->mouseUp(1);
  QBmodifierstate = 0;
  EXPECT_FALSE(shown->isMagnified());
}

TEST_F(MagnifierTest, TheRecordIsTheObjectRecordAfterItsTag) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "qb_magnifier_record";
  magnifier_->setName("view");
  QBStream* out = os_open_file(file.string().c_str(), "wb", false, false, 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(magnifier_->save(out), QBIOStatus::kNormal);
  EXPECT_EQ(os_close_file(out), QBIOStatus::kNormal);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), QB_TAG_MAGNIFIER);
  QBStream* s = os_open_memory_stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
  uint8_t tag = 0;
  ASSERT_EQ(io_read_u8(tag, s), QBIOStatus::kNormal);
  QBControl* read = nullptr;
  EXPECT_EQ(QBControl::readByTag(tag, s, "2.4", nullptr, read), QBIOStatus::kNormal);
  os_close_file(s);
  std::unique_ptr<QBControl> held(read);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getType(), QB_TYPE_MAGNIFIER);
  EXPECT_STREQ(read->getTypeName(), "control");
  EXPECT_EQ(get(*read, QB_NAME), "control \"view\"");
}

}  // namespace
