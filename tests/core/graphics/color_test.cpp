/*
 * Runs the colour text parsers and writers against expected components, names and flags. Most
 * parsing cases go through parse, which presets a colour, calls color_parse and copies the
 * returned name before freeing it; expect_cases then compares the outcome with a table row.
 * Components are 16 bits wide, so an 8-bit value n is written as n * 257, which takes 255 to
 * 65535. Later tests call the name search, the list parser and the text writers directly, and free
 * the returned text with engine_delete.
 */
#include "core/graphics/color.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"

namespace {

// Passes the size explicitly instead of relying on a terminator, so a NUL inside the text still
// reaches the parser.
QBString view_of(const std::string& text) {
  return QBString(text.data(), static_cast<uint32_t>(text.size()));
}

struct Parsed {
  bool ok;
  QBColor color;
  std::string name;
  bool has_name;
};

// Parses into a colour whose components start at 1, 2, 3, so that an untouched
// colour can be told from a parsed one.
Parsed parse(const std::string& text) {
  Parsed result{};
  result.color.red = 1;
  result.color.green = 2;
  result.color.blue = 3;
  char* name = nullptr;
  result.ok = color_parse(view_of(text), result.color, name);
  result.has_name = name != nullptr;
  if (name != nullptr) result.name = name;
  // Also runs with a null name, which is what number forms such as "255,0,0" leave behind.
  engine_delete(name);
  return result;
}

struct ColorCase {
  const char* text;
  bool ok;
  uint16_t red, green, blue;
};

void expect_cases(const std::vector<ColorCase>& cases) {
  for (const ColorCase& c : cases) {
    // The text becomes a std::string here and ends at its first NUL, so cases with a NUL inside
    // cannot be table rows.
    Parsed p = parse(c.text);
    EXPECT_EQ(p.ok, c.ok) << '"' << c.text << '"';
    EXPECT_EQ(p.color.red, c.red) << '"' << c.text << '"';
    EXPECT_EQ(p.color.green, c.green) << '"' << c.text << '"';
    EXPECT_EQ(p.color.blue, c.blue) << '"' << c.text << '"';
    // A failed parse has to leave flags at 0 while the components keep 1, 2, 3; success sets every
    // flag.
    EXPECT_EQ(p.color.flags, c.ok ? QB_COLOR_ALL : 0) << '"' << c.text << '"';
  }
}

TEST(Color, ThreeNumbers) {
  expect_cases({
      {"255,0,0", true, 65535, 0, 0},
      {"0,128,255", true, 0, 128 * 257, 65535},
      {" 10 , 20 , 30 ", true, 10 * 257, 20 * 257, 30 * 257},
      {"300,-5,0", true, 65535, 0, 0},  // components are clamped, not wrapped
      {"1,2", false, 1, 2, 3},          // two numbers without a third
      {"1,2,3,4", false, 1, 2, 3},
      {"1,2,x", false, 1, 2, 3},
      {"1,x,3", false, 1, 2, 3},
      {"", false, 1, 2, 3},
  });
}

TEST(Color, PaletteIndex) {
  // Blue falls fastest, in steps of 51: entry 2 has blue 204, entry 6 has blue 0, and entry 7
  // lowers green to 204 with blue back at 255. Six levels per component give 216 colours; black is
  // held back for entry 256, so the cube ends at 215. Ramps of ten follow from 216, 226, 236 and
  // 246 for red, green, blue and gray, each running from 238 down to 17.
  expect_cases({
      {"1", true, 65535, 65535, 65535},
      {"0", true, 65535, 65535, 65535},   // below 1 is entry 1, white
      {"-7", true, 65535, 65535, 65535},
      {"2", true, 65535, 65535, 204 * 257},
      {"6", true, 65535, 65535, 0},
      {"7", true, 65535, 204 * 257, 65535},
      {"215", true, 0, 0, 51 * 257},      // the cube ends before black
      {"216", true, 238 * 257, 0, 0},
      {"225", true, 17 * 257, 0, 0},
      {"226", true, 0, 238 * 257, 0},
      {"236", true, 0, 0, 238 * 257},
      {"246", true, 238 * 257, 238 * 257, 238 * 257},
      {"255", true, 17 * 257, 17 * 257, 17 * 257},
      {"256", true, 0, 0, 0},
      {"300", true, 0, 0, 0},             // above 256 is entry 256, black
  });
}

TEST(Color, HexadecimalForms) {
  // Short components are filled by repeating their digits: a becomes 0xAAAA, 12 becomes 0x1212 and
  // 123 becomes 0x1231. Four digits per component are taken as they are. Digit counts other than
  // 3, 6, 9 and 12 fail here.
  expect_cases({
      {"#abc", true, 0xAAAA, 0xBBBB, 0xCCCC},
      {"#FFF", true, 0xFFFF, 0xFFFF, 0xFFFF},
      {"#fff", true, 0xFFFF, 0xFFFF, 0xFFFF},
      {"#12AB3c", true, 0x1212, 0xABAB, 0x3C3C},
      {"#123456789", true, 0x1231, 0x4564, 0x7897},
      {"#0123456789ab", true, 0x0123, 0x4567, 0x89AB},
      {"#12345", false, 1, 2, 3},
      {"#", false, 1, 2, 3},
      {"#abcd", false, 1, 2, 3},
      {"#abg", false, 1, 2, 3},
      {"# ab", false, 1, 2, 3},
  });
}

TEST(Color, NamesIgnoreCaseAndWhiteSpace) {
  expect_cases({
      {"Alice Blue", true, 239 * 257, 247 * 257, 255 * 257},
      {"aliceblue", true, 239 * 257, 247 * 257, 255 * 257},
      {"ALICEBLUE", true, 239 * 257, 247 * 257, 255 * 257},
      {" alice\tblue ", true, 239 * 257, 247 * 257, 255 * 257},
      {"yellow green", true, 154 * 257, 205 * 257, 50 * 257},
      {"Gray54", true, 128 * 257, 125 * 257, 124 * 257},
      {"DarkSeaGreen1", true, 193 * 257, 255 * 257, 193 * 257},
      {"antiquewhite1", true, 254 * 257, 237 * 257, 214 * 257},
      {"black", true, 0, 0, 0},
      {"red", true, 65535, 0, 0},
      {"Transparent", true, 0, 0, 0},
      {"aliceblu", false, 1, 2, 3},
      {"aliceblues", false, 1, 2, 3},
      {"zzz", false, 1, 2, 3},
  });
  // A NUL byte is part of the text, and no name holds one.
  EXPECT_FALSE(parse(std::string("re\0d", 4)).ok);
  // The length of 4 counts the trailing NUL, so the text is not equal to "red".
  EXPECT_FALSE(parse(std::string("red\0", 4)).ok);
}

TEST(Color, NameKeepsTheTextOnlyForNamedColours) {
  Parsed named = parse("Alice Blue");
  EXPECT_TRUE(named.has_name);
  EXPECT_EQ(named.name, "Alice Blue");
  // Hexadecimal text is kept like a name, unlike component lists and palette indexes.
  Parsed hex = parse("#abc");
  EXPECT_EQ(hex.name, "#abc");
  EXPECT_FALSE(parse("255,0,0").has_name);
  EXPECT_FALSE(parse("5").has_name);

  // color_parse takes over the name passed in, so the old text must come from the engine's
  // allocator. The 4 bytes include the terminator.
  char* name = static_cast<char*>(engine_malloc(4));
  memcpy(name, "old", 4);
  QBColor color;
  EXPECT_FALSE(color_parse("nothing"_qb, color, name));
  EXPECT_EQ(name, nullptr);  // the old name went in every case
}

TEST(Color, NameCopyFailureLeavesTheColour) {
  engine_restore_reserves();
  QBColor color;
  color.red = 9;
  char* name = nullptr;
  testing::internal::CaptureStderr();  // the allocator's out-of-memory line
  engine_fail_next_allocations(10);     // every allocation, the reserves' retries too
  EXPECT_FALSE(color_parse("red"_qb, color, name));
  // Failures must be switched off before the reserves are refilled, since the refill allocates.
  engine_fail_next_allocations(0);
  testing::internal::GetCapturedStderr();
  engine_restore_reserves();
  QBexecerrors.clear();
  // Red would have given 65535, so 9 shows that a failed name copy leaves the colour as it was.
  EXPECT_EQ(color.red, 9);
  EXPECT_EQ(name, nullptr);
}

TEST(Color, ParseNameTakesNoNumbers) {
  QBColor color;
  EXPECT_FALSE(color_parse_name("255,0,0"_qb, color));
  EXPECT_TRUE(color_parse_name("Navy Blue"_qb, color));
  EXPECT_EQ(color.blue, 128 * 257);
}

TEST(Color, TableIsCompleteAndSortedByFoldedName) {
  std::vector<std::string> expected_ends = {"AliceBlue", "AntiqueWhite", "YellowGreen"};
  EXPECT_EQ(QBcolornames[0].name, expected_ends[0]);
  EXPECT_EQ(QBcolornames[1].name, expected_ends[1]);
  EXPECT_EQ(QBcolornames[QB_COLOR_NAME_COUNT - 1].name, expected_ends[2]);
  // Two rows are spelled "Gray0", so the order check below has to accept equal neighbours. Both
  // rows must also hold the same components, because looking up either spelling gives the same
  // result.
  uint32_t gray0 = 0;
  for (uint32_t i = 0; i < QB_COLOR_NAME_COUNT; ++i) {
    if (strcmp(QBcolornames[i].name, "Gray0") == 0) ++gray0;
    if (i == 0) continue;
    std::string a = QBcolornames[i - 1].name;
    std::string b = QBcolornames[i].name;
    // The cast keeps bytes above 127 from reaching qb_fold as negative values.
    for (char& c : a) c = static_cast<char>(qb_fold(static_cast<unsigned char>(c)));
    for (char& c : b) c = static_cast<char>(qb_fold(static_cast<unsigned char>(c)));
    EXPECT_LE(a, b) << "row " << i;
  }
  EXPECT_EQ(gray0, 2u);
  // Every name is found through the search, with its own row's components.
  for (const QBColorName& entry : QBcolornames) {
    QBColor color;
    ASSERT_TRUE(color_parse_name(QBString::fromCString(entry.name), color)) << entry.name;
    EXPECT_EQ(color.red, entry.red * 257) << entry.name;
    EXPECT_EQ(color.green, entry.green * 257) << entry.name;
    EXPECT_EQ(color.blue, entry.blue * 257) << entry.name;
  }
}

TEST(Color, NamesTextListsTheTableInOrder) {
  char* text = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(color_names_text(text, length));
  // Equality shows that the text is terminated, holds no inner NUL, and that length leaves out the
  // terminator.
  EXPECT_EQ(strlen(text), length);
  std::string all(text, length);
  engine_delete(text);
  EXPECT_EQ(all.substr(0, 23), "AliceBlue\nAntiqueWhite\n");
  EXPECT_EQ(all.substr(all.size() - 19), "Yellow4\nYellowGreen");
  // Starts at 1 because the last name has no newline after it.
  uint32_t lines = 1;
  for (char c : all) lines += c == '\n';
  EXPECT_EQ(lines, QB_COLOR_NAME_COUNT);
}

// Cells preset with red 7, all flags and an allocated "old" name, so that a test can tell a filled
// cell from a cleared or untouched one. The destructor frees whichever names are there at the end.
struct Cells {
  static constexpr uint16_t kCount = 4;
  QBColor colors[kCount];
  char* names[kCount] = {};
  Cells() {
    for (uint16_t i = 0; i < kCount; ++i) {
      colors[i].flags = QB_COLOR_ALL;
      colors[i].red = 7;
      names[i] = static_cast<char*>(engine_malloc(4));
      memcpy(names[i], "old", 4);
    }
  }
  ~Cells() {
    for (char* name : names) engine_delete(name);
  }
};

TEST(Color, ListFillsCellsLineByLine) {
  Cells cells;
  // The empty middle line clears its cell and is no error, although color_parse itself refuses
  // empty text.
  std::string text = "red\n\n0,0,255";
  ASSERT_TRUE(color_parse_list(view_of(text), cells.colors, cells.names, Cells::kCount));
  EXPECT_EQ(cells.colors[0].red, 65535);
  EXPECT_STREQ(cells.names[0], "red");
  EXPECT_EQ(cells.colors[1].flags, 0);
  EXPECT_EQ(cells.names[1], nullptr);
  EXPECT_EQ(cells.colors[2].blue, 65535);
  EXPECT_EQ(cells.colors[2].flags, QB_COLOR_ALL);
  EXPECT_EQ(cells.names[2], nullptr);
  EXPECT_EQ(cells.colors[3].flags, 0);  // past the last line
  EXPECT_EQ(cells.names[3], nullptr);
}

TEST(Color, ListStopsAtABadLineAndDropsItsNames) {
  Cells cells;
  // The third line fails, so the names already stored for red and blue are dropped along with that
  // cell's old one.
  std::string text = "red\nblue\nnot a colour\ngreen";
  EXPECT_FALSE(color_parse_list(view_of(text), cells.colors, cells.names, Cells::kCount));
  EXPECT_EQ(cells.names[0], nullptr);
  EXPECT_EQ(cells.names[1], nullptr);
  EXPECT_EQ(cells.names[2], nullptr);
  EXPECT_STREQ(cells.names[3], "old");  // not reached
}

TEST(Color, ColormapTextUsesNamesOrComponents) {
  QBColor colors[3];
  colors[0].red = 0xFFFF;
  colors[1].red = 0x1234;
  colors[1].green = 0x00FF;
  colors[1].blue = 0xABCD;
  colors[2].red = 0x0A00;
  // A cell with a null name is written from the high byte of each component: 0x1234 gives 18,
  // 0x00FF gives 0 and 0xABCD gives 171.
  const char* names[3] = {"Red", nullptr, nullptr};
  char* text = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(color_colormap_text(colors, names, 3, text, length));
  EXPECT_EQ(std::string(text, length), "Red\n18,0,171\n10,0,0");
  engine_delete(text);
}

}  // namespace
