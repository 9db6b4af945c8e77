// The graphic: its properties and their errors, the rectangle its points give,
// resizing and flips, closing of filled polygons, hit tests by style, its tag-18
// record in the "2.4", "1.4" and "1.3" forms, and recording points with the graphic
// tool.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "controls/graphic/graphic.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/graphics/globals.h"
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

// Checks a graphic through its numbered properties, mostly without a stack or a script. The get
// and set helpers pass values as text, so the expected results are plain strings, and a refused
// value leaves an error that expect_error reads and removes. For records, written saves a control
// to a file and returns its bytes, and read builds a control from bytes, so a round trip can be
// compared byte for byte. The recording tests at the end add a display and send mouse events to a
// graphic that is in the middle of being created.
enum : uint16_t {
  kLineSize = 221,
  kFilled = 218,
  kPolySides = 228,
  kRoundEnds = 231,
  kAngle = 344,
  kStyle = 360,
  kShowName = 379,
  kLabel = 395,
  kDontResize = 419,
  kPoints = 420,
  kRelativePoints = 421,
  kStartAngle = 422,
  kArcAngle = 423,
  kRoundRadius = 424,
  kArrowSize = 425,
  kMarkerDrawn = 426,
  kMarkerFilled = 427,
  kMarkerPoints = 429,
  kDashes = 430,
  kStartArrow = 431,
  kEndArrow = 432,
  kRect = 199,
  kText = 461,
};

// Numbers are turned into text first, so a caller compares strings whatever kind of value the
// property gives. With effective set, a property may answer with what stands in for it, as the
// label does with the name.
std::string get(QBObject& object, uint16_t property, bool effective = false) {
  QBExecPoint ep;
  EXPECT_EQ(object.getProperty(0, property, ep, QBString(), effective), QBEvalStatus::kOk) << property;
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return text_of(ep.getString());
}

// Returns the status without checking it, since some tests expect a failure. Such a failure leaves
// its entry in QBexecerrors.
QBEvalStatus set(QBObject& object, uint16_t property, const std::string& text) {
  QBExecPoint ep;
  ep.copyString(text.data(), static_cast<uint32_t>(text.size()));
  return object.setProperty(0, property, ep, QBString(), QBString(), false);
}

// Gives x, y, width and height, unlike the rectangle property, which takes left, top, right and
// bottom. The two forms must not be mixed in expected values.
std::string rect_of(const QBRectangle& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
         std::to_string(r.height);
}

class GraphicTest : public TempFolderTest {
 protected:
  // The error list is global, so errors left by a failed check must not reach the next test.
  void TearDown() override {
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  // Saves to the same file name on every call, so each call replaces the bytes of the one before.
  // The file is closed before it is read back, and binary mode keeps the bytes as they were
  // written.
  std::string written(QBControl& control) {
    const std::string p = path("out");
    QBStream* s = os_open_file(p.c_str(), "wb", false, false, 0);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(control.save(s), QBIOStatus::kNormal);
    EXPECT_EQ(os_close_file(s), QBIOStatus::kNormal);
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The tag is read here because readByTag takes it as an argument and goes on from the byte after
  // it. The control, or null if none was made, replaces what out held, so the same pointer can
  // serve for many reads. The version picks the record form.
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

  // The common part of a graphic's record: tag, object part, angle and lineSize.
  static QBRecordBytes head(uint32_t flags, uint16_t line_size) {
    QBRecordBytes bytes;
    bytes.u8(QB_TAG_GRAPHIC).object(7, "g", flags).u16(0).u16(line_size);
    return bytes;
  }

  // Compares the most recent code and then empties the list, so that the next failure is judged on
  // its own entry.
  static void expect_error(QBExecError code) {
    EXPECT_EQ(last_error_code(QBexecerrors), std::to_string(code));
    QBexecerrors.clear();
  }
};

// The arcAngle of 360 makes an oval complete by default. Border and traversal flags are checked
// separately because they are flags of the control and not read through the table.
TEST_F(GraphicTest, ANewGraphicIsAnUnfilledRectangle) {
  QBGraphic g;
  const struct {
    uint16_t property;
    const char* value;
  } cases[] = {{kStyle, "rectangle"}, {kLineSize, "1"},       {kArcAngle, "360"},  {kRoundRadius, "15"},
               {kArrowSize, "3"},     {kPolySides, "4"},      {kFilled, "false"},  {kRoundEnds, "true"},
               {kStartAngle, "0"},    {kDashes, ""},          {kPoints, ""},       {kMarkerDrawn, "false"}};
  for (const auto& c : cases) EXPECT_EQ(get(g, c.property), c.value) << c.property;
  EXPECT_EQ(g.getFlags() & (QB_FLAG_SHOW_BORDER | QB_FLAG_TRAVERSAL_ON), 0u);
}

// Two rules are at work. Angles wrap around, so -90 becomes 270 and 725 becomes 725 - 720 = 5. An
// arc's extent and the number of sides are cut to their range instead: 400 gives 360, -5 gives 0,
// and sides stay within 3 to 3499.
TEST_F(GraphicTest, NumbersAreClampedOrNormalised) {
  QBGraphic g;
  const struct {
    uint16_t property;
    const char* given;
    const char* got;
  } cases[] = {{kPolySides, "2", "3"},       {kPolySides, "65535", "3499"}, {kPolySides, "-4", "3"},
               {kAngle, "-90", "270"},       {kAngle, "725", "5"},          {kArcAngle, "400", "360"},
               {kArcAngle, "-5", "0"},       {kStartAngle, "-10", "350"},   {kLineSize, "4", "4"},
               {kRoundRadius, "20", "20"},   {kArrowSize, "0", "0"}};
  for (const auto& c : cases) {
    ASSERT_EQ(set(g, c.property, c.given), QBEvalStatus::kOk) << c.given;
    EXPECT_EQ(get(g, c.property), c.got) << c.property << " " << c.given;
  }
  // An oval takes the angle as its start angle.
  ASSERT_EQ(set(g, kStyle, "oval"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kAngle, "-45"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kStartAngle), "315");
  EXPECT_EQ(get(g, kAngle), "315");
}

// A number can be refused for its form or for its size: "x" does not parse, while 1e12 and a dash
// of 256 parse but lie out of range. Booleans take neither "yes" nor "1".
TEST_F(GraphicTest, BadValuesAreErrorsAndChangeNothing) {
  QBGraphic g;
  const struct {
    uint16_t property;
    const char* given;
    QBExecError code;
  } cases[] = {{kLineSize, "thick", QB_EE_BAD_NUMBERS},  {kLineSize, "-1", QB_EE_BAD_NUMBERS},
               {kPolySides, "x", QB_EE_BAD_NUMBERS},     {kArcAngle, "1e12", QB_EE_BAD_NUMBERS},
               {kFilled, "yes", QB_EE_NOT_A_BOOLEAN},    {kStartArrow, "1", QB_EE_NOT_A_BOOLEAN},
               {kDashes, "4,x", QB_EE_BAD_NUMBERS},      {kDashes, "4,256", QB_EE_BAD_NUMBERS}};
  // A list is in place beforehand, so the check at the end can show that the failed "4,x" and
  // "4,256" did not store their valid first entry.
  ASSERT_EQ(set(g, kDashes, "3,2"), QBEvalStatus::kOk);
  for (const auto& c : cases) {
    EXPECT_EQ(set(g, c.property, c.given), QBEvalStatus::kError) << c.given;
    expect_error(c.code);
  }
  EXPECT_EQ(get(g, kLineSize), "1");
  EXPECT_EQ(get(g, kFilled), "false");
  EXPECT_EQ(get(g, kDashes), "3,2");
}

// One entry of 0 turns the whole list off, including the valid 4. The flag and the list must
// change together, because the flag tells whether the record holds a dash list.
TEST_F(GraphicTest, DashesBelowOneMakeALineSolid) {
  QBGraphic g;
  ASSERT_EQ(set(g, kDashes, "4,2,255"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kDashes), "4,2,255");
  EXPECT_NE(g.getFlags() & QB_GRAPHIC_DASHES, 0u);
  ASSERT_EQ(set(g, kDashes, "4,0"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kDashes), "");
  EXPECT_EQ(g.getFlags() & QB_GRAPHIC_DASHES, 0u);
}

// Words match without regard to case. An unknown word selects a rectangle and does not keep the
// old style, as "blob" follows "oval" on the same graphic.
TEST_F(GraphicTest, StyleWords) {
  QBGraphic g;
  const struct {
    const char* word;
    const char* reads;
  } cases[] = {{"ROUNDRECT", "roundrect"}, {"polygon", "polygon"}, {"curve", "curve"}, {"regular", "regular"},
               {"line", "line"},           {"oval", "oval"},       {"blob", "rectangle"}};
  for (const auto& c : cases) {
    ASSERT_EQ(set(g, kStyle, c.word), QBEvalStatus::kOk);
    EXPECT_EQ(get(g, kStyle), c.reads) << c.word;
  }
  // The word "arc" is not a style of its own: it gives an oval with an arcAngle of 90. The word
  // "text" is kept as a style, and it also sets lineSize to 0 and turns the name on.
  ASSERT_EQ(set(g, kStyle, "arc"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kStyle), "oval");
  EXPECT_EQ(get(g, kArcAngle), "90");
  ASSERT_EQ(set(g, kStyle, "text"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kStyle), "text");
  EXPECT_EQ(get(g, kLineSize), "0");
  EXPECT_EQ(get(g, kShowName), "true");
}

// An unset label reads as empty, and only the effective form falls back to the name. The text
// property writes the same label. Setting it to empty removes the stored string and clears its
// flag.
TEST_F(GraphicTest, TheLabelAndTheNameItStandsFor) {
  QBGraphic g;
  g.setName("shape");
  EXPECT_EQ(get(g, kLabel), "");
  EXPECT_EQ(get(g, kLabel, true), "shape");
  ASSERT_EQ(set(g, kText, "Hello"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kLabel), "Hello");
  EXPECT_NE(g.getFlags() & QB_GRAPHIC_LABEL, 0u);
  ASSERT_EQ(set(g, kLabel, ""), QBEvalStatus::kOk);
  EXPECT_EQ(g.getLabel(), nullptr);
  EXPECT_EQ(g.getFlags() & QB_GRAPHIC_LABEL, 0u);
}

// The plain line spans 40 by 0, and growing by 1 on each side gives 9,9,42,2. With the arrow it
// grows by 2 x 3 + 6 / 2 - 2 = 7 more per side, giving 2,2,56,16. The empty line in the curve's
// list separates two parts and adds no point to the box.
TEST_F(GraphicTest, TheRectangleFollowsThePoints) {
  const struct {
    const char* style;
    const char* points;
    const char* extra;  // a boolean property set true first, or none
    const char* rect;
  } cases[] = {
      // lineSize 1 grows the box by 1 on every side.
      {"line", "10,10\n50,10", nullptr, "9,9,42,2"},
      // An unmarked polygon is at least 8 high, centred on its points, before growing.
      {"polygon", "10,10\n50,10", nullptr, "9,5,42,10"},
      // Arrows grow by 2 x arrowSize + L/2 - 2 more, L = 1 x 11 / 8 + 5 = 6.
      {"line", "10,10\n50,10", "endArrow", "2,2,56,16"},
      {"curve", "0,0\n\n30,40", nullptr, "-1,-1,32,42"},
  };
  for (const auto& c : cases) {
    QBGraphic g;
    ASSERT_EQ(set(g, kStyle, c.style), QBEvalStatus::kOk);
    // The arrow goes on before the points are set, so the rectangle worked out from the points
    // already has room for it.
    if (c.extra != nullptr) {
      ASSERT_EQ(set(g, kEndArrow, "true"), QBEvalStatus::kOk);
    }
    ASSERT_EQ(set(g, kPoints, c.points), QBEvalStatus::kOk);
    EXPECT_EQ(rect_of(g.getRect()), c.rect) << c.style << " " << c.points;
    EXPECT_EQ(get(g, kPoints), c.points);
  }
  // The largest pen and arrowheads grow the box without overflowing.
  QBGraphic huge;
  ASSERT_EQ(set(huge, kStyle, "line"), QBEvalStatus::kOk);
  ASSERT_EQ(set(huge, kEndArrow, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(huge, kArrowSize, "65535"), QBEvalStatus::kOk);
  ASSERT_EQ(set(huge, kLineSize, "65535"), QBEvalStatus::kOk);
  ASSERT_EQ(set(huge, kPoints, "10,10\n50,10"), QBEvalStatus::kOk);
  // The same line with a pen of 1 is 42 wide, so a sum that wrapped around to something small
  // would fail here.
  EXPECT_GT(huge.getRect().width, 42);
  // Points at both ends of the range: the grown box is clamped into it.
  QBGraphic wide;
  ASSERT_EQ(set(wide, kStyle, "line"), QBEvalStatus::kOk);
  ASSERT_EQ(set(wide, kPoints, "-32767,-32767\n32766,32766"), QBEvalStatus::kOk);
  // The points span 65533, and 1 more on each side gives 65535, the largest value a 16-bit width
  // can hold.
  EXPECT_EQ(rect_of(wide.getRect()), "-32768,-32768,65535,65535");
  // dontResize keeps the rectangle.
  QBGraphic fixed;
  // The property has to be on before the points are set, as setting points is what moves the
  // rectangle.
  ASSERT_EQ(set(fixed, kStyle, "line"), QBEvalStatus::kOk);
  ASSERT_EQ(set(fixed, kDontResize, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(fixed, kRect, "0,0,100,100"), QBEvalStatus::kOk);
  ASSERT_EQ(set(fixed, kPoints, "10,10\n50,10"), QBEvalStatus::kOk);
  EXPECT_EQ(rect_of(fixed.getRect()), "0,0,100,100");
}

// The points span 10,10 to 50,40. The growth is 3 + 1 + 1 = 5 on each side, which gives 5,5 and a
// size of 50 by 40. Giving marker points also turns the markers on, and an empty list turns them
// off.
TEST_F(GraphicTest, MarkersGrowTheRectangle) {
  QBGraphic g;
  ASSERT_EQ(set(g, kStyle, "polygon"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kMarkerPoints, "-3,-3\n3,-3\n3,3\n-3,3"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kMarkerDrawn), "true");
  ASSERT_EQ(set(g, kPoints, "10,10\n50,10\n50,40"), QBEvalStatus::kOk);
  // 3 each way, then markerLineSize / 2 + 1, then the pen's 1.
  EXPECT_EQ(rect_of(g.getRect()), "5,5,50,40");
  EXPECT_EQ(get(g, kRelativePoints), "0,0\n40,0\n40,30");
  ASSERT_EQ(set(g, kMarkerPoints, ""), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kMarkerDrawn), "false");
}

// The offsets count from 10,10, the corner of the points themselves, and not from 9,9, where the
// grown rectangle starts. Setting 0,0 and 20,20 therefore gives 10,10 and 30,30.
TEST_F(GraphicTest, RelativePointsAreSetFromTheRectanglesCorner) {
  QBGraphic g;
  ASSERT_EQ(set(g, kStyle, "line"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kPoints, "10,10\n50,30"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kRelativePoints), "0,0\n40,20");
  ASSERT_EQ(set(g, kRelativePoints, "0,0\n20,20"), QBEvalStatus::kOk);
  EXPECT_EQ(get(g, kPoints), "10,10\n30,30");
}

// Closing adds a copy of the first point at the end. It happens when filling is turned on and when
// points are set on a filled polygon, and a list that already ends where it began gets no second
// copy.
TEST_F(GraphicTest, FilledPolygonsAreClosed) {
  QBGraphic open_polygon;
  ASSERT_EQ(set(open_polygon, kStyle, "polygon"), QBEvalStatus::kOk);
  ASSERT_EQ(set(open_polygon, kPoints, "0,0\n20,0\n20,20"), QBEvalStatus::kOk);
  EXPECT_EQ(get(open_polygon, kPoints), "0,0\n20,0\n20,20");
  ASSERT_EQ(set(open_polygon, kFilled, "true"), QBEvalStatus::kOk);
  EXPECT_EQ(get(open_polygon, kPoints), "0,0\n20,0\n20,20\n0,0");

  QBGraphic filled;
  ASSERT_EQ(set(filled, kStyle, "polygon"), QBEvalStatus::kOk);
  ASSERT_EQ(set(filled, kFilled, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(filled, kPoints, "0,0\n20,0\n20,20"), QBEvalStatus::kOk);
  EXPECT_EQ(get(filled, kPoints), "0,0\n20,0\n20,20\n0,0");
  ASSERT_EQ(set(filled, kPoints, "0,0\n20,0\n0,0"), QBEvalStatus::kOk);
  EXPECT_EQ(get(filled, kPoints), "0,0\n20,0\n0,0");

  // A line is never closed.
  QBGraphic line;
  ASSERT_EQ(set(line, kStyle, "line"), QBEvalStatus::kOk);
  ASSERT_EQ(set(line, kFilled, "true"), QBEvalStatus::kOk);
  ASSERT_EQ(set(line, kPoints, "0,0\n20,0\n20,20"), QBEvalStatus::kOk);
  EXPECT_EQ(get(line, kPoints), "0,0\n20,0\n20,20");
}

TEST_F(GraphicTest, TooManyPointsAreAnError) {
  QBGraphic g;
  ASSERT_EQ(set(g, kStyle, "curve"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kPoints, "1,1\n2,2"), QBEvalStatus::kOk);
  std::string many;
  // The loop includes 65535, so it makes 65536 points, one more than a 16-bit count can hold.
  for (int i = 0; i <= 65535; ++i) many += "1,1\n";
  EXPECT_EQ(set(g, kPoints, many), QBEvalStatus::kError);
  expect_error(QB_EE_BAD_NUMBERS);
  // The old points are still there, so the list is not replaced until the new one has been
  // accepted.
  EXPECT_EQ(get(g, kPoints), "1,1\n2,2");
}

// The points are odd numbers on purpose of rounding: the middle rectangles squeeze and stretch
// them, one to a width of 14. Returning to the first rectangle must still give the exact points,
// which would fail if each resize scaled the rounded result of the last.
TEST_F(GraphicTest, ResizingScalesFromTheRememberedCopy) {
  QBGraphic g;
  ASSERT_EQ(set(g, kStyle, "polygon"), QBEvalStatus::kOk);
  const std::string points = "10,10\n47,13\n31,29\n12,40";
  ASSERT_EQ(set(g, kPoints, points), QBEvalStatus::kOk);
  const QBRectangle first = g.getRect();
  // Rectangles as left, top, right, bottom.
  for (const char* rect : {"0,0,77,33", "5,5,19,101", "3,7,230,45"}) ASSERT_EQ(set(g, kRect, rect), QBEvalStatus::kOk);
  g.setRect(first);
  EXPECT_EQ(get(g, kPoints), points);
  // A move alone translates the points.
  QBRectangle moved = first;
  moved.x = static_cast<int16_t>(moved.x + 5);
  g.setRect(moved);
  EXPECT_EQ(get(g, kPoints), "15,10\n52,13\n36,29\n17,40");
  // Doubling: every point's offset from the points' corner doubles.
  QBRectangle doubled = moved;
  // The 2 is the pen's growth on both sides, which does not scale. The width of 39 becomes (39 -
  // 2) x 2 + 2 = 76, so an offset of 37 turns into 74 and the point at 52 moves to 89.
  doubled.width = static_cast<uint16_t>((first.width - 2) * 2 + 2);
  doubled.height = static_cast<uint16_t>((first.height - 2) * 2 + 2);
  g.setRect(doubled);
  EXPECT_EQ(get(g, kPoints), "15,10\n89,16\n57,48\n19,70");
}

// A flip only takes effect when the size changes. Setting the same rectangle again leaves the
// points as they are, and the mirroring appears with the resize after it.
TEST_F(GraphicTest, AFlipMirrorsTheNextResize) {
  // The first resize's move already crosses the opposite edge: the copy is made
  // first, then mirrored.
  QBGraphic g;
  ASSERT_EQ(set(g, kStyle, "line"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kPoints, "10,10\n50,30"), QBEvalStatus::kOk);
  g.flipHorizontal();
  g.setRect(g.getRect());
  EXPECT_EQ(get(g, kPoints), "10,10\n50,30");
  QBRectangle r = g.getRect();
  // The width goes up by 1 and back, so that a real resize takes place while the final box equals
  // the first one. The points can then be compared as exact mirror images.
  r.width = static_cast<uint16_t>(r.width + 1);
  g.setRect(r);
  r.width = static_cast<uint16_t>(r.width - 1);
  g.setRect(r);
  EXPECT_EQ(get(g, kPoints), "50,10\n10,30");
  // The second flip adds to the first. The points were already mirrored left to right, so now both
  // coordinates are swapped.
  g.flipVertical();
  r.height = static_cast<uint16_t>(r.height + 20);
  g.setRect(r);
  r.height = static_cast<uint16_t>(r.height - 20);
  g.setRect(r);
  EXPECT_EQ(get(g, kPoints), "50,30\n10,10");
}

// An unfilled shape is hit on its outline and a filled one inside as well. Selecting the rectangle
// makes its inside count too, and that stops mattering once it is filled.
TEST_F(GraphicTest, HitTestsByStyle) {
  auto point = [](int16_t x, int16_t y) { return QBRectangle{x, y, 1, 1}; };
  QBGraphic rectangle;
  rectangle.setRect(QBRectangle{10, 10, 40, 40});
  EXPECT_FALSE(rectangle.hitTest(point(30, 30)));
  EXPECT_TRUE(rectangle.hitTest(point(10, 30)));
  // This area lies wholly inside the outline without touching it, yet it counts as a hit, while a
  // single point in the same place does not.
  EXPECT_TRUE(rectangle.hitTest(QBRectangle{25, 25, 10, 10}));
  EXPECT_FALSE(rectangle.hitTest(point(60, 30)));
  rectangle.select();
  EXPECT_TRUE(rectangle.hitTest(point(30, 30)));
  rectangle.deselect();
  ASSERT_EQ(set(rectangle, kFilled, "true"), QBEvalStatus::kOk);
  EXPECT_TRUE(rectangle.hitTest(point(30, 30)));

  QBGraphic line;
  ASSERT_EQ(set(line, kStyle, "line"), QBEvalStatus::kOk);
  ASSERT_EQ(set(line, kPoints, "10,10\n50,50"), QBEvalStatus::kOk);
  EXPECT_TRUE(line.hitTest(point(30, 30)));
  // The point is inside the line's rectangle but far from the diagonal, so the test must go by the
  // line and not by its box.
  EXPECT_FALSE(line.hitTest(point(40, 12)));

  QBGraphic oval;
  ASSERT_EQ(set(oval, kStyle, "oval"), QBEvalStatus::kOk);
  oval.setRect(QBRectangle{0, 0, 40, 40});
  // The corner of the rectangle lies outside the curve of the oval, so it misses. The centre
  // misses only as long as the oval is unfilled.
  EXPECT_FALSE(oval.hitTest(point(1, 1)));
  EXPECT_FALSE(oval.hitTest(point(20, 20)));
  EXPECT_TRUE(oval.hitTest(point(20, 1)));
  ASSERT_EQ(set(oval, kFilled, "true"), QBEvalStatus::kOk);
  EXPECT_TRUE(oval.hitTest(point(20, 20)));

  QBGraphic polygon;
  ASSERT_EQ(set(polygon, kStyle, "polygon"), QBEvalStatus::kOk);
  ASSERT_EQ(set(polygon, kPoints, "0,0\n40,0\n40,40\n0,40\n0,0"), QBEvalStatus::kOk);
  EXPECT_FALSE(polygon.hitTest(point(20, 20)));
  EXPECT_TRUE(polygon.hitTest(point(40, 20)));
  ASSERT_EQ(set(polygon, kFilled, "true"), QBEvalStatus::kOk);
  EXPECT_TRUE(polygon.hitTest(point(20, 20)));

  QBGraphic hidden;
  hidden.setFlag(false, QB_FLAG_VISIBLE);
  hidden.setRect(QBRectangle{0, 0, 40, 40});
  // The area covers the whole rectangle, so only the cleared visible flag can make this a miss.
  EXPECT_FALSE(hidden.hitTest(QBRectangle{0, 0, 40, 40}));
}

// The graphic uses the optional parts together: markers, a break in the points, arrows, dashes and
// a label. Saving the copy again and comparing the bytes also covers values that are not read one
// by one.
TEST_F(GraphicTest, TheRecordReadsBackByteForByte) {
  QBGraphic g;
  g.setId(12);
  g.setName("arrow");
  for (const auto& [property, value] : std::initializer_list<std::pair<uint16_t, const char*>>{
           {kStyle, "polygon"},
           {kLineSize, "3"},
           {kMarkerPoints, "-2,-2\n2,2"},
           {kPoints, "0,0\n30,0\n\n40,10\n40,40"},
           {kArrowSize, "5"},
           {kStartArrow, "true"},
           {kDashes, "6,3"},
           {kLabel, "A label"},
           {kShowName, "true"}}) {
    ASSERT_EQ(set(g, property, value), QBEvalStatus::kOk) << property;
  }
  const std::string data = written(g);
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(data, copy), QBIOStatus::kNormal);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getType(), QB_TYPE_GRAPHIC);
  EXPECT_EQ(get(*copy, kPoints), "0,0\n30,0\n\n40,10\n40,40");
  EXPECT_EQ(get(*copy, kMarkerPoints), "-2,-2\n2,2");
  EXPECT_EQ(get(*copy, kDashes), "6,3");
  EXPECT_EQ(get(*copy, kLabel), "A label");
  EXPECT_EQ(get(*copy, kArrowSize), "5");
  EXPECT_EQ(written(*copy), data);

  // Every other style, with what its record holds.
  for (const char* style : {"rectangle", "roundrect", "curve", "oval", "regular", "line"}) {
    QBGraphic other;
    ASSERT_EQ(set(other, kStyle, style), QBEvalStatus::kOk);
    ASSERT_EQ(set(other, kAngle, "30"), QBEvalStatus::kOk);
    ASSERT_EQ(set(other, kPolySides, "7"), QBEvalStatus::kOk);
    ASSERT_EQ(set(other, kRoundRadius, "9"), QBEvalStatus::kOk);
    ASSERT_EQ(set(other, kArcAngle, "120"), QBEvalStatus::kOk);
    const std::string bytes = written(other);
    ASSERT_EQ(read(bytes, copy), QBIOStatus::kNormal) << style;
    EXPECT_EQ(written(*copy), bytes) << style;
    EXPECT_EQ(get(*copy, kStyle), style);
  }
}

TEST_F(GraphicTest, OlderRecordForms) {
  // "1.4": a line's arrowSize is 3 whatever was stored.
  std::string line = head(QB_GRAPHIC_LINE | QB_FLAG_VISIBLE, 1).u16(9).u16(2).u16(0).u16(0).u16(10).u16(10).data;
  std::unique_ptr<QBControl> copy;
  ASSERT_EQ(read(line, copy, "1.4"), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kArrowSize), "3");
  ASSERT_EQ(read(line, copy, "2.0"), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kArrowSize), "9");
  // "1.3": a dash list follows the points without the flag.
  const std::string dashed = line + QBRecordBytes().u16(2).u8(4).u8(1).data;
  ASSERT_EQ(read(dashed, copy, "1.3"), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kDashes), "4,1");
  EXPECT_NE(copy->getFlags() & QB_GRAPHIC_DASHES, 0u);
  // In this form the count is present even when there are no dashes, and a count of 0 leaves the
  // graphic solid.
  const std::string undashed = line + QBRecordBytes().u16(0).data;
  ASSERT_EQ(read(undashed, copy, "1.3"), QBIOStatus::kNormal);
  EXPECT_EQ(get(*copy, kDashes), "");
  // A stored polySides outside 3..3499 is clamped.
  for (uint16_t sides : {uint16_t{0}, uint16_t{65535}}) {
    const std::string regular = head(QB_GRAPHIC_REGULAR, 1).u16(sides).data;
    ASSERT_EQ(read(regular, copy), QBIOStatus::kNormal);
    EXPECT_EQ(get(*copy, kPolySides), sides == 0 ? "3" : "3499");
  }
}

// The record is cut after every possible number of bytes from 1 up, so the end falls inside and
// between fields. Each cut must give an error and no control, not a partly filled one.
TEST_F(GraphicTest, DamagedRecordsAreRefused) {
  std::unique_ptr<QBControl> copy;
  const std::string whole = head(QB_GRAPHIC_CURVE, 1).u16(3).u16(2).u16(1).u16(2).u16(3).u16(4).data;
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    EXPECT_EQ(read(whole.substr(0, cut), copy), QBIOStatus::kError) << cut;
    EXPECT_EQ(copy, nullptr);
  }
  // A point count the stream cannot hold is refused before anything is allocated.
  const std::string huge = head(QB_GRAPHIC_LINE, 1).u16(3).u16(65535).u16(1).data;
  EXPECT_EQ(read(huge, copy), QBIOStatus::kError);
  // A rectangle has no fields of its own between lineSize and the dash list. The count of 60000 is
  // therefore read directly, with a single byte behind it.
  const std::string dashes = head(QB_GRAPHIC_RECTANGLE | QB_GRAPHIC_DASHES, 1).u16(60000).u8(1).data;
  EXPECT_EQ(read(dashes, copy), QBIOStatus::kError);
}

// The record is saved before the sweep starts, so only the reading runs while allocations fail. A
// read may fail under it, but one that reports success must have built the complete graphic.
TEST_F(GraphicTest, ReadsUnderEveryAllocationFailure) {
  QBGraphic g;
  ASSERT_EQ(set(g, kStyle, "polygon"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kMarkerPoints, "-2,-2\n2,2"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kPoints, "0,0\n30,0\n40,40"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kDashes, "6,3"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kLabel, "x"), QBEvalStatus::kOk);
  const std::string data = written(g);
  std::unique_ptr<QBControl> copy;
  QBSweepSteps steps;
  steps.work = [&] { return read(data, copy) == QBIOStatus::kNormal; };
  // Saving the copy and comparing bytes catches a part that was silently dropped when its
  // allocation failed.
  steps.checkSuccess = [&](const QBSweepRun& run) {
    ASSERT_NE(copy, nullptr) << "failing from allocation " << run.failFrom;
    EXPECT_EQ(written(*copy), data) << "failing from allocation " << run.failFrom;
  };
  // Drops the control, so that a later run cannot pass on the result of an earlier one.
  steps.undo = [&] { copy.reset(); };
  EXPECT_GT(qb_allocation_sweep("reading a graphic record", steps), 1u);
}

// The caller owns the clone, which is why it goes straight into a unique_ptr. Points, dashes and
// rectangle must match the source.
TEST_F(GraphicTest, ACloneCopiesThePointsButNoCache) {
  QBGraphic g;
  ASSERT_EQ(set(g, kStyle, "line"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kPoints, "0,0\n10,20"), QBEvalStatus::kOk);
  ASSERT_EQ(set(g, kDashes, "2,2"), QBEvalStatus::kOk);
  std::unique_ptr<QBControl> copy(g.clone(false, 0));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(get(*copy, kPoints), "0,0\n10,20");
  EXPECT_EQ(get(*copy, kDashes), "2,2");
  EXPECT_EQ(rect_of(copy->getRect()), rect_of(g.getRect()));
}

// Adds a display for the recording tests, because the number of points a recording may hold
// depends on QBscreen. The grid is off so that the pointer positions are taken as given. TearDown
// puts the globals back, since raster_ is destroyed with the fixture and must not stay behind in
// QBscreen.
class GraphicRecording : public GraphicTest {
 protected:
  void SetUp() override {
    GraphicTest::SetUp();
    ASSERT_TRUE(raster_.open());
    QBscreen = &raster_;
    QBgrid = false;
  }
  void TearDown() override {
    QBscreen = nullptr;
    QBmodifierstate = 0;
    QBgrid = true;
    GraphicTest::TearDown();
  }
  // A graphic of the style as the graphic tool places it: pressed and being created.
  std::unique_ptr<QBGraphic> placed(const char* style) {
    std::unique_ptr<QBGraphic> g(new QBGraphic);
    EXPECT_EQ(set(*g, kStyle, style), QBEvalStatus::kOk);
    g->setRect(QBRectangle{20, 30, 8, 8});
    g->setState(true, QB_CSTATE_PRESSED | QB_CSTATE_CREATING);
    return g;
  }
  QBRasterDisplay raster_;
};

// The second move replaces the end point and adds no third one. The rectangle follows along: 20 to
// 60 and 30 to 50, grown by 1, give 19,29,42,22.
TEST_F(GraphicRecording, ALineFollowsThePointer) {
  std::unique_ptr<QBGraphic> g = placed("line");
  EXPECT_TRUE(g->mouseMove(40, 35));
  EXPECT_NE(g->getState() & QB_GSTATE_RECORDING, 0u);
  EXPECT_TRUE(g->mouseMove(60, 50));
  EXPECT_EQ(get(*g, kPoints), "20,30\n60,50");
  EXPECT_EQ(rect_of(g->getRect()), "19,29,42,22");
  EXPECT_TRUE(g->mouseUp(1));
  EXPECT_EQ(g->getState() & (QB_GSTATE_RECORDING | QB_CSTATE_PRESSED), 0u);
  EXPECT_EQ(get(*g, kPoints), "20,30\n60,50");
}

// The first move is 40 across and 3 down, about 4 degrees, and snaps to 0. The second is 30 across
// and 28 down, about 41 away, and 41 at 45 degrees is 29 each way, so the point lands on 49,59 and
// not under the pointer.
TEST_F(GraphicRecording, ShiftSnapsTheAngle) {
  std::unique_ptr<QBGraphic> g = placed("line");
  QBmodifierstate = 1;
  g->mouseMove(60, 33);
  EXPECT_EQ(get(*g, kPoints), "20,30\n60,30");
  g->mouseMove(50, 58);
  // 16 slices: the nearest step to 43 degrees is 45, at the same distance.
  EXPECT_EQ(get(*g, kPoints), "20,30\n49,59");
}

TEST_F(GraphicRecording, ACurveStopsAtTheDisplaysPoints) {
  std::unique_ptr<QBGraphic> g = placed("curve");
  // A curve takes a point per move. Each position differs from the one before, so the count stops
  // because of the display's limit and not because points repeat.
  for (int i = 0; i < 4000; ++i) g->mouseMove(static_cast<int16_t>(i % 300), static_cast<int16_t>(i / 300));
  EXPECT_EQ(g->getPointCount(), QBRasterDisplay::kMaxPoints);
  g->mouseUp(1);
  EXPECT_EQ(g->getPointCount(), QBRasterDisplay::kMaxPoints);
}

// A move drags the last vertex, and a press fixes it and starts the next one. The third press
// finds the vertex on the starting point 20,30, so it ends the recording and adds nothing.
TEST_F(GraphicRecording, APolygonTakesAVertexPerClickAndClosesOnItsStart) {
  std::unique_ptr<QBGraphic> g = placed("polygon");
  g->mouseMove(60, 30);
  g->mouseUp(1);  // the release after the first press changes nothing
  EXPECT_NE(g->getState() & QB_GSTATE_RECORDING, 0u);
  g->mouseDown(1);
  g->mouseMove(60, 70);
  g->mouseDown(1);
  g->mouseMove(20, 30);
  EXPECT_EQ(get(*g, kPoints), "20,30\n60,30\n60,70\n20,30");
  g->mouseDown(1);
  EXPECT_EQ(g->getState() & QB_GSTATE_RECORDING, 0u);
  EXPECT_EQ(get(*g, kPoints), "20,30\n60,30\n60,70\n20,30");

  // A double click ends it, dropping the vertex its second press added.
  std::unique_ptr<QBGraphic> h = placed("polygon");
  h->mouseMove(60, 30);
  h->mouseDown(1);
  h->mouseMove(60, 70);
  // This press adds a second vertex at 60,70, as a single click would. The double click that
  // follows removes it, which leaves three points.
  h->mouseDown(1);
  h->doubleUp(1);
  EXPECT_EQ(h->getState() & (QB_GSTATE_RECORDING | QB_CSTATE_PRESSED), 0u);
  EXPECT_EQ(get(*h, kPoints), "20,30\n60,30\n60,70");
}

// The moves go to x from 22 and y from 31 up, so no vertex lands on the start at 20,30 and the
// polygon cannot close by itself. Presses past the limit add nothing, and the final double click
// still removes one vertex.
TEST_F(GraphicRecording, FourThousandClicksStopOneShortOfTheDisplaysPoints) {
  std::unique_ptr<QBGraphic> g = placed("polygon");
  g->mouseMove(21, 30);
  for (int i = 0; i < 4000; ++i) {
    g->mouseDown(1);
    g->mouseMove(static_cast<int16_t>(22 + i % 200), static_cast<int16_t>(31 + i / 200));
  }
  EXPECT_EQ(g->getPointCount(), QBRasterDisplay::kMaxPoints - 1);
  g->doubleUp(1);
  EXPECT_EQ(g->getPointCount(), QBRasterDisplay::kMaxPoints - 2);
}

// With room for two points, the press cannot add a third, so the move after it only drags the
// second. The double click must then leave both points, as there is no added vertex to drop.
TEST_F(GraphicRecording, TheHeadlessDisplaysBufferHoldsTwoPoints) {
  // Declared before the graphic, so the display is still alive when the graphic is destroyed.
  QBDisplay headless;
  QBscreen = &headless;
  std::unique_ptr<QBGraphic> g = placed("polygon");
  g->mouseMove(40, 40);
  g->mouseDown(1);
  g->mouseMove(50, 60);
  EXPECT_EQ(g->getPointCount(), 2);
  g->doubleUp(1);
  EXPECT_EQ(g->getPointCount(), 2);
}

}  // namespace
