/*
 * Feeds short literal scripts to the scanner and checks the text, class, line and column it
 * reports for their tokens. Most tests build a QBScriptPoint, step it with next or nextSkipEol and
 * look at the current token; the large token table goes through scan, which drains a script into a
 * vector. Further tests move the scanner in other ways: un-reading, skipping the rest of a line,
 * and restoring a saved copy. Keyword lookup works on a lower-cased copy of the current token,
 * kept apart from the script text, so both are checked. Scan errors are collected in the global
 * QBparseerrors and compared there as text.
 */
#include "core/script/scriptpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"

namespace {

// cls is a plain int so that the tables can hold bare class numbers; the scanner's QBTokenClass
// converts to it implicitly.
struct Token {
  std::string text;
  int cls;
  int line;
  int column;
  bool operator==(const Token& o) const {
    return text == o.text && cls == o.cls && line == o.line && column == o.column;
  }
};

// GoogleTest finds this operator by argument-dependent lookup, so it must stay in the namespace of
// Token. It prints a token in the form of a table row, which makes a failed comparison easy to set
// beside the expected list.
std::ostream& operator<<(std::ostream& out, const Token& t) {
  return out << "{\"" << t.text << "\", " << t.cls << ", " << t.line << ", " << t.column << "}";
}

// The length bounds the token, not a terminator: the text lies inside the script, so reading "put"
// of "put x" up to a NUL would run on into the rest.
std::string token_of(const QBScriptPoint& sp) {
  return std::string(sp.getToken().sptr, sp.getToken().length);
}

// Every token of the script with its class, line and the column after it, line ends
// skipped as a statement parser would skip them.
std::vector<Token> scan(const char* script) {
  QBScriptPoint sp(nullptr, nullptr, script);
  std::vector<Token> out;
  QBTokenClass cls;
  // Any result but kOk ends the loop, so a scan error and the end of the script both just give a
  // shorter list. Tests that care about the difference call the scanner themselves.
  while (sp.nextSkipEol(cls) == QBScanResult::kOk) {
    out.push_back({token_of(sp), cls, static_cast<int>(sp.getLine()), static_cast<int>(sp.getColumn())});
  }
  return out;
}

// Records are separated by line feeds, each with code, line, column and, where there is one, the
// token text, as in "100,1,5,yy". The returned string is a copy, so a later clear does not affect
// it.
std::string errors() {
  const QBString& t = QBparseerrors.getText();
  return std::string(t.sptr, t.length);
}

// The error list outlives a test, so it is cleared before each one, to compare whole error texts
// exactly, and after it, to leave nothing for other fixtures.
class ScriptPoint : public ::testing::Test {
 protected:
  void SetUp() override { QBparseerrors.clear(); }
  void TearDown() override { QBparseerrors.clear(); }
};

TEST_F(ScriptPoint, TokensWithClassLineAndColumn) {
  struct Case {
    const char* script;
    std::vector<Token> tokens;
  };
  const Case cases[] = {
      {"put x", {{"put", 14, 1, 4}, {"x", 14, 1, 6}}},
      {"3 - -1", {{"3", 7, 1, 2}, {"-", 6, 1, 4}, {"-", 6, 1, 6}, {"1", 7, 1, 7}}},
      {"a<=b <> c&&d", {{"a", 14, 1, 2}, {"<=", 5, 1, 4}, {"b", 14, 1, 5}, {"<>", 5, 1, 8},
                        {"c", 14, 1, 10}, {"&&", 5, 1, 12}, {"d", 14, 1, 13}}},
      {"0x10 1e5 1.5E-3 12ab 12e-2",
       {{"0x10", 7, 1, 5}, {"1e5", 7, 1, 9}, {"1.5E-3", 7, 1, 16}, {"12ab", 7, 1, 21},
        {"12e-2", 7, 1, 27}}},
      {"f(x[1],y)", {{"f", 14, 1, 2}, {"(", 8, 1, 3}, {"x", 14, 1, 4}, {"[", 10, 1, 5},
                     {"1", 7, 1, 6}, {"]", 11, 1, 7}, {",", 12, 1, 8}, {"y", 14, 1, 9},
                     {")", 9, 1, 10}}},
      {"{a}", {{"{", 10, 1, 2}, {"a", 14, 1, 3}, {"}", 11, 1, 4}}},
      {"a.b x2 $x 'q", {{"a.b", 14, 1, 4}, {"x2", 14, 1, 7}, {"$x", 14, 1, 10}, {"'q", 14, 1, 13}}},
      {"\t\"a;b\" c", {{"a;b", 16, 1, 7}, {"c", 14, 1, 9}}},
      {"put \"\"", {{"put", 14, 1, 4}, {"", 16, 1, 7}}},
      {"put x -- note\nput y",
       {{"put", 14, 1, 4}, {"x", 14, 1, 6}, {"put", 14, 2, 4}, {"y", 14, 2, 6}}},
      {"put x # note\ny", {{"put", 14, 1, 4}, {"x", 14, 1, 6}, {"y", 14, 2, 2}}},
      {"put x // note\ny", {{"put", 14, 1, 4}, {"x", 14, 1, 6}, {"y", 14, 2, 2}}},
      {"a --b\nc", {{"a", 14, 1, 2}, {"c", 14, 2, 2}}},
      {"a - -b", {{"a", 14, 1, 2}, {"-", 6, 1, 4}, {"-", 6, 1, 6}, {"b", 14, 1, 7}}},
      {"a / b", {{"a", 14, 1, 2}, {"/", 5, 1, 4}, {"b", 14, 1, 6}}},
      {"put 1 /* c */ + 2",
       {{"put", 14, 1, 4}, {"1", 7, 1, 6}, {"+", 5, 1, 16}, {"2", 7, 1, 18}}},
      // Lines inside a block comment are counted.
      {"a /* x\ny\n */ b\nc", {{"a", 14, 1, 2}, {"b", 14, 3, 6}, {"c", 14, 4, 2}}},
      {"a /* never closed\nb", {{"a", 14, 1, 2}}},
      {"a /*/ b", {{"a", 14, 1, 2}}},
      // A continuation joins the next line; the rest of its own line is ignored.
      {"put \\ ignored\n  x\ny", {{"put", 14, 1, 4}, {"x", 14, 2, 4}, {"y", 14, 3, 2}}},
      {"a \xAC\nb \xC2\nc", {{"a", 14, 1, 2}, {"b", 14, 2, 2}, {"c", 14, 3, 2}}},
      {"a \\", {{"a", 14, 1, 2}}},
      {"x;y", {{"x", 14, 1, 2}, {"y", 14, 1, 4}}},
      {"\n\n  # only\n\tz", {{"z", 14, 4, 3}}},
      {"\xAD\xB2", {{"\xAD\xB2", 5, 1, 3}}},
      {"\xC0\xE9t\xE9", {{"\xC0\xE9t\xE9", 14, 1, 5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.script), c.tokens) << c.script;
}

TEST_F(ScriptPoint, ByteClasses) {
  std::map<int, int> per_class;
  // The counter has to be wider than a byte: an unsigned char would wrap from 255 to 0 and the
  // loop would not end.
  for (int c = 0; c < 256; ++c) ++per_class[qb_token_class(static_cast<unsigned char>(c))];
  // The counts add up to 256, one for each byte value. Moving a single byte from class 14 to class
  // 5 would change two of them, 211 to 210 and 15 to 16, so no such change goes unnoticed.
  const std::map<int, int> expected = {{1, 1},  {2, 1},  {3, 3},   {4, 1},  {5, 15}, {6, 1},
                                       {7, 11}, {8, 1},  {9, 1},   {10, 2}, {11, 2}, {12, 1},
                                       {13, 1}, {14, 211}, {15, 3}, {16, 1}};
  EXPECT_EQ(per_class, expected);
  // Two bytes that trade classes leave the totals as they are, so these are pinned one by one.
  const std::pair<unsigned char, int> spots[] = {
      {'\r', 3}, {'~', 5},   {0xAD, 5}, {0xB3, 5}, {'.', 7},  {'{', 10},  {'}', 11}, {';', 13},
      {'_', 14}, {':', 14},  {'?', 14}, {'@', 14}, {'`', 14}, {'\'', 14}, {0x7F, 14}, {0x0B, 14},
      {0xC1, 14}, {0xAC, 15}, {0xC2, 15}, {'"', 16}};
  // The cast prints the byte as a number; an unsigned char would be streamed as a raw character.
  for (auto [byte, cls] : spots) EXPECT_EQ(qb_token_class(byte), cls) << int(byte);
}

TEST_F(ScriptPoint, ResultsAtLineEndsAndEnd) {
  QBScriptPoint sp(nullptr, nullptr, "a;b\n");
  QBTokenClass cls;
  EXPECT_EQ(sp.next(cls), QBScanResult::kOk);
  // A semicolon and a line feed both give kEol, and only the class tells them apart. next stays in
  // front of either one until skipLine takes it, so a caller that ignores kEol would get it again
  // and again.
  EXPECT_EQ(sp.next(cls), QBScanResult::kEol);
  EXPECT_EQ(cls, QB_TOKEN_SEMICOLON);
  EXPECT_EQ(sp.next(cls), QBScanResult::kEol);  // nothing consumed
  EXPECT_EQ(sp.skipLine(), QBScanResult::kOk);
  // Ending a statement at a semicolon does not start a new line; the count goes up only at the
  // line feed further down.
  EXPECT_EQ(sp.getLine(), 1);
  EXPECT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "b");
  EXPECT_EQ(sp.next(cls), QBScanResult::kEol);
  EXPECT_EQ(cls, QB_TOKEN_EOL);
  EXPECT_EQ(sp.skipLine(), QBScanResult::kOk);
  EXPECT_EQ(sp.getLine(), 2);
  EXPECT_EQ(sp.getColumn(), 1);
  EXPECT_EQ(sp.next(cls), QBScanResult::kEof);
  EXPECT_EQ(cls, QB_TOKEN_EOF);
  EXPECT_EQ(sp.skipLine(), QBScanResult::kEof);
  EXPECT_EQ(sp.skipSpace(), QBScanResult::kEof);
}

TEST_F(ScriptPoint, SkipLineIgnoresSemicolonsInQuotes) {
  QBScriptPoint sp(nullptr, nullptr, "x \"a;b\" ; c \"d\ne");
  QBTokenClass cls;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  // If the semicolon between the quotes ended the statement, the next token would be b instead of
  // c.
  EXPECT_EQ(sp.skipLine(), QBScanResult::kOk);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "c");
  EXPECT_EQ(sp.getLine(), 1);
  // A line feed ends the line even inside an open quote.
  EXPECT_EQ(sp.skipLine(), QBScanResult::kOk);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "e");
  EXPECT_EQ(sp.getLine(), 2);
}

TEST_F(ScriptPoint, KeywordsInAnyCase) {
  QBScriptPoint sp(nullptr, nullptr, "PUT Put put \xC9T\xC9");
  QBTokenClass cls;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
    // getTokenBuffer holds the lower-cased word that lookup compares, so all three spellings reach
    // the same keyword row. Letters above ASCII are folded too: 0xC9 becomes 0xE9 below.
    EXPECT_STREQ(sp.getTokenBuffer(), "put");
    const QBKeyword* row;
    ASSERT_EQ(sp.lookup(QB_TABLE_COMMAND, row), QBScanResult::kOk);
    EXPECT_EQ(row->type, QB_KT_COMMAND);
    EXPECT_EQ(row->code, 75);
  }
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_STREQ(sp.getTokenBuffer(), "\xE9t\xE9");
  EXPECT_EQ(token_of(sp), "\xC9T\xC9");  // the script text is untouched
  const QBKeyword* row;
  EXPECT_EQ(sp.lookup(QB_TABLE_COMMAND, row), QBScanResult::kNotFound);
  // A failed lookup sets the row to null instead of leaving the one from the previous hit.
  EXPECT_EQ(row, nullptr);
}

TEST_F(ScriptPoint, LookupOnlySeesCopiedTokens) {
  QBScriptPoint sp(nullptr, nullptr, "put 12 \"put\" <> -");
  QBTokenClass cls;
  const QBKeyword* row;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(sp.lookup(QB_TABLE_COMMAND, row), QBScanResult::kOk);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);  // a number leaves no stale word behind
  EXPECT_EQ(sp.lookup(QB_TABLE_COMMAND, row), QBScanResult::kNotFound);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);  // nor does a quoted literal
  EXPECT_EQ(sp.lookup(QB_TABLE_COMMAND, row), QBScanResult::kNotFound);
  // Operators are copied like words, so "<>" and "-" can be looked up in the main table.
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  ASSERT_EQ(sp.lookup(QB_TABLE_MAIN, row), QBScanResult::kOk);
  EXPECT_EQ(row->code, 19);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  ASSERT_EQ(sp.lookup(QB_TABLE_MAIN, row), QBScanResult::kOk);
  EXPECT_EQ(row->type, QB_KT_PLUS_MINUS);
  sp.backup();  // an un-read token is empty
  EXPECT_EQ(sp.lookup(QB_TABLE_MAIN, row), QBScanResult::kNotFound);
}

TEST_F(ScriptPoint, ConditionalSkip) {
  QBScriptPoint sp(nullptr, nullptr, "of on x \"of\"");
  // skip takes the next token only when its keyword has the given type and, if a third argument is
  // passed, the given code. On a mismatch the token stays unread: "on" is refused for code 8 and
  // is still there to be taken for code 9.
  EXPECT_EQ(sp.skip(QB_TABLE_MAIN, QB_KT_OF), QBScanResult::kOk);
  EXPECT_EQ(sp.skip(QB_TABLE_MAIN, QB_KT_OF, 8), QBScanResult::kNotFound);  // "on" is 9
  EXPECT_EQ(sp.skip(QB_TABLE_MAIN, QB_KT_OF, 9), QBScanResult::kOk);
  EXPECT_EQ(sp.skip(QB_TABLE_MAIN, QB_KT_OF), QBScanResult::kNotFound);
  QBTokenClass cls;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "x");
  EXPECT_EQ(sp.skip(QB_TABLE_MAIN, QB_KT_OF), QBScanResult::kNotFound);  // quoted: never a keyword
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(cls, QB_TOKEN_QUOTE);
  // With no token left the result is kEof, not kNotFound, so a caller can tell a missing word from
  // a wrong one.
  EXPECT_EQ(sp.skip(QB_TABLE_MAIN, QB_KT_OF), QBScanResult::kEof);
}

TEST_F(ScriptPoint, BackupUpToTwoTokens) {
  QBScriptPoint sp(nullptr, nullptr, "a bb c");
  QBTokenClass cls;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  // The columns after the three tokens are 2, 5 and 7. Un-reading c returns to its first byte,
  // column 6, and not to the end of bb at 5.
  EXPECT_EQ(sp.getColumn(), 7);
  EXPECT_EQ(sp.backup(), QBScanResult::kOk);
  EXPECT_EQ(sp.getToken().length, 0u);
  EXPECT_EQ(sp.getColumn(), 6);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "c");
  // Reading c again makes both steps available once more, so two calls lead back to the start of
  // bb at column 3.
  sp.backup();
  sp.backup();
  EXPECT_EQ(sp.getColumn(), 3);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "bb");

  QBScriptPoint thrice(nullptr, nullptr, "a bb c");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(thrice.next(cls), QBScanResult::kOk);
  thrice.backup();
  thrice.backup();
  testing::internal::CaptureStderr();
  // A third call in a row does not reach a. It neither prints nor records anything, and the scan
  // goes on at c.
  thrice.backup();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(QBparseerrors.isEmpty());
  ASSERT_EQ(thrice.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(thrice), "c");
}

TEST_F(ScriptPoint, BackupAcrossLinesKeepsTheLineCount) {
  for (const char* script : {"a \\\n b", "a /*\n*/ b"}) {
    QBScriptPoint sp(nullptr, nullptr, script);
    QBTokenClass cls;
    ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
    ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
    EXPECT_EQ(sp.getLine(), 2) << script;
    sp.backup();
    sp.backup();
    EXPECT_EQ(sp.getLine(), 1) << script;
    EXPECT_EQ(sp.getColumn(), 1) << script;
    ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
    EXPECT_EQ(token_of(sp), "a");
    ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
    EXPECT_EQ(token_of(sp), "b");
    EXPECT_EQ(sp.getLine(), 2) << script;
  }
  // Back over a consumed line end, to the last token of the line before.
  QBScriptPoint sp(nullptr, nullptr, "x\ny");
  QBTokenClass cls;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(sp.next(cls), QBScanResult::kEol);
  sp.skipLine();
  // Neither the kEol result nor skipLine counts as a token to un-read, so a single call leads back
  // to x.
  sp.backup();
  EXPECT_EQ(sp.getLine(), 1);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "x");
}

TEST_F(ScriptPoint, UnterminatedLiteralIsError267) {
  struct Case {
    const char* script;
    std::string error;
  };
  // The column is the start of the token before the literal: 5 for x in the second row. The text
  // runs from after the quote to the end of the line, so a closing quote on the next line does not
  // help. With no text at all the fourth field is left out, as in the last row.
  const Case cases[] = {
      {"put \"abc", "267,1,1,abc"},
      {"put x \"abc", "267,1,5,abc"},
      {"put \"ab\ncd\"", "267,1,1,ab"},
      {"a\nput \"", "267,2,1"},
  };
  for (const Case& c : cases) {
    // The fixture clears the list once per test, but here each row compares the whole text.
    QBparseerrors.clear();
    QBScriptPoint sp(nullptr, nullptr, c.script);
    QBTokenClass cls;
    QBScanResult result;
    while ((result = sp.nextSkipEol(cls)) == QBScanResult::kOk) {
    }
    EXPECT_EQ(result, QBScanResult::kError) << c.script;
    EXPECT_EQ(errors(), c.error) << c.script;
  }
}

TEST_F(ScriptPoint, QuotedLiteralsAndEscapes) {
  // Without escapes a backslash is an ordinary character, so the second literal closes at the
  // quote right after it and d becomes a token of its own.
  QBScriptPoint plain(nullptr, nullptr, "\"a\\b\" \"c\\\" d");
  QBTokenClass cls;
  ASSERT_EQ(plain.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(plain), "a\\b");
  ASSERT_EQ(plain.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(plain), "c\\");
  ASSERT_EQ(plain.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(plain), "d");

  QBScriptPoint escaped(nullptr, nullptr, "\"c\\\" d\" e \"f\\");
  escaped.setEscapes(true);
  ASSERT_EQ(escaped.next(cls), QBScanResult::kOk);
  // An escaped quote does not end the literal, but the backslash stays in the token: the scanner
  // finds the end and decodes nothing.
  EXPECT_EQ(token_of(escaped), "c\\\" d");
  EXPECT_EQ(escaped.getColumn(), 8);
  ASSERT_EQ(escaped.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(escaped), "e");
  // A continuation at the very end is followed by the end of the script.
  EXPECT_EQ(escaped.next(cls), QBScanResult::kError);
  EXPECT_EQ(errors(), "267,1,9,f\\");
  QBparseerrors.clear();
  // An escape does not carry a literal over a line feed, so this fails like an unclosed one.
  QBScriptPoint eol(nullptr, nullptr, "\"g\\\nh\"");
  eol.setEscapes(true);
  EXPECT_EQ(eol.next(cls), QBScanResult::kError);
  EXPECT_EQ(errors(), "267,1,1,g\\");
}

TEST_F(ScriptPoint, ErrorColumnIsTheTokenBeforeTheCurrentOne) {
  QBScriptPoint sp(nullptr, nullptr, "put x yy\nz");
  QBTokenClass cls;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  // The current token yy starts at 7; the position column is 5, the start of x.
  EXPECT_EQ(sp.getPositionColumn(), 5);
  QBparseerrors.addParse(QB_PE_EXP1_PARAMS, sp);
  EXPECT_EQ(errors(), "100,1,5,yy");
  EXPECT_EQ(sp.next(cls), QBScanResult::kEol);
  sp.skipLine();
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  // The token before lies on the previous line: the column floors at 1.
  QBparseerrors.addParse(QB_PE_EXP2_PARAMS, sp);
  EXPECT_EQ(errors(), "100,1,5,yy\n101,2,1,z");
  uint32_t line, column;
  QBparseerrors.getLocation(line, column);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 5);
}

TEST_F(ScriptPoint, TokenBufferGrowsInStepsOf64) {
  // The size is the length rounded up to a multiple of 64: 65 letters take 128 and 200 take 256,
  // while exactly 64 must not grow the buffer.
  const std::pair<size_t, uint32_t> sizes[] = {{1, 64}, {64, 64}, {65, 128}, {200, 256}};
  for (auto [length, size] : sizes) {
    std::string word(length, 'A');
    QBScriptPoint sp(nullptr, nullptr, word.c_str());
    QBTokenClass cls;
    ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
    EXPECT_EQ(sp.getTokenBufferSize(), size) << length;
    EXPECT_EQ(std::string(sp.getTokenBuffer()), std::string(length, 'a'));
  }
}

TEST_F(ScriptPoint, ScannerOverACopiedString) {
  std::string source = "abc def";
  // The NUL is appended by itself because appending a literal would stop at it.
  source.push_back('\0');
  source += "ghi";
  QBScriptPoint sp(QBString(source.data(), static_cast<uint32_t>(source.size())));
  ASSERT_TRUE(sp.valid());
  // Changing the source after construction shows that the scanner reads its own copy: the first
  // token is still "abc".
  source[0] = 'X';
  // Over a string, line and column start at 0, not at 1 as for a script, so the column after "abc"
  // is 3 and not 4.
  EXPECT_EQ(sp.getLine(), 0);
  EXPECT_EQ(sp.getColumn(), 0);
  QBTokenClass cls;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "abc");
  EXPECT_EQ(sp.getColumn(), 3);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "def");
  EXPECT_EQ(sp.next(cls), QBScanResult::kEof);  // a NUL ends the script

  // The braces matter: with parentheses this line would declare a function.
  QBScriptPoint empty{QBString()};
  EXPECT_TRUE(empty.valid());
  EXPECT_EQ(empty.next(cls), QBScanResult::kEof);
}

TEST_F(ScriptPoint, FailedCopyIsReported) {
  // Without reserves the first failed request is final.
  engine_release_reserves();
  // The failure is armed just before the constructor, so that its copy of the text is the request
  // that fails, and disarmed before anything else is checked.
  engine_fail_next_allocations(1);
  testing::internal::CaptureStderr();
  QBScriptPoint sp("put x"_qb);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "quillbox: out of memory\n");
  engine_fail_next_allocations(0);
  EXPECT_FALSE(sp.valid());
  QBTokenClass cls;
  // A scanner whose copy failed behaves like one over an empty script, so next may still be called
  // on it.
  EXPECT_EQ(sp.next(cls), QBScanResult::kEof);
  engine_restore_reserves();
  // The fixture clears only the parse errors, so the execution errors are cleared here by hand.
  QBexecerrors.clear();
}

TEST_F(ScriptPoint, CopyAndRestoreForTrialParses) {
  QBScriptPoint sp(nullptr, nullptr, "the Name of x");
  QBTokenClass cls;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  QBScriptPoint saved(sp);
  EXPECT_EQ(saved.getPosition(), sp.getPosition());
  EXPECT_EQ(saved.getColumn(), sp.getColumn());
  const QBKeyword* row;
  EXPECT_EQ(saved.lookup(QB_TABLE_MAIN, row), QBScanResult::kNotFound);  // its buffer starts empty
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "x");
  // The saved copy has no word in its buffer, so restoring must also give sp the word again; the
  // lookup of "Name" below would fail if just the position came back.
  ASSERT_TRUE(sp.restore(saved));
  EXPECT_EQ(token_of(sp), "Name");
  EXPECT_EQ(sp.getColumn(), 9);
  ASSERT_EQ(sp.lookup(QB_TABLE_MAIN, row), QBScanResult::kOk);
  EXPECT_EQ(row->code, 152);
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "of");
  // The copy scans the same text on its own.
  ASSERT_EQ(saved.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(saved), "of");
  ASSERT_EQ(saved.lookup(QB_TABLE_MAIN, row), QBScanResult::kOk);
  EXPECT_EQ(row->type, QB_KT_OF);
}

TEST_F(ScriptPoint, ScannerOverAValue) {
  QBExecPoint ep;
  ASSERT_TRUE(ep.copyString("put x", 5));
  QBScriptPoint sp(ep);
  ASSERT_TRUE(sp.valid());
  QBTokenClass cls;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(token_of(sp), "put");
  EXPECT_EQ(sp.getLine(), 0);

  QBExecPoint number;
  // Only the number is set and no text is supplied, so the digits that are scanned have to be made
  // from the value.
  number.number = 42;
  number.kind = QB_VALUE_NUMBER;
  QBScriptPoint digits(number);
  ASSERT_EQ(digits.next(cls), QBScanResult::kOk);
  EXPECT_EQ(cls, QB_TOKEN_NUMERIC);
  EXPECT_EQ(token_of(digits), "42");
}

TEST_F(ScriptPoint, NameListsIntoAnExecPoint) {
  QBExecPoint ep;
  ASSERT_EQ(QBScriptPoint::commandNames(ep), 1);
  std::string text(ep.text, ep.length);
  EXPECT_EQ(text.substr(0, 11), "accept\nadd\n");
  EXPECT_EQ(text.substr(text.size() - 6), "\nwrite");
  // The last name has no line feed after it, so 119 line feeds mean 120 names.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 119);

  // The same ep is used again: each call replaces the earlier list, which is why the text now
  // begins with "arrow".
  ASSERT_EQ(QBScriptPoint::constantNames(ep), 1);
  text.assign(ep.text, ep.length);
  EXPECT_EQ(text.substr(0, 6), "arrow\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 54);

  ASSERT_EQ(QBScriptPoint::keywordNames(ep, QB_KT_PROPERTY), 1);
  text.assign(ep.text, ep.length);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 550);
  ASSERT_EQ(QBScriptPoint::keywordNames(ep, QB_KT_FUNCTION), 1);
  text.assign(ep.text, ep.length);
  EXPECT_EQ(text.substr(0, 4), "abs\n");
}

}  // namespace
