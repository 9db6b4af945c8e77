// The image control: its properties and their errors, the stored forms chosen when
// pixels are set, and its record written and read back byte for byte.
#include "media/image/image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/globals.h"
#include "objects/base/object_properties.h"
#include "objects/control/group.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/script_fixture.h"
#include "support/temp_folder.h"

namespace {

enum : uint16_t {
  kPaintCompression = 131,
  kSize = 283,
  kAngle = 344,
  kHotSpot = 404,
  kXHot = 405,
  kImageData = 410,
  kMaskData = 411,
  kAlphaData = 409,
  kAlwaysBuffer = 272,
  kCurrentFrame = 413,
  kFrameCount = 414,
  kRepeatCount = 415,
  kBlendLevel = 418,
  kFormattedWidth = 452,
  kText = 461,
};

// A PPM of width x height whose pixel i has colour i mod colours of a ramp.
std::string ppm(uint32_t width, uint32_t height, uint32_t colors) {
  // The header is text and the pixels follow as three raw bytes each: red, green, blue. Colour 0
  // is black, and colour 256 is 0, 0, 1, so more than 256 colours remain distinct.
  std::string data = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (uint32_t i = 0; i < width * height; ++i) {
    const uint32_t c = i % colors;
    data.push_back(static_cast<char>(c & 0xFF));
    data.push_back(static_cast<char>((c * 7) & 0xFF));
    data.push_back(static_cast<char>(c >> 8));
  }
  return data;
}

// Points QBresult at a member for the length of a test and takes it away before the member is
// destroyed. The helpers turn properties into strings and records into byte strings, so that whole
// records can be compared.
class ImageTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    QBresult = &result_;
  }
  void TearDown() override {
    QBresult = nullptr;
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  std::string get(QBImage& image, uint16_t property) {
    QBExecPoint ep;
    EXPECT_EQ(image.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk);
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    const QBString text = ep.getString();
    return std::string(text.sptr, text.length);
  }
  QBEvalStatus set(QBImage& image, uint16_t property, const std::string& text) {
    QBExecPoint ep;
    ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
    return image.setProperty(0, property, ep, QBString(), QBString(), false);
  }
  int lastError() {
    // The leading 0 makes an empty code read as 0 instead of making stoi throw. The errors are
    // cleared so that the next check sees only its own.
    const int code = std::stoi("0" + last_error_code(QBexecerrors));
    QBexecerrors.clear();
    return code;
  }
  std::unique_ptr<QBImage> imported(const std::string& file) {
    std::unique_ptr<QBImage> image(new QBImage);
    EXPECT_TRUE(image->importBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), nullptr, 0));
    return image;
  }
  // Saves to one file in the test's folder, overwritten by each call. The file is closed before it
  // is read back, so that buffered bytes have reached it.
  std::string written(QBControl& control) {
    const std::string p = (dir_ / "out").string();
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(control.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The type tag in front of a record is read here and handed to readByTag, as a container would
  // do it. Whatever control comes back is given to `out` even when reading failed, so a partly
  // read one is freed by its owner; `out` loses its earlier control in any case.
  static QBIOStatus read(const std::string& data, std::unique_ptr<QBControl>& out, const char* version = "2.4") {
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, s);
    QBControl* control = nullptr;
    if (status == QBIOStatus::kNormal) status = QBControl::readByTag(tag, s, version, nullptr, control);
    out.reset(control);
    os_close_file(s);
    return status;
  }
  // An unchecked cast: use it only on a control read from an image record.
  QBImage* asImage(const std::unique_ptr<QBControl>& control) { return static_cast<QBImage*>(control.get()); }

  QBVariable result_;
};

TEST_F(ImageTest, ANewImageHasTheDefaults) {
  QBImage image;
  EXPECT_EQ(get(image, kBlendLevel), "50");
  EXPECT_EQ(get(image, kHotSpot), "1,1");
  EXPECT_EQ(get(image, kAngle), "0");
  EXPECT_EQ(get(image, kSize), "0");
  EXPECT_EQ(get(image, kFrameCount), "0");
  EXPECT_EQ(get(image, kPaintCompression), "rle");
  EXPECT_EQ(image.getFlags() & (QB_FLAG_SHOW_BORDER | QB_FLAG_TRAVERSAL_ON), 0u);
  EXPECT_EQ(std::string(image.getTypeName()), "image");
}

TEST_F(ImageTest, PropertiesAreClampedOrRefusedWithTheirErrors) {
  std::unique_ptr<QBImage> image = imported(ppm(32, 32, 2));
  // Below the range the level goes to 100, not to 0, and setting a level also switches the ink to
  // blend.
  EXPECT_EQ(set(*image, kBlendLevel, "-5"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*image, kBlendLevel), "100");
  EXPECT_EQ(image->getInk(), QB_INK_BLEND);
  EXPECT_EQ(set(*image, kBlendLevel, "250"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*image, kBlendLevel), "100");
  // The hot spot counts from 1, so in a 32 x 32 picture 0 is raised to 1 and 500 is lowered to 32.
  EXPECT_EQ(set(*image, kHotSpot, "0,500"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*image, kHotSpot), "1,32");
  // Angles are brought into one turn: -90 + 360 = 270, and 720 is two full turns, so 0. The flag
  // for a stored angle is set only while the result is not 0.
  EXPECT_EQ(set(*image, kAngle, "-90"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*image, kAngle), "270");
  EXPECT_NE(image->getFlags() & QB_IMAGE_ANGLE_STORED, 0u);
  EXPECT_EQ(set(*image, kAngle, "720"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*image, kAngle), "0");
  EXPECT_EQ(image->getFlags() & QB_IMAGE_ANGLE_STORED, 0u);
  struct Bad {
    uint16_t property;
    const char* text;
    QBExecError error;
  } bad[] = {{kAngle, "x", QB_EE_BAD_NUMBERS},     {kHotSpot, "3", QB_EE_HOTSPOT_NOT_A_POINT},
             {kXHot, "a", QB_EE_HOT_NOT_A_NUMBER},       {kBlendLevel, "z", QB_EE_PROPERTY_NOT_A_NUMBER},
             {kAlwaysBuffer, "maybe", QB_EE_NOT_A_BOOLEAN}, {kRepeatCount, "?", QB_EE_PROPERTY_NOT_A_NUMBER}};
  // Each refused text has its own error code. The angle is read once more after the loop to show
  // that a refused value leaves the old one in place.
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    EXPECT_EQ(set(*image, b.property, b.text), QBEvalStatus::kError);
    EXPECT_EQ(lastError(), static_cast<int>(b.error));
  }
  EXPECT_EQ(get(*image, kAngle), "0");
}

TEST_F(ImageTest, TextIsRecognisedByItsFirstBytes) {
  QBImage image;
  // The signature alone decides. Neither this text nor the next is a complete picture, yet both
  // are accepted and named by their first bytes.
  EXPECT_EQ(set(image, kText, std::string("GIF89a") + std::string(20, '\0')), QBEvalStatus::kOk);
  EXPECT_EQ(get(image, kPaintCompression), "gif");
  EXPECT_EQ(set(image, kText, std::string("\xFF\xD8\xFF\xE0 not really", 16)), QBEvalStatus::kOk);
  EXPECT_EQ(get(image, kPaintCompression), "jpeg");
  // A version-2 picture: its frame 10,20 to 50,120 gives the size.
  std::string pict(40, '\0');
  // After two size bytes the frame follows as top 10, left 20, bottom 50 and right 120, two bytes
  // each with the high one first. That gives a width of 120 - 20 = 100 and a height of 50 - 10 =
  // 40.
  const unsigned char head[] = {0, 0, 0, 10, 0, 20, 0, 50, 0, 120, 0x00, 0x11, 0x02, 0xFF};
  pict.replace(0, sizeof head, reinterpret_cast<const char*>(head), sizeof head);
  EXPECT_EQ(set(image, kText, pict), QBEvalStatus::kOk);
  EXPECT_EQ(get(image, kPaintCompression), "pict");
  EXPECT_EQ(image.getRect().width, 100);
  EXPECT_EQ(image.getRect().height, 40);
  EXPECT_EQ(get(image, kText), pict);
  // A frame without area is not a picture.
  std::string flat = pict;
  // Sets the bottom to 10, equal to the top, so the height becomes 0. The set still succeeds, but
  // the image falls back to its plain form.
  flat[6] = 0;
  flat[7] = 10;
  EXPECT_EQ(set(image, kText, flat), QBEvalStatus::kOk);
  EXPECT_EQ(get(image, kPaintCompression), "rle");
  EXPECT_EQ(set(image, kText, ""), QBEvalStatus::kOk);
  EXPECT_EQ(get(image, kSize), "0");
}

TEST_F(ImageTest, PixelDataRoundTripsAndChoosesTheStoredForm) {
  std::unique_ptr<QBImage> image = imported(ppm(5, 3, 9));
  EXPECT_EQ(image->getColorCount(), 9u);
  EXPECT_EQ(image->getPresenceMask() & 0xFF, 0x7Fu);
  EXPECT_EQ(image->getStore().count, 1u);
  const std::string data = get(*image, kImageData);
  // Four bytes for each of the 15 pixels, 60 in all.
  ASSERT_EQ(data.size(), 5u * 3 * 4);
  // Pixel 1 has colour 1, 7, 0: blue, green, red, 0.
  EXPECT_EQ(data.substr(4, 4), std::string("\x00\x07\x01\x00", 4));
  std::string changed = data;
  // Byte 0 is the blue part of the first pixel. Since the new data reads back unchanged, the
  // stored form must have taken in a colour the picture did not have before.
  changed[0] = '\x33';
  EXPECT_EQ(set(*image, kImageData, changed), QBEvalStatus::kOk);
  EXPECT_EQ(get(*image, kImageData), changed);
  // A mask: every pixel but the first opaque.
  std::string mask(15, '\xFF');
  // Mask data has one byte per pixel, 0 for transparent and 0xFF for opaque.
  mask[0] = 0;
  EXPECT_EQ(set(*image, kMaskData, mask), QBEvalStatus::kOk);
  EXPECT_EQ(get(*image, kMaskData), mask);
  EXPECT_NE(image->getStore().mask, nullptr);
  // Partial alpha stores the image as PNG.
  std::string alpha(15, '\x80');
  EXPECT_EQ(set(*image, kAlphaData, alpha), QBEvalStatus::kOk);
  EXPECT_EQ(get(*image, kPaintCompression), "png");
  // Dropping the decoded pixels forces the next read to decode the stored PNG, so the alpha
  // compared is what was really stored and not a copy left in memory.
  image->freePixels();
  EXPECT_EQ(get(*image, kAlphaData), alpha);

  std::unique_ptr<QBImage> two = imported(ppm(4, 4, 2));
  // Two colours are stored as one block each. The 300 colours below get a single block without a
  // table, marked by the truecolor flag.
  EXPECT_EQ(two->getStore().count, 2u);
  EXPECT_EQ(two->getPresenceMask() & 0xFF, 3u);
  std::unique_ptr<QBImage> many = imported(ppm(20, 20, 300));
  EXPECT_EQ(many->getStore().count, 1u);
  EXPECT_EQ(many->getColorCount(), 0u);
  EXPECT_NE(many->getFlags() & QB_IMAGE_TRUECOLOR, 0u);
}

TEST_F(ImageTest, PaintCompressionChoosesTheCoder) {
  // The coder is chosen by a global at the moment the pixels are taken in, so it is set before
  // each import: 5 gives JPEG, 4 GIF and 7 PNG. The images keep their form when the global changes
  // later.
  QBpaintcompression = 5;
  std::unique_ptr<QBImage> jpeg = imported(ppm(8, 8, 4));
  EXPECT_EQ(get(*jpeg, kPaintCompression), "jpeg");
  EXPECT_EQ(jpeg->getStore().mask, nullptr);
  QBpaintcompression = 4;
  std::unique_ptr<QBImage> gif = imported(ppm(8, 8, 4));
  EXPECT_EQ(get(*gif, kPaintCompression), "gif");
  QBpaintcompression = 7;
  std::unique_ptr<QBImage> png = imported(ppm(8, 8, 4));
  EXPECT_EQ(get(*png, kPaintCompression), "png");
  QBpaintcompression = 6;
  // The same picture stored without one of these coders is the reference for the decoded pixels.
  const std::string expected = get(*imported(ppm(8, 8, 4)), kImageData);
  for (QBImage* image : {jpeg.get(), gif.get(), png.get()}) {
    image->freePixels();
    // For all three only the size is compared, because JPEG is lossy. GIF and PNG must match byte
    // for byte below.
    ASSERT_EQ(get(*image, kImageData).size(), expected.size());
  }
  gif->freePixels();
  png->freePixels();
  EXPECT_EQ(get(*gif, kImageData), expected);
  EXPECT_EQ(get(*png, kImageData), expected);
}

TEST_F(ImageTest, RecordsReadBackByteForByte) {
  // Each case leads to another stored form: 2 colours to planes, 12 to 4-bit pairs, the wide ramp
  // to byte indexes and 300 to truecolor pixels. The third picture has only 17 * 5 = 85 pixels, so
  // it uses 85 of its 100 colours, still more than 16.
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {{"planes", ppm(7, 5, 2)}, {"pairs", ppm(7, 5, 12)}, {"bytes", ppm(17, 5, 100)},
               {"pixels", ppm(20, 20, 300)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<QBImage> image = imported(c.file);
    image->setId(1002);
    image->setName("picture");
    std::string mask(image->getPixelWidth() * image->getPixelHeight(), '\xFF');
    mask[3] = 0;
    ASSERT_EQ(set(*image, kMaskData, mask), QBEvalStatus::kOk);
    // A transparent pixel keeps no colour once stored.
    image->freePixels();
    // Read after the pixels were dropped, so it holds the data as decoded from the store. Data
    // taken earlier could still show a colour under the transparent pixel, and the copy would not
    // match.
    const std::string data = get(*image, kImageData);
    const std::string first = written(*image);
    std::unique_ptr<QBControl> copy;
    ASSERT_EQ(read(first, copy), QBIOStatus::kNormal);
    EXPECT_EQ(written(*copy), first);
    EXPECT_EQ(get(*asImage(copy), kImageData), data);
    EXPECT_EQ(get(*asImage(copy), kMaskData), mask);
    // Every cut of the record is refused.
    for (size_t cut = 1; cut < first.size(); ++cut) {
      // Shortens the record by every possible length from one byte left to one byte missing. Even
      // the loss of the last byte must be noticed.
      std::unique_ptr<QBControl> part;
      EXPECT_NE(read(first.substr(0, cut), part), QBIOStatus::kNormal) << cut;
    }
  }
}

TEST_F(ImageTest, TheBlendLevelRidesInTheInkByte) {
  std::unique_ptr<QBImage> image = imported(ppm(3, 3, 2));
  ASSERT_EQ(set(*image, kBlendLevel, "50"), QBEvalStatus::kOk);
  std::string bytes = written(*image);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(bytes, copy), QBIOStatus::kNormal);
  EXPECT_EQ(copy->getInk(), QB_INK_BLEND);
  ASSERT_EQ(set(*image, kBlendLevel, "30"), QBEvalStatus::kOk);
  const std::string thirty = written(*image);
  // The ink byte is 0x80 plus the level: 128 + 30 = 158 = 0x9E.
  EXPECT_NE(thirty.find('\x9E'), std::string::npos);
  ASSERT_EQ(read(thirty, copy), QBIOStatus::kNormal);
  EXPECT_EQ(copy->getInk(), QB_INK_BLEND);
  EXPECT_EQ(get(*asImage(copy), kBlendLevel), "30");
  EXPECT_EQ(written(*copy), thirty);
  // A stored level above 100 reads as 100.
  std::string high = thirty;
  // 0xFF would be a level of 255 - 128 = 127. The replacement relies on the ink byte being the
  // first 0x9E in the record.
  high[high.find('\x9E')] = '\xFF';
  ASSERT_EQ(read(high, copy), QBIOStatus::kNormal);
  EXPECT_EQ(get(*asImage(copy), kBlendLevel), "100");
}

TEST_F(ImageTest, GifRecordsStoreNoColours) {
  QBpaintcompression = 4;
  std::unique_ptr<QBImage> image = imported(ppm(6, 6, 3));
  // Only the import needed the GIF setting; the image stays a GIF.
  QBpaintcompression = 6;
  ASSERT_EQ(get(*image, kPaintCompression), "gif");
  const std::string first = written(*image);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(first, copy), QBIOStatus::kNormal);
  // The record carries no table of its own, so the count is 0 until makePixels decodes the file
  // and finds its colours.
  EXPECT_EQ(copy->getColorCount(), 0u);
  EXPECT_EQ(written(*copy), first);
  ASSERT_TRUE(asImage(copy)->makePixels());
  // The file's table of 2 << n entries: three colours and one unused.
  EXPECT_EQ(copy->getColorCount(), 4u);
  // Decoding gave the image four colours, yet the record must not change: for a GIF they remain in
  // the file data and are not written a second time.
  EXPECT_EQ(written(*copy), first);
}

TEST_F(ImageTest, OldFilesWithSixteenColoursAndNoBlackReadByteIndexes) {
  // 4 x 4 pixels with 16 colours use each colour exactly once, black among them.
  std::unique_ptr<QBImage> image = imported(ppm(4, 4, 16));
  const bool black = true;  // the ramp's colour 0 is black
  (void)black;
  std::string bytes = written(*image);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(bytes, copy, "1.4"), QBIOStatus::kNormal);
  EXPECT_EQ(copy->getFlags() & QB_IMAGE_WIDE_INDEX, 0u);
  // Without black among them the same table is read as one byte per index.
  std::unique_ptr<QBImage> light(new QBImage);
  std::string file = "P6\n4 4\n255\n";
  // Red runs from 1 to 16 with green 2 and blue 3, so none of the sixteen colours is black.
  for (int i = 0; i < 16; ++i) file += std::string{static_cast<char>(i + 1), 2, 3};
  ASSERT_TRUE(light->importBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), nullptr, 0));
  ASSERT_EQ(light->getColorCount(), 16u);
  ASSERT_EQ(read(written(*light), copy, "1.4"), QBIOStatus::kNormal);
  EXPECT_NE(copy->getFlags() & QB_IMAGE_WIDE_INDEX, 0u);
  // The same image read with the newer version keeps 4-bit indexes. Three things must therefore
  // meet for byte indexes: the old version, sixteen colours and no black.
  ASSERT_EQ(read(written(*light), copy, "2.4"), QBIOStatus::kNormal);
  EXPECT_EQ(copy->getFlags() & QB_IMAGE_WIDE_INDEX, 0u);
}

TEST_F(ImageTest, AGroupHoldingImagesReadsBackByteForByte) {
  std::unique_ptr<QBGroup> group(new QBGroup);
  group->setId(1001);
  std::unique_ptr<QBImage> image = imported(ppm(9, 9, 5));
  image->setId(1002);
  // The group takes the image over, so the smart pointer has to let go of it.
  group->addControl(image.release());
  const std::string first = written(*group);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(first, copy), QBIOStatus::kNormal);
  EXPECT_EQ(written(*copy), first);
}

TEST_F(ImageTest, ARecordReadsUnderEveryAllocationFailure) {
  // The record is written before the sweep starts, so only the reading runs with failing
  // allocations.
  const std::string data = written(*imported(ppm(6, 4, 3)));
  std::unique_ptr<QBControl> copy;
  QBSweepSteps steps;
  // A run counts as successful only when the whole record was read. Success must then mean a
  // complete image, so it is written again and compared byte for byte.
  steps.work = [&] { return read(data, copy) == QBIOStatus::kNormal; };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    ASSERT_NE(copy, nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(written(*copy), data) << "failing from allocation " << run.failFrom;
  };
  // Drops what a run left behind, the control and the result, so that the next run starts from the
  // same state.
  steps.undo = [&] {
    copy.reset();
    result_.clear(true);
  };
  EXPECT_GT(qb_allocation_sweep("reading an image record", steps), 1u);
}

TEST_F(ImageTest, ImportingAndDecodingRunUnderEveryAllocationFailure) {
  // The same picture as a PPM, a GIF the image writes, and an XPM.
  std::unique_ptr<QBImage> source = imported(ppm(6, 5, 4));
  QBImageBytes gif;
  ASSERT_TRUE(source->exportBytes(QBImage::ExportFormat::gif, gif, nullptr));
  const std::string files[] = {
      ppm(6, 5, 4), std::string(reinterpret_cast<const char*>(gif.data()), gif.length()),
      "/* XPM */\nstatic char * x[] = {\n\"2 1 2 1\",\n\"a c red\",\n\"b c None\",\n\"ab\"};\n"};
  for (const std::string& file : files) {
    std::unique_ptr<QBImage> image;
    QBSweepSteps steps;
    steps.work = [&] {
      image.reset(new QBImage);
      // An allocation that fails may leave no image at all, so this is tested before the import.
      // The order stops at the first step that fails and reports the run as failed.
      return image != nullptr &&
             image->importBytes(reinterpret_cast<const uint8_t*>(file.data()), file.size(), nullptr, 0) &&
             image->makePixels();
    };
    steps.checkSuccess = [&](const QBSweepRun&) { ASSERT_NE(image->getPixels(), nullptr); };
    steps.undo = [&] { image.reset(); };
    EXPECT_GT(qb_allocation_sweep("importing an image", steps), 1u);
  }
}

// The width is found by decoding the stored picture. An image that is not open must not keep those
// pixels, so they are gone again after the read.
TEST_F(ImageTest, FormattedWidthMakesThePixelsOfAClosedImageAndFreesThem) {
  std::unique_ptr<QBImage> image = imported(ppm(11, 4, 3));
  image->freePixels();
  EXPECT_EQ(get(*image, kFormattedWidth), "11");
  EXPECT_EQ(image->getPixels(), nullptr);
}

}  // namespace
