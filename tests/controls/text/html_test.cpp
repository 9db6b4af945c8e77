// The htmlText of fields: what the reader makes of tags, entities and paragraph ends,
// what the writer writes for styled blocks, and export then import giving back the
// same text and styles.
#include <gtest/gtest.h>

#include <string>

#include "controls/field/field.h"
#include "controls/text/html.h"
#include "controls/text/paragraph.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "objects/stack/stack.h"
#include "support/allocation_sweep.h"
#include "support/values.h"

namespace {

// Each test has one field that its cases share, so a case relies on import or setText replacing
// the whole text left by the case before. The stack is declared ahead of the field and is
// therefore destroyed after it, which keeps the field's owner alive for the field's whole life.
class HtmlText : public ::testing::Test {
 protected:
  void SetUp() override { field_.setOwner(&stack_); }
  void TearDown() override { QBexecerrors.clear(); }

  // Without an end the whole field goes through exportHtml and start is ignored. With one, the
  // range is read as property 462, so the two ways of asking for htmlText are both covered.
  std::string html(uint32_t start = 0, uint32_t end = UINT32_MAX) {
    QBExecPoint ep;
    if (end == UINT32_MAX) {
      EXPECT_TRUE(field_.exportHtml(1, ep));
    } else {
      EXPECT_TRUE(field_.getTextAttribute(1, 462, ep, false, start, end));
    }
    return text_of(ep.getString());
  }
  std::string text() {
    QBExecPoint ep;
    field_.getText(1, ep);
    return text_of(ep.getString());
  }
  // Offsets count a paragraph end as one character: in "abc\ndef" the d is at 4, and the range 2
  // to 6 holds c, the line end, d and e.
  std::string attribute(uint16_t property, uint32_t start, uint32_t end) {
    QBExecPoint ep;
    EXPECT_TRUE(field_.getTextAttribute(1, property, ep, false, start, end));
    return text_of(ep.getString());
  }
  void import(const std::string& source) {
    ASSERT_TRUE(field_.importHtml(1, QBString(source.data(), static_cast<uint32_t>(source.size()))));
  }

  QBStack stack_;  // the font table
  QBField field_;
};

TEST_F(HtmlText, TheReaderMakesParagraphsOfTagsAndLineEnds) {
  struct Case {
    const char* html;
    const char* text;
  };
  // Several cases fix the edges of a rule. One leading space is dropped but two are kept, an
  // unknown entity stays as typed, codes 0, 10, 13 and 256 each become a space, a "<" before a
  // space is plain text, and a tag cut off by the end of the source vanishes.
  const Case cases[] = {
      {"<p>a</p><p>b</p>", "a\nb"},
      {"<p>a</p>\n<p>b</p>", "a\nb"},
      {"<p>a</p>\n<p></p>\n<p>b</p>", "a\n\nb"},
      {"<h1>Title</h1>text", "Title\n\ntext"},
      {"a<br>b<br><br>c", "a\nb\n\nc"},
      {"one\ntwo", "one two"},
      {"<pre>one\ntwo</pre>", "one\ntwo"},
      {"&amp;&lt;&gt;&quot;&#65;", "&<>\"A"},
      {"&#0;&#10;&#13;&#256;", "    "},
      {"&bogus; &#x1;", "&bogus; &#x1;"},
      {"&eacute;&nbsp;", "\xE9\xA0"},
      {"a < b", "a < b"},
      {"<b>bold</b> <unknown>x</unknown>", "bold x"},
      {"<!-- note -->x", "x"},
      {" two", "two"},
      {"  two", "  two"},
      {"x<b", "x"},
      {"", ""},
      {"<p>a</p>  x", "a\nx"},
      {"<img src=\"pic\">", " "},
  };
  for (const Case& c : cases) {
    import(c.html);
    EXPECT_EQ(text(), c.text) << c.html;
  }
}

TEST_F(HtmlText, FontSizesFollowTheTableOfSevenSizes) {
  struct Case {
    const char* size;
    const char* points;
  };
  // Relative sizes count from 4: "-1" gives the 12 points of size 3, and "+2" gives size 6, 20
  // points. Results below 1 are raised to size 1, 8 points, while 9 and 18 lie beyond the seven
  // sizes and are taken as points.
  const Case cases[] = {{"1", "8"}, {"3", "12"}, {"+2", "20"}, {"-1", "12"}, {"7", "25"}, {"9", "9"},
                        {"0", "8"}, {"-9", "8"}, {"18", "18"}};
  for (const Case& c : cases) {
    import(std::string("<font size=\"") + c.size + "\">x</font>");
    EXPECT_EQ(attribute(235, 0, 1), c.points) << c.size;
  }
}

TEST_F(HtmlText, AttributesAndStylesAreRead) {
  import("<font face=\"Arial,Helvetica\" color=\"#FF0000\">a</font><font face=\"Mincho,w\">b</font>"
         "<b><i>c</i></b><a href=\"go &amp; see\">d</a>e<sub>f</sub>");
  // Only the first name of a face list is kept, yet "Mincho,w" below stays whole, so a comma does
  // not always end the name.
  EXPECT_EQ(attribute(233, 0, 1), "Arial");
  EXPECT_EQ(attribute(174, 0, 1), "255,0,0");
  EXPECT_EQ(attribute(233, 1, 2), "Mincho,w");
  EXPECT_EQ(attribute(236, 2, 3), "bold,italic");
  EXPECT_EQ(attribute(474, 3, 4), "go & see");
  EXPECT_EQ(attribute(474, 4, 5), "");
  // Text below the line has a positive shift, and text above it a negative one.
  EXPECT_EQ(attribute(237, 5, 6), "4");
}

TEST_F(HtmlText, TheWriterWritesTagsForStyledBlocks) {
  ASSERT_TRUE(field_.setText(1, QBString::fromCString("ab \xE9\t<c>"), 0));
  ASSERT_TRUE(field_.setTextAttribute(1, 235, QBString::fromCString("18"), 0, 2));
  ASSERT_TRUE(field_.setTextAttribute(1, 236, QBString::fromCString("bold"), 0, 2));
  ASSERT_TRUE(field_.setTextAttribute(1, 174, QBString::fromCString("255,0,0"), 0, 2));
  // The font tag encloses the style tags and is closed last. The space after "ab" lies outside the
  // styled range, so it follows the closing tags.
  EXPECT_EQ(html(), "<p><font size=\"18\" color=\"#FF0000\"><b>ab</b></font> &eacute;&#9;&lt;c&gt;</p>");
}

TEST_F(HtmlText, ExportThenImportGivesTheSameText) {
  const char* const texts[] = {
      "plain",
      "two\nlines",
      "\nleading and trailing\n",
      " a space first",
      "tab\there & <there>",
      "\xA0\xFF\x80 high",
      "",
      "\n\n",
  };
  for (const char* source : texts) {
    ASSERT_TRUE(field_.setText(1, QBString::fromCString(source), 0));
    // The attributes below go on characters 0, 1 and 2 separately, so a shorter text is tested
    // without them.
    if (field_.countChars() > 2) {
      ASSERT_TRUE(field_.setTextAttribute(1, 236, QBString::fromCString("italic,underline"), 1, 2));
      ASSERT_TRUE(field_.setTextAttribute(1, 175, QBString::fromCString("0,0,255"), 0, 1));
      ASSERT_TRUE(field_.setTextAttribute(1, 474, QBString::fromCString("a \"quoted\" <link>"), 2, 3));
      ASSERT_TRUE(field_.setTextAttribute(1, 237, QBString::fromCString("-4"), 2, 3));
    }
    const std::string first = html();
    import(first);
    EXPECT_EQ(text(), source) << first;
    // Comparing the second export with the first also checks the styles, which the text comparison
    // above cannot see.
    EXPECT_EQ(html(), first) << source;
  }
}

// What the writer writes of any reading reads back to the same htmlText at once:
// runs the tags cannot tell apart must not be made on the first reading.
TEST_F(HtmlText, WrittenHtmlReadsBackAsWrittenFromTheFirstReading) {
  // Each source reaches the same look by different tags. In the first, a and b both end with a
  // shift of 4; were they kept as two runs, the first export would write two sub tags and the next
  // reading could join them, so the second export would differ.
  const char* const sources[] = {
      "<sub><sub>a</sub></sub><sub>b</sub>",
      "<sup>a<sup>b</sup></sup>c",
      "<sub>a<sup>b</sup>c</sub>",
      "<sup><sub>a</sub></sup><sup>b</sup>",
      "<font color=\"red\">a</font><font color=\"#FF0000\">b</font>",
      "<b><b>a</b></b><b>b</b>",
      "<font size=\"+1\"><font size=\"+1\">a</font></font><font size=\"5\">b</font>",
      "<a href=\"x\"><a href=\"x\">a</a></a>b",
  };
  for (const char* source : sources) {
    import(source);
    const std::string first = html();
    import(first);
    EXPECT_EQ(html(), first) << source;
  }
  // A closing title without its opening one cuts no text, and the image stays on its
  // own character.
  import("<img src=s></title>o");
  // An image takes up one character, a space in the text, which the export replaces by the img
  // tag.
  EXPECT_EQ(text(), " o");
  EXPECT_EQ(html(), "<p><img src=\"s\">o</p>");
  import("<title>T</title>a<img src=s>b");
  EXPECT_EQ(text(), "a b");
  // Shifts of nested tags do not add up.
  import("<sub><sub>a</sub></sub><sup><sub>b</sub></sup>");
  EXPECT_EQ(attribute(237, 0, 1), "4");
  // The outer tag decides the shift: sub inside sup keeps the -4 of sup.
  EXPECT_EQ(attribute(237, 1, 2), "-4");
}

TEST_F(HtmlText, ReadingTheHtmlOfARangeChangesNothing) {
  ASSERT_TRUE(field_.setText(1, QBString::fromCString("abc\ndef"), 0));
  ASSERT_TRUE(field_.setTextAttribute(1, 236, QBString::fromCString("bold"), 1, 5));
  const std::string whole = html();
  EXPECT_EQ(html(1, 3), "<p><b>bc</b></p>");
  EXPECT_EQ(html(2, 6), "<p><b>c</b></p>\n<p><b>d</b>e</p>");
  EXPECT_EQ(html(), whole);
  // Exporting a range that starts or ends inside a paragraph must not leave the field's own
  // paragraphs split, so the ring still holds two.
  EXPECT_EQ(qb_ring_length(field_.paragraphsOf(1)), 2u);
}

TEST_F(HtmlText, SettingTheHtmlOfARangeSplicesItIn) {
  ASSERT_TRUE(field_.setText(1, QBString::fromCString("abc\ndef"), 0));
  ASSERT_TRUE(field_.setTextAttribute(1, 462, QBString::fromCString("<p>X</p><p><b>Y</b></p>"), 1, 6));
  // The range 1 to 6 takes out "bc", the line end and "de". The first new paragraph joins the "a"
  // before it and the last joins the "f" after it, which leaves two paragraphs, with the bold Y at
  // 3.
  EXPECT_EQ(text(), "aX\nYf");
  EXPECT_EQ(attribute(236, 3, 4), "bold");
}

TEST_F(HtmlText, TheReaderLeavesNothingBehindWhenMemoryRunsOut) {
  const std::string source = "<h1>T</h1><p><font face=\"x\" size=3 color=red>a<b>b</b></font> <a href=l>c</a></p>";
  QBParagraph* made = nullptr;
  char* label = nullptr;
  // The fonts enter the stack's table once, and stay there.
  made = html_import(field_, QBString(source.data(), static_cast<uint32_t>(source.size())), label);
  qb_delete_paragraphs(made);
  engine_delete(label);
  label = nullptr;
  QBSweepSteps steps;
  // A null result is how html_import reports failure. The label comes back through the reference
  // and belongs to the caller, apart from the paragraphs.
  steps.work = [&]() {
    made = html_import(field_, QBString(source.data(), static_cast<uint32_t>(source.size())), label);
    return made != nullptr;
  };
  steps.undo = [&]() {
    qb_delete_paragraphs(made);
    engine_delete(label);
    // Reset so that a later run which makes no label does not free this one a second time.
    label = nullptr;
  };
  qb_allocation_sweep("reading htmlText", steps);
}

}  // namespace
