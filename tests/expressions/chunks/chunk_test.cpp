// Text chunks: reading them in expressions, putting into, before and after them and
// deleting them through a destination chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/scriptpoint.h"
#include "core/script/statement.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/chunks/chunk.h"
#include "support/script_fixture.h"
#include "support/values.h"

namespace {


// The codes of the error lines, in order.
std::vector<std::string> codes(QBError& errors) {
  // Each error line is cut at its first comma, so "66,1,8" gives "66". A line without a comma is
  // kept whole, because find then returns npos and substr takes the rest.
  std::vector<std::string> out;
  const std::string text = error_text(errors);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line may have no newline after it. Ending it at the size of the text puts `at` one
    // past the end below, which stops the loop.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (!line.empty()) out.push_back(line.substr(0, line.find(',')));
    at = end + 1;
  }
  return out;
}

using Codes = std::vector<std::string>;

// Runs chunks against locals of a handler that the base fixture provides. Reads go through eval(),
// which parses a whole expression; changes go through put() and remove(), which parse only the
// chunk with destination(). The three share ep_, so a delimiter set there applies to reading and
// writing alike.
class ChunkTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // An ASSERT inside a helper returns from that helper only. The wrapper makes SetUp stop too,
    // so that no later step runs without the locals.
    ASSERT_NO_FATAL_FAILURE(scriptLocals({"v", "w", "n"}));
  }
  // The tests build their expressions and chunks themselves, so the fixture's statement hook has
  // nothing to give.
  std::unique_ptr<QBStatement> parse(const char*) override { return nullptr; }

  // Must return void because it uses ASSERT_TRUE. Callers wrap it in ASSERT_NO_FATAL_FAILURE, or
  // they would go on with the old value of the variable.
  void setVar(const char* name, const std::string& text) {
    ASSERT_TRUE(var(name)->setString(QBString(text.data(), static_cast<uint32_t>(text.size()))));
  }

  // Parses `text` as an expression in the handler and evaluates it; "<parse>" or
  // "<error>" when that fails.
  std::string eval(const char* text) {
    // The script point needs the handler, since names such as v are looked up among that handler's
    // variables.
    QBScriptPoint sp(nullptr, &handlers_, text);
    sp.setHandler(handler_);
    std::unique_ptr<QBExpression> root;
    // A null root counts as a parse failure as well, which keeps the eval call below from
    // dereferencing it.
    if (sp.parseExpression(false, true, root) == QBScanResult::kError || root == nullptr) return "<parse>";
    if (root->eval(ep_) == QBEvalStatus::kError) return "<error>";
    // A result may still be held as a number, as with "the number of lines of v". It is turned
    // into text first so that every case can compare strings.
    if (ep_.kind == QB_VALUE_NUMBER) ep_.numberToString();
    return text_of(ep_);
  }

  // A destination chunk parsed from `text` (null after a parse error).
  std::unique_ptr<QBChunk> destination(const char* text) {
    QBScriptPoint sp(nullptr, &handlers_, text);
    sp.setHandler(handler_);
    // The constructor argument true asks for a destination chunk, one that can be written to or
    // deleted.
    std::unique_ptr<QBChunk> chunk(new QBChunk(true));
    if (chunk->parse(sp, false) == QBParseResult::kFailed) return nullptr;
    return chunk;
  }

  // Puts `value` into, before or after the chunk `where`, depending on the preposition, and
  // returns the status of setText. A chunk that does not parse is reported as a test failure and
  // gives kError.
  QBEvalStatus put(const char* value, uint16_t preposition, const char* where) {
    std::unique_ptr<QBChunk> chunk = destination(where);
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function returning a status. The null check that follows does the stopping.
    EXPECT_NE(chunk, nullptr) << where << " " << error_text(QBparseerrors);
    if (chunk == nullptr) return QBEvalStatus::kError;
    QBExecPoint in;
    // The copy brings the delimiters of ep_ along; the string then replaces the value. In the
    // opposite order copyFrom would overwrite the string that is to be put.
    in.copyFrom(ep_);
    EXPECT_TRUE(in.copyString(value, static_cast<uint32_t>(strlen(value))));
    return chunk->setText(in, preposition);
  }

  // Deletes the chunk `where` with ep_ itself as the context, as there is no value to hand in. A
  // parse failure is handled as in put().
  QBEvalStatus remove(const char* where) {
    std::unique_ptr<QBChunk> chunk = destination(where);
    EXPECT_NE(chunk, nullptr) << where << " " << error_text(QBparseerrors);
    if (chunk == nullptr) return QBEvalStatus::kError;
    return chunk->deleteChunk(ep_);
  }

  // Holds the result of the last eval() and the delimiters in force. GoogleTest builds a new
  // fixture object for each test, so a delimiter changed in one test does not reach the next.
  QBExecPoint ep_;
};

TEST_F(ChunkTest, ReadsEveryTextKindWithSelectorsRangesAndOrdinals) {
  struct Case {
    const char* value;
    const char* expression;
    const char* expected;
  };
  // The middle is count / 2 + 1 in whole numbers: 3 for four lines and 3 for five. Negative
  // selectors count from the end, and rounding comes first: -1.5 becomes -2, which is "c" in
  // "abcd". A word range keeps the spaces between its words but drops the outer ones. A closing
  // quote ends a word even with no space after it. The chunk binds tighter than &, so "char 1 of v
  // & "z"" over "ab" is "a" followed by "z".
  const Case cases[] = {
      {"a\nb", "line 2 of v", "b"},
      {"a\nb", "line -1 of v", "b"},
      {"a\nb", "line 3 of v", ""},
      {"a\nb", "line 0 of v", ""},
      {"a\nb\nc", "line 2 to 3 of v", "b\nc"},
      {"a\nb\nc", "line -2 to -1 of v", "b\nc"},
      {"a\nb\nc", "line 3 to 2 of v", ""},
      {"a\nb\n", "line 3 of v", ""},
      {"a\nb\n", "the last line of v", "b"},
      {"1\n2\n3\n4", "the middle line of v", "3"},
      {"1\n2\n3\n4\n5", "mid line of v", "3"},
      {"a,,b", "item 2 of v", ""},
      {"a,,b", "item 3 of v", "b"},
      {"a,,b", "item 0 of v", ""},
      {"a,b,c", "the second item of v", "b"},
      {"  x  y  ", "word 1 of v", "x"},
      {"  x  y  ", "word 2 of v", "y"},
      {"  x  y  ", "word 1 to 9 of v", "x  y"},
      {"\"a b\" c", "word 1 of v", "\"a b\""},
      {"\"a b\" c", "word 2 of v", "c"},
      {"\"a\"b", "word 2 of v", "b"},
      {"abc", "char -1 of v", "c"},
      {"abc", "char 5 of v", ""},
      {"abc", "char 2 to 3 of v", "bc"},
      // Selectors written as numbers are rounded half away from zero.
      {"abcd", "char 2.5 of v", "c"},
      {"abcd", "char 2.4 of v", "b"},
      {"abcd", "char -1.5 of v", "c"},
      {"abcd", "char -0.4 of v", ""},
      {"abcd", "char 1.5 to 2.5 of v", "bc"},
      {"a\nb", "line 2147483647 of v", ""},
      {"a\nb", "line -2147483647 of v", ""},
      {"abc", "character 2 to 2 of v", "b"},
      {"abc", "the first char of v", "a"},
      {"put x into y", "token 2 of v", "x"},
      {"a b", "token 5 of v", ""},
      {"a b", "token 1 to 5 of v", "a b"},
      {"a + (b)", "token 3 of v", "("},
      // Nested terms go from the outermost in.
      {"one two three\nfour", "char 2 of word 3 of line 1 of v", "h"},
      {"a,b c,d\ne", "word 2 of item 2 of line 1 of v", "c"},
      {"x\ny z", "word 2 of line 2 in v", "z"},
      // Containers other than variables.
      {"", "word 2 of \"a b c\"", "b"},
      {"", "char 2 of 345", "4"},
      {"ab", "char 3 of (v & \"cd\")", "c"},
      {"ab", "char 1 of v & \"z\"", "az"},
      {"3\nq", "line (1 + 1) of v", "q"},
  };
  for (const Case& c : cases) {
    // The variable is set for every row, including rows with a literal container, so no row
    // depends on the one before it.
    ASSERT_NO_FATAL_FAILURE(setVar("v", c.value));
    EXPECT_EQ(eval(c.expression), c.expected) << c.expression << " over \"" << c.value << "\" "
                                             << error_text(QBexecerrors) << error_text(QBparseerrors);
  }
  // Checked once after the loop: absent pieces and huge selectors must not leave an execution
  // error behind, even where the result was right.
  EXPECT_TRUE(QBexecerrors.isEmpty());
}

// With these delimiters the value has the items "a", "b|c" and "d", and the lines "a;b" and "c;d".
// The default comma and newline do not occur in it, so an ignored setting would show.
TEST_F(ChunkTest, DelimitersComeFromTheExecPoint) {
  ASSERT_NO_FATAL_FAILURE(setVar("v", "a;b|c;d"));
  ep_.itemDelimiter = ';';
  ep_.lineDelimiter = '|';
  EXPECT_EQ(eval("item 2 of v"), "b|c");
  EXPECT_EQ(eval("line 2 of v"), "c;d");
  EXPECT_EQ(eval("item 2 of line 2 of v"), "d");
  ASSERT_EQ(put("x", QB_PREP_INTO, "item 4 of line 1 of v"), QBEvalStatus::kOk);
  EXPECT_EQ(value_of(var("v")), "a;b;;x|c;d");
}

// A text term has to lie inside a larger kind: a word of a char, and also a line of a line, give
// 37. Code 41 stands for a chunk that reaches no usable container, either because the text ends or
// because "cards" is not one.
TEST_F(ChunkTest, ParseErrorsNameTheFault) {
  struct Case {
    const char* expression;
    const char* code;  // the chunk's own error, among the expression parser's
  };
  const Case cases[] = {
      {"word 1 of char 2 of v", "37"},
      {"line 1 of line 2 of v", "37"},
      {"line 1", "41"},
      {"line 1 into v", "38"},
      {"char 1 to 2 to 3 of v", "39"},
      {"alias 1 of v", "34"},
      {"char 1 to of v", "42"},
      {"line of v", "43"},
      {"word 1 of cards", "41"},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(eval(c.expression), "<parse>") << c.expression;
    const Codes got = codes(QBparseerrors);
    // The expression parser adds codes of its own around that of the chunk, so the code is
    // searched for, not expected at a fixed place.
    EXPECT_NE(std::find(got.begin(), got.end(), c.code), got.end())
        << c.expression << " " << error_text(QBparseerrors);
    // Codes are added from the innermost parser outwards, so the last one comes from the outermost
    // level and is the same for every row.
    EXPECT_EQ(got.back(), "109") << c.expression;
  }
}

// The whole trail is compared, innermost code first. A bad single selector starts with 66, a bad
// start of a range with 71 and a bad end with 70. Then comes the code of the term: 68 for a line,
// 67 for an item, 75 for a word, 64 for a char. An ordinal such as "next" has no selector to
// evaluate, so its trail begins at the term.
TEST_F(ChunkTest, BadSelectorsAreExecutionErrorsOfTheTerm) {
  ASSERT_NO_FATAL_FAILURE(setVar("v", "a\nb"));
  struct Case {
    const char* expression;
    Codes trail;
  };
  // 3000000000 is a valid number but exceeds 2147483647, the largest signed 32-bit value, so it
  // fails in the same way as a selector that is no number.
  const Case cases[] = {
      {"line \"x\" of v", {"66", "68", "83", "82"}},
      {"item \"x\" to 2 of v", {"71", "67", "83", "82"}},
      {"word 1 to \"y\" of v", {"70", "75", "83", "82"}},
      {"char 3000000000 of v", {"66", "64", "83", "82"}},
      // Ordinals that choose no piece of a text.
      {"the next line of v", {"68", "83", "82"}},
      {"this word of v", {"75", "83", "82"}},
      {"recent char of v", {"64", "83", "82"}},
  };
  for (const Case& c : cases) {
    reset();
    EXPECT_EQ(eval(c.expression), "<error>") << c.expression;
    EXPECT_EQ(codes(QBexecerrors), c.trail) << c.expression << " " << error_text(QBexecerrors);
  }
}

TEST_F(ChunkTest, PutPlacesTheValueAndPadsMissingLinesAndItems) {
  struct Case {
    const char* before;
    const char* where;
    uint16_t preposition;
    const char* after;
  };
  const Case cases[] = {
      {"a\nb", "line 1 of v", QB_PREP_AFTER, "ax\nb"},
      {"a\nb", "line 2 of v", QB_PREP_BEFORE, "a\nxb"},
      {"a\nb", "line 5 of v", QB_PREP_INTO, "a\nb\n\n\nx"},
      {"a\nb\n", "line 5 of v", QB_PREP_INTO, "a\nb\n\n\nx"},
      {"a\nb", "line 2 of v", QB_PREP_INTO, "a\nx"},
      {"a", "item 4 of v", QB_PREP_INTO, "a,,,x"},
      {"a,b", "item 2 of v", QB_PREP_AFTER, "a,bx"},
      {"a b c", "word 2 of v", QB_PREP_INTO, "a x c"},
      {"abc", "char 2 of v", QB_PREP_INTO, "axc"},
      {"abc", "char 9 of v", QB_PREP_INTO, "abcx"},
      {"a\nb c", "word 1 of line 2 of v", QB_PREP_INTO, "a\nx c"},
      {"a\nb", "line 3 of v", QB_PREP_AFTER, "a\nb\nx"},
      // Without text terms: the whole value.
      {"ab", "v", QB_PREP_BEFORE, "xab"},
      {"ab", "v", QB_PREP_AFTER, "abx"},
      {"ab", "v", QB_PREP_INTO, "x"},
      {"", "line 2 of v", QB_PREP_INTO, "\nx"},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(setVar("v", c.before));
    EXPECT_EQ(put("x", c.preposition, c.where), QBEvalStatus::kOk) << c.where << " " << error_text(QBexecerrors);
    EXPECT_EQ(value_of(var("v")), c.after) << c.where << " over \"" << c.before << "\"";
  }
}

// An item or line goes together with the delimiter after it; the last one takes the delimiter
// before it instead, so "a,b,c" without item 3 is "a,b". Deleting the last word removes the spaces
// on both sides of it, while deleting the first leaves one of the two runs. A char takes nothing
// else with it.
TEST_F(ChunkTest, DeleteTakesADelimiterOrTheWhiteSpaceNextToIt) {
  struct Case {
    const char* before;
    const char* where;
    const char* after;
  };
  const Case cases[] = {
      {"a,b,c", "item 2 of v", "a,c"},
      {"a,b,c", "item 3 of v", "a,b"},
      {"a\nb\nc", "line 2 of v", "a\nc"},
      {"a\nb", "line 2 of v", "a"},
      {"a\nb", "line 1 of v", "b"},
      {"  x  y  ", "word 2 of v", "  x"},
      {"  x  y  ", "word 1 of v", "  y  "},
      {"abc", "char 2 of v", "ac"},
      // The only item of a line keeps the line's delimiters.
      {"p\nq\nr", "item 1 of line 2 of v", "p\n\nr"},
      // What is not there changes nothing.
      {"a\nb", "line 5 of v", "a\nb"},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(setVar("v", c.before));
    EXPECT_EQ(remove(c.where), QBEvalStatus::kOk) << c.where << " " << error_text(QBexecerrors);
    EXPECT_EQ(value_of(var("v")), c.after) << c.where << " over \"" << c.before << "\"";
  }
}

TEST_F(ChunkTest, ChangesThatWouldNotFitAreErrorsAndChangeNothing) {
  ASSERT_NO_FATAL_FAILURE(setVar("v", "a\nb"));
  // 2000000000 fits in 32 bits, so the selector itself is accepted and the trail starts at the
  // line term, 68, without 66. What fails is the padding of nearly two billion newlines.
  EXPECT_EQ(put("x", QB_PREP_INTO, "line 2000000000 of v"), QBEvalStatus::kError);
  EXPECT_EQ(codes(QBexecerrors), (Codes{"68", "83"}));
  EXPECT_EQ(value_of(var("v")), "a\nb");
  reset();
  EXPECT_EQ(put("x", QB_PREP_INTO, "item 2147483647 of v"), QBEvalStatus::kError);
  // reset() leaves the variables alone, so this still compares against the value set at the top.
  EXPECT_EQ(value_of(var("v")), "a\nb");
  reset();
  // A selector past the 32-bit range is refused, not wrapped to a small one.
  EXPECT_EQ(put("x", QB_PREP_INTO, "line 4294967298 of v"), QBEvalStatus::kError);
  // 4294967298 is 2^32 + 2. Cut to 32 bits it would be 2, and the put would silently turn the text
  // into "a\nx". Code 66 shows that the selector was refused before the term was looked at.
  EXPECT_EQ(codes(QBexecerrors), (Codes{"66", "68", "83"}));
  EXPECT_EQ(value_of(var("v")), "a\nb");
}

TEST_F(ChunkTest, DestinationDeclaresANewVariableUnlessVariablesAreExplicit) {
  {
    // Parsing alone declares tNew; the lookup in the handler must find it before anything has been
    // executed.
    std::unique_ptr<QBChunk> chunk = destination("line 2 of tNew");
    ASSERT_NE(chunk, nullptr) << error_text(QBparseerrors);
    QBVarLocation found;
    ASSERT_EQ(handler_->lookupVar(QBString::fromCString("tNew"), found), QBLookupResult::kFound);
    // A local has storage only while its handler is active, so the activation must exist before
    // setText and until the value has been read. The enclosing block ends it before the rest of
    // the test.
    QBHandlerActivation call(*handler_, ep_, nullptr);
    ASSERT_TRUE(call.installed());
    QBExecPoint in;
    ASSERT_TRUE(in.copyString("x", 1));
    ASSERT_EQ(chunk->setText(in, QB_PREP_INTO), QBEvalStatus::kOk) << error_text(QBexecerrors);
    EXPECT_EQ(value_of(QBStatement::resolveVariable(found)), "\nx");
  }
  // This flag is global and would outlive the test, so it is put back right after the one parse
  // that needs it, ahead of the next check.
  QBexplicitvariables = true;
  EXPECT_EQ(destination("line 2 of tOther"), nullptr);
  QBexplicitvariables = false;
  EXPECT_EQ(last_error_code(QBparseerrors), "44");
  reset();
  // "the" before a destination, and a literal container, are refused.
  EXPECT_EQ(destination("line 2 of the v"), nullptr);
  EXPECT_EQ(last_error_code(QBparseerrors), "44");
  reset();
  EXPECT_EQ(destination("line 2 of \"abc\""), nullptr);
  EXPECT_EQ(last_error_code(QBparseerrors), "35");
}

// Reading line after line of an unchanged text goes on from the last position; a
// change of the text, even to one of the same length at the same place, must be
// seen at once.
TEST_F(ChunkTest, KeptPositionsFollowChangesOfTheText) {
  std::string text;
  // Every seventh line is longer, as in "l7 w", so a position worked out from a fixed line length
  // would be wrong.
  for (int i = 1; i <= 50; ++i) text += "l" + std::to_string(i) + (i % 7 == 0 ? " w" : "") + "\n";
  ASSERT_NO_FATAL_FAILURE(setVar("v", text));
  // The expression is parsed once and evaluated repeatedly with n changed, which lets a position
  // kept from one read be used in the next. eval() would build a new expression each time.
  QBScriptPoint sp(nullptr, &handlers_, "line n of v");
  sp.setHandler(handler_);
  std::unique_ptr<QBExpression> line;
  ASSERT_EQ(sp.parseExpression(false, true, line), QBScanResult::kOk);
  auto line_n = [&](int n) {
    var("n")->setNumber(n);
    EXPECT_TRUE(line->eval(ep_) != QBEvalStatus::kError);
    return text_of(ep_);
  };
  // The order mixes steps forward, jumps ahead, steps back and a read past the end, 51, followed
  // by valid reads again.
  const int order[] = {1, 2, 3, 10, 11, 5, 50, 51, 49, 7, 8};
  for (int n : order) {
    const std::string expected = n > 50 ? "" : "l" + std::to_string(n) + (n % 7 == 0 ? " w" : "");
    EXPECT_EQ(line_n(n), expected) << n;
  }
  // Same place, same length, other bytes.
  EXPECT_EQ(line_n(20), "l20");
  ASSERT_EQ(put("m", QB_PREP_INTO, "char 1 of line 19 of v"), QBEvalStatus::kOk);
  EXPECT_EQ(line_n(19), "m19");
  ASSERT_EQ(put("\n", QB_PREP_INTO, "char 2 of line 3 of v"), QBEvalStatus::kOk);
  EXPECT_EQ(line_n(20), "m19");
  EXPECT_EQ(line_n(4), "");
  // Another text in the variable.
  ASSERT_NO_FATAL_FAILURE(setVar("v", "p\nq\nr"));
  EXPECT_EQ(line_n(3), "r");
  EXPECT_EQ(line_n(-1), "r");
}
}  // namespace

namespace {

// Counting follows the same rules as reading: a trailing newline adds no line, an empty item
// counts, and a quoted "c d" is one word. The container ends before the plus sign, so the last row
// is 2 + 1 = 3.
TEST_F(ChunkTest, NumberOfCountsTheChunksOfAText) {
  struct Case {
    const char* value;
    const char* expression;
    const char* expected;
  };
  const Case cases[] = {
      {"a\nb\n", "the number of lines of v", "2"},
      {"a\n", "the number of lines of v", "1"},
      {"", "the number of lines of v", "0"},
      {"", "the number of words of v", "0"},
      {"a,,b", "the number of items in v", "3"},
      {"x\na b \"c d\"", "the number of words of line 2 of v", "3"},
      {"abc", "the number of chars of v", "3"},
      {"put x into y", "the number of tokens of v", "4"},
      {"", "the number of words of \"a b\" + 1", "3"},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(setVar("v", c.value));
    EXPECT_EQ(eval(c.expression), c.expected) << c.expression << " " << error_text(QBexecerrors)
                                             << error_text(QBparseerrors);
  }
  const ParseError errors[] = {{"the number of lines", "292"}, {"the number of lines to v", "297"}};
  for (const ParseError& c : errors) {
    reset();
    EXPECT_EQ(eval(c.text), "<parse>") << c.text;
    const Codes got = codes(QBparseerrors);
    // Only the presence of the code is required, since the expression parser reports its own
    // errors too.
    EXPECT_NE(std::find(got.begin(), got.end(), c.code), got.end()) << c.text << " " << error_text(QBparseerrors);
  }
}

}  // namespace
