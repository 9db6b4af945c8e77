/*
 * Checks that declarations written inside a one-line if stop at the word "else" and still reach
 * the right scope. A test first enters an empty handler, then parses a statement, looks at the two
 * branches of the resulting tree, and asks the handler which names it now knows. Globals live in a
 * process-wide list instead of the handler, so the fixture empties that list after each test.
 */
#include "core/script/declarations.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/script/controlstructures.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "support/script_fixture.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }

class DeclarationsTest : public ScriptFixture {
 protected:
  // The link to the next global sits in the node being deleted, so it is read before the delete.
  // The base fixture is torn down last.
  void TearDown() override {
    while (QBglobals != nullptr) {
      QBVariable* next = QBglobals->getNext();
      delete QBglobals;
      QBglobals = next;
    }
    ScriptFixture::TearDown();
  }


  bool declaredVar(const char* name) {
    QBVarLocation found;
    return handler_->lookupVar(str(name), found) == QBLookupResult::kFound;
  }
  bool declaredConstant(const char* name) {
    QBString value;
    return handler_->lookupConstant(str(name), value) == QBLookupResult::kFound;
  }
};

// What a branch of a one-line if holds.
enum class Kind { kGlobal, kLocal, kConstant };

// A branch must hold exactly one statement. QBLocal stands for locals and constants alike, so
// isConstant() has to agree with the wanted kind: for kLocal it must be false.
bool is_kind(QBStatement* s, Kind kind) {
  if (s == nullptr || s->getNext() != nullptr) return false;
  if (kind == Kind::kGlobal) return dynamic_cast<QBGlobal*>(s) != nullptr;
  auto* local = dynamic_cast<QBLocal*>(s);
  return local != nullptr && local->isConstant() == (kind == Kind::kConstant);
}

TEST_F(DeclarationsTest, DeclarationsEndBeforeElseOfAOneLineIf) {
  struct Case {
    const char* text;
    Kind then_kind;
    Kind else_kind;
    const char* var;       // declared by one of the branches
    const char* constant;  // or null
  };
  // In the second row the list must go on past the comma to g3 and then stop at "else".
  const Case cases[] = {
      {"if true then global g1 else local l1\n", Kind::kGlobal, Kind::kLocal, "g1", nullptr},
      {"if true then global g2, g3 else constant k1 = 1\n", Kind::kGlobal, Kind::kConstant, "g3", "k1"},
      {"if true then local l2 = 5 else global g4\n", Kind::kLocal, Kind::kGlobal, "l2", nullptr},
      {"if true then local l3 else global g5\n", Kind::kLocal, Kind::kGlobal, "g5", nullptr},
      {"if true then constant k2 = -2 else global g6\n", Kind::kConstant, Kind::kGlobal, "g6", "k2"},
  };
  // All rows share this handler, so each uses fresh names; a repeated name could be found because
  // of an earlier row.
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  for (const Case& c : cases) {
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text << " " << error_text(QBparseerrors);
    auto* branch = dynamic_cast<QBIf*>(s.get());
    ASSERT_NE(branch, nullptr);
    EXPECT_TRUE(is_kind(branch->getThen(), c.then_kind)) << c.text;
    EXPECT_TRUE(is_kind(branch->getElse(), c.else_kind)) << c.text;
    EXPECT_TRUE(declaredVar(c.var)) << c.text;
    if (c.constant != nullptr) {
      EXPECT_TRUE(declaredConstant(c.constant)) << c.text;
    }
    // "else" names nothing.
    EXPECT_FALSE(declaredVar("else")) << c.text;
  }
}

TEST_F(DeclarationsTest, ElseInTheNamePositionEndsTheList) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  // The global list is empty here. x is declared although the condition is false, because parsing
  // alone declares it.
  auto s = parse("if false then global else local x\n");
  ASSERT_NE(s, nullptr) << error_text(QBparseerrors);
  EXPECT_FALSE(declaredVar("else"));
  EXPECT_TRUE(declaredVar("x"));
}

TEST_F(DeclarationsTest, ACompiledHandlerWithDeclarationsInOneLineIfs) {
  ASSERT_EQ(handlers_.parse(nullptr,
                            "on h\n"
                            "  if true then global g7 else local l4 = 1\n"
                            "  if false then local l5 else constant k3 = 3\n"
                            "end h\n"),
            QBParseResult::kOk)
      << error_text(QBparseerrors);
}

}  // namespace
