/*
 * Tests statements from parsing to execution: what the factory builds, how clauses and parameter
 * lists are read, and which status a parsed statement returns when run. The fixture's parse sets a
 * scanner on a short text, attaches the handler mouseUp and returns the statement, which a test
 * then inspects through a dynamic_cast or runs with exec. Parse failures show up as codes in
 * QBparseerrors and run failures in QBexecerrors. Where one case could disturb the next through
 * this shared state, reset is called in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/script/commandcall.h"
#include "core/script/controlstructures.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/script/nodefactory.h"
#include "core/script/switch.h"
#include "core/script/trythrow.h"
#include "core/script/varref.h"
#include "support/card_script.h"
#include "support/script_fixture.h"
#include "support/scripted_statement.h"
#include "support/values.h"

namespace {

// A null list counts as 0, which is how the tables below express a missing else-branch.
int count(const QBStatement* s) {
  int n = 0;
  for (; s != nullptr; s = s->getNext()) ++n;
  return n;
}

class StatementTest : public ScriptFixture {
 protected:
  void SetUp() override {
    reset();
    // The name of this handler decides which jumps parse: "exit mouseUp" and "pass mouseUp" are
    // accepted, while the same words with foo are errors.
    enterHandler("on mouseUp\nend mouseUp\n", "mouseUp");
  }

  // Parses the statement at the start of `text` as if inside 'on mouseUp'; the
  // scanner is left after it in `sp_`.
  std::unique_ptr<QBStatement> parse(const char* text) override {
    // Each call replaces the scanner, so sp_ belongs to the latest text only. It is kept in the
    // fixture so that a test can check what was left unread.
    sp_ = std::make_unique<QBScriptPoint>(nullptr, &handlers_, text);
    sp_->setHandler(handler_);
    return parse_statement(*sp_);
  }

  std::unique_ptr<QBScriptPoint> sp_;
};

TEST_F(StatementTest, BaseStatementFailsToRun) {
  std::unique_ptr<QBStatement> plain(new_statement(80));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->getLine(), 0);
  EXPECT_EQ(plain->getNext(), nullptr);
  QBExecPoint ep;
  testing::internal::CaptureStderr();
  EXPECT_EQ(plain->exec(ep), QBExecStatus::kError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(text_of(QBexecerrors.getText()), "572,0,0");
}

TEST_F(StatementTest, FactoryMakesTheControlStructures) {
  struct Case {
    uint16_t id;
    // Lambdas without captures convert to this pointer type. A dynamic_cast of null gives null, so
    // a factory that returned nothing would fail the check instead of crashing.
    bool (*is)(QBStatement*);
  };
  const Case cases[] = {
      {6, [](QBStatement* s) { return dynamic_cast<QBBreak*>(s) != nullptr; }},
      {32, [](QBStatement* s) { return dynamic_cast<QBExit*>(s) != nullptr; }},
      {45, [](QBStatement* s) { return dynamic_cast<QBIf*>(s) != nullptr; }},
      {60, [](QBStatement* s) { return dynamic_cast<QBNext*>(s) != nullptr; }},
      {64, [](QBStatement* s) { return dynamic_cast<QBPass*>(s) != nullptr; }},
      {83, [](QBStatement* s) { return dynamic_cast<QBRepeat*>(s) != nullptr; }},
      {102, [](QBStatement* s) { return dynamic_cast<QBSwitch*>(s) != nullptr; }},
      {103, [](QBStatement* s) { return dynamic_cast<QBThrow*>(s) != nullptr; }},
      {106, [](QBStatement* s) { return dynamic_cast<QBTry*>(s) != nullptr; }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QBStatement> s(new_statement(c.id));
    EXPECT_TRUE(c.is(s.get())) << c.id;
  }
  // These values are read straight from the factory, before any parsing could set them.
  std::unique_ptr<QBStatement> fresh(new_statement(83));
  EXPECT_EQ(dynamic_cast<QBRepeat*>(fresh.get())->getForm(), QB_REPEAT_FOREVER);
  std::unique_ptr<QBStatement> sw(new_statement(102));
  EXPECT_EQ(dynamic_cast<QBSwitch*>(sw.get())->getDefault(), -1);
}

TEST_F(StatementTest, UserCommandCallParsesItsParameters) {
  auto s = parse("myCommand 1, \"two\", x\n");
  ASSERT_NE(s, nullptr);
  auto* call = dynamic_cast<QBCommandCall*>(s.get());
  ASSERT_NE(call, nullptr);
  // The name keeps the spelling of the script, capital letter included.
  EXPECT_EQ(std::string(call->getName().sptr, call->getName().length), "myCommand");
  int n = 0;
  for (QBParameter* p = call->getParameters(); p != nullptr; p = p->next) ++n;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(call->getLine(), 1);
  EXPECT_EQ(call->getColumn(), 1);

  auto bare = parse("myCommand\n");
  ASSERT_NE(bare, nullptr);
  // A call without parameters has a null list, so code that walks the list needs no special case.
  EXPECT_EQ(dynamic_cast<QBCommandCall*>(bare.get())->getParameters(), nullptr);
}

TEST_F(StatementTest, ParameterListErrors) {
  // Both mistakes end in the same code, so the records are looked at below to tell them apart: 393
  // comes first for the missing parameter after a comma, and 395 is among them for the missing
  // comma.
  expectParseErrors({{"myCommand 1,\n", "394"}, {"myCommand 1 2\n", "394"}});
  reset();
  parse("myCommand 1,\n");
  EXPECT_EQ(error_text(QBparseerrors).substr(0, 4), "393,");
  reset();
  parse("myCommand 1 2\n");
  EXPECT_NE(error_text(QBparseerrors).find("395,"), std::string::npos);
}

TEST_F(StatementTest, ParametersStopAtElse) {
  // The list has to stop before "else" without consuming it, or a command inside a one-line if
  // would swallow the start of the else-branch.
  QBScriptPoint sp(nullptr, &handlers_, "1, 2 else x");
  QBStatement statement;
  QBParameter* list = nullptr;
  EXPECT_EQ(statement.parseParameters(sp, list), QBParseResult::kOk);
  int n = 0;
  for (QBParameter* p = list; p != nullptr; p = p->next) ++n;
  EXPECT_EQ(n, 2);
  // The list belongs to the caller, since the statement was only used to parse it.
  QBParameter::deleteList(list);
  QBTokenClass cls;
  ASSERT_EQ(sp.next(cls), QBScanResult::kOk);
  EXPECT_EQ(std::string(sp.getToken().sptr, sp.getToken().length), "else");
}

TEST_F(StatementTest, Modifiers) {
  struct Case {
    const char* text;
    int result;
    uint8_t mask;
    const char* code;
  };
  // Each key sets a bit and the bits are combined, so different names for one key may be repeated:
  // the five words of the third row give 7, which is 1 for shiftkey and 6 for the other four. On a
  // failure the mask keeps what was read before it, hence 1 in the last row.
  const Case cases[] = {
      {"shiftkey", 1, 1, ""},
      {"commandkey, optionkey", 1, 6, ""},
      {"cmdkey, ctrlkey, controlkey, altkey, shiftkey", 1, 7, ""},
      {"shiftkey else", 1, 1, ""},
      {"", 0, 0, "396"},
      {"mouse", 0, 0, "392"},
      {"shiftkey optionkey", 0, 1, "395"},
  };
  for (const Case& c : cases) {
    reset();
    QBScriptPoint sp(nullptr, &handlers_, c.text);
    QBStatement statement;
    uint8_t mask = 0;
    EXPECT_EQ(statement.parseModifiers(sp, mask), c.result != 0 ? QBParseResult::kOk : QBParseResult::kFailed) << c.text;
    EXPECT_EQ(mask, c.mask) << c.text;
    // Only failing rows have a code to compare.
    if (c.result == 0) {
      EXPECT_EQ(last_error_code(QBparseerrors), c.code) << c.text;
    }
  }
}

TEST_F(StatementTest, DelayClause) {
  struct Case {
    const char* text;
    QBTimeUnit unit;
    double value;
  };
  const Case cases[] = {
      {"in 2 seconds", QB_UNIT_SECONDS, 2},
      {"in 3 second", QB_UNIT_SECONDS, 3},
      {"in 4 secs", QB_UNIT_SECONDS, 4},
      {"in 5", QB_UNIT_TICKS, 5},
      {"in 6 ticks", QB_UNIT_TICKS, 6},
      {"in 10 milliseconds", QB_UNIT_MILLISECONDS, 10},
  };
  for (const Case& c : cases) {
    QBScriptPoint sp(nullptr, &handlers_, c.text);
    QBStatement statement;
    std::unique_ptr<QBExpression> delay;
    // The unit starts as something other than ticks, so the row "in 5" shows that the parser sets
    // the default itself.
    QBTimeUnit unit = QB_UNIT_MILLISECONDS;
    ASSERT_EQ(statement.parseInTime(sp, delay, unit), QBParseResult::kOk) << c.text;
    ASSERT_NE(delay, nullptr) << c.text;
    EXPECT_EQ(unit, c.unit) << c.text;
    QBExecPoint ep;
    ASSERT_EQ(delay->eval(ep), QBEvalStatus::kOk);
    double value = 0;
    ASSERT_TRUE(ep.getReal(value, 0, 0, QB_EE_OUT_OF_MEMORY));
    EXPECT_EQ(value, c.value) << c.text;
  }
  // The clause is optional: text that does not start with "in" is a success with a null delay. The
  // unit is not looked at here, as it has a meaning only together with a delay.
  QBScriptPoint sp(nullptr, &handlers_, "with visual effect");
  QBStatement statement;
  std::unique_ptr<QBExpression> delay;
  QBTimeUnit unit;
  EXPECT_EQ(statement.parseInTime(sp, delay, unit), QBParseResult::kOk);
  EXPECT_EQ(delay, nullptr);
}

TEST_F(StatementTest, ItIsDeclaredOnce) {
  QBScriptPoint sp(nullptr, &handlers_, "");
  sp.setHandler(handler_);
  std::unique_ptr<QBVarRef> first;
  std::unique_ptr<QBVarRef> second;
  QBStatement::itVariable(sp, first);
  // The second call has to find the local made by the first. Both return a reference, but the
  // handler ends up with one local, not two.
  QBStatement::itVariable(sp, second);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  QBVarLocation found;
  EXPECT_EQ(handler_->lookupVar("it"_qb, found), QBLookupResult::kFound);
  EXPECT_EQ(handler_->getLocalsCount(), 1);
}

TEST_F(StatementTest, IfLayouts) {
  struct Case {
    const char* text;
    int then_count;
    int else_count;
  };
  // A nested if counts as one statement of its branch, whatever it contains, so the last row has
  // an else count of 1.
  const Case cases[] = {
      {"if \"true\" then global a\n", 1, 0},
      {"if \"true\" then exit repeat else next repeat\n", 1, 1},
      {"if \"true\" then global a\nelse global b\n", 1, 1},
      {"if \"true\"\nthen global a\nelse global b\n", 1, 1},
      {"if \"true\" then\n global a\n global b\nend if\n", 2, 0},
      {"if \"true\" then\n global a\nelse\n global b\n global c\nend if\n", 1, 2},
      {"if \"true\" then\n global a\nelse global b\n", 1, 1},
      // A nested if as the only else-statement: one "end if" closes both.
      {"if \"true\" then\n global a\nelse if \"false\" then\n global b\nend if\n", 1, 1},
  };
  for (const Case& c : cases) {
    reset();
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text << error_text(QBparseerrors);
    auto* branch = dynamic_cast<QBIf*>(s.get());
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(count(branch->getThen()), c.then_count) << c.text;
    EXPECT_EQ(count(branch->getElse()), c.else_count) << c.text;
    // The whole construct was read.
    QBTokenClass cls;
    // Had the parser stopped too early, a leftover such as "end" would come back here as a token.
    EXPECT_NE(sp_->nextSkipEol(cls), QBScanResult::kOk) << c.text;
  }
}

TEST_F(StatementTest, WordAfterASingleLineIfStartsTheNextStatement) {
  auto s = parse("if \"true\" then global a\nglobal b\n");
  ASSERT_NE(s, nullptr);
  QBTokenClass cls;
  // To find an else on the following line the parser has to look past the line end, and any other
  // word must be given back. If it were kept, the next token would be b.
  ASSERT_EQ(sp_->nextSkipEol(cls), QBScanResult::kOk);
  EXPECT_EQ(std::string(sp_->getToken().sptr, sp_->getToken().length), "global");
}

TEST_F(StatementTest, IfParseErrors) {
  // An if block accepts neither the end of another structure nor a stray case, and both give 189.
  // A second statement on the line of a one-line if gives 185 and does not join the branch.
  expectParseErrors({
      {"if\n", "183"},
      {"if \"true\"\nglobal a\n", "188"},
      {"if \"true\" then\n global a\nend repeat\n", "189"},
      {"if \"true\" then\n case 1\nend if\n", "189"},
      {"if \"true\" then 42\n", "187"},
      {"if \"true\" then global a global b\n", "185"},
  });
}

TEST_F(StatementTest, IfRunsTheBranchOfItsCondition) {
  // The status tells the branch: "next repeat" in the then-branch, "exit repeat" in
  // the else-branch.
  struct Case {
    const char* text;
    QBExecStatus status;
  };
  // Only the text "true", in any letter case, selects the then-branch. The number 1 does not, and
  // neither does a longer word that begins with it. A false condition without an else-branch does
  // nothing and returns kNormal.
  const Case cases[] = {
      {"if \"True\" then next repeat else exit repeat\n", QBExecStatus::kNextRepeat},
      {"if \"true\" then next repeat else exit repeat\n", QBExecStatus::kNextRepeat},
      {"if 1 then next repeat else exit repeat\n", QBExecStatus::kExitRepeat},
      {"if \"truex\" then next repeat else exit repeat\n", QBExecStatus::kExitRepeat},
      {"if \"false\" then next repeat\n", QBExecStatus::kNormal},
  };
  for (const Case& c : cases) {
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text << error_text(QBparseerrors);
    QBExecPoint ep;
    EXPECT_EQ(s->exec(ep), c.status) << c.text;
  }
  // Statements after the first run in order until one ends the branch.
  auto s = parse("if \"true\" then\n next repeat\nend if\n");
  ASSERT_NE(s, nullptr);
  // This statement stands behind "next repeat", so its run count must stay 0. The pointer is kept
  // to read that count after exec.
  auto* later = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
  append_statement(dynamic_cast<QBIf*>(s.get())->getThen(), later);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNextRepeat);
  EXPECT_EQ(later->runs, 0);
}

TEST_F(StatementTest, ConditionsAgainstTheEmptyText) {
  struct Case {
    const char* setup;
    const char* condition;
    const char* branch;
  };
  // Only a text of length zero equals empty: a space and "0" do not. Ordering follows the same
  // idea, with any text that has characters greater than empty, so for "a" both < and <= are
  // false. The last two rows make sure that comparisons with other values still ignore case and
  // compare numbers by value.
  const Case cases[] = {
      {"put \"\" into x", "x is empty", "then"},
      {"put \"a\" into x", "x is empty", "else"},
      {"put \"a\" into x", "x is not empty", "then"},
      {"put \" \" into x", "x = empty", "else"},
      {"put \"0\" into x", "x is empty", "else"},
      {"put 5 into x", "x is empty", "else"},       // text and number
      {"put 1 + 1 into x", "x is empty", "else"},   // a number alone
      {"local v", "v is empty", "then"},            // never given a value
      {"put 1 into a[1]", "a is empty", "then"},    // an array compares as empty
      {"put \"\" into a[1]", "a[1] is empty", "then"},
      {"put \"a\" into x", "x <> empty", "then"},
      {"put \"a\" into x", "x > empty", "then"},
      {"put \"a\" into x", "x < empty", "else"},
      {"put \"a\" into x", "x >= \"\"", "then"},
      {"put \"a\" into x", "x <= empty", "else"},
      {"put \"\" into x", "x <= empty", "then"},
      {"put \"\" into x", "x > empty", "else"},
      {"put \"\" into x", "empty is x", "then"},
      {"put \"a\" into x", "x is \"A\"", "then"},  // other texts keep the general rules
      {"put \"1.0\" into x", "x = 1", "then"},
  };
  QBCardScript script;
  for (const Case& c : cases) {
    // Each row becomes a handler body whose return value names the branch: putting "a" into x and
    // testing "x is empty" returns "else".
    const std::string body = std::string("  ") + c.setup + "\n  if " + c.condition +
                             " then\n    return \"then\"\n  else\n    return \"else\"\n  end if\n";
    EXPECT_EQ(script.call(body), c.branch) << c.setup << " / " << c.condition;
  }
  // The loop condition takes the same way, and sees each change of the variable.
  EXPECT_EQ(script.call("  put \"abc\" into x\n  put 0 into n\n  repeat while x is not empty\n"
                        "    put char 2 to -1 of x into x\n    add 1 to n\n  end repeat\n  return n\n"),
            "3");
}

TEST_F(StatementTest, IfPassesStatusesAndFailures) {
  auto s = parse("if \"true\" then global a\n");
  ASSERT_NE(s, nullptr);
  auto* branch = dynamic_cast<QBIf*>(s.get());
  // The appended statement follows "global a" and returns a status that the if must hand on
  // unchanged, because the loop around it has to see it.
  append_statement(branch->getThen(), new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kExitRepeat; }));
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kExitRepeat);

  auto failing = parse("if \"true\" then global a\n");
  append_statement(dynamic_cast<QBIf*>(failing.get())->getThen(), new QBScriptedStatement([](QBExecPoint&) {
                     QBexecerrors.addExec(QB_EE_ACOS_DOMAIN, 9, 9);
                     return QBExecStatus::kError;
                   }));
  EXPECT_EQ(failing->exec(ep), QBExecStatus::kError);
  // The inner failure is recorded first, and the if then adds its own record, 252 with its line
  // and column. Read from the top, the text leads from the cause outwards.
  EXPECT_EQ(error_text(QBexecerrors), "7,9,9\n252,1,1");
}

TEST_F(StatementTest, JumpStatements) {
  struct Case {
    const char* text;
    QBExecStatus status;
    bool abort_all;
  };
  // Leaving for the top is not told by the status, which stays kNormal, but by the global
  // QBabortall; whoever runs statements has to look at both. The handler name matches in any
  // letter case, and "break" gives the same status as "exit switch".
  const Case cases[] = {
      {"exit repeat\n", QBExecStatus::kExitRepeat, false},
      {"exit switch\n", QBExecStatus::kExitSwitch, false},
      {"exit mouseUp\n", QBExecStatus::kExitHandler, false},
      {"exit MOUSEUP\n", QBExecStatus::kExitHandler, false},
      {"exit to top\n", QBExecStatus::kNormal, true},
      {"exit to quillbox\n", QBExecStatus::kNormal, true},
      {"exit top\n", QBExecStatus::kNormal, true},
      {"next repeat\n", QBExecStatus::kNextRepeat, false},
      {"pass mouseUp\n", QBExecStatus::kPass, false},
      {"pass mouseUp to anything\n", QBExecStatus::kPassAll, false},
      {"break\n", QBExecStatus::kExitSwitch, false},
  };
  for (const Case& c : cases) {
    // Without this, QBabortall set by one of the "exit to" rows would still be true in the rows
    // that expect false.
    reset();
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text << error_text(QBparseerrors);
    QBExecPoint ep;
    EXPECT_EQ(s->exec(ep), c.status) << c.text;
    EXPECT_EQ(QBabortall, c.abort_all) << c.text;
  }
}

TEST_F(StatementTest, JumpParseErrors) {
  // A missing word and a wrong one have separate codes after "next", 254 and 255, and after "exit
  // to", 98 and 97. "pass" reports 268 in each of its rows. "exit to repeat" is refused, so it is
  // not another spelling of "exit repeat".
  expectParseErrors({
      {"exit foo\n", "97"},
      {"exit\n", "97"},
      {"exit to\n", "98"},
      {"exit to repeat\n", "97"},
      {"next\n", "254"},
      {"next loop\n", "255"},
      {"pass foo\n", "268"},
      {"pass\n", "268"},
      {"pass mouseUp to\n", "268"},
  });
}

}  // namespace
