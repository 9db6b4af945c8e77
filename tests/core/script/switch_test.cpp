/*
 * Runs small scripts through the parser and the interpreter to pin down how the switch, throw and
 * try statements behave. A test parses its text into a statement tree, sometimes hangs scripted
 * C++ statements into a part of that tree, executes it with a fresh exec point and compares the
 * returned status. Failures are read from the global lists QBparseerrors and QBexecerrors, which
 * outlive a single statement, so tests that loop over a table call reset() before each parse.
 * Scripts that receive a scripted statement already hold a plain "global" line in that part, which
 * gives append_statement a list to extend.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/script/controlstructures.h"
#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "core/script/switch.h"
#include "core/script/trythrow.h"
#include "core/values/variable.h"
#include "support/script_fixture.h"
#include "support/scripted_statement.h"

namespace {

// Fixture that parses single statements against an otherwise empty "mouseUp" handler. Most tests
// use parse(); a test whose variables must be handler locals builds its own script point instead.
class SwitchTest : public ScriptFixture {
 protected:
  void SetUp() override {
    // The state is cleared before the handler is entered, since handlers_ and handler_ are what
    // the later parses refer to.
    reset();
    enterHandler("on mouseUp\nend mouseUp\n", "mouseUp");
  }

  // Parses a statement in the script scope (its variables are script locals) with
  // 'on mouseUp' as the handler name that "pass" needs.
  std::unique_ptr<QBStatement> parse(const char* text) override {
    // No handler is set on this script point, which is why variables such as "e" can be looked up
    // with var() after the statement has run.
    QBScriptPoint sp(nullptr, &handlers_, text);
    return parse_statement(sp);
  }
};

TEST_F(SwitchTest, ParsesCasesAndDefault) {
  auto s = parse("switch \"a\"\ncase \"a\"\n global g\n break\ncase \"b\"\ndefault\n global h\nend switch\n");
  ASSERT_NE(s, nullptr) << error_text(QBparseerrors);
  auto* sw = dynamic_cast<QBSwitch*>(s.get());
  ASSERT_NE(sw, nullptr);
  EXPECT_NE(sw->getExpression(), nullptr);
  ASSERT_EQ(sw->getCaseCount(), 2);
  // Starts are indexes into one statement list shared by all parts. "global g" and "break" are
  // statements 0 and 1, so case "b", which has no statements, starts at 2. The default starts at 2
  // as well, because "global h" is the next statement, and case "b" therefore falls through into
  // it.
  EXPECT_EQ(sw->getCaseStart(0), 0);
  EXPECT_EQ(sw->getCaseStart(1), 2);
  EXPECT_EQ(sw->getDefault(), 2);
}

TEST_F(SwitchTest, ManyCasesGrowTheTables) {
  std::string text = "switch \"c40\"\n";
  // Fifty cases are meant to outgrow the first size of the case tables. Only case "c40" leaves
  // with "exit repeat"; a start index damaged while growing that pointed behind it would run the
  // remaining "global g" lines and end normally.
  for (int i = 0; i < 50; ++i) text += "case \"c" + std::to_string(i) + "\"\n" + (i == 40 ? " exit repeat\n" : " global g\n");
  text += "end switch\n";
  auto s = parse(text.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(dynamic_cast<QBSwitch*>(s.get())->getCaseCount(), 50);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kExitRepeat);
}

TEST_F(SwitchTest, ParseErrors) {
  // Each pair holds a script that must not parse and the number of the error expected for it. A
  // case without a value and a stray "then" share 408, while a block closed by the wrong "end"
  // gives 413.
  expectParseErrors({
      {"switch\ncase\nend switch\n", "408"},
      {"switch\nthen\nend switch\n", "408"},
      {"switch\n 42\nend switch\n", "412"},
      {"switch\nend repeat\n", "413"},
      {"switch\n if\nend switch\n", "410"},
  });
}

// The status tells where the switch stopped: "next repeat" (2) in the first case,
// "exit repeat" (3) in the second, "break" ends the switch with 1.
TEST_F(SwitchTest, RunsFromTheMatchingCase) {
  struct Case {
    const char* text;
    QBExecStatus status;
  };
  // Distinct statuses make the chosen case visible: with value "b", entering at case "a" by
  // mistake would give kNextRepeat instead of kExitRepeat. Comparison ignores case here, so "A"
  // matches "a", but the literals 1.0 and 1 do not match although they are equal as numbers.
  const Case cases[] = {
      // Falls through from "a" into "b".
      {"switch \"a\"\ncase \"a\"\n global g\ncase \"b\"\n exit repeat\nend switch\n", QBExecStatus::kExitRepeat},
      {"switch \"b\"\ncase \"a\"\n next repeat\ncase \"b\"\n exit repeat\nend switch\n", QBExecStatus::kExitRepeat},
      {"switch \"a\"\ncase \"a\"\n break\ncase \"b\"\n exit repeat\nend switch\n", QBExecStatus::kNormal},
      {"switch \"c\"\ncase \"a\"\n next repeat\ncase \"b\"\n exit repeat\nend switch\n", QBExecStatus::kNormal},
      {"switch \"c\"\ncase \"a\"\n next repeat\ndefault\n exit repeat\nend switch\n", QBExecStatus::kExitRepeat},
      // Default first, then a case: a match skips the default's statements.
      {"switch \"a\"\ndefault\n next repeat\ncase \"a\"\n exit repeat\nend switch\n", QBExecStatus::kExitRepeat},
      {"switch \"A\"\ncase \"a\"\n next repeat\nend switch\n", QBExecStatus::kNextRepeat},
      {"switch 1.0\ncase 1\n next repeat\nend switch\n", QBExecStatus::kNormal},
      {"switch 1\ncase 1\n next repeat\nend switch\n", QBExecStatus::kNextRepeat},
      // A bare switch runs the first case whose value is "true".
      {"switch\ncase \"false\"\n next repeat\ncase \"TRUE\"\n exit repeat\nend switch\n", QBExecStatus::kExitRepeat},
      {"switch\ncase 1\n next repeat\nend switch\n", QBExecStatus::kNormal},
      {"switch \"x\"\nend switch\n", QBExecStatus::kNormal},
  };
  for (const Case& c : cases) {
    reset();
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text << error_text(QBparseerrors);
    QBExecPoint ep;
    EXPECT_EQ(s->exec(ep), c.status) << c.text;
  }
}

TEST_F(SwitchTest, CaseSensitiveComparison) {
  auto s = parse("switch \"A\"\ncase \"a\"\n next repeat\nend switch\n");
  ASSERT_NE(s, nullptr);
  QBExecPoint ep;
  // The same script matches in the table of the previous test; this flag alone turns the result
  // from kNextRepeat into kNormal.
  ep.caseSensitive = true;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
}

// A number operator's value is matched without an exec point of its own; joined to
// the empty text it takes the general way. Both must pick the same case.
TEST_F(SwitchTest, NumberValueMatchesAsItsFormattedText) {
  struct Case {
    const char* value;
    const char* cases;  // "case" lines, the matching one runs "next repeat"
    // These go into the exec point's number format and decide which text the switch value becomes
    // before it is compared.
    uint16_t width, decimals, forced;
    bool matches;
  };
  // With 8, 6, 0 the sum 1 + 1 becomes "2", so the texts "2.0", "02", " 2" and "+2" must all miss,
  // and 0 * -1 becomes "0", not "-0". With two forced decimals the sum is "2.00" and case 2
  // misses. With width 5, two decimals and none forced, 3 / 2 is padded to "01.50" and loses the
  // unforced zero, which leaves "01.5".
  const Case cases[] = {
      {"1 + 1", "case 1\n break\ncase 2\n next repeat\n", 8, 6, 0, true},
      {"1 + 1", "case 2.0\n next repeat\n", 8, 6, 0, false},
      {"1 + 1", "case \"02\"\n next repeat\n", 8, 6, 0, false},
      {"1 + 1", "case empty\n break\ncase 1 + 1\n next repeat\n", 8, 6, 0, true},
      {"3 / 2", "case 1.5\n next repeat\n", 8, 6, 0, true},
      {"0 - 5", "case -5\n next repeat\n", 8, 6, 0, true},
      {"0 * -1", "case 0\n next repeat\n", 8, 6, 0, true},
      {"7 mod 4", "case 3\n next repeat\n", 8, 6, 0, true},
      {"0 * -1", "case \"-0\"\n next repeat\n", 8, 6, 0, false},
      {"1 + 1", "case \" 2\"\n break\ncase \"+2\"\n break\ncase \"2\"\n next repeat\n", 8, 6, 0, true},
      {"999 * 1000", "case 1e6\n break\ncase 999000\n next repeat\n", 8, 6, 0, true},
      {"0 - 123456789012345", "case -123456789012345\n next repeat\n", 8, 6, 0, true},
      {"1000000000000000 * 1", "case 1000000000000000\n next repeat\n", 8, 6, 0, true},
      {"1 + 1", "case \"\"\n break\ncase 1 + 1\n next repeat\n", 1, 0, 0, true},
      // numberFormat "0.00", "00000" and a width too wide for the short way.
      {"1 + 1", "case \"2.00\"\n next repeat\n", 4, 2, 2, true},
      {"1 + 1", "case 2\n next repeat\n", 4, 2, 2, false},
      {"1 + 1", "case \"00002\"\n next repeat\n", 5, 0, 0, true},
      {"1 + 1", "case \"02\"\n next repeat\n", 2, 0, 0, true},
      {"1 + 1", "case 2\n next repeat\n", 2, 0, 0, false},
      {"1 + 1", "case \"0000000000000000000000000000000000000002\"\n next repeat\n", 40, 0, 0, true},
      {"3 / 2", "case \"01.5\"\n next repeat\n", 5, 2, 0, true},
  };
  for (const Case& c : cases) {
    // Every row runs twice, once with the bare operator as the switch value and once with its
    // result joined to an empty text, and the expected status is the same for both.
    for (const char* form : {"switch %s\n", "switch \"\" & (%s)\n"}) {
      char text[256];
      // Only the short value passes through the fixed buffer. The case lines are appended as a
      // std::string afterwards, so their length cannot cut the script.
      snprintf(text, sizeof text, form, c.value);
      const std::string script = std::string(text) + c.cases + "end switch\n";
      reset();
      auto s = parse(script.c_str());
      ASSERT_NE(s, nullptr) << script << error_text(QBparseerrors);
      QBExecPoint ep;
      ep.numberFormatWidth = c.width;
      ep.numberFormatDecimals = c.decimals;
      ep.numberFormatForced = c.forced;
      EXPECT_EQ(s->exec(ep), c.matches ? QBExecStatus::kNextRepeat : QBExecStatus::kNormal) << script;
    }
  }
}

TEST_F(SwitchTest, ValueAndCaseErrors) {
  struct Case {
    const char* text;
    const char* errors;
  };
  // Adding 1 to "a" fails in both rows. The error number tells where: 584 when the switch value
  // cannot be computed, 585 when it is the value of a case.
  const Case cases[] = {
      {"switch \"a\" + 1\ncase 1\n next repeat\nend switch\n", "584,1,1"},
      {"switch 1 + 1\ncase \"a\" + 1\n next repeat\nend switch\n", "585,1,1"},
  };
  for (const Case& c : cases) {
    reset();
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text << error_text(QBparseerrors);
    QBExecPoint ep;
    EXPECT_EQ(s->exec(ep), QBExecStatus::kError) << c.text;
    // Searches for the entry instead of comparing the whole list, since the failing addition may
    // report errors of its own next to it.
    EXPECT_NE(error_text(QBexecerrors).find(c.errors), std::string::npos)
        << c.text << error_text(QBexecerrors);
  }
}

TEST_F(SwitchTest, FailingStatementLeavesATrail) {
  auto s = parse("switch\ndefault\n global g\nend switch\n");
  ASSERT_NE(s, nullptr);
  // The scripted statement lands behind "global g" in the default part, which a switch without a
  // matching case enters. It reports its own error at 4,2 before it returns kError, as a real
  // statement would.
  append_statement(dynamic_cast<QBSwitch*>(s.get())->getStatements(), new QBScriptedStatement([](QBExecPoint&) {
                     QBexecerrors.addExec(QB_EE_PLAYLOUDNESS_NOT_A_NUMBER, 4, 2);
                     return QBExecStatus::kError;
                   }));
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kError);
  // The inner error comes first and the switch adds its own entry, 586, behind it, so the list
  // reads from the cause outwards.
  EXPECT_EQ(error_text(QBexecerrors), "5,4,2\n586,1,1");
}

TEST_F(SwitchTest, ThrowWithoutTryFailsWithTheText) {
  auto s = parse("throw \"oops\"\n");
  ASSERT_NE(s, nullptr);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kError);
  // The thrown mark sets this text apart from a list of numbered entries; the check at the end
  // shows that a later addExec leaves it unchanged.
  EXPECT_TRUE(QBexecerrors.isThrown());
  EXPECT_EQ(error_text(QBexecerrors), "oops");
  // The thrown text stays as it is while the error travels outwards.
  QBexecerrors.addExec(QB_EE_HANDLER_STATEMENT, 1, 1);
  EXPECT_EQ(error_text(QBexecerrors), "oops");
}

TEST_F(SwitchTest, CatchReceivesTheThrownText) {
  auto s = parse("try\n throw \"oops\"\ncatch e\n global g\nend try\n");
  ASSERT_NE(s, nullptr) << error_text(QBparseerrors);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  // The catch variable receives the bare text, without numbers or positions. Entering the catch
  // part also empties the error list and clears the thrown mark, so the whole statement can end
  // normally.
  EXPECT_EQ(value_of(var("e")), "oops");
  EXPECT_TRUE(QBexecerrors.isEmpty());
  EXPECT_FALSE(QBexecerrors.isThrown());
}

TEST_F(SwitchTest, CatchReceivesExecutionErrors) {
  auto s = parse("try\n global g\ncatch e\nend try\n");
  ASSERT_NE(s, nullptr);
  // An ordinary execution error takes the same way into "e" as a thrown text, but arrives in its
  // list form: number 240, then the two position values 3 and 4.
  append_statement(dynamic_cast<QBTry*>(s.get())->getTry(), new QBScriptedStatement([](QBExecPoint&) {
                     QBexecerrors.addExec(QB_EE_HANDLER_STATEMENT, 3, 4);
                     return QBExecStatus::kError;
                   }));
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  EXPECT_EQ(value_of(var("e")), "240,3,4");
  EXPECT_TRUE(QBexecerrors.isEmpty());
}

TEST_F(SwitchTest, FinallyRunsOnEveryWayOut) {
  struct Case {
    const char* text;
    QBExecStatus status;
  };
  // The rows leave the try part normally, by an error, by a loop exit, through the catch part and
  // by "exit to top". The status of the try or catch part must survive the finally part in each of
  // them.
  const Case cases[] = {
      {"try\n global g\nfinally\n global h\nend try\n", QBExecStatus::kNormal},
      // An error with an empty catch part is discarded.
      {"try\n throw \"x\"\nfinally\n global h\nend try\n", QBExecStatus::kNormal},
      {"try\n exit repeat\nfinally\n global h\nend try\n", QBExecStatus::kExitRepeat},
      {"try\n throw \"x\"\ncatch e\n next repeat\nfinally\n global h\nend try\n", QBExecStatus::kNextRepeat},
      {"try\n exit to top\nfinally\n global h\nend try\n", QBExecStatus::kNormal},
  };
  for (const Case& c : cases) {
    reset();
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text << error_text(QBparseerrors);
    auto* finally_ran = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
    // It is placed after "global h", so it is the second statement of the finally part. That
    // position is what makes the early stop under "exit to top" visible as a count of 0.
    append_statement(dynamic_cast<QBTry*>(s.get())->getFinally(), finally_ran);
    // A global flag that "exit to top" raises; it has to be down before each run, or the
    // statements of this row would be stopped as well.
    QBabortall = false;
    QBExecPoint ep;
    EXPECT_EQ(s->exec(ep), c.status) << c.text;
    // Under "exit to top" the finally part stops after its first statement.
    EXPECT_EQ(finally_ran->runs, QBabortall ? 0 : 1) << c.text;
    EXPECT_TRUE(QBexecerrors.isEmpty()) << c.text << error_text(QBexecerrors);
  }
}

TEST_F(SwitchTest, StatusOfTheFinallyPartDoesNotReplaceTheTryStatus) {
  auto s = parse("try\n exit repeat\nfinally\n next repeat\nend try\n");
  ASSERT_NE(s, nullptr);
  QBExecPoint ep;
  // Both parts leave with a loop exit, but a different one, so kNextRepeat here would mean that
  // the finally part had overwritten the status.
  EXPECT_EQ(s->exec(ep), QBExecStatus::kExitRepeat);
}

TEST_F(SwitchTest, PassInCatchReRaisesAfterFinally) {
  QBScriptPoint sp(nullptr, &handlers_, "try\n throw \"oops\"\ncatch e\n pass mouseUp\nfinally\n global h\nend try\n");
  // Gives the parser the handler that "pass mouseUp" refers to and makes "e" one of its locals,
  // which parse() does not do.
  sp.setHandler(handler_);
  std::unique_ptr<QBStatement> s = parse_statement(sp);
  ASSERT_NE(s, nullptr) << error_text(QBparseerrors);
  auto* finally_ran = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
  append_statement(dynamic_cast<QBTry*>(s.get())->getFinally(), finally_ran);
  // The catch variable is a handler local: run inside a call of the handler.
  QBExecPoint ep;
  // Sets up the handler's locals for as long as this object lives. It must be installed before
  // exec, because the catch part writes to "e".
  QBHandlerActivation call(*handler_, ep, nullptr);
  ASSERT_TRUE(call.installed());
  EXPECT_EQ(s->exec(ep), QBExecStatus::kError);
  EXPECT_EQ(finally_ran->runs, 1);
  EXPECT_FALSE(QBexecerrors.isThrown());
  // The passed text returns as an ordinary first entry and no longer counts as thrown. That is why
  // 602 can be added behind it, unlike the text of an uncaught throw, which stays alone.
  EXPECT_EQ(error_text(QBexecerrors), "oops\n602,1,1");
}

// A catch that puts a number into its variable and passes re-raises the number's
// text; without room for that text the list tells of the memory, not of nothing.
TEST_F(SwitchTest, PassReRaisesANumberInTheCatchVariable) {
  for (const bool starved : {false, true}) {
    reset();
    auto s = parse("try\n throw \"oops\"\ncatch e\n global g\nend try\n");
    ASSERT_NE(s, nullptr) << error_text(QBparseerrors);
    QBVariable* caught = var("e");
    ASSERT_NE(caught, nullptr);
    // Captures by reference, which holds because the lambda runs only inside exec below, while
    // caught and starved are still in scope.
    append_statement(dynamic_cast<QBTry*>(s.get())->getCatch(), new QBScriptedStatement([&](QBExecPoint&) {
                       caught->setNumber(219);
                       // Armed as the last step of the catch part, so the first allocation to fail
                       // is one made after the pass, when the number 219 has to be turned into
                       // text.
                       if (starved) engine_fail_allocation_at(1);
                       return QBExecStatus::kPass;
                     }));
    QBExecPoint ep;
    const QBExecStatus status = s->exec(ep);
    // Failures are switched off before the checks, since building the expected and actual texts
    // needs memory too.
    engine_fail_allocations_from(0);
    engine_restore_reserves();
    EXPECT_EQ(status, QBExecStatus::kError);
    EXPECT_FALSE(QBexecerrors.isThrown());
    // In the starved run the entry 1,1,1 takes the place of "219". The 602 entry follows in both
    // runs, so the try statement reports itself either way.
    EXPECT_EQ(error_text(QBexecerrors), starved ? "1,1,1\n602,1,1" : "219\n602,1,1") << starved;
  }
}

TEST_F(SwitchTest, FailureInCatchSkipsFinally) {
  auto s = parse("try\n global g\ncatch e\n global g\nfinally\n global h\nend try\n");
  ASSERT_NE(s, nullptr);
  auto* try_part = dynamic_cast<QBTry*>(s.get());
  append_statement(try_part->getTry(), new QBScriptedStatement([](QBExecPoint&) {
                     QBexecerrors.addExec(QB_EE_HANDLER_STATEMENT, 2, 2);
                     return QBExecStatus::kError;
                   }));
  // Replaces a normal catch with one that fails itself. The first error has already been caught at
  // that point, yet it must not be lost.
  append_statement(try_part->getCatch(), new QBScriptedStatement([](QBExecPoint&) {
                     QBexecerrors.addExec(QB_EE_ADD_DESTINATION, 9, 9);
                     return QBExecStatus::kError;
                   }));
  auto* finally_ran = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
  append_statement(try_part->getFinally(), finally_ran);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kError);
  EXPECT_EQ(finally_ran->runs, 0);
  // The list keeps the caught error first, then the one from the catch part, then the entry of the
  // try statement. A failing catch is the one way out tested here that leaves the finally part
  // unrun, in contrast to "pass".
  EXPECT_EQ(error_text(QBexecerrors), "240,2,2\n9,9,9\n602,1,1");
}

TEST_F(SwitchTest, ExitRepeatInsideTryInsideALoop) {
  auto s = parse("repeat 3\n try\n  exit repeat\n finally\n  global h\n end try\nend repeat\n");
  ASSERT_NE(s, nullptr) << error_text(QBparseerrors);
  auto* loop = dynamic_cast<QBRepeat*>(s.get());
  auto* finally_ran = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
  // The try statement is the first statement in the loop body, so the head of the loop's list can
  // be cast directly.
  append_statement(dynamic_cast<QBTry*>(loop->getStatements())->getFinally(), finally_ran);
  QBExecPoint ep;
  // The try hands kExitRepeat to the loop, which consumes it and ends normally. One run of the
  // finally part instead of three shows that the loop stopped in its first round.
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  EXPECT_EQ(finally_ran->runs, 1);
}

TEST_F(SwitchTest, TryParseErrors) {
  // Text that ends inside the block gives 427, as does a wrong "end". The four 218 rows are catch
  // lines without a usable variable name, or a second catch after a complete one.
  expectParseErrors({
      {"try", "427"},
      {"try\ncatch\nend try\n", "218"},
      {"try\ncatch pi\nend try\n", "218"},
      {"try\ncatch word\nend try\n", "218"},
      {"try\ncatch e\ncatch f\nend try\n", "218"},
      {"try\nend repeat\n", "427"},
      {"try\n then\nend try\n", "424"},
      {"try\n 42\nend try\n", "426"},
      {"throw\n", "418"},
  });
}

}  // namespace
