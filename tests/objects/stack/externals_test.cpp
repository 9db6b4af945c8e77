// External libraries of a stack: which lines load, how scripts call their commands
// and functions, and the callbacks that the library calls back with, driven through
// the test library tests/objects/stack/external_library.c.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/field/field.h"
#include "core/base/errorcodes.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/propertyids.h"
#include "core/script/handlercall.h"
#include "objects/base/globals.h"
#include "objects/base/object_properties.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/env.h"
#include "platform/globals.h"
#include "platform/os.h"
#include "support/expression_eval.h"
#include "support/stack_commands.h"

namespace {

// The build's paths as the engine names files: a drive under Wine.
std::string engine_path(const char* path) {
#ifdef _WIN32
  return std::string("Z:") + path;
#else
  return path;
#endif
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string file_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A call's answer is an error list that holds the code.
bool fails_with(const std::string& answer, int code) {
  if (answer.rfind("<error", 0) != 0) return false;
  const std::string codes = "," + answer.substr(answer.find('|') + 1);
  return codes.find("," + std::to_string(code) + ",") != std::string::npos ||
         codes.find("," + std::to_string(code) + ">") != std::string::npos;
}

// The engine's clock while a test idles by hand.
double fake_now = 1000;
double fake_clock() { return fake_now; }

const std::string kLibrary = engine_path(QB_TEST_EXTERNAL);
const std::string kNoTable = engine_path(QB_TEST_NO_TABLE);

class ExternalsTest : public StackCommandFixture {
 protected:
  void SetUp() override {
    StackCommandFixture::SetUp();
    stack_ = newStack("ext");
    card_ = newCard(stack_, "c");
    QBdefaultstack = stack_;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    log_ = (std::filesystem::temp_directory_path() /
            ("qb_" + std::to_string(os_process_id()) + "_" + info->name() + ".log"))
               .generic_string();
    std::filesystem::remove(log_);
    os_setenv("QBX_TEST_LOG", log_.c_str());
  }
  void TearDown() override {
    os_unsetenv("QBX_TEST_LOG");
    std::filesystem::remove(log_);
    QBnouiasked = false;
    QBnofiles = false;
    StackCommandFixture::TearDown();
  }

  // Sets the externals and loads them: the number of libraries loaded.
  int load(const std::string& externals) {
    externals_ = externals;
    EXPECT_TRUE(stack_->setExternals(externals_.c_str()));
    stack_->loadExternals();
    return stack_->getExternalCount();
  }
  // Runs `body` as function f of the card: the value it returns, or "<error CODES>".
  std::string call(const std::string& body, const std::string& handlers = "") {
    QBparseerrors.clear();
    QBexecerrors.clear();
    script_ = "function f\n" + body + "\nend f\n" + handlers;
    card_->setScript(script_.c_str());
    result_.clear(true);
    const QBMessageStatus status = card_->handleMessage(QB_HANDLER_FUNCTION, "f"_qb, nullptr, false, false);
    if (status == QBMessageStatus::kHandled) return value_of(&result_);
    return "<error " + error_codes(QBparseerrors) + "|" + error_codes(QBexecerrors) + ">";
  }
  std::string property(uint16_t id) {
    QBExecPoint ep;
    EXPECT_EQ(stack_->getProperty(0, id, ep, QBString(), false), QBEvalStatus::kOk);
    return text_of(ep);
  }
  // What the libraries logged: one "load" or "unload" a line.
  std::string logged() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The engine idles `passes` times, each a second after the last: what fell due is
  // delivered.
  static void idle(int passes) {
    for (int i = 0; i < passes; ++i) {
      fake_now += 1;
      double now = fake_now;
      double next = fake_now + 60;
      QBpending.dispatchPending(now, next, true);
    }
  }
  // The idle callback's calls so far: its lines in the log.
  int ticks() const {
    std::istringstream lines(logged());
    int count = 0;
    for (std::string line; std::getline(lines, line);) count += line == "idle" ? 1 : 0;
    return count;
  }

  std::string log_;
  std::string externals_;
  std::string script_;
  QBStack* stack_ = nullptr;  // owned by the list of main stacks
  QBCard* card_ = nullptr;
};

TEST_F(ExternalsTest, LinesLoadUpToTheFirstEmptyLineAndSkipWhatIsNoLibrary) {
  struct Case {
    std::string externals;
    int loaded;
  };
  const Case cases[] = {
      {kLibrary, 1},
      {kLibrary + "\n" + kLibrary, 2},
      {kLibrary + "\n\n" + kLibrary, 1},
      {"\n" + kLibrary, 0},
      {folder_of(kLibrary) + "/missing.so\n" + kLibrary, 1},
      {kNoTable + "\n" + kLibrary, 1},
      {kNoTable, 0},
      // No folder to look in: a bare name never reaches the system's library search.
      {file_of(kLibrary), 0},
      {"libc.so.6", 0},
  };
  for (const Case& c : cases) {
    stack_->unloadExternals();
    EXPECT_EQ(load(c.externals), c.loaded) << c.externals;
  }
  load(kLibrary + "\n" + kLibrary);
  EXPECT_EQ(property(QB_P_EXTERNAL_PACKAGES), kLibrary + "\n" + kLibrary);
}

TEST_F(ExternalsTest, ARelativeLineLoadsOnlyFromInsideTheStacksFolder) {
  const std::string folder = folder_of(kLibrary);
  struct Case {
    std::string line;
    int loaded;
  };
  const Case cases[] = {
      {file_of(kLibrary), 1},
      {"./" + file_of(kLibrary), 1},
      {"../" + file_of(folder) + "/" + file_of(kLibrary), 0},
      {"sub/../" + file_of(kLibrary), 0},
  };
  ASSERT_TRUE(stack_->setFileName((folder + "/ext.qb").c_str()));
  for (const Case& c : cases) {
    stack_->unloadExternals();
    EXPECT_EQ(load(c.line), c.loaded) << c.line;
  }
}

TEST_F(ExternalsTest, NothingLoadsWithoutAUserInterfaceOptionOrFileAccess) {
  for (int refusal = 0; refusal < 2; ++refusal) {
    QBnouiasked = refusal == 0;
    QBnofiles = refusal == 1;
    EXPECT_EQ(load(kLibrary), 0) << refusal;
    EXPECT_TRUE(fails_with(call("xecho 1\nreturn the result"), QB_EE_COMMAND_NOT_HANDLED)) << refusal;
  }
  // Not a line of the library's code ran.
  EXPECT_EQ(logged(), "");
  QBnouiasked = false;
  QBnofiles = false;
  EXPECT_EQ(load(kLibrary), 1);
  EXPECT_EQ(logged(), "load\n");
}

TEST_F(ExternalsTest, LibrariesGoWhenTheStackUnloadsThemOrIsDeleted) {
  ASSERT_EQ(load(kLibrary), 1);
  stack_->unloadExternals();
  EXPECT_EQ(stack_->getExternalCount(), 0);
  EXPECT_EQ(property(QB_P_EXTERNAL_PACKAGES), "");
  EXPECT_EQ(logged(), "load\nunload\n");
  ASSERT_EQ(load(kLibrary), 1);
  // A copy loaded afresh: its getXtable ran once.
  EXPECT_EQ(call("return xcounts()"), "0,1");
  dispatcher_.deleteStack(stack_, true);
  stack_ = nullptr;
  QBdefaultstack = nullptr;
  EXPECT_EQ(logged(), "load\nunload\nload\nunload\n");
}

TEST_F(ExternalsTest, AMessageToAStackWithoutAWindowMakesItAndLoadsTheLibraries) {
  externals_ = kLibrary;
  ASSERT_TRUE(stack_->setExternals(externals_.c_str()));
  EXPECT_EQ(call("xecho 1\nreturn the result"), "1");
  EXPECT_EQ(stack_->getExternalCount(), 1);
  // Opening it in another mode makes the window again while the external runs: the
  // libraries it unloads stay until the external returns, and load again meanwhile.
  EXPECT_EQ(call("xrun \"go stack ext\"\nreturn the result"), "");
  EXPECT_TRUE(stack_->isOpen());
  EXPECT_EQ(stack_->getExternalCount(), 1);
  EXPECT_EQ(logged(), "load\n");
  EXPECT_EQ(call("xecho 2\nreturn the result"), "2");
}

TEST_F(ExternalsTest, AStackThatClosesWithDestroyWindowFreesItsLibraries) {
  // Not the first main stack, whose window a standalone keeps.
  QBStack* second = newStack("second");
  newCard(second, "c2");
  externals_ = kLibrary;
  ASSERT_TRUE(second->setExternals(externals_.c_str()));
  EXPECT_EQ(call("go stack \"second\"\nsend \"xecho 1\" to stack \"second\"\nreturn the result"), "1");
  EXPECT_EQ(second->getExternalCount(), 1);
  EXPECT_EQ(call("set the destroyWindow of stack \"second\" to true\nclose stack \"second\"\nreturn empty"), "");
  EXPECT_FALSE(second->isOpen());
  EXPECT_EQ(second->getExternalCount(), 0);
  EXPECT_EQ(logged(), "load\nunload\n");
}

TEST_F(ExternalsTest, ScriptsCallCommandsAndFunctionsByNameAndKind) {
  ASSERT_EQ(load(kLibrary), 1);
  struct Case {
    const char* body;
    std::string expected;
  };
  const Case cases[] = {
      {"xecho 1, \"a b\", 2 + 3\nreturn the result", "1,a b,5"},
      {"XEcho\nreturn the result", ""},
      // An entry named in upper case answers a call in lower case.
      {"return xupper(\"ab\", 7)", "ab,7"},
      // The library changes only its own copies of the arguments.
      {"put \"abc\" into t\nxscribble t\nreturn t", "abc"},
      {"xpass\nreturn \"after\"", "after"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.expected) << c.body;
  // A command entry never answers a function call, nor a function entry a command.
  EXPECT_TRUE(fails_with(call("return xcmdonly(\"a\")"), QB_EE_FUNCTION_NOT_HANDLED));
  EXPECT_TRUE(fails_with(call("xupper \"a\""), QB_EE_COMMAND_NOT_HANDLED));
  EXPECT_EQ(property(QB_P_EXTERNAL_COMMANDS), "xecho\nxcmdonly\nxscribble\nxpass\nxfail\nxrun");
  EXPECT_EQ(property(QB_P_EXTERNAL_FUNCTIONS), "XUPPER\nxcounts\nxcall\nxbytes\nxsetbytes\nxkeys\nxsetarray\nxidle");
}

TEST_F(ExternalsTest, AFailingCommandFailsTheStatementAndKeepsItsResult) {
  ASSERT_EQ(load(kLibrary), 1);
  const std::string failed = call("xfail\nreturn \"not here\"");
  EXPECT_TRUE(fails_with(failed, QB_EE_COMMAND_NOT_HANDLED)) << failed;
  EXPECT_EQ(value_of(&result_), "xfail failed");
  EXPECT_EQ(call("try\nxfail\ncatch e\nend try\nreturn the result"), "xfail failed");
}

TEST_F(ExternalsTest, ResultTextsGoBackThroughTheLibrarysRelease) {
  ASSERT_EQ(load(kLibrary), 1);
  // Each result text is released once the engine took its copy.
  EXPECT_EQ(call("return xcounts()"), "0,1");
  EXPECT_EQ(call("xecho 1\nxecho 2\nreturn xcounts()"), "3,1");
  EXPECT_EQ(call("xscribble\nreturn xcounts()"), "4,1");
}

TEST_F(ExternalsTest, CallbacksReadAndSetGlobalsVariablesAndFields) {
  ASSERT_EQ(load(kLibrary), 1);
  auto* field = new QBField;
  field->setName("notes");
  field->setId(stack_->newObjectId());
  stack_->addControl(field);
  card_->addControl(field);
  ASSERT_EQ(field->setPropertyText(QB_P_TEXT, "hello"_qb), QBEvalStatus::kOk);
  const std::string id = std::to_string(field->getId());
  struct Case {
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {"global gSeen\nput \"v\" into gSeen\nreturn xcall(6, \"GSEEN\")", "0:v"},
      {"return xcall(6, \"gNoSuchGlobal\")", "1:"},
      {"get xcall(7, \"gMade\", 12)\nglobal gMade\nreturn it && gMade", "0: 12"},
      {"put 3 into t\nreturn xcall(5, \"t * 2\")", "0:6"},
      {"return xcall(5, \"1 +\")", "1:"},
      {"put \"mine\" into t\nreturn xcall(17, \"t\")", "0:mine"},
      {"put empty into t\nget xcall(18, \"t\", \"new\")\nreturn it && t", "0: new"},
      {"return xcall(8, \"notes\", \"true\")", "0:hello"},
      {"return xcall(8, \"notes\", \"false\")", "1:"},
      {"return xcall(9, 1, \"either\")", "0:hello"},
      {"return xcall(9, 0)", "1:"},
      {"return xcall(10, " + id + ")", "0:hello"},
      {"return xcall(8, \"nothing\")", "1:"},
      {"get xcall(11, \"notes\", \"\", \"changed\")\nreturn it && field \"notes\"", "0: changed"},
      {"return xcall(13, 999, \"\", \"x\")", "1:"},
      {"return xcall(14, \"picture\")", "1:"},
      {"global gRun\nput empty into gRun\nget xcall(3, \"global gRun\" & return & \"put 5 into gRun\")\n"
       "return it && gRun",
       "0: 5"},
      {"return xcall(4, \"this does not parse (\")", "1:"},
      {"return xcall(2, 250)", "0:"},
      {"return xcall(2, \"soon\")", "1:"},
      // Slot 1 is empty.
      {"return xcall(1)", "-1:"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.expected) << c.body;
  EXPECT_EQ(QBidleinterval, 250u);
}

TEST_F(ExternalsTest, ByteAndArrayCallbacks) {
  ASSERT_EQ(load(kLibrary), 1);
  struct Case {
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {"put \"ab\" into t\nreturn xbytes(\"t\", empty)", "0:2:ab"},
      {"put 12 into t\nreturn xbytes(\"t\")", "0:2:12"},
      {"put \"v\" into t[\"k\"]\nreturn xbytes(\"t\", \"k\")", "0:1:v"},
      {"put \"v\" into t[\"k\"]\nreturn xbytes(\"t\", \"other\")", "1:0:"},
      {"return xbytes(\"nothing\")", "1:0:"},
      // The bytes keep a NUL inside.
      {"put empty into t\nget xsetbytes(\"t\", empty, \"ab\")\nreturn xbytes(\"t\") && the length of t", "0:3:ab0 3"},
      {"put empty into t\nget xsetbytes(\"t\", \"k\", \"ab\")\nreturn the keys of t", "k"},
      // No keys: the values go under 1 and 2.
      {"put \"old\" into t[\"gone\"]\nget xsetarray(\"t\", \"x\", \"y\")\nput the keys of t into k\nsort k\n"
       "return it && k && t[1] && t[2]",
       "0 1\n2 x y"},
      {"put empty into t\nget xsetarray(\"t keyed\", \"x\")\nreturn the keys of t && t[\"k1\"]", "k1 x"},
      // A count of 0 only reports the number of elements.
      {"put 1 into t[\"a\"]\nput 2 into t[\"b\"]\nput 3 into t[\"c\"]\nreturn xkeys(\"t\", 0)", "0:3"},
      {"put \"v\" into t[\"k\"]\nreturn xkeys(\"t\", 1)", "0:1;k=v"},
      {"put \"v\" into t[\"k\"]\nreturn xkeys(\"t\", 5)", "0:1;k=v"},
      {"put 7 into t[\"k\"]\nreturn xkeys(\"t\", 1)", "0:1;k=7"},
      {"put \"plain\" into t\nreturn xkeys(\"t\", 1)", "1:1"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.expected) << c.body;
}

TEST_F(ExternalsTest, AScriptThatCallsTheExternalAgainEndsWithTheRecursionError) {
  ASSERT_EQ(load(kLibrary), 1);
  char base = 0;
  QBSavedGlobal<const char*> stack_base(QBstackbase, &base);
  QBSavedGlobal<uint32_t> limit(QBrecursionlimit, 200000);
  const std::string failed = call("again\nreturn \"not here\"", "on again\n  xrun \"again\"\nend again\n");
  EXPECT_TRUE(fails_with(failed, QB_EE_MACHINE_STACK)) << failed;
  // Nothing of it stays behind: the next call runs.
  EXPECT_EQ(call("xecho 1\nreturn the result"), "1");
}

TEST_F(ExternalsTest, TheIdleCallbackRunsWhileItsStackIdlesAndGoesWithItsLibrary) {
  QBpending.setClock(fake_clock);
  QBidleinterval = 100;
  // A second stack holds the library too, so that it stays loaded when stack_ lets it
  // go: a call of a callback the engine should have forgotten still shows in the log.
  QBStack* keeper = newStack("keeper");
  newCard(keeper, "k");
  externals_ = kLibrary;
  ASSERT_TRUE(keeper->setExternals(externals_.c_str()));
  keeper->loadExternals();
  ASSERT_EQ(load(kLibrary), 1);
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  stack_->setState(true, QB_STATE_FOCUSED);
  EXPECT_EQ(call("return xidle()"), "0");
  EXPECT_EQ(ticks(), 0);
  idle(3);
  EXPECT_EQ(ticks(), 3);
  // A closed stack does not idle; its library stays and its callback with it.
  stack_->close();
  idle(2);
  EXPECT_EQ(ticks(), 3);
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  stack_->setState(true, QB_STATE_FOCUSED);
  // One idle tick due, whatever the opening armed.
  QBpending.cancelMessage(stack_, QB_MESSAGE_IDLE);
  ASSERT_TRUE(QBpending.addMessage(stack_, QB_MESSAGE_IDLE, 0));
  idle(1);
  EXPECT_EQ(ticks(), 4);
  // The library let go while the stack is open and idling: the callback went with it.
  stack_->unloadExternals();
  idle(3);
  EXPECT_EQ(ticks(), 4);
  EXPECT_EQ(logged(), "load\nidle\nidle\nidle\nidle\n");
  stack_->close();
}

}  // namespace
