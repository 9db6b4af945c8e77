/*
 * Checks the rectangle, point list and grid helpers, with most weight on edges, rounding and
 * values that leave 16 bits. Rectangles carry signed 16-bit positions and unsigned 16-bit sizes,
 * so many cases expect a result pinned at a limit instead of wrapped. The RoundRect fixture fills
 * the sine table before the corner points are computed from it. PointList keeps one array across
 * calls to test reuse and resets the allocator's failure state after each test. A separator is a
 * point whose x is QB_POINT_SEPARATOR, and it appears as an empty line in text.
 */
#include "core/graphics/geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/graphics/globals.h"
#include "core/base/memory.h"
#include "core/base/random.h"

namespace {

QBRectangle rect(int16_t x, int16_t y, uint16_t w, uint16_t h) {
  QBRectangle r;
  util_set_rect(r, x, y, w, h);
  return r;
}

// Takes int so that expected values are compared without first being narrowed to the fields' 16
// bits. The label tells apart the many calls within one test.
void expect_rect(const QBRectangle& r, int x, int y, int w, int h, const char* what) {
  EXPECT_EQ(r.x, x) << what;
  EXPECT_EQ(r.y, y) << what;
  EXPECT_EQ(r.width, w) << what;
  EXPECT_EQ(r.height, h) << what;
}

TEST(Rectangle, PointInRectIncludesLeftTopAndExcludesRightBottom) {
  QBRectangle r = rect(10, 20, 5, 4);
  EXPECT_TRUE(util_point_in_rect(r, 10, 20));
  // The last column inside is 10 + 5 - 1 = 14 and the last row is 20 + 4 - 1 = 23.
  EXPECT_TRUE(util_point_in_rect(r, 14, 23));
  EXPECT_FALSE(util_point_in_rect(r, 15, 21));
  EXPECT_FALSE(util_point_in_rect(r, 11, 24));
  EXPECT_FALSE(util_point_in_rect(r, 9, 21));
  EXPECT_FALSE(util_point_in_rect(rect(0, 0, 0, 0), 0, 0));
  // The right edge past 32767 is still reached.
  EXPECT_TRUE(util_point_in_rect(rect(32760, 0, 100, 1), 32767, 0));
}

TEST(Rectangle, RectInRectCountsSharedEdgesAsInside) {
  QBRectangle outer = rect(0, 0, 100, 50);
  EXPECT_TRUE(util_rect_in_rect(outer, outer));
  // 90 + 10 equals the outer right edge of 100 and counts as inside; starting at 91 reaches 101
  // and does not.
  EXPECT_TRUE(util_rect_in_rect(rect(90, 40, 10, 10), outer));
  EXPECT_FALSE(util_rect_in_rect(rect(91, 40, 10, 10), outer));
  EXPECT_FALSE(util_rect_in_rect(rect(-1, 0, 10, 10), outer));
  EXPECT_FALSE(util_rect_in_rect(outer, rect(0, 0, 100, 49)));
}

TEST(Rectangle, FromPoints) {
  // Both points are covered, so a side is the distance plus one: 20 - 10 + 1 = 11. The whole plane
  // would need 65536 and pins at 65535.
  expect_rect(util_rect_from_points(10, 10, 10, 10), 10, 10, 1, 1, "same point");
  expect_rect(util_rect_from_points(20, 5, 10, 15), 10, 5, 11, 11, "swapped corners");
  expect_rect(util_rect_from_points(-32768, -32768, 32767, 32767), -32768, -32768, 65535, 65535,
              "whole plane saturates");
}

TEST(Rectangle, CenterRoundsTowardMinusInfinity) {
  // Only the size of the second rectangle matters; its position is replaced. Here (5 - 10) / 2 =
  // -2.5 becomes -3, where truncation would give -2. Below, 10 + 3.5 becomes 13 and 20 + 2.5
  // becomes 22.
  expect_rect(util_center_rect(rect(0, 0, 5, 5), rect(7, 7, 10, 10)), -3, -3, 10, 10, "larger");
  expect_rect(util_center_rect(rect(10, 20, 11, 8), rect(0, 0, 4, 3)), 13, 22, 4, 3, "smaller");
}

TEST(Rectangle, ConstrainMovesIntoTheAreaAndLeftTopWin) {
  struct Case {
    QBRectangle r;
    int x, y;
  } cases[] = {
      {rect(95, 45, 10, 10), 90, 40},    // past right and bottom
      {rect(-5, -5, 10, 10), 0, 0},      // before left and top
      {rect(20, 20, 10, 10), 20, 20},    // already inside
      {rect(50, 0, 200, 80), 0, 0},      // larger than the area
  };
  for (const Case& c : cases) {
    // Only the position may change, so the expected size is the input's own. For the oversized
    // case, meeting the right edge would need x = 100 - 200 = -100, and the left edge then brings
    // it to 0.
    QBRectangle out = util_constrain_rect(c.r, 0, 0, 100, 50);
    expect_rect(out, c.x, c.y, c.r.width, c.r.height, "constrain");
  }
}

TEST(Rectangle, ClipToArea) {
  struct Case {
    QBRectangle r;
    int x, y, w, h;
    const char* what;
  } cases[] = {
      {rect(10, 10, 20, 20), 10, 10, 20, 20, "inside"},
      {rect(-10, -5, 30, 15), 0, 0, 20, 10, "over left and top"},
      {rect(90, 40, 30, 30), 90, 40, 10, 10, "over right and bottom"},
      {rect(-10, -10, 200, 200), 0, 0, 100, 50, "covers the area"},
      {rect(-30, 10, 20, 5), 0, 10, 0, 5, "wholly left"},
      {rect(-30, 10, 30, 5), 0, 10, 0, 5, "ends at the left edge"},
      {rect(120, 10, 5, 5), 120, 10, 0, 5, "wholly right"},
      {rect(100, 10, 5, 5), 100, 10, 0, 5, "starts at the right edge"},
  };
  // Each axis is clipped by itself. The case at x -30 with width 20 ends at -10, so it becomes x 0
  // with width 0 while its height stays 5. Past the right edge the position is kept and only the
  // width drops to 0.
  for (const Case& c : cases) expect_rect(util_clip_rect(c.r, 0, 0, 100, 50), c.x, c.y, c.w, c.h, c.what);
}

TEST(Rectangle, IntersectAndUnion) {
  QBRectangle a = rect(0, 0, 10, 10), b = rect(5, 5, 10, 10);
  expect_rect(util_intersect_rects(a, b), 5, 5, 5, 5, "overlap");
  expect_rect(util_union_rects(a, b), 0, 0, 15, 15, "union");
  // The position is the larger left and top even when nothing overlaps, and a negative size
  // becomes 0. In the touching case below only the width is 0, since the rows still overlap by 5.
  expect_rect(util_intersect_rects(a, rect(20, 30, 5, 5)), 20, 30, 0, 0, "disjoint");
  expect_rect(util_intersect_rects(a, rect(10, 0, 5, 5)), 10, 0, 0, 5, "touching");
  expect_rect(util_intersect_rects(a, rect(2, 3, 4, 5)), 2, 3, 4, 5, "contained");
  // An empty rectangle still counts with its position.
  expect_rect(util_union_rects(a, rect(30, 40, 0, 0)), 0, 0, 30, 40, "empty counts");
  // A union wider than 65535 pins at the limit instead of wrapping to a small width.
  expect_rect(util_union_rects(rect(-32768, 0, 10, 1), rect(32760, 0, 100, 1)), -32768, 0, 65535,
              1, "saturated");
}

TEST(Rectangle, SubtractBand) {
  QBRectangle a = rect(0, 10, 100, 50);
  // The band spans the full width of a and ends at y 20, so a keeps rows 20 to 60, which is a
  // height of 40.
  expect_rect(util_subtract_rect(a, rect(0, 0, 100, 20)), 0, 20, 100, 40, "band over the top");
  expect_rect(util_subtract_rect(a, rect(0, 40, 100, 30)), 0, 10, 100, 30, "band over the bottom");
  QBRectangle c = rect(10, 0, 100, 50);
  expect_rect(util_subtract_rect(c, rect(0, 0, 30, 50)), 30, 0, 80, 50, "band on the left");
  expect_rect(util_subtract_rect(c, rect(70, 0, 60, 50)), 10, 0, 60, 50, "band on the right");
  // Starting at x 1, the second rectangle leaves the first column of a uncovered. The remainder is
  // then no single rectangle, and a comes back whole.
  expect_rect(util_subtract_rect(a, rect(1, 0, 100, 20)), 0, 10, 100, 50, "not a band");
  // A band that covers all of a leaves nothing rather than a wrapped height.
  expect_rect(util_subtract_rect(a, rect(0, 0, 100, 100)), 0, 100, 100, 0, "covered");
}

TEST(Rectangle, InsetAndScale) {
  // Both sides lose the inset: 4 - 6 would be negative and becomes 0, while 10 - 6 leaves 4. The
  // position still moves by the full 3.
  expect_rect(util_inset_rect(rect(0, 0, 4, 10), 3), 3, 3, 0, 4, "inset 3");
  expect_rect(util_inset_rect(rect(0, 0, 4, 10), -2), -2, -2, 8, 14, "inset -2");
  expect_rect(util_inset_rect(rect(0, 0, 65535, 10), -1), -1, -1, 65535, 12, "grows to the limit");
  expect_rect(util_scale_rect(rect(10, -7, 21, 4), 2), 20, -14, 42, 8, "times 2");
  // A negative factor divides by its magnitude: 21 / 2 gives 10, and -7 / 2 gives -3 because the
  // division truncates toward zero.
  expect_rect(util_scale_rect(rect(10, -7, 21, 4), -2), 5, -3, 10, 2, "halved, truncating");
  expect_rect(util_scale_rect(rect(100, 0, 1000, 0), 0), 0, 0, 0, 0, "times 0");
  expect_rect(util_scale_rect(rect(20000, -20000, 40000, 1), 2), 32767, -32768, 65535, 2,
              "saturates");
  // The magnitude 32768 does not fit a signed 16-bit value, so negating the factor at that width
  // would go wrong.
  expect_rect(util_scale_rect(rect(-32768, 0, 65535, 0), -32768), -1, 0, 1, 0,
              "divided by 32768");
}

TEST(Points, OnPolyline) {
  const QBPoint line[] = {{0, 0}, {100, 0}, {100, 100}, {0, 0}};
  // A point hits when its squared distance is below the squared tolerance plus 2. Here 4 is below
  // 4 + 2.
  EXPECT_TRUE(util_point_on_polyline(line, 4, 50, 2, 2));
  EXPECT_FALSE(util_point_on_polyline(line, 4, 50, 3, 2));  // 9 is not below 4 + 2
  EXPECT_TRUE(util_point_on_polyline(line, 4, 101, 50, 1));
  // Past the end of a segment the distance to the end point counts: 3 and 3 give 18, which is
  // below 25 + 2.
  EXPECT_TRUE(util_point_on_polyline(line, 4, 103, -3, 5));  // beyond the corner: nearest end
  EXPECT_FALSE(util_point_on_polyline(line, 4, 105, -3, 5));  // 34 is not below 25 + 2
  EXPECT_TRUE(util_point_on_polyline(line, 4, 40, 42, 2));   // slanted segment
  EXPECT_FALSE(util_point_on_polyline(line, 4, 40, 48, 2));
  EXPECT_FALSE(util_point_on_polyline(line, 1, 0, 0, 10));    // one point is no segment
  // A slanted segment whose perpendicular foot falls past its end.
  const QBPoint slant[] = {{0, 0}, {10, 20}};
  // The nearest point is the end (10, 20), at a squared distance of 4 + 1 = 5, below 4 + 2.
  EXPECT_TRUE(util_point_on_polyline(slant, 2, 12, 21, 2));
  EXPECT_FALSE(util_point_on_polyline(slant, 2, -3, -3, 2));
  // Far points must not look near through wrapped differences.
  const QBPoint far[] = {{-32000, 0}, {-32000, 10}};
  // The gap is 64000, and its square, 4096000000, does not fit a signed 32-bit integer.
  EXPECT_FALSE(util_point_on_polyline(far, 2, 32000, 5, 4));
}

TEST(Points, InPolygonEvenOdd) {
  const QBPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_TRUE(util_point_in_polygon(square, 5, 5, 5));
  EXPECT_FALSE(util_point_in_polygon(square, 5, 15, 5));
  EXPECT_FALSE(util_point_in_polygon(square, 5, -5, 5));
  EXPECT_FALSE(util_point_in_polygon(square, 5, 5, 15));
  // Without its closing point a triangle misses the edge from the last point back.
  const QBPoint closed[] = {{20, 0}, {0, 10}, {20, 20}, {20, 0}};
  const QBPoint open[] = {{20, 0}, {0, 10}, {20, 20}};
  // The edge at x 20 exists only in the closed list. The function adds no closing edge, so callers
  // have to repeat the first point at the end.
  EXPECT_TRUE(util_point_in_polygon(closed, 4, 15, 10));
  EXPECT_FALSE(util_point_in_polygon(open, 3, 15, 10));
  // Coordinates far apart do not overflow the crossing arithmetic.
  const QBPoint big[] = {{-32767, -32767}, {32767, -32767}, {32767, 32767}, {-32767, 32767},
                         {-32767, -32767}};
  // The sides are 65534 long, so a product of two differences can reach 4294705156, beyond the
  // signed 32-bit range.
  EXPECT_TRUE(util_point_in_polygon(big, 5, -32000, 32000));
  EXPECT_TRUE(util_point_in_polygon(big, 5, 32000, -32000));
}

TEST(Points, InPolygonLeavesThePointsAlone) {
  QBPoint pts[] = {{0, 0}, {10, 0}, {QB_POINT_SEPARATOR, 3}, {10, 10}, {0, 0}};
  // The result is ignored; what counts is that the array, separator included, comes back
  // unaltered.
  util_point_in_polygon(pts, 5, 5, 5);
  EXPECT_EQ(pts[1].x, 10);
  EXPECT_EQ(pts[2].x, QB_POINT_SEPARATOR);
  EXPECT_EQ(pts[2].y, 3);
}

TEST(Points, TranslateSkipsSeparatorsAndNeverMakesOne) {
  QBPoint pts[] = {{1, 2}, {QB_POINT_SEPARATOR, 7}, {-32760, 32760}};
  util_translate_points(pts, 3, -10, 10);
  EXPECT_EQ(pts[0].x, -9);
  EXPECT_EQ(pts[0].y, 12);
  EXPECT_EQ(pts[1].x, QB_POINT_SEPARATOR);
  EXPECT_EQ(pts[1].y, 7);
  // -32760 - 10 is -32770, which pins at -32767. One lower would be the separator value and would
  // break the list in two.
  EXPECT_EQ(pts[2].x, -32767);
  EXPECT_EQ(pts[2].y, 32767);
}

// The corner points are scaled from the sine table, so it is filled before each test. points_
// starts null, may be reused by later calls in a test, and is freed once at the end.
class RoundRect : public ::testing::Test {
 protected:
  void SetUp() override { util_fill_sine_table(); }
  void TearDown() override { engine_delete(points_); }
  QBPoint* points_ = nullptr;
  uint16_t count_ = 0;
};

TEST_F(RoundRect, SineTable) {
  EXPECT_EQ(QBsinetable[0][0], 0);
  EXPECT_EQ(QBsinetable[0][1], 0);
  // Rows are 9 degrees apart, so row 5 is 45 degrees. The first column is the sine times 32767,
  // truncated; the second is 32767 minus the truncated cosine, here 32767 - 23169 = 9598.
  EXPECT_EQ(QBsinetable[5][0], 23169);  // sin 45 degrees
  EXPECT_EQ(QBsinetable[5][1], 9598);
  EXPECT_EQ(QBsinetable[9][0], 32363);
  EXPECT_EQ(QBsinetable[9][1], 27642);
}

TEST_F(RoundRect, RadiusZeroPutsEveryPointOnACorner) {
  ASSERT_TRUE(util_roundrect_points(points_, count_, rect(0, 0, 100, 50), 0));
  // Four corners of ten points each, plus a repeat of the first point to close the outline.
  ASSERT_EQ(count_, 41);
  for (int i = 0; i < 41; ++i) {
    // Points run clockwise from the top right corner: 0 to 9 there, 10 to 19 bottom right, 20 to
    // 29 bottom left, 30 to 39 top left, and 40 back at the start. The far edges are the last
    // pixels, 99 and 49.
    int cx = (i < 20 || i == 40) ? 99 : 0;
    int cy = (i >= 10 && i < 30) ? 49 : 0;
    EXPECT_EQ(points_[i].x, cx) << i;
    EXPECT_EQ(points_[i].y, cy) << i;
  }
}

TEST_F(RoundRect, LargeRadiusIsLimitedByHalfTheSides) {
  ASSERT_TRUE(util_roundrect_points(points_, count_, rect(0, 0, 100, 50), 200));
  // rx 49 and ry 24: the top edge starts at R - rx, the right side reaches down by
  // ry x C(9) / 32767.
  EXPECT_EQ(points_[0].x, 99 - 49);
  EXPECT_EQ(points_[0].y, 0);
  // This is 50 + 48 = 98, one short of the right edge, because the last step of a corner is 81
  // degrees and not 90.
  EXPECT_EQ(points_[9].x, 99 - 49 + 49 * 32363 / 32767);
  EXPECT_EQ(points_[9].y, 24 * 27642 / 32767);
  EXPECT_EQ(points_[19].x, 50);
  EXPECT_EQ(points_[19].y, 49);
  EXPECT_EQ(points_[20].x, 49);
  EXPECT_EQ(points_[39].y, 0);
  EXPECT_EQ(points_[40].x, points_[0].x);
  EXPECT_EQ(points_[40].y, points_[0].y);
}

TEST_F(RoundRect, ReusesAnArrayOfFortyOnePoints) {
  ASSERT_TRUE(util_roundrect_points(points_, count_, rect(0, 0, 10, 10), 2));
  QBPoint* first = points_;
  // With every allocation failing, the next call can succeed only by writing into the array it was
  // given.
  engine_fail_next_allocations(10);
  EXPECT_TRUE(util_roundrect_points(points_, count_, rect(5, 5, 20, 20), 4));
  engine_fail_next_allocations(0);
  EXPECT_EQ(points_, first);
  // Point 20 begins the bottom left corner, on the bottom row 5 + 20 - 1 = 24.
  EXPECT_EQ(points_[20].y, 24);
}

TEST_F(RoundRect, EmptyRectangleHasNoCorners) {
  ASSERT_TRUE(util_roundrect_points(points_, count_, rect(10, 10, 0, 0), 5));
  // With size 0 the far edge is 10 + 0 - 1 = 9, one before the near edge, so both values are
  // allowed.
  for (int i = 0; i < 41; ++i) {
    EXPECT_TRUE(points_[i].x == 9 || points_[i].x == 10) << i;
    EXPECT_TRUE(points_[i].y == 9 || points_[i].y == 10) << i;
  }
}

// A point list as text: "x,y" per point, "" per separator.
std::vector<std::string> describe(const QBPoint* points, uint16_t count) {
  std::vector<std::string> out;
  for (uint16_t i = 0; i < count; ++i)
    out.push_back(points[i].x == QB_POINT_SEPARATOR
                      ? std::string()
                      : std::to_string(points[i].x) + "," + std::to_string(points[i].y));
  return out;
}

class PointList : public ::testing::Test {
 protected:
  void TearDown() override {
    engine_delete(points_);
    // Failures are switched off before the reserves are refilled, or the refill would fail too.
    engine_fail_next_allocations(0);
    engine_restore_reserves();
    QBexecerrors.clear();
  }
  // Hands over the array of the previous call, so that successive parses in one test exercise its
  // reuse and release.
  bool parse(const std::string& text) {
    return util_parse_points(points_, count_, QBString(text.data(), static_cast<uint32_t>(text.size())));
  }
  std::vector<std::string> got() const { return describe(points_, count_); }
  QBPoint* points_ = nullptr;
  uint16_t count_ = 0;
};

TEST_F(PointList, ParseCases) {
  using Lines = std::vector<std::string>;
  // False does not mean that the list was dropped: it is returned when a separator was stored, and
  // the points around it are kept. Several empty lines in a row give one separator, and a number
  // without a partner, such as "5", gives one as well. Fractions are cut off, so "-3.5,4" reads as
  // -3,4.
  struct Case {
    const char* text;
    bool ok;
    Lines points;
  } cases[] = {
      {"", true, {}},
      {"1,2\n3,4", true, {"1,2", "3,4"}},
      {"1,2\n\n3,4", false, {"1,2", "", "3,4"}},
      {"a", false, {""}},
      {"1,2\n", true, {"1,2"}},
      {"  -5 , +6\r\n7 8", true, {"-5,6", "7,8"}},
      {"10.7,20.2\n-3.5,4", true, {"10,20", "-3,4"}},
      {"1,2\nx\n3,4", true, {"1,2", "3,4"}},  // stray text between numbers is passed over
      {"5", false, {""}},
      {"1,2,3,4", true, {"1,2", "3,4"}},
      {"1,2\n\n\n\n3,4", false, {"1,2", "", "3,4"}},
      {"40000,1", false, {""}},          // outside 16 bits
      {"-32768,1\n1,1", false, {"", "1,1"}},  // would read as the separator
      {"1,-32768", true, {"1,-32768"}},
      {"9999999999,1", false, {"", "9,1"}},  // the scan stops at the overflowing digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(c.text), c.ok) << c.text;
    EXPECT_EQ(got(), c.points) << c.text;
  }
}

TEST_F(PointList, ParseReusesAndReplacesTheOldPoints) {
  ASSERT_TRUE(parse("1,1\n2,2\n3,3\n4,4"));
  ASSERT_TRUE(parse("9,9"));
  EXPECT_EQ(got(), (std::vector<std::string>{"9,9"}));
  ASSERT_TRUE(parse(""));
  EXPECT_EQ(count_, 0);
  // Empty text releases the array instead of keeping it with a count of 0.
  EXPECT_EQ(points_, nullptr);
}

TEST_F(PointList, ParseStopsAtSixtyFiveThousandFiveHundredThirtyFivePoints) {
  std::string text;
  // One point more than a 16-bit count can hold; counting it would wrap to 0.
  for (int i = 0; i < 65536; ++i) text += "1,2\n";
  EXPECT_FALSE(parse(text));
  EXPECT_EQ(count_, 65535);
  EXPECT_EQ(points_[65534].y, 2);
}

TEST_F(PointList, ParseKeepsThePointsReadWhenMemoryRunsOut) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += std::to_string(i) + ",0\n";
  engine_restore_reserves();
  // Without this array the first allocation of the next parse would fail and no point could be
  // kept.
  ASSERT_TRUE(parse("1,1"));  // an array of some capacity exists
  engine_fail_next_allocations(10);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(parse(text));
  testing::internal::GetCapturedStderr();
  engine_fail_next_allocations(0);
  ASSERT_GT(count_, 0);
  // Fewer than 100 shows that the list really had to grow and could not. The loop then checks that
  // the points kept are the first ones, in order.
  ASSERT_LT(count_, 100);
  for (uint16_t i = 0; i < count_; ++i) EXPECT_EQ(points_[i].x, i);
}

TEST_F(PointList, FormatWritesOneLinePerPointAndEmptyLinesForSeparators) {
  QBExecPoint ep;
  const QBPoint pts[] = {{1, 2}, {QB_POINT_SEPARATOR, 0}, {3, 4}};
  ASSERT_TRUE(util_format_points(pts, 3, ep));
  EXPECT_EQ(std::string(ep.text, ep.length), "1,2\n\n3,4");
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);

  // -32767 is the lowest x that is not the separator, while y may go down to -32768.
  const QBPoint extremes[] = {{-32767, -32768}, {32767, 0}};
  ASSERT_TRUE(util_format_points(extremes, 2, ep));
  EXPECT_EQ(std::string(ep.text, ep.length), "-32767,-32768\n32767,0");

  ASSERT_TRUE(util_format_points(nullptr, 0, ep));
  EXPECT_EQ(ep.length, 0u);
}

TEST_F(PointList, FormatThenParseRoundTrips) {
  std::vector<QBPoint> pts;
  // Separators stand alone, at i = 3, 10, 17 and so on, and never at either end. Neighbouring ones
  // would merge into one when read back, and the lists would differ.
  for (int i = 0; i < 5000; ++i)
    pts.push_back(i % 7 == 3 ? QBPoint{QB_POINT_SEPARATOR, 0}
                             : QBPoint{static_cast<int16_t>(i * 13 - 32000),
                                       static_cast<int16_t>(32000 - i * 11)});
  QBExecPoint ep;
  ASSERT_TRUE(util_format_points(pts.data(), static_cast<uint16_t>(pts.size()), ep));
  EXPECT_FALSE(util_parse_points(points_, count_, ep.getString()));  // separators clear it
  // Compared as text because a separator's y is not written out and cannot come back.
  EXPECT_EQ(got(), describe(pts.data(), static_cast<uint16_t>(pts.size())));
}

TEST(Grid, SnapTruncatesTowardZero) {
  QBgrid = true;
  QBgridsize = 4;
  struct Case {
    int16_t in, out;
  } cases[] = {{5, 4}, {6, 8}, {-5, 0}, {-7, -4}, {0, 0}, {32767, 32767}};
  // The results match adding half the grid and dividing with truncation: 6 + 2 = 8 gives 8, 5 + 2
  // = 7 gives 4, and -5 + 2 = -3 gives 0. For 32767 the nearest multiple is 32768, which does not
  // fit and pins at 32767.
  for (const Case& c : cases) {
    int16_t v = c.in;
    util_snap_to_grid(v);
    EXPECT_EQ(v, c.out) << c.in;
  }
  QBgridsize = 0;  // a zero grid snaps nothing rather than dividing by zero
  int16_t v = 13;
  util_snap_to_grid(v);
  EXPECT_EQ(v, 13);
  // A usable size is needed again, or the next check would pass because of the zero size and not
  // because the grid is off. With the grid on, 13 would become 12.
  QBgridsize = 4;
  QBgrid = false;
  util_snap_to_grid(v);
  EXPECT_EQ(v, 13);
  QBgrid = true;
}

}  // namespace
