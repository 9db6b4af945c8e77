/*
 * Checks how the HyperCard stack reader turns stack bytes into a QBHcstack, over kept stack files
 * and over stacks built block by block from the fixture helpers. Input goes through hc_read or
 * through a stream, and a test then looks at the status, the collected log and the fields. Where
 * two ways of reading must agree, describe flattens both stacks to text and the texts are
 * compared. Tests that need a kept file, or the encoder tools, skip themselves when these are
 * absent.
 */
#include "import/hypercard/reader/hcstack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/base/memory.h"
#include "import/hypercard/reader/hc_fixtures.h"
#include "import/hypercard/reader/hctext.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/hc_containers.h"
#include "support/temp_folder.h"

namespace {

// Each name plus ".stack" is a kept file. The encoder test also puts these names unquoted into
// shell commands and uses them as Mac file names, so a new one must hold no blanks or shell
// characters.
const char* const kStacks[] = {
    "TestBackgroundProperties", "TestBitmap",        "TestButtonProperties", "TestCantAbort",
    "TestCantDelete",           "TestCantModify",    "TestCantPeek",         "TestCardProperties",
    "TestCardsBackgrounds",     "TestContents",      "TestFieldProperties",  "TestFormattedContent",
    "TestManyCards",            "TestPassword",      "TestPrivateAccess",    "TestStackScript",
    "TestStrangeFlags",         "TestUserLevel1",    "TestUserLevel5",       "TestV1",
    "TestVersion",              "TestWindowSize",
};

// Gives a null string a visible form, since building a std::string from null is undefined; null
// and empty thus stay different in the described text.
std::string text(const char* t) { return t != nullptr ? t : "(none)"; }

// Reduces a plane to one number that depends on the order of its bytes: 2, 3 gives 2 * 31 + 3 =
// 65, plus 1 is 66. The added 1 sets a plane of zeros, which gives 1, apart from a null plane,
// which gives 0. Overflow just wraps, as the type is unsigned.
uint64_t plane_sum(const QBHcPlane& plane) {
  if (plane == nullptr) return 0;
  uint64_t sum = 0;
  for (uint64_t i = 0; i < imagebuffer_plane_size(*plane); i++) sum = sum * 31 + plane->data[i];
  return sum + 1;
}

// Pixels enter as plane_sum numbers, so a changed pixel shows as a different number and not as a
// position. Image and mask are summed apart, which tells a missing mask from a blank one.
void describe_bitmap(std::string& out, const char* kind, const QBHcbitmap& b) {
  out += std::string(kind) + " " + std::to_string(b.id) + " " + text(b.name) + " " + std::to_string(b.rect.x) + "," +
         std::to_string(b.rect.y) + "," + std::to_string(b.rect.width) + "," + std::to_string(b.rect.height) +
         " image " + std::to_string(plane_sum(b.image)) + " mask " + std::to_string(plane_sum(b.mask)) + " hot " +
         std::to_string(b.hotX) + "," + std::to_string(b.hotY) + "\n";
}

// Everything the reader took from a stack, as a text to compare.
std::string describe(const QBHcstack& s) {
  // The container, its name and the log are left out of the text on purpose of comparison: the
  // same stack read raw, from MacBinary or from BinHex must give equal texts.
  std::string out = "v" + std::to_string(s.version) + " " + std::to_string(s.cardWidth) + "x" +
                    std::to_string(s.cardHeight) + " flags " + std::to_string(s.stackFlags) + " max " +
                    std::to_string(s.maxId) + " script " + text(s.script) + "\n";
  for (uint32_t i = 0; i < s.fontCount; i++) out += "font " + std::to_string(s.fonts[i].id) + " " + s.fonts[i].name + "\n";
  for (uint32_t i = 0; i < s.styleCount; i++) {
    out += "style " + std::to_string(s.styles[i].number) + " " + std::to_string(s.styles[i].fontId) + " " +
           std::to_string(s.styles[i].size) + " " + std::to_string(s.styles[i].style) + "\n";
  }
  // Serves backgrounds and cards alike, because both are QBHccard; the background flag picks the
  // prefix. It appends to out through the capture, so the order of the calls is the order of the
  // text.
  auto card = [&](const QBHccard& c) {
    out += std::string(c.background ? "bkgd " : "card ") + std::to_string(c.id) + " bg " + std::to_string(c.backgroundId) +
           " bmap " + std::to_string(c.bitmapId) + " flags " + std::to_string(c.flags) + " " + text(c.name) + " " +
           text(c.script) + "\n";
    for (const QBHcpart* p : c.parts) {
      out += " part " + std::to_string(p->id) + " t" + std::to_string(static_cast<int>(p->type)) + " " +
             std::to_string(p->flagsA) + "/" + std::to_string(p->flagsB) + " " + std::to_string(p->left) + "," +
             std::to_string(p->top) + "," + std::to_string(p->right) + "," + std::to_string(p->bottom) + " style " +
             std::to_string(p->style) + " icon " + std::to_string(p->iconId) + " font " + std::to_string(p->textFont) +
             " " + std::to_string(p->textSize) + " " + std::to_string(p->textStyle) + " " + text(p->name) + " " +
             text(p->script) + "\n";
    }
    for (const QBHctext* t : c.texts) {
      out += " text " + std::to_string(t->partId) + (t->cardPart ? " card " : " bkgd ") + std::to_string(t->cardId) +
             " " + text(t->text);
      for (uint32_t r = 0; r < t->runCount; r++) {
        out += " (" + std::to_string(t->runs[r].position) + "," + std::to_string(t->runs[r].style) + ")";
      }
      out += "\n";
    }
  };
  for (const QBHccard* c : s.backgrounds) card(*c);
  // Cards are taken through the display order and not from s.cards, so a change of order changes
  // the text, and a card the order leaves out does not appear in it.
  for (uint32_t i = 0; i < s.orderCount; i++) {
    card(*s.order[i].card);
    if (s.order[i].marked) out += " marked\n";
  }
  for (const QBHcbitmap* b : s.bitmaps) describe_bitmap(out, "bitmap", *b);
  for (const QBHcbitmap* b : s.icons) describe_bitmap(out, "icon", *b);
  for (const QBHcbitmap* b : s.cursors) describe_bitmap(out, "cursor", *b);
  for (const QBHcsound* snd : s.sounds) {
    uint64_t sum = 0;
    // The cast makes a negative sample count as 128 to 255; without it the sign would be extended
    // into the 64-bit sum.
    for (uint32_t i = 0; i < snd->count; i++) sum = sum * 31 + static_cast<uint8_t>(snd->samples[i]);
    out += "sound " + std::to_string(snd->id) + " " + text(snd->name) + " " + std::to_string(snd->rate) + " " +
           std::to_string(snd->count) + " " + std::to_string(sum) + "\n";
  }
  return out;
}

// A kept stack read from its file; skips the test when the file is not here.
#define READ_FIXTURE(stack, name)                                              \
  const std::string stack##_bytes = hc_fixture(std::string(name) + ".stack"); \
  if (stack##_bytes.empty()) GTEST_SKIP() << "the kept stack " << name << " cannot be read here"; \
  QBHcstack stack;                                                             \
  ASSERT_EQ(hc_read(stack, stack##_bytes), QBHcReadStatus::kRead) << hc_log(stack)

// Covers the text helpers on their own, without a stack: character conversion, font mapping and
// style bits.
TEST(HcText, ConversionAndTheFontsAndStyles) {
  bool failed = false;
  // The literal is split after \xB2 because a following b would be read as another hex digit. Nine
  // bytes go in and twelve come out: \xB2, \xAD and \xB3 each widen to two characters, \r becomes
  // \n, \xC2 a backslash and \x8E becomes \xE9.
  const std::string mac = std::string("a\xB2") + "b\rc\xAD\xB3\xC2\x8E";
  char* converted = hcimport_mac_to_iso(QBString(mac.data(), static_cast<uint32_t>(mac.size())), failed);
  EXPECT_STREQ(converted, "a<=b\nc<>>=\\\xE9");
  // The converted text belongs to the caller and is released with engine_delete.
  engine_delete(converted);
  // Empty input gives null without raising failed, so a null result alone does not mean that
  // memory ran out; callers have to look at the flag.
  EXPECT_EQ(hcimport_mac_to_iso(QBString(), failed), nullptr);
  EXPECT_FALSE(failed);
  const struct {
    const char* mac;
    const char* engine;
  } fonts[] = {{"Courier", "courier"}, {"Monaco", "courier"}, {"Chicago", "helvetica"}, {"Geneva", "helvetica"},
               {"Helvetica", "helvetica"}, {"New York", "times"}, {"Times", "times"}, {"Palatino", "times"},
               {"times", "helvetica"}, {"Symbol", "helvetica"}};
  // The match is case-sensitive and falls back to helvetica: "Times" gives times, but "times" and
  // "Symbol" are not recognised and give helvetica.
  for (const auto& f : fonts) EXPECT_STREQ(hcimport_font_name(QBString::fromCString(f.mac)), f.engine) << f.mac;
  // 0xFFFF gives the same result as 0, the plain 0x55, although all its bits are set; it must be
  // tested before the single bits are.
  EXPECT_EQ(hcimport_text_style(0xFFFF), 0x55);
  EXPECT_EQ(hcimport_text_style(0), 0x55);
  EXPECT_EQ(hcimport_text_style(0x100), 0x57);
  // Bits add to the plain value: 0x100 alone turns 0x55 into 0x57, and the five bits together give
  // 0x5157.
  EXPECT_EQ(hcimport_text_style(0x100 | 0x200 | 0x400 | 0x8000 | 0x800), 0x57 + 0x100 + 0x1000 + 0x4000);
}

TEST(HcStackRead, RealStacksReadWhole) {
  for (const char* name : kStacks) {
    SCOPED_TRACE(name);
    // The macro's skip returns from the whole test, so the first unreadable file ends the loop and
    // the names after it are not tried.
    READ_FIXTURE(stack, name);
    EXPECT_EQ(hc_log(stack), "");
    EXPECT_EQ(stack.container, QBHcContainer::kDataFork);
    EXPECT_NE(stack.orderCount, 0u);
    // In these files the pages list as many cards as there are. That is no general rule: a card
    // that no page lists stays in cards but not in order.
    EXPECT_EQ(stack.orderCount, stack.cards.count());
  }
}

TEST(HcStackRead, CardsComeInThePageOrderOfTheCardList) {
  // The macro derives the name of its byte buffer from its first argument, which is why several
  // stacks can be read in one test as long as their names differ.
  READ_FIXTURE(many, "TestManyCards");
  ASSERT_EQ(many.orderCount, 200u);
  EXPECT_EQ(many.order[0].card->id, 2928u);
  EXPECT_EQ(many.order[1].card->id, 29104u);
  EXPECT_NE(std::string(text(many.order[0].card->script)).find("on createCards"), std::string::npos);
  READ_FIXTURE(marked, "TestCardsBackgrounds");
  ASSERT_EQ(marked.orderCount, 6u);
  std::string marks;
  // One character per card in display order: "-m-m" means that the second and the fourth card are
  // marked.
  for (uint32_t i = 0; i < marked.orderCount; i++) marks += marked.order[i].marked ? "m" : "-";
  EXPECT_EQ(marks.substr(0, 4), "-m-m");
  EXPECT_EQ(marked.backgrounds.count(), 3u);
  READ_FIXTURE(v1, "TestV1");
  EXPECT_EQ(v1.version, 1);
  EXPECT_EQ(v1.orderCount, 9u);
  EXPECT_EQ(v1.order[0].card->id, 5757u);
}

TEST(HcStackRead, StackPropertiesAndItsOwnFlags) {
  READ_FIXTURE(script, "TestStackScript");
  EXPECT_STREQ(script.script, "-- script of stack\n-- with two lines");
  // Only the three protection bits are masked out, so other bits in stackFlags may have any value
  // here.
  EXPECT_EQ(script.stackFlags & (kHcStackCantAbort | kHcStackCantDelete | kHcStackCantModify), 0);
  const struct {
    const char* name;
    uint8_t flag;
  } flags[] = {{"TestCantAbort", kHcStackCantAbort}, {"TestCantDelete", kHcStackCantDelete},
               {"TestCantModify", kHcStackCantModify}};
  // Each stack must carry exactly its own bit of the three; a reader that mixed up two bits, or
  // set more than one, fails on the equality.
  for (const auto& f : flags) {
    READ_FIXTURE(stack, f.name);
    EXPECT_EQ(stack.stackFlags & (kHcStackCantAbort | kHcStackCantDelete | kHcStackCantModify), f.flag) << f.name;
  }
  READ_FIXTURE(window, "TestWindowSize");
  READ_FIXTURE(version, "TestVersion");
  EXPECT_EQ(version.cardWidth, 448);
  EXPECT_EQ(version.cardHeight, 312);
  READ_FIXTURE(v1, "TestV1");
  EXPECT_EQ(v1.cardWidth, 512);
  EXPECT_EQ(v1.cardHeight, 342);
}

TEST(HcStackRead, PartsAndTheirContents) {
  READ_FIXTURE(contents, "TestContents");
  const QBHccard* card = contents.order[0].card;
  // The counts are asserted before any indexing, so a short list ends the test instead of reading
  // past its end.
  ASSERT_EQ(card->parts.count(), 2u);
  EXPECT_EQ(card->parts[0]->type, QBHcPartType::kField);
  EXPECT_EQ(card->parts[1]->type, QBHcPartType::kButton);
  EXPECT_STREQ(card->parts[1]->name, "New Button");
  ASSERT_EQ(card->texts.count(), 3u);
  EXPECT_STREQ(card->texts[0]->text, "card content in bg field");
  // A card also holds its own texts for fields of its background; cardPart tells these from texts
  // of the card's own parts, since part ids alone do not.
  EXPECT_FALSE(card->texts[0]->cardPart);
  EXPECT_STREQ(card->texts[1]->text, "card content");
  EXPECT_TRUE(card->texts[1]->cardPart);
  EXPECT_EQ(card->texts[1]->cardId, card->id);
  // A card knows its background only by id; findBackground looks it up and can give null, hence
  // the assertion before use.
  const QBHccard* background = contents.findBackground(card->backgroundId);
  ASSERT_NE(background, nullptr);
  ASSERT_EQ(background->texts.count(), 1u);
  EXPECT_STREQ(background->texts[0]->text, "shared content");
  // Text shared by all cards of a background is kept with the background and carries card id 0.
  EXPECT_EQ(background->texts[0]->cardId, 0u);

  READ_FIXTURE(formatted, "TestFormattedContent");
  const QBHctext* styled = formatted.order[0].card->texts[1];
  EXPECT_STREQ(styled->text, "formatted content: fontsizestyleall");
  ASSERT_EQ(styled->runCount, 5u);
  // "formatted content: " is 19 characters long, so the second run starts at the word "font".
  EXPECT_EQ(styled->runs[1].position, 19u);
  EXPECT_EQ(styled->runs[4].style, 5);
  // A run holds only a style number. The chain goes from the run to the style by findStyle, and
  // from there to the font by findFont.
  const QBHcstyle* all = formatted.findStyle(5);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->size, 10);
  ASSERT_NE(formatted.findFont(all->fontId), nullptr);

  READ_FIXTURE(buttons, "TestButtonProperties");
  const QBHccard* popups = buttons.findBackground(3770);
  ASSERT_NE(popups, nullptr);
  EXPECT_EQ(popups->parts[0]->style, 11);
  EXPECT_EQ(popups->parts[0]->iconId, 4);
  // The lines of the button's text are separated by \n in the read stack.
  EXPECT_STREQ(popups->texts[0]->text, "Item 1\nItem 2\nItem 3");
}

// Damage inside the data fork does not fail the read: the status stays kRead, the bad piece is
// dropped and the log names it.
TEST(HcStackRead, BlocksThatLieAreSkippedWithALogLine) {
  struct Case {
    const char* what;
    std::string stack;
    const char* log;
  };
  HcBlock unknown("XYZZ", 16);
  HcBlock card("CARD", 64);
  // In a version 2 card the id is at offset 8, the part count at 40 and the first part at 54. One
  // part is announced, and its leading size word is 0; a reader that trusted this would never move
  // on.
  card.u32(8, 7).u16(40, 1).u16(54, 0);
  HcBlock truncated("CARD", 30);
  // The block ends at 30, before the card header is complete, but the id at offset 8 is still
  // inside it, so the message can name card 9.
  truncated.u32(8, 9);
  std::string lying = hc_stack({});
  // The first four bytes of the section at 2048 are its size, high byte first: 0x7F000000 is the
  // 2130706432 of the message. The explicit length keeps the zero bytes in the string.
  lying.replace(2048, 4, std::string("\x7F\x00\x00\x00", 4));
  HcBlock smallEntries("LIST", 128);
  // The list holds the size of a page entry at offset 28. An entry needs a 4-byte card id and a
  // flag byte after it, so 4 is too small. The page's own id, at offset 8, is left at 0, hence
  // "page 0" in the message.
  smallEntries.u16(28, 4);
  HcBlock page("PAGE", 64);
  page.u32(24, 7);
  HcBlock part3("CARD", 54);
  // Two parts follow the header: id 1 of the unknown type 3, then id 2, a field. The second shows
  // whether the reader steps over the first by its size.
  part3.u32(8, 8).u16(40, 2).raw(54, hc_part(1, 3) + hc_part(2, 2));
  HcBlock bkgd3("BKGD", 50);
  // In a background the part count is at 36 and the parts start at 50, four bytes earlier each
  // than in a card.
  bkgd3.u32(8, 5).u16(36, 1).raw(50, hc_part(1, 4));
  // The logs are compared whole, so an extra message fails a case too. The last case expects two
  // lines, in the order of the blocks.
  const Case cases[] = {
      {"unknown", hc_stack({unknown.bytes()}), "Error: unknown section type -> 58595a5a"},
      {"size 0", hc_stack({card.bytes()}), "Error: part 1 of card id 7 has a size of 0 that does not fit"},
      {"cut short", hc_stack({truncated.bytes()}), "Error: card id 9 is cut short"},
      {"lying size", lying, "Error: section at offset 2048 claims 2130706432 bytes, past the end of the data fork"},
      {"page entries", hc_stack({smallEntries.bytes(), page.bytes(), hc_card(7, 0, {})}),
       "Error: page entries of 4 bytes are too small; page 0 is left out"},
      {"part types", hc_stack({part3.bytes(), bkgd3.bytes()}), "Error: Unknown object type 3\nError: bad object type 4"},
  };
  for (const Case& c : cases) {
    std::string bytes = c.stack;
    // Short stacks are filled up with zeros; as the log is compared whole, these must not bring a
    // message of their own.
    if (bytes.size() < kHcHeaderBytes + 64) bytes.resize(kHcHeaderBytes + 64, '\0');
    QBHcstack stack;
    EXPECT_EQ(hc_read(stack, bytes), QBHcReadStatus::kRead) << c.what;
    EXPECT_EQ(hc_log(stack), c.log) << c.what;
  }
  // The field after a part of an unknown type is still read.
  QBHcstack parts;
  ASSERT_EQ(hc_read(parts, hc_stack({part3.bytes()})), QBHcReadStatus::kRead);
  ASSERT_EQ(parts.cards.count(), 1u);
  ASSERT_EQ(parts.cards[0]->parts.count(), 1u);
  EXPECT_EQ(parts.cards[0]->parts[0]->id, 2);
}

TEST(HcStackRead, WhatFailsWhole) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* log;
  };
  // In a MacBinary header the file type is at offset 65 and the creator at 69. The type TEXT is
  // refused here, while a BinHex file is taken with it.
  std::string macBinary(kHcHeaderBytes, '\0');
  macBinary.replace(65, 8, "TEXTttxt");
  // The banner is there but not the colon that opens the coded data. This and the other made-up
  // buffers are filled to kHcHeaderBytes, so that they get past the length check the first case
  // stops at.
  std::string noColon = "(This file must be converted with BinHex 4.0)\n";
  noColon.resize(kHcHeaderBytes, ' ');
  std::string plain(kHcHeaderBytes, 'x');
  const Case cases[] = {
      {"short", hc_stack({}).substr(0, 2047), "Error: a file of 2047 bytes holds no HyperCard stack"},
      {"version", hc_stack({}, 3), "Error: HyperCard format 3 is not known"},
      {"MacBinary type", macBinary, "Error: the MacBinary file holds no HyperCard stack"},
      {"no colon", noColon, "Error: the BinHex file holds no data"},
      {"nothing", plain, "Error: the file is no HyperCard stack, MacBinary or BinHex file"},
  };
  for (const Case& c : cases) {
    QBHcstack stack;
    EXPECT_EQ(hc_read(stack, c.bytes), QBHcReadStatus::kFailed) << c.what;
    EXPECT_EQ(hc_log(stack), c.log) << c.what;
  }
}

TEST(HcStackRead, StyledAndPlainTextsOfBothFormats) {
  // Version 2: a table of S = 10 holds two runs; the text is L - 10 bytes. A widened
  // character moves the later runs on by one.
  std::string styled;
  // Six bytes are stored and seven come out, as \xB2 becomes "<=". The length word is 10 + 6 = 16.
  const std::string body = "a\xB2" "b\rcd";
  const uint16_t length = static_cast<uint16_t>(10 + body.size());
  styled += std::string("\xFF\xFF", 2);  // part -1: a part of the card
  styled.push_back(static_cast<char>(length >> 8));
  styled.push_back(static_cast<char>(length));
  // 0x800A is the table size 10 with the top bit set, and it counts its own two bytes: 2 + 2 * 4 =
  // 10. The runs are (0, style 1) and (4, style 2); position 4 is the stored "c".
  styled += std::string("\x80\x0A\x00\x00\x00\x01\x00\x04\x00\x02", 10);
  styled += body;
  // The next text starts at an even offset. This entry is 2 + 2 + 10 + 6 = 20 bytes long, so no
  // byte is added, but a body of odd length would need one.
  if (styled.size() % 2) styled.push_back('\0');
  styled += hc_plain_text(2, "next");
  QBHcstack two;
  ASSERT_EQ(hc_read(two, hc_stack({hc_card(3, 0, {hc_part(1, 2)}, 2, styled, "named")})), QBHcReadStatus::kRead);
  EXPECT_EQ(hc_log(two), "");
  const QBHccard* card = two.cards[0];
  ASSERT_EQ(card->texts.count(), 2u);
  EXPECT_STREQ(card->texts[0]->text, "a<=b\ncd");
  EXPECT_TRUE(card->texts[0]->cardPart);
  // The stored id -1 comes out as part 1 with cardPart set; the sign is not kept in partId.
  EXPECT_EQ(card->texts[0]->partId, 1);
  ASSERT_EQ(card->texts[0]->runCount, 2u);
  EXPECT_EQ(card->texts[0]->runs[0].position, 0u);
  // The "c" moved from 4 to 5 because \xB2 before it took two characters.
  EXPECT_EQ(card->texts[0]->runs[1].position, 5u);
  EXPECT_EQ(card->texts[0]->runs[1].style, 2);
  EXPECT_STREQ(card->texts[1]->text, "next");
  // The name lies behind the texts, so it only reads right when both texts were stepped over by
  // their exact lengths.
  EXPECT_STREQ(card->name, "named");

  // Version 1: the stored text counts, not the converted one.
  HcBlock v1("CARD", 50);
  // Version 1 has no length word and no run table: a text is a 2-byte part id and characters up to
  // a zero byte. "x\xB2y" is stored in three bytes and converts to four; stepping by four would
  // start the second text one byte late.
  std::string contents = std::string("\x00\x01", 2) + "x\xB2y" + '\0' + std::string("\x00\x02", 2) + "z" + '\0';
  v1.u32(8, 4).u16(36, 0).u16(44, 2).raw(50, contents + "old" + '\0' + "on x" + '\0');
  QBHcstack one;
  ASSERT_EQ(hc_read(one, hc_stack({v1.bytes()}, 1)), QBHcReadStatus::kRead);
  ASSERT_EQ(one.cards[0]->texts.count(), 2u);
  EXPECT_STREQ(one.cards[0]->texts[0]->text, "x<=y");
  EXPECT_STREQ(one.cards[0]->texts[1]->text, "z");
  EXPECT_STREQ(one.cards[0]->name, "old");
  EXPECT_STREQ(one.cards[0]->script, "on x");
}

TEST(HcStackRead, CardOrderWithoutPagesAndWithPagesTheListLeavesOut) {
  QBHcstack filed;
  // With no list and no pages, cards keep the order of the file: 30 comes before 20, so they are
  // not sorted by id.
  ASSERT_EQ(hc_read(filed, hc_stack({hc_card(30, 0, {}), hc_card(20, 0, {})})), QBHcReadStatus::kRead);
  ASSERT_EQ(filed.orderCount, 2u);
  EXPECT_EQ(filed.order[0].card->id, 30u);
  // A card no page lists is not shown; a listed id without a card is logged.
  HcBlock list("LIST", 128);
  list.u32(16, 1).u16(28, 8).u32(48, 77);
  HcBlock page("PAGE", 64);
  // Entries of 8 bytes start at 24: card 20 with the mark bit 0x10, then 99, which has no card,
  // then 0, which ends the page. Card 30 at offset 48 lies behind that end and must not be shown.
  page.u32(8, 77).u32(24, 20).u8(28, 0x10).u32(32, 99).u32(40, 0).u32(48, 30);
  QBHcstack paged;
  ASSERT_EQ(hc_read(paged, hc_stack({list.bytes(), page.bytes(), hc_card(30, 0, {}), hc_card(20, 0, {}), hc_card(10, 0, {})})),
            QBHcReadStatus::kRead);
  ASSERT_EQ(paged.orderCount, 1u);
  EXPECT_EQ(paged.order[0].card->id, 20u);
  EXPECT_TRUE(paged.order[0].marked);
  EXPECT_EQ(hc_log(paged), "Error: card id 99 of page 77 is missing");
}

TEST(HcStackRead, ResourcesOfAMacBinaryFile) {
  std::vector<HcResource> icons;
  // Every icon is 128 bytes, 32 by 32 pixels at one bit each, filled with its own index, so that a
  // pixel byte tells which icon it came from.
  for (int i = 0; i < 17; i++) icons.push_back({"ICON", static_cast<int16_t>(100 + i), i == 0 ? "first" : "",
                                                std::string(128, static_cast<char>(i))});
  icons[0].id = 9000;
  std::vector<HcResource> cursors;
  for (int i = 0; i < 33; i++) {
    // A cursor is 32 bytes of image, 32 of mask and then the hot spot with the vertical value
    // first, so 3 and 7 come out as hotY 3 and hotX 7.
    cursors.push_back({"CURS", static_cast<int16_t>(200 + i), "", std::string(64, '\x0F') + hc_be16(3) + hc_be16(7)});
  }
  // The three sounds differ in resource format, base note and encoding. The third, with encoding
  // 0xFE, is dropped without a log line.
  const std::vector<HcResource> sounds = {{"snd ", 1, "low", hc_sound(1, 22254, 72, std::string("\x80\x00\xFF", 3))},
                                         {"snd ", 2, "two", hc_sound(2, 11127, 60, "\x81")},
                                         {"snd ", 3, "other", hc_sound(1, 11127, 60, "\x81", 0xFE)}};
  const std::vector<HcResource> colorIcons = {{"cicn", 128, "colour", "xx"}};
  const std::string fork = hc_resource_fork({icons, cursors, sounds, colorIcons});
  const std::string file = hc_mac_binary("Resources", "STAK", hc_stack({hc_card(5, 0, {})}), fork);
  QBHcstack stack;
  ASSERT_EQ(hc_read(stack, file), QBHcReadStatus::kRead);
  EXPECT_EQ(stack.container, QBHcContainer::kMacBinary);
  EXPECT_STREQ(stack.containerName, "Resources");
  EXPECT_EQ(hc_log(stack), "Not converting cicn id   128 \"colour\"");
  ASSERT_EQ(stack.icons.count(), 17u);
  EXPECT_STREQ(stack.icons[0]->name, "first");
  // Icons are laid out 16 to a row: icon 15 is at 15 * 32 = 480 and icon 16 starts the second row
  // at y 32. Cursors are 16 wide and go 32 to a row.
  EXPECT_EQ(stack.icons[15]->rect.x, 480);
  EXPECT_EQ(stack.icons[16]->rect.x, 0);
  EXPECT_EQ(stack.icons[16]->rect.y, 32);
  EXPECT_EQ(stack.icons[16]->image->data[0], 16);
  ASSERT_EQ(stack.cursors.count(), 33u);
  EXPECT_EQ(stack.cursors[32]->rect.x, 0);
  EXPECT_EQ(stack.cursors[32]->rect.y, 16);
  EXPECT_EQ(stack.cursors[0]->hotX, 7);
  EXPECT_EQ(stack.cursors[0]->hotY, 3);
  EXPECT_EQ(stack.cursors[0]->mask->data[0], 0x0F);
  // Icon ids raise the highest id, so that later objects never take one.
  EXPECT_EQ(stack.maxId, 9000u);
  ASSERT_EQ(stack.sounds.count(), 2u);
  // Note 72 is an octave above the normal 60, so the rate is halved: 22254 / 2 = 11127.
  EXPECT_EQ(stack.sounds[0]->rate, 11127u);
  ASSERT_EQ(stack.sounds[0]->count, 3u);
  // Stored samples are unsigned with 0x80 as silence; the reader subtracts 128, so 0x80, 0x00,
  // 0xFF become 0, -128, 127.
  EXPECT_EQ(stack.sounds[0]->samples[0], 0);
  EXPECT_EQ(stack.sounds[0]->samples[1], -128);
  EXPECT_EQ(stack.sounds[0]->samples[2], 127);
  EXPECT_STREQ(stack.sounds[1]->name, "two");
  EXPECT_EQ(stack.sounds[1]->rate, 11127u);
  // A fork that lies about its resources' data loses only those.
  std::string cut = hc_resource_fork({colorIcons});
  // The resource data starts at offset 256 with the length of the first resource; 1000 is more
  // than the fork holds.
  cut.replace(256, 4, hc_be32(1000));
  QBHcstack lying;
  ASSERT_EQ(hc_read(lying, hc_mac_binary("x", "STAK", hc_stack({}), cut)), QBHcReadStatus::kRead);
  EXPECT_EQ(hc_log(lying), "Error: resource cicn id 128 runs past the resource fork");
}

TEST(HcStackRead, BinHexWithItsRunLengthCode) {
  // 0x90 is the run marker of BinHex, so a literal 0x90 has to be escaped as 0x90 0x00. An icon
  // made only of this byte breaks if the decoder confuses the two.
  const std::string fork = hc_resource_fork({{{"ICON", 128, "icon", std::string(128, '\x90')}}});
  const std::string data = hc_stack({hc_card(5, 0, {})});
  QBHcstack raw;
  ASSERT_EQ(hc_read(raw, hc_mac_binary("Runs", "STAK", data, fork)), QBHcReadStatus::kRead);
  QBHcstack coded;
  // A BinHex file is taken whatever its type.
  ASSERT_EQ(hc_read(coded, hc_binhex("Runs", "TEXT", data, fork)), QBHcReadStatus::kRead) << hc_log(coded);
  EXPECT_EQ(coded.container, QBHcContainer::kBinHex);
  EXPECT_STREQ(coded.containerName, "Runs");
  EXPECT_EQ(hc_log(coded), "");
  EXPECT_EQ(describe(coded), describe(raw));
  ASSERT_EQ(coded.icons.count(), 1u);
  EXPECT_EQ(coded.icons[0]->image->data[0], 0x90);
}

// The real encoders: hfsutils (hcopy -m, hcopy -b) and macutils (binhex, hexbin).
class HcContainers : public TempFolderTest {
 protected:
  // hfsutils keeps its current volume in $HOME: each test has its own.
  bool run(const std::string& command) {
    // The parentheses make the redirection cover the whole command list, and the cd lets commands
    // use bare file names. The exit status is that of the list, so commands joined with && stop at
    // the first failure.
    const std::string line = "cd '" + path("") + "' && export HOME='" + path("") + "' && (" + command + ") >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
  }
  // A file that is missing gives an empty string and no error, so callers have to check for that.
  std::string read(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(HcContainers, EveryEncoderFormReadsAsTheRawFork) {
#ifdef _WIN32
  GTEST_SKIP() << "hfsutils and macutils are Linux tools";
#else
  if (!run("command -v hformat && command -v hcopy && command -v binhex && command -v hexbin")) {
    GTEST_SKIP() << "hfsutils and macutils are not installed (apt-get install hfsutils macutils)";
  }
  ASSERT_TRUE(run("dd if=/dev/zero of=disk bs=1k count=1024 && hformat -l Stacks disk && hmount disk"));
  for (const char* name : kStacks) {
    SCOPED_TRACE(name);
    const std::string raw = hc_fixture(std::string(name) + ".stack");
    if (raw.empty()) GTEST_SKIP() << "the kept stacks cannot be read here";
    write_file("raw", raw);
    const std::string s(name);
    // Copying raw leaves the file without a stack type, which the MacBinary reader would refuse,
    // so hattrib sets it before the encoding. hdel frees the space again, which lets the 1 MB
    // volume serve all stacks in turn.
    ASSERT_TRUE(run("hcopy -r raw :" + s + " && hattrib -t STAK -c WILD :" + s + " && hcopy -m :" + s + " " + s +
                    ".bin && hcopy -b :" + s + " " + s + ".hqx && hdel :" + s));
    // The second pair of tools makes BinHex first and then turns that file into MacBinary, which
    // gives the .mu.hqx and .mu.bin forms.
    ASSERT_TRUE(run("binhex -d -t STAK -c WILD raw > " + s + ".mu.hqx && hexbin -b -n " + s + ".mu " + s + ".mu.hqx"));
    QBHcstack fork;
    ASSERT_EQ(hc_read(fork, raw), QBHcReadStatus::kRead);
    const std::string expected = describe(fork);
    const struct {
      const char* suffix;
      QBHcContainer container;
    } forms[] = {{".bin", QBHcContainer::kMacBinary}, {".hqx", QBHcContainer::kBinHex},
                 {".mu.hqx", QBHcContainer::kBinHex}, {".mu.bin", QBHcContainer::kMacBinary}};
    for (const auto& form : forms) {
      const std::string bytes = read(s + form.suffix);
      ASSERT_FALSE(bytes.empty()) << form.suffix;
      QBHcstack stack;
      ASSERT_EQ(hc_read(stack, bytes), QBHcReadStatus::kRead) << form.suffix << ": " << hc_log(stack);
      EXPECT_EQ(stack.container, form.container) << form.suffix;
      EXPECT_EQ(hc_log(stack), "") << form.suffix;
      EXPECT_EQ(describe(stack), expected) << form.suffix;
    }
  }
  run("humount");
#endif
}

TEST_F(HcContainers, AStreamIsReadWhole) {
  const std::string raw = hc_fixture("TestContents.stack");
  if (raw.empty()) GTEST_SKIP() << "the kept stacks cannot be read here";
  const std::string file = write_file("stack", raw);
  QBStream* stream = os_open_file(file.c_str(), "rb", false, false, 0);
  ASSERT_NE(stream, nullptr);
  QBHcstack fromFile;
  // The caller opens and closes the stream. The texts are compared after the close, so the stack
  // must not depend on the stream any more.
  EXPECT_EQ(fromFile.read(stream), QBHcReadStatus::kRead);
  os_close_file(stream);
  QBHcstack fromBytes;
  ASSERT_EQ(hc_read(fromBytes, raw), QBHcReadStatus::kRead);
  EXPECT_EQ(describe(fromFile), describe(fromBytes));
}

TEST(HcStackRead, ABinHexStreamFreesItsCodedText) {
  // Read from a stream, the coded text is held until the forks are decoded out of it.
  const std::string data = hc_stack({hc_card(5, 0, {})});
  const std::string coded = hc_binhex("Runs", "TEXT", data, hc_resource_fork({}));
  // The memory stream is opened over the bytes of coded, which therefore stays alive until the
  // stream is closed.
  QBStream* stream = os_open_memory_stream(coded.data(), static_cast<uint32_t>(coded.size()));
  ASSERT_NE(stream, nullptr);
  QBHcstack fromStream;
  EXPECT_EQ(fromStream.read(stream), QBHcReadStatus::kRead) << hc_log(fromStream);
  os_close_file(stream);
  QBHcstack fromBytes;
  ASSERT_EQ(hc_read(fromBytes, coded), QBHcReadStatus::kRead);
  EXPECT_EQ(describe(fromStream), describe(fromBytes));
}

TEST(HcStackRead, RunsOutOfMemoryCleanly) {
  // Pictures, styled texts, fonts and styles, icons and sounds.
  const std::string raw = hc_fixture("TestBitmap.stack");
  const std::string styled = hc_fixture("TestFormattedContent.stack");
  if (raw.empty() || styled.empty()) GTEST_SKIP() << "the kept stacks cannot be read here";
  const std::string file = hc_mac_binary("Sweep", "STAK", styled,
                                      hc_resource_fork({{{"ICON", 1, "i", std::string(128, 'x')}},
                                                     {{"snd ", 2, "s", hc_sound(1, 22254, 60, "abc")}}}));
  for (const std::string* input : {&raw, &file}) {
    std::unique_ptr<QBHcstack> stack;
    QBSweepSteps steps;
    // Each run starts with a new stack, as a failed read may leave one partly filled. A null from
    // new counts as a failed run like any status other than kRead. Both inputs are built before
    // the sweep, so their own allocations are not part of it.
    steps.work = [&] {
      stack.reset(new QBHcstack);
      return stack != nullptr && hc_read(*stack, *input) == QBHcReadStatus::kRead;
    };
    steps.checkSuccess = [&](const QBSweepRun&) { EXPECT_NE(stack->orderCount, 0u); };
    steps.undo = [&] { stack.reset(); };
    qb_allocation_sweep("HyperCard stack", steps);
  }
}

}  // namespace
