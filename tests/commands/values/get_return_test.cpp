/*
 * Checks the get and return statements, parsed from text and run either one at a time or inside
 * whole handlers. get stores its value in the variable "it", which parsing declares in the current
 * handler; return stores into QBresult, and an optional second value into QBurlresult, then ends
 * the handler. The fixture points both globals at variables of its own, so a test can read what a
 * statement left there. Tests that read handler variables enter a handler first and then keep a
 * QBHandlerActivation in scope, since those variables have values only during a call. Errors
 * gather in QBparseerrors and QBexecerrors, so reset() comes before a further failure is checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "commands/values/get.h"
#include "commands/values/return.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/script/nodefactory.h"
#include "core/values/variable.h"
#include "support/script_fixture.h"
#include "support/test_object.h"

namespace {

QBString str(const char* text) { return QBString::fromCString(text); }

class GetReturnTest : public ScriptFixture {
 protected:
  // The globals take the addresses of fixture members, which is why TearDown must set them back to
  // null before the fixture is destroyed.
  void SetUp() override {
    ScriptFixture::SetUp();
    QBresult = &result_;
    QBurlresult = &urlresult_;
  }
  void TearDown() override {
    QBresult = nullptr;
    QBurlresult = nullptr;
    ScriptFixture::TearDown();
  }


  // A variable of the handler's running call (or a script-level one).
  QBVariable* live(const char* name) {
    // Works in two steps: the name gives a location in the handler, and the location gives the
    // variable of the call now running. An unknown name gives null, and most callers use the
    // result unchecked, so the name must already be declared.
    QBVarLocation found;
    if (handler_->lookupVar(str(name), found) != QBLookupResult::kFound) return nullptr;
    return QBStatement::resolveVariable(found);
  }

  // Parses and runs one statement while `call` is installed.
  QBExecStatus run(const char* text) {
    // A statement that does not parse has already failed the test here; kError only lets the
    // caller carry on without a null pointer.
    auto s = parse(text);
    EXPECT_NE(s, nullptr) << text << " " << error_text(QBparseerrors);
    if (s == nullptr) return QBExecStatus::kError;
    return s->exec(ep_);
  }

  // Makes `v` an array with the elements k1 = one and k2 = two.
  static void fillArray(QBVariable* v) {
    // The ASSERT macros return from this function alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_NE(v, nullptr);
    QBExecPoint value;
    ASSERT_TRUE(value.copyString("one", 3));
    ASSERT_TRUE(v->store(value, str("k1"), true, false));
    ASSERT_TRUE(value.copyString("two", 3));
    ASSERT_TRUE(v->store(value, str("k2"), true, false));
    ASSERT_TRUE(v->isArray());
  }

  static std::string element(QBVariable* v, const char* key) {
    QBElement* e = v->lookupElement(str(key), false, false);
    if (e == nullptr) return "<none>";
    return std::string(e->text != nullptr ? e->text : "", e->textLength);
  }

  QBVariable result_{str("result")};
  QBVariable urlresult_{str("urlresult")};
  QBExecPoint ep_;
};

TEST_F(GetReturnTest, FactoryMakesGetAndReturn) {
  // The ids are written as plain numbers, so renumbering either command fails here: dynamic_cast
  // gives null for a different class.
  std::unique_ptr<QBStatement> get(new_statement(38));
  std::unique_ptr<QBStatement> ret(new_statement(88));
  EXPECT_NE(dynamic_cast<QBGet*>(get.get()), nullptr);
  EXPECT_NE(dynamic_cast<QBReturn*>(ret.get()), nullptr);
}

TEST_F(GetReturnTest, GetPutsTextNumbersAndArraysIntoIt) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\n  local a\nend h\n", "h"));
  // Parsing get declares "it" in the handler.
  auto text = parse("get \"some text\"\n");
  ASSERT_NE(text, nullptr) << error_text(QBparseerrors);
  // The lookup succeeds before anything has run, which shows that parsing alone creates "it".
  QBVarLocation it;
  ASSERT_EQ(handler_->lookupVar(str("it"), it), QBLookupResult::kFound);

  QBHandlerActivation call(*handler_, ep_, nullptr);
  ASSERT_TRUE(call.installed());
  EXPECT_EQ(text->exec(ep_), QBExecStatus::kNormal);
  EXPECT_EQ(value_of(live("it")), "some text");

  // 3 * 4 is 12, plus 0.5 is 12.5, and the value must stay a number and not become text.
  EXPECT_EQ(run("get 3 * 4 + 0.5\n"), QBExecStatus::kNormal);
  EXPECT_EQ(live("it")->getKind(), QB_VALUE_NUMBER);
  EXPECT_EQ(live("it")->getValue().number, 12.5);

  ASSERT_NO_FATAL_FAILURE(fillArray(live("a")));
  EXPECT_EQ(run("get a\n"), QBExecStatus::kNormal);
  QBVariable* got = live("it");
  ASSERT_TRUE(got->isArray());
  EXPECT_EQ(got->getElementCount(), 2u);
  EXPECT_EQ(element(got, "k1"), "one");
  // A copy: changing the source leaves "it" as it was.
  live("a")->clear(true);
  EXPECT_EQ(element(got, "k2"), "two");

  // A plain value replaces the array.
  EXPECT_EQ(run("get \"x\"\n"), QBExecStatus::kNormal);
  EXPECT_FALSE(live("it")->isArray());
  EXPECT_EQ(value_of(live("it")), "x");
}

// 'get it & x' appends to "it" in place; '(it) & x' takes the usual way of joining
// in the exec point and storing. Both must leave the same value.
TEST_F(GetReturnTest, AppendingToItInPlaceStoresWhatJoiningWould) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\n  local a, n\nend h\n", "h"));
  // The null entry runs no first statement, so "it" is still unset when the append begins. The
  // others start it as text, as a number or as an array.
  const char* starts[] = {nullptr, "get \"ab\"\n", "get 1 / 3\n", "get 5\n", "get 2.50\n", "get a\n"};
  const char* tails[] = {"& \"x\"", "&& \"x\"", ", \"x\"", "& 7", "& n", "& it", "&& it",
                         "& a", "& \"x\" & n && 7", ", n, it", "& \"\""};
  struct Format {
    uint16_t width, decimals, forced;
  };
  // Numbers turn into text by the exec point's number format when they are joined. The second
  // format forces decimals, so an append that converted numbers differently from a join would show
  // up. Two formats, six starts and eleven tails give 132 comparisons.
  for (const Format format : {Format{8, 6, 0}, Format{4, 2, 2}}) {
    for (const char* start : starts) {
      for (const char* tail : tails) {
        std::string value[2];
        QBValueKind kind[2];
        // Pass 0 runs the in-place form and pass 1 the grouped one. Each has an activation of its
        // own, so the second pass does not start from the "it" that the first one left.
        for (int grouped = 0; grouped < 2; ++grouped) {
          QBHandlerActivation call(*handler_, ep_, nullptr);
          ASSERT_TRUE(call.installed());
          ep_.numberFormatWidth = format.width;
          ep_.numberFormatDecimals = format.decimals;
          ep_.numberFormatForced = format.forced;
          // Refilled for each pass because the array serves both as a starting value and as a
          // tail.
          ASSERT_NO_FATAL_FAILURE(fillArray(live("a")));
          live("n")->setNumber(0.25);
          if (start != nullptr) {
            ASSERT_EQ(run(start), QBExecStatus::kNormal) << start;
          }
          const std::string get = std::string(grouped ? "get (it) " : "get it ") + tail + "\n";
          ASSERT_EQ(run(get.c_str()), QBExecStatus::kNormal) << get << error_text(QBexecerrors);
          value[grouped] = value_of(live("it"));
          kind[grouped] = live("it")->getKind();
          // Even when "it" began as an array, appending must leave a plain value with no element
          // table behind.
          EXPECT_FALSE(live("it")->hasTable());
        }
        const std::string what = std::string(start != nullptr ? start : "(nothing)") + " then " + tail;
        EXPECT_EQ(value[0], value[1]) << what;
        EXPECT_EQ(kind[0], kind[1]) << what;
      }
    }
  }
  ep_.numberFormatWidth = 8;
  ep_.numberFormatDecimals = 6;
  ep_.numberFormatForced = 0;
}

TEST_F(GetReturnTest, AppendingToItGrowsItsBufferGeometrically) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  QBHandlerActivation call(*handler_, ep_, nullptr);
  ASSERT_TRUE(call.installed());
  // Parsed once and run 4000 times, so the loop measures the append and not the parser.
  auto append = parse("get it & \"x\"\n");
  ASSERT_NE(append, nullptr);
  ASSERT_EQ(run("get empty\n"), QBExecStatus::kNormal);
  int buffers = 0;
  const char* last = nullptr;
  for (int i = 0; i < 4000; ++i) {
    ASSERT_EQ(append->exec(ep_), QBExecStatus::kNormal);
    // Counts changes of the buffer's address, the first buffer included because last starts as
    // null. Growth that happens to stay at the same address is not counted.
    if (live("it")->getValue().buffer != last) {
      last = live("it")->getValue().buffer;
      ++buffers;
    }
  }
  EXPECT_EQ(value_of(live("it")), std::string(4000, 'x'));
  // Doubling from one byte reaches 4096 after 12 steps, enough for 4000 characters. Growing by a
  // small fixed amount could move the buffer far more often.
  EXPECT_LE(buffers, 12);
}

TEST_F(GetReturnTest, GetEndsBeforeElseOfAOneLineIf) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  QBHandlerActivation call(*handler_, ep_, nullptr);
  ASSERT_TRUE(call.installed());
  // The condition is false, so only the second get runs. The first one's expression must stop at
  // the word else, or the line would not parse as one if statement.
  EXPECT_EQ(run("if 1 = 2 then get \"then\" else get \"else\"\n"), QBExecStatus::kNormal);
  EXPECT_EQ(value_of(live("it")), "else");
}

TEST_F(GetReturnTest, ParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\n  local v\nend h\n", "h"));
  expectParseErrors({
      {"get\n", "146"},
      {"get (1\n", "146"},
      {"return\n", "350"},
      {"return (\n", "350"},
      {"return 1 with\n", "350"},
      {"return 1 with cachedurl\n", "350"},
      {"return 1 with url\n", "350"},
  });
  // A bad index of the URL variable reports its own error.
  reset();
  EXPECT_EQ(parse("return 1 with url v[\n"), nullptr);
  // Searches the whole list because the index error need not be the last one reported.
  EXPECT_NE(error_text(QBparseerrors).find("441,"), std::string::npos) << error_text(QBparseerrors);
}

TEST_F(GetReturnTest, GetNeedsAScopeForIt) {
  // With null for both leading arguments the script point offers nowhere to declare "it", so get
  // fails while parsing and not when it runs.
  QBScriptPoint sp(nullptr, nullptr, "get 1\n");
  EXPECT_EQ(parse_statement(sp), nullptr);
  EXPECT_EQ(last_error_code(QBparseerrors), "146");
}

TEST_F(GetReturnTest, GetExecErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  // The value fails: a division by zero.
  {
    // The enclosing braces end this activation, so the code after them runs outside a call.
    QBHandlerActivation call(*handler_, ep_, nullptr);
    ASSERT_TRUE(call.installed());
    EXPECT_EQ(run("get 1 / 0\n"), QBExecStatus::kError);
    EXPECT_EQ(last_error_code(QBexecerrors), "222");
    // Takes the text after the last newline, which is the error added last, by get itself. If
    // there were no newline, npos + 1 wraps to 0 and the whole text is compared.
    EXPECT_EQ(error_text(QBexecerrors).substr(error_text(QBexecerrors).rfind('\n') + 1), "222,1,1");
  }
  // Outside a call of its handler "it" has no variable to take the value.
  reset();
  auto get = parse("get 6 * 7\n");
  ASSERT_NE(get, nullptr);
  // Capturing keeps anything written to stderr during the failing run out of the test output; the
  // captured text is dropped.
  testing::internal::CaptureStderr();
  EXPECT_EQ(get->exec(ep_), QBExecStatus::kError);
  testing::internal::GetCapturedStderr();
  // The value is worked out before the store fails, so the error carries 42, the result of 6 * 7.
  EXPECT_EQ(error_text(QBexecerrors), "223,1,1,42");
}

TEST_F(GetReturnTest, ReturnSetsTheResultAndEndsTheHandler) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  auto s = parse("return \"done\"\n");
  ASSERT_NE(s, nullptr);
  // No activation is needed here, because return writes to the global result and not to a variable
  // of the handler.
  EXPECT_EQ(s->exec(ep_), QBExecStatus::kExitHandler);
  EXPECT_EQ(value_of(&result_), "done");
  // Without a second value the URL result stays as it was, here never set.
  EXPECT_EQ(urlresult_.getKind(), QB_VALUE_UNDEFINED);

  reset();
  auto bad = parse("return 1 / 0\n");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->exec(ep_), QBExecStatus::kError);
  EXPECT_EQ(last_error_code(QBexecerrors), "510");
}

TEST_F(GetReturnTest, ReturnFromACompiledFunction) {
  // With 21 the test n > 10 holds and "big" comes back at once; with 4 it does not, and n * 2
  // gives 8. In both cases the get after the returns must not be reached.
  ASSERT_NO_FATAL_FAILURE(enterHandler("function twice n\n"
                                       "  if n > 10 then return \"big\"\n"
                                       "  return n * 2\n"
                                       "  get 1 / 0\n"
                                       "end twice\n"
                                       "on h\nend h\n",
                                       "h"));
  QBHandler* twice = nullptr;
  ASSERT_TRUE(handlers_.findHandler(QB_HANDLER_FUNCTION, str("twice"), twice));
  struct Case {
    double argument;
    const char* result;
  };
  for (const Case& c : {Case{21, "big"}, Case{4, "8"}}) {
    // The parameter stays the caller's: exec only reads it, and deleteList frees it afterwards.
    QBParameter* param = new QBParameter;
    ASSERT_NE(param, nullptr);
    param->setNumber(c.argument);
    // The statements after the return never run: the division would fail.
    EXPECT_EQ(twice->exec(ep_, param), QBExecStatus::kNormal) << error_text(QBexecerrors);
    QBParameter::deleteList(param);
    EXPECT_TRUE(QBexecerrors.isEmpty()) << error_text(QBexecerrors);
    EXPECT_EQ(value_of(&result_), c.result);
    EXPECT_FALSE(twice->isRunning());
  }
}

TEST_F(GetReturnTest, ReturnWithASecondValueFillsTheUrlResult) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  for (const char* text : {"return \"status\" with \"document\"\n",
                           "return \"status\" with cachedurl \"document\"\n"}) {
    // Both results are cleared on each pass, so the second spelling cannot succeed on values left
    // by the first.
    result_.clear(true);
    urlresult_.clear(true);
    auto s = parse(text);
    ASSERT_NE(s, nullptr) << text << " " << error_text(QBparseerrors);
    EXPECT_EQ(s->exec(ep_), QBExecStatus::kExitHandler) << text;
    EXPECT_EQ(value_of(&result_), "status") << text;
    EXPECT_EQ(value_of(&urlresult_), "document") << text;
  }

  reset();
  auto bad = parse("return 1 with 1 / 0\n");
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->exec(ep_), QBExecStatus::kError);
  // A failing second value reports the same code, 510, as a failing first value.
  EXPECT_EQ(last_error_code(QBexecerrors), "510");
}

TEST_F(GetReturnTest, ReturnWithUrlVariableMovesItsValue) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\n  local tData, keep, other\n  get 0\nend h\n", "h"));
  QBHandlerActivation call(*handler_, ep_, nullptr);
  ASSERT_TRUE(call.installed());

  // "url" is optional before the variable; either way the variable is emptied.
  for (const char* text : {"return \"x\" with url tData\n", "return \"x\" with tData\n"}) {
    // Filled again on each pass, since the return before it emptied the variable. "keep" is there
    // to show that only the named variable loses its value.
    ASSERT_TRUE(live("tData")->setString(str("a large document")));
    ASSERT_TRUE(live("keep")->setString(str("kept")));
    EXPECT_EQ(run(text), QBExecStatus::kExitHandler) << text;
    EXPECT_EQ(value_of(&result_), "x");
    EXPECT_EQ(value_of(&urlresult_), "a large document");
    // The value is moved, not copied: the variable ends up undefined, which is not the same as
    // holding empty text.
    EXPECT_EQ(live("tData")->getKind(), QB_VALUE_UNDEFINED);
    EXPECT_EQ(value_of(live("keep")), "kept");
  }

  // An element: only that element goes.
  ASSERT_NO_FATAL_FAILURE(fillArray(live("other")));
  // The move works on a single element too: "k1" leaves the array altogether while "k2" keeps its
  // value.
  EXPECT_EQ(run("return empty with url other[\"k1\"]\n"), QBExecStatus::kExitHandler);
  EXPECT_EQ(value_of(&urlresult_), "one");
  EXPECT_EQ(element(live("other"), "k1"), "<none>");
  EXPECT_EQ(element(live("other"), "k2"), "two");

  // A whole array goes over as an array.
  ASSERT_NO_FATAL_FAILURE(fillArray(live("other")));
  EXPECT_EQ(run("return empty with url other\n"), QBExecStatus::kExitHandler);
  ASSERT_TRUE(urlresult_.isArray());
  EXPECT_EQ(element(&urlresult_, "k2"), "two");
  EXPECT_FALSE(live("other")->isArray());

  // A failing index: error 510 after the index's own, and the result stays untouched.
  reset();
  // Cleared first so that an undefined result at the end proves the failed return stored nothing,
  // not even "x", its first value.
  result_.clear(true);
  EXPECT_EQ(run("return \"x\" with url tData[1 / 0]\n"), QBExecStatus::kError);
  EXPECT_EQ(last_error_code(QBexecerrors), "510");
  EXPECT_EQ(result_.getKind(), QB_VALUE_UNDEFINED);
}

TEST_F(GetReturnTest, ASecondValueThatCallsAFunctionKeepsTheResult) {
  // While f works out its second value, inner runs a return of its own and puts "from inner" in
  // the same global result. f must therefore store "outer" after that call, or the nested return
  // would overwrite it.
  QBTestObject stack(1, "stack", nullptr, 1, "s");
  QBTestObject card(2, "card", &stack, 2, "c",
                    "function f\n"
                    "  return \"outer\" with inner()\n"
                    "end f\n"
                    "function inner\n"
                    "  return \"from inner\"\n"
                    "end inner\n");
  EXPECT_EQ(card.handleMessage(QB_HANDLER_FUNCTION, str("f"), nullptr, false, false), QBMessageStatus::kHandled)
      << error_text(QBparseerrors) << error_text(QBexecerrors);
  EXPECT_EQ(value_of(&result_), "outer");
  EXPECT_EQ(value_of(&urlresult_), "from inner");
}

}  // namespace
