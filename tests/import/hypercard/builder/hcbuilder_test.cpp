// HyperCard stacks opened as engine stacks: the real stacks kept with the reader's
// tests and small stacks built block by block, read through the stack-file reader as
// any file is, and what the builder made of them (cards, backgrounds, fields and
// their texts and styles, pictures, icons and cursors, the log).
#include "import/hypercard/builder/hcbuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstring>

#include "controls/button/button.h"
#include "controls/field/field.h"
#include "core/base/memory.h"
#include "core/values/execpoint.h"
#include "expressions/base/globals.h"
#include "import/hypercard/hcimport.h"
#include "import/hypercard/reader/hc_fixtures.h"
#include "media/audio/audioclip.h"
#include "media/image/image.h"
#include "media/pixels/image_pixels.h"
#include "objects/base/textstyle.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/os.h"
#include "platform/stream.h"
#include "support/allocation_sweep.h"
#include "support/hc_containers.h"
#include "support/script_fixture.h"
#include "support/stack_commands.h"

namespace {

// A null C string reads as an empty one here, because building a std::string from null is
// undefined.
std::string text(const char* t) { return t != nullptr ? t : ""; }

// The text is copied by its length and not up to a zero byte, so a zero inside a field's text
// would show up in a comparison.
std::string field_text(QBField& field, uint32_t card) {
  QBExecPoint ep;
  field.getText(card, ep);
  return std::string(ep.text != nullptr ? ep.text : "", ep.length);
}

// Reads one text property over a run of characters. Positions count from 0 and end is exclusive: 0
// to 2 covers "ab" of "ab\ncd". A failed read is reported by EXPECT and the test goes on with
// whatever the exec point holds.
[[maybe_unused]] std::string attribute(QBField& field, uint32_t card, uint16_t property, uint32_t start, uint32_t end) {
  QBExecPoint ep;
  EXPECT_TRUE(field.getTextAttribute(card, property, ep, false, start, end));
  return std::string(ep.text != nullptr ? ep.text : "", ep.length);
}

// Walks a circular list, where the last object's next is the first. The body runs before the
// comparison, so a ring of one object is visited once; an empty ring is a null pointer and must be
// caught first. The next pointer is read after f returns, so f must not unlink or delete the
// object it is given.
template <class F>
void each_control(QBObject* ring, F&& f) {
  if (ring == nullptr) return;
  QBObject* control = ring;
  do {
    f(control);
    control = static_cast<QBObject*>(control->next());
  } while (control != ring);
}

// The last two numbers are width and height, not the right and bottom edges.
std::string box_text(const QBRectangle& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," + std::to_string(r.height);
}

// What an imported stack holds, one line per object, the texts of its fields on each card.
std::string describe(QBStack& stack) {
  // One buffer serves the stack and the controls. That works because the digits are copied into
  // out before a nested call writes the next object's flags; 16 characters hold the eight hex
  // digits of a 32-bit value and the closing zero.
  char flags[16];
  snprintf(flags, sizeof flags, "%x", stack.getFlags());
  std::string out = "stack " + text(stack.getName()) + " " + box_text(stack.getRect()) + " " + flags + " id " +
                    std::to_string(stack.getId()) + "\n";
  // Field texts are gathered apart from out and appended at the end, so the text lines follow the
  // card lines although they are found while the controls are walked.
  std::string fields;
  // A lambda cannot name itself, so it receives itself as self to descend into groups. The return
  // type is written out because the body makes that recursive call.
  auto describeControl = [&](QBObject* control, const std::string& indent, auto&& self) -> void {
    snprintf(flags, sizeof flags, "%x", control->getFlags());
    out += indent + control->getTypeName() + " " + std::to_string(control->getId()) + " alt " +
           std::to_string(control->getAltId()) + " " + text(control->getName()) + " " + box_text(control->getRect()) +
           " " + flags + "\n";
    // Children of a group are indented two spaces deeper than their group. Tests rely on this to
    // tell a background's object from one of the stack: a line that starts without spaces is a
    // top-level control.
    if (control->getType() == QB_TYPE_GROUP) {
      each_control(static_cast<QBGroup*>(control)->getChildren(), [&](QBObject* child) { self(child, indent + "  ", self); });
    }
    if (control->getType() == QB_TYPE_FIELD) {
      auto* field = static_cast<QBField*>(control);
      // The field is asked for its text on every card of the stack, including cards that do not
      // show it. Empty answers are left out, while a shared text gives a line for each card:
      // "shared content" of field 3780 is listed on 2996 and on 3778.
      each_control(stack.getCards(), [&](QBObject* card) {
        const std::string t = field_text(*field, card->getId());
        if (!t.empty()) fields += "text " + std::to_string(field->getId()) + " on " + std::to_string(card->getId()) + ": " + t + "\n";
      });
    }
  };
  each_control(stack.getControls(), [&](QBObject* control) { describeControl(control, "", describeControl); });
  each_control(stack.getCards(), [&](QBObject* object) {
    auto* card = static_cast<QBCard*>(object);
    // An empty name still leaves its separating space. Card 3767 has no name and is marked, so its
    // line begins "card 3767  marked:" with two spaces, and an unmarked one reads "card 2842 :".
    out += "card " + std::to_string(card->getId()) + " " + text(card->getName()) +
           ((card->getFlags() & QB_CARD_MARKED) != 0 ? " marked" : "") + ":";
    // A card holds a ring of references to controls and not the controls themselves, so this loop
    // prints the ids referred to, in the card's own order. A background appears here as the id of
    // its group.
    QBObjref* ref = card->getChildren();
    if (ref != nullptr) {
      QBObjref* first = ref;
      do {
        out += " " + std::to_string(ref->getId());
        ref = static_cast<QBObjref*>(ref->next());
      } while (ref != first);
    }
    out += "\n";
  });
  return out + fields;
}

// Gives each test a directory of its own and feeds byte strings to the dispatcher's stack-file
// reader through a real file there. The status of the latest read stays in status_, so a test can
// look at why open returned null.
class HcImportTest : public StackCommandFixture {
 protected:
  void SetUp() override {
    StackCommandFixture::SetUp();
    // The process id and the test's name are both in the path, so test processes running side by
    // side do not write over each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("qb_hcimport_" + std::to_string(os_process_id()) + "_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    // The overload that takes an error code does not throw, so a directory that cannot be removed
    // does not turn a finished test into a failure.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    StackCommandFixture::TearDown();
  }

  // The file read by the stack-file reader; null when it made no stack.
  QBStack* open(const std::string& bytes, const std::string& name = "Imported.stack") {
    // The file's name matters: a stack not wrapped in MacBinary is named after it, as "stack
    // Imported.stack" in the descriptions shows. Tests that open several stacks therefore pass
    // different names.
    const std::string file = (dir_ / name).generic_string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading. Binary mode keeps bytes that look like line ends
    // unchanged.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    QBStream* stream = os_open_file(file.c_str(), "rb", false, false, 0);
    // The fatal ASSERT macros need a function that returns void, so the failure is recorded with
    // EXPECT and the early return is written by hand.
    EXPECT_NE(stream, nullptr);
    if (stream == nullptr) return nullptr;
    QBStack* stack = nullptr;
    status_ = dispatcher_.readStackFile(file.c_str(), file.c_str(), stream, stack);
    // The stream is closed here whatever the status was, since the caller that opened it also
    // closes it.
    os_close_file(stream);
    return status_ == QBStackFileStatus::kOk ? stack : nullptr;
  }
  // Null means either that the kept file could not be read or that the import failed. OPEN_FIXTURE
  // reads the file again to tell the two apart.
  QBStack* openFixture(const std::string& name) {
    const std::string bytes = hc_fixture(name + ".stack");
    if (bytes.empty()) return nullptr;
    return open(bytes, name + ".stack");
  }
  static std::string log() { return text(QBhcstat); }
  // Finds a field by its part number, which is unique only within one owner: TestContents has a
  // field with number 1 in its background and another on its card. The background argument chooses
  // between the two. When several fields match, the last one visited is returned; without a match
  // the result is null.
  static QBField* field(QBStack& stack, uint16_t altId, bool background) {
    QBField* found = nullptr;
    auto look = [&](QBObject* control, auto&& self) -> void {
      if (control->getType() == QB_TYPE_FIELD && control->getAltId() == altId) found = static_cast<QBField*>(control);
      if (background && control->getType() == QB_TYPE_GROUP) {
        each_control(static_cast<QBGroup*>(control)->getChildren(), [&](QBObject* child) { self(child, self); });
      }
    };
    each_control(stack.getControls(), [&](QBObject* control) {
      // The comparison lets through just the groups when a background field is wanted, and just
      // the controls outside groups when a card field is wanted.
      if (background == (control->getType() == QB_TYPE_GROUP)) look(control, look);
    });
    return found;
  }

  std::filesystem::path dir_;
  QBStackFileStatus status_ = QBStackFileStatus::kOk;
};

// Declares the stack pointer in the calling scope and leaves the test if there is none: skipped
// when the kept file cannot be read, failed with the import's log when the file is there but made
// no stack. It returns from the enclosing function, so it belongs directly in a test body, and a
// skip inside a loop ends the whole test. The caller's semicolon closes the last assertion.
#define OPEN_FIXTURE(stack, name)                                                        \
  QBStack* stack = openFixture(name);                                                    \
  if (stack == nullptr && hc_fixture(std::string(name) + ".stack").empty()) {            \
    GTEST_SKIP() << "the kept stack " << name << " cannot be read here";                 \
  }                                                                                      \
  ASSERT_NE(stack, nullptr) << log()

const char* const kStacks[] = {
    "TestBackgroundProperties", "TestBitmap",        "TestButtonProperties", "TestCantAbort",
    "TestCantDelete",           "TestCantModify",    "TestCantPeek",         "TestCardProperties",
    "TestCardsBackgrounds",     "TestContents",      "TestFieldProperties",  "TestFormattedContent",
    "TestManyCards",            "TestPassword",      "TestPrivateAccess",    "TestStackScript",
    "TestStrangeFlags",         "TestUserLevel1",    "TestUserLevel5",       "TestV1",
    "TestVersion",              "TestWindowSize",
};

uint32_t card_count(QBStack& stack) {
  uint32_t n = 0;
  each_control(stack.getCards(), [&](QBObject*) { n++; });
  return n;
}

// Joins the ids of the first cards with spaces, for example "2928 29104" for two. The counter goes
// up for each card visited, so cards after the limit are walked but not added.
std::string card_ids(QBStack& stack, uint32_t first) {
  std::string out;
  uint32_t n = 0;
  each_control(stack.getCards(), [&](QBObject* card) {
    if (n++ < first) out += (out.empty() ? "" : " ") + std::to_string(card->getId());
  });
  return out;
}

TEST_F(HcImportTest, RealStacksOpenAsEngineStacksWithTheirCardsInOrder) {
  for (const char* name : kStacks) {
    SCOPED_TRACE(name);
    OPEN_FIXTURE(stack, name);
    EXPECT_TRUE(stack->isHcStack());
    EXPECT_TRUE(stack->getHcAddressing());
    EXPECT_TRUE((stack->getFlags() & QB_STACK_DYNAMIC_PATHS) != 0);
    EXPECT_EQ(text(stack->getName()), std::string(name) + ".stack");
    EXPECT_TRUE(QBStack::isMainStackListed(stack));
    // A freshly imported stack stands at its first card.
    EXPECT_EQ(stack->getCurrentCard(), stack->getFirstCard());
    // The log holds no error of the builder's.
    EXPECT_EQ(log().find("Error"), std::string::npos) << log();
    // A search with rfind limited to position 0 is a prefix test: the log must begin with these
    // words, not merely contain them.
    EXPECT_EQ(log().rfind("Loading stack ", 0), 0u);
  }
  OPEN_FIXTURE(many, "TestManyCards");
  EXPECT_EQ(card_count(*many), 200u);
  EXPECT_EQ(card_ids(*many, 2), "2928 29104");
  OPEN_FIXTURE(v1, "TestV1");
  EXPECT_EQ(card_count(*v1), 9u);
  EXPECT_EQ(card_ids(*v1, 1), "5757");
  // Every button of the cards and backgrounds is made.
  uint32_t buttons = 0;
  auto countButtons = [&](QBObject* control, auto&& self) -> void {
    // The comparison yields 0 or 1, so adding it counts the buttons; groups are then searched for
    // more.
    buttons += control->getType() == QB_TYPE_BUTTON;
    if (control->getType() == QB_TYPE_GROUP) {
      each_control(static_cast<QBGroup*>(control)->getChildren(), [&](QBObject* child) { self(child, self); });
    }
  };
  each_control(v1->getControls(), [&](QBObject* control) { countButtons(control, countButtons); });
  EXPECT_EQ(buttons, 123u);
}

TEST_F(HcImportTest, TheStackKeepsItsScriptSizeProtectionAndFont) {
  OPEN_FIXTURE(script, "TestStackScript");
  EXPECT_EQ(text(script->getScript()), "-- script of stack\n-- with two lines");
  EXPECT_EQ(script->getRect().width, 512);
  EXPECT_EQ(script->getRect().height, 342);
  const char* font = nullptr;
  uint16_t height = 0, size = 0, style = 0;
  QBFontMetrics* metrics = nullptr;
  // The font, sizes and style are returned through the reference arguments. The values expected
  // below are those of the stack itself, which its objects fall back on when they set no font of
  // their own.
  script->getFontAttributes(font, height, size, style, metrics);
  EXPECT_EQ(text(font), "helvetica");
  EXPECT_EQ(size, 12);
  EXPECT_EQ(height, 16);
  EXPECT_EQ(style, QB_STYLE_PLAIN);
  EXPECT_FALSE(script->isCantModify());
  const struct {
    const char* name;
    uint32_t flag;
  } flags[] = {{"TestCantAbort", QB_STACK_CANT_ABORT},
               {"TestCantDelete", QB_STACK_CANT_DELETE},
               {"TestCantModify", QB_STACK_CANT_MODIFY}};
  for (const auto& f : flags) {
    OPEN_FIXTURE(stack, f.name);
    // All three protection flags are masked in before comparing, so the test also fails if a stack
    // that should have one protection comes out with a second.
    EXPECT_EQ(stack->getFlags() & (QB_STACK_CANT_ABORT | QB_STACK_CANT_DELETE | QB_STACK_CANT_MODIFY), f.flag) << f.name;
  }
  OPEN_FIXTURE(version, "TestVersion");
  // This stack differs from the 512 by 342 seen elsewhere, which shows that the size is taken from
  // the file and is not a constant.
  EXPECT_EQ(version->getRect().width, 448);
  EXPECT_EQ(version->getRect().height, 312);
}

TEST_F(HcImportTest, CardsKeepTheirIdsMarksBackgroundsAndPictures) {
  OPEN_FIXTURE(stack, "TestCardsBackgrounds");
  // The id of an imported stack is the highest id in use, here 5225, the last card's. In
  // TestContents it is 3784, that of the last button made.
  EXPECT_EQ(describe(*stack),
            "stack TestCardsBackgrounds.stack 0,0,512,342 1c80808 id 5225\n"
            "group 2769 alt 0  0,0,512,342 6900\n"
            "group 3887 alt 0  0,0,512,342 6900\n"
            "group 5065 alt 0  0,0,512,342 6900\n"
            "card 2842 : 2769\n"
            "card 3767  marked: 2769\n"
            "card 4162 : 3887\n"
            "card 4585  marked: 3887\n"
            "card 4660 : 3887\n"
            "card 5225 : 5065\n");
  OPEN_FIXTURE(named, "TestCardProperties");
  EXPECT_NE(describe(*named).find("card 4151 some card name: 2693\n"), std::string::npos);
  // Backgrounds own their pictures and fields; card pictures belong to the stack.
  OPEN_FIXTURE(v1, "TestV1");
  const std::string v1Text = describe(*v1);
  // A group's box is that of its children widened by 4 on each side. The picture here is
  // 0,0,512,342, so the group is -4,-4 with a width of 512 + 8 = 520 and a height of 342 + 8 =
  // 350. The picture comes before the fields.
  EXPECT_NE(v1Text.find("group 2106 alt 0  -4,-4,520,350 6900\n  image 2843 alt 0  0,0,512,342 944\n"
                        "  field 7502 alt 1  26,38,364,24 22908\n"),
            std::string::npos)
      << v1Text;
  // The leading line break pins the image to the start of a line, so it is not indented and
  // therefore not inside a group.
  EXPECT_NE(v1Text.find("\nimage 3976 alt 0  32,87,384,201 944\n"), std::string::npos);
  // The card refers to its background's group first, then to its own picture, then to its parts.
  EXPECT_NE(v1Text.find("card 5757 : 5378 3976 7513 7514 7515 7516 7517 7518 7519\n"), std::string::npos);
  EXPECT_NE(v1Text.find("text 7502 on 4100: Icon Buttons\n"), std::string::npos);
  OPEN_FIXTURE(backgrounds, "TestBackgroundProperties");
  const std::string bgText = describe(*backgrounds);
  // A background without protections has flags 6900. This one adds 10000 in hex, and the next one
  // 20000, so each protection shows as a single extra bit.
  EXPECT_NE(bgText.find("group 2563 alt 0  0,0,512,342 16900\n"), std::string::npos) << bgText;  // cantDelete
  EXPECT_NE(bgText.find("group 4130 alt 0  0,0,512,342 26900\n"), std::string::npos);            // dontSearch
  EXPECT_NE(bgText.find("group 4698 alt 0 some background name"), std::string::npos);
}

TEST_F(HcImportTest, FieldTextsGoToTheirCardsAndSharedTextsToAll) {
  OPEN_FIXTURE(stack, "TestContents");
  // New ids follow the highest one in the file: the last card is 3778, so the parts become 3779 to
  // 3784. Part numbers are kept as alt ids and start at 1 again for the card's parts. The group's
  // box encloses its children by 4 on each side: the leftmost child starts at 52, giving 48, and
  // the rightmost ends at 485, giving 48 + 441 = 489.
  EXPECT_EQ(describe(*stack),
            "stack TestContents.stack 0,0,512,342 1c80808 id 3784\n"
            "group 2605 alt 0  48,27,441,184 6900\n"
            "  field 3779 alt 1  52,33,201,86 2968\n"
            "  field 3780 alt 2  284,31,201,86 142968\n"
            "  button 3781 alt 3 New Button 110,184,96,23 40440b69\n"
            "  button 3782 alt 4 New Button 315,178,96,23 40450b69\n"
            "field 3783 alt 1  53,241,201,86 2968\n"
            "button 3784 alt 2 New Button 338,268,96,23 40450b69\n"
            "card 2996 : 2605 3783 3784\n"
            "card 3778 : 2605\n"
            "text 3779 on 2996: card content in bg field\n"
            "text 3780 on 2996: shared content\n"
            "text 3780 on 3778: shared content\n"
            "text 3783 on 2996: card content\n");
}

TEST_F(HcImportTest, StyledTextKeepsItsFontsSizesAndStyles) {
  OPEN_FIXTURE(stack, "TestFormattedContent");
  QBField* formatted = field(*stack, 2, false);
  ASSERT_NE(formatted, nullptr);
  const uint32_t card = stack->getFirstCard()->getId();
  const std::string t = field_text(*formatted, card);
  // This check has to be fatal: the positions below are looked up in this text, and a word that is
  // not found would give a huge offset after the cast.
  ASSERT_EQ(t, "formatted content: fontsizestyleall");
  auto at = [&](const char* word) { return static_cast<uint32_t>(t.find(word)); };
  const struct {
    const char* word;
    uint16_t property;
    const char* value;
  } cases[] = {
      {"font", QB_PROP_TEXT_FONT, "times"},  {"size", QB_PROP_TEXT_SIZE, "18"},
      {"style", QB_PROP_TEXT_STYLE, "bold"}, {"formatted", QB_PROP_TEXT_STYLE, ""},
  };
  for (const auto& c : cases) {
    const uint32_t start = at(c.word);
    // The styled words run together without spaces, so the ranges test the exact ends of the runs:
    // "font" is 19 to 23, "size" 23 to 27 and "style" 27 to 32. "formatted" at 0 to 9 has no style
    // and is expected to read as empty.
    EXPECT_EQ(attribute(*formatted, card, c.property, start, start + static_cast<uint32_t>(strlen(c.word))), c.value)
        << c.word;
  }
}

TEST_F(HcImportTest, ACardPictureBecomesAnImageOfItsPixels) {
  OPEN_FIXTURE(stack, "TestBitmap");
  QBHcstack record;
  // The same file is read a second time straight into a record, so the image made by the builder
  // is compared with bits that did not pass through it. Pictures keep their ids, which is why 3701
  // finds both.
  ASSERT_EQ(hc_read(record, hc_fixture("TestBitmap.stack")), QBHcReadStatus::kRead);
  const QBHcbitmap* bitmap = record.findBitmap(3701);
  ASSERT_NE(bitmap, nullptr);
  auto* image = static_cast<QBImage*>(stack->findControlById(QB_TYPE_IMAGE, 3701));
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE((image->getFlags() & QB_FLAG_VISIBLE) != 0);
  EXPECT_EQ(box_text(image->getRect()), box_text(bitmap->rect));
  // The pixels and the mask are fetched after makePixels has succeeded; the sizes used by the
  // loops come from that buffer.
  ASSERT_TRUE(image->makePixels());
  const QBImageBuffer& pixels = *image->getPixels();
  ASSERT_NE(image->getMask(), nullptr);
  uint64_t black = 0, differing = 0;
  for (uint32_t y = 0; y < pixels.height; y++) {
    for (uint32_t x = 0; x < pixels.width; x++) {
      const bool ink = image_bit(*bitmap->image, x, y);
      black += ink;
      // A pixel counts as shown black when the mask lets it through and its red, green and blue
      // are all zero; the top byte is left out of the comparison. Ink that is missing and black
      // that should not be there both count as differing.
      const bool shownBlack = image_bit(*image->getMask(), x, y) && (image_row32(pixels, y)[x] & 0xFFFFFF) == 0;
      differing += ink != shownBlack;
    }
  }
  // Without a lower limit on the black pixels, an empty picture compared with an empty image would
  // pass.
  EXPECT_GT(black, 1000u);
  EXPECT_EQ(differing, 0u);
  // The background's picture is hidden by its flags: kept, but invisible.
  auto* hidden = static_cast<QBImage*>(stack->findControlById(QB_TYPE_IMAGE, 3920));
  ASSERT_NE(hidden, nullptr);
  EXPECT_FALSE((hidden->getFlags() & QB_FLAG_VISIBLE) != 0);
}

TEST_F(HcImportTest, ShowAndHideTakeTheImportedCardAndBackgroundPictures) {
  OPEN_FIXTURE(stack, "TestBitmap");
  ASSERT_TRUE(stack->openWindow(stack->getRect(), QB_MODE_AS_STYLE));
  QBdefaultstack = stack;
  // The handler reverses what the import made: card picture 3701 starts visible and background
  // picture 3920 starts hidden. A command that did nothing would therefore be noticed in either
  // case.
  ASSERT_TRUE(stack->setScript("on t\n  hide card picture\n  show background picture\nend t\n"));
  // The message goes to the card, which has no such handler in this test, and is handled by the
  // stack's script further along the message path.
  EXPECT_EQ(send(*stack->getCurrentCard(), "t"), QBMessageStatus::kHandled);
  const QBObject* card_picture = stack->findControlById(QB_TYPE_IMAGE, 3701);
  const QBObject* background_picture = stack->findControlById(QB_TYPE_IMAGE, 3920);
  ASSERT_NE(card_picture, nullptr);
  ASSERT_NE(background_picture, nullptr);
  EXPECT_FALSE((card_picture->getFlags() & QB_FLAG_VISIBLE) != 0);
  EXPECT_TRUE((background_picture->getFlags() & QB_FLAG_VISIBLE) != 0);
}

// A stack of one background with a field and one card whose picture is hidden, with
// a style table and the texts of both.
std::string styled_stack(uint8_t flagsA, uint8_t flagsB, uint8_t style, const std::string& texts, uint16_t textCount) {
  // The table has room for 24 bytes of header and two entries of 24 bytes, the first at 24 and the
  // second at 48. The count stands at 18. Each entry carries its number at its offset 2, and the
  // style runs of a text refer to that number.
  HcBlock styles("STBL", 24 + 2 * 24);
  styles.u16(18, 2);
  styles.u16(24 + 2, 1).u16(24 + 12, 0xFFFF).u16(24 + 14, 0x100).u16(24 + 16, 18);    // bold, 18
  styles.u16(48 + 2, 2).u16(48 + 12, 0xFFFF).u16(48 + 14, 0x200).u16(48 + 16, 0xFFFF);  // italic
  // The second argument is the kind of part: 2 makes a field and 1 a button. The bytes patched
  // below hold what the caller varies, and byte 29 returns as the field's text height of 16.
  std::string part = hc_part(1, 2, "notes");
  part[5] = static_cast<char>(flagsA);
  part[14] = static_cast<char>(flagsB);
  part[15] = static_cast<char>(style);
  part[25] = 12;
  part[29] = 16;
  HcBlock background("BKGD", 50);
  // The background has id 100 and announces one part. The count at 36 must agree with the parts
  // placed from offset 50 on, as in the test that puts two parts there and writes 2.
  background.u32(8, 100).u16(36, 1).raw(50, part + std::string(4, '\0'));
  HcBlock bitmap("BMAP", 64);
  // The picture's edges are written top, left, bottom, right: 0, 0, 2, 32 becomes the box
  // 0,0,32,2, which is 32 wide and 2 high.
  bitmap.u32(8, 300).u16(40, 0).u16(42, 0).u16(44, 2).u16(46, 32).u32(56, 0).raw(64, "\x82\x82");
  std::string card = hc_card(200, 100, {}, textCount, texts);
  // The picture's id, 300, does not fit in one byte. It is stored with the high byte first: 1 at
  // offset 18 and 44 at offset 19, since 256 + 44 = 300.
  card[16 + 3] = static_cast<char>(300 & 0xFF);
  card[16 + 2] = static_cast<char>(300 >> 8);
  card[20] = 0x20;
  return hc_stack({styles.bytes(), background.bytes(), bitmap.bytes(), card});
}

// Builds one text record with style runs: id, length, table size with its high bit set, runs,
// characters. The table size includes its own two bytes, and the length covers table and
// characters but not the id or itself. With 8 bytes of runs and "ab\rcd" the table is 10 and the
// length 15, making 19 bytes that are padded to 20.
std::string styled_text(int16_t id, const std::string& body, const std::string& runs) {
  const uint16_t table = static_cast<uint16_t>(2 + runs.size());
  const uint16_t length = static_cast<uint16_t>(table + body.size());
  std::string out = hc_be16(static_cast<uint16_t>(id)) + hc_be16(length) + hc_be16(static_cast<uint16_t>(0x8000 | table)) + runs + body;
  // Records are padded to an even size. The padding byte is not counted in the length, so it does
  // not become part of the text.
  if (out.size() % 2 != 0) out.push_back('\0');
  return out;
}

TEST_F(HcImportTest, StyleRunsFallOnTheirParagraphsAndCharacters) {
  // The runs are pairs of a start position and a style number: from 0 style 1, bold at 18, and
  // from 3 style 2, italic. Position 3 is the "c", counting the return as a character.
  const std::string runs = hc_be16(0) + hc_be16(1) + hc_be16(3) + hc_be16(2);
  QBStack* stack = open(styled_stack(0, 0, 0, styled_text(1, "ab\rcd", runs), 1));
  ASSERT_NE(stack, nullptr) << log();
  QBField* notes = field(*stack, 1, true);
  ASSERT_NE(notes, nullptr);
  // The return that separates paragraphs in the file is a line feed in the field.
  EXPECT_EQ(field_text(*notes, 200), "ab\ncd");
  EXPECT_EQ(attribute(*notes, 200, QB_PROP_TEXT_STYLE, 0, 2), "bold");
  EXPECT_EQ(attribute(*notes, 200, QB_PROP_TEXT_SIZE, 0, 2), "18");
  EXPECT_EQ(attribute(*notes, 200, QB_PROP_TEXT_STYLE, 3, 5), "italic");
  // A character that widens to two moves the runs after it on, so they keep their characters.
  const std::string widened = hc_be16(0) + hc_be16(2) + hc_be16(2) + hc_be16(1);
  // The literal is split after \xB2 because "b" and "c" are hex digits and would be read as part
  // of the escape. The second run starts at stored position 2, the "b"; once the sign has become
  // "<=", that same "b" stands at position 3.
  stack = open(styled_stack(0, 0, 0, styled_text(1, "a\xB2" "bc", widened), 1), "Widened.stack");
  ASSERT_NE(stack, nullptr) << log();
  notes = field(*stack, 1, true);
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(field_text(*notes, 200), "a<=bc");
  EXPECT_EQ(attribute(*notes, 200, QB_PROP_TEXT_STYLE, 0, 3), "italic");
  EXPECT_EQ(attribute(*notes, 200, QB_PROP_TEXT_STYLE, 3, 5), "bold");
}

TEST_F(HcImportTest, FieldFlagsAndStylesMapToTheEngines) {
  // A row names the flags that must be set and those that must be clear; other flags are not
  // checked. Styles affect the outcome as well as the bits: 0x40 in flagsB gives show-lines with
  // style 2 but not with style 7, the one that has a scrollbar.
  const struct {
    uint8_t flagsA, flagsB, style;
    uint32_t set, clear;
  } cases[] = {
      {0x01, 0, 0, QB_FIELD_LOCK_TEXT | QB_FLAG_THREE_D, QB_FLAG_TRAVERSAL_ON | QB_FLAG_OPAQUE},
      {0x01, 0x80, 1, QB_FIELD_LOCK_TEXT | QB_FIELD_LIST | QB_FLAG_TRAVERSAL_ON | QB_FLAG_OPAQUE, QB_FLAG_SHOW_BORDER},
      {0x02 | 0x10 | 0x20, 0x40, 2, QB_FIELD_AUTO_TAB | QB_FIELD_DONT_SEARCH | QB_FIELD_DONT_WRAP | QB_FIELD_SHOW_LINES |
                                         QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE,
       QB_FIELD_LOCK_TEXT},
      {0x04 | 0x08 | 0x80, 0x10, 4, QB_FIELD_SHARED_TEXT | QB_FIELD_LOCK_TEXT | QB_FIELD_MULTIPLE_HILITES | QB_FLAG_SHADOW,
       QB_FIELD_FIXED_HEIGHT | QB_FLAG_VISIBLE},
      {0, 0x40, 7, uint32_t{QB_FLAG_VSCROLLBAR} | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D, QB_FIELD_SHOW_LINES},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    // The counter goes into the file name and is then raised, so each row opens a stack with a
    // name of its own.
    QBStack* stack = open(styled_stack(c.flagsA, c.flagsB, c.style, "", 0), "Flags" + std::to_string(n++) + ".stack");
    ASSERT_NE(stack, nullptr) << log();
    QBField* notes = field(*stack, 1, true);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->getFlags() & c.set, c.set);
    EXPECT_EQ(notes->getFlags() & c.clear, 0u);
    EXPECT_EQ(notes->getVScrollbar() != nullptr, c.style == 7);
    EXPECT_EQ(static_cast<QBObject*>(notes)->getTextHeight(), 16);
    EXPECT_EQ(notes->getRect().width, 101);
  }
  // wideMargins.
  QBStack* wide = open(styled_stack(0, 0x20, 0, "", 0), "Wide.stack");
  ASSERT_NE(wide, nullptr);
  EXPECT_FALSE(field(*wide, 1, true)->hasDefaultMargins());
}

TEST_F(HcImportTest, AHiddenCardPictureIsAnInvisibleImageTheCardStillShows) {
  QBStack* stack = open(styled_stack(0, 0, 0, "", 0));
  ASSERT_NE(stack, nullptr) << log();
  // The field's id 301 is the first free one after picture 300. The group encloses the field's
  // 20,10,101,31 by 4 on each side, giving 16,6,109,39. The hidden picture has flags 144 where
  // visible ones have 944, yet the card still refers to it.
  EXPECT_EQ(describe(*stack),
            "stack Imported.stack 0,0,512,342 1c80808 id 301\n"
            "group 100 alt 0  16,6,109,39 6900\n"
            "  field 301 alt 1 notes 20,10,101,31 22908\n"
            "image 300 alt 0  0,0,32,2 144\n"
            "card 200 : 100 300\n");
}

TEST_F(HcImportTest, TheLogBecomesHcImportStatAndOpensTheStatusStack) {
  // The status stack is found by this name among the loaded stacks, so it has to exist, with a
  // card to show, before the import runs.
  QBStack* status = newStack("HyperCard Import Status");
  ASSERT_TRUE(status->ensureCard());
  HcBlock odd("ODDS", 16);
  QBStack* stack = open(hc_stack({odd.bytes(), hc_card(7, 0, {})}));
  ASSERT_NE(stack, nullptr);
  // The section type is reported in hex: 4f, 44, 44, 53 are the letters of "ODDS". The line break
  // in front shows that the error follows the opening line, so the log has more than one line.
  EXPECT_NE(log().find("\nError: unknown section type -> 4f444453"), std::string::npos) << log();
  EXPECT_TRUE(stack->isOpen());
  EXPECT_TRUE(status->isOpen());
  // A log of one line opens nothing; neither does one while error dialogs are locked.
  QBStack* quiet = open(hc_stack({hc_card(7, 0, {})}), "Quiet.stack");
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(log().find('\n'), std::string::npos) << log();
  EXPECT_FALSE(quiet->isOpen());
  QBlockerrors = true;
  // The same unknown block is imported under the lock, so the lock is the difference from the
  // first case. The lock is a global and is taken off before the assertions, because a fatal one
  // would leave the test with it still on.
  QBStack* locked = open(hc_stack({odd.bytes(), hc_card(7, 0, {})}), "Locked.stack");
  QBlockerrors = false;
  ASSERT_NE(locked, nullptr);
  EXPECT_FALSE(locked->isOpen());
}

TEST_F(HcImportTest, WhatIsNoHyperCardStackIsLeftToTheOtherReaders) {
  newStack("loaded");
  // Stacks are loaded: a file that is none is refused, and hcImportStat is left alone.
  QBhcstat = util_clone_cstring("before");
  EXPECT_EQ(open("no stack at all, only some words"), nullptr);
  EXPECT_EQ(status_, QBStackFileStatus::kFailed);
  EXPECT_EQ(value_of(QBresult), "file is not a stack");
  // The old log is still there, so refusing a file of another kind does not touch the log at all.
  EXPECT_EQ(log(), "before");
  // A HyperCard stack that cannot be read fails with the import's log.
  std::string future = hc_stack({hc_card(7, 0, {})});
  // Overwriting this byte of a valid stack makes it claim format 9. It is still recognized as a
  // HyperCard stack, so the failure is reported in the import's log.
  future[108] = 9;
  EXPECT_EQ(open(future), nullptr);
  EXPECT_EQ(status_, QBStackFileStatus::kFailed);
  EXPECT_NE(log().find("Error: HyperCard format 9 is not known"), std::string::npos) << log();
}

TEST_F(HcImportTest, IconsAndCursorsBecomeImagesInTheirGroups) {
  // A cursor is 68 bytes: 32 of image, 32 of mask, and the hot spot as two 16-bit numbers with the
  // vertical one first.
  std::string cursor = std::string(32, '\xF0') + std::string(32, '\xFF') + hc_be16(3) + hc_be16(7);
  const std::string fork = hc_resource_fork({{{"ICON", 128, "i1", std::string(128, '\x80')}, {"ICON", 129, "i2", std::string(128, '\x01')}},
                                             {{"CURS", 130, "c1", cursor}}});
  QBStack* stack = open(hc_mac_binary("Resources", "STAK", hc_stack({hc_card(7, 0, {})}), fork));
  ASSERT_NE(stack, nullptr) << log();
  // Inside a MacBinary wrapper the name comes from the wrapper's header and not from the file,
  // which is still called Imported.stack.
  EXPECT_EQ(text(stack->getName()), "Resources");
  // Images keep their resource ids, and the groups take the next free ones, 131 and 132. Icons
  // stand side by side, 32 apart: two of them are 64 wide, and 4 on each side makes 72 by 40. The
  // one cursor of 16 gives 24 by 24. The card's list is empty, so these groups are in the stack
  // without being placed on a card.
  EXPECT_EQ(describe(*stack),
            "stack Resources 0,0,512,342 1c80808 id 132\n"
            "group 131 alt 0 HC Icons -4,-4,72,40 6900\n"
            "  image 128 alt 0 i1 0,0,32,32 944\n"
            "  image 129 alt 0 i2 32,0,32,32 944\n"
            "group 132 alt 0 HC cursors -4,-4,24,24 6900\n"
            "  image 130 alt 0 c1 0,0,16,16 944\n"
            "card 7 :\n");
  // The cursor's hot spot: horizontal 7, vertical 3.
  constexpr uint16_t kHotSpot = 404;
  auto* group = static_cast<QBGroup*>(stack->findControlById(QB_TYPE_GROUP, 132));
  ASSERT_NE(group, nullptr);
  QBExecPoint ep;
  // The property gives the horizontal position first, the reverse of the order in the resource.
  // The cursor is the sole child of its group, so the head of the ring is the right image.
  ASSERT_EQ(group->getChildren()->getProperty(0, kHotSpot, ep, QBString(), false), QBEvalStatus::kOk);
  EXPECT_EQ(std::string(ep.text, ep.length), "7,3");
}

TEST_F(HcImportTest, ImportingRunsOutOfMemoryCleanly) {
  // Styled texts, a picture, buttons of every style, icons, a cursor and a sound.
  const std::string styled = hc_fixture("TestFormattedContent.stack");
  const std::string pictured = hc_fixture("TestBitmap.stack");
  const std::string buttons = hc_fixture("TestButtonProperties.stack");
  // An empty string means the kept file could not be read. The sweep needs all three, so the test
  // is skipped rather than run on part of the input.
  if (styled.empty() || pictured.empty() || buttons.empty()) GTEST_SKIP() << "the kept stacks cannot be read here";
  const std::string fork = hc_resource_fork({{{"ICON", 128, "i", std::string(128, '\x80')}},
                                             {{"CURS", 129, "c", std::string(68, '\x0F')}},
                                             {{"snd ", 130, "s", hc_sound(1, 22254, 60, "abc")}}});
  const std::string wrapped = hc_mac_binary("Sweep", "STAK", styled, fork);
  const std::string file = (dir_ / "sweep.stack").generic_string();
  for (const std::string* input : {&wrapped, &pictured, &buttons}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(input->data(), static_cast<std::streamsize>(input->size()));
    // The globals are reset at the end of each round, so the stack that has to be loaded
    // beforehand is made anew for each input.
    newStack("loaded");
    QBStack* made = nullptr;
    QBSweepSteps steps;
    // The sweep runs this step again and again while allocations fail. Failing to open the file
    // counts as an ordinary failed run, and the stream is closed whether or not the import
    // succeeded, so the step itself leaves nothing open.
    steps.work = [&] {
      QBStream* stream = os_open_file(file.c_str(), "rb", false, false, 0);
      if (stream == nullptr) return false;
      const QBStackFileStatus status = dispatcher_.readStackFile(file.c_str(), file.c_str(), stream, made);
      os_close_file(stream);
      return status == QBStackFileStatus::kOk;
    };
    steps.checkSuccess = [&](const QBSweepRun& run) {
      ASSERT_NE(made, nullptr) << run.failFrom;
      EXPECT_TRUE(made->isHcStack()) << run.failFrom;
    };
    // Puts back what a run may have changed: the stack, the log and the result. The pointers are
    // set to null after deletion because the next run may fail before it assigns them, and the old
    // values would then be deleted twice.
    steps.undo = [&] {
      if (made != nullptr) dispatcher_.deleteStack(made, true);
      made = nullptr;
      engine_delete(QBhcstat);
      QBhcstat = nullptr;
      result_.clear(true);
    };
    // The display keeps the fonts it makes: one import first makes them.
    ASSERT_TRUE(steps.work());
    // The warm-up import is undone as well, so the sweep starts from the same state that its undo
    // step restores.
    steps.undo();
    qb_allocation_sweep("HyperCard import", steps);
    reset_stack_globals();
  }
}


// The control of a part: by its part id among the children of a background's group,
// or among the stack's own controls for a part of a card (group 0).
template <class T>
T* part_control(QBStack& stack, uint32_t group, uint16_t altId, uint16_t type) {
  QBObject* ring = stack.getControls();
  if (group != 0) {
    auto* owner = static_cast<QBGroup*>(stack.findControlById(QB_TYPE_GROUP, group));
    // A group that does not exist gives a null ring, which each_control skips, so the answer is
    // null rather than a control from somewhere else.
    ring = owner != nullptr ? owner->getChildren() : nullptr;
  }
  T* found = nullptr;
  each_control(ring, [&](QBObject* control) {
    // The first match is kept, and groups met on the way are not searched. The cast holds because
    // the type was compared just before, provided the caller passes the type that belongs to T.
    if (found == nullptr && control->getType() == type && control->getAltId() == altId) found = static_cast<T*>(control);
  });
  return found;
}

// The result is null when there is no such button. Group 0 means the buttons of the cards.
QBButton* button_of(QBStack& stack, uint32_t group, uint16_t altId) {
  return part_control<QBButton>(stack, group, altId, QB_TYPE_BUTTON);
}

struct FontOf {
  std::string name;
  uint16_t height = 0, size = 0, style = 0;
  bool own = false;
};

// Reports the font that applies to an object together with whether the object has text settings
// itself. Without the own flag, a font taken from the stack could not be told from an equal one
// set on the object.
FontOf font_of(QBObject& object) {
  FontOf f;
  const char* name = nullptr;
  QBFontMetrics* metrics = nullptr;
  object.getFontAttributes(name, f.height, f.size, f.style, metrics);
  f.name = text(name);
  f.own = (object.getFlags() & QB_FLAG_TEXT_ATTRIBUTES) != 0;
  return f;
}

TEST_F(HcImportTest, ButtonStylesBecomeTheEngineStylesAndLooks) {
  OPEN_FIXTURE(stack, "TestButtonProperties");
  // Every button of this background is a plain one of font 2002 (in the font table),
  // centred, with showName and a shared hilite; what differs is the style.
  constexpr uint32_t kBase = QB_BUTTON_DEFAULT_MARGINS | QB_BUTTON_SHOW_NAME | QB_BUTTON_SHARED_HILITE | QB_FLAG_VISIBLE |
                             QB_FLAG_THREE_D | QB_FLAG_TEXT_ATTRIBUTES;
  // The flags listed are those a style adds to the common base, and centring is kept apart because
  // some styles drop it. For example the default button differs from the standard one by 80000 in
  // hex.
  const struct {
    uint16_t altId;
    uint32_t added;
    bool centred;
    const char* style;
  } cases[] = {
      {1, 0x107, true, "rectangle"},       // transparent
      {2, 0x40000147, true, "rectangle"},  // opaque
      {3, 0xE0000167, true, "rectangle"},  // rectangle
      {4, 0xC00000E7, true, "rectangle"},  // shadow
      {5, 0x103, false, "checkbox"},       // check box: the part's alignment is dropped
      {6, 0x104, false, "radiobutton"},    // radio button
      {7, 0xE0000160, true, "standard"},   // standard
      {8, 0xE0080160, true, "standard"},   // default: the default flag too
      {9, 0x40000006, true, "oval"},       // oval
      {10, 0x20000365, false, "popup"},    // popup: centred by its style
  };
  constexpr uint16_t kStyle = 360;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.altId);
    QBButton* b = button_of(*stack, 4294, c.altId);
    ASSERT_NE(b, nullptr);
    // The whole flag word is compared, so a stray extra bit fails the test as surely as a missing
    // one.
    EXPECT_EQ(b->getFlags(), kBase | c.added | (c.centred ? QB_ALIGN_CENTER : 0));
    QBExecPoint ep;
    ASSERT_EQ(b->getProperty(0, kStyle, ep, QBString(), false), QBEvalStatus::kOk);
    EXPECT_EQ(std::string(ep.text, ep.length), c.style);
  }
  // The popup style and the menu mode are separate settings; this button needs both to work as an
  // option menu.
  EXPECT_EQ(button_of(*stack, 4294, 10)->getMenuMode(), QB_MENU_OPTION);
}

TEST_F(HcImportTest, ButtonsKeepTheirFlagsFamiliesTextsAndFonts) {
  OPEN_FIXTURE(stack, "TestButtonProperties");
  const struct {
    uint16_t altId;
    uint32_t set, clear;
    uint16_t family;
  } cases[] = {
      {1, QB_BUTTON_SHOW_NAME | QB_BUTTON_SHARED_HILITE, uint32_t{QB_BUTTON_AUTO_HILITE} | QB_FLAG_DISABLED, 0},
      {2, QB_FLAG_DISABLED | QB_FLAG_VISIBLE, 0, 0},
      {3, 0, QB_FLAG_VISIBLE, 0},
      {5, QB_BUTTON_AUTO_HILITE, 0, 6},  // a family hilites by itself
      {6, 0, uint32_t{QB_BUTTON_SHARED_HILITE} | QB_BUTTON_AUTO_HILITE, 0},
      {7, QB_BUTTON_AUTO_HILITE, 0, 0},
      {9, QB_BUTTON_SHARED_HILITE, QB_BUTTON_SHOW_NAME | QB_BUTTON_AUTO_HILITE, 0},
  };
  // Rows check selected bits and leave the rest open, unlike the exact comparison made for the
  // styles. The family is compared for each row, with 0 for a button in no family.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.altId);
    QBButton* b = button_of(*stack, 2670, c.altId);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getFlags() & c.set, c.set);
    EXPECT_EQ(b->getFlags() & c.clear, 0u);
    EXPECT_EQ(b->getFamily(), c.family);
  }
  // The shared hilite of the part, and a shared text as the button's text.
  EXPECT_EQ(button_of(*stack, 2670, 8)->getHilite(0), 1);
  EXPECT_EQ(button_of(*stack, 2670, 1)->getHilite(0), 0);
  EXPECT_EQ(text(button_of(*stack, 2670, 13)->getText()), "some button content");
  EXPECT_EQ(text(button_of(*stack, 2670, 11)->getName()), "some button name");
  // An icon that HyperCard's own set does not hold shows the engine's icon 330, in a
  // small font.
  QBButton* icon = button_of(*stack, 2670, 10);
  // The plain icon is the one set, and the show-icon flag has to be on as well for the button to
  // display it.
  EXPECT_EQ(icon->getIconId(QB_ICON_PLAIN), 330u);
  EXPECT_TRUE((icon->getFlags() & QB_BUTTON_SHOW_ICON) != 0);
  const FontOf small = font_of(*icon);
  EXPECT_EQ(small.name, "helvetica");
  EXPECT_EQ(small.size, 9);
  EXPECT_EQ(small.height, 12);

  // Fonts and alignment: font 3 from the table, size 17, left, centred and right.
  const FontOf table = font_of(*button_of(*stack, 5133, 3));
  EXPECT_TRUE(table.own);
  EXPECT_EQ(table.name, "helvetica");
  const FontOf large = font_of(*button_of(*stack, 5133, 4));
  EXPECT_EQ(large.size, 17);
  EXPECT_EQ(large.height, 22);
  // Alignment is a small group of bits, so it is cut out with its mask and compared as a whole
  // instead of testing one flag.
  EXPECT_EQ(button_of(*stack, 5133, 6)->getFlags() & QB_ALIGN_MASK, QB_ALIGN_LEFT);
  EXPECT_EQ(button_of(*stack, 5133, 7)->getFlags() & QB_ALIGN_MASK, QB_ALIGN_CENTER);
  EXPECT_EQ(button_of(*stack, 5133, 8)->getFlags() & QB_ALIGN_MASK, QB_ALIGN_RIGHT);
  // Without a font table, a plain 12-point button keeps the stack's font.
  OPEN_FIXTURE(v1, "TestV1");
  EXPECT_FALSE(font_of(*button_of(*v1, 2106, 13)).own);
}

TEST_F(HcImportTest, APopupShowsItsSelectedLineAndNoIcon) {
  OPEN_FIXTURE(stack, "TestButtonProperties");
  QBButton* popup = button_of(*stack, 3770, 2);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->style(), QB_BSTYLE_MENU);
  EXPECT_EQ(popup->getMenuMode(), QB_MENU_OPTION);
  EXPECT_EQ(text(popup->getText()), "1\n2\n3\n4\n5");
  // The selected line counts from 1: with the lines "1" to "5", a history of 4 selects the line
  // "4", which is also what the label shows.
  EXPECT_EQ(popup->getMenuHistory(), 4u);
  EXPECT_EQ(text(popup->getLabel()), "4");
  EXPECT_EQ(popup->getIconId(QB_ICON_PLAIN), 0u);
  // The title width is the label's width.
  constexpr uint16_t kLabelWidth = 396;
  QBButton* titled = button_of(*stack, 3770, 3);
  ASSERT_NE(titled, nullptr);
  QBExecPoint ep;
  ASSERT_EQ(titled->getProperty(0, kLabelWidth, ep, QBString(), false), QBEvalStatus::kOk);
  // The property arrives as a number, so it is turned into text before its characters are read.
  ASSERT_TRUE(ep.numberToString());
  EXPECT_EQ(std::string(ep.text, ep.length), "23");
}

TEST_F(HcImportTest, IconIdsBecomeTheEngineIconsLikeThem) {
  // An empty record holds no icons of its own, so each id below goes through the mapping. Id 0
  // stays 0, meaning no icon, and an id that is not known, such as 12345, becomes 330.
  QBHcstack none;
  const struct {
    uint32_t hc, engine;
  } table[] = {{0, 0}, {1000, 344}, {1013, 321}, {12345, 330}, {1, 604}, {65535, 605}, {49056, 339}, {21576, 808}};
  for (const auto& row : table) EXPECT_EQ(hcimport_map_icon_id(none, row.hc), row.engine) << row.hc;

  OPEN_FIXTURE(v1, "TestV1");
  // The rows with a group are looked up by part number. The row with group 0 is found by the
  // button's name instead, and its number merely labels the trace.
  const struct {
    uint32_t group;
    uint16_t altId;
    uint32_t icon;
  } buttons[] = {{2106, 22, 321}, {2106, 24, 352}, {0, 4, 344}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.altId);
    QBButton* shown = nullptr;
    if (b.group != 0) {
      shown = button_of(*v1, b.group, b.altId);
    } else {
      // The "Stack" button of the icon card.
      each_control(v1->getControls(), [&](QBObject* control) {
        // Card buttons of the whole stack are in this one ring, where part numbers repeat from
        // card to card, so the name is what singles out the button.
        if (control->getType() == QB_TYPE_BUTTON && text(control->getName()) == "Stack") shown = static_cast<QBButton*>(control);
      });
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getIconId(QB_ICON_PLAIN), b.icon);
    EXPECT_EQ(shown->getIconId(QB_ICON_HILITED), 0u);
    EXPECT_EQ(font_of(*shown).size, 9);
  }

  // An icon of the stack's own resource fork keeps its id; others are mapped.
  std::string own = hc_part(1, 1, "own");
  // The icon's id is stored with the high byte first at offsets 18 and 19. For 128 it is enough to
  // set the low byte.
  own[19] = static_cast<char>(128);
  std::string other = hc_part(2, 1, "other");
  other[18] = static_cast<char>(129 >> 8);
  other[19] = static_cast<char>(129 & 0xFF);
  // The fork holds icon 128 but not 129. Button 1 therefore keeps 128, while 129 is mapped like
  // any unknown id and becomes 330.
  const std::string fork = hc_resource_fork({{{"ICON", 128, "mine", std::string(128, '\x80')}}});
  QBStack* stack = open(hc_mac_binary("Own", "STAK", hc_stack({hc_card(7, 0, {own, other})}), fork));
  ASSERT_NE(stack, nullptr) << log();
  EXPECT_EQ(button_of(*stack, 0, 1)->getIconId(QB_ICON_PLAIN), 128u);
  EXPECT_EQ(button_of(*stack, 0, 2)->getIconId(QB_ICON_PLAIN), 330u);
}

TEST_F(HcImportTest, ButtonHilitesArePerCardOrShared) {
  // A background with a check box of its own hilites and one with a shared hilite
  // that is on; a card button with a text of its own and one with a hilite.
  std::string perCard = hc_part(1, 1, "per card");
  // With this bit the button's hilite is kept card by card. The second button lacks it and has
  // 0x40 set instead, so its hilite is shared and on for both cards.
  perCard[14] = 0x10;
  perCard[15] = 5;
  std::string shared = hc_part(2, 1, "shared");
  shared[14] = 0x40;
  HcBlock background("BKGD", 50);
  background.u32(8, 100).u16(36, 2).raw(50, perCard + shared + std::string(4, '\0'));
  std::string cardText = hc_part(3, 1, "menu");
  std::string cardHilite = hc_part(4, 1, "hilite");
  cardHilite[14] = 0x10;
  // Positive ids are parts of the background and negative ones parts of the card itself, so -3 is
  // the text of card part 3. For a button with hilites of its own, a record of "1" or "0" is the
  // hilite on that card.
  const std::string first = hc_plain_text(1, "1") + hc_plain_text(-3, "a\nb") + hc_plain_text(-4, "1");
  const std::string second = hc_plain_text(1, "0");
  const std::string bytes =
      hc_stack({background.bytes(), hc_card(200, 100, {cardText, cardHilite}, 3, first), hc_card(201, 100, {}, 1, second)});
  QBStack* stack = open(bytes);
  ASSERT_NE(stack, nullptr) << log();
  QBButton* box = button_of(*stack, 100, 1);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->style(), QB_BSTYLE_CHECKBOX);
  EXPECT_EQ(box->getHilite(200), 1);
  EXPECT_EQ(box->getHilite(201), 0);
  // The record that held the hilite must not turn up as the button's text as well.
  EXPECT_EQ(box->getText(), nullptr);
  QBButton* common = button_of(*stack, 100, 2);
  EXPECT_EQ(common->getHilite(200), 1);
  EXPECT_EQ(common->getHilite(201), 1);
  EXPECT_EQ(text(button_of(*stack, 0, 3)->getText()), "a\nb");
  QBButton* own = button_of(*stack, 0, 4);
  EXPECT_EQ(own->getHilite(200), 1);
  EXPECT_EQ(own->getText(), nullptr);
}

TEST_F(HcImportTest, SoundsBecomeAudioClips) {
  // Format 1 with base note 72 plays at half its stored rate; format 2 as stored.
  const std::vector<HcResource> sounds = {{"snd ", 1, "low", hc_sound(1, 22254, 72, std::string("\x80\x00\xFF", 3))},
                                          {"snd ", 2, "two", hc_sound(2, 11127, 60, "\x81")}};
  QBStack* stack = open(hc_mac_binary("Sounds", "STAK", hc_stack({hc_card(7, 0, {})}), hc_resource_fork({sounds})));
  ASSERT_NE(stack, nullptr) << log();
  const struct {
    const char* name;
    uint16_t rate;
    // Stored samples are unsigned with silence at 0x80, and the clip's are signed, so 0x80 is
    // taken off each: 80, 00, FF become 00, 80, 7F, and 81 becomes 01. The lengths are given
    // because a zero byte would end the string early. Note 72 is twelve semitones above 60, which
    // halves 22254 to 11127.
    std::string samples;
  } clips[] = {{"low", 11127, std::string("\x00\x80\x7F", 3)}, {"two", 11127, std::string("\x01", 1)}};
  auto* clip = static_cast<QBAudioClip*>(stack->getClips(QB_TYPE_AUDIOCLIP));
  // Starts at the card's id, 7. Each clip must then be above the one before it and not above the
  // stack's id, which is the highest in use.
  uint32_t lastId = 7;
  for (const auto& c : clips) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(text(clip->getName()), c.name);
    const QBSoundData& sound = clip->stored();
    EXPECT_EQ(sound.format, QBSoundFormat::SignedLinear);
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.width, 1);
    EXPECT_EQ(sound.rate, c.rate);
    ASSERT_EQ(sound.size, c.samples.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sound.data.get()), sound.size), c.samples);
    // Clips take ids above every id of the stack, the sounds' own among them.
    EXPECT_GT(clip->getId(), lastId);
    EXPECT_LE(clip->getId(), stack->getId());
    lastId = clip->getId();
    clip = static_cast<QBAudioClip*>(clip->next());
  }
  // Clips form a ring, so being back at the first after two steps shows that exactly two were
  // made.
  EXPECT_EQ(clip, stack->getClips(QB_TYPE_AUDIOCLIP));
  EXPECT_EQ(log().find('\n'), std::string::npos) << log();
}


// "import stack from file" runs as a statement of a handler; "ok", or its error's code.
std::string import_stack(const std::string& path) {
  // A statement runs in the context of a handler, so an empty one is parsed first and given to the
  // script point. The list must outlive the script point, and so must the statement's text, which
  // is passed as a bare pointer.
  QBHandlerlist handlers;
  QBHandler* handler = nullptr;
  EXPECT_EQ(handlers.parse(nullptr, "on h\nend h\n"), QBParseResult::kOk);
  EXPECT_TRUE(handlers.findHandler(QB_HANDLER_MESSAGE, QBString::fromCString("h"), handler));
  const std::string statement = "import stack from file \"" + path + "\"";
  QBScriptPoint sp(nullptr, &handlers, statement.c_str());
  sp.setHandler(handler);
  std::unique_ptr<QBStatement> parsed = parse_statement(sp);
  EXPECT_NE(parsed, nullptr) << statement;
  if (parsed == nullptr) return "no statement";
  // Errors left by an earlier statement are cleared, so the code returned at the end belongs to
  // this run.
  QBexecerrors.clear();
  QBExecPoint ep;
  if (parsed->exec(ep) == QBExecStatus::kNormal) return "ok";
  return last_error_code(QBexecerrors);
}

TEST_F(HcImportTest, ImportStackOpensTheStackOnceWhateverTheLogShows) {
  QBStack* from = newStack("from");
  ASSERT_TRUE(from->ensureCard());
  from->setFlag(true, QB_STACK_CANT_MODIFY);  // import stack does not modify the default stack
  QBdefaultstack = from;
  QBStack* status = newStack("HyperCard Import Status");
  ASSERT_TRUE(status->ensureCard());
  // The script counts its own openings in a global, which reveals a second opening that the open
  // state alone would hide.
  const std::string script = "on openStack\n  global gOpened\n  add 1 to gOpened\nend openStack\n";
  HcBlock odd("ODDS", 16);
  // The quiet stack comes first on purpose: the noisy one opens the status stack, which is not
  // closed again, so in the other order the quiet case would find it already open.
  const struct {
    const char* name;
    std::string bytes;
    bool statusShown;
  } cases[] = {{"Quiet.stack", hc_stack({hc_card(7, 0, {})}, 2, script), false},
               {"Noisy.stack", hc_stack({odd.bytes(), hc_card(7, 0, {})}, 2, script), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (dir_ / c.name).generic_string();
    std::ofstream(file, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
    clearGlobal("gOpened");
    EXPECT_EQ(import_stack(file), "ok") << text_of(QBexecerrors.getText());
    QBStack* imported = QBStack::findMainStackByName(QBString::fromCString(c.name));
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(imported->isOpen());
    // The noisy import has two reasons to open the stack, the command and the log. The count must
    // still be 1.
    EXPECT_EQ(globalValue("gOpened"), "1");
    EXPECT_EQ(status->isOpen(), c.statusShown);
  }
  // A file that holds no HyperCard stack opens nothing.
  const std::string words = (dir_ / "words.txt").generic_string();
  std::ofstream(words) << "no stack at all";
  // The two codes keep the cases apart: 262 for a file that is there but holds no stack, 261 for a
  // file that is missing.
  EXPECT_EQ(import_stack(words), "262");
  EXPECT_EQ(import_stack((dir_ / "missing.stack").generic_string()), "261");
}


TEST_F(HcImportTest, ACardsTextOfASharedTextFieldLeavesTheSharedTextAlone) {
  std::string notes = hc_part(1, 2, "notes");
  notes[5] = 0x08;  // sharedText
  HcBlock background("BKGD", 50);
  // The background announces one part at 36 and one text at 44. The text record follows the part
  // directly, and its id 1 ties it to that field.
  background.u32(8, 100).u16(36, 1).u16(44, 1).raw(50, notes + hc_plain_text(1, "shared") + std::string(2, '\0'));
  // Card 200 has a text record of its own for the shared field and card 201 has none, so the two
  // cards would read differently if the shared flag were ignored.
  QBStack* stack = open(hc_stack({background.bytes(), hc_card(200, 100, {}, 1, hc_plain_text(1, "left on card 200")),
                                  hc_card(201, 100, {})}));
  ASSERT_NE(stack, nullptr) << log();
  QBField* field = part_control<QBField>(*stack, 100, 1, QB_TYPE_FIELD);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE((field->getFlags() & QB_FIELD_SHARED_TEXT) != 0);
  EXPECT_EQ(field_text(*field, 200), "shared");
  EXPECT_EQ(field_text(*field, 201), "shared");
  // The card keeps its own record, as HyperCard kept it.
  field->setFlag(false, QB_FIELD_SHARED_TEXT);
  // With the flag off the field reads card by card again, which shows that the import stored the
  // card's text instead of dropping it.
  EXPECT_EQ(field_text(*field, 200), "left on card 200");
}

}  // namespace
