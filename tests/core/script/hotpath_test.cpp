// The running loop allocates nothing once its first pass has made its buffers: a
// loop run a second time, with every allocation made to fail, still runs; and the
// scratch points that operator nodes keep between evaluations stay correct when a
// node runs again inside its own evaluation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/script/controlstructures.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/literal.h"
#include "core/base/memory.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "core/script/varref.h"
#include "expressions/operators/arithmetic.h"
#include "support/script_fixture.h"

namespace {

// Every allocation fails while one lives.
class NoAllocations {
 public:
  NoAllocations() { engine_fail_next_allocations(UINT32_MAX); }
  ~NoAllocations() { engine_fail_next_allocations(0); }
  NoAllocations(const NoAllocations&) = delete;
  NoAllocations& operator=(const NoAllocations&) = delete;
};

class HotPathTest : public ScriptFixture {};

TEST_F(HotPathTest, LoopsRunWithoutAllocatingAfterTheirFirstRun) {
  ASSERT_NO_FATAL_FAILURE(scriptLocals({"i", "t"}));
  ASSERT_TRUE(var("t")->setString(QBString::fromCString("1 2 3")));
  // Each body must run every pass without leaving the loop; the conditions give
  // operators right operands that need text of their own.
  const char* bodies[] = {
      "if i * 2 + 1 < 0 then exit repeat",
      "if (i + 1) * 2 - i / 3 ^ 2 < i mod 7 - 100 then exit repeat",
      "if i && i = \"x\" then exit repeat",
      "if i & \"\" is not i then exit repeat",
      "if \"x\" is in i & t then exit repeat",
      "if t contains i & \"x\" then exit repeat",
      "if i < 0 or (i & \"\") = \"\" then exit repeat",
      "if i > 0 and i & i = \"\" then exit repeat",
      "if 1 + (i & \"\") < 0 then exit repeat",
      "if (i bitand (i & \"0\")) = 99 then exit repeat",
      "if i is not a number then exit repeat",
      "if \"x\" is among the items of (i & \",3\") then exit repeat",
      "switch i & \"x\"\ncase \"0x\"\nexit repeat\nend switch",
  };
  for (const char* body : bodies) {
    const std::string text = std::string("repeat with i = 1 to 50\n") + body + "\nend repeat\n";
    auto loop = parse(text.c_str());
    ASSERT_NE(loop, nullptr) << body << " " << error_text(QBparseerrors);
    QBExecPoint ep;
    ASSERT_EQ(loop->exec(ep), QBExecStatus::kNormal) << body << " " << error_text(QBexecerrors);
    ASSERT_EQ(value_of(var("i")), "50") << body;
    QBExecStatus status;
    {
      NoAllocations none;
      status = loop->exec(ep);
    }
    EXPECT_EQ(status, QBExecStatus::kNormal) << body << " " << error_text(QBexecerrors);
    EXPECT_EQ(value_of(var("i")), "50") << body;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << body << " " << error_text(QBexecerrors);
    reset();
  }
}

TEST_F(HotPathTest, IndexedStoresReuseTheKeyBuffer) {
  ASSERT_NO_FATAL_FAILURE(scriptLocals({"a", "i"}));
  QBScriptPoint sp(nullptr, &handlers_, "a[i * 2]");
  sp.setHandler(handler_);
  std::unique_ptr<QBExpression> root;
  ASSERT_EQ(sp.parseExpression(false, true, root), QBScanResult::kOk);
  QBVarRef* ref = dynamic_cast<QBVarRef*>(root.get());
  ASSERT_NE(ref, nullptr);
  var("i")->setNumber(2.5);
  QBExecPoint ep;
  ep.number = 7;
  ep.kind = QB_VALUE_NUMBER;
  ASSERT_EQ(ref->store(ep, false), 1);
  int stored;
  {
    NoAllocations none;
    ep.number = 8;
    stored = ref->store(ep, false);
  }
  EXPECT_EQ(stored, 1) << error_text(QBexecerrors);
  QBElement* element = var("a")->lookupElement("5"_qb, false, false);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->kind, QB_VALUE_NUMBER);
  EXPECT_EQ(element->number, 8);
  EXPECT_EQ(var("a")->getElementCount(), 1u);
}

TEST_F(HotPathTest, ArithmeticOnNumbersLeavesNumbers) {
  ASSERT_NO_FATAL_FAILURE(scriptLocals({"i"}));
  var("i")->setNumber(4);
  QBScriptPoint sp(nullptr, &handlers_, "(i * 2 + 1) / 2 - i mod 3");
  sp.setHandler(handler_);
  std::unique_ptr<QBExpression> root;
  ASSERT_EQ(sp.parseExpression(false, true, root), QBScanResult::kOk);
  QBExecPoint ep;
  ASSERT_EQ(root->eval(ep), QBEvalStatus::kOk);
  EXPECT_EQ(ep.kind, QB_VALUE_NUMBER);
  EXPECT_EQ(ep.number, 3.5);
  EXPECT_EQ(ep.buffer, nullptr);  // no text was made on the way
}

// The right operand of a "+" that evaluates the same "+" again before it finishes,
// as a handler called from an operand may: it writes its text first, then runs the
// node, whose inner run must not take the scratch point that holds that text.
class Reentering : public QBExpression {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override {
    if (outer_ == nullptr) {
      ep.clear();
      ep.text = "10";
      ep.length = 2;
      ep.kind = QB_VALUE_STRING;
      return QBEvalStatus::kOk;
    }
    if (!ep.copyString("22", 2)) return QBEvalStatus::kError;
    QBExpression* node = outer_;
    outer_ = nullptr;  // the inner run takes the plain branch
    QBExecPoint inner;
    if (node->eval(inner) == QBEvalStatus::kError) return QBEvalStatus::kError;
    innerValue = inner.number;
    outer_ = node;
    return QBEvalStatus::kOk;
  }
  void setOuter(QBExpression* node) { outer_ = node; }
  double innerValue = 0;

 private:
  QBExpression* outer_ = nullptr;  // borrowed: the "+" above
};

TEST_F(HotPathTest, AnOperatorRunAgainInsideItsOperandKeepsBothValues) {
  QBPlus plus;
  auto* right = new Reentering;
  plus.setLeft(new QBLiteral("1"_qb, 1));
  plus.setRight(right);
  right->setOuter(&plus);
  for (int run = 0; run < 2; ++run) {
    QBExecPoint ep;
    ASSERT_EQ(plus.eval(ep), QBEvalStatus::kOk) << error_text(QBexecerrors);
    EXPECT_EQ(right->innerValue, 11);
    EXPECT_EQ(ep.kind, QB_VALUE_NUMBER);
    EXPECT_EQ(ep.number, 23);
  }
}

}  // namespace
