// 'there is': files, folders and local URLs, with and without "not", and the
// refusals while file access is disabled.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/operators/there.h"
#include "platform/globals.h"
#include "support/temp_folder.h"
#include "support/values.h"

namespace {

class ThereTest : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    QBparseerrors.clear();
    QBexecerrors.clear();
  }
  void TearDown() override {
    QBnofiles = false;
    QBparseerrors.clear();
    QBexecerrors.clear();
    TempFolderTest::TearDown();
  }

  // The value of the expression, "parse error <code>" or "error <codes>".
  static std::string evaluate(const std::string& text) {
    QBScriptPoint sp(QBString(text.c_str(), static_cast<uint32_t>(text.size())));
    std::unique_ptr<QBExpression> root;
    if (sp.parseExpression(false, true, root) == QBScanResult::kError) return "parse error " + error_text(QBparseerrors);
    QBExecPoint ep;
    if (root->eval(ep) == QBEvalStatus::kError) return "error " + error_text(QBexecerrors);
    return text_of(ep);
  }

  static std::string quoted(const std::string& s) { return "\"" + s + "\""; }
};

TEST_F(ThereTest, FilesFoldersAndUrls) {
  write_file("a.txt", "x");
  const std::string file = quoted(path("a.txt"));
  const std::string folder = quoted(path(""));
  const std::string missing = quoted(path("none"));
  struct Case {
    std::string expression;
    const char* value;
  };
  const Case cases[] = {
      {"there is a file " + file, "true"},
      {"there is file " + file, "true"},
      {"there is not a file " + file, "false"},
      {"there is a file " + missing, "false"},
      {"there is not a file " + missing, "true"},
      // A folder is no file, and a file no folder.
      {"there is a file " + folder, "false"},
      {"there is a folder " + folder, "true"},
      {"there is a directory " + folder, "true"},
      {"there is a folder " + file, "false"},
      {"there is an folder " + missing, "false"},
      // Local URLs test their file; any other URL is not known.
      {"there is a url " + quoted("file:" + path("a.txt")), "true"},
      {"there is a url " + quoted("BINFILE:" + path("a.txt")), "true"},
      {"there is a url " + quoted("file:" + path("none")), "false"},
      {"there is a url " + quoted("file:" + path("")), "false"},
      {"there is a url " + quoted("file:"), "false"},
      {"there is not a url " + quoted("http://example.com/"), "true"},
      {"there is a url " + quoted(path("a.txt")), "false"},
      // The name is a whole expression; the test is an operand of what follows it.
      {"there is a file " + quoted(path("")) + " & \"a.txt\"", "true"},
      {"not there is a file " + file, "false"},
      {"(there is a file " + missing + ") or (there is a file " + file + ")", "true"},
      {"there is a file empty", "false"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluate(c.expression), c.value) << c.expression;
  }
}

TEST_F(ThereTest, NothingExistsWhileFileAccessIsDisabled) {
  write_file("a.txt", "x");
  QBnofiles = true;
  for (const std::string& expression :
       {"there is a file " + quoted(path("a.txt")), "there is a folder " + quoted(path("")),
        "there is a url " + quoted("file:" + path("a.txt"))}) {
    EXPECT_EQ(evaluate(expression), "false") << expression;
  }
  EXPECT_EQ(evaluate("there is not a file " + quoted(path("a.txt"))), "true");
}

TEST_F(ThereTest, ANulByteNamesNothing) {
  write_file("a.txt", "x");
  // The name as the system would read it up to the NUL exists; the whole name does not.
  EXPECT_EQ(evaluate("there is a file " + quoted(path("a.txt")) + " & null & \"x\""), "false");
}

TEST_F(ThereTest, ParseAndExecErrors) {
  struct Case {
    const char* expression;
    const char* error;  // the code of the last error line
  };
  const Case cases[] = {
      {"there", "416"},
      {"there a file x", "416"},
      {"there is", "417"},
      {"there is a", "417"},
      {"there is a thing \"x\"", "417"},
      {"there is a file", "415"},
      {"there is a file (", "415"},
  };
  for (const Case& c : cases) {
    QBparseerrors.clear();
    const std::string got = evaluate(c.expression);
    ASSERT_EQ(got.rfind("parse error", 0), 0u) << c.expression << ": " << got;
    const std::string codes = error_text(QBparseerrors);
    const size_t last = codes.rfind('\n');
    const std::string line = last == std::string::npos ? codes : codes.substr(last + 1);
    EXPECT_EQ(line.substr(0, line.find(',')), c.error) << c.expression << ": " << codes;
  }
  // The name fails: 590 after the name's own error.
  const std::string failed = evaluate("there is a file 1 / 0");
  EXPECT_NE(failed.find("590,"), std::string::npos) << failed;
}

}  // namespace
