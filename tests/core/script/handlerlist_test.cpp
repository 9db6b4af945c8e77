/*
 * Checks how script text becomes a list of handlers plus script-level locals, constants and
 * globals, and how names are looked up in it afterwards. The fixture compiles one text into list_
 * and reads parse errors from the global list; most tests then query the list, while two tables
 * pair faulty scripts with the exact errors expected. Handlers, locals and constants belong to one
 * list, but global variables sit in a chain shared by every list and outlive them. The fixture
 * frees that chain and supplies the variables behind QBmsg and QBeach, which lookup falls back to.
 */
#include "core/script/handlerlist.h"

#include <gtest/gtest.h>

#include <string>

#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/values/variable.h"
#include "support/values.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }

// The engine's named variables and an empty global list, as start-up leaves them.
class HandlerlistTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QBparseerrors.clear();
    QBexecerrors.clear();
    // Lookup returns these variables themselves, so tests can compare a result with the address of
    // msg_ or each_.
    QBmsg = &msg_;
    QBeach = &each_;
  }
  void TearDown() override {
    while (QBglobals != nullptr) {
      // Read before the delete, because the link is stored in the variable being freed.
      QBVariable* next = QBglobals->getNext();
      delete QBglobals;
      QBglobals = next;
    }
    QBmsg = nullptr;
    QBeach = nullptr;
    // Reset here as well, so a test that switches it on cannot affect the following ones.
    QBexplicitvariables = false;
    QBparseerrors.clear();
  }

  // Compiles the script (1, or 0 after a parse error); the list keeps referring to
  // the text, kept by the fixture.
  int compile(const char* script) {
    script_ = script;
    return list_.parse(nullptr, script_.c_str()) == QBParseResult::kOk ? 1 : 0;
  }
  std::string errors() { return text_of(QBparseerrors.getText()); }

  QBVariable msg_{str("msg")};
  QBVariable each_{str("each")};
  // Stands before list_ so that it is destroyed after the list that refers to it.
  std::string script_;
  QBHandlerlist list_;
};

TEST_F(HandlerlistTest, HandlersOfEveryKindAreFoundByNameInAnyCase) {
  ASSERT_EQ(compile("on mouseUp\nend mouseUp\n"
                    "function double x, @total\nend double\n"
                    "getprop colour[which]\nend colour\n"
                    "setprop size newSize\nend SIZE\n"),
            1)
      << errors();
  QBHandler* h = nullptr;
  ASSERT_TRUE(list_.findHandler(QB_HANDLER_MESSAGE, str("MOUSEUP"), h));
  EXPECT_EQ(text_of(h->getName()), "mouseUp");
  // Lines count from 1, and the end line is that of the handler's own end statement.
  EXPECT_EQ(h->getFirstLine(), 1);
  EXPECT_EQ(h->getEndLine(), 2);
  EXPECT_FALSE(h->isProperty());
  EXPECT_EQ(h->getHandlerlist(), &list_);

  ASSERT_TRUE(list_.findHandler(QB_HANDLER_FUNCTION, str("double"), h));
  ASSERT_EQ(h->getFormalCount(), 2);
  EXPECT_EQ(text_of(h->getFormal(0)), "x");
  // The "@" of a reference formal stays part of the stored name.
  EXPECT_EQ(text_of(h->getFormal(1)), "@total");

  ASSERT_TRUE(list_.findHandler(QB_HANDLER_GETPROP, str("colour"), h));
  EXPECT_TRUE(h->isProperty());
  EXPECT_TRUE(h->hasKeyParameter());
  // A key in brackets is an ordinary formal and takes index 0.
  ASSERT_EQ(h->getFormalCount(), 1);
  EXPECT_EQ(text_of(h->getFormal(0)), "which");

  ASSERT_TRUE(list_.findHandler(QB_HANDLER_SETPROP, str("size"), h));
  EXPECT_TRUE(h->isProperty());
  // newSize is written without brackets, so it is a plain formal and not a key. The closing "end
  // SIZE" also shows that the name after end is matched in any case.
  EXPECT_FALSE(h->hasKeyParameter());
  EXPECT_EQ(h->getFormalCount(), 1);
  EXPECT_EQ(h->getFirstLine(), 7);
  EXPECT_EQ(h->getEndLine(), 8);

  // Kinds are separate chains; unknown names and kinds are not found.
  EXPECT_FALSE(list_.findHandler(QB_HANDLER_FUNCTION, str("mouseUp"), h));
  // A failed lookup sets h to null, so the handler found before does not linger in it.
  EXPECT_EQ(h, nullptr);
  EXPECT_FALSE(list_.findHandler(QB_HANDLER_MESSAGE, str("mouseUpx"), h));
  // 0 and 5 are not kinds of handler; lookup has to answer false and not reach outside its chains.
  EXPECT_FALSE(list_.findHandler(0, str("mouseUp"), h));
  EXPECT_FALSE(list_.findHandler(5, str("mouseUp"), h));
}

TEST_F(HandlerlistTest, TheFirstOfTwoHandlersOfOneNameWins) {
  ASSERT_EQ(compile("on jump\nend jump\n\non JUMP\nend jump\n"), 1) << errors();
  QBHandler* h = nullptr;
  ASSERT_TRUE(list_.findHandler(QB_HANDLER_MESSAGE, str("jump"), h));
  EXPECT_EQ(h->getFirstLine(), 1);
  // The second handler is kept in the chain behind the first, although lookup by name does not
  // reach it.
  ASSERT_NE(h->getNext(), nullptr);
  EXPECT_EQ(h->getNext()->getFirstLine(), 4);
}

TEST_F(HandlerlistTest, AHandlerAddedAfterALookupIsFoundToo) {
  ASSERT_EQ(compile("on jump\nend jump\nfunction jump\nend jump\n"), 1) << errors();
  QBHandler* h = nullptr;
  // Lookups made before addHandler must not fix the list's contents: walk has to be found
  // afterwards, and the function jump has to stay the same object.
  EXPECT_FALSE(list_.findHandler(QB_HANDLER_MESSAGE, str("walk"), h));
  EXPECT_EQ(h, nullptr);
  ASSERT_TRUE(list_.findHandler(QB_HANDLER_FUNCTION, str("Jump"), h));
  QBHandler* jump = h;
  QBHandler* walk = new QBHandler;
  list_.addHandler(QB_HANDLER_MESSAGE, walk);
  // A handler made without parsing has no name: the lookup of no name finds it.
  EXPECT_TRUE(list_.findHandler(QB_HANDLER_MESSAGE, QBString(), h));
  EXPECT_EQ(h, walk);
  EXPECT_TRUE(list_.findHandler(QB_HANDLER_FUNCTION, str("JUMP"), h));
  EXPECT_EQ(h, jump);
  EXPECT_FALSE(list_.findHandler(5, str("jump"), h));
}

TEST_F(HandlerlistTest, TextBetweenHandlersIsIgnoredLineByLine) {
  // Outside a handler, words that begin no declaration or handler are passed over without an
  // error, even a stray end. The last line has no line end, which is allowed too.
  ASSERT_EQ(compile("this is no handler, (really) 5 * 3\n"
                    "-- a comment\n"
                    "end nothing\n"
                    "on opening -- with a comment\n"
                    "end opening\n"
                    "stray words; on here\n"
                    "end here"),
            1)
      << errors();
  QBHandler* h = nullptr;
  EXPECT_TRUE(list_.findHandler(QB_HANDLER_MESSAGE, str("opening"), h));
  EXPECT_EQ(h->getFirstLine(), 4);
  // After ";" the line goes on as a new statement: the handler is found there.
  EXPECT_TRUE(list_.findHandler(QB_HANDLER_MESSAGE, str("here"), h));
  EXPECT_FALSE(list_.findHandler(QB_HANDLER_MESSAGE, str("nothing"), h));
}

TEST_F(HandlerlistTest, ScriptLevelDeclarations) {
  ASSERT_EQ(compile("local x = 5, y\n"
                    "var note = \"two words\"\n"
                    "constant k = -3, who = joe\n"
                    "global a, b\n"
                    "global\n"),
            1)
      << errors();
  // local and var declare the same kind of variable, and the chain keeps the order of declaration:
  // x, y, note.
  QBVariable* locals = list_.getScriptLocals();
  ASSERT_NE(locals, nullptr);
  EXPECT_EQ(text_of(locals->getName()), "x");
  EXPECT_EQ(value_of(locals), "5");
  ASSERT_NE(locals->getNext(), nullptr);
  EXPECT_EQ(text_of(locals->getNext()->getName()), "y");
  EXPECT_EQ(locals->getNext()->getKind(), QB_VALUE_UNDEFINED);
  ASSERT_NE(locals->getNext()->getNext(), nullptr);
  // The quotes belong to the script's syntax and are not part of the value.
  EXPECT_EQ(value_of(locals->getNext()->getNext()), "two words");

  QBString value;
  ASSERT_EQ(list_.lookupConstant(str("K"), value), QBLookupResult::kFound);
  // The sign is part of the constant's text. An unquoted word such as joe stands for itself.
  EXPECT_EQ(text_of(value), "-3");
  ASSERT_EQ(list_.lookupConstant(str("who"), value), QBLookupResult::kFound);
  EXPECT_EQ(text_of(value), "joe");
  // Constants and locals are kept apart, so a local's name is not found among the constants.
  EXPECT_EQ(list_.lookupConstant(str("x"), value), QBLookupResult::kAbsent);

  // a and b; the bare global on the last line declares nothing and is no error.
  EXPECT_EQ(list_.getGlobalsCount(), 2);
  ASSERT_NE(QBHandlerlist::findGlobal(str("a")), nullptr);
  ASSERT_NE(QBHandlerlist::findGlobal(str("B")), nullptr);

  // Lookup order: script locals, script globals, then msg and each.
  QBVarLocation found;
  ASSERT_EQ(list_.lookupVar(str("Y"), found), QBLookupResult::kFound);
  EXPECT_EQ(found.variable, locals->getNext());
  ASSERT_EQ(list_.lookupVar(str("a"), found), QBLookupResult::kFound);
  EXPECT_EQ(found.variable, QBHandlerlist::findGlobal(str("a")));
  ASSERT_EQ(list_.lookupVar(str("MSG"), found), QBLookupResult::kFound);
  EXPECT_EQ(found.variable, &msg_);
  ASSERT_EQ(list_.lookupVar(str("each"), found), QBLookupResult::kFound);
  EXPECT_EQ(found.variable, &each_);
  EXPECT_EQ(list_.lookupVar(str("z"), found), QBLookupResult::kAbsent);

  QBExecPoint ep;
  ASSERT_TRUE(list_.getVarNames(ep));
  // Lists the script locals only; the constants and globals are left out.
  EXPECT_EQ(std::string(ep.text, ep.length), "x,y,note");
}

TEST_F(HandlerlistTest, ScriptLocalsKeepTheirValuesAndGlobalsOutliveTheList) {
  ASSERT_EQ(compile("global shared\nlocal counter = 1\n"), 1) << errors();
  QBVarLocation found;
  ASSERT_EQ(list_.lookupVar(str("counter"), found), QBLookupResult::kFound);
  // Stores straight into the variable that lookup returned, so any copy made by a later lookup
  // would show the old 1.
  found.variable->setNumber(42);
  // A second lookup (a later message) sees the same variable and its value.
  QBVarLocation again;
  ASSERT_EQ(list_.lookupVar(str("counter"), again), QBLookupResult::kFound);
  EXPECT_EQ(again.variable, found.variable);
  EXPECT_EQ(again.variable->getValue().number, 42);

  QBVariable* shared = QBHandlerlist::findGlobal(str("shared"));
  ASSERT_NE(shared, nullptr);
  {
    // Another script declaring the same global shares it.
    QBHandlerlist other;
    std::string text = "global SHARED\n";
    ASSERT_EQ(other.parse(nullptr, text.c_str()), QBParseResult::kOk);
    QBVarLocation there;
    ASSERT_EQ(other.lookupVar(str("shared"), there), QBLookupResult::kFound);
    EXPECT_EQ(there.variable, shared);
  }
  // The other list was destroyed at the brace above, and the global it also declared is still
  // there.
  EXPECT_EQ(QBHandlerlist::findGlobal(str("shared")), shared);
  // Nothing follows in the chain, so declaring SHARED did not add a second variable.
  EXPECT_EQ(shared->getNext(), nullptr);
}

// A script that must not compile, together with what it must report.
struct ErrorCase {
  const char* script;
  const char* errors;  // the whole error list, innermost first
};

class HandlerlistErrorTest : public HandlerlistTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(HandlerlistErrorTest, ReportsTheErrorAtItsPosition) {
  const ErrorCase& c = GetParam();
  EXPECT_EQ(compile(c.script), 0) << c.script;
  // The complete list is compared, so an extra or missing outer entry fails the case as well.
  EXPECT_EQ(errors(), c.errors) << c.script;
}

// Each list ends with 171, the entry for the declaration as a whole, at the place of the inner
// error. That place is often the word before the one named: in "local y, X" the X stands in column
// 10, but 219 gives column 8, the comma. The same case shows that X clashes with x.
INSTANTIATE_TEST_SUITE_P(
    Declarations, HandlerlistErrorTest,
    ::testing::Values(
        ErrorCase{"constant k\n", "57,1,1\n171,1,1"},
        ErrorCase{"\nconstant k = \n", "56,2,10\n171,2,10"},
        ErrorCase{"local v =\n", "217,1,7\n171,1,7"},
        ErrorCase{"global a b\n", "398,1,8,b\n171,1,8,b"},
        ErrorCase{"global a, 5\n", "147,1,9,5\n171,1,9,5"},
        ErrorCase{"global the\n", "147,1,1,the\n171,1,1,the"},
        ErrorCase{"local msg\n", "219,1,1,msg\n171,1,1,msg"},
        ErrorCase{"local each\n", "219,1,1,each\n171,1,1,each"},
        ErrorCase{"local x\nlocal y, X\n", "219,2,8,X\n171,2,8,X"},
        ErrorCase{"constant k = 1\nconstant K = 2\n", "219,2,1,K\n171,2,1,K"},
        ErrorCase{"local empty\n", "218,1,1,empty\n171,1,1,empty"},
        ErrorCase{"local 7\n", "218,1,1,7\n171,1,1,7"},
        ErrorCase{"local x = 1 2\n", "398,1,11,2\n171,1,11,2"},
        ErrorCase{"local \"x\n", "267,1,1,x\n218,1,1,x\n171,1,1,x"}));

// Errors within a handler are closed by 164. In the last case the open quote comes after the
// handler has ended, so the outer entry there is 162 instead. A text that stops inside the header
// gives 170, and one that stops before the end line gives 167.
INSTANTIATE_TEST_SUITE_P(
    Handlers, HandlerlistErrorTest,
    ::testing::Values(
        ErrorCase{"on\n", "174,1,1\n164,1,1"},
        ErrorCase{"on put\n", "168,1,1,put\n164,1,1,put"},
        ErrorCase{"function 5\n", "168,1,1,5\n164,1,1,5"},
        ErrorCase{"on f a, 5\n", "169,1,7,5\n164,1,7,5"},
        ErrorCase{"on f a, the\n", "169,1,7,the\n164,1,7,the"},
        ErrorCase{"on f a b(\n", "169,1,8,(\n164,1,8,("},
        ErrorCase{"getprop p[5]\n", "169,1,10,5\n164,1,10,5"},
        ErrorCase{"getprop p[k\n", "169,1,10\n164,1,10"},
        ErrorCase{"on f a", "170,1,4\n164,1,4"},
        ErrorCase{"on f\n\n", "167,3,1\n164,3,1"},
        ErrorCase{"on f\nend g\n", "166,2,1,g\n164,2,1,g"},
        ErrorCase{"on f\nend\n", "173,2,1\n164,2,1"},
        ErrorCase{"on f\n  end 12\n", "173,2,3,12\n164,2,3,12"},
        ErrorCase{"on f\nthen\n", "175,2,1,then\n164,2,1,then"},
        ErrorCase{"on f\nelse\n", "175,2,1,else\n164,2,1,else"},
        ErrorCase{"on f\n\"x\"\n", "172,2,1,x\n164,2,1,x"},
        ErrorCase{"on f\nend f\n\"open", "267,3,1,open\n162,3,1,open"}));

TEST_F(HandlerlistTest, ExplicitVariablesRefuseALocalNamedAsAGlobal) {
  ASSERT_NE(QBHandlerlist::ensureGlobal(str("g")), nullptr);
  // With this set, a script local may not take the name of an existing global. The same text
  // compiles below once it is off, although the global g still exists.
  QBexplicitvariables = true;
  EXPECT_EQ(compile("local g\n"), 0);
  EXPECT_EQ(errors(), "219,1,1,g\n171,1,1,g");
  QBparseerrors.clear();
  QBHandlerlist fresh;
  QBexplicitvariables = false;
  std::string text = "local g\n";
  EXPECT_EQ(fresh.parse(nullptr, text.c_str()), QBParseResult::kOk) << errors();
}

TEST_F(HandlerlistTest, DebugdoSeesTheScopeOfTheHandlerUnderTheDebugger) {
  ASSERT_EQ(compile("local held\n"), 1);
  QBHandlerlist other;
  std::string text = "local own\n";
  ASSERT_EQ(other.parse(nullptr, text.c_str()), QBParseResult::kOk);
  QBExecPoint debugged;
  // Only the list is set here, which is enough for lookup to reach the script locals of the
  // debugged script.
  debugged.handlerList = &list_;
  QBdebugpoint = &debugged;
  QBVarLocation found;
  // held is declared in list_, not in other; it is found through QBdebugpoint after other's own
  // names.
  EXPECT_EQ(other.lookupVar(str("held"), found), QBLookupResult::kFound);
  EXPECT_EQ(other.lookupVar(str("own"), found), QBLookupResult::kFound);
  EXPECT_EQ(other.lookupVar(str("neither"), found), QBLookupResult::kAbsent);
  // The debugged script itself does not search twice.
  EXPECT_EQ(list_.lookupVar(str("own"), found), QBLookupResult::kAbsent);
  // The pointer refers to a variable of this test and TearDown does not clear it, so it has to be
  // dropped before debugged goes out of scope.
  QBdebugpoint = nullptr;
}

}  // namespace
