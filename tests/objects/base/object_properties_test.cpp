// The base properties through the object API: their texts, their errors, what a
// failed set leaves alone, and the effective reads that climb the owners.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/variable.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "support/allocation_sweep.h"
#include "support/object_tree.h"
#include "support/test_object.h"
#include "support/standin_services.h"
#include "platform/stream.h"
#include "core/stackfile/iohelpers.h"

namespace {

// Fixture for the property tests. Its two helpers turn a read or a write into one string, so a
// case can be a row of property, value and expected text. A write reports its status and its error
// lines together, and a test then reads the property back to see whether the object changed.
class PropertyTest : public ObjectTreeFixture {
 protected:
  // Numbers are turned into text, so numeric and text properties compare alike. A failed read
  // gives the marker "<error>", which differs from an empty answer; its error lines stay in
  // QBexecerrors, because only set() clears them.
  static std::string get(QBObject& o, uint16_t property, bool effective = false) {
    QBExecPoint ep;
    if (o.getProperty(0, property, ep, QBString(), effective) == QBEvalStatus::kError) return "<error>";
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep.getString());
  }
  // The status of the set and the error lines it added.
  static std::string set(QBObject& o, uint16_t property, const char* text) {
    // QBexecerrors is global and accumulates. Clearing it first keeps older lines out of this
    // result, and clearing it again after the copy leaves it empty for whatever reads it next.
    QBexecerrors.clear();
    const QBEvalStatus status = o.setPropertyText(property, QBString::fromCString(text));
    std::string errors = text_of(QBexecerrors.getText());
    QBexecerrors.clear();
    // An accepted value gives "1" alone. A refused one gives "0", a space and the error lines,
    // such as "0 353,0,0,x".
    return std::to_string(static_cast<int>(status)) + (errors.empty() ? "" : " " + errors);
  }
};

// Each edge or corner moves the rectangle without resizing it, while width and height resize it.
TEST_F(PropertyTest, GeometryReadsAndSetsTheRectangle) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  ASSERT_EQ(set(o, QB_P_RECT, "10,20,110,60"), "1");
  struct Case {
    uint16_t property;
    const char* text;
  };
  // The derived values follow from the rectangle 10,20,110,60: width 110-10=100, height 60-20=40,
  // and loc is the centre, 10+50=60 and 20+20=40.
  const Case reads[] = {
      {QB_P_RECT, "10,20,110,60"}, {QB_P_LEFT, "10"},          {QB_P_TOP, "20"},
      {QB_P_RIGHT, "110"},         {QB_P_BOTTOM, "60"},        {QB_P_WIDTH, "100"},
      {QB_P_HEIGHT, "40"},         {QB_P_LOC, "60,40"},        {QB_P_TOP_LEFT, "10,20"},
      {QB_P_TOP_RIGHT, "110,20"},  {QB_P_BOTTOM_LEFT, "10,60"}, {QB_P_BOTTOM_RIGHT, "110,60"},
  };
  for (const Case& c : reads) EXPECT_EQ(get(o, c.property), c.text) << c.property;

  struct Step {
    uint16_t property;
    const char* value;
    const char* rect;
  };
  // The steps are cumulative: each expected rectangle starts from the one before, so a row cannot
  // be moved or removed alone. Setting loc to 50,50 on a 100 by 40 rectangle gives 0,30,100,70.
  // Width 50 around centre 250 gives 225 to 275. A size of 0 becomes 1, in width as in rect, and
  // 12.6 rounds to 13.
  const Step steps[] = {
      {QB_P_LEFT, "0", "0,20,100,60"},
      {QB_P_RIGHT, "200", "100,20,200,60"},
      {QB_P_TOP, "-10", "100,-10,200,30"},
      {QB_P_BOTTOM, "100", "100,60,200,100"},
      {QB_P_LOC, "50,50", "0,30,100,70"},
      {QB_P_TOP_LEFT, "1,2", "1,2,101,42"},
      {QB_P_TOP_RIGHT, "101,2", "1,2,101,42"},
      {QB_P_BOTTOM_LEFT, "0,100", "0,60,100,100"},
      {QB_P_BOTTOM_RIGHT, "300,300", "200,260,300,300"},
      // Width and height keep the centre unless lockLoc.
      {QB_P_WIDTH, "50", "225,260,275,300"},
      {QB_P_HEIGHT, "20", "225,270,275,290"},
      {QB_P_WIDTH, "0", "250,270,251,290"},
      {QB_P_RECT, "5,5,5,5", "5,5,6,6"},
      {QB_P_LEFT, "12.6", "13,5,14,6"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(set(o, s.property, s.value), "1") << s.value;
    // Reading the whole rectangle, not just the property that was set, also shows that the other
    // edges went where they belong.
    EXPECT_EQ(get(o, QB_P_RECT), s.rect) << s.property << " " << s.value;
  }
  // With lockLoc on, the top left corner stays put: width 50 turns 0,0,100,100 into 0,0,50,100,
  // where centring would have given 25,0,75,100.
  ASSERT_EQ(set(o, QB_P_LOCK_LOC, "true"), "1");
  ASSERT_EQ(set(o, QB_P_RECT, "0,0,100,100"), "1");
  ASSERT_EQ(set(o, QB_P_WIDTH, "50"), "1");
  EXPECT_EQ(get(o, QB_P_RECT), "0,0,50,100");
}

// A refused set must report its own error number and leave the old value whole, so the test reads
// the properties back after all the failures.
TEST_F(PropertyTest, BadValuesAreNumberedErrorsAndChangeNothing) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  ASSERT_EQ(set(o, QB_P_RECT, "1,2,3,4"), "1");
  struct Case {
    uint16_t property;
    const char* value;
    // Status, then the error line: its number, two zeros and, for some errors, the offending text.
    // That text may itself hold commas, so 355 with "1,2,3" ends in three more fields.
    const char* result;
  };
  // The error number depends on the kind of value expected: 353 for a number, 354 for a point, 355
  // for a rectangle, 351 for true or false, 360 for a property that cannot be set. An out of range
  // number such as 99999 gets the same 353 as a word, and an empty text adds no field.
  const Case cases[] = {
      {QB_P_LEFT, "x", "0 353,0,0,x"},
      {QB_P_WIDTH, "99999", "0 353,0,0,99999"},
      {QB_P_LOC, "1", "0 354,0,0,1"},
      {QB_P_RECT, "1,2,3", "0 355,0,0,1,2,3"},
      {QB_P_BORDER_WIDTH, "wide", "0 353,0,0,wide"},
      {QB_P_ALT_ID, "", "0 353,0,0"},
      {QB_P_VISIBLE, "yes", "0 351,0,0"},
      {QB_P_SHADOW, "deep", "0 351,0,0"},
      {QB_P_CANT_SELECT, "1", "0 351,0,0"},
      {QB_P_NUMBER, "2", "0 360,0,0"},
      {250, "x", "0 360,0,0"},
  };
  for (const Case& c : cases) EXPECT_EQ(set(o, c.property, c.value), c.result) << c.property;
  // Only the first set, before the table, took effect; the bad left, width, loc and rect values
  // did not alter even one edge.
  EXPECT_EQ(get(o, QB_P_RECT), "1,2,3,4");
  EXPECT_EQ(get(o, QB_P_VISIBLE), "true");
  EXPECT_EQ(get(o, QB_P_BORDER_WIDTH), "2");

  // These reads call getProperty directly because the text of the errors matters here. The last
  // set() left the error list empty, so the two failures appear as exactly two lines, joined by a
  // line feed.
  QBExecPoint ep;
  EXPECT_EQ(o.getProperty(0, 115, ep, QBString(), false), QBEvalStatus::kError);
  EXPECT_EQ(o.getProperty(0, 363, ep, QBString(), false), QBEvalStatus::kError);
  EXPECT_EQ(text_of(QBexecerrors.getText()), "347,0,0\n347,0,0");
}

// Each flag is read at its initial value, flipped and read again, then checked through its second
// name where it has one.
TEST_F(PropertyTest, FlagsAndTheirNegatedForms) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  struct Case {
    uint16_t property;
    uint16_t opposite;  // 0: none
    const char* initial;
  };
  // The initial values matter beyond the first read: they decide which way each flag is flipped,
  // and so which bits are expected after the loop.
  const Case cases[] = {
      {QB_P_SHOW_BORDER, 0, "true"},      {QB_P_LOCK_LOC, 0, "false"},  {QB_P_DISABLED, QB_P_ENABLED, "false"},
      {QB_P_OPAQUE, QB_P_FILLED, "true"}, {QB_P_THREE_D, 0, "true"},    {QB_P_VISIBLE, QB_P_INVISIBLE, "true"},
      {QB_P_TRAVERSAL_ON, 0, "false"},    {QB_P_CANT_SELECT, 0, "false"}, {QB_P_SHOW_FOCUS_BORDER, 0, "true"},
      {QB_P_SHADOW, 0, "false"},          {QB_P_SELECTED, 0, "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(get(o, c.property), c.initial);
    const bool on = std::string(c.initial) == "true";
    // The mixed case of "FALSE" and "True" shows that booleans are accepted in either case, while
    // reads answer in lower case.
    EXPECT_EQ(set(o, c.property, on ? "FALSE" : "True"), "1");
    EXPECT_EQ(get(o, c.property), on ? "false" : "true");
    // Filled is a second name for opaque and not its negation, so both must read the same.
    if (c.opposite == QB_P_FILLED) {
      EXPECT_EQ(get(o, c.opposite), get(o, c.property));
    } else if (c.opposite != 0) {
      EXPECT_EQ(get(o, c.opposite), on ? "true" : "false");
      // Clearing the negated name must set the flag itself: after invisible is set to false,
      // visible reads true.
      EXPECT_EQ(set(o, c.opposite, "false"), "1");
      EXPECT_EQ(get(o, c.property), "true");
    }
  }
  // Selected started false, so the loop switched it on, and it must show up as a bit in the state.
  EXPECT_EQ(o.getState() & QB_STATE_SELECTED, QB_STATE_SELECTED);
  // CantSelect went from false to true and showFocusBorder from true to false. The second is
  // stored inverted, so switching it off sets a bit. The exact comparison also shows that no other
  // extra flag was touched.
  EXPECT_EQ(o.getExtraFlags(), QB_EXTRA_CANT_SELECT | QB_EXTRA_HIDE_FOCUS_BORDER);
}

// Covers properties that share one stored value, numbers that are narrowed when stored, ink names,
// and the changes and fallbacks of the object's name.
TEST_F(PropertyTest, NumbersShadowInkAndNames) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20, "b");
  EXPECT_EQ(get(o, QB_P_BORDER_WIDTH), "2");
  EXPECT_EQ(set(o, QB_P_LINE_SIZE, "5"), "1");
  // The four names read the same stored number, so setting lineSize changes all of them.
  for (uint16_t p : {QB_P_PEN_WIDTH, QB_P_PEN_HEIGHT, QB_P_BORDER_WIDTH, QB_P_LINE_SIZE}) EXPECT_EQ(get(o, p), "5");
  EXPECT_EQ(set(o, QB_P_ALT_ID, "1234"), "1");
  EXPECT_EQ(get(o, QB_P_ALT_ID), "1234");
  EXPECT_EQ(get(o, QB_P_SHADOW_OFFSET), "4");
  // The low byte of the number, signed.
  EXPECT_EQ(set(o, QB_P_SHADOW_OFFSET, "254"), "1");
  // 254 is 0xFE, which as a signed byte is 254-256=-2.
  EXPECT_EQ(get(o, QB_P_SHADOW_OFFSET), "-2");
  // A number turns the shadow on with that offset.
  EXPECT_EQ(set(o, QB_P_SHADOW, "6"), "1");
  EXPECT_EQ(get(o, QB_P_SHADOW), "true");
  EXPECT_EQ(get(o, QB_P_SHADOW_OFFSET), "6");

  EXPECT_EQ(get(o, QB_P_INK), "srcCopy");
  struct Ink {
    const char* value;
    const char* read;
  };
  // Ink names match in either case and read back in the object's own spelling, so "addPin" comes
  // back as "addpin" and "addMin" as "adMin". An unknown name is no error; the read after it gives
  // "blend", the ink of the row before, so the order of the rows matters.
  const Ink inks[] = {{"NOTSRCXOR", "notSrcXor"}, {"addPin", "addpin"}, {"addMin", "adMin"},
                      {"blend", "blend"},         {"nothing", "blend"}, {"clear", "clear"}};
  for (const Ink& i : inks) {
    EXPECT_EQ(set(o, QB_P_INK, i.value), "1");
    EXPECT_EQ(get(o, QB_P_INK), i.read) << i.value;
  }
  // Line feeds in a name become underscores; the same name again sends nothing.
  tree_.path.clear();
  EXPECT_EQ(set(o, QB_NAME, "two\nlines"), "1");
  EXPECT_STREQ(o.getName(), "two_lines");
  // The list of calls was not cleared before this, so a size of one also proves that the numeric
  // and ink sets above sent the object no message.
  ASSERT_EQ(o.calls.size(), 1u);
  EXPECT_EQ(o.calls[0].name, "nameChanged");
  EXPECT_EQ(o.calls[0].params, 2u);
  // The stored name is already "two_lines", so the new text has to be compared after its line feed
  // is replaced; comparing the raw text would send a second nameChanged.
  EXPECT_EQ(set(o, QB_NAME, "two\nlines"), "1");
  EXPECT_EQ(o.calls.size(), 1u);
  EXPECT_EQ(get(o, QB_SHORT_NAME), "two_lines");
  EXPECT_EQ(set(o, QB_NAME, ""), "1");
  // An empty name is stored as no name at all. Reading the name property then falls back to the
  // type and id, "button id 20".
  EXPECT_EQ(o.getName(), nullptr);
  EXPECT_EQ(get(o, QB_NAME), "button id 20");
  EXPECT_EQ(get(o, QB_P_OWNER), "card \"cd\"");
  EXPECT_EQ(get(o, QB_P_LONG_OWNER), "card \"cd\" of stack \"stk\"");
  // The root has no owner, and that reads as an empty text, not as an error.
  EXPECT_EQ(get(tree_.root, QB_P_OWNER), "");
  EXPECT_EQ(get(o, QB_P_BRUSH_PATTERN), "");
}

// Setting a script stores the text even when it does not compile; the status stays "1" and compile
// errors are delivered through the result variable.
TEST_F(PropertyTest, ScriptGetsALineFeedAndCompilesWithItsErrorsInTheResult) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  EXPECT_EQ(set(o, QB_P_SCRIPT, "on mouseUp\nend mouseUp"), "1");
  // The text was given without a final line feed, and one was added. The later script already ends
  // in one.
  EXPECT_STREQ(o.getScript(), "on mouseUp\nend mouseUp\n");
  EXPECT_NE(o.getHandlerlist(), nullptr);
  EXPECT_EQ(globalValue("result"), "<none>");
  EXPECT_EQ(set(o, QB_P_SCRIPT, "on mouseUp\n  if\nend mouseUp\n"), "1");
  QBExecPoint result;
  // The faulty "if" line shows up only here, as a non-empty result.
  QBresult->fetch(result, false);
  EXPECT_FALSE(text_of(result.getString()).empty());
  // The parse errors were moved out of their global list, so the next compile does not start with
  // old ones.
  EXPECT_TRUE(QBparseerrors.isEmpty());
  EXPECT_EQ(set(o, QB_P_SCRIPT, ""), "1");
  // An empty script must drop the text and the script flag together, so that the flag never
  // announces a script that is not there.
  EXPECT_EQ(o.getScript(), nullptr);
  EXPECT_EQ(o.getFlags() & QB_FLAG_SCRIPT, 0u);
  EXPECT_EQ(get(o, QB_P_SCRIPT), "");
}

// Sets its own script from inside its running handler when it receives "myChange".
class Rewriter : public QBTestObject {
 public:
  using QBTestObject::QBTestObject;
  // Only "myChange" is intercepted; other messages take the normal path, so mouseUp still runs the
  // object's own script, which in turn sends "myChange" back here.
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override {
    if (text_of(name) != "myChange") return QBTestObject::handleMessage(kind, name, params, pass, visitBackgrounds);
    status = setPropertyText(QB_P_SCRIPT, QBString::fromCString("on mouseUp\nend mouseUp"));
    // The error lines are copied and cleared while the handler is still running, so the refused
    // set leaves nothing in the global list for the code that continues after this message.
    errors = text_of(QBexecerrors.getText());
    QBexecerrors.clear();
    return QBMessageStatus::kHandled;
  }
  QBEvalStatus status = QBEvalStatus::kOk;  // until the handler sets it
  std::string errors;
};

// The running mouseUp handler must not lose the script it is executing. The set made inside it is
// refused with error 359, and the same object accepts a new script once the handler has ended.
TEST_F(PropertyTest, AScriptCannotChangeWhileAHandlerOfTheObjectRuns) {
  Rewriter o(QB_TYPE_BUTTON, "button", &tree_.card, 20, "b", "on mouseUp\n  myChange\nend mouseUp\n");
  ASSERT_EQ(send(o, "mouseUp"), QBMessageStatus::kHandled);
  // The member starts as kOk, so finding kError also proves that the inner set was really reached.
  EXPECT_EQ(o.status, QBEvalStatus::kError);
  EXPECT_EQ(o.errors, "359,0,0");
  EXPECT_STREQ(o.getScript(), "on mouseUp\n  myChange\nend mouseUp\n");
  EXPECT_EQ(set(o, QB_P_SCRIPT, "on other\nend other"), "1");
}

// An owner with a back colour given by numbers and a fore pattern, read from its record.
void read_owner(QBObject& owner) {
  // Numbers are stored high byte first. In the presence word 0x0102 the low byte marks colour
  // slots and the high byte pattern slots: bit 1 of 0x02 is the back colour, bit 0 of 0x01 the
  // fore pattern. Each colour part has 16 bits, of which 0x1200 reads as 0x12=18. Pattern id 141
  // reads as 141-136=5.
  const unsigned char bytes[] = {
      0, 0, 0, 9,  0, 0,  0, 0, 0x09, 0x60,  // id, no name, flags
      0x01, 0x02, 0, 1,                      // presence: back colour, fore pattern; one colour
      0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0, 0,  // the colour, no name
      0, 1, 0, 0, 0, 141,                    // part word: one pattern, id 141
      0, 0, 0, 0, 0, 100, 0, 100};           // rect
  QBStream* s = os_open_memory_stream(reinterpret_cast<const char*>(bytes), sizeof bytes);
  // ASSERT_EQ returns from the function it stands in, so this helper has to stay void and hand its
  // result back through the object it was given.
  ASSERT_EQ(owner.readRecord(s, "2.4"), QBIOStatus::kNormal);
  os_close_file(s);
}

// A plain read answers only from the object itself; an effective read goes on to the owner when
// the object has nothing in that slot.
TEST_F(PropertyTest, EffectiveColoursAndPatternsClimbTheOwners) {
  QBObject owner;
  read_owner(owner);
  QBTestObject o(QB_TYPE_BUTTON, "button", &owner, 20);
  EXPECT_EQ(get(owner, QB_P_BACK_COLOR), "18,52,86");
  EXPECT_EQ(get(owner, QB_P_BRUSH_COLOR), "18,52,86");
  EXPECT_EQ(get(owner, QB_P_FORE_PATTERN), "5");
  // The list has one line for each of the eight slots, joined by seven line feeds, and empty slots
  // keep their line. The back colour is slot 1, so it stands on the second line.
  EXPECT_EQ(get(owner, QB_P_COLORS), "\n18,52,86\n\n\n\n\n\n");
  EXPECT_EQ(get(owner, QB_P_PATTERNS), "5\n\n\n\n\n\n\n");
  // A closed object has no pixels.
  EXPECT_EQ(get(owner, QB_P_FORE_PIXEL + 1), "");
  EXPECT_EQ(get(o, QB_P_BACK_COLOR), "");
  EXPECT_EQ(get(o, QB_P_BACK_COLOR, true), "18,52,86");
  EXPECT_EQ(get(o, QB_P_FORE_PATTERN), "");
  EXPECT_EQ(get(o, QB_P_FORE_PATTERN, true), "5");
  EXPECT_EQ(get(o, QB_P_COLORS, true), "\n18,52,86\n\n\n\n\n\n");
  // The owner's fore slot holds a pattern and no colour, so even the effective read finds no fore
  // colour.
  EXPECT_EQ(get(o, QB_P_FORE_COLOR, true), "");
}

// Colours, patterns and pixels share the same slots. The test follows how a slot is made, replaced
// and emptied, and checks that a failed set makes none. The sets build on each other, so their
// order matters.
TEST_F(PropertyTest, ColoursPatternsAndPixelsThroughTheSlotSetters) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  EXPECT_EQ(set(o, QB_P_BACK_COLOR, "Red"), "1");
  // A colour given by name keeps its spelling, while one given by numbers reads back as numbers.
  EXPECT_EQ(get(o, QB_P_BACK_COLOR), "Red");
  EXPECT_EQ(get(o, QB_P_BRUSH_COLOR), "Red");
  EXPECT_EQ(get(o, QB_P_COLORS), "\nRed\n\n\n\n\n\n");
  EXPECT_EQ(set(o, QB_P_PEN_COLOR, "10,20,30"), "1");
  EXPECT_EQ(get(o, QB_P_FORE_COLOR), "10,20,30");
  // A colour that does not parse leaves no new slot behind.
  EXPECT_EQ(set(o, QB_P_HILITE_COLOR, "no such colour"), "0 342,0,0,no such colour");
  // Two slots are in use, back and fore; penColor is another name for the fore colour.
  EXPECT_EQ(o.getColorCount(), 2);
  EXPECT_EQ(get(o, QB_P_HILITE_COLOR), "");
  EXPECT_EQ(set(o, QB_P_FORE_PIXEL, "x"), "0 357,0,0,x");
  EXPECT_EQ(set(o, QB_P_FORE_PIXEL + 3, "-"), "0 357,0,0,-");
  // Neither "x" nor a lone minus sign is a number, and a refused pixel must not create a slot
  // either. The valid "7" that follows does create one.
  EXPECT_EQ(o.getColorCount(), 2);
  EXPECT_EQ(set(o, QB_P_FORE_PIXEL + 3, "7"), "1");
  EXPECT_EQ(o.getColorCount(), 3);
  // The list replaces all the slots: empty lines, and lines missing at the end, clear theirs. The
  // red back colour and the slot made by the pixel are gone afterwards.
  EXPECT_EQ(set(o, QB_P_COLORS, "blue\n\n"), "1");
  EXPECT_EQ(get(o, QB_P_COLORS), "blue\n\n\n\n\n\n\n");

  // Pattern numbers below 136 are the built-in patterns.
  EXPECT_EQ(set(o, QB_P_BACK_PATTERN, "5"), "1");
  // The built-in pattern 5 is stored as 5+136=141 and reads back as 5.
  EXPECT_EQ(o.getPatternIds()[0], 141u);
  EXPECT_EQ(get(o, QB_P_BACK_PATTERN), "5");
  EXPECT_EQ(set(o, QB_P_FORE_PATTERN, "0"), "1");
  // Pattern 0 is the edge case: it reads back as 136, not as 0.
  EXPECT_EQ(get(o, QB_P_FORE_PATTERN), "136");
  EXPECT_EQ(set(o, QB_P_PEN_PATTERN, "1003"), "1");
  // 1003 is not below 136, so it is stored and read unchanged. PenPattern is another name for the
  // fore pattern.
  EXPECT_EQ(get(o, QB_P_FORE_PATTERN), "1003");
  EXPECT_EQ(set(o, QB_P_BRUSH_PATTERN, "bad"), "0 358,0,0,bad");
  EXPECT_EQ(get(o, QB_P_BACK_PATTERN), "5");
  // A colour and a pattern exclude each other in one slot.
  EXPECT_EQ(get(o, QB_P_FORE_COLOR), "");
  EXPECT_EQ(set(o, QB_P_BACK_COLOR, "black"), "1");
  // Setting the back colour removed pattern 5 from that slot. The pattern list below does the
  // reverse and removes the black again.
  EXPECT_EQ(get(o, QB_P_BACK_PATTERN), "");
  EXPECT_EQ(set(o, QB_P_PATTERNS, "1\n2\n3"), "1");
  EXPECT_EQ(get(o, QB_P_PATTERNS), "1\n2\n3\n\n\n\n\n");
  EXPECT_EQ(get(o, QB_P_BACK_COLOR), "");
}

// Alignment is matched in either case and read in lower case. An unknown word is refused with 341
// and keeps the old value; an empty text brings back the default, left.
TEST_F(PropertyTest, TextAlignIsTheObjectsOwn) {
  QBTestObject o(QB_TYPE_BUTTON, "button", &tree_.card, 20);
  EXPECT_EQ(get(o, QB_P_TEXT_ALIGN), "left");
  EXPECT_EQ(set(o, QB_P_TEXT_ALIGN, "Center"), "1");
  EXPECT_EQ(get(o, QB_P_TEXT_ALIGN), "center");
  EXPECT_EQ(set(o, QB_P_TEXT_ALIGN, "middle"), "0 341,0,0");
  EXPECT_EQ(get(o, QB_P_TEXT_ALIGN), "center");
  EXPECT_EQ(set(o, QB_P_TEXT_ALIGN, ""), "1");
  EXPECT_EQ(get(o, QB_P_TEXT_ALIGN), "left");
}

// An owner with its own text attributes at font index 0, read from its record.
void read_font_owner(QBObject& owner) {
  // The flags are 0x960 with bit 0x8 added, and that bit announces the font index and text height
  // that follow them. Without it those four bytes would be read as the presence word and colour
  // count.
  const unsigned char bytes[] = {
      0, 0, 0, 9,  0, 0,  0, 0, 0x09, 0x68,  // id, no name, flags with own text attributes
      0, 0, 0, 20,                           // font index 0, text height 20
      0, 0, 0, 0, 0, 0,                      // no colours, part word 0
      0, 0, 0, 0, 0, 100, 0, 100};           // rect
  QBStream* s = os_open_memory_stream(reinterpret_cast<const char*>(bytes), sizeof bytes);
  ASSERT_EQ(owner.readRecord(s, "2.4"), QBIOStatus::kNormal);
  os_close_file(s);
}

TEST_F(PropertyTest, TextAttributesAreReadFromTheFontTableAndInherited) {
  QBStandInServices services;
  // The first entry gets index 0, the index stored in the owner's record. The table's owner is
  // declared before the objects and so is destroyed after them.
  services.fonts.push_back({"courier", 12, 0x157, nullptr});
  QBObject owner;
  read_font_owner(owner);
  QBTestObject o(QB_TYPE_BUTTON, "button", &owner, 20);
  EXPECT_EQ(get(owner, QB_P_TEXT_FONT), "courier");
  // Size and height have different sources: 12 comes from the font table, 20 from the record.
  EXPECT_EQ(get(owner, QB_P_TEXT_SIZE), "12");
  EXPECT_EQ(get(owner, QB_P_TEXT_HEIGHT), "20");
  EXPECT_EQ(get(owner, QB_P_TEXT_STYLE), "bold,italic");
  EXPECT_EQ(get(o, QB_P_TEXT_FONT), "");
  EXPECT_EQ(get(o, QB_P_TEXT_FONT, true), "courier");
  EXPECT_EQ(get(o, QB_P_TEXT_STYLE, true), "bold,italic");
}

// The helpers every getter answers with: a null text is empty, a counted text keeps
// its NUL bytes, and coordinates keep their signs.
TEST_F(PropertyTest, AnswersGiveTheirTexts) {
  // The length is given explicitly because the text has a NUL inside; measured as a C string it
  // would end after "a".
  const QBString counted("a\0b", 3);
  struct Case {
    std::function<QBEvalStatus(QBExecPoint&)> answer;
    std::string text;
  };
  // Coordinates are not cut to 16 signed bits, or 65535 would come out as -1. A rectangle holds
  // position and size but is answered as edges, so x -10 with width 20 gives the right edge 10,
  // and y 5 with height 30 the bottom 35.
  const Case cases[] = {
      {[](QBExecPoint& ep) { return qb_answer_text(ep, static_cast<const char*>(nullptr)); }, ""},
      {[](QBExecPoint& ep) { return qb_answer_text(ep, "plain"); }, "plain"},
      {[&](QBExecPoint& ep) { return qb_answer_text(ep, counted.sptr, counted.length); }, std::string("a\0b", 3)},
      {[&](QBExecPoint& ep) { return qb_answer_text(ep, counted); }, std::string("a\0b", 3)},
      {[](QBExecPoint& ep) { return qb_answer_boolean(ep, false); }, "false"},
      {[](QBExecPoint& ep) { return qb_answer_point(ep, -32768, 65535); }, "-32768,65535"},
      {[](QBExecPoint& ep) { return qb_answer_numbers(ep, 1, -2, 3, -4); }, "1,-2,3,-4"},
      {[](QBExecPoint& ep) { return qb_answer_rect(ep, QBRectangle{-10, 5, 20, 30}); }, "-10,5,10,35"},
  };
  for (const Case& c : cases) {
    QBExecPoint ep;
    ep.setInt(7);  // a number before: the answer replaces it with a text
    ASSERT_EQ(c.answer(ep), QBEvalStatus::kOk) << c.text;
    EXPECT_EQ(ep.kind, QB_VALUE_STRING) << c.text;
    EXPECT_EQ(text_of(ep), c.text);
  }
}

// A text too long for the exec point's buffer needs memory; without it the answer is
// an error, never a cut text.
TEST_F(PropertyTest, ALongAnswerUnderMemoryShortage) {
  const std::string long_text(5000, 'x');
  std::unique_ptr<QBExecPoint> ep;
  std::string value;
  QBSweepSteps steps;
  // Returning false reports that memory ran out, which is an allowed outcome. Returning true
  // claims a complete answer, and checkSuccess then compares all 5000 characters.
  steps.work = [&] {
    ep.reset(new QBExecPoint);
    if (ep == nullptr || qb_answer_text(*ep, long_text.c_str()) == QBEvalStatus::kError) return false;
    value = text_of(*ep);
    return true;
  };
  steps.checkSuccess = [&](const QBSweepRun&) { EXPECT_EQ(value, long_text); };
  // Each attempt must start without the exec point and text of the one before, or a leftover value
  // could pass for a fresh answer.
  steps.undo = [&] {
    ep.reset();
    value.clear();
  };
  EXPECT_GT(qb_allocation_sweep("answering a long text", steps), 1u);
}

}  // namespace
