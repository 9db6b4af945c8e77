/*
 * Checks what happens to a compiled handler from the moment a call is set up until it is removed:
 * binding of parameters, frames of nested calls, name lookup, declarations made while running and
 * the errors each step reports. The fixture compiles a script and hands out a handler; a test then
 * builds actual parameters with Params and either installs a frame through QBHandlerActivation,
 * inspecting its slots, or lets exec run the whole call. A frame lives as long as its activation
 * object, so the inner blocks in the tests mark where calls end. Errors are read from global lists
 * as lines of code, line, column and an optional text. These lists, the global variables and
 * QBresult are shared state that the fixture resets around each test.
 */
#include "core/script/handler.h"

#include <gtest/gtest.h>

#include <string>

#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/functioncall.h"
#include "core/script/handlercall.h"
#include "core/script/handlerlist.h"
#include "core/script/literal.h"
#include "core/script/statement.h"
#include "core/base/memory.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "support/values.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }
// A null text is replaced by "", which is right only while length is 0, because length characters
// are read from whichever pointer is used.
std::string value_text(const QBExecPoint& ep) { return std::string(ep.text != nullptr ? ep.text : "", ep.length); }

// An expression standing for a variable, as a variable reference does.
class VariableNode : public QBExpression {
 public:
  explicit VariableNode(QBVariable* variable) : variable_(variable) {}
  QBEvalStatus eval(QBExecPoint& ep) override {
    variable_->fetch(ep, false);
    return QBEvalStatus::kOk;
  }
  QBVariable* getVariable() override { return variable_; }
  // Params::variable copies this answer into variableRef, which marks the parameter as one that
  // can be bound by reference.
  bool namesVariable() const override { return true; }

 private:
  // Not owned: the variable belongs to the test and has to outlive the node.
  QBVariable* variable_;
};

// An expression that fails, as a bad operand does.
class FailingNode : public QBExpression {
 public:
  // Adds no error of its own, so the 379 that tests find in the list comes from the code that
  // evaluates the parameter.
  QBEvalStatus eval(QBExecPoint&) override { return QBEvalStatus::kError; }
};

// A list of actual parameters built by hand; owns them.
class Params {
 public:
  // Frees the whole chain together with the expressions it holds. Tests declare Params ahead of
  // the activation that uses it, so the list is still there when the call ends.
  ~Params() { QBParameter::deleteList(first_); }
  // Each adder returns the object itself, so one chained statement lists the parameters in call
  // order.
  Params& text(const char* value) {
    QBParameter* p = add();
    p->setText(str(value));
    return *this;
  }
  Params& number(double value) {
    add()->setNumber(value);
    return *this;
  }
  Params& variable(QBVariable* v) {
    QBParameter* p = add();
    // The parameter owns the node from here on, but not the variable the node points to.
    p->expression.reset(new VariableNode(v));
    p->variableRef = p->expression->namesVariable();  // as parsing notes it
    return *this;
  }
  // Takes ownership of node. Unlike variable(), it leaves variableRef at its default.
  Params& expression(QBExpression* node) {
    add()->expression.reset(node);
    return *this;
  }
  Params& failing() {
    add()->expression.reset(new FailingNode);
    return *this;
  }
  // Null when nothing was added, which is a call without parameters. Ownership stays with this
  // object.
  QBParameter* list() const { return first_; }

 private:
  // Appends at the tail: the first parameter sets both pointers, later ones are linked behind
  // last_, so slot 0 belongs to the first adder called.
  QBParameter* add() {
    QBParameter* p = new QBParameter;
    if (last_ == nullptr) {
      first_ = p;
    } else {
      last_->next = p;
    }
    last_ = p;
    return p;
  }
  QBParameter* first_ = nullptr;
  QBParameter* last_ = nullptr;
};

std::string slot_text(const QBHandler& h, uint16_t index, bool parameter) {
  QBVariable* v = h.getSlot(index, parameter);
  if (v == nullptr) return "<none>";
  QBExecPoint ep;
  v->fetch(ep, false);
  // A fetched number may have no text yet; converting it lets a stored 1 be compared with "1".
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return value_text(ep);
}

class HandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QBparseerrors.clear();
    QBexecerrors.clear();
    // Installing a call resets the variable behind this pointer, so it has to be set before a test
    // activates or executes a handler.
    QBresult = &result_;
  }
  void TearDown() override {
    while (QBglobals != nullptr) {
      // The successor is read before the delete, as the link is part of the variable being freed.
      QBVariable* next = QBglobals->getNext();
      delete QBglobals;
      QBglobals = next;
    }
    // result_ goes away with the fixture, so the global pointer must not be left aimed at it.
    QBresult = nullptr;
    QBexecerrors.clear();
    QBparseerrors.clear();
  }

  // Compiles the script and returns its first handler of the kind.
  QBHandler* compile(const char* script, uint16_t kind = QB_HANDLER_MESSAGE) {
    script_ = script;
    // A null return means either a parse error, whose text is then in QBparseerrors, or a script
    // without a handler of this kind.
    if (list_.parse(nullptr, script_.c_str()) != QBParseResult::kOk) return nullptr;
    return list_.getHandlers(kind);
  }
  std::string execErrors() { return text_of(QBexecerrors.getText()); }

  QBVariable result_{str("result")};
  // Members are destroyed in reverse order, so the text outlives the list_ compiled from it.
  std::string script_;
  QBHandlerlist list_;
  QBExecPoint ep_;
};

TEST_F(HandlerTest, ParametersBindByValueAndByReference) {
  QBHandler* h = compile("\n\non test a, @b\nend test\n");
  ASSERT_NE(h, nullptr) << text_of(QBparseerrors.getText());
  QBVariable v(str("v"));
  ASSERT_TRUE(v.setString(str("old")));
  Params params;
  params.number(1).variable(&v);
  {
    // The activation evaluates and binds the parameters in its constructor and removes the frame
    // at the closing brace; installed() tells whether the binding succeeded.
    QBHandlerActivation call(*h, ep_, params.list());
    ASSERT_TRUE(call.installed()) << execErrors();
    EXPECT_TRUE(h->isRunning());
    EXPECT_EQ(slot_text(*h, 0, true), "1");
    // The reference is the caller's variable itself: a store through b changes v.
    ASSERT_EQ(h->getSlot(1, true), &v);
    h->getSlot(1, true)->setNumber(5);
  }
  EXPECT_FALSE(h->isRunning());
  // v held the string "old" before the call. Its kind and value are now those stored through b,
  // and they stay after the frame is gone.
  EXPECT_EQ(v.getKind(), QB_VALUE_NUMBER);
  EXPECT_EQ(v.getValue().number, 5);
  // Without a running call there are no slots, so even a valid index gives null.
  EXPECT_EQ(h->getSlot(0, true), nullptr);

  // A value where a reference is wanted: error 241 on the line above the header.
  Params literal;
  literal.number(1).number(2);
  QBHandlerActivation refused(*h, ep_, literal.list());
  EXPECT_FALSE(refused.installed());
  EXPECT_FALSE(h->isRunning());
  EXPECT_EQ(execErrors(), "241,2,1,test");
}

TEST_F(HandlerTest, MissingReferenceArgumentAndFailingParameterAreRefused) {
  QBHandler* h = compile("on test a, @b\nend test\n");
  ASSERT_NE(h, nullptr);
  {
    Params one;
    // One actual for two formals: a is bound to "x", but nothing is left for @b. A by-value formal
    // may go without an actual, a reference may not.
    one.text("x");
    QBHandlerActivation call(*h, ep_, one.list());
    EXPECT_FALSE(call.installed());
  }
  EXPECT_EQ(execErrors(), "241,0,1,test");
  QBexecerrors.clear();
  {
    Params bad;
    bad.failing();
    QBHandlerActivation call(*h, ep_, bad.list());
    EXPECT_FALSE(call.installed());
  }
  EXPECT_EQ(execErrors(), "379,0,0\n241,0,1,test");
}

TEST_F(HandlerTest, SurplusAndMissingParameters) {
  QBHandler* h = compile("function f a, b\nend f\n", QB_HANDLER_FUNCTION);
  ASSERT_NE(h, nullptr);
  {
    Params many;
    many.text("one").text("two").text("three");
    QBHandlerActivation call(*h, ep_, many.list());
    ASSERT_TRUE(call.installed());
    // The count is that of the actual parameters, not of the two formals. The third one gets slot
    // 2, behind the formals.
    EXPECT_EQ(h->getParamCount(), 3);
    EXPECT_EQ(slot_text(*h, 2, true), "three");
    // A surplus slot has no formal to take its name from and is called " param", with a leading
    // space.
    EXPECT_EQ(text_of(h->getSlot(2, true)->getName()), " param");
    // getParam counts from 1 while slots count from 0, so parameter 3 is slot 2. Number 0 stands
    // for the handler's name.
    ASSERT_EQ(h->getParam(3, ep_), QBEvalStatus::kOk);
    EXPECT_EQ(value_text(ep_), "three");
    ASSERT_EQ(h->getParam(0, ep_), QBEvalStatus::kOk);
    EXPECT_EQ(value_text(ep_), "f");
    EXPECT_EQ(ep_.kind, QB_VALUE_STRING);
    // Neither an actual nor a formal has this number, so the result is an error, 242, and not an
    // empty value.
    EXPECT_EQ(h->getParam(99, ep_), QBEvalStatus::kError);
    EXPECT_EQ(execErrors(), "242,0,0");
  }
  {
    Params few;
    few.text("one");
    QBHandlerActivation call(*h, ep_, few.list());
    ASSERT_TRUE(call.installed());
    // Only one actual was given, yet b keeps its slot with an empty value. That is why getParam(2)
    // below succeeds although 2 is above the count.
    EXPECT_EQ(h->getParamCount(), 1);
    EXPECT_EQ(slot_text(*h, 1, true), "");
    EXPECT_EQ(text_of(h->getSlot(1, true)->getName()), "b");
    ASSERT_EQ(h->getParam(2, ep_), QBEvalStatus::kOk);
    EXPECT_EQ(value_text(ep_), "");
  }
}

TEST_F(HandlerTest, GetpropWithoutKeySkipsTheKeyForBinding) {
  ASSERT_NE(compile("getprop colour extra\nend colour\ngetprop size[which]\nend size\n",
                    QB_HANDLER_GETPROP),
            nullptr);
  QBHandler* h = nullptr;
  ASSERT_TRUE(list_.findHandler(QB_HANDLER_GETPROP, str("colour"), h));
  Params params;
  // For a getprop call the first actual is the property name and the rest follow it. Both handlers
  // below get this same list.
  params.text("colour").text("red");
  {
    QBHandlerActivation call(*h, ep_, params.list());
    ASSERT_TRUE(call.installed());
    // colour declares no key in brackets, so "colour" is passed over and "red" lands in slot 0 for
    // extra. The count still includes the skipped parameter.
    EXPECT_EQ(h->getParamCount(), 2);
    EXPECT_EQ(slot_text(*h, 0, true), "red");
  }
  ASSERT_TRUE(list_.findHandler(QB_HANDLER_GETPROP, str("size"), h));
  QBHandlerActivation call(*h, ep_, params.list());
  ASSERT_TRUE(call.installed());
  // size declares [which], a formal that takes the key, so nothing is skipped: "colour" goes to
  // slot 0 and "red" becomes a surplus parameter in slot 1.
  EXPECT_EQ(slot_text(*h, 0, true), "colour");
  EXPECT_EQ(slot_text(*h, 1, true), "red");
}

TEST_F(HandlerTest, RecursiveCallsKeepTheirOwnFrames) {
  QBHandler* h = compile("function fact n\nend fact\n", QB_HANDLER_FUNCTION);
  ASSERT_NE(h, nullptr);
  QBVarLocation local;
  // Declared while no call runs, the local belongs to the handler itself, and each later call
  // starts with its own copy set to "0".
  ASSERT_EQ(h->declareLocal(str("acc"), str("0"), local), 1);
  Params outer_params;
  outer_params.number(3);
  QBHandlerActivation outer(*h, ep_, outer_params.list());
  ASSERT_TRUE(outer.installed());
  h->getSlot(0, false)->setNumber(30);
  {
    Params inner_params;
    inner_params.number(2);
    // Both activations use the same handler object. getSlot answers for the innermost call, so the
    // outer frame is out of reach until this one is destroyed.
    QBHandlerActivation inner(*h, ep_, inner_params.list());
    ASSERT_TRUE(inner.installed());
    EXPECT_EQ(slot_text(*h, 0, true), "2");
    EXPECT_EQ(slot_text(*h, 0, false), "0");
    // Written to see whether it leaks outwards: after the inner call the outer local must still
    // read 30, not 20.
    h->getSlot(0, false)->setNumber(20);
  }
  EXPECT_EQ(slot_text(*h, 0, true), "3");
  EXPECT_EQ(slot_text(*h, 0, false), "30");
}

// Calls at a depth that ran before reuse its variables: each starts as a first call
// would, whatever the one before left in them.
TEST_F(HandlerTest, ACallStartsAfreshWhereTheCallBeforeRan) {
  QBHandler* h = compile("on test a, b\nend test\n");
  ASSERT_NE(h, nullptr);
  QBVarLocation local;
  ASSERT_EQ(h->declareLocal(str("acc"), str("5"), local), 1);
  {
    Params first;
    // Three actuals for two formals, so this call also has a slot 2 that the calls without
    // parameters below must not see.
    first.text("one").number(2).text("surplus");
    QBHandlerActivation call(*h, ep_, first.list());
    ASSERT_TRUE(call.installed());
    EXPECT_EQ(slot_text(*h, 2, true), "surplus");
    // The local becomes an array with an element, the first parameter a long text.
    QBExecPoint value;
    ASSERT_TRUE(value.copyString("x", 1));
    // Storing under the key "k" turns the local into an array, which the next call must find as
    // the plain value "5" again.
    ASSERT_TRUE(h->getSlot(0, false)->store(value, str("k"), true, false));
    const std::string longText(40000, 'y');
    ASSERT_TRUE(h->getSlot(0, true)->setString(QBString(longText.data(), 40000)));
  }
  // The first round follows a call with an array, a long text and a surplus slot. The second
  // follows one that left 9 in slot 1, and b must be undefined again.
  for (int again = 0; again < 2; ++again) {
    QBHandlerActivation call(*h, ep_, nullptr);
    ASSERT_TRUE(call.installed());
    EXPECT_EQ(h->getParamCount(), 0u);
    ASSERT_NE(h->getSlot(0, true), nullptr);
    EXPECT_EQ(h->getSlot(0, true)->getKind(), QB_VALUE_UNDEFINED);
    EXPECT_EQ(h->getSlot(1, true)->getKind(), QB_VALUE_UNDEFINED);
    // This call has no surplus parameter, so the index is invalid even though the earlier call
    // used it.
    EXPECT_EQ(h->getSlot(2, true), nullptr);
    EXPECT_FALSE(h->getSlot(0, false)->isArray());
    EXPECT_FALSE(h->getSlot(0, false)->hasTable());
    EXPECT_EQ(slot_text(*h, 0, false), "5");
    h->getSlot(1, true)->setNumber(9);
  }
  EXPECT_FALSE(h->isRunning());
  EXPECT_EQ(h->getSlot(0, true), nullptr);
  EXPECT_EQ(h->getSlot(0, false), nullptr);
}

TEST_F(HandlerTest, DeclarationsWhileRunningLastForTheCallOnly) {
  QBHandler* h = compile("on test\nend test\n");
  ASSERT_NE(h, nullptr);
  {
    QBHandlerActivation call(*h, ep_, nullptr);
    ASSERT_TRUE(call.installed());
    // As a do text declares them: the texts are gone before the call ends.
    std::string name = "x";
    std::string value = "1";
    QBVarLocation found;
    ASSERT_EQ(h->declareLocal(str(name.c_str()), str(value.c_str()), found), 1);
    ASSERT_EQ(h->newConstant(str("k"), str("7")), 1);
    // The replacements are as long as the old texts and overwrite them. A handler that only
    // pointed at these strings would now show "?" instead of "1" and would not find x.
    name = "?";
    value = "?";
    EXPECT_EQ(found.handler, h);
    EXPECT_EQ(slot_text(*h, found.index, false), "1");
    QBVarLocation again;
    // Lookup ignores case: "X" finds the local declared as "x" and gives the same slot index.
    ASSERT_EQ(h->lookupVar(str("X"), again), QBLookupResult::kFound);
    EXPECT_EQ(again.index, found.index);
    QBString k;
    EXPECT_EQ(h->lookupConstant(str("k"), k), QBLookupResult::kFound);
    EXPECT_EQ(text_of(k), "7");
  }
  // Both declarations were made during the call and go with its frame, so the handler is back to
  // what was compiled.
  EXPECT_EQ(h->getLocalsCount(), 0);
  EXPECT_EQ(h->getConstantsCount(), 0);
  QBVarLocation gone;
  EXPECT_EQ(h->lookupVar(str("x"), gone), QBLookupResult::kAbsent);
}

TEST_F(HandlerTest, LookupOrderAndDollarGlobals) {
  QBHandler* h = compile("local shared = script\non test shared, @other\nend test\n");
  ASSERT_NE(h, nullptr);
  QBVarLocation found;
  // A parameter shadows the script local of the same name, without its "@".
  ASSERT_EQ(h->lookupVar(str("shared"), found), QBLookupResult::kFound);
  EXPECT_TRUE(found.parameter);
  EXPECT_EQ(found.index, 0);
  // The formal is written "@other", but lookup compares without the "@" and without regard to
  // case.
  ASSERT_EQ(h->lookupVar(str("OTHER"), found), QBLookupResult::kFound);
  EXPECT_EQ(found.index, 1);
  // At this level a local may take a parameter's name and is then found ahead of it. The local
  // statement in a script refuses the same thing with error 219.
  ASSERT_EQ(h->declareLocal(str("shared"), QBString(), found), 1);
  ASSERT_EQ(h->lookupVar(str("shared"), found), QBLookupResult::kFound);
  EXPECT_FALSE(found.parameter);
  ASSERT_EQ(h->newGlobal(str("g")), 1);
  // "G" is the same global as "g", so the call succeeds without a second entry and the count stays
  // 1.
  ASSERT_EQ(h->newGlobal(str("G")), 1);
  EXPECT_EQ(h->getGlobalsCount(), 1);
  ASSERT_EQ(h->lookupVar(str("g"), found), QBLookupResult::kFound);
  EXPECT_EQ(found.variable, QBHandlerlist::findGlobal(str("g")));
  // "$" names always resolve, to a global made on first use.
  ASSERT_EQ(h->lookupVar(str("$HOME_X"), found), QBLookupResult::kFound);
  // The new global is put at the head of the chain and keeps the spelling it was looked up with.
  EXPECT_EQ(found.variable, QBglobals);
  EXPECT_EQ(text_of(QBglobals->getName()), "$HOME_X");
  EXPECT_EQ(h->lookupVar(str("nothing"), found), QBLookupResult::kAbsent);

  ASSERT_TRUE(h->getVarNames(ep_, true));
  // One line for each group: the parameters with their "@", then the handler's local and the
  // script's local, both called shared, then the declared global. $HOME_X was only looked up, not
  // declared, and is not listed.
  EXPECT_EQ(value_text(ep_), "shared,@other\nshared\nshared\ng");
}

TEST_F(HandlerTest, LocalsStartWithTheirInitialValues) {
  QBHandler* h = compile("on test\nend test\n");
  ASSERT_NE(h, nullptr);
  QBVarLocation a, b;
  ASSERT_EQ(h->declareLocal(str("a"), str("5"), a), 1);
  ASSERT_EQ(h->declareLocal(str("b"), QBString(), b), 1);
  // Declaring a local reserves an index only; the variable behind it exists while a call is
  // installed.
  EXPECT_EQ(h->getSlot(a.index, false), nullptr);
  result_.setNumber(9);
  QBHandlerActivation call(*h, ep_, nullptr);
  ASSERT_TRUE(call.installed());
  EXPECT_EQ(slot_text(*h, a.index, false), "5");
  // A local declared with an empty QBString starts undefined.
  EXPECT_EQ(h->getSlot(b.index, false)->getKind(), QB_VALUE_UNDEFINED);
  // Installing the frame is enough to clear the 9 left in the result; no statement has to run.
  EXPECT_EQ(result_.getKind(), QB_VALUE_UNDEFINED);
}

TEST_F(HandlerTest, ExecOfAnEmptyHandlerIsDone) {
  QBHandler* h = compile("on test a\nend test\n");
  ASSERT_NE(h, nullptr);
  Params params;
  params.text("1");
  result_.setNumber(1);
  // exec does everything in one step: it installs the frame, runs the body and removes the frame,
  // so the handler is idle again on return.
  EXPECT_EQ(h->exec(ep_, params.list()), QBExecStatus::kNormal);
  EXPECT_EQ(result_.getKind(), QB_VALUE_UNDEFINED);
  EXPECT_FALSE(h->isRunning());
  QBVariable v(str("v"));
  Params bad;
  // Two actuals for the formals a, @b and @c below: the variable satisfies @b, while @c has
  // nothing to refer to and the call fails before the body runs.
  bad.number(1).variable(&v);
  QBHandlerlist other;
  std::string text = "on other a, @b, @c\nend other\n";
  ASSERT_EQ(other.parse(nullptr, text.c_str()), QBParseResult::kOk);
  EXPECT_EQ(other.getHandlers(QB_HANDLER_MESSAGE)->exec(ep_, bad.list()), QBExecStatus::kError);
  EXPECT_EQ(execErrors(), "241,0,1,other");
}

TEST_F(HandlerTest, DeclarationsInsideHandlers) {
  QBHandler* h = compile("local scriptwide\n"
                         "on test p\n"
                         "  local a = 1, b\n"
                         "  constant k = -3\n"
                         "  global g; local c = \"two words\"\n"
                         "end test\n");
  ASSERT_NE(h, nullptr) << text_of(QBparseerrors.getText());
  // a, b and c. The local above the header belongs to the script and is not counted.
  EXPECT_EQ(h->getLocalsCount(), 3);
  EXPECT_EQ(h->getConstantsCount(), 1);
  EXPECT_EQ(h->getGlobalsCount(), 1);
  EXPECT_EQ(h->getEndLine(), 6);
  QBString k;
  ASSERT_EQ(h->lookupConstant(str("K"), k), QBLookupResult::kFound);
  EXPECT_EQ(text_of(k), "-3");
  Params params;
  params.text("x");
  QBHandlerActivation call(*h, ep_, params.list());
  ASSERT_TRUE(call.installed());
  // Slots follow the order of declaration across statements: a is 0, b is 1 and c is 2.
  EXPECT_EQ(slot_text(*h, 0, false), "1");
  EXPECT_EQ(slot_text(*h, 2, false), "two words");
}

// A script whose handler body has a wrong declaration, and the full error list it must leave. Each
// list starts with the statement's own error, followed by 165 and 164 at the same place.
struct BodyErrorCase {
  const char* script;
  const char* errors;
};

class HandlerBodyErrorTest : public HandlerTest, public ::testing::WithParamInterface<BodyErrorCase> {};

TEST_P(HandlerBodyErrorTest, FailsWithTheStatementsErrorThenTheHandlers) {
  const BodyErrorCase& c = GetParam();
  script_ = c.script;
  EXPECT_EQ(list_.parse(nullptr, script_.c_str()), QBParseResult::kFailed) << c.script;
  EXPECT_EQ(text_of(QBparseerrors.getText()), c.errors) << c.script;
}

// The place given can be that of the word before the offending one. In "  global a b" the surplus
// b stands in column 12, but 398 reports column 10, where a begins, and carries b as its text.
INSTANTIATE_TEST_SUITE_P(
    Declarations, HandlerBodyErrorTest,
    ::testing::Values(
        // The handler's lookup reaches the script level, and "$" names always exist.
        BodyErrorCase{"local x\non t\nlocal x\nend t\n", "219,3,1,x\n165,3,1,x\n164,3,1,x"},
        BodyErrorCase{"on t p\nlocal P\nend t\n", "219,2,1,P\n165,2,1,P\n164,2,1,P"},
        BodyErrorCase{"on t\nlocal $x\nend t\n", "219,2,1,$x\n165,2,1,$x\n164,2,1,$x"},
        BodyErrorCase{"on t\nlocal v =\nend t\n", "217,2,7\n165,2,7\n164,2,7"},
        BodyErrorCase{"on t\nconstant c\nend t\n", "57,2,1\n165,2,1\n164,2,1"},
        BodyErrorCase{"on t\n  global a b\nend t\n", "398,2,10,b\n165,2,10,b\n164,2,10,b"}));

TEST_F(HandlerTest, StatusesOfTheStatements) {
  struct Case {
    const char* script;
    QBMessageStatus status;
    // What QBmessagepassed must be afterwards; a pass statement sets it.
    bool passed;
  };
  const Case cases[] = {
      {"on t\nlocal a\nend t\n", QBMessageStatus::kHandled, false},
      {"on t\nexit t\nlocal never\nend t\n", QBMessageStatus::kHandled, false},
      {"on t\npass t\nend t\n", QBMessageStatus::kPassed, true},
      // Outside a loop these have nothing to leave: the handler goes on.
      {"on t\nnext repeat\nexit repeat\npass t\nend t\n", QBMessageStatus::kPassed, true},
  };
  for (const Case& c : cases) {
    QBHandlerlist list;
    std::string text = c.script;
    ASSERT_EQ(list.parse(nullptr, text.c_str()), QBParseResult::kOk) << c.script << text_of(QBparseerrors.getText());
    // Cleared before each run so that a pass in one case cannot answer for the next.
    QBmessagepassed = false;
    // exec returns how the statements ended; qb_message_status turns that into handled or passed.
    // Running off the end and exit both count as handled.
    EXPECT_EQ(qb_message_status(list.getHandlers(QB_HANDLER_MESSAGE)->exec(ep_, nullptr)), c.status) << c.script;
    EXPECT_EQ(QBmessagepassed, c.passed) << c.script;
    EXPECT_FALSE(list.getHandlers(QB_HANDLER_MESSAGE)->isRunning());
  }
  // The fixture does not reset this flag, so the last case's pass would otherwise stay set for
  // later tests.
  QBmessagepassed = false;
}

TEST_F(HandlerTest, PlacesPastTheLargest16BitNumberKeepTheirLineAndColumn) {
  // A handler of 70,000 lines fails on its last one, at a column past 70,000.
  const std::string script =
      "on t\n" + std::string(70000, '\n') + "put" + std::string(70000, ' ') + "1 + \"a\"\nend t\n";
  QBHandler* h = compile(script.c_str());
  ASSERT_NE(h, nullptr) << text_of(QBparseerrors.getText());
  EXPECT_EQ(h->getEndLine(), 70003u);
  EXPECT_EQ(h->exec(ep_, nullptr), QBExecStatus::kError);
  // rfind with position 0 matches at the very start only, so this checks the first entry and
  // leaves the rest open. Column 70004 is where the 1 stands: three letters and 70,000 spaces come
  // before it.
  EXPECT_EQ(execErrors().rfind("618,70002,70004,a", 0), 0u) << execErrors();
  uint32_t line = 0;
  uint32_t column = 0;
  QBexecerrors.getLocation(line, column);
  EXPECT_EQ(line, 70002u);
  EXPECT_EQ(column, 70004u);
}

TEST_F(HandlerTest, AFailedStatementEndsTheCallAndRemovesTheFrame) {
  QBHandler* h = compile("on t a\nthrow \"oops\"\npass t\nend t\n");
  ASSERT_NE(h, nullptr) << text_of(QBparseerrors.getText());
  Params params;
  params.text("1");
  QBmessagepassed = false;
  // throw stops the body at its second line, so the pass behind it is not reached and the flag
  // stays false.
  EXPECT_EQ(h->exec(ep_, params.list()), QBExecStatus::kError);
  EXPECT_FALSE(QBmessagepassed);
  EXPECT_FALSE(h->isRunning());
  EXPECT_EQ(h->getSlot(0, true), nullptr);
}

TEST_F(HandlerTest, DoTextDeclaresForTheRunningCallOnly) {
  QBHandler* h = compile("on t\nend t\n");
  ASSERT_NE(h, nullptr);
  {
    QBHandlerActivation call(*h, ep_, nullptr);
    ASSERT_TRUE(call.installed());
    QBExecPoint text;
    // The handler and its list give the text its scope: names resolve as in the running call, and
    // declarations go into its frame.
    text.handler = h;
    text.handlerList = &list_;
    ASSERT_TRUE(text.copyString("local y = 2\n\nlocal z", 20));
    // 7 and 3 are the line and column of the calling statement. They do not affect how the text
    // runs, only where its errors are placed. The empty line between the two declarations is
    // skipped.
    ASSERT_TRUE(QBHandler::doScript(text, 7, 3)) << execErrors();
    QBVarLocation found;
    ASSERT_EQ(h->lookupVar(str("y"), found), QBLookupResult::kFound);
    EXPECT_EQ(slot_text(*h, found.index, false), "2");
    ASSERT_EQ(h->lookupVar(str("z"), found), QBLookupResult::kFound);

    // Errors carry the calling statement's position and the text.
    ASSERT_TRUE(text.copyString("then", 4));
    EXPECT_FALSE(QBHandler::doScript(text, 7, 3));
    EXPECT_EQ(execErrors(), "167,7,3,then");
    QBexecerrors.clear();
    ASSERT_TRUE(text.copyString("5", 1));
    EXPECT_FALSE(QBHandler::doScript(text, 7, 3));
    EXPECT_EQ(execErrors(), "166,7,3,5");
    QBexecerrors.clear();
    // y was declared by the first text and still exists in this call, so declaring it again is an
    // error.
    ASSERT_TRUE(text.copyString("local y", 7));
    EXPECT_FALSE(QBHandler::doScript(text, 7, 3));
    EXPECT_EQ(execErrors(), "161,7,3,local y");
    QBexecerrors.clear();
    QBparseerrors.clear();
    // This text compiles; it fails only when the throw runs, and doScript reports that with false
    // as well.
    ASSERT_TRUE(text.copyString("throw \"x\"", 9));
    EXPECT_FALSE(QBHandler::doScript(text, 7, 3));
    QBexecerrors.clear();
  }
  QBVarLocation gone;
  EXPECT_EQ(h->lookupVar(str("y"), gone), QBLookupResult::kAbsent);
  EXPECT_EQ(h->getLocalsCount(), 0);
}

TEST_F(HandlerTest, ValueEvaluatesOneWholeExpressionInTheHandlersScope) {
  QBHandler* h = compile("on t p\nend t\n");
  ASSERT_NE(h, nullptr);
  Params params;
  params.text("given");
  QBHandlerActivation call(*h, ep_, params.list());
  ASSERT_TRUE(call.installed());
  QBExecPoint ep;
  // eval takes its source from the exec point and leaves the result in the same place: the name
  // "p" is replaced by the parameter's value "given".
  ASSERT_TRUE(ep.copyString("p", 1));
  ASSERT_EQ(h->eval(ep), QBEvalStatus::kOk);
  EXPECT_EQ(value_text(ep), "given");
  ASSERT_TRUE(ep.copyString("\"quoted\"", 8));
  ASSERT_EQ(h->eval(ep), QBEvalStatus::kOk);
  EXPECT_EQ(value_text(ep), "quoted");
  // The result has to lie in the exec point's own buffer, as it was taken from an expression that
  // only existed during eval.
  EXPECT_TRUE(ep.textInBuffer());
  // Two literals side by side are not one expression; the rest after "a" makes the whole
  // evaluation fail.
  ASSERT_TRUE(ep.copyString("\"a\" \"b\"", 7));
  EXPECT_EQ(h->eval(ep), QBEvalStatus::kError);
  QBparseerrors.clear();
}

TEST_F(HandlerTest, ExternalLibraryVariableAccess) {
  QBHandler* h = compile("on t p\nend t\n");
  ASSERT_NE(h, nullptr);
  Params params;
  params.number(12);
  QBHandlerActivation call(*h, ep_, params.list());
  ASSERT_TRUE(call.installed());
  QBExecPoint ep;
  ASSERT_TRUE(ep.copyString("P", 1));
  // The exec point carries the name in and the value out, and the return value is 1 for a known
  // name and 0 for an unknown one. The number 12 arrives as text.
  ASSERT_EQ(h->getVarValue(ep), 1);
  EXPECT_EQ(value_text(ep), "12");
  ASSERT_TRUE(ep.copyString("new", 3));
  ASSERT_EQ(h->setVarValue(str("p"), ep), 1);
  EXPECT_EQ(slot_text(*h, 0, true), "new");
  // Setting an unknown name does not create a variable, so the read that follows fails too.
  EXPECT_EQ(h->setVarValue(str("unknown"), ep), 0);
  ASSERT_TRUE(ep.copyString("unknown", 7));
  EXPECT_EQ(h->getVarValue(ep), 0);
}

TEST_F(HandlerTest, RunningOutOfMemoryLeavesTheHandlerAsItWas) {
  QBHandler* h = compile("on t a, b\nend t\n");
  ASSERT_NE(h, nullptr);
  QBVarLocation local;
  ASSERT_EQ(h->declareLocal(str("x"), str("1"), local), 1);
  Params params;
  params.text("1").text("2");
  // The parameters are built beforehand, so the shortage hits only the installation of the call.
  // The count of 1000 covers a whole step until the call with 0 ends the shortage.
  engine_fail_next_allocations(1000);
  {
    QBHandlerActivation call(*h, ep_, params.list());
    EXPECT_FALSE(call.installed());
  }
  engine_fail_next_allocations(0);
  EXPECT_FALSE(h->isRunning());
  EXPECT_EQ(h->getSlot(0, true), nullptr);

  // The same handler and the same parameters work once memory is back, so the refused call left
  // neither half bound.
  QBHandlerActivation call(*h, ep_, params.list());
  ASSERT_TRUE(call.installed());
  engine_fail_next_allocations(1000);
  QBVarLocation more;
  EXPECT_EQ(h->declareLocal(str("y"), str("2"), more), 0);
  EXPECT_EQ(h->newConstant(str("k"), str("3")), 0);
  engine_fail_next_allocations(0);
  // A declaration that fails must not leave a counted entry without a variable behind it: the
  // count stays at the one local declared before, which keeps its value.
  EXPECT_EQ(h->getLocalsCount(), 1);
  EXPECT_EQ(h->getConstantsCount(), 0);
  EXPECT_EQ(slot_text(*h, 0, false), "1");
}

TEST_F(HandlerTest, CompilingWithoutMemoryFailsCleanly) {
  // Only with 1000 failures is the result certain. After one or three the parse may end either
  // way, and the test asks no more than that it comes to an end.
  for (uint32_t failures : {1u, 3u, 1000u}) {
    QBHandlerlist list;
    std::string text = "local s = 1\non t a, @b\n  local x = 2\n  global g\nend t\nfunction f\nend f\n";
    engine_fail_next_allocations(failures);
    const QBParseResult result = list.parse(nullptr, text.c_str());
    engine_fail_next_allocations(0);
    if (failures == 1000) {
      EXPECT_EQ(result, QBParseResult::kFailed);
    }
    QBparseerrors.clear();
    QBexecerrors.clear();
  }
}

TEST_F(HandlerTest, HandlerCallParsesItsParameterList) {
  QBHandler* h = compile("on t x\nend t\n");
  ASSERT_NE(h, nullptr);
  Params actual;
  actual.text("seven");
  // x has a slot only while its handler runs, and the checks below compare the parsed parameter
  // with that slot.
  QBHandlerActivation running(*h, ep_, actual.list());
  ASSERT_TRUE(running.installed());
  {
    std::string text = "(1, x)";
    QBScriptPoint sp(nullptr, &list_, text.c_str());
    // Sets the scope for the names in the list; x is looked up through this handler.
    sp.setHandler(h);
    QBHandlerCall call(str("f"));
    ASSERT_EQ(call.parse(sp, false), QBParseResult::kOk) << text_of(QBparseerrors.getText());
    EXPECT_EQ(text_of(call.getName()), "f");
    QBParameter* first = call.getParameters();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    // The variable is passed as itself, the value as its value.
    EXPECT_EQ(first->next->getVariable(), h->getSlot(0, true));
    QBExecPoint ep;
    // Returns the first parameter that failed to evaluate, so null means that all went well.
    ASSERT_EQ(QBHandlerCall::evalParameters(first, ep), nullptr);
    // The literal 1 is kept as number and text together, while x stays an unevaluated expression
    // so that it can still be bound by reference.
    EXPECT_EQ(first->kind, QB_PARAM_BOTH);
    EXPECT_EQ(text_of(first->text), "1");
    EXPECT_EQ(first->next->kind, QB_PARAM_EXPRESSION);
  }
  {
    std::string text = "()";
    QBScriptPoint sp(nullptr, &list_, text.c_str());
    sp.setHandler(h);
    QBHandlerCall call(str("g"));
    ASSERT_EQ(call.parse(sp, false), QBParseResult::kOk);
    EXPECT_EQ(call.getParameters(), nullptr);
  }
  {
    std::string text = "(1";
    QBScriptPoint sp(nullptr, &list_, text.c_str());
    sp.setHandler(h);
    QBHandlerCall call(str("g"));
    EXPECT_EQ(call.parse(sp, false), QBParseResult::kFailed);
    const std::string errors = text_of(QBparseerrors.getText());
    // Takes the last, outermost entry. With a single entry rfind gives npos, and adding 1 wraps to
    // 0, the start of the text.
    EXPECT_EQ(errors.substr(errors.rfind('\n') + 1, 4), "142,");
  }
}

TEST(ParameterTest, StoredValuesAndCopiesOfBufferText) {
  QBParameter p;
  QBExecPoint ep;
  ASSERT_TRUE(ep.copyString("abc", 3));
  ASSERT_TRUE(ep.textInBuffer());
  ASSERT_TRUE(p.setValue(ep));
  // The exec point's buffer is reused: the parameter holds its own copy.
  ASSERT_TRUE(ep.copyString("xyz", 3));
  QBExecPoint out;
  ASSERT_EQ(p.eval(out), QBEvalStatus::kOk);
  EXPECT_EQ(out.kind, QB_VALUE_STRING);
  EXPECT_EQ(value_text(out), "abc");

  // Text outside the buffer is referenced where it lies.
  static const char kOutside[] = "outside";
  ep.text = kOutside;
  ep.length = 7;
  ep.kind = QB_VALUE_BOTH;
  ep.number = 3;
  ASSERT_TRUE(p.setValue(ep));
  // Compares addresses, not characters: the parameter points at the caller's text, which therefore
  // has to outlive it.
  EXPECT_EQ(p.text.sptr, kOutside);
  ASSERT_EQ(p.eval(out), QBEvalStatus::kOk);
  // The number 3 and the text "outside" do not match, and both come back unchanged, so neither was
  // derived from the other.
  EXPECT_EQ(out.kind, QB_VALUE_BOTH);
  EXPECT_EQ(out.number, 3);

  // ep.text still points at the old text, but the kind decides what is stored, and the parameter
  // now gives a plain number.
  ep.kind = QB_VALUE_NUMBER;
  ep.number = 4.5;
  ASSERT_TRUE(p.setValue(ep));
  ASSERT_EQ(p.eval(out), QBEvalStatus::kOk);
  EXPECT_EQ(out.kind, QB_VALUE_NUMBER);
  EXPECT_EQ(out.number, 4.5);

  // Nothing to evaluate: the exec point stays as it was.
  QBParameter empty;
  out.kind = QB_VALUE_NUMBER;
  out.number = 8;
  ASSERT_EQ(empty.eval(out), QBEvalStatus::kOk);
  EXPECT_EQ(out.number, 8);
  EXPECT_EQ(empty.getVariable(), nullptr);
}

TEST(ParameterTest, HandlerCallEvaluatesValuesButLeavesVariables) {
  // These tests run without the fixture, so the shared error list has to be cleared here and again
  // at the end.
  QBexecerrors.clear();
  QBVariable v(str("v"));
  ASSERT_TRUE(v.setString(str("kept")));
  Params params;
  // The second parameter is an expression that names no variable; evaluation replaces it with its
  // text "t", while v stays a reference.
  params.variable(&v).expression(new QBConstantRef(str("t")));
  QBExecPoint ep;
  ASSERT_EQ(QBHandlerCall::evalParameters(params.list(), ep), nullptr);
  EXPECT_EQ(params.list()->kind, QB_PARAM_EXPRESSION);
  EXPECT_EQ(params.list()->getVariable(), &v);
  EXPECT_EQ(params.list()->next->kind, QB_PARAM_TEXT);
  EXPECT_EQ(text_of(params.list()->next->text), "t");
  Params bad;
  bad.failing();
  // The return value is the failing parameter itself, which tells the caller where evaluation
  // stopped.
  EXPECT_EQ(QBHandlerCall::evalParameters(bad.list(), ep), bad.list());
  EXPECT_EQ(text_of(QBexecerrors.getText()), "379,0,0");
  QBexecerrors.clear();
}

TEST(SavedGlobalTest, RestoresOnEveryWayOut) {
  // Static, so that the lambda can use it without a capture.
  static int global = 1;
  auto leave_early = [](bool early) {
    // Sets global to 2 and puts 1 back in its destructor. The return value is computed before
    // that, hence 2 and 20 for the callers while global reads 1 again.
    QBSavedGlobal<int> saved(global, 2);
    if (early) return global;
    return global * 10;
  };
  EXPECT_EQ(leave_early(true), 2);
  EXPECT_EQ(global, 1);
  EXPECT_EQ(leave_early(false), 20);
  EXPECT_EQ(global, 1);
}

}  // namespace
