// Helpers and a fixture for tests that parse statements against a compiled script
// and run them.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "core/script/statement.h"
#include "core/values/variable.h"
#include "support/values.h"

// The code of the last error line: the outermost statement's.
inline std::string last_error_code(QBError& errors) {
  std::string text = error_text(errors);
  size_t start = text.rfind('\n');
  start = start == std::string::npos ? 0 : start + 1;
  return text.substr(start, text.find(',', start) - start);
}

// Scans the first word of the scanner's text and parses the statement it starts;
// null when there is no word or the statement does not parse.
inline std::unique_ptr<QBStatement> parse_statement(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return nullptr;
  const QBKeyword* row = nullptr;
  sp.lookup(QB_TABLE_COMMAND, row);
  return QBStatement::parseStatement(sp, row);
}

// Clears the error lists and the abort flag around each test, and holds the script
// whose handlers and variables the statements are parsed against.
class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    QBparseerrors.clear();
    QBexecerrors.clear();
    QBabortall = false;
  }

  // Compiles `script` (a literal: the handler list keeps referring to it) and makes
  // its message handler `name` the one statements are parsed inside.
  void enterHandler(const char* script, const char* name) {
    ASSERT_EQ(handlers_.parse(nullptr, script), QBParseResult::kOk);
    ASSERT_TRUE(handlers_.findHandler(QB_HANDLER_MESSAGE, QBString::fromCString(name), handler_));
  }

  // Parses the statement at the start of `text` the way the test's scripts need: by
  // default inside the handler entered, against the fixture's script.
  virtual std::unique_ptr<QBStatement> parse(const char* text) {
    QBScriptPoint sp(nullptr, &handlers_, text);
    sp.setHandler(handler_);
    return parse_statement(sp);
  }

  struct ParseError {
    const char* text;
    const char* code;  // of the last error line
  };
  // Each text fails to parse, with its code on the last error line.
  void expectParseErrors(std::initializer_list<ParseError> cases) {
    for (const ParseError& c : cases) {
      reset();
      EXPECT_EQ(parse(c.text), nullptr) << c.text;
      EXPECT_EQ(last_error_code(QBparseerrors), c.code) << c.text << " " << error_text(QBparseerrors);
    }
  }

  // Declares script locals and parses from then on inside a handler, whose lookups
  // reach the script level (expressions name variables only inside a handler).
  void scriptLocals(std::initializer_list<const char*> names) {
    ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
    for (const char* name : names) {
      QBVarLocation found;
      ASSERT_EQ(handlers_.declareLocal(QBString::fromCString(name), ""_qb, found), 1);
    }
  }

  QBVariable* var(const char* name) {
    QBVarLocation found;
    if (handlers_.lookupVar(QBString::fromCString(name), found) != QBLookupResult::kFound) return nullptr;
    return found.variable;
  }

  QBHandlerlist handlers_;
  QBHandler* handler_ = nullptr;  // borrowed from handlers_
};
