/*
 * Checks geometry_string_parse, which reads an optional "=", a size and a pair of offsets into a
 * rectangle. Parts absent from the text keep the rectangle's former values, and a text that fails
 * anywhere changes nothing, even if its beginning was valid. Each case therefore begins with known
 * values and compares all four fields afterwards.
 */
#include "core/graphics/geometry_string.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct GeometryCase {
  const char* text;
  bool ok;
  int16_t x, y;
  uint16_t width, height;
};

// A minus offset counts from the far edge and uses the new size: "=100x50+10-20" gives y = 768 -
// 20 - 50 = 698. With no size in the text the old one serves, so "-10-20" gives x = 1024 - 10 - 30
// = 984.
TEST(GeometryString, Table) {
  // Every case starts from the rectangle 1, 2, 30 x 40 on a 1024 x 768 screen.
  const GeometryCase cases[] = {
      {"=100x50+10-20", true, 10, 698, 100, 50},
      {"100x50+10-20", true, 10, 698, 100, 50},
      {"+10+20", true, 10, 20, 30, 40},
      {"-10-20", true, 1024 - 10 - 30, 768 - 20 - 40, 30, 40},
      {"100x50", true, 1, 2, 100, 50},
      {"100X50", true, 1, 2, 100, 50},
      {"100", true, 1, 2, 100, 40},
      {"x50", true, 1, 2, 30, 50},
      {"100+5", true, 5, 2, 100, 40},
      {"+-10+-20", true, -10, -20, 30, 40},  // an offset may carry its own sign
      {"--10+0", true, 1024 + 10 - 30, 0, 30, 40},
      {"-0-0", true, 1024 - 30, 768 - 40, 30, 40},
      {"", true, 1, 2, 30, 40},
      {"=", true, 1, 2, 30, 40},
      {"100x", false, 1, 2, 30, 40},
      {"x", false, 1, 2, 30, 40},
      {"+", false, 1, 2, 30, 40},
      {"+10+", false, 1, 2, 30, 40},
      {"+10-", false, 1, 2, 30, 40},
      {"100x50junk", false, 1, 2, 30, 40},
      {"100x50+10+20 ", false, 1, 2, 30, 40},
      {"+10+20+30", false, 1, 2, 30, 40},
      {" 100x50", false, 1, 2, 30, 40},
      {"==100", false, 1, 2, 30, 40},
      {"abc", false, 1, 2, 30, 40},
      {"100x50x60", false, 1, 2, 30, 40},
      {"x-5", false, 1, 2, 30, 40},        // a size is never negative
      {"70000x10", false, 1, 2, 30, 40},   // nor past 16 bits
      {"65535x65535", true, 1, 2, 65535, 65535},
      {"+32767+0", true, 32767, 0, 30, 40},
      {"+32768+0", false, 1, 2, 30, 40},   // an edge past 16 bits
      {"-40000+0", false, 1, 2, 30, 40},
      {"+99999999999999999999+0", false, 1, 2, 30, 40},
  };
  for (const GeometryCase& c : cases) {
    // A fresh rectangle per case keeps one result from leaking into the next.
    QBRectangle rect;
    rect.x = 1;
    rect.y = 2;
    rect.width = 30;
    rect.height = 40;
    EXPECT_EQ(geometry_string_parse(QBString::fromCString(c.text), rect, 1024, 768), c.ok) << c.text;
    EXPECT_EQ(rect.x, c.x) << c.text;
    EXPECT_EQ(rect.y, c.y) << c.text;
    EXPECT_EQ(rect.width, c.width) << c.text;
    EXPECT_EQ(rect.height, c.height) << c.text;
  }
}

TEST(GeometryString, ReadsOnlyTheGivenLength) {
  const char text[] = "100x50+10+20";
  QBRectangle rect;
  // Six bytes end just before the "+", leaving "100x50", so x stays at 0.
  EXPECT_TRUE(geometry_string_parse(QBString(text, 6), rect, 1024, 768));
  EXPECT_EQ(rect.width, 100);
  EXPECT_EQ(rect.height, 50);
  EXPECT_EQ(rect.x, 0);
  QBRectangle held;
  EXPECT_FALSE(geometry_string_parse(QBString(text, 7), held, 1024, 768));  // a lone "+"
  // Empty text is valid and asks for no change.
  EXPECT_TRUE(geometry_string_parse(QBString(), held, 1024, 768));
}

}  // namespace
