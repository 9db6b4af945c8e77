/*
 * Checks how script expressions are parsed into trees, and how the resulting nodes evaluate, store
 * and compare values. Parsing tests turn a tree into compact text with show() and compare that, or
 * the recorded error codes and positions, with tables of expected strings. Evaluation tests mostly
 * build nodes by hand and run them through a QBExecPoint. Parse errors, execution errors and the
 * explicit-variables switch are global, so the base fixture resets them before each test, and
 * tests that provoke several errors clear the lists in between.
 */
#include "core/script/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/values/globals.h"
#include "core/script/handler.h"
#include "core/script/handlercall.h"
#include "core/script/literal.h"
#include "core/base/memory.h"
#include "core/script/parameter.h"
#include "core/values/scratchpoint.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "core/script/varref.h"
#include "support/values.h"

namespace {


// Operators print by rank, which is all the parser decides: "+" and "-" are both
// "add", a prefix operator is "u", a closed parenthesis "group", a node without
// operands (a function word) "fn". Every child must point back at its parent.
const char* rank_name(int32_t rank) {
  switch (rank) {
    case QB_RANK_OPEN_PAREN: return "open";
    case QB_RANK_OR: return "or";
    case QB_RANK_AND: return "and";
    case QB_RANK_BITOR: return "bitor";
    case QB_RANK_BITXOR: return "bitxor";
    case QB_RANK_BITAND: return "bitand";
    case QB_RANK_EQUALITY: return "eq";
    case QB_RANK_RELATION: return "cmp";
    case QB_RANK_CONCAT: return "cat";
    case QB_RANK_ADD: return "add";
    case QB_RANK_MULTIPLY: return "mul";
    case QB_RANK_POWER: return "^";
    case QB_RANK_UNARY: return "u";
    // show() gets here only for a node with an operand, which is how a closed parenthesis differs
    // from a function word of the same rank.
    case QB_RANK_OPERAND: return "group";
    default: return "?";
  }
}

// Leaves are recognised by type first; whatever remains is printed as an operator with its
// operands in order. A missing left operand is left out, so "-2 ^ 2" gives "(^ (u 2) 2)", while a
// missing right operand shows up as "null".
std::string show(const QBExpression* node) {
  if (node == nullptr) return "null";
  if (auto literal = dynamic_cast<const QBLiteral*>(node)) return text_of(literal->getText());
  if (auto constant = dynamic_cast<const QBConstantRef*>(node)) {
    return "\"" + text_of(constant->getText()) + "\"";
  }
  // The index expression itself is not printed, so x[1] and x[2] both give "var[]".
  if (auto ref = dynamic_cast<const QBVarRef*>(node)) return ref->isIndexed() ? "var[]" : "var";
  if (auto call = dynamic_cast<const QBHandlerCall*>(node)) return "call " + text_of(call->getName());
  const QBOperator* op = const_cast<QBExpression*>(node)->asOperator();
  const QBExpression* left = op != nullptr ? op->getLeft() : nullptr;
  const QBExpression* right = op != nullptr ? op->getRight() : nullptr;
  if (left == nullptr && right == nullptr) return "fn";
  std::string out = "(";
  out += rank_name(node->getRank());
  if (left != nullptr) out += " " + show(left);
  out += " " + show(right);
  return out + ")";
}

// The first error line as "code,line,column" (the token, if any, left out).
std::string first_error(QBError& errors) {
  std::string all = text_of(errors.getText());
  std::string line = all.substr(0, all.find('\n'));
  // The nested calls find the first, second and third comma. A line such as "118,1,3,hello" is cut
  // at the third and gives "118,1,3"; a line that has only the three fields is returned whole.
  size_t third = line.find(',', line.find(',', line.find(',') + 1) + 1);
  return third == std::string::npos ? line : line.substr(0, third);
}

// Takes the part of each line before its first comma and joins these with spaces, in the order the
// errors were recorded. The last line may lack a line break.
std::string all_codes(QBError& errors) {
  std::string all = text_of(errors.getText());
  std::string codes;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    if (!codes.empty()) codes += " ";
    codes += all.substr(start, all.find(',', start) - start);
    start = end + 1;
  }
  return codes;
}

class ExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QBparseerrors.clear();
    QBexecerrors.clear();
    QBexplicitvariables = false;
  }
  // Some tests switch this on; it is put back so that tests of other fixtures do not inherit it.
  void TearDown() override { QBexplicitvariables = false; }

  // The tree of `text`, and in `rest` the next token after the expression ("" at the
  // end of the line).
  std::string parse(const char* text, bool single = false, bool items = false,
                    std::string* rest = nullptr, QBHandler* handler = nullptr) {
    QBScriptPoint sp(nullptr, nullptr, text);
    sp.setHandler(handler);
    std::unique_ptr<QBExpression> root(new QBExpression);  // must be reset
    QBScanResult result = sp.parseExpression(single, items, root);
    // first_error() reads the oldest entry and nothing is cleared here, so a caller that expects a
    // second failure must clear QBparseerrors first or it gets the earlier error again.
    if (result == QBScanResult::kError) {
      EXPECT_EQ(root, nullptr) << text;
      return "error " + first_error(QBparseerrors);
    }
    std::string out = show(root.get());
    // The token that stopped the expression must still be there to read. Any result other than kOk
    // leaves "", so a line end, a ";" and a comment look the same to the caller.
    if (rest != nullptr) {
      QBTokenClass token_class;
      *rest = sp.next(token_class) == QBScanResult::kOk ? text_of(sp.getToken()) : "";
    }
    return out;
  }
};

struct ShapeCase {
  const char* text;
  const char* tree;
};

TEST_F(ExpressionTest, PrecedenceAndGrouping) {
  // Equal ranks group to the left, as in "10 - 4 - 3", except "^", which groups to the right: "2 ^
  // 3 ^ 2" is 2 ^ (3 ^ 2). Word operators share the ranks of symbols: "contains" compares and
  // "mod" multiplies, so "1 + 2 contains 3 mod 4" compares a sum with a mul node.
  const ShapeCase cases[] = {
      {"1 + 2 * 3", "(add 1 (mul 2 3))"},
      {"1 * 2 + 3 * 4", "(add (mul 1 2) (mul 3 4))"},
      {"10 - 4 - 3", "(add (add 10 4) 3)"},
      {"2 ^ 3 ^ 2", "(^ 2 (^ 3 2))"},
      {"2 * 3 ^ 2 ^ 2", "(mul 2 (^ 3 (^ 2 2)))"},
      {"1 ^ 2 * 3", "(mul (^ 1 2) 3)"},
      {"(1 + 2) * 3", "(mul (group (add 1 2)) 3)"},
      {"2 * (3 + 4) ^ 2", "(mul 2 (^ (group (add 3 4)) 2))"},
      {"((1))", "(group (group 1))"},
      {"(1 + (2 * (3 - 4))) / 5", "(mul (group (add 1 (group (mul 2 (group (add 3 4)))))) 5)"},
      {"1 < 2 and 3 = 4 or 5", "(or (and (cmp 1 2) (eq 3 4)) 5)"},
      {"1 or 2 and 3", "(or 1 (and 2 3))"},
      {"1 bitor 2 bitxor 3 bitand 4", "(bitor 1 (bitxor 2 (bitand 3 4)))"},
      {"1 <> 2 = 3", "(eq (eq 1 2) 3)"},
      {"1 >= 2 & 3", "(cmp 1 (cat 2 3))"},
      {"\"a\" & \"b\" && \"c\"", "(cat (cat \"a\" \"b\") \"c\")"},
      {"1 + 2 contains 3 mod 4", "(cmp (add 1 2) (mul 3 4))"},
      {"pi * 2", "(mul 3.14159265358979323846 2)"},
      {"the templatebutton", "fn"},
      {"\"\"", "\"\""},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(parse(c.text), c.tree) << c.text;
}

TEST_F(ExpressionTest, PrefixOperatorsAndSigns) {
  // A prefix operator takes just the operand after it, even to the right of "^": in "2 ^ -1 ^ 2"
  // the sign covers 1 alone, and the result is then raised to 2 as usual. Stacked prefixes nest
  // from the inside out, so all four in "not not - - 1 * 2" are applied before the multiplication.
  const ShapeCase cases[] = {
      // A sign binds tighter than "^".
      {"-2 ^ 2", "(^ (u 2) 2)"},
      {"-(1) ^ 2", "(^ (u (group 1)) 2)"},
      {"2 ^ -1 ^ 2", "(^ 2 (^ (u 1) 2))"},
      {"1 + -2 * 3", "(add 1 (mul (u 2) 3))"},
      {"1 - - 2", "(add 1 (u 2))"},
      {"+1", "(u 1)"},
      {"not true or true", "(or (u true) true)"},
      {"bitnot 1 + 2", "(add (u 1) 2)"},
      // A sign after another prefix operator is a sign too.
      {"- -1", "(u (u 1))"},
      {"not -1", "(u (u 1))"},
      {"bitnot +1", "(u (u 1))"},
      {"not not - - 1 * 2", "(mul (u (u (u (u 1)))) 2)"},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(parse(c.text), c.tree) << c.text;
}

TEST_F(ExpressionTest, WhereTheExpressionEnds) {
  // With single set, parsing stops after one factor, which may carry a sign or be a whole
  // parenthesis. With items set, a comma joins values at the rank of "&", so "1, 2 + 3, 4" adds
  // first and then joins from the left; without it the comma ends the expression and stays unread.
  struct EndCase {
    const char* text;
    bool single;
    bool items;
    const char* tree;
    const char* rest;
  } cases[] = {
      {"1 + 2 into x", false, false, "(add 1 2)", "into"},
      {"1, 2 + 3, 4 into x", false, true, "(cat (cat 1 (add 2 3)) 4)", "into"},
      {"1 & 2, 3", false, true, "(cat (cat 1 2) 3)", ""},
      {"1, 2", false, false, "1", ","},
      {"1 + 2) * 3", false, false, "(add 1 2)", ")"},
      {"1 2", false, false, "1", "2"},
      {"1 ] 2", false, false, "1", "]"},
      {"1 + 2; put 3", false, false, "(add 1 2)", ""},
      {"1 + 2 -- comment", false, false, "(add 1 2)", ""},
      {"1 + 2", true, false, "1", "+"},
      {"-1 + 2", true, false, "(u 1)", "+"},
      {"(1 + 2) * 3", true, false, "(group (add 1 2))", "*"},
      {"the templatebutton of x", true, false, "fn", "of"},
  };
  for (const EndCase& c : cases) {
    std::string rest;
    EXPECT_EQ(parse(c.text, c.single, c.items, &rest), c.tree) << c.text;
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST_F(ExpressionTest, ParseErrorsAtTheTokenBeforeTheCurrentOne) {
  // In "1 + * 2" the parser fails on the "*" in column 5 but reports the "+" in column 3. At the
  // end of the line the last token still counts as current, so "1 +" is reported at the 1. When
  // the first token is the bad one, its own column is given.
  struct ErrorCase {
    const char* text;
    bool items;
    const char* error;
  } cases[] = {
      {"* 2", false, "112,1,1"},
      {"1 + * 2", false, "112,1,3"},
      {"1, , 2", true, "112,1,2"},
      {"1 not 2", false, "113,1,1"},
      {"(1) not 2", false, "113,1,3"},
      {"1 +", false, "114,1,1"},
      {"the", false, "114,1,1"},
      {"()", false, "114,1,1"},
      {"(1 +)", false, "114,1,4"},
      {"1 + (", false, "114,1,3"},
      {"(1 + 2", false, "116,1,4"},
      {"((1 + 2)", false, "116,1,7"},
      {"(1 2)", false, "119,1,2"},
      {"(1 into)", false, "119,1,2"},
      {"(, 2)", false, "119,1,1"},
      {"1 + into", false, "117,1,3"},
      {"1 + !", false, "117,1,3"},
      {"[1]", false, "117,1,1"},
      {"hello", false, "117,1,1"},
      {"12ab + 1", false, "118,1,1"},
      {"1 + \"open", false, "267,1,3"},
  };
  for (const ErrorCase& c : cases) {
    // Without this, every row after the first would see the first row's error.
    QBparseerrors.clear();
    EXPECT_EQ(parse(c.text, false, c.items), std::string("error ") + c.error) << c.text;
  }
}

TEST_F(ExpressionTest, ErrorsCarryTheLineOfTheStatement) {
  QBScriptPoint sp(nullptr, nullptr, "put 1\nput (1 +\n");
  QBTokenClass token_class;
  std::unique_ptr<QBExpression> root;
  ASSERT_EQ(sp.next(token_class), QBScanResult::kOk);
  ASSERT_EQ(sp.parseExpression(false, true, root), QBScanResult::kOk);
  ASSERT_EQ(sp.next(token_class), QBScanResult::kEol);
  // Moves to the second line, where the line number in the error must become 2.
  sp.skipLine();
  ASSERT_EQ(sp.next(token_class), QBScanResult::kOk);
  EXPECT_EQ(sp.parseExpression(false, true, root), QBScanResult::kError);
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(first_error(QBparseerrors), "114,2,6");
}

TEST_F(ExpressionTest, UndeclaredWordsUnderExplicitVariables) {
  // With the switch on, an unknown word is error 118; the same word gives 117 when the switch is
  // off and there is no handler to hold a local.
  QBexplicitvariables = true;
  EXPECT_EQ(parse("1 + hello"), "error 118,1,3");
}

TEST_F(ExpressionTest, AddOperatorNeedsSomethingToItsLeft) {
  QBScriptPoint sp(nullptr, nullptr, "+");
  QBTokenClass token_class;
  ASSERT_EQ(sp.next(token_class), QBScanResult::kOk);
  // A null current operator together with an empty root means that nothing has been parsed yet, so
  // there is no operand to hang the new operator on. It is passed as a unique_ptr, so the refused
  // node needs no cleanup here.
  QBOperator* current = nullptr;
  std::unique_ptr<QBExpression> root;
  EXPECT_EQ(sp.addOperator(std::unique_ptr<QBOperator>(new QBOperator), current, root), nullptr);
  EXPECT_EQ(first_error(QBparseerrors), "115,1,1");
}

TEST_F(ExpressionTest, LongChainsAreDeletedWithoutDeepRecursion) {
  // Chains far deeper than the machine stack would allow recursively: left-deep,
  // right-deep and zigzag, with operands and empty places on both sides.
  for (int shape = 0; shape < 3; ++shape) {
    // Counted before the first node is made, so the count after the delete must match exactly: a
    // single node left behind in the chain fails the test.
    const uint64_t blocks = engine_live_blocks();
    QBExpression* root = new QBLiteral("1"_qb, 1);
    for (int i = 0; i < 500000; ++i) {
      QBOperator* plus = new QBOperator;
      ASSERT_NE(plus, nullptr);
      // Shape 0 always grows to the left, shape 1 to the right, and shape 2 changes side at each
      // level.
      const bool left = shape == 0 || (shape == 2 && i % 2 == 0);
      if (left) {
        plus->setLeft(root);
        // Every third operator (i = 0, 3, 6 and so on) gets no second operand, so deletion must
        // also cope with null children.
        if (i % 3 != 0) plus->setRight(new QBLiteral("1"_qb, 1));
      } else {
        if (i % 3 != 0) plus->setLeft(new QBLiteral("1"_qb, 1));
        plus->setRight(root);
      }
      root = plus;
    }
    // Deleting the root has to free the whole tree. A destructor that called itself for each child
    // would be nested 500000 calls deep here.
    delete root;
    EXPECT_EQ(engine_live_blocks(), blocks) << "shape " << shape;
  }
}

TEST_F(ExpressionTest, OutOfMemoryFailsWithoutATree) {
  for (const char* text : {"1 + 2 * 3", "(((1)))", "- -1, 2", "\"a\" & pi"}) {
    QBScriptPoint sp(nullptr, nullptr, text);
    // Made while allocation still works, so that the parser has an old tree to drop.
    std::unique_ptr<QBExpression> root(new QBExpression);  // must be reset
    // Makes every allocation during the parse fail. It is switched off again right after the
    // parse, before the next round sets up its own objects.
    engine_fail_next_allocations(1000);
    EXPECT_EQ(sp.parseExpression(false, true, root), QBScanResult::kError) << text;
    engine_fail_next_allocations(0);
    EXPECT_EQ(root, nullptr) << text;
  }
}

// Names: handler calls, and variables of the handler being parsed.

TEST_F(ExpressionTest, WordsFollowedByParenthesesCallHandlers) {
  // The called handlers need not exist while parsing; f and g are kept by name. Arguments are not
  // part of the printed form.
  EXPECT_EQ(parse("f(1, 2) + g()"), "(add call f call g)");
  EXPECT_EQ(parse("the foo"), "error 124,1,1");
  EXPECT_EQ(all_codes(QBparseerrors), "124 142");
  QBparseerrors.clear();
  EXPECT_EQ(parse("f(1,"), "error 114,1,3");
  // The innermost failure is recorded first and each enclosing step adds its own code, so the
  // first error is the real cause: no operand after the comma.
  EXPECT_EQ(all_codes(QBparseerrors), "114 264 122 142");
}

TEST_F(ExpressionTest, UndeclaredWordsBecomeLocalsHoldingTheirName) {
  // Undeclared words can only become locals if there is a handler to hold them, so one is passed
  // to each parse.
  QBHandler handler;
  EXPECT_EQ(parse("x & x[1] + y", false, false, nullptr, &handler), "(cat var (add var[] var))");
  // x appears twice but takes one slot, and y takes the second. Slots are numbered by first use,
  // and the lookup ignores case, so "X" finds index 0.
  ASSERT_EQ(handler.getLocalsCount(), 2);
  QBVarLocation where;
  ASSERT_EQ(handler.lookupVar("X"_qb, where), QBLookupResult::kFound);
  EXPECT_EQ(where.index, 0);
  // An index that follows a new name makes its local start empty.
  EXPECT_EQ(parse("z[2]", false, false, nullptr, &handler), "var[]");
  EXPECT_EQ(handler.getLocalsCount(), 3);

  QBexplicitvariables = true;
  // x is already a local and passes; w is new and is refused. The count stays at 3, so the failed
  // parse adds no local.
  EXPECT_EQ(parse("x + w", false, false, nullptr, &handler), "error 118,1,3");
  EXPECT_EQ(handler.getLocalsCount(), 3);
}

TEST_F(ExpressionTest, DeclaredConstantsComeFirst) {
  QBHandler handler;
  // Declared under the name of a built-in constant. While parsing with this handler its text "3"
  // wins, whatever the case of the word; without the handler the same word gives the built-in
  // value. The quotes in the expected tree show that the node is a constant reference and not a
  // literal.
  ASSERT_EQ(handler.newConstant("pi"_qb, "3"_qb), 1);
  EXPECT_EQ(parse("PI * 2", false, false, nullptr, &handler), "(mul \"3\" 2)");
  EXPECT_EQ(parse("pi * 2"), "(mul 3.14159265358979323846 2)");
}

TEST_F(ExpressionTest, BadIndexes) {
  QBHandler handler;
  // An index without an expression is 441 on top of the parser's own 114. An index that parses but
  // is not followed by "]" is 442, whether the line ends there or another value follows.
  EXPECT_EQ(parse("x[", false, false, nullptr, &handler), "error 114,1,1");
  EXPECT_EQ(all_codes(QBparseerrors), "114 441");
  QBparseerrors.clear();
  EXPECT_EQ(parse("x[1", false, false, nullptr, &handler), "error 442,1,2");
  QBparseerrors.clear();
  EXPECT_EQ(parse("x[1 2]", false, false, nullptr, &handler), "error 442,1,3");
}

// Variable references, here to variables named directly.

class VarRefTest : public ExpressionTest {
 protected:
  // Owned by the fixture. References made from where() only point at it, so a test must delete or
  // leave them before the fixture goes.
  QBVariable variable{"v"_qb};
  QBVarLocation where() {
    QBVarLocation at;
    at.variable = &variable;
    return at;
  }
  // A reference with the index written in `text` ("[...]").
  QBVarRef* indexed(const char* text) {
    // The caller owns the returned reference and must delete it.
    QBVarRef* ref = new QBVarRef(where());
    QBScriptPoint sp(nullptr, nullptr, text);
    EXPECT_EQ(ref->parseIndex(sp), QBParseResult::kOk) << text;
    return ref;
  }
  static std::string value(QBExpression& node) {
    QBExecPoint ep;
    if (node.eval(ep) == QBEvalStatus::kError) return "failed";
    // A result that is only a number has no text yet, so it is converted before the string is
    // read.
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep.getString());
  }
};

TEST_F(VarRefTest, StoresFetchesAndRemoves) {
  QBVarRef plain(where());
  QBExecPoint ep;
  ep.copyString("abc", 3);
  ASSERT_EQ(plain.store(ep, false), 1);
  ep.copyString("de", 2);
  // The second argument chooses between replacing (false) and appending (true): "abc" and then
  // "de" give "abcde".
  ASSERT_EQ(plain.store(ep, true), 1);
  EXPECT_EQ(value(plain), "abcde");
  EXPECT_EQ(plain.getVariable(), &variable);

  QBVarRef* element = indexed("[\"k\" & 1]");
  // The key "k" & 1 is an expression that has to be evaluated to find the element, so an indexed
  // reference has no fixed variable to offer.
  EXPECT_EQ(element->getVariable(), nullptr);
  ep.copyString("one", 3);
  // The variable still holds the text "abcde"; storing through an index turns it into an array
  // with the element k1.
  ASSERT_EQ(element->store(ep, false), 1);
  EXPECT_TRUE(variable.isArray());
  ASSERT_NE(variable.lookupElement("k1"_qb, false, false), nullptr);
  ASSERT_EQ(element->remove(ep), 1);
  EXPECT_EQ(variable.lookupElement("k1"_qb, false, false), nullptr);
  delete element;

  ASSERT_EQ(plain.clear(), 1);
  EXPECT_EQ(variable.getKind(), QB_VALUE_UNDEFINED);
}

TEST_F(VarRefTest, NumberKeysAndMissingElements) {
  // A numeric index is turned into text to form the key, so [2] and the key "2" name the same
  // element.
  QBVarRef* element = indexed("[2]");
  QBExecPoint ep;
  ep.copyString("two", 3);
  ASSERT_EQ(element->store(ep, false), 1);
  EXPECT_NE(variable.lookupElement("2"_qb, false, false), nullptr);
  EXPECT_EQ(value(*element), "two");
  delete element;
  // A missing element reads as empty.
  QBVarRef* missing = indexed("[\"nothing\"]");
  EXPECT_EQ(value(*missing), "");
  delete missing;
}

TEST_F(VarRefTest, AFailedIndexIsError617) {
  // A plain node as the index parses but cannot be evaluated.
  QBVarRef* bad = indexed("[the templatebutton]");
  QBExecPoint ep;
  // Reading, storing and removing each evaluate the index again, so each of them adds its own 617.
  EXPECT_EQ(bad->eval(ep), QBEvalStatus::kError);
  EXPECT_EQ(bad->store(ep, false), 0);
  EXPECT_EQ(bad->remove(ep), 0);
  EXPECT_EQ(all_codes(QBexecerrors), "617 617 617");
  delete bad;
}

TEST_F(VarRefTest, AHandlerSlotOutsideACallIsRefused) {
  QBHandler handler;
  QBVarLocation slot;
  // This location names a slot in the handler, not a variable. With no call running there is
  // nothing behind the slot, so the reference must fail instead of reading.
  ASSERT_EQ(handler.declareLocal("x"_qb, QBString(), slot), 1);
  QBVarRef ref(slot);
  EXPECT_EQ(value(ref), "failed");
  EXPECT_EQ(ref.getVariable(), nullptr);
}

// Parameter lists, read from just before their "(".
class ParamsTest : public ExpressionTest {
 protected:
  // Only lends its parameter-reading methods; the reading position is kept in the script point, so
  // one node serves many lists.
  QBExpression node;
};

TEST_F(ParamsTest, GetParamsCountsAndEmptyParameters) {
  QBExpression::Param params[QB_MAX_PARAMS];
  // Starts at a wrong value so that the check for 0 proves that getParams() wrote it.
  uint16_t count = 99;
  {
    QBScriptPoint sp(nullptr, nullptr, "()");
    ASSERT_EQ(node.getParams(sp, params, count), QBParseResult::kOk);
    EXPECT_EQ(count, 0);
  }
  {
    // An omitted parameter before a comma becomes an empty constant, not a null pointer, and still
    // counts. Reading stops right after the ")", so "rest" is the next token.
    QBScriptPoint sp(nullptr, nullptr, "(, 2 + 3) rest");
    ASSERT_EQ(node.getParams(sp, params, count), QBParseResult::kOk);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(show(params[0].get()), "\"\"");
    EXPECT_EQ(show(params[1].get()), "(add 2 3)");
    QBTokenClass token_class;
    ASSERT_EQ(sp.next(token_class), QBScanResult::kOk);
    EXPECT_EQ(text_of(sp.getToken()), "rest");
  }
  {
    QBScriptPoint sp(nullptr, nullptr, "(1, 2, 3, 4, 5, 6)");
    ASSERT_EQ(node.getParams(sp, params, count), QBParseResult::kOk);
    EXPECT_EQ(count, 6);
  }
}

TEST_F(ParamsTest, GetParamsErrors) {
  // Six parameters are accepted and a seventh gives 125. A ";" ends the statement, so "(1; 2)"
  // fails like a list with no ")". An empty place is allowed before a comma but not after the last
  // one: "(1, )" fails with 114.
  struct ErrorCase {
    const char* text;
    const char* codes;
  } cases[] = {
      {"1)", "124"},
      {"", "124"},
      {"(1, 2, 3, 4, 5, 6, 7)", "125"},
      {"(1, 2", "125"},
      {"(1; 2)", "125"},
      {"(1 2)", "126"},
      {"(1, )", "114 122"},
      {"(1, * 2)", "112 122"},
  };
  for (const ErrorCase& c : cases) {
    QBparseerrors.clear();
    QBScriptPoint sp(nullptr, nullptr, c.text);
    QBExpression::Param params[QB_MAX_PARAMS];
    uint16_t count = 99;
    EXPECT_EQ(node.getParams(sp, params, count), QBParseResult::kFailed) << c.text;
    EXPECT_EQ(count, 0) << c.text;
    // Parameters that parsed before the failure must be dropped too, as the 1 in "(1 2)".
    for (const QBExpression::Param& param : params) EXPECT_EQ(param, nullptr) << c.text;
    EXPECT_EQ(all_codes(QBparseerrors), c.codes) << c.text;
  }
}

TEST_F(ParamsTest, FixedCountsFailQuietly) {
  QBExpression::Param a, b, c;
  struct CountCase {
    const char* text;
    int zero, one, oneOrTwo, two, twoOrThree, three;
  } cases[] = {
      {"()", 1, 0, 0, 0, 0, 0},
      {"(1)", 0, 1, 1, 0, 0, 0},
      {"(1, 2)", 0, 0, 1, 1, 1, 0},
      {"(1, 2, 3)", 0, 0, 0, 0, 1, 1},
  };
  // Each reader consumes its text, so each gets a new script point at the start of the same list.
  for (const CountCase& k : cases) {
    int got[6];
    {
      QBScriptPoint sp(nullptr, nullptr, k.text);
      got[0] = node.get0Params(sp) == QBParseResult::kOk;
    }
    {
      QBScriptPoint sp(nullptr, nullptr, k.text);
      got[1] = node.get1Param(sp, a, false) == QBParseResult::kOk;
    }
    {
      QBScriptPoint sp(nullptr, nullptr, k.text);
      got[2] = node.get1or2Params(sp, a, b, false) == QBParseResult::kOk;
    }
    {
      QBScriptPoint sp(nullptr, nullptr, k.text);
      got[3] = node.get2Params(sp, a, b) == QBParseResult::kOk;
    }
    {
      QBScriptPoint sp(nullptr, nullptr, k.text);
      got[4] = node.get2or3Params(sp, a, b, c) == QBParseResult::kOk;
    }
    {
      QBScriptPoint sp(nullptr, nullptr, k.text);
      got[5] = node.get3Params(sp, a, b, c) == QBParseResult::kOk;
    }
    EXPECT_EQ(got[0], k.zero) << k.text;
    EXPECT_EQ(got[1], k.one) << k.text;
    EXPECT_EQ(got[2], k.oneOrTwo) << k.text;
    EXPECT_EQ(got[3], k.two) << k.text;
    EXPECT_EQ(got[4], k.twoOrThree) << k.text;
    EXPECT_EQ(got[5], k.three) << k.text;
  }
  // A wrong number of parameters is reported through the return value alone; none of the rows may
  // leave a parse error behind.
  EXPECT_EQ(all_codes(QBparseerrors), "");
}

TEST_F(ParamsTest, FourToSixParameters) {
  QBExpression::Param e[6];
  {
    QBScriptPoint sp(nullptr, nullptr, "(1, 2, 3, 4)");
    ASSERT_EQ(node.get4or5Params(sp, e[0], e[1], e[2], e[3], e[4]), QBParseResult::kOk);
    EXPECT_EQ(show(e[3].get()), "4");
    // The optional fifth parameter was not given, and stays null instead of becoming an empty
    // constant.
    EXPECT_EQ(e[4], nullptr);
    for (QBExpression::Param& p : e) p.reset();
  }
  {
    QBScriptPoint sp(nullptr, nullptr, "(1, 2, 3, 4, 5, 6)");
    EXPECT_EQ(node.get4or5Params(sp, e[0], e[1], e[2], e[3], e[4]), QBParseResult::kFailed);
  }
  {
    QBScriptPoint sp(nullptr, nullptr, "(1, 2, 3, 4, 5, 6)");
    ASSERT_EQ(node.get6Params(sp, e[0], e[1], e[2], e[3], e[4], e[5]), QBParseResult::kOk);
    EXPECT_EQ(show(e[5].get()), "6");
  }
}

TEST_F(ParamsTest, OfFormsAfterThe) {
  // The last argument of these readers selects the form that follows "the": the parameter comes
  // after "of" or "on", without parentheses.
  QBExpression::Param a, b;
  {
    // A full expression for the optional parameter...
    QBScriptPoint sp(nullptr, nullptr, "of 1 + 2");
    ASSERT_EQ(node.get0or1Param(sp, a, true), QBParseResult::kOk);
    EXPECT_EQ(show(a.get()), "(add 1 2)");
  }
  {
    // ...one factor for the others.
    QBScriptPoint sp(nullptr, nullptr, "on 1 + 2");
    ASSERT_EQ(node.get1Param(sp, a, true), QBParseResult::kOk);
    EXPECT_EQ(show(a.get()), "1");
  }
  {
    QBScriptPoint sp(nullptr, nullptr, "of -3 * 2");
    // In this form at most one parameter is read, so b stays null. The sign belongs to the factor,
    // and "* 2" is left for the caller.
    ASSERT_EQ(node.get1or2Params(sp, a, b, true), QBParseResult::kOk);
    EXPECT_EQ(show(a.get()), "(u 3)");
    EXPECT_EQ(b, nullptr);
  }
  {
    QBScriptPoint sp(nullptr, nullptr, "");
    // With nothing to read, the optional form succeeds. a still holds the tree from the block
    // above, so the null check also shows that it was reset.
    ASSERT_EQ(node.get0or1Param(sp, a, true), QBParseResult::kOk);
    EXPECT_EQ(a, nullptr);
  }
  EXPECT_EQ(all_codes(QBparseerrors), "");
  {
    QBScriptPoint sp(nullptr, nullptr, "+ 1");
    // Text that starts with neither "of" nor "on" gives 123, while an "of" with nothing after it
    // gets as far as the operand and fails there.
    EXPECT_EQ(node.get1Param(sp, a, true), QBParseResult::kFailed);
    EXPECT_EQ(all_codes(QBparseerrors), "123");
  }
  QBparseerrors.clear();
  {
    QBScriptPoint sp(nullptr, nullptr, "of");
    EXPECT_EQ(node.get1or2Params(sp, a, b, true), QBParseResult::kFailed);
    EXPECT_EQ(all_codes(QBparseerrors), "114 122");
  }
}

TEST_F(ParamsTest, ParameterLists) {
  // A non-null marker that must never be followed: getParamList() has to overwrite it, even for an
  // empty list.
  QBParameter* list = reinterpret_cast<QBParameter*>(1);
  {
    QBScriptPoint sp(nullptr, nullptr, "()");
    ASSERT_EQ(node.getParamList(sp, list), QBParseResult::kOk);
    EXPECT_EQ(list, nullptr);
  }
  {
    // A parameter list is a linked chain and may be longer than the six that getParams() takes.
    // The empty third place still gets a node.
    QBScriptPoint sp(nullptr, nullptr, "(1, 2 + 3, , 4, 5, 6, 7, 8)");
    ASSERT_EQ(node.getParamList(sp, list), QBParseResult::kOk);
    std::string shapes;
    int count = 0;
    for (QBParameter* p = list; p != nullptr; p = p->next, ++count) {
      shapes += show(p->expression.get()) + ";";
    }
    EXPECT_EQ(count, 8);
    EXPECT_EQ(shapes, "1;(add 2 3);\"\";4;5;6;7;8;");
    // The caller owns the chain and frees it as a whole.
    QBParameter::deleteList(list);
  }
  struct ErrorCase {
    const char* text;
    const char* codes;
  } cases[] = {
      {"1", "124"},
      {"(1, 2", "125"},
      {"(1 2)", "126"},
      {"(1, * 2)", "112 264 122"},
  };
  for (const ErrorCase& c : cases) {
    QBparseerrors.clear();
    QBScriptPoint sp(nullptr, nullptr, c.text);
    EXPECT_EQ(node.getParamList(sp, list), QBParseResult::kFailed) << c.text;
    EXPECT_EQ(list, nullptr) << c.text;
    EXPECT_EQ(all_codes(QBparseerrors), c.codes) << c.text;
  }
}

// Constants and literals.

TEST_F(ExpressionTest, ConstantsBecomeLiterals) {
  // The text of "null" is a single zero byte, so it is built with an explicit length; a plain
  // string literal would stop before it. "colon" also carries its character code, 58, as a number,
  // while "return" and "empty" have text only and carry QBnonumber.
  struct ConstantCase {
    const char* word;
    std::string text;
    double number;
  } cases[] = {
      {"pi", "3.14159265358979323846", 3.141592653589793},
      {"PI", "3.14159265358979323846", 3.141592653589793},
      {"null", std::string(1, '\0'), 0},
      {"colon", ":", 58},
      {"return", "\n", QBnonumber},
      {"empty", "", QBnonumber},
  };
  for (const ConstantCase& c : cases) {
    QBScriptPoint sp(nullptr, nullptr, c.word);
    QBTokenClass token_class;
    ASSERT_EQ(sp.next(token_class), QBScanResult::kOk);
    std::unique_ptr<QBExpression> node;
    ASSERT_EQ(sp.lookupConstant(node), QBScanResult::kOk) << c.word;
    auto literal = dynamic_cast<QBLiteral*>(node.get());
    ASSERT_NE(literal, nullptr) << c.word;
    EXPECT_EQ(text_of(literal->getText()), c.text) << c.word;
    EXPECT_EQ(literal->getNumber(), c.number) << c.word;
  }
  // A word that is no constant, a quoted string and a number are all reported as not found, which
  // is different from an error.
  for (const char* word : {"hello", "\"pi\"", "3"}) {
    QBScriptPoint sp(nullptr, nullptr, word);
    QBTokenClass token_class;
    ASSERT_EQ(sp.next(token_class), QBScanResult::kOk);
    std::unique_ptr<QBExpression> node(new QBExpression);  // must be reset
    EXPECT_EQ(sp.lookupConstant(node), QBScanResult::kNotFound) << word;
    EXPECT_EQ(node, nullptr) << word;
  }
}

TEST_F(ExpressionTest, LiteralsReferTheirTextWhenEvaluated) {
  // The numbers added to this pointer below are offsets: 42 starts at 0, quoted at 4 (after its
  // quote mark) and true at 12.
  const char* script = "42 \"quoted\" true";
  QBExecPoint ep;
  ep.copyString("old", 3);

  QBLiteral number(QBString(script, 2), 42);
  ASSERT_EQ(number.eval(ep), QBEvalStatus::kOk);
  EXPECT_EQ(ep.kind, QB_VALUE_BOTH);
  // Compares addresses, not characters: evaluation hands out the script's own text without copying
  // it, so that text must outlive the value.
  EXPECT_EQ(ep.text, script);
  EXPECT_EQ(ep.length, 2u);
  EXPECT_EQ(ep.number, 42);

  // With QBnonumber as its number the literal yields a string only, where the one above yields
  // both.
  QBLiteral word(QBString(script + 12, 4), QBnonumber);
  ASSERT_EQ(word.eval(ep), QBEvalStatus::kOk);
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  EXPECT_EQ(ep.text, script + 12);

  QBConstantRef quoted(QBString(script + 4, 6));
  ASSERT_EQ(quoted.eval(ep), QBEvalStatus::kOk);
  EXPECT_EQ(ep.kind, QB_VALUE_STRING);
  EXPECT_EQ(ep.text, script + 4);
  EXPECT_EQ(ep.length, 6u);
}

TEST_F(ExpressionTest, PlainNodeParsesButNeverEvaluates) {
  // Two tokens are read so that x is current. The node then takes its position from the token
  // before it, "put", in column 1.
  QBScriptPoint sp(nullptr, nullptr, "put x");
  QBTokenClass token_class;
  ASSERT_EQ(sp.next(token_class), QBScanResult::kOk);
  ASSERT_EQ(sp.next(token_class), QBScanResult::kOk);
  QBExpression node;
  EXPECT_EQ(node.getRank(), QB_RANK_OPERAND);
  EXPECT_EQ(node.parse(sp, false), QBParseResult::kOk);
  EXPECT_EQ(node.getLine(), 1);
  EXPECT_EQ(node.getColumn(), 1);
  QBExecPoint ep;
  EXPECT_EQ(node.eval(ep), QBEvalStatus::kError);
  EXPECT_EQ(node.getVariable(), nullptr);
}

// Value comparison.

struct Side {
  const char* text;  // null: a number only
  // Used only when text is null; rows with a text put 0 here and it is ignored.
  double number;
};

// A value that is a number only, as arithmetic leaves it.
class NumberNode : public QBExpression {
 public:
  explicit NumberNode(double number) : number_(number) {}
  QBEvalStatus eval(QBExecPoint& ep) override {
    ep.clear();
    ep.number = number_;
    ep.kind = QB_VALUE_NUMBER;
    return QBEvalStatus::kOk;
  }

 private:
  double number_;
};

class CompareTest : public ExpressionTest {
 protected:
  // A text side is always a quoted constant, even for "10", so the comparison itself has to find
  // out whether the characters form a number. The operator that receives the node owns it.
  static QBExpression* make(const Side& side) {
    if (side.text == nullptr) return new NumberNode(side.number);
    QBString text = QBString::fromCString(side.text);
    return new QBConstantRef(text);
  }
  // The comparison's sign: -1, 0 or 1; 2 when it failed.
  int compare(const Side& left, const Side& right, bool case_sensitive = false) {
    QBOperator node;
    node.setLeft(make(left));
    node.setRight(make(right));
    QBExecPoint ep;
    QBScratchPoint scratch;
    ep.caseSensitive = case_sensitive;
    int16_t result = 99;
    if (!node.compareValues(ep, scratch, result)) return 2;
    // Only the sign of the result counts, so its size is reduced to 1 before it is compared with
    // the tables.
    return result < 0 ? -1 : result > 0 ? 1 : 0;
  }
};

TEST_F(CompareTest, NumbersWhenBothSidesAreNumbers) {
  // As text "10" would sort before "9"; as numbers it is greater. Spaces, signs, exponents and hex
  // are accepted. Differences of about 1e-16 count as equal and 1e-14 does not. 1e999 and 2e999
  // both overflow to infinity and must be equal, although infinity minus infinity is not a number
  // and a plain subtraction could not show that.
  struct CompareCase {
    Side left, right;
    int sign;
  } cases[] = {
      {{"10", 0}, {"9", 0}, 1},
      {{"9", 0}, {"10", 0}, -1},
      {{" 5", 0}, {"5.0 ", 0}, 0},
      {{"+.5", 0}, {"0.5", 0}, 0},
      {{"-1e2", 0}, {"-100", 0}, 0},
      {{"0x10", 0}, {"16", 0}, 0},
      {{nullptr, 1.0000000000000002}, {nullptr, 1}, 0},
      {{nullptr, 1.00000000000001}, {nullptr, 1}, 1},
      {{nullptr, 1e-16}, {nullptr, 0}, 0},
      {{nullptr, 1e-14}, {nullptr, 0}, 1},
      {{nullptr, 3}, {"3", 0}, 0},
      {{"1e999", 0}, {"2e999", 0}, 0},
      {{"-1e999", 0}, {"1e999", 0}, -1},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(compare(c.left, c.right), c.sign)
        << (c.left.text ? c.left.text : "#") << " vs " << (c.right.text ? c.right.text : "#");
  }
}

TEST_F(CompareTest, TextsOtherwise) {
  // One side that is not a number makes both sides text. The number 2 becomes "2", which sorts
  // after "10x" because "2" is greater than "1". An empty text is not a number either, so it is
  // less than "0" and not equal to 0. In the last row, bytes C9 and E9 are a case pair above ASCII
  // and must match too.
  struct CompareCase {
    Side left, right;
    bool caseSensitive;
    int sign;
  } cases[] = {
      {{"a10", 0}, {"a9", 0}, false, -1},
      {{"ABC", 0}, {"abc", 0}, false, 0},
      {{"ABC", 0}, {"abc", 0}, true, -1},
      {{"abc", 0}, {"abcd", 0}, false, -1},
      {{"abcd", 0}, {"ABC", 0}, false, 1},
      {{"", 0}, {"0", 0}, false, -1},
      {{"", 0}, {"", 0}, false, 0},
      {{"5x", 0}, {"5", 0}, false, 1},
      {{"x", 0}, {nullptr, 5}, false, 1},
      {{nullptr, 12}, {"12a", 0}, false, -1},
      {{nullptr, 1.5}, {"1.5x", 0}, false, -1},
      {{nullptr, 2}, {"10x", 0}, false, 1},
      {{"\xC9t\xC9", 0}, {"\xE9T\xE9", 0}, false, 0},
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(compare(c.left, c.right, c.caseSensitive), c.sign)
        << (c.left.text ? c.left.text : "#") << " vs " << (c.right.text ? c.right.text : "#");
  }
}

TEST_F(CompareTest, CaseSensitiveTextsCompareEveryByte) {
  // The explicit length of 3 keeps the zero byte inside the text. A comparison that stopped at it
  // would call the two equal; the last bytes must decide.
  static const char left[] = "a\0b";
  static const char right[] = "a\0c";
  QBOperator node;
  node.setLeft(new QBConstantRef(QBString(left, 3)));
  node.setRight(new QBConstantRef(QBString(right, 3)));
  QBExecPoint ep;
  QBScratchPoint scratch;
  ep.caseSensitive = true;
  int16_t result = 0;
  ASSERT_EQ(node.compareValues(ep, scratch, result), 1);
  EXPECT_LT(result, 0);
}

// Replaces a variable's text, as a handler call with side effects may, and yields
// the old text.
class Overwriter : public QBExpression {
 public:
  explicit Overwriter(QBVariable& variable) : variable_(variable) {}
  QBEvalStatus eval(QBExecPoint& ep) override {
    variable_.clear(true);
    // Longer than the old text, so a left operand that still pointed at the variable's storage
    // could not be relied on to read "abc".
    variable_.setString(QBString::fromCString("a much longer text than the one before"));
    ep.clear();
    // A string literal of its own, not the variable's storage, so the change above cannot affect
    // it.
    ep.text = "abc";
    ep.length = 3;
    ep.kind = QB_VALUE_STRING;
    return QBEvalStatus::kOk;
  }

 private:
  QBVariable& variable_;
};

TEST_F(CompareTest, TheLeftValueSurvivesTheRightOperand) {
  // The left operand reads "abc"; then the right one replaces the variable's text and also yields
  // "abc". The result is 0 only if the left value was kept apart from the variable before the
  // right operand ran.
  QBVariable variable("v"_qb);
  ASSERT_TRUE(variable.setString("abc"_qb));
  QBVarLocation where;
  where.variable = &variable;
  QBOperator node;
  node.setLeft(new QBVarRef(where));
  node.setRight(new Overwriter(variable));
  QBExecPoint ep;
  QBScratchPoint scratch;
  int16_t result = 99;
  ASSERT_EQ(node.compareValues(ep, scratch, result), 1);
  EXPECT_EQ(result, 0);
}

TEST_F(CompareTest, FailedOperandsAreErrors198And199) {
  QBScriptPoint sp(nullptr, nullptr, "a = b");
  QBTokenClass token_class;
  sp.next(token_class);
  sp.next(token_class);
  {
    QBOperator node;
    node.parse(sp, false);
    // A plain node always fails to evaluate, which makes it a simple failing operand: 198 when it
    // is on the left, 199 on the right.
    node.setLeft(new QBExpression);
    node.setRight(new QBConstantRef("x"_qb));
    QBExecPoint ep;
    QBScratchPoint scratch;
    int16_t result;
    EXPECT_EQ(node.compareValues(ep, scratch, result), 0);
    EXPECT_EQ(first_error(QBexecerrors), "198,1,1");
  }
  QBexecerrors.clear();
  {
    QBOperator node;
    node.setLeft(new QBConstantRef("x"_qb));
    node.setRight(new QBExpression);
    QBExecPoint ep;
    QBScratchPoint scratch;
    int16_t result;
    EXPECT_EQ(node.compareValues(ep, scratch, result), 0);
    EXPECT_EQ(first_error(QBexecerrors), "199,0,0");
  }
}

}  // namespace
