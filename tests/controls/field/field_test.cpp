// Fields reached by scripts: chunks that get, put and delete field text, the text
// attributes of ranges, find in its modes, sort of lines and items, the per-card
// text of background fields, and the field properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "controls/field/field.h"
#include "controls/text/paragraph.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/stack/globals.h"
#include "support/stack_commands.h"
#include "support/values.h"

namespace {

// Drives field controls mostly by compiling and running small scripts, then compares the text left
// in the global gOut with a literal. The run helper wraps a body in a handler, goes to a card,
// sends the message and returns gOut, or a string starting with "<parse " or "<error " when that
// fails. One card field and one background field live through a whole test, so text, properties
// and a found range left by one run are seen by the next one. Some tests also call the field
// directly to check offsets, paragraphs and the text kept for one card.
class FieldTest : public ThreeCardStackFixture {
 protected:
  // The fields are attached before the window opens, so the stack already holds them when it is
  // shown. The card field is added to the stack and to c1, while the background field is added to
  // b1 alone. QBeach is pointed at this fixture's own variable, so that a sort expression can
  // refer to each.
  void SetUp() override {
    ThreeCardStackFixture::SetUp();
    card_field_ = newField("notes");
    stack_->addControl(card_field_);
    c1_->addControl(card_field_);
    bg_field_ = newField("shared");
    b1_->addControl(bg_field_);
    ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
    QBdefaultstack = stack_;
    QBeach = &each_;
  }
  // QBeach is a global that points into this object, so it is reset before the fixture and its
  // each_ member are destroyed.
  void TearDown() override {
    QBeach = nullptr;
    ThreeCardStackFixture::TearDown();
  }

  // The field comes back unattached, and the caller has to hand it to a stack, card or background.
  // Its id is drawn from stack_, so a field meant for another stack has to be built by hand with
  // that stack's ids.
  QBField* newField(const char* name) {
    auto* field = new QBField;
    field->setName(name);
    field->setId(stack_->newObjectId());
    return field;
  }

  // Runs the body as handler t of the stack from card c1 (or `from`): what it put
  // into gOut, or its execution errors.
  std::string run(const std::string& body, QBCard* from = nullptr) {
    // The card is chosen before the message is sent, because the message goes to the current card
    // and reaches handler t in the stack's script from there. The card also decides which text of
    // the background field a body sees.
    stack_->goCard(from != nullptr ? from : c1_, false, false);
    // gOut is emptied by the handler itself, so a body that puts nothing into it returns an empty
    // string instead of the result of an earlier run. Each call replaces the whole stack script,
    // and only the latest handler t exists.
    script_ = "global gOut\non t\nput empty into gOut\n" + body + "\nend t\n";
    EXPECT_TRUE(stack_->setScript(script_.c_str()));
    // Both error lists are global, so they are emptied before compiling. What the returned text
    // quotes then belongs to this run alone.
    QBexecerrors.clear();
    QBparseerrors.clear();
    if (!stack_->compileScript(false)) return "<parse " + text_of(QBparseerrors.getText()) + ">";
    const QBMessageStatus status = send(*stack_->getCurrentCard(), "t");
    // The status number and the error text follow the prefix, which is why callers that expect a
    // failure compare only the first six characters.
    if (status != QBMessageStatus::kHandled) return "<error " + std::to_string(static_cast<int>(status)) + " " + text_of(QBexecerrors.getText()) + ">";
    return global("gOut");
  }
  // Walks the linked list of globals and compares names. A global that does not exist gives an
  // empty string, the same as one that is empty.
  static std::string global(const char* name) {
    for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
      if (text_of(v->getName()) == name) return value_of(v);
    }
    return std::string();
  }
  // Reads the text straight from the field without a script. The tests pass 0 for the card field
  // and a card's id for a background field, where the id picks whose text is read.
  std::string text(QBField& field, uint32_t card = 0) {
    QBExecPoint ep;
    field.getText(card, ep);
    return text_of(ep.getString());
  }

  QBField* card_field_ = nullptr;  // owned by the stack
  QBField* bg_field_ = nullptr;    // owned by b1
  std::string script_;
  // Holds the name as four characters with an explicit length. It has to live as long as QBeach
  // points at it, which is from SetUp to TearDown.
  QBVariable each_{QBString("each", 4)};
};

// A line end counts as one character: "a", return, "bc" has 4 chars, and putting empty into char 2
// of "a", return, "b" joins the lines to "ab". Text put into a chunk may bring its own line ends,
// so "xy" with three lines put after char 1 becomes "xa", "b", "cy".
TEST_F(FieldTest, ChunksGetPutAndDeleteFieldText) {
  struct Case {
    const char* body;
    const char* out;
  };
  const Case cases[] = {
      {"put \"a\" & return & \"bc\" into field \"notes\"\nput the number of chars of field \"notes\" into gOut", "4"},
      {"put \"one two\" & return & \"three\" into field \"notes\"\nput line 2 of field \"notes\" into gOut", "three"},
      {"put \"one two\" into field \"notes\"\nput \"X\" into word 2 of field \"notes\"\nput field \"notes\" into gOut", "one X"},
      {"put \"one\" into field \"notes\"\nput \"<\" before field \"notes\"\nput \">\" after field \"notes\"\nput field \"notes\" into gOut", "<one>"},
      {"put \"a\" & return & \"b\" into field \"notes\"\nput empty into char 2 of field \"notes\"\nput field \"notes\" into gOut", "ab"},
      {"put \"a,b\" & return & \"c\" into field \"notes\"\nput item 2 of line 1 of field \"notes\" into gOut", "b"},
      {"put \"xy\" into field \"notes\"\nput \"a\" & return & \"b\" & return & \"c\" after char 1 of field \"notes\"\n"
       "put the number of lines of field \"notes\" & \":\" & field \"notes\" into gOut",
       "3:xa\nb\ncy"},
      {"put \"abc\" into field \"notes\"\nput char 1 to -1 of field \"notes\" into gOut", "abc"},
      {"put \"l1\" & return & \"l2\" & return into field \"notes\"\nput the number of lines of field \"notes\" into gOut", "2"},
      {"put \"1\" into line 3 of field \"notes\"\nput field \"notes\" into gOut", "\n\n1"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(card_field_->setText(0, QBString(), 0));
    const std::string out = run(c.body);
    if (std::string(c.out) == "<error") {
      EXPECT_EQ(out.rfind("<error", 0), 0u) << c.body;
    } else {
      EXPECT_EQ(out, c.out) << c.body;
    }
  }
}

TEST_F(FieldTest, TextAttributesOfRangesAreMixedWhereTheyDiffer) {
  struct Case {
    const char* body;
    const char* out;
  };
  // The linkText row sets a whole word and reads one character inside it, so the attribute must
  // hold for every part of the range. The last row checks that styling leaves the characters
  // themselves unchanged.
  const Case cases[] = {
      {"set the textStyle of word 2 of field \"notes\" to bold\nput the textStyle of word 2 of field \"notes\" into gOut", "bold"},
      {"set the textStyle of word 2 of field \"notes\" to bold\nput the textStyle of line 1 of field \"notes\" into gOut", "mixed"},
      {"put the textStyle of word 1 of field \"notes\" into gOut", ""},
      {"set the textSize of char 1 of field \"notes\" to 18\nset the textSize of char 2 of field \"notes\" to 9\n"
       "put the textSize of char 1 to 2 of field \"notes\" into gOut",
       "mixed"},
      {"set the foreColor of word 1 of field \"notes\" to \"255,0,0\"\nput the foreColor of word 1 of field \"notes\" into gOut",
       "255,0,0"},
      {"set the foreColor of word 1 of field \"notes\" to \"255,0,0\"\nput the foreColor of line 1 of field \"notes\" into gOut",
       "mixed"},
      {"set the textFont of word 3 of field \"notes\" to \"courier\"\nput the textFont of word 3 of field \"notes\" into gOut",
       "courier"},
      {"set the textShift of char 1 of field \"notes\" to 4\nput the textShift of char 1 of field \"notes\" into gOut", "4"},
      {"set the linkText of word 1 of field \"notes\" to \"go\"\nput the linkText of char 2 of field \"notes\" into gOut", "go"},
      {"set the textStyle of word 2 of field \"notes\" to bold\nput field \"notes\" into gOut", "one two three"},
  };
  for (const Case& c : cases) {
    // Fresh text is set before each case, because the row that expects an empty textStyle needs
    // word 1 to start plain.
    ASSERT_TRUE(card_field_->setText(0, QBString::fromCString("one two three"), 0));
    EXPECT_EQ(run(c.body), c.out) << c.body;
  }
}

// Putting "zero " before "one two" moves the italic word from position 2 to position 3. The new
// first word must not pick up the italic, so its part after the slash is empty.
TEST_F(FieldTest, StylesSurviveEditsAroundThem) {
  EXPECT_EQ(run("put \"one two\" into field \"notes\"\nset the textStyle of word 2 of field \"notes\" to italic\n"
                "put \"zero \" before field \"notes\"\nput the textStyle of word 3 of field \"notes\" & \"/\" & "
                "the textStyle of word 1 of field \"notes\" into gOut"),
            "italic/");
}

// The result is empty on a hit and "not found" otherwise. A plain find matches from the start of a
// word, so "sin" hits "sing" but "ing" does not. The word form needs the complete word, the chars
// form matches inside one, and the string form may run across a space. An empty search text finds
// nothing.
TEST_F(FieldTest, FindMatchesByMode) {
  struct Case {
    const char* find;
    const char* text;
    const char* out;
  };
  const Case cases[] = {
      {"find \"ing\"", "sing", "not found"},
      {"find \"sin\"", "a sing", ""},
      {"find word \"sin\"", "sing", "not found"},
      {"find chars \"ing\"", "sing", ""},
      {"find whole \"sing\"", "sing", ""},
      {"find string \"a si\"", "a sing", ""},
      {"find \"\"", "sing", "not found"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(card_field_->setText(0, QBString::fromCString(c.text), 0));
    // A hit in the previous case leaves QBfoundfield set. It is cleared so that the next find does
    // not start out from that match.
    if (QBfoundfield != nullptr) card_field_->clearFound();
    EXPECT_EQ(run(std::string(c.find) + "\nput the result into gOut"), c.out) << c.find << " in " << c.text;
  }
}

// In "a", return, "the sing" the word starts at offset 6, after "a", the line end and "the ". The
// typed "sin" would end at 9, but the found range runs to 10, the offset just past the "g".
TEST_F(FieldTest, ANormalFindBoxesTheWholeWord) {
  ASSERT_TRUE(card_field_->setText(0, QBString::fromCString("a\nthe sing"), 0));
  // The body puts nothing into gOut, so the empty string only shows that the handler compiled and
  // ran without an error.
  EXPECT_EQ(run("find \"sin\""), "");
  uint32_t start = 0;
  uint32_t end = 0;
  ASSERT_TRUE(card_field_->getFoundRange(false, start, end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 10u);
  EXPECT_EQ(QBfoundfield, card_field_);
}

// The text would match a plain find, so "not found" can only come from the dontSearch property.
TEST_F(FieldTest, ADontSearchFieldIsNeverFound) {
  ASSERT_TRUE(card_field_->setText(0, QBString::fromCString("sing"), 0));
  EXPECT_EQ(run("set the dontSearch of field \"notes\" to true\nfind \"sing\"\nput the result into gOut"), "not found");
}

// A return at the end of the text stays at the end and is not sorted as an empty line. In the
// numeric sort "10x" counts as 10 and follows "9", while "z" and "y", which hold no number, come
// first in the order they had.
TEST_F(FieldTest, SortOrdersLinesAndItems) {
  struct Case {
    const char* text;
    const char* sort;
    const char* out;
  };
  // The last row sorts by a key taken from each line: "ab", "ca" and "bb" give "b", "a" and "b".
  // So "ca" leads, and the two lines with equal keys keep their order.
  const Case cases[] = {
      {"b\na\nc", "sort lines of field \"notes\"", "a\nb\nc"},
      {"b\na\nc\n", "sort lines of field \"notes\"", "a\nb\nc\n"},
      {"10x\nz\n9\ny", "sort lines of field \"notes\" numeric", "z\ny\n9\n10x"},
      {"b,a,c", "sort items of field \"notes\"", "a,b,c"},
      {"1\n3\n2", "sort lines of field \"notes\" descending", "3\n2\n1"},
      {"ab\nca\nbb", "sort lines of field \"notes\" by char 2 of each", "ca\nab\nbb"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(card_field_->setText(0, QBString::fromCString(c.text), 0));
    EXPECT_EQ(run(std::string(c.sort) + "\nput field \"notes\" into gOut"), c.out) << c.sort;
  }
}

TEST_F(FieldTest, SortingKeepsTheStylesOfEachLine) {
  ASSERT_TRUE(card_field_->setText(0, QBString::fromCString("b\na"), 0));
  EXPECT_EQ(run("set the textStyle of line 1 of field \"notes\" to bold\nsort lines of field \"notes\"\n"
                "put the textStyle of line 2 of field \"notes\" & \"/\" & line 2 of field \"notes\" into gOut"),
            "bold/b");
}

// The runs build on one another and must stay in this order, since each one starts from the texts
// the earlier ones left on c1 and c2.
TEST_F(FieldTest, BackgroundFieldsKeepATextPerCardOrOneSharedText) {
  EXPECT_EQ(run("put \"on one\" into field \"shared\"\nput field \"shared\" into gOut"), "on one");
  // Card c2 has been given no text yet, so the text written on c1 must not show here.
  EXPECT_EQ(run("put field \"shared\" into gOut", c2_), "");
  EXPECT_EQ(run("put \"on two\" into field \"shared\"\nput field \"shared\" into gOut", c2_), "on two");
  EXPECT_EQ(run("put field \"shared\" into gOut"), "on one");
  // Shared text keeps the text on show as the one text of every card.
  EXPECT_EQ(run("set the sharedText of field \"shared\" to true\nput field \"shared\" into gOut"), "on one");
  // Card c2 had "on two" of its own, yet it shows the shared text as long as sharedText is on.
  EXPECT_EQ(run("put field \"shared\" into gOut", c2_), "on one");
  // Turned off again, the card on show keeps that text; the card that gave its text
  // to the shared record has none left.
  EXPECT_EQ(run("set the sharedText of field \"shared\" to false\nput field \"shared\" into gOut", c2_), "on one");
  EXPECT_EQ(run("put field \"shared\" into gOut"), "");
}

TEST_F(FieldTest, AFieldCopiedIntoAnotherStackKeepsTheTextOnShowWithItsFonts) {
  // The target stack has its own ids and font table. Its field is therefore built by hand with an
  // id from that stack, and it needs text so that char 1 can be given a font.
  QBStack* other = newStack("other");
  QBCard* target = newCard(other, "t1");
  auto* first = new QBField;
  first->setName("first");
  first->setId(other->newObjectId());
  other->addControl(first);
  target->addControl(first);
  ASSERT_TRUE(first->setText(0, QBString::fromCString("x"), 0));
  // Gives the source field a second text under c2, which the copy must leave behind. The next run
  // goes back to c1, so "on one" is the text on show when the copy is made.
  ASSERT_EQ(run("put \"on two\" into field \"shared\"", c2_), "");
  // The other stack's font table holds another entry first, so an index kept as it
  // was would name the wrong font.
  EXPECT_EQ(run("set the textFont of char 1 of field \"first\" of card \"t1\" of stack \"other\" to \"times\"\n"
                "put \"on one\" into field \"shared\"\n"
                "set the textFont of word 2 of field \"shared\" to \"courier\"\n"
                "set the textStyle of word 1 of field \"shared\" to \"italic\"\n"
                "copy field \"shared\" to card \"t1\" of stack \"other\"\n"
                "put the htmlText of field \"shared\" of card \"t1\" of stack \"other\" into gOut"),
            "<p><i>on</i> <font face=\"courier\">one</font></p>");
  // The copy is looked up by name in the target stack, so the checks below read the new field and
  // not the source.
  auto* copy = dynamic_cast<QBField*>(other->findControlByName(QB_TYPE_FIELD, QBString::fromCString("shared")));
  ASSERT_NE(copy, nullptr);
  // Only the text on show went along, as the text of the card it went to.
  EXPECT_EQ(text(*copy, target->getId()), "on one");
  // The id of c2 belongs to the source stack, and an empty text here shows that its record was not
  // carried over.
  EXPECT_EQ(text(*copy, c2_->getId()), "");
}

// The field is not reset between cases. The rows that read defaults therefore come first, and a
// new row has to allow for what the earlier ones have set.
TEST_F(FieldTest, PropertiesOfANewFieldAndTheirErrors) {
  struct Case {
    const char* body;
    const char* out;
  };
  // Some properties act on others. In the tabStops "10,5,30" the 5 is not past 10 and reads back
  // as 15, that is 10 + 5, while 30 stays. Turning listBehavior on keeps dontWrap true even after
  // it is set to false, and the scrolling style switches vScrollbar on.
  const Case cases[] = {
      {"put the style of field \"notes\" into gOut", "rectangle"},
      {"put the margins of field \"notes\" into gOut", "8"},
      {"put the scrollbarWidth of field \"notes\" into gOut", "20"},
      {"put the wideMargins of field \"notes\" into gOut", "false"},
      {"set the wideMargins of field \"notes\" to true\nput the wideMargins of field \"notes\" && the leftMargin of field \"notes\" into gOut",
       "true 14"},
      {"set the tabStops of field \"notes\" to \"10,5,30\"\nput the tabStops of field \"notes\" into gOut", "10,15,30"},
      {"set the tabStops of field \"notes\" to \"0\"", "<error"},
      {"set the tabStops of field \"notes\" to \"x\"", "<error"},
      {"set the tabStops of field \"notes\" to \"70000\"", "<error"},
      {"set the toggleHilites of field \"notes\" to true\nput the multipleHilites of field \"notes\" into gOut", "true"},
      {"set the listBehavior of field \"notes\" to true\nset the dontWrap of field \"notes\" to false\n"
       "put the dontWrap of field \"notes\" into gOut",
       "true"},
      {"set the style of field \"notes\" to scrolling\nput the style of field \"notes\" && the vScrollbar of field \"notes\" into gOut",
       "scrolling true"},
      {"set the lockText of field \"notes\" to \"maybe\"", "<error"},
      {"set the firstIndent of field \"notes\" to 40000", "<error"},
      {"set the label of field \"notes\" to \"L\"\nput the label of field \"notes\" into gOut", "L"},
  };
  for (const Case& c : cases) {
    const std::string out = run(c.body);
    if (std::string(c.out) == "<error") {
      // With a start position of 0, rfind can match only at the beginning, so this tests the
      // prefix and ignores the status and error text after it.
      EXPECT_EQ(out.rfind("<error", 0), 0u) << c.body << " gave " << out;
    } else {
      EXPECT_EQ(out, c.out) << c.body;
    }
  }
}

// Lines given as "3,2" read back in ascending order, and the first hilited line is the lowest one,
// 2. The hilite carries over from one run to the next.
TEST_F(FieldTest, HilitedLinesOfAListField) {
  EXPECT_EQ(run("set the listBehavior of field \"notes\" to true\nput \"a\" & return & \"b\" & return & \"c\" into field \"notes\"\n"
                "set the hilitedLines of field \"notes\" to \"3,2\"\nput the hilitedLines of field \"notes\" into gOut"),
            "2,3");
  EXPECT_EQ(card_field_->getFirstHilitedLine(), 2u);
  EXPECT_EQ(run("set the hilitedLines of field \"notes\" to \"1,x\"").substr(0, 6), "<error");
  EXPECT_EQ(card_field_->getFirstHilitedLine(), 2u);
  EXPECT_EQ(run("set the hilitedLines of field \"notes\" to empty\nput the hilitedLines of field \"notes\" into gOut"), "");
  // Zero stands for no hilited line, since lines count from 1.
  EXPECT_EQ(card_field_->getFirstHilitedLine(), 0u);
}

// The text "a", return, "bc" has offsets 0 to 4. The range 4 to 1 is read as 1 to 4, which gives
// the line end and "bc".
TEST_F(FieldTest, OffsetsAreClampedAndPutInOrder) {
  ASSERT_TRUE(card_field_->setText(0, QBString::fromCString("a\nbc"), 0));
  EXPECT_EQ(card_field_->countChars(), 4u);
  QBExecPoint ep;
  card_field_->getRangeText(ep, 4, 1);
  EXPECT_EQ(text_of(ep.getString()), "\nbc");
  // Offset 99 is cut to the text's end at 4 and the ends are swapped, so the range 2 to 4, "bc",
  // is replaced by "X".
  card_field_->setTextRange(0, 99, 2, QBString("X", 1));
  EXPECT_EQ(text(*card_field_), "a\nX");
  // Deleting across a line end joins the lines.
  card_field_->setTextRange(0, 0, 3, QBString("", 0));
  EXPECT_EQ(text(*card_field_), "");
}

TEST_F(FieldTest, LongLinesAreCutIntoParagraphsWithoutLosingText) {
  std::string line(QB_PARAGRAPH_LIMIT + 10, 'x');
  ASSERT_TRUE(card_field_->setText(0, QBString(line.data(), static_cast<uint32_t>(line.size())), 0));
  QBParagraph* ring = card_field_->paragraphsOf(0);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(qb_ring_length(ring), 2u);
  EXPECT_EQ(ring->length(), QB_PARAGRAPH_LIMIT);
  // A join that would pass the limit leaves the line end in place.
  card_field_->setTextRange(0, QB_PARAGRAPH_LIMIT, QB_PARAGRAPH_LIMIT + 1, QBString("", 0));
  EXPECT_EQ(qb_ring_length(card_field_->paragraphsOf(0)), 2u);
  // Inserting into a full line goes on in a new paragraph.
  card_field_->setTextRange(0, 0, 0, QBString("yy", 2));
  QBExecPoint ep;
  card_field_->getText(0, ep);
  // The original characters are all there, plus the two "y" and two line ends, which means the
  // insertion made a third paragraph.
  EXPECT_EQ(ep.length, line.size() + 2 + 2);
  const std::string all = text_of(ep.getString());
  // Counting only the "x" leaves out the line ends and the inserted "y", so a lost or doubled
  // character shows up.
  EXPECT_EQ(std::count(all.begin(), all.end(), 'x'), static_cast<long>(line.size()));
}

}  // namespace
