/*
 * Tests the script language's repeat statement, from parsing to the status and errors it ends
 * with. A typical test parses a loop whose body is a lone global declaration, appends a C++
 * statement that counts passes, logs the loop variable or returns a chosen status, and then runs
 * the loop on an execution point. The appending has to come between the parse and the run. A few
 * tests steer the loop through global state instead: the abort flag, the display and the interrupt
 * check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/script/controlstructures.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "support/recording_display.h"
#include "support/script_fixture.h"
#include "support/scripted_statement.h"

namespace {

// Adds to the script fixture the two steps that many tests here share: reaching the loop behind a
// parsed statement, and running it with a log.
class RepeatTest : public ScriptFixture {
 protected:

  // The pointer is borrowed from the unique_ptr and is null if the parsed statement is some other
  // kind.
  QBRepeat* repeat(const std::unique_ptr<QBStatement>& s) { return dynamic_cast<QBRepeat*>(s.get()); }

  // Parses the loop, attaches a statement that logs the loop variable and runs it.
  QBExecStatus runLogging(const char* text, const char* variable, std::vector<std::string>& log) {
    // The failed parse is handled by hand because a gtest ASSERT can only be used in a function
    // that returns void.
    auto loop = parse(text);
    EXPECT_NE(loop, nullptr) << text;
    if (loop == nullptr) return QBExecStatus::kError;
    // The logger comes after the parsed body, so it sees the variable as each pass leaves it. It
    // holds the log by reference, which is fine because the loop is gone by the time this method
    // returns.
    append_statement(repeat(loop)->getStatements(), new QBScriptedStatement([&, variable](QBExecPoint&) {
                       log.push_back(value_of(var(variable)));
                       return QBExecStatus::kNormal;
                     }));
    QBExecPoint ep;
    return loop->exec(ep);
  }
};

TEST_F(RepeatTest, ParsesEachForm) {
  struct Case {
    const char* text;
    QBRepeatForm form;
    double step;
    uint16_t unit;
  };
  // "down to" is stored as a step of -1, while the other forms keep 1 even where nothing is
  // stepped. The unit is set only by the "for each" forms, here 11 for words and 7 for lines, and
  // stays 0 elsewhere.
  const Case cases[] = {
      {"repeat\n global g\nend repeat\n", QB_REPEAT_FOREVER, 1.0, 0},
      {"repeat forever\n global g\nend repeat\n", QB_REPEAT_FOREVER, 1.0, 0},
      {"repeat 3 times\n global g\nend repeat\n", QB_REPEAT_COUNT, 1.0, 0},
      {"repeat for 3 times\n global g\nend repeat\n", QB_REPEAT_COUNT, 1.0, 0},
      {"repeat until \"true\"\n global g\nend repeat\n", QB_REPEAT_UNTIL, 1.0, 0},
      {"repeat while \"true\"\n global g\nend repeat\n", QB_REPEAT_WHILE, 1.0, 0},
      {"repeat with i = 1 to 3\n global g\nend repeat\n", QB_REPEAT_WITH, 1.0, 0},
      {"repeat with i = 3 down to 1\n global g\nend repeat\n", QB_REPEAT_WITH, -1.0, 0},
      {"repeat for each word w in \"a b\"\n global g\nend repeat\n", QB_REPEAT_EACH, 1.0, 11},
      {"repeat for each line w in \"a\"\n global g\nend repeat\n", QB_REPEAT_EACH, 1.0, 7},
  };
  for (const Case& c : cases) {
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text;
    QBRepeat* r = repeat(s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getForm(), c.form) << c.text;
    EXPECT_EQ(r->getStep(), c.step) << c.text;
    EXPECT_EQ(r->getUnit(), c.unit) << c.text;
    EXPECT_NE(r->getStatements(), nullptr) << c.text;
  }
  auto stepped = parse("repeat with i = 1 to 10 step 5\n global g\nend repeat\n");
  ASSERT_NE(stepped, nullptr);
  // A written step is kept as an expression, since its value is only known when the loop runs.
  EXPECT_NE(repeat(stepped)->getStepExpression(), nullptr);
}

TEST_F(RepeatTest, ParseErrors) {
  // Each text is paired with the code its parse must report. Some stop in mid-clause to reach the
  // end of the script where a word is due. A body that runs out and one closed by "end if" give
  // the same code, 338, and a constant such as "pi" is refused as a loop variable with 329.
  expectParseErrors({
      {"repeat with\n", "337"},
      {"repeat with i 1 to 3\nend repeat\n", "334"},
      {"repeat with i =", "327"},
      {"repeat with i = 1 up to 3\nend repeat\n", "336"},
      {"repeat with i = 1 down 3\nend repeat\n", "330"},
      {"repeat with i = 1 of 3\nend repeat\n", "335"},
      {"repeat with pi = 1 to 2\nend repeat\n", "329"},
      {"repeat for each w in x\nend repeat\n", "319"},
      {"repeat for each word w of x\nend repeat\n", "332"},
      {"repeat 3", "322"},
      {"repeat", "320"},
      {"repeat 3\n global g\n", "338"},
      {"repeat 3\n global g\nend if\n", "338"},
      {"repeat 3\n then\nend repeat\n", "324"},
      {"repeat 3\n 42\nend repeat\n", "333"},
  });
  // A form word that cannot begin the clause is a parse error like any other, with
  // nothing on standard error.
  for (const char* text : {"repeat step 3\nend repeat\n", "repeat each x\nend repeat\n"}) {
    reset();
    // gtest allows one capture of standard error at a time, so each is collected before the next
    // text begins its own.
    testing::internal::CaptureStderr();
    EXPECT_EQ(parse(text), nullptr) << text;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(last_error_code(QBparseerrors), "319") << text;
  }
}

TEST_F(RepeatTest, CountsRoundHalfAwayFromZero) {
  struct Case {
    const char* text;
    int passes;
  };
  // Halves go up, so 2.5 gives three passes while "2.4" gives two. Zero and negative counts give
  // no pass and are no error, and a number written as text counts like any other.
  const Case cases[] = {
      {"repeat 3 times\n global g\nend repeat\n", 3},
      {"repeat 0 times\n global g\nend repeat\n", 0},
      {"repeat \"-2\" times\n global g\nend repeat\n", 0},
      {"repeat 2.5 times\n global g\nend repeat\n", 3},
      {"repeat \"2.4\"\n global g\nend repeat\n", 2},
  };
  for (const Case& c : cases) {
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text;
    auto* counter = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
    // Appended last, so it counts only passes that reach the end of the body.
    append_statement(repeat(s)->getStatements(), counter);
    QBExecPoint ep;
    EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal) << c.text;
    EXPECT_EQ(counter->runs, c.passes) << c.text;
  }
}

TEST_F(RepeatTest, CountThatIsNoNumberFails) {
  auto s = parse("repeat \"abc\" times\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kError);
  std::string errors(QBexecerrors.getText().sptr, QBexecerrors.getText().length);
  // Only the code and the first number after it are checked; the second number is left open.
  EXPECT_NE(errors.find("488,1,"), std::string::npos) << errors;
}

TEST_F(RepeatTest, WithLoopsStepToTheEndValueAndNoFurther) {
  struct Case {
    const char* text;
    std::vector<std::string> passes;
    const char* left;
  };
  // The variable keeps the last value that had a pass. From 1 to 10 by 5 the passes are 1 and 6;
  // the next value, 11, is past the end and is not stored, so 6 is left. Going down from 10 by -4
  // gives 10, 6 and 2, and -2 is never stored. A loop with no pass still sets the variable: 1 to 0
  // leaves 0. Ends and steps may be given as text.
  const Case cases[] = {
      {"repeat with i = 1 to 3\n global g\nend repeat\n", {"1", "2", "3"}, "3"},
      {"repeat with i = 3 down to 1\n global g\nend repeat\n", {"3", "2", "1"}, "1"},
      {"repeat with i = 1 to 10 step 5\n global g\nend repeat\n", {"1", "6"}, "6"},
      {"repeat with i = 1 to 0\n global g\nend repeat\n", {}, "0"},
      {"repeat with i = 1 to 2 step 0.5\n global g\nend repeat\n", {"1", "1.5", "2"}, "2"},
      {"repeat with i = 10 down to \"1\" step \"-4\"\n global g\nend repeat\n", {"10", "6", "2"}, "2"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    EXPECT_EQ(runLogging(c.text, "i", log), QBExecStatus::kNormal) << c.text;
    EXPECT_EQ(log, c.passes) << c.text;
    EXPECT_EQ(value_of(var("i")), c.left) << c.text;
  }
}

TEST_F(RepeatTest, WithLoopSeesChangesTheBodyMakes) {
  auto s = parse("repeat with i = 1 to 5\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  auto* body = new QBScriptedStatement([this](QBExecPoint&) {
    // The next value is worked out from the variable itself. A loop that kept a counter of its own
    // would ignore the 4 and make five passes.
    if (value_of(var("i")) == "1") var("i")->setNumber(4);
    return QBExecStatus::kNormal;
  });
  append_statement(repeat(s)->getStatements(), body);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  EXPECT_EQ(body->runs, 2);  // 1, then 4 stepped to 5
}

TEST_F(RepeatTest, ForEachCutsTheTextItself) {
  struct Case {
    const char* text;
    std::vector<std::string> passes;
  };
  // Words are parted by runs of spaces, and spaces at either end add nothing. Items keep the empty
  // one between two commas, but a comma at the end does not open another, so "x,,y," has three.
  // Empty text gives no pass at all.
  const Case cases[] = {
      {"repeat for each word w in \"  a  b c \"\n global g\nend repeat\n", {"a", "b", "c"}},
      {"repeat for each item w in \"x,,y,\"\n global g\nend repeat\n", {"x", "", "y"}},
      {"repeat for each char w in \"abc\"\n global g\nend repeat\n", {"a", "b", "c"}},
      {"repeat for each character w in \"\"\n global g\nend repeat\n", {}},
      {"repeat for each token w in \"put 1 into x\"\n global g\nend repeat\n", {"put", "1", "into", "x"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    reset();
    EXPECT_EQ(runLogging(c.text, "w", log), QBExecStatus::kNormal) << c.text;
    EXPECT_EQ(log, c.passes) << c.text;
  }
}

TEST_F(RepeatTest, ForEachWorksOnTheTextAsItWasAtTheStart) {
  // Both names are declared before the parse, so that the test can fill t before the loop runs.
  scriptLocals({"t", "w"});
  auto s = parse("repeat for each line w in t\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr) << QBparseerrors.getText().sptr;
  QBVariable* t = var("t");
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->setString("one\ntwo\n"_qb));
  std::vector<std::string> log;
  append_statement(repeat(s)->getStatements(), new QBScriptedStatement([&](QBExecPoint&) {
                     log.push_back(value_of(var("w")));
                     // Replaces the text while the loop is still walking it. Cutting from the
                     // variable instead of the starting text would bring up "entirely" or "and
                     // longer" in later passes.
                     var("t")->setString("changed\nentirely\nand longer\n"_qb);
                     return QBExecStatus::kNormal;
                   }));
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  // No empty last line after the final line feed.
  EXPECT_EQ(log, (std::vector<std::string>{"one", "two"}));
  // The variable holds a value of its own once the loop has ended.
  EXPECT_EQ(value_of(var("w")), "two");
}

TEST_F(RepeatTest, ForEachElementVisitsACopyOfTheArray) {
  scriptLocals({"a", "e"});
  auto s = parse("repeat for each element e in a\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  QBVariable* a = var("a");
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->makeTable(8));
  const char* keys[] = {"k1", "k2", "k3"};
  const char* values[] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    QBExecPoint value;
    // The lengths are passed by hand: one byte for each value here and two for each key below.
    value.copyString(values[i], 1);
    ASSERT_TRUE(a->store(value, QBString(keys[i], 2), true, false));
  }
  std::vector<std::string> log;
  append_statement(repeat(s)->getStatements(), new QBScriptedStatement([&](QBExecPoint&) {
                     log.push_back(value_of(var("e")));
                     // Emptying the array inside the loop does not disturb the walk.
                     var("a")->clear(true);
                     return QBExecStatus::kNormal;
                   }));
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  // Sorted first because the order in which elements are visited is not part of what is tested.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (std::vector<std::string>{"x", "y", "z"}));

  // Over a value that is no array the element form fails.
  auto text = parse("repeat for each element e in \"abc\"\n global g\nend repeat\n");
  ASSERT_NE(text, nullptr);
  // The form parses over any expression, so whether the value is an array only comes out at run
  // time.
  EXPECT_EQ(text->exec(ep), QBExecStatus::kError);
  EXPECT_EQ(last_error_code(QBexecerrors), "488");
}

TEST_F(RepeatTest, ForEachLineAndItemUseTheDelimiters) {
  auto s = parse("repeat for each line w in \"p;q\"\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  std::vector<std::string> log;
  append_statement(repeat(s)->getStatements(), new QBScriptedStatement([&](QBExecPoint&) {
                     log.push_back(value_of(var("w")));
                     return QBExecStatus::kNormal;
                   }));
  QBExecPoint ep;
  // The delimiter is taken from the execution point the loop is run with, so it has to be set
  // before exec.
  ep.lineDelimiter = ';';
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  EXPECT_EQ(log, (std::vector<std::string>{"p", "q"}));
}

TEST_F(RepeatTest, StatusesOfTheBody) {
  // Pass 2 skips the rest of its statements; pass 3 leaves the loop.
  auto s = parse("repeat 5\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  int pass = 0;
  // Pass 1 runs both statements, pass 2 stops before the second and pass 3 ends the loop. That
  // makes three runs of this one and a single run of the one after it.
  auto* jumper = new QBScriptedStatement([&](QBExecPoint&) {
    ++pass;
    if (pass == 2) return QBExecStatus::kNextRepeat;
    if (pass == 3) return QBExecStatus::kExitRepeat;
    return QBExecStatus::kNormal;
  });
  auto* after = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
  append_statement(repeat(s)->getStatements(), jumper);
  append_statement(repeat(s)->getStatements(), after);
  QBExecPoint ep;
  // The loop uses up both repeat statuses; its caller sees a normal end.
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  EXPECT_EQ(jumper->runs, 3);
  EXPECT_EQ(after->runs, 1);

  // Other statuses end the loop and are its own.
  for (QBExecStatus status : {QBExecStatus::kExitHandler, QBExecStatus::kExitSwitch, QBExecStatus::kPass, QBExecStatus::kPassAll}) {
    auto loop = parse("repeat 5\n global g\nend repeat\n");
    auto* ender = new QBScriptedStatement([status](QBExecPoint&) { return status; });
    append_statement(repeat(loop)->getStatements(), ender);
    // A status that is not about repeating is handed up unchanged after the first pass, so that an
    // enclosing switch or handler can act on it.
    EXPECT_EQ(loop->exec(ep), status);
    EXPECT_EQ(ender->runs, 1);
  }
}

TEST_F(RepeatTest, FailingStatementLeavesATrail) {
  auto s = parse("repeat 5\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  append_statement(repeat(s)->getStatements(), new QBScriptedStatement([](QBExecPoint&) {
                     // Stands in for a statement that fails and records its own error first.
                     QBexecerrors.addExec(QB_EE_CLICK_LOCATION, 2, 3);
                     return QBExecStatus::kError;
                   }));
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kError);
  std::string errors(QBexecerrors.getText().sptr, QBexecerrors.getText().length);
  // The innermost error comes first: the statement's entry with its 2 and 3, then the loop's own
  // entry, 489, on a new line. The order lets a reader follow the failure outwards.
  EXPECT_EQ(errors, "100,2,3\n489,1,1");
}

TEST_F(RepeatTest, ExitToTopEndsTheLoop) {
  auto s = parse("repeat forever\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  auto* exit_all = new QBScriptedStatement([](QBExecPoint&) {
    // The statement itself ends normally, so only the global flag can stop the loop. It has to be
    // looked at between statements too, or the one appended next would still run.
    QBabortall = true;
    return QBExecStatus::kNormal;
  });
  auto* after = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
  append_statement(repeat(s)->getStatements(), exit_all);
  append_statement(repeat(s)->getStatements(), after);
  QBExecPoint ep;
  // Leaving by the flag is no error.
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  EXPECT_EQ(exit_all->runs, 1);
  EXPECT_EQ(after->runs, 0);
}

TEST_F(RepeatTest, InterruptStopsForever) {
  QBRecordingDisplay display;
  // The loop has no end of its own, so this test finishes only if the loop notices the interrupt.
  display.abort = true;
  QBDisplay* saved = QBscreen;
  QBscreen = &display;
  auto s = parse("repeat forever\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  QBExecPoint ep;
  QBExecStatus status = s->exec(ep);
  // The screen is put back before the checks, because the display is a local of this test.
  QBscreen = saved;
  EXPECT_EQ(status, QBExecStatus::kError);
  EXPECT_EQ(last_error_code(QBexecerrors), "487");
}

// The loop asks the script layer's own check, whoever installed it: no display here,
// and the third pass is interrupted.
int interrupt_checks = 0;
// Counts the call before comparing, so the first two calls answer false and the third true.
bool third_check_interrupts() { return ++interrupt_checks == 3; }

TEST_F(RepeatTest, InterruptComesThroughTheScriptLayersCheck) {
  interrupt_checks = 0;
  QBscreen = nullptr;
  // With no display set, an interrupt can only reach the loop through this function pointer.
  QBinterruptcheck = third_check_interrupts;
  auto s = parse("repeat forever\n global g\nend repeat\n");
  ASSERT_NE(s, nullptr);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kError);
  // Exactly three calls: the loop asks once for each pass and stops at the first yes.
  EXPECT_EQ(interrupt_checks, 3);
  EXPECT_EQ(last_error_code(QBexecerrors), "487");
  QBinterruptcheck = nullptr;
  // Empties the list of the interrupt's error before the next loop. That one runs with neither a
  // display nor a check, and must still end normally.
  QBexecerrors.clear();
  auto once = parse("repeat 5\n global g\nend repeat\n");
  ASSERT_NE(once, nullptr);
  EXPECT_EQ(once->exec(ep), QBExecStatus::kNormal);
}

TEST_F(RepeatTest, UntilAndWhileTestTheCondition) {
  struct Case {
    const char* text;
    int passes;
  };
  // The condition is tested before the first pass, so all three bodies are skipped. Case does not
  // matter in "TRUE", and the number 1 does not count as true.
  const Case cases[] = {
      {"repeat until \"TRUE\"\n global g\nend repeat\n", 0},
      {"repeat while \"false\"\n global g\nend repeat\n", 0},
      {"repeat while 1\n global g\nend repeat\n", 0},
  };
  for (const Case& c : cases) {
    auto s = parse(c.text);
    ASSERT_NE(s, nullptr) << c.text;
    auto* body = new QBScriptedStatement([](QBExecPoint&) { return QBExecStatus::kNormal; });
    append_statement(repeat(s)->getStatements(), body);
    QBExecPoint ep;
    EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal) << c.text;
    EXPECT_EQ(body->runs, c.passes) << c.text;
  }
  // A condition that stays true runs until the body leaves.
  auto s = parse("repeat while \"True\"\n global g\nend repeat\n");
  int runs = 0;
  auto* body = new QBScriptedStatement([&](QBExecPoint&) {
    // The condition is a constant, so the body's exit on its third run is the only way out.
    return ++runs == 3 ? QBExecStatus::kExitRepeat : QBExecStatus::kNormal;
  });
  append_statement(repeat(s)->getStatements(), body);
  QBExecPoint ep;
  EXPECT_EQ(s->exec(ep), QBExecStatus::kNormal);
  EXPECT_EQ(body->runs, 3);
}

}  // namespace
