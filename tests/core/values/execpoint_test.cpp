/*
 * Pins down how a QBExecPoint holds a value as text, as a number, as both or as an array, and how
 * its methods move between these forms. The kind field tells which form is valid, and text may
 * point into the value's own buffer or at memory borrowed from elsewhere, which is why many checks
 * compare text with buffer. The fixture sets up such states directly through the public fields.
 * Failed conversions add entries to the shared list QBexecerrors, which the fixture empties before
 * and after a test so that entries do not leak into the next one.
 */
#include "core/values/execpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/globals.h"
#include "core/values/variable.h"

namespace {

class ExecPointTest : public ::testing::Test {
 protected:
  void SetUp() override { QBexecerrors.clear(); }
  void TearDown() override { QBexecerrors.clear(); }

  // Builds the string from pointer and length, because lists joined with QB_SEPARATOR_NUL contain
  // NUL bytes. An empty value returns early, so text is not touched when there may be nothing
  // behind it.
  static std::string value(const QBExecPoint& ep) {
    return ep.length == 0 ? std::string() : std::string(ep.text, ep.length);
  }
  // Returns the collected entries, separated by line feeds. An entry reads as the error code, the
  // two numbers the caller passed and, where there is one, the offending value.
  static std::string errors() {
    const QBString& t = QBexecerrors.getText();
    return std::string(t.sptr, t.length);
  }
  // Borrows the characters without copying them, so they must outlive their use in the value. The
  // buffer and the old number stay as they were, and kind alone marks the number as invalid.
  static void setText(QBExecPoint& ep, const char* text) {
    ep.text = text;
    ep.length = static_cast<uint32_t>(strlen(text));
    ep.kind = QB_VALUE_STRING;
  }
  static void setNumber(QBExecPoint& ep, double n) {
    ep.number = n;
    ep.kind = QB_VALUE_NUMBER;
  }
};

TEST_F(ExecPointTest, StandardSettings) {
  QBExecPoint ep;
  EXPECT_EQ(ep.kind, QB_VALUE_UNDEFINED);
  EXPECT_EQ(ep.numberFormatWidth, 8);
  EXPECT_EQ(ep.numberFormatDecimals, 6);
  EXPECT_EQ(ep.numberFormatForced, 0);
  EXPECT_EQ(ep.centuryCutoff, 35);
  EXPECT_FALSE(ep.convertOctals || ep.caseSensitive || ep.wholeMatches || ep.useSystemDate ||
               ep.ownsArray);
  EXPECT_EQ(ep.itemDelimiter, ',');
  EXPECT_EQ(ep.columnDelimiter, '\t');
  EXPECT_EQ(ep.lineDelimiter, '\n');
}

TEST_F(ExecPointTest, IntegersRoundHalfAwayFromZero) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.4, 0}, {1.5, 2}, {-1.5, -2}, {7, 7},
               {2147483647.4, INT32_MAX}, {-2147483648.4, INT32_MIN}};
  // The last two inputs lie outside the 32-bit limits but round back into them: 2147483647.4
  // becomes 2147483647. The range check therefore has to follow the rounding.
  for (const Case& c : cases) {
    QBExecPoint ep;
    setNumber(ep, c.in);
    int32_t v = 0;
    ASSERT_TRUE(ep.getInt32(v, 1, 1, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER)) << c.in;
    EXPECT_EQ(v, c.out) << c.in;
  }
  QBExecPoint text;
  setText(text, " 2.5 ");
  int32_t v = 0;
  ASSERT_TRUE(text.getInt32(v, 1, 1, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  EXPECT_EQ(v, 3);
  // Reading the text as a number stores that number beside it, so the value now holds both forms.
  EXPECT_EQ(text.kind, QB_VALUE_BOTH);
  EXPECT_TRUE(QBexecerrors.isEmpty());
}

TEST_F(ExecPointTest, IntegersOutsideTheirWidthFailWithTheCallersCode) {
  QBExecPoint ep;
  setNumber(ep, 3e9);
  int32_t i = 0;
  EXPECT_FALSE(ep.getInt32(i, 4, 2, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  // 3e9 is above 2147483647, so the read fails with the code handed in, 456, followed by 4, 2 and
  // the value written as text.
  EXPECT_EQ(errors(), "456,4,2,3000000000");
  QBexecerrors.clear();

  uint32_t u = 0;
  ASSERT_TRUE(ep.getUInt32(u, 4, 2, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  EXPECT_EQ(u, 3000000000u);
  // The 32-bit unsigned read lets a negative number wrap, so -1 becomes 4294967295, while
  // 4294967296 is refused. The 16-bit read further down refuses -1 as well.
  setNumber(ep, -1);
  ASSERT_TRUE(ep.getUInt32(u, 4, 2, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  EXPECT_EQ(u, 4294967295u);
  setNumber(ep, 4294967296.0);
  EXPECT_FALSE(ep.getUInt32(u, 4, 2, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  QBexecerrors.clear();

  uint16_t s = 0;
  setNumber(ep, 65535.4);
  ASSERT_TRUE(ep.getUInt16(s, 1, 1, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  EXPECT_EQ(s, 65535);
  // Halves round away from zero, so 65535.5 becomes 65536, one past the 16-bit limit, whereas
  // 65535.4 above still fits.
  setNumber(ep, 65535.5);
  EXPECT_FALSE(ep.getUInt16(s, 1, 1, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  setNumber(ep, -1);
  EXPECT_FALSE(ep.getUInt16(s, 1, 1, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  // NaN compares false with both limits, and converting it to an integer is undefined in C++, so
  // it has to be turned away before the conversion.
  setNumber(ep, std::nan(""));
  EXPECT_FALSE(ep.getInt32(i, 1, 1, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
}

TEST_F(ExecPointTest, RealOfTextThatIsNoNumber) {
  QBExecPoint ep;
  // Empty text reads as 0 and logs nothing, although util_strtonum itself rejects an empty text.
  // The 5 in v shows that the result is really written.
  setText(ep, "");
  double v = 5;
  ASSERT_TRUE(ep.getReal(v, 3, 7, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(QBexecerrors.isEmpty());

  setText(ep, "abc");
  EXPECT_FALSE(ep.getReal(v, 3, 7, QB_EE_CENTURYCUTOFF_NOT_A_NUMBER));
  // Two entries are logged in this order: 618 from the failed parse, then the caller's own code
  // 456. The value stays a string.
  EXPECT_EQ(errors(), "618,3,7,abc\n456,3,7,abc");
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
}

TEST_F(ExecPointTest, Booleans) {
  QBExecPoint ep;
  // The words are matched without regard to case.
  setText(ep, "TRUE");
  bool b = false;
  ASSERT_TRUE(ep.getBoolean(b, 1, 2, QB_EE_GLOBAL_NOT_A_BOOLEAN));
  EXPECT_TRUE(b);
  setText(ep, "false");
  ASSERT_TRUE(ep.getBoolean(b, 1, 2, QB_EE_GLOBAL_NOT_A_BOOLEAN));
  EXPECT_FALSE(b);

  // A number is judged by its text, and "1" is neither true nor false, so nonzero does not count
  // as true.
  setNumber(ep, 1);
  EXPECT_FALSE(ep.getBoolean(b, 1, 2, QB_EE_GLOBAL_NOT_A_BOOLEAN));
  EXPECT_EQ(errors(), "451,1,2,1");
  QBexecerrors.clear();

  QBExecPoint fresh;
  EXPECT_FALSE(fresh.getBoolean(b, 1, 2, QB_EE_GLOBAL_NOT_A_BOOLEAN));
  // An undefined value has no text to report, so the entry ends after the two numbers. The failed
  // read still leaves the value as a string.
  EXPECT_EQ(errors(), "451,1,2");
  EXPECT_EQ(fresh.kind, QB_VALUE_STRING);
}

TEST_F(ExecPointTest, AppendWithSeparatorBuildsLists) {
  struct Case {
    QBSeparator separator;
    std::string joined;
  } cases[] = {
      {QB_SEPARATOR_COMMA, "a,b,c"},
      {QB_SEPARATOR_NUL, std::string("a\0b\0c", 5)},
      {QB_SEPARATOR_SPACE, "a b c"},
      {QB_SEPARATOR_LF, "a\nb\nc"},
      {QB_SEPARATOR_NONE, "abc"},
  };
  for (const Case& c : cases) {
    QBExecPoint ep;
    // The last argument marks the first item of a list, which gets no separator in front of it.
    // The later calls pass false, so their separator is written before the item.
    ASSERT_TRUE(ep.appendWithSeparator("a"_qb, c.separator, true));
    ASSERT_TRUE(ep.appendWithSeparator("b"_qb, c.separator, false));
    ASSERT_TRUE(ep.appendWithSeparator("c"_qb, c.separator, false));
    EXPECT_EQ(value(ep), c.joined);
    EXPECT_EQ(ep.kind, QB_VALUE_STRING);
    EXPECT_EQ(ep.text, ep.buffer);
  }
  QBExecPoint numbers;
  numbers.appendUInt16(7, QB_SEPARATOR_COMMA, true);
  numbers.appendUInt16(65535, QB_SEPARATOR_COMMA, false);
  EXPECT_EQ(value(numbers), "7,65535");
}

// A long list grows its buffer by a share of its length: 200,000 lines of "12345"
// take a few dozen buffers, not one per 256 bytes (thousands, each a copy).
TEST_F(ExecPointTest, LongListsGrowTheBufferGeometrically) {
  QBExecPoint ep;
  const char* last = nullptr;
  int buffers = 0;
  for (int i = 0; i < 200000; ++i) {
    ASSERT_TRUE(ep.appendWithSeparator("12345"_qb, QB_SEPARATOR_LF, i == 0));
    // A changed address stands for a replaced buffer, so the count is the number of times the text
    // had to move.
    if (ep.buffer != last) {
      last = ep.buffer;
      ++buffers;
    }
  }
  // An item takes five characters and one separator, and the first has no separator: 1,200,000 -
  // 1.
  EXPECT_EQ(ep.length, 200000u * 6 - 1);
  EXPECT_LT(buffers, 40);
}

TEST_F(ExecPointTest, AppendingItsOwnTextAndAfterANumber) {
  QBExecPoint ep;
  ep.copyString("ab", 2);
  // The appended piece is the value's own text, which must still be readable after the append has
  // grown or moved the buffer.
  ASSERT_TRUE(ep.appendWithSeparator(ep.getString(), QB_SEPARATOR_COMMA, false));
  EXPECT_EQ(value(ep), "ab,ab");

  QBExecPoint number;
  setNumber(number, 2.5);
  // A value with just a number is turned into its text, "2.5", before the separator and the piece
  // are added.
  ASSERT_TRUE(number.appendWithSeparator("x"_qb, QB_SEPARATOR_SPACE, false));
  EXPECT_EQ(value(number), "2.5 x");

  // A text borrowed from elsewhere moves into the buffer without growing it.
  QBExecPoint borrowed;
  // This buffer has room for the nine characters of "leftright", and setText then points text away
  // from it without releasing it.
  borrowed.getBuffer(10);
  char* buffer = borrowed.buffer;
  setText(borrowed, "left");
  ASSERT_TRUE(borrowed.appendWithSeparator("right"_qb, QB_SEPARATOR_NONE, true));
  EXPECT_EQ(value(borrowed), "leftright");
  EXPECT_EQ(borrowed.buffer, buffer);
}

TEST_F(ExecPointTest, BufferGrowsInStepsAndRefusesHugeRequests) {
  QBExecPoint ep;
  ASSERT_NE(ep.getBuffer(1), nullptr);
  // Requests made directly are rounded up to a multiple of 256: 1 gives 256, 257 gives 512 and 767
  // gives 768. A request for exactly the present size changes nothing.
  EXPECT_EQ(ep.bufferSize, 256u);
  ep.getBuffer(256);
  EXPECT_EQ(ep.bufferSize, 256u);
  ep.getBuffer(257);
  EXPECT_EQ(ep.bufferSize, 512u);
  ep.getBuffer(767);
  EXPECT_EQ(ep.bufferSize, 768u);
  char* kept = ep.buffer;
  // The size is passed as 64 bits. Cut to 32 bits this request would become 0 and seem to succeed.
  // The refusal keeps the old buffer and its size.
  EXPECT_EQ(ep.getBuffer(uint64_t{UINT32_MAX} + 1), nullptr);
  EXPECT_EQ(ep.buffer, kept);
  EXPECT_EQ(ep.bufferSize, 768u);
  // A text whose new length would pass 32 bits is refused before any allocation.
  ep.copyString("a", 1);
  // One character plus UINT32_MAX more makes 2^32, which would wrap to a length of 0.
  EXPECT_EQ(ep.appendFill('x', UINT32_MAX), nullptr);
  EXPECT_FALSE(ep.insertFill(0, 'x', UINT32_MAX));
  EXPECT_EQ(value(ep), "a");
}

TEST_F(ExecPointTest, ReplacedBufferLeavesNoDanglingText) {
  QBExecPoint ep;
  ep.copyString("abc", 3);
  ep.kind = QB_VALUE_BOTH;
  ep.number = 1;
  // A request past 256 replaces the buffer without carrying the text over. The text pointed into
  // the old buffer, so it is reset to empty and the string half of kind is dropped, leaving the
  // number valid.
  ep.getBuffer(1000);
  EXPECT_EQ(ep.text, ep.buffer);
  EXPECT_EQ(ep.length, 0u);
  EXPECT_EQ(ep.kind, QB_VALUE_NUMBER);
}

TEST_F(ExecPointTest, NewlinesFromOutside) {
  QBExecPoint ep;
  static const char raw[] = {'a', '\r', '\n', 'b', '\r', 'c', '\0'};
  ep.text = raw;
  ep.length = sizeof raw;
  ep.kind = QB_VALUE_STRING;
  // CR LF shrinks to one LF, a lone CR becomes an LF and a NUL becomes a space, so seven bytes
  // give six. The borrowed bytes are constant, so the result has to go to the value's own buffer.
  ASSERT_TRUE(ep.normalizeNewlines());
  EXPECT_EQ(value(ep), "a\nb\nc ");
  EXPECT_EQ(ep.length, 6u);
  EXPECT_EQ(ep.text, ep.buffer);

  QBExecPoint trailing;
  setText(trailing, "x\r");
  // The CR is the last byte, so looking for an LF after it must not go past the length.
  ASSERT_TRUE(trailing.normalizeNewlines());
  EXPECT_EQ(value(trailing), "x\n");
}

TEST_F(ExecPointTest, NewlinesChangeFromTheFirstByteThatNeedsIt) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain text\n", "plain text\n"},
      {std::string("a\0b\rc", 5), "a b\nc"},
      {std::string("\0a\r\nb", 5), " a\nb"},
      {std::string("ab\r\0", 4), "ab\n "},
      {"\r\r\n\r", "\n\n\n"},
  };
  for (const auto& c : cases) {
    QBExecPoint ep;
    ASSERT_TRUE(ep.copyString(c.in.data(), static_cast<uint32_t>(c.in.size())));
    ASSERT_TRUE(ep.normalizeNewlines());
    // In "\r\r\n\r" the first CR stands alone, the second pairs with the LF and the last stands
    // alone again, which makes three line feeds.
    EXPECT_EQ(value(ep), c.out);
  }
}

TEST_F(ExecPointTest, LineFeedsToCrlf) {
  QBExecPoint ep;
  ep.copyString("a\nb\n", 4);
  ASSERT_TRUE(ep.lfToCrlf());
  EXPECT_EQ(value(ep), "a\r\nb\r\n");
  // The new buffer has exactly the needed size, four characters plus two added CRs, and is not
  // rounded up to 256.
  EXPECT_EQ(ep.bufferSize, 6u);

  QBExecPoint plain;
  plain.getBuffer(10);
  char* buffer = plain.buffer;
  setText(plain, "no breaks");
  const char* text = plain.text;
  // Without a line feed nothing is rewritten: the text stays borrowed and the buffer stays in
  // place.
  ASSERT_TRUE(plain.lfToCrlf());
  EXPECT_EQ(plain.buffer, buffer);
  EXPECT_EQ(plain.text, text);
}

TEST_F(ExecPointTest, NumberToString) {
  QBExecPoint ep;
  setText(ep, "old");
  // QBnonumber marks the absence of a number, so the conversion fails and leaves text and kind
  // alone.
  ep.number = QBnonumber;
  EXPECT_FALSE(ep.numberToString());
  EXPECT_EQ(value(ep), "old");
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);

  // kind still says string here: numberToString goes by the number field, not by kind.
  ep.number = 1.0 / 3;
  ASSERT_TRUE(ep.numberToString());
  EXPECT_EQ(value(ep), "0.333333");
  EXPECT_EQ(ep.kind, QB_VALUE_BOTH);
  EXPECT_GE(ep.bufferSize, 384u);

  setText(ep, "0.00");
  // The value's own text is taken as the pattern and stored in the format fields, which later
  // calls of numberToString use. Hence 3 becomes "3.00", and "03" after the pattern "00".
  ASSERT_TRUE(ep.setNumberFormat());
  EXPECT_EQ(ep.numberFormatWidth, 4);
  EXPECT_EQ(ep.numberFormatDecimals, 2);
  EXPECT_EQ(ep.numberFormatForced, 2);
  setNumber(ep, 3);
  ASSERT_TRUE(ep.numberToString());
  EXPECT_EQ(value(ep), "3.00");
  setText(ep, "00");
  ASSERT_TRUE(ep.setNumberFormat());
  setNumber(ep, 3);
  ASSERT_TRUE(ep.numberToString());
  EXPECT_EQ(value(ep), "03");
}

TEST_F(ExecPointTest, StringToNumber) {
  QBExecPoint ep;
  // With octals on, the leading zero makes this 1 * 8 + 7 = 15.
  setText(ep, "017");
  ep.convertOctals = true;
  ASSERT_TRUE(ep.stringToNumber());
  EXPECT_EQ(ep.number, 15);
  EXPECT_EQ(ep.kind, QB_VALUE_BOTH);
  setText(ep, "1x");
  // The 42 is a marker: a failed parse must not overwrite the number or change kind.
  ep.number = 42;
  EXPECT_FALSE(ep.stringToNumber());
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  EXPECT_EQ(ep.number, 42);
}

TEST_F(ExecPointTest, SettersOfTextAndNumber) {
  QBExecPoint ep;
  ep.setInt(-42);
  EXPECT_EQ(value(ep), "-42");
  EXPECT_EQ(ep.number, -42);
  EXPECT_EQ(ep.kind, QB_VALUE_BOTH);
  // The magnitude 2147483648 does not fit in int32_t, so simply negating the value before writing
  // its digits would overflow.
  ep.setInt(INT32_MIN);
  EXPECT_EQ(value(ep), "-2147483648");
  // Width, decimals and forced decimals come as arguments here. 3.000000 loses its trailing zeros
  // down to the two forced ones.
  ep.setNumberFormatted(3.0, 8, 6, 2);
  EXPECT_EQ(value(ep), "3.00");
  EXPECT_EQ(ep.kind, QB_VALUE_BOTH);
  ep.setNumberFormatted(3.0, 8, 6, 0);
  EXPECT_EQ(value(ep), "3");

  ASSERT_TRUE(ep.copyString("hello", 5));
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  // Copying a part of its own text.
  ASSERT_TRUE(ep.copyString(ep.text + 1, 3));
  EXPECT_EQ(value(ep), "ell");

  QBExecPoint grab;
  setText(grab, "borrowed");
  ASSERT_TRUE(grab.grabString());
  EXPECT_EQ(grab.text, grab.buffer);
  EXPECT_EQ(value(grab), "borrowed");
  // skipLeading moves the text pointer forward inside the buffer, and grabString then brings the
  // rest back to the buffer's start.
  grab.skipLeading(3);
  ASSERT_TRUE(grab.grabString());
  EXPECT_EQ(value(grab), "rowed");
  EXPECT_EQ(grab.text, grab.buffer);
}

TEST_F(ExecPointTest, ReplaceRange) {
  struct Case {
    const char* text;
    const char* piece;
    uint32_t start, end;
    const char* result;
  } cases[] = {
      {"hello world", "HELLO", 0, 5, "HELLO world"},
      {"hello world", "", 5, 11, "hello"},
      {"hello world", ", big", 5, 5, "hello, big world"},
      {"abc", "xyz", 1, 99, "axyz"},
      {"abc", "-", 7, 9, "abc-"},
      {"", "new", 0, 0, "new"},
  };
  for (const Case& c : cases) {
    // Once in its own buffer, once borrowed from outside.
    for (bool own : {true, false}) {
      QBExecPoint ep;
      if (own)
        ep.copyString(c.text, static_cast<uint32_t>(strlen(c.text)));
      else
        setText(ep, c.text);
      // The end is exclusive, and both positions are clipped to the length. In "abc" the range 1
      // to 99 covers "bc", and 7 to 9 shrinks to an empty range at 3, which appends.
      ASSERT_TRUE(ep.replaceRange(QBString::fromCString(c.piece), c.start, c.end));
      EXPECT_EQ(value(ep), c.result) << c.text << " own " << own;
      EXPECT_EQ(ep.kind, QB_VALUE_STRING);
    }
  }
  QBExecPoint self;
  self.copyString("abcdef", 6);
  // The piece "def" lies in the text being edited. Putting it in place of "a" shifts the tail by
  // two, which would overwrite the piece if it were not kept aside first.
  ASSERT_TRUE(self.replaceRange(QBString(self.text + 3, 3), 0, 1));
  EXPECT_EQ(value(self), "defbcdef");
  ASSERT_TRUE(self.replaceRange(QBString(self.text, 8), 8, 8));
  EXPECT_EQ(value(self), "defbcdefdefbcdef");
}

TEST_F(ExecPointTest, FillsAndNarrowing) {
  QBExecPoint ep;
  setText(ep, "ab");
  char* first = ep.appendFill('-', 3);
  ASSERT_NE(first, nullptr);
  // The returned pointer marks the first filled character, at the old length of 2, after the
  // borrowed text has been brought into the buffer.
  EXPECT_EQ(first, ep.buffer + 2);
  EXPECT_EQ(value(ep), "ab---");
  ASSERT_TRUE(ep.insertFill(1, '*', 2));
  EXPECT_EQ(value(ep), "a**b---");
  // A position past the end counts as the end, so this insertion appends.
  ASSERT_TRUE(ep.insertFill(100, '+', 1));
  EXPECT_EQ(value(ep), "a**b---+");
  // 8 + 600 = 608 characters need a larger buffer, 768 bytes. Unlike a plain getBuffer call, this
  // growth keeps the existing text.
  first = ep.appendFill('z', 600);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ep.length, 608u);
  EXPECT_EQ(ep.bufferSize, 768u);
  EXPECT_EQ(value(ep).substr(0, 9), "a**b---+z");

  ep.copyString("0123456789", 10);
  // The end is exclusive, so positions 2 to 4 remain. Narrowing moves text inside the buffer,
  // which textInBuffer must still recognise.
  ep.substring(2, 5);
  EXPECT_EQ(value(ep), "234");
  EXPECT_TRUE(ep.textInBuffer());
  ep.skipLeading(1);
  EXPECT_EQ(value(ep), "34");
  ep.skipLeading(10);
  EXPECT_EQ(ep.length, 0u);
  ep.copyString("abc", 3);
  // An end before the start gives an empty text. Subtracting the unsigned positions, 1 - 2, would
  // give a huge length instead.
  ep.substring(2, 1);
  EXPECT_EQ(ep.length, 0u);

  QBExecPoint outside;
  setText(outside, "text");
  EXPECT_FALSE(outside.textInBuffer());
}

TEST_F(ExecPointTest, CaseFolding) {
  QBExecPoint ep;
  // 0x8A and 0x9A are a case pair outside ASCII, which shows that folding covers more than A to Z.
  setText(ep, "MiXeD \x8A");
  ASSERT_TRUE(ep.toLower());
  EXPECT_EQ(value(ep), "mixed \x9A");
  EXPECT_EQ(ep.text, ep.buffer);
  // Folding a text that starts inside the buffer puts the result back at the buffer's start.
  ep.skipLeading(2);
  ASSERT_TRUE(ep.toUpper());
  EXPECT_EQ(value(ep), "XED \x8A");
  EXPECT_EQ(ep.text, ep.buffer);
}

TEST_F(ExecPointTest, ScratchCopyOwnsNothing) {
  QBExecPoint source;
  source.copyString("shared", 6);
  source.caseSensitive = true;
  source.numberFormatDecimals = 2;
  source.itemDelimiter = ';';
  {
    QBExecPoint scratch;
    scratch.copyString("own", 3);
    // copyFrom gives up the buffer that scratch had and shares the source's characters and
    // settings. The source must therefore outlive the copy or stay unchanged until it gets its own
    // text.
    scratch.copyFrom(source);
    EXPECT_EQ(scratch.buffer, nullptr);
    EXPECT_EQ(scratch.bufferSize, 0u);
    EXPECT_FALSE(scratch.ownsArray);
    EXPECT_EQ(scratch.text, source.text);
    EXPECT_TRUE(scratch.caseSensitive);
    EXPECT_EQ(scratch.numberFormatDecimals, 2);
    EXPECT_EQ(scratch.itemDelimiter, ';');
    // The first change gives scratch its own buffer, so the source still reads "shared" after
    // scratch is gone.
    ASSERT_TRUE(scratch.appendWithSeparator("x"_qb, QB_SEPARATOR_COMMA, false));
    EXPECT_EQ(value(scratch), "shared,x");
  }
  EXPECT_EQ(value(source), "shared");
}

TEST_F(ExecPointTest, ClearGivesEmptyTextInTheBuffer) {
  QBExecPoint ep;
  ep.copyString("abc", 3);
  ep.clear();
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  EXPECT_EQ(ep.text, ep.buffer);
  EXPECT_EQ(ep.length, 0u);
}

TEST_F(ExecPointTest, OwnedArrayGoesWithTheValue) {
  QBExecPoint ep;
  QBVariable* owned = new QBVariable();
  ASSERT_NE(owned, nullptr);
  ep.setArray(owned, true);
  EXPECT_EQ(ep.kind, QB_VALUE_ARRAY);
  // Setting the same array again must not delete it on the way.
  ep.setArray(owned, true);
  EXPECT_EQ(ep.array, owned);
  {
    QBExecPoint scratch;
    // The copy refers to the array without owning it, so the end of this block must not delete
    // what ep still owns.
    scratch.copyFrom(ep);
    EXPECT_EQ(scratch.array, owned);
    EXPECT_FALSE(scratch.ownsArray);
  }
  ep.clear();
  EXPECT_EQ(ep.array, nullptr);
  EXPECT_FALSE(ep.ownsArray);

  // This array lives on the stack, so passing false is vital: clear must drop the pointer without
  // deleting it.
  QBVariable borrowed;
  ep.setArray(&borrowed, false);
  ep.clear();
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
}

}  // namespace
