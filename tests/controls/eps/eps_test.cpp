// The EPS object: a new one, importing PostScript files (bounding boxes, "(atend)",
// DOS binary headers, previews, pages) and crafted bad ones, its properties and
// their errors, the scale, and its tag-19 record.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "controls/eps/eps.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "platform/os.h"
#include "platform/raster/raster_display.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/record_bytes.h"
#include "support/script_fixture.h"
#include "support/temp_folder.h"
#include "support/values.h"

namespace {

// Property numbers as the object takes them, repeated here by value: get() and set() pass them
// straight to getProperty and setProperty, so a number that drifts from the object's own would ask
// for another property. The uint16_t base matches the parameter type of both.
enum : uint16_t {
  kSize = 283,
  kPostScript = 343,
  kAngle = 344,
  kProlog = 345,
  kRetainImage = 346,
  kRetainPostScript = 347,
  kScale = 348,
  kScaleIndependently = 349,
  kBoundingBox = 350,
  kXScale = 351,
  kYScale = 352,
  kXExtent = 355,
  kYExtent = 356,
  kCurrentPage = 357,
  kPageCount = 358,
};

// Reads a property as text whatever kind it comes back as: a number is first turned into its
// string form, so the tests compare "0.5" or "612". A failed read is recorded as a test failure
// but still returns whatever text the value holds.
std::string get(QBObject& object, uint16_t property) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk) << property;
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return text_of(ep.getString());
}

// Gives the value as text, as numbers and booleans alike are given here, and hands back the status
// unchecked, because some tests expect kError. Callers that need the value to be set must check
// for kOk themselves.
QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

// Lowest byte first, whatever the byte order of the machine: 30 gives 1E 00 00 00.
std::string little32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

// A DOS binary EPS file: the 30-byte header, then the PostScript section.
std::string dos_file(const std::string& postscript, uint32_t offset, uint32_t length) {
  std::string file = "\xC5\xD0\xD3\xC6";
  file += little32(offset) + little32(length);
  // The signature and two numbers take 12 bytes; 18 zeros fill the header up to 30, where the
  // program starts.
  file += std::string(30 - file.size(), '\0');
  return file + postscript;
}

// The box is 100 wide and 200 high with a corner away from 0,0, so mixing up its corners with its
// extents shows. Tests take the length as sizeof less 1, without the closing NUL.
const char kProgram[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 220\n%%EndComments\n"
    "newpath 10 20 moveto 110 220 lineto stroke\nshowpage\n";

// Gives each test a temporary folder, an open raster screen and an empty error list, with helpers
// that import a file, save a control to bytes and read such bytes back.
class EPSTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(raster_.open());
    // The global points into the fixture and does not own the screen, so TearDown must clear it
    // before raster_ goes away.
    QBscreen = &raster_;
  }
  void TearDown() override {
    QBscreen = nullptr;
    // The error list is global too; left filled, it would carry one test's errors into the next.
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  // An EPS object imported from a file of these bytes.
  std::unique_ptr<QBEPS> imported(const std::string& bytes, const char* name = "picture.eps") {
    const std::string file = write_file(name, bytes);
    QBStream* stream = os_open_file(file.c_str(), "rb", false, false, 0);
    EXPECT_NE(stream, nullptr);
    std::unique_ptr<QBEPS> eps(new QBEPS);
    EXPECT_TRUE(eps->import(file.c_str(), stream));
    os_close_file(stream);
    return eps;
  }

  // Saves through a real file, replaced on each call. The stream is closed, and its status
  // checked, before the file is read, so that buffered bytes have reached it.
  std::string written(QBControl& control) {
    const std::string p = path("out");
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(control.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Takes the tag byte off first, since readByTag expects the stream just after it. The version
  // decides which fields the record is taken to hold.
  static QBIOStatus read(const std::string& data, std::unique_ptr<QBControl>& out, const char* version = "2.4") {
    QBStream* s = os_open_memory_stream(data.data(), static_cast<uint32_t>(data.size()));
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, s);
    QBControl* control = nullptr;
    if (status == QBIOStatus::kNormal) status = QBControl::readByTag(tag, s, version, nullptr, control);
    // Done on failure too: it frees the control of an earlier read, so out never shows a stale
    // object beside an error status.
    out.reset(control);
    os_close_file(s);
    return status;
  }

  QBRasterDisplay raster_;
};

TEST_F(EPSTest, ANewObjectIsALetterPageAtHalfScale) {
  QBEPS eps;
  EXPECT_EQ(get(eps, kXExtent), "612");
  EXPECT_EQ(get(eps, kYExtent), "792");
  EXPECT_EQ(get(eps, kScale), "0.5");
  EXPECT_EQ(get(eps, kRetainPostScript), "true");
  EXPECT_EQ(get(eps, kBoundingBox), "0,0,612,792");
  EXPECT_EQ(get(eps, kPageCount), "1");
  EXPECT_EQ(get(eps, kCurrentPage), "1");
  // 612 x 0.5 points over the screen's points a pixel (0.75 at 96 dpi), grown by
  // the border.
  EXPECT_NEAR(QBEPS::pointsPerPixelX(), 0.75, 0.001);
  // At 0.75 points a pixel, 306 / 0.75 = 408 and the border of 2 on both sides makes 412. The
  // fraction is cut off before the border is added, so the order matters for other sizes.
  EXPECT_EQ(eps.getRect().width, static_cast<uint16_t>(612 * 0.5 / QBEPS::pointsPerPixelX()) + 4);
  EXPECT_EQ(eps.getRect().height, static_cast<uint16_t>(792 * 0.5 / QBEPS::pointsPerPixelY()) + 4);
}

TEST_F(EPSTest, ImportReadsTheBoundingBoxAndNamesTheObject) {
  std::unique_ptr<QBEPS> eps = imported(kProgram);
  EXPECT_EQ(get(*eps, kBoundingBox), "10,20,110,220");
  EXPECT_EQ(get(*eps, kXExtent), "100");
  EXPECT_EQ(get(*eps, kYExtent), "200");
  // The path given to import includes the temporary folder; only its last part becomes the name.
  EXPECT_EQ(std::string(eps->getName()), "picture.eps");
  EXPECT_EQ(get(*eps, kPostScript), kProgram);
  EXPECT_EQ(get(*eps, kSize), std::to_string(sizeof kProgram - 1));
  // 50 / 0.75 = 66.67, cut to 66, gives a width of 70; the height is 133 + 4 = 137.
  EXPECT_EQ(eps->getRect().width, static_cast<uint16_t>(100 * 0.5 / QBEPS::pointsPerPixelX()) + 4);
  EXPECT_EQ(eps->getRect().height, static_cast<uint16_t>(200 * 0.5 / QBEPS::pointsPerPixelY()) + 4);
}

// Sets the text as a property instead of importing it, which shows that this way in scans the
// program too. An unusable box falls back to the letter page, fractions are cut (15.7 gives 15),
// and an empty box grows to one point each way.
TEST_F(EPSTest, TheScanOfThePostScript) {
  const struct {
    const char* what;
    std::string text;
    const char* box;
  } cases[] = {
      {"the trailer's box after (atend)",
       "%!PS\n%%BoundingBox: (atend)\nstuff\n%%Trailer\n%%BoundingBox: 1 2 31 42\n", "1,2,31,42"},
      {"any case", "%!PS\n%%boundingbox: 5 5 15.7 25\n", "5,5,15,25"},
      {"fewer than four numbers", "%!PS\n%%BoundingBox: 1 2 3\n", "0,0,612,792"},
      {"no box", "%!PS\nshowpage\n", "0,0,612,792"},
      {"a box of no area", "%!PS\n%%BoundingBox: 7 7 7 7\n", "7,7,8,8"},
      {"(atend) cut short at the end", "%!PS\n%%BoundingBox: (at", "0,0,612,792"},
      {"(atend) with no trailer", "%!PS\n%%BoundingBox: (atend)", "0,0,612,792"},
  };
  for (const auto& c : cases) {
    // A fresh object for each case, so a box found by one can't pass for the fallback of the next.
    QBEPS eps;
    ASSERT_EQ(set(eps, kPostScript, c.text), QBEvalStatus::kOk) << c.what;
    EXPECT_EQ(get(eps, kBoundingBox), c.box) << c.what;
  }
}

TEST_F(EPSTest, ADosHeaderKeepsOnlyItsPostScriptSection) {
  const std::string section = kProgram;
  std::unique_ptr<QBEPS> eps = imported(dos_file(section + "TIFFDATA", 30, static_cast<uint32_t>(section.size())));
  EXPECT_EQ(get(*eps, kPostScript), section);
  EXPECT_EQ(get(*eps, kSize), std::to_string(section.size()));
  EXPECT_EQ(get(*eps, kBoundingBox), "10,20,110,220");
  // A section outside the file, or a header cut short, leaves the data as it is.
  for (const std::string& bad : {dos_file(section, 30, 0xFFFFFFF0u), dos_file(section, 0xFFFFFF00u, 200),
                                 dos_file(section, 31, static_cast<uint32_t>(section.size())),
                                 std::string("\xC5\xD0\xD3\xC6\x1E\0\0", 7)}) {
    // 30 + 0xFFFFFFF0 wraps to 14 in 32 bits, so comparing a plain sum with the file size would
    // accept it. Offset 31 with the full length ends just one byte too far. In each case the
    // header bytes stay and count in the size.
    std::unique_ptr<QBEPS> plain = imported(bad);
    EXPECT_EQ(get(*plain, kSize), std::to_string(bad.size()));
  }
}

TEST_F(EPSTest, APreviewSectionIsTakenOut) {
  const std::string text =
      "%!PS\n%%BoundingBox: 0 0 10 10\n%%BeginPreview: 1 1 1 1\n%FF\n%%EndPreview\n%%EndComments\n";
  std::unique_ptr<QBEPS> eps = imported(text);
  const std::string kept = "%!PS\n%%BoundingBox: 0 0 10 10\n%%EndComments\n";
  // The cut runs from the start of the %%BeginPreview line through the line end of %%EndPreview,
  // so no blank line is left and the size drops with the text.
  EXPECT_EQ(get(*eps, kPostScript), kept);
  EXPECT_EQ(get(*eps, kSize), std::to_string(kept.size()));
}

TEST_F(EPSTest, PagesAreCountedAndTheCurrentPageKeptAmongThem) {
  std::unique_ptr<QBEPS> eps = imported("%!PS\n%%Pages: 3\n%%Page: 1 1\na\n%%Page: 2 2\nb\n%%Page: 3 3\nc\n");
  EXPECT_EQ(get(*eps, kPageCount), "3");
  ASSERT_EQ(eps->getPageCount(), 3);
  EXPECT_EQ(eps->getPageOffsets()[0], 16u);
  // A page out of range is moved to the nearest real one and is not an error: 5 becomes 3, and 0
  // becomes 1.
  ASSERT_EQ(set(*eps, kCurrentPage, "5"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*eps, kCurrentPage), "3");
  ASSERT_EQ(set(*eps, kCurrentPage, "0"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*eps, kCurrentPage), "1");
}

TEST_F(EPSTest, TheScaleFollowsTheRectangle) {
  std::unique_ptr<QBEPS> eps = imported(kProgram);
  QBRectangle r{0, 0, 100, 150};
  eps->setRect(r);
  const std::string scale = get(*eps, kScale);
  // Only the width changes. At 0.75 the height allows 146 * 0.75 / 200 = 0.5475, while even the
  // first width allowed 96 * 0.75 / 100 = 0.72, so the smaller scale stays in force.
  r.width = 200;
  eps->setRect(r);
  EXPECT_EQ(get(*eps, kScale), scale);
  // One scale keeps the aspect: the height decides, inside the border of 2.
  EXPECT_NEAR(eps->getXScale(), QBEPS::pointsPerPixelX() * 146 / 200, 1e-9);
  ASSERT_EQ(set(*eps, kScaleIndependently, "true"), QBEvalStatus::kOk);
  // Now each side fills its own extent: 196 * 0.75 / 100 = 1.47 across, while the height still
  // gives 0.5475.
  EXPECT_NEAR(eps->getXScale(), 196 * QBEPS::pointsPerPixelX() / 100, 1e-9);
  EXPECT_NEAR(eps->getYScale(), 146 * QBEPS::pointsPerPixelY() / 200, 1e-9);
  ASSERT_EQ(set(*eps, kXScale, "3"), QBEvalStatus::kOk);
  // A new scale changes the extent, from 100 to 50, which fits the full width of 200 pixels: 200 *
  // 0.75 / 3.
  EXPECT_EQ(get(*eps, kXExtent), "50");
  ASSERT_EQ(set(*eps, kBoundingBox, "0,0,0,0"), QBEvalStatus::kOk);
  EXPECT_EQ(get(*eps, kBoundingBox), "0,0,1,1");
}

TEST_F(EPSTest, BadValuesAreErrors) {
  QBEPS eps;
  const struct {
    uint16_t property;
    const char* given;
    QBExecError code;
  } cases[] = {{kXScale, "0", QB_EE_PROPERTY_NOT_A_NUMBER}, {kYScale, "-1", QB_EE_PROPERTY_NOT_A_NUMBER},
               {kScale, "big", QB_EE_PROPERTY_NOT_A_NUMBER},  {kAngle, "70000", QB_EE_PROPERTY_NOT_A_NUMBER},
               {kRetainImage, "maybe", QB_EE_NOT_A_BOOLEAN},  {kBoundingBox, "1,2,3", QB_EE_NOT_A_RECT}};
  for (const auto& c : cases) {
    EXPECT_EQ(set(eps, c.property, c.given), QBEvalStatus::kError) << c.given;
    // The list is emptied after each case, so the code read here belongs to this one.
    EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(c.code)) << c.given;
    QBexecerrors.clear();
  }
  // A refused value must leave the old one in place, not a half-applied scale or box.
  EXPECT_EQ(get(eps, kScale), "0.5");
  EXPECT_EQ(get(eps, kBoundingBox), "0,0,612,792");
}

TEST_F(EPSTest, TheRecordReadsBackByteForByte) {
  std::unique_ptr<QBEPS> eps = imported("%!PS\n%%BoundingBox: 0 0 50 60\n%%Page: 1 1\na\n%%Page: 2 2\nb\n");
  eps->setId(9);
  ASSERT_EQ(set(*eps, kProlog, "/x 1 def"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*eps, kAngle, "-30"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*eps, kCurrentPage, "2"), QBEvalStatus::kOk);
  ASSERT_EQ(set(*eps, kRetainImage, "true"), QBEvalStatus::kOk);
  for (bool independent : {false, true}) {
    ASSERT_EQ(set(*eps, kScaleIndependently, independent ? "true" : "false"), QBEvalStatus::kOk);
    const std::string data = written(*eps);
    std::unique_ptr<QBControl> copy;
    ASSERT_EQ(read(data, copy), QBIOStatus::kNormal);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getType(), QB_TYPE_EPS);
    // A field that save stores but the reader loses or alters would differ here, even one with no
    // check of its own, such as the angle or the id.
    EXPECT_EQ(written(*copy), data);
    EXPECT_EQ(get(*copy, kPostScript), get(*eps, kPostScript));
    EXPECT_EQ(get(*copy, kProlog), "/x 1 def");
    EXPECT_EQ(get(*copy, kCurrentPage), "2");
    EXPECT_EQ(get(*copy, kPageCount), "2");
    // No preview was ever given: none is stored.
    EXPECT_EQ(get(*copy, kRetainImage), "false");
  }
  // A script's program is stored with its NUL.
  QBEPS set_by_script;
  ASSERT_EQ(set(set_by_script, kPostScript, "%!PS"), QBEvalStatus::kOk);
  // Four characters and the NUL make 5, where an imported file counts only its own bytes. The text
  // read back leaves the NUL out, but the size keeps it.
  EXPECT_EQ(get(set_by_script, kSize), "5");
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(written(set_by_script), copy), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kPostScript), "%!PS");
  EXPECT_EQ(get(*copy, kSize), "5");
}

TEST_F(EPSTest, DamagedRecordsAreRefused) {
  // Builds the record by hand in stored order. The size is separate from the program, and at most
  // two offsets are written whatever pages says, so either count can claim more than is there.
  auto record = [](uint32_t size, const std::string& program, uint16_t pages, uint32_t offset) {
    QBRecordBytes bytes;
    bytes.u8(QB_TAG_EPS).object(3, "e", QB_EPS_RETAIN_POSTSCRIPT).u32(size);
    bytes.data += program;
    bytes.str2(nullptr).u32(32767).u16(0).u16(0).u16(0).u16(612).u16(792).u16(1).u16(pages);
    for (uint16_t i = 0; i < pages && i < 2; ++i) bytes.u32(offset + i);
    return bytes.data;
  };
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(record(4, "%!PS", 1, 0), copy), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kPostScript), "%!PS");
  // A size past the stream, page offsets outside the program, and more pages than stored.
  EXPECT_EQ(read(record(0xFFFFFFF0u, "%!PS", 0, 0), copy), QBIOStatus::kError);
  EXPECT_EQ(copy, nullptr);
  // Offsets into a 4-byte program run from 0 to 3, so 4 is the first bad one.
  EXPECT_EQ(read(record(4, "%!PS", 1, 4), copy), QBIOStatus::kError);
  EXPECT_EQ(read(record(4, "%!PS", 60000, 0), copy), QBIOStatus::kError);
  const std::string whole = record(4, "%!PS", 1, 1);
  // Cuts at each length short of the whole. It starts at 1 so that the tag is present and the
  // error has to come from reading the record itself.
  for (size_t cut = 1; cut < whole.size(); ++cut)
    EXPECT_EQ(read(whole.substr(0, cut), copy), QBIOStatus::kError) << cut;
  // Before "1.4" the record holds no pages.
  const std::string old = whole.substr(0, whole.size() - 8);
  ASSERT_EQ(read(old, copy, "1.3"), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kPageCount), "1");
}

TEST_F(EPSTest, ReadsUnderEveryAllocationFailure) {
  std::unique_ptr<QBEPS> eps = imported("%!PS\n%%BoundingBox: 0 0 50 60\n%%Page: 1 1\na\n%%Page: 2 2\nb\n");
  ASSERT_EQ(set(*eps, kProlog, "/x 1 def"), QBEvalStatus::kOk);
  const std::string data = written(*eps);
  std::unique_ptr<QBControl> copy;
  QBSweepSteps steps;
  // A failed allocation may only show as a false result. If the read claims success, checkSuccess
  // wants the full record back, so a part dropped without an error is caught.
  steps.work = [&] { return read(data, copy) == QBIOStatus::kNormal; };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    ASSERT_NE(copy, nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(written(*copy), data) << "failing from allocation " << run.failFrom;
  };
  steps.undo = [&] { copy.reset(); };
  EXPECT_GT(qb_allocation_sweep("reading an EPS record", steps), 1u);
}

TEST_F(EPSTest, ImportsUnderEveryAllocationFailure) {
  // Page lines are added so that the import has pages to record as well as a header to strip and a
  // box to find.
  const std::string section = std::string(kProgram) + "%%Page: 1 1\na\n%%Page: 2 2\nb\n";
  const std::string file = dos_file(section + "TIFFDATA", 30, static_cast<uint32_t>(section.size()));
  std::unique_ptr<QBEPS> eps;
  QBSweepSteps steps;
  steps.work = [&] {
    eps.reset(new QBEPS);
    QBStream* stream = os_open_memory_stream(file.data(), static_cast<uint32_t>(file.size()));
    // Either allocation may have failed, and import must not be called without both an object and
    // a stream.
    if (eps == nullptr || stream == nullptr) {
      os_close_file(stream);
      return false;
    }
    const bool ok = eps->import("picture.eps", stream);
    os_close_file(stream);
    return ok;
  };
  steps.checkSuccess = [&](const QBSweepRun& run) {
    ASSERT_NE(eps, nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(get(*eps, kPostScript), section) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(get(*eps, kBoundingBox), "10,20,110,220") << "failing from allocation " << run.failFrom;
  };
  // Frees the object between runs, so that each one starts from nothing.
  steps.undo = [&] { eps.reset(); };
  EXPECT_GT(qb_allocation_sweep("importing a PostScript file", steps), 1u);
}

}  // namespace
