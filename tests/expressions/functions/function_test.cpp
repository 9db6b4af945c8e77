#include "expressions/functions/function.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/nodefactory.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"

namespace {

// The probe function's own parse error, a code no built-in function uses.
constexpr QBParseError kProbeError = static_cast<QBParseError>(900);

std::string errors_text() {
  const QBString& text = QBparseerrors.getText();
  return std::string(text.sptr != nullptr ? text.sptr : "", text.length);
}

// The next token, "" at a line end or the end of the text.
std::string next_token(QBScriptPoint& sp, bool skip_line_ends = false) {
  QBTokenClass token_class;
  const QBScanResult result = skip_line_ends ? sp.nextSkipEol(token_class) : sp.next(token_class);
  if (result != QBScanResult::kOk) return "";
  const QBString& token = sp.getToken();
  return std::string(token.sptr, token.length);
}

enum class Form { kNone, kOne, kZeroOrOne, kOneOrTwo, kTwo, kTwoOrThree, kThree,
                  kFourOrFive, kSix, kList };

// The parameter readers behind one function class each, as a concrete function would
// use them: a failing reader's error, then the function's own code 900.
class ProbeFunction final : public QBFunction {
 public:
  explicit ProbeFunction(Form form) : form_(form) {}
  ~ProbeFunction() override { QBParameter::deleteList(list_); }

  QBParseResult parse(QBScriptPoint& sp, bool the) override {
    Param(&p)[QB_MAX_PARAMS] = params_;
    QBParseResult ok = QBParseResult::kFailed;
    switch (form_) {
      case Form::kNone: return QBFunction::parse(sp, the);
      case Form::kOne: ok = get1Param(sp, p[0], the); break;
      case Form::kZeroOrOne: ok = get0or1Param(sp, p[0], the); break;
      case Form::kOneOrTwo: ok = get1or2Params(sp, p[0], p[1], the); break;
      case Form::kTwo: ok = get2Params(sp, p[0], p[1]); break;
      case Form::kTwoOrThree: ok = get2or3Params(sp, p[0], p[1], p[2]); break;
      case Form::kThree: ok = get3Params(sp, p[0], p[1], p[2]); break;
      case Form::kFourOrFive: ok = get4or5Params(sp, p[0], p[1], p[2], p[3], p[4]); break;
      case Form::kSix: ok = get6Params(sp, p[0], p[1], p[2], p[3], p[4], p[5]); break;
      case Form::kList: ok = getParamList(sp, list_); break;
    }
    return ok != QBParseResult::kFailed ? QBParseResult::kOk : parseFailed(sp, kProbeError);
  }

  // Concatenates the parameters' values, to show what each one covers.
  QBEvalStatus eval(QBExecPoint& ep) override {
    std::string joined;
    for (const Param& param : params_) {
      if (param == nullptr) continue;
      QBExecPoint value;
      if (param->eval(value) == QBEvalStatus::kError) return QBEvalStatus::kError;
      if (value.kind == QB_VALUE_NUMBER) value.numberToString();
      joined.append(value.text != nullptr ? value.text : "", value.length);
      joined += '|';
    }
    result_ = joined;
    (void)ep;
    return QBEvalStatus::kOk;
  }

  uint16_t count() const {
    uint16_t n = 0;
    for (const Param& param : params_) n += param != nullptr;
    return n;
  }
  uint16_t listLength() const {
    uint16_t n = 0;
    for (QBParameter* p = list_; p != nullptr; p = p->next) ++n;
    return n;
  }
  const std::string& result() const { return result_; }

 private:
  Form form_;
  Param params_[QB_MAX_PARAMS];  // in parameter order
  QBParameter* list_ = nullptr;               // owned: the list form's parameters
  std::string result_;
};

class FunctionTest : public ::testing::Test {
 protected:
  void SetUp() override { QBparseerrors.clear(); }
  void TearDown() override { QBparseerrors.clear(); }
};

// `text` starts with the function word, or "the" and the word.
struct Parsed {
  int result;
  std::string errors;
  std::string rest;  // the token after the node
};

Parsed parse_call(ProbeFunction& node, const char* text) {
  QBparseerrors.clear();
  QBScriptPoint sp(nullptr, nullptr, text);
  bool the = next_token(sp, true) == "the";
  if (the) next_token(sp);
  Parsed out;
  out.result = static_cast<int>(node.parse(sp, the));
  out.errors = errors_text();
  out.rest = out.result ? next_token(sp) : "";
  return out;
}

TEST_F(FunctionTest, BaseReadsTheFormWithoutParameters) {
  struct Case {
    const char* text;
    int result;
    const char* errors;
    const char* rest;
  } cases[] = {
      {"files()", 1, "", ""},
      {"files ( ) & 1", 1, "", "&"},
      {"the files", 1, "", ""},
      // After "the" the word is complete: the "()" is the surrounding expression's.
      {"the files()", 1, "", "("},
      {"files", 0, "140,1,1", ""},
      {"files(1)", 0, "140,1,6", ""},
      {"files(", 0, "140,1,1", ""},
      {"  files x", 0, "140,1,3", ""},
  };
  for (const Case& c : cases) {
    ProbeFunction node(Form::kNone);
    const Parsed got = parse_call(node, c.text);
    EXPECT_EQ(got.result, c.result) << c.text;
    EXPECT_EQ(got.errors, c.errors) << c.text;
    EXPECT_EQ(got.rest, c.rest) << c.text;
  }
}

TEST_F(FunctionTest, TheNodeKeepsTheLineOfItsWord) {
  ProbeFunction node(Form::kOne);
  QBScriptPoint sp(nullptr, nullptr, "\n   len(\"abc\")");
  ASSERT_EQ(next_token(sp, true), "len");
  ASSERT_EQ(node.parse(sp, false), QBParseResult::kOk);
  EXPECT_EQ(node.getLine(), 2);
}

TEST_F(FunctionTest, BaseEvaluationFails) {
  QBFunction node;
  QBExecPoint ep;
  EXPECT_EQ(node.eval(ep), QBEvalStatus::kError);
  EXPECT_EQ(node.getVariable(), nullptr);
}

TEST_F(FunctionTest, TheOfFormTakesOneOperand) {
  // "the length of x & y" measures x and concatenates y; the parenthesised form
  // takes the whole concatenation.
  {
    ProbeFunction node(Form::kOne);
    const Parsed got = parse_call(node, "the len of \"ab\" & \"cd\"");
    ASSERT_EQ(got.result, 1) << got.errors;
    EXPECT_EQ(got.rest, "&");
    QBExecPoint ep;
    ASSERT_EQ(node.eval(ep), QBEvalStatus::kOk);
    EXPECT_EQ(node.result(), "ab|");
  }
  {
    ProbeFunction node(Form::kOne);
    const Parsed got = parse_call(node, "len(\"ab\" & \"cd\") & 1");
    ASSERT_EQ(got.result, 1) << got.errors;
    EXPECT_EQ(got.rest, "&");
    QBExecPoint ep;
    ASSERT_EQ(node.eval(ep), QBEvalStatus::kOk);
    EXPECT_EQ(node.result(), "abcd|");
  }
  {
    ProbeFunction node(Form::kOne);
    const Parsed got = parse_call(node, "the len on \"ab\"");
    ASSERT_EQ(got.result, 1) << got.errors;
    EXPECT_EQ(node.count(), 1);
  }
}

TEST_F(FunctionTest, CallFormsAcceptTheirCounts) {
  struct Case {
    Form form;
    const char* text;
    uint16_t count;
  } cases[] = {
      {Form::kOne, "f(1)", 1},
      {Form::kOne, "the f of 1", 1},
      {Form::kZeroOrOne, "f()", 0},
      {Form::kZeroOrOne, "f(1)", 1},
      {Form::kZeroOrOne, "the f", 0},
      {Form::kZeroOrOne, "the f of 1 & 2", 1},
      {Form::kOneOrTwo, "f(1)", 1},
      {Form::kOneOrTwo, "f(1, 2)", 2},
      {Form::kOneOrTwo, "the f of 1", 1},
      {Form::kTwo, "f(1, 2)", 2},
      {Form::kTwoOrThree, "f(1, 2)", 2},
      {Form::kTwoOrThree, "f(1, 2, 3)", 3},
      {Form::kThree, "f(1, 2, 3)", 3},
      {Form::kFourOrFive, "f(1, 2, 3, 4)", 4},
      {Form::kFourOrFive, "f(1, 2, 3, 4, 5)", 5},
      {Form::kSix, "f(1, 2, 3, 4, 5, 6)", 6},
  };
  for (const Case& c : cases) {
    ProbeFunction node(c.form);
    const Parsed got = parse_call(node, c.text);
    EXPECT_EQ(got.result, 1) << c.text << ": " << got.errors;
    EXPECT_EQ(node.count(), c.count) << c.text;
    EXPECT_EQ(got.rest, "") << c.text;
  }
  // The list form has no limit, and may be empty.
  for (const auto& [text, length] : {std::pair<const char*, uint16_t>{"f()", 0},
                                     {"f(1)", 1},
                                     {"f(1, 2, 3, 4, 5, 6, 7, 8)", 8}}) {
    ProbeFunction node(Form::kList);
    const Parsed got = parse_call(node, text);
    EXPECT_EQ(got.result, 1) << text << ": " << got.errors;
    EXPECT_EQ(node.listLength(), length) << text;
  }
}

TEST_F(FunctionTest, CallFormErrorsComeBeforeTheFunctionsCode) {
  struct Case {
    Form form;
    const char* text;
    const char* errors;
  } cases[] = {
      // A count outside the form's range: the function's code alone, at the ")".
      {Form::kOne, "f()", "900,1,2,)"},
      {Form::kOne, "f(1, 2)", "900,1,6,)"},
      {Form::kTwo, "f(1)", "900,1,3,)"},
      {Form::kTwoOrThree, "f(1, 2, 3, 4)", "900,1,12,)"},
      {Form::kThree, "f(1, 2)", "900,1,6,)"},
      {Form::kFourOrFive, "f(1, 2, 3)", "900,1,9,)"},
      {Form::kSix, "f(1, 2, 3, 4, 5)", "900,1,15,)"},
      // The reader's own errors first.
      {Form::kOne, "f 1", "124,1,1\n900,1,1"},
      {Form::kTwo, "f(1 2)", "126,1,3,2\n900,1,3,2"},
      {Form::kTwo, "f(1, 2", "125,1,4\n900,1,4"},
      {Form::kSix, "f(1, 2, 3, 4, 5, 6, 7)", "125,1,18,,\n900,1,18,,"},
      {Form::kOneOrTwo, "f(1, * 2)", "112,1,4,*\n122,1,4,*\n900,1,4,*"},
      {Form::kOne, "the f 1", "123,1,5\n900,1,5"},
      {Form::kOne, "the f of", "114,1,5\n122,1,5\n900,1,5"},
      {Form::kOneOrTwo, "the f(1)", "123,1,5\n900,1,5"},
      {Form::kList, "f(1, * 2)", "112,1,4,*\n264,1,3\n122,1,4,*\n900,1,4,*"},
      {Form::kList, "f(1 2)", "126,1,3,2\n900,1,3,2"},
      {Form::kList, "f", "124,1,1\n900,1,1"},
      // Line and column are those of the current token on its own line.
      {Form::kTwo, "\n  f(1)", "900,2,5,)"},
  };
  for (const Case& c : cases) {
    ProbeFunction node(c.form);
    const Parsed got = parse_call(node, c.text);
    EXPECT_EQ(got.result, 0) << c.text;
    EXPECT_EQ(got.errors, c.errors) << c.text;
    EXPECT_EQ(node.count(), 0) << c.text;
    EXPECT_EQ(node.listLength(), 0) << c.text;
  }
}

// An id that no function word carries makes no node of its own: a class there could
// never be reached. (That each word finds its row is the keyword table's test, and
// that each word's id has a class the factory's.)
TEST(FunctionTableTest, OnlyTheIdsOfFunctionWordsMakeClasses) {
  constexpr uint32_t kIds = 1024;  // well past the highest function id
  bool carried[kIds] = {};
  for (uint16_t i = 0; i < keywordtablesizes[QB_TABLE_MAIN]; ++i) {
    const QBKeyword& row = keywordtables[QB_TABLE_MAIN][i];
    if (row.type != QB_KT_FUNCTION) continue;
    ASSERT_GE(row.code, 1) << row.name;
    ASSERT_LT(row.code, kIds) << row.name;
    carried[row.code] = true;
  }
  for (uint32_t id = 0; id < kIds; ++id) {
    if (carried[id]) continue;
    std::unique_ptr<QBExpression> node(new_function(static_cast<uint16_t>(id)));
    ASSERT_NE(node, nullptr) << id;
    EXPECT_EQ(typeid(*node), typeid(QBExpression)) << id;
  }
}

}  // namespace
