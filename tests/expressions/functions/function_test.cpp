#include "expressions/functions/function.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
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
  const int result = skip_line_ends ? sp.nextSkipEol(token_class) : sp.next(token_class);
  if (result != QB_SCAN_OK) return "";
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

// Every function word of the main table, with the id it must carry.
TEST(FunctionTableTest, EveryFunctionWordHasItsId) {
  struct Row {
    const char* word;
    uint16_t id;
  } rows[] = {
      {"abs", 1},
      {"acos", 2},
      {"aliasreference", 3},
      {"alternatelanguages", 4},
      {"annuity", 5},
      {"asin", 6},
      {"atan", 7},
      {"atan2", 8},
      {"average", 9},
      {"avg", 9},
      {"backscripts", 10},
      {"baseconvert", 11},
      {"base64decode", 12},
      {"base64encode", 13},
      {"binarydecode", 14},
      {"binaryencode", 15},
      {"buildnumber", 16},
      {"cachedurl", 17},
      {"cachedurls", 17},
      {"capslockkey", 18},
      {"chartonum", 19},
      {"clickchar", 20},
      {"clickcharchunk", 21},
      {"clickchunk", 22},
      {"clickfield", 23},
      {"clickh", 24},
      {"clickline", 25},
      {"clickloc", 26},
      {"clickstack", 27},
      {"clicktext", 28},
      {"clickv", 29},
      {"clipboard", 30},
      {"colornames", 31},
      {"cmdkey", 32},
      {"commandkey", 32},
      {"ctrlkey", 32},
      {"commandnames", 33},
      {"compound", 34},
      {"compress", 35},
      {"constantnames", 36},
      {"controlkey", 37},
      {"copyresource", 38},
      {"cos", 39},
      {"date", 40},
      {"dateformat", 41},
      {"decompress", 42},
      {"deleteresource", 43},
      {"directories", 44},
      {"folders", 44},
      {"diskspace", 45},
      {"drivernames", 46},
      {"drives", 47},
      {"volumes", 47},
      {"qbencrypt", 48},
      {"environment", 49},
      {"existence", 50},
      {"exists", 50},
      {"exp", 51},
      {"exp1", 52},
      {"exp10", 53},
      {"exp2", 54},
      {"extents", 55},
      {"files", 56},
      {"flushevents", 57},
      {"focusedobject", 58},
      {"fontnames", 59},
      {"fontsizes", 60},
      {"fontstyles", 61},
      {"format", 62},
      {"foundchunk", 63},
      {"foundfield", 64},
      {"foundline", 65},
      {"foundloc", 66},
      {"foundtext", 67},
      {"frontscripts", 68},
      {"functionnames", 69},
      {"getresource", 70},
      {"getresources", 71},
      {"globalloc", 72},
      {"globalnames", 73},
      {"globals", 73},
      {"hasmemory", 74},
      {"heapspace", 75},
      {"hostaddress", 76},
      {"hostaddresstoname", 77},
      {"hostname", 78},
      {"hostnametoaddress", 79},
      {"interrupt", 80},
      {"intersect", 81},
      {"isnumber", 82},
      {"isotomac", 83},
      {"itemoffset", 84},
      {"keys", 85},
      {"keysdown", 86},
      {"len", 87},
      {"length", 87},
      {"lineoffset", 90},
      {"ln", 91},
      {"ln1", 92},
      {"localloc", 93},
      {"localnames", 94},
      {"log10", 95},
      {"log2", 96},
      {"longfilepath", 97},
      {"mactoiso", 98},
      {"machine", 99},
      {"mainstacks", 100},
      {"matchchunk", 101},
      {"matchtext", 102},
      {"matrixmultiply", 103},
      {"max", 104},
      {"mcisendstring", 105},
      {"md5digest", 106},
      {"me", 107},
      {"median", 108},
      {"menubutton", 109},
      {"menuobject", 109},
      {"menus", 110},
      {"merge", 111},
      {"millisec", 112},
      {"millisecond", 112},
      {"milliseconds", 112},
      {"millisecs", 112},
      {"min", 113},
      {"monthnames", 114},
      {"mouse", 115},
      {"mousechar", 116},
      {"mousecharchunk", 117},
      {"mousechunk", 118},
      {"mouseclick", 119},
      {"mousecolor", 120},
      {"mousecontrol", 121},
      {"mouseh", 122},
      {"mouseline", 123},
      {"mouseloc", 124},
      {"mousestack", 125},
      {"mousetext", 126},
      {"mousev", 127},
      {"movie", 128},
      {"movies", 128},
      {"movingcontrols", 129},
      {"numtochar", 130},
      {"offset", 131},
      {"openfiles", 132},
      {"openprocesses", 133},
      {"openprocessids", 134},
      {"opensockets", 135},
      {"openstacks", 136},
      {"windows", 136},
      {"altkey", 137},
      {"optionkey", 137},
      {"peeraddress", 138},
      {"param", 139},
      {"params", 140},
      {"paramcount", 141},
      {"pendingmessages", 142},
      {"platform", 143},
      {"processid", 144},
      {"processor", 145},
      {"propertynames", 146},
      {"qteffects", 147},
      {"qtversion", 148},
      {"queryregistry", 149},
      {"random", 150},
      {"recordcompressiontypes", 151},
      {"recordloudness", 152},
      {"replacetext", 153},
      {"result", 154},
      {"round", 155},
      {"screencolors", 156},
      {"screendepth", 157},
      {"screenloc", 158},
      {"screenname", 159},
      {"screenrect", 160},
      {"screentype", 161},
      {"screenvendor", 162},
      {"sec", 164},
      {"seconds", 164},
      {"secs", 164},
      {"selectedbutton", 165},
      {"selectedchunk", 166},
      {"selectedfield", 167},
      {"selectedimage", 168},
      {"selectedline", 169},
      {"selectedlines", 169},
      {"selectedloc", 170},
      {"hilitedtext", 171},
      {"selectedtext", 171},
      {"selection", 171},
      {"selectedgraphic", 172},
      {"selectedobject", 172},
      {"selectedobjects", 172},
      {"selobj", 172},
      {"selobjs", 172},
      {"setregistry", 173},
      {"setresource", 174},
      {"shell", 175},
      {"shiftkey", 176},
      {"shortfilepath", 177},
      {"sin", 178},
      {"sound", 179},
      {"specialfolderpath", 180},
      {"sqrt", 181},
      {"stacks", 182},
      {"stackspace", 183},
      {"standarddeviation", 184},
      {"stddev", 184},
      {"statround", 185},
      {"sum", 186},
      {"syserror", 187},
      {"systemversion", 188},
      {"tan", 189},
      {"target", 190},
      {"tempname", 191},
      {"templatebutton", 192},
      {"templatecard", 193},
      {"templatefield", 194},
      {"templategroup", 195},
      {"templateimage", 196},
      {"templategraphic", 197},
      {"templateeps", 198},
      {"templatescrollbar", 199},
      {"templateaudioclip", 200},
      {"templatevideoclip", 201},
      {"templateplayer", 202},
      {"templatestack", 203},
      {"textheightsum", 204},
      {"tick", 205},
      {"ticks", 205},
      {"time", 206},
      {"lower", 207},
      {"tolower", 207},
      {"toupper", 208},
      {"upper", 208},
      {"currentwindow", 209},
      {"topstack", 209},
      {"topwindow", 209},
      {"transpose", 210},
      {"trunc", 211},
      {"unidecode", 212},
      {"uniencode", 213},
      {"urldecode", 214},
      {"urlencode", 215},
      {"urlstatus", 216},
      {"value", 217},
      {"variablenames", 218},
      {"version", 219},
      {"waitdepth", 220},
      {"weekdaynames", 221},
      {"within", 223},
      {"wordoffset", 224},
      {"deleteregistry", 225},
  };
  for (const Row& row : rows) {
    const QBKeyword* found =
        keyword_lookup(QB_TABLE_MAIN, row.word, static_cast<uint32_t>(strlen(row.word)));
    ASSERT_NE(found, nullptr) << row.word;
    EXPECT_EQ(found->type, QB_KT_FUNCTION) << row.word;
    EXPECT_EQ(found->code, row.id) << row.word;
  }
  // ...and the table has no function word besides these.
  uint16_t functions = 0;
  for (uint16_t i = 0; i < keywordtablesizes[QB_TABLE_MAIN]; ++i) {
    functions += keywordtables[QB_TABLE_MAIN][i].type == QB_KT_FUNCTION;
  }
  EXPECT_EQ(functions, sizeof rows / sizeof rows[0]);
  // Spot checks of the id names against their words.
  EXPECT_EQ(QB_FN_ABS, 1);
  EXPECT_EQ(QB_FN_LEN, 87);
  EXPECT_EQ(QB_FN_SELECTEDIMAGE, 168);
  EXPECT_EQ(QB_FN_TEMPLATEBUTTON, 192);
  EXPECT_EQ(QB_FN_DELETEREGISTRY, 225);
}

}  // namespace
