// The script debugger as the engine drives it: a stack "Script Debugger" whose card
// script notes each trace message it receives, a traced stack whose handlers report
// their statements, failures handed to the debugger and tried again only when it
// took them, and the hold that ends on traceReturn or on quit.
#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "support/recording_display.h"
#include "support/values.h"

namespace {

// The debugger's script: every message it receives goes on a line of gLog (the
// object by its first word, a failure by its error code), and the held script goes
// on unless gHold is set; gAbort stops the tracing, and a failure sets gFix to a
// number first.
const char kDebuggerScript[] =
    "global gLog, gHold, gFix, gAbort\n"
    "on trace o, h, l, c\n"
    "  put \"trace\" && word 1 of o && h && l && c & return after gLog\n"
    "  if gAbort is true then set the traceAbort to true\n"
    "  if gHold is not true then set the traceReturn to true\n"
    "end trace\n"
    "on traceError o, h, l, c, e\n"
    "  put \"traceError\" && h && l && c && item 1 of line 1 of e & return after gLog\n"
    "  put 5 into gFix\n"
    "  if gHold is not true then set the traceReturn to true\n"
    "  return \"debugger's\"\n"
    "end traceError\n"
    "on traceBreak o, h, l, c\n"
    "  put \"traceBreak\" && h && l && c & return after gLog\n"
    "  set the traceReturn to true\n"
    "end traceBreak\n"
    "on traceDone\n"
    "  put \"traceDone\" & return after gLog\n"
    "  set the traceReturn to true\n"
    "end traceDone\n";

// The traced stack's card: "work" runs two statements; "tryIt" puts into gSeen what
// "fetchIt" leaves in the result: "x" from "keep", then it adds gFix to 1, which
// fails until gFix is a number.
const char kTracedScript[] =
    "global gFix, gSeen\n"
    "on work\n"
    "  put 1 into x\n"
    "  put x + 1 into y\n"
    "end work\n"
    "on tryIt\n"
    "  put fetchIt() into gSeen\n"
    "end tryIt\n"
    "function fetchIt\n"
    "  keep\n"
    "  put gFix + 1 into y\n"
    "end fetchIt\n"
    "on keep\n"
    "  return \"x\"\n"
    "end keep\n"
    "on halt\n"
    "  breakpoint\n"
    "end halt\n";

// An event that asks the engine to quit.
struct Quitter : QBPendingTarget {
  void pendingDue(const char*, QBParameter*, const char*) override { QBquit = true; }
  bool appendLongId(QBExecPoint&) const override { return true; }
};

class DebuggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QBresult = &result_;
    QBdispatcher = &dispatcher_;
    QBnoui = true;
    traced_ = stack("prog", kTracedScript);
    card_ = traced_->getCurrentCard();
    QBtracestack = traced_;
    setGlobal("gFix", "x");
  }
  void TearDown() override {
    reset_stack_globals();
    QBdispatcher = nullptr;
    QBresult = nullptr;
    QBscreen = nullptr;
    QBquit = false;
  }

  QBStack* stack(const char* name, const char* card_script) {
    auto* made = new QBStack;
    made->setName(name);
    made->setOwner(&dispatcher_);
    QBStack::addMainStack(made);
    auto* card = new QBCard;
    made->appendCard(card);
    card->setScript(card_script);
    return made;
  }
  void addDebugger(const char* script = kDebuggerScript) { debugger_ = stack("Script Debugger", script); }

  static QBVariable* global(const char* name) {
    for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
      if (text_of(v->getName()) == name) return v;
    }
    return nullptr;
  }
  static void setGlobal(const char* name, const char* value) {
    QBVariable* v = global(name);
    if (v == nullptr) {
      v = new QBVariable(QBString::fromCString(name));
      v->setNext(QBglobals);
      QBglobals = v;
    }
    v->setString(QBString::fromCString(value));
  }
  static std::string log() { return value("gLog"); }
  static std::string value(const char* name) {
    QBVariable* v = global(name);
    if (v == nullptr) return "";
    QBExecPoint ep;
    v->fetch(ep, false);
    return text_of(ep);
  }

  QBMessageStatus send(const char* message) { return card_->sendMessage(QBString::fromCString(message), nullptr, true, false); }

  QBDispatch dispatcher_;
  QBVariable result_{"result"_qb};
  QBStack* traced_ = nullptr;
  QBStack* debugger_ = nullptr;
  QBCard* card_ = nullptr;
  QBRecordingDisplay window_display_;
};

TEST_F(DebuggerTest, ADeletedStackIsNoLongerTheTracedStack) {
  QBStack* sub = new QBStack;
  sub->setName("sub");
  traced_->addSubstack(sub);
  QBtracestack = sub;
  dispatcher_.deleteStack(traced_, true);
  EXPECT_EQ(QBtracestack, nullptr);
}

TEST_F(DebuggerTest, TracedHandlerReportsEachStatementThenDone) {
  addDebugger();
  EXPECT_EQ(send("work"), QBMessageStatus::kHandled);
  // The line before the first statement, each statement, the end line, then done.
  EXPECT_EQ(log(),
            "trace card work 2 0\n"
            "trace card work 3 1\n"
            "trace card work 4 1\n"
            "trace card work 5 0\n"
            "traceDone\n");
  EXPECT_FALSE(QBtracing);
  EXPECT_EQ(QBdebugdepth, 0);
}

TEST_F(DebuggerTest, ABreakpointStopsOnlyWhileTraced) {
  addDebugger();
  EXPECT_EQ(send("halt"), QBMessageStatus::kHandled);
  EXPECT_EQ(log(),
            "trace card halt 16 0\n"
            "trace card halt 17 1\n"
            "traceBreak halt 17 1\n"
            "trace card halt 18 0\n"
            "traceDone\n");
  setGlobal("gLog", "");
  QBtracestack = nullptr;
  EXPECT_EQ(send("halt"), QBMessageStatus::kHandled);
  EXPECT_EQ(log(), "");
}

TEST_F(DebuggerTest, NothingIsSentWithoutTraceStackOrOutsideIt) {
  addDebugger();
  QBtracestack = nullptr;
  EXPECT_EQ(send("work"), QBMessageStatus::kHandled);
  EXPECT_EQ(log(), "");
  // A stack other than the traced one runs its handlers untraced.
  QBtracestack = debugger_;
  EXPECT_EQ(send("work"), QBMessageStatus::kHandled);
  EXPECT_EQ(log(), "");
}

TEST_F(DebuggerTest, AFailureTheDebuggerTakesIsTriedAgain) {
  addDebugger();
  EXPECT_EQ(send("tryIt"), QBMessageStatus::kHandled) << error_text(QBexecerrors);
  // The failure goes to the debugger with the error list's text, and the statement
  // runs again once it fixed gFix.
  EXPECT_EQ(log(),
            "trace card tryIt 6 0\n"
            "trace card tryIt 7 1\n"
            "trace card fetchIt 9 0\n"
            "trace card fetchIt 10 1\n"
            "trace card keep 13 0\n"
            "trace card keep 14 1\n"
            "trace card keep 15 0\n"
            "trace card fetchIt 11 1\n"
            "traceError fetchIt 11 1 618\n"
            "trace card fetchIt 12 0\n"
            "trace card tryIt 8 0\n"
            "traceDone\n");
  // The error list was the debugger's to see, and the held script's result stays.
  EXPECT_EQ(error_text(QBexecerrors), "");
  EXPECT_EQ(value("gSeen"), "x");
}

TEST_F(DebuggerTest, AFailureNoDebuggerTookIsNotTriedAgain) {
  struct Case {
    const char* what;
    bool debugger;
    bool hold;           // the debugger hears of it but does not let the script go on
    size_t heard;        // traceError messages: one for each level the failure leaves
  };
  for (const Case& c : {Case{"no debugger stack", false, false, 0}, Case{"held without events", true, true, 2}}) {
    SCOPED_TRACE(c.what);
    if (c.debugger) addDebugger();
    setGlobal("gLog", "");
    setGlobal("gHold", c.hold ? "true" : "false");
    EXPECT_EQ(send("tryIt"), QBMessageStatus::kError);
    size_t heard = 0;
    for (size_t at = log().find("traceError"); at != std::string::npos; at = log().find("traceError", at + 1)) ++heard;
    EXPECT_EQ(heard, c.heard) << log();
    EXPECT_EQ(value("gSeen"), "");
    EXPECT_FALSE(QBtracing);
    EXPECT_EQ(QBdebugdepth, 0);
  }
}

TEST_F(DebuggerTest, TraceAbortLetsTheScriptRunOnUntraced) {
  addDebugger();
  setGlobal("gAbort", "true");
  EXPECT_EQ(send("work"), QBMessageStatus::kHandled);
  EXPECT_EQ(log(), "trace card work 2 0\n");
  EXPECT_FALSE(QBtraceabort);
  EXPECT_FALSE(QBtracing);
}

TEST_F(DebuggerTest, QuitEndsTheHoldAndNothingIsTriedAgain) {
  QBRecordingDisplay display;
  display.user_interface = true;
  QBscreen = &display;
  QBnoui = false;
  addDebugger();
  setGlobal("gHold", "true");
  // The first trace message holds the script until the event comes; once quitting,
  // no hold waits, and the failure the debugger heard of is not tried again.
  Quitter quitter;
  static constexpr char kQuit[] = "quit";
  QBpending.addMessage(&quitter, kQuit, 0);
  EXPECT_EQ(send("tryIt"), QBMessageStatus::kError);
  EXPECT_TRUE(QBquit);
  EXPECT_EQ(log().find("trace card tryIt 6 0\ntrace card tryIt 7 1\n"), 0u) << log();
  EXPECT_NE(log().find("traceError fetchIt 11 1 618\n"), std::string::npos) << log();
  EXPECT_EQ(value("gSeen"), "");
  EXPECT_EQ(QBdebugdepth, 0);
  QBpending.clear();
}

// A debugger that also hears of variable stores, and that looks into the held
// handler with debugdo before its line 4.
const char kWatchingDebuggerScript[] =
    "global gLog\n"
    "on trace o, h, l, c\n"
    "  put \"trace\" && l & return after gLog\n"
    "  if l is 4 then\n"
    "    put empty into tPeek\n"
    "    debugdo \"put x + 10 into tPeek\"\n"
    "    put \"peek\" && tPeek & return after gLog\n"
    "  end if\n"
    "  set the traceReturn to true\n"
    "end trace\n"
    "on updateVariable n, v\n"
    "  put \"update\" && n && v & return after gLog\n"
    "  set the traceReturn to true\n"
    "end updateVariable\n"
    "on traceDone\n"
    "  set the traceReturn to true\n"
    "end traceDone\n";

TEST_F(DebuggerTest, StoresAreReportedAndDebugDoRunsInTheHeldHandler) {
  addDebugger(kWatchingDebuggerScript);
  EXPECT_EQ(send("work"), QBMessageStatus::kHandled) << error_text(QBexecerrors);
  EXPECT_EQ(log(),
            "trace 2\n"
            "trace 3\n"
            "update x 1\n"
            "trace 4\n"
            "peek 11\n"
            "update y 2\n"
            "trace 5\n");
  EXPECT_EQ(QBdebugcontext, nullptr);
  EXPECT_EQ(QBdebugpoint, nullptr);
  // Untraced, stores report nothing.
  setGlobal("gLog", "");
  QBtracestack = nullptr;
  EXPECT_EQ(send("work"), QBMessageStatus::kHandled);
  EXPECT_EQ(log(), "");
}

TEST_F(DebuggerTest, TheHeldStacksWindowTakesNoFocus) {
  // Outlives the stacks, which close their windows at the end of the test.
  QBscreen = &window_display_;
  ASSERT_TRUE(traced_->openWindow(QBRectangle{}, 1));
  QBStack* other = stack("other", "");
  ASSERT_TRUE(other->openWindow(QBRectangle{}, 1));
  other->focusIn();
  ASSERT_EQ(QBfocusedstack, other);
  QBdebugwindow = traced_->getWindow();
  traced_->focusIn();
  EXPECT_EQ(QBfocusedstack, other);
  QBdebugwindow = nullptr;
  traced_->focusIn();
  EXPECT_EQ(QBfocusedstack, traced_);
}

}  // namespace
