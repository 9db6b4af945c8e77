// The engine and host information functions, flushEvents, and me, target and the
// front and back scripts read from handlers of test objects.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/connect.h"
#include "core/engine/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "support/recording_display.h"
#include "support/expression_eval.h"
#include "support/object_tree.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }

TEST(EngineInfo, EnvironmentAndVersion) {
  const struct {
    bool noui;
    bool nofiles;
    const char* environment;
  } cases[] = {
      {true, true, "command line"},  // without a user interface, whatever file access is
      {true, false, "command line"},
      {false, true, "helper application"},
      {false, false, "development"},
  };
  const bool noui = QBnoui;
  const bool nofiles = QBnofiles;
  for (const auto& c : cases) {
    QBnoui = c.noui;
    QBnofiles = c.nofiles;
    EXPECT_EQ(evaluate_expression("the environment"), c.environment) << c.noui << c.nofiles;
  }
  QBnoui = noui;
  QBnofiles = nofiles;
  expect_values({
      {"the version", "2.4.2"},
      {"the version = 2.4", "true"},
      {"the version + 0.1", "2.5"},
      {"the buildNumber", "1"},
      {"the heapSpace && the stackSpace", "1000000 1000000"},
      {"the processId > 0", "true"},
      {"the seconds > 1700000000", "true"},
      // The three clocks read one time, in their units.
      {"abs(the ticks / 60 - the seconds) < 2 and abs(the milliseconds / 1000 - the seconds) < 2", "true"},
      {"the pendingMessages & the movingControls", ""},
      {"the frontScripts & the backScripts", ""},
  });
}

// Every clock form is the clock's whole count in its unit, read between two reads of
// the clock: never one low, as a product of rounded seconds may be.
TEST(EngineInfo, ClockFormsComeFromTheWholeCount) {
  const auto millis = [] { return static_cast<long long>(std::llround(os_seconds() * 1000.0)); };
  for (int i = 0; i < 2000; ++i) {
    const long long before = millis();
    const long long ms = std::stoll(evaluate_expression("the milliseconds"));
    const long long ticks = std::stoll(evaluate_expression("the ticks"));
    const long long seconds = std::stoll(evaluate_expression("the seconds"));
    const long long long_ms = std::stoll(evaluate_expression("the long milliseconds"));
    const long long after = millis();
    ASSERT_LE(before, ms);
    ASSERT_LE(ms, long_ms);
    ASSERT_LE(long_ms, after);
    ASSERT_LE(before * 60 / 1000, ticks);
    ASSERT_LE(ticks, after * 60 / 1000);
    ASSERT_LE(before / 1000, seconds);
    ASSERT_LE(seconds, after / 1000);
  }
}

// Sizes both builds answer without asking for a block the sanitizer refuses; absurd
// sizes are answered before the heap is asked.
TEST(EngineInfo, HasMemory) {
  expect_values({
      {"hasMemory(1)", "true"},
      {"hasMemory(1e6)", "true"},
      {"the hasMemory of 1000", "true"},
      {"hasMemory(\"64\")", "true"},
      {"hasMemory(0)", "true"},
      {"hasMemory(\"\")", "true"},  // an empty value is 0
      {"hasMemory(0.4)", "true"},      // rounds to 0
      {"hasMemory(-0.4)", "true"},
      {"hasMemory(-0.5)", "false"},    // half away from zero: -1
      {"hasMemory(-1)", "false"},
      {"hasMemory(-1e300)", "false"},
      {"hasMemory(1e300)", "false"},
      {"hasMemory(9.3e18)", "false"},         // beyond the address space
      {"hasMemory(\"abc\")", "error 243"},
      {"hasMemory(1 / 0)", "error 378,243"},
  });
  EXPECT_EQ(evaluate_expression("the hasMemory").substr(0, 19), "parse error 123,176");
#if !defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator aborts on a request this large instead of failing it.
  EXPECT_EQ(evaluate_expression("hasMemory(1e15)"), "false");
#endif
}

TEST(EngineInfo, WaitDepthOutsideAnyWait) {
  expect_values({{"the waitDepth", "0"}, {"waitDepth()", "0"}});
  QBwaitdepth = 3;
  EXPECT_EQ(evaluate_expression("the waitDepth + 1"), "4");
}

// The display's abort key and the terminal's interrupt key both show; reading the
// function leaves the interrupt for the script's own check.
TEST(EngineInfo, InterruptIsReadWithoutTakingIt) {
  QBRecordingDisplay display;
  QBDisplay* saved = QBscreen;
  QBscreen = &display;
  EXPECT_EQ(evaluate_expression("the interrupt"), "false");
  display.abort = true;
  EXPECT_EQ(evaluate_expression("the interrupt"), "true");
  EXPECT_EQ(evaluate_expression("interrupt()"), "true");
  EXPECT_TRUE(engine_interrupted());
  display.abort = false;
  EXPECT_EQ(evaluate_expression("the interrupt"), "false");
  QBscreen = saved;
#ifdef _WIN32
  GTEST_SKIP() << "a raised SIGINT is no console interrupt on Windows";
#else
  os_watch_interrupt();
  ASSERT_EQ(std::raise(SIGINT), 0);
  EXPECT_EQ(evaluate_expression("the interrupt"), "true");
  EXPECT_EQ(evaluate_expression("the interrupt"), "true");
  EXPECT_TRUE(engine_interrupted());
  EXPECT_FALSE(engine_interrupted());
  EXPECT_EQ(evaluate_expression("the interrupt"), "false");
#endif
}

class FlushRecorder : public QBDisplay {
 public:
  void flushEvents(uint16_t kind) override { flushed.push_back(kind); }
  std::vector<uint16_t> flushed;
};

// The host's answers differ between machines: their shape is what is fixed.
TEST(EngineInfo, HostDescription) {
  const std::string platform = evaluate_expression("the platform");
  const struct {
    const char* expression;
    bool (*fits)(const std::string& value, const std::string& platform);
  } cases[] = {
      {"the platform",
       [](const std::string& v, const std::string&) {
         return !v.empty() && v.find(' ') == std::string::npos && v.find("error") == std::string::npos;
       }},
      // The system's name, a space, then its release.
      {"the systemVersion",
       [](const std::string& v, const std::string& p) {
         const std::string name = p == "Win32" ? "NT " : p + " ";
         return v.size() > name.size() && v.compare(0, name.size(), name) == 0;
       }},
      {"the machine",
       [](const std::string& v, const std::string&) {
         return !v.empty() && v.find_first_of(" \n") == std::string::npos && v.find("error") == std::string::npos;
       }},
      {"the processor = the machine", [](const std::string& v, const std::string&) { return v == "true"; }},
      // An absolute path with "/" only, of a file that is not there.
      {"the tempName",
       [](const std::string& v, const std::string&) {
         return v.find('/') != std::string::npos && v.find('\\') == std::string::npos &&
                !std::filesystem::exists(v);
       }},
      {"the tempName = the tempName", [](const std::string& v, const std::string&) { return v == "false"; }},
  };
  for (const auto& c : cases) {
    const std::string value = evaluate_expression(c.expression);
    EXPECT_TRUE(c.fits(value, platform)) << c.expression << ": " << value;
  }
}

TEST(EngineInfo, FlushEventsByName) {
  FlushRecorder display;
  QBDisplay* saved = QBscreen;
  QBscreen = &display;
  const struct {
    const char* expression;
    std::vector<uint16_t> flushed;
  } cases[] = {
      {"flushEvents(\"MouseDown\")", {1}},
      {"flushEvents(\"all\")", {0}},
      {"flushEvents(\"system\")", {9}},
      {"flushEvents(\"mousedown,keydown\")", {}},  // the whole text is one name
      {"flushEvents(\"mouse\")", {}},
  };
  for (const auto& c : cases) {
    display.flushed.clear();
    EXPECT_EQ(evaluate_expression(c.expression), "") << c.expression;
    EXPECT_EQ(display.flushed, c.flushed) << c.expression;
  }
  EXPECT_EQ(evaluate_expression("flushEvents(1 / 0)"), "error 378,238,212");
  QBscreen = saved;
}

class ScriptObjectsTest : public ObjectTreeFixture {
 protected:
  std::string call(QBObject& object, const std::string& script) {
    script_ = script;
    object.setScript(script_.c_str());
    QBresult->clear(true);
    const QBMessageStatus status = object.handleMessage(QB_HANDLER_FUNCTION, str("f"), nullptr, false, false);
    return status == QBMessageStatus::kHandled ? value_of(QBresult) : "<error " + error_codes(QBexecerrors) + ">";
  }
  static std::string nameOf(QBObject& object, uint16_t property) {
    QBExecPoint ep;
    EXPECT_EQ(object.getProperty(0, property, ep, QBString(), false), QBEvalStatus::kOk);
    return text_of(ep);
  }

  std::string script_;
  QBTestObject root_{QB_TYPE_CONTROL, "control", nullptr, 100, "root"};
  QBTestObject stack_{QB_TYPE_STACK, "stack", &root_, 1, "s"};
  QBTestObject card_{QB_TYPE_CARD, "card", &stack_, 2, "c"};
};

TEST_F(ScriptObjectsTest, MeTargetAndTheInsertedScripts) {
  EXPECT_EQ(call(card_, "function f\n  return me\nend f\n"), nameOf(card_, QB_NAME));
  QBtargetobject = &stack_;
  EXPECT_EQ(call(card_, "function f\n  return the target & \"|\" & target() & \"|\" & target\nend f\n"),
            nameOf(stack_, QB_NAME) + "|" + nameOf(stack_, QB_NAME) + "|" + nameOf(stack_, QB_NAME));
  QBtargetobject = nullptr;
  EXPECT_EQ(call(card_, "function f\n  return \"[\" & the target & \"]\"\nend f\n"), "[]");

  insertFront(stack_);
  QBInsertedScript* removed = insertFront(root_);
  insertFront(card_);
  removed->removed = true;
  EXPECT_EQ(call(card_, "function f\n  return the frontScripts\nend f\n"),
            nameOf(stack_, QB_LONG_ID) + "\n" + nameOf(card_, QB_LONG_ID));
}

TEST(ScriptObjectsParse, Errors) {
  EXPECT_EQ(evaluate_expression("the me").substr(0, 15), "parse error 241");
}

}  // namespace
