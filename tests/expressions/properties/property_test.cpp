// Property references in scripts: their parse, the global properties read and set
// with "the" and the set command, properties and custom properties of objects, a
// property word standing for a variable, and the clock forms.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "expressions/base/globals.h"
#include "expressions/properties/property.h"
#include "objects/base/globals.h"
#include "objects/stack/globals.h"
#include "platform/globals.h"
#include "support/card_script.h"
#include "support/script_fixture.h"

namespace {

// Tests reach the property code in two ways. call() runs statements as a handler body through
// card_script_ and compares the text it returns, while parseProperty() parses bare text and needs
// handler_, so enterHandler() has to succeed first.
class PropertyTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    // The global points into a member of this fixture, so it is valid only while the fixture
    // lives. TearDown clears it before the base class cleans up and before card_script_ is
    // destroyed.
    QBresult = &card_script_.result;
  }
  void TearDown() override {
    QBresult = nullptr;
    ScriptFixture::TearDown();
  }


  std::string call(const std::string& body, const std::string& handlers = "") {
    return card_script_.call(body, handlers);
  }

  // The codes of the execution errors of the last call, in order, comma-separated.
  static std::string execCodes() {
    // Each line of the error text starts with its code, followed by a comma and further fields.
    // Lines "618,…" and "413,…" therefore become "618,413", in the order the errors were recorded.
    std::string text = error_text(QBexecerrors);
    std::string codes;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      if (end > at) codes += (codes.empty() ? "" : ",") + text.substr(at, text.find(',', at) - at);
      // Steps over the newline. After the last line, at becomes text.size() + 1, which ends the
      // loop.
      at = end + 1;
    }
    return codes;
  }

  // The property parsed from `text` in handler h (null after a parse error).
  std::unique_ptr<QBProperty> parseProperty(const char* text, bool the) {
    // The source is only the property text, without "the"; the flag tells the parser whether that
    // word came before it. The handler is set because words such as "me" and variable names are
    // parsed in its context.
    QBScriptPoint sp(nullptr, &handlers_, text);
    sp.setHandler(handler_);
    std::unique_ptr<QBProperty> property(new QBProperty);
    if (property->parse(sp, the) == QBParseResult::kFailed) return nullptr;
    return property;
  }

  QBCardScript card_script_{QBCardScript::kErrorText};
};

// One script and the text it must return. Results are compared as text, so numbers and booleans
// appear here as a script would print them. Each line of a body ends in a newline because it is
// placed inside a handler.
struct Case {
  const char* body;
  const char* result;
};

TEST_F(PropertyTest, ParseGivesThePropertyIds) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  // The id must not depend on the target: textFont gives 233 both alone and with "of me", and only
  // hasTarget() differs. A custom name such as foo gives 289, and a keyed customKeys[…] gives 291.
  struct IdCase {
    const char* text;
    int32_t id;
    bool target;
  };
  const IdCase cases[] = {
      {"long name of me", 155, true},
      {"abbr id of me", 158, true},
      {"short owner of me", 286, true},
      {"lockScreen", 31, false},
      {"textFont", 233, false},
      {"textFont of me", 233, true},
      {"effective textSize of me", 235, true},
      {"foo of me", 289, true},
      {"customKeys[\"x\"] of me", 291, true},
      {"itemDelimiter", 11, false},
      {"marked of me", 310, true},
  };
  for (const IdCase& c : cases) {
    reset();
    std::unique_ptr<QBProperty> property = parseProperty(c.text, true);
    // An assertion rather than an expectation, because the next lines dereference the property.
    ASSERT_NE(property, nullptr) << c.text << " " << error_text(QBparseerrors);
    EXPECT_EQ(property->getId(), c.id) << c.text;
    EXPECT_EQ(property->hasTarget(), c.target) << c.text;
  }
}

TEST_F(PropertyTest, ParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  struct ErrorCase {
    const char* text;
    const char* code;
  };
  // Text that ends too early and text that goes wrong give different codes: "name of" with nothing
  // after it ends in 293, while "name of into", where a word follows that is no object, ends in
  // 289.
  const ErrorCase cases[] = {
      {"", "294"},
      {"effective", "294"},
      {"of", "295"},
      {"long", "145"},
      {"long \"x\"", "144"},
      {"long width of me", "291"},
      {"long abs", "143"},
      {"name of", "293"},
      {"name of into", "289"},
      {"foo[1 of me", "290"},
      {"tool(", "125"},
  };
  for (const ErrorCase& c : cases) {
    reset();
    EXPECT_EQ(parseProperty(c.text, true), nullptr) << c.text;
    // Only the last code is compared, so errors recorded earlier by nested parsing do not affect
    // the case.
    EXPECT_EQ(last_error_code(QBparseerrors), c.code) << c.text;
  }
  // A word that is no keyword is a property only with "the" and "of".
  reset();
  // These refusals are silent: parse returns kFailed as for a real error but records nothing.
  // There is no reset between the two calls, so the one check of the error text covers both.
  EXPECT_EQ(parseProperty("foo", true), nullptr);
  EXPECT_EQ(parseProperty("foo of me", false), nullptr);
  EXPECT_EQ(error_text(QBparseerrors), "");
}

TEST_F(PropertyTest, GlobalPropertiesReadTheirStartValues) {
  // These cases only read, so their order does not matter. The && operator adds a single space, so
  // the second space in "22.05 raw  aiff" belongs to one of the values themselves.
  const Case cases[] = {
      {"  return the itemDelimiter & the lineDelimiter & \".\"\n", ",\n."},
      {"  return the twelveHourTime && the lockScreen\n", "true false"},
      {"  return the idleRate && the idleTicks && the blinkRate\n", "200 12 600"},
      {"  return the fileType && the jpegQuality && the paintCompression\n", "ttxtTEXT 100 rle"},
      {"  return the recordRate && the recordCompression && the recordFormat\n", "22.05 raw  aiff"},
      {"  return the lookAndFeel\n", "Windows 95"},
      {"  return the selectionMode && the lineSize && the polySides\n", "intersect 1 4"},
      {"  return the editMenus && the multiEffect && (the stackFiles is empty)\n", "true false true"},
      {"  return the httpProxy is empty\n", "true"},
      {"  return the serialControlString\n", "baud=9600 parity=N data=8 stop=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.result) << c.body;
}

TEST_F(PropertyTest, SettingGlobalPropertiesValidatesAndAdjusts) {
  // Unsuitable values are mostly adjusted, not refused. With delimiter "ab" only "a" is kept, so
  // item 2 of "xaybz" is "ybz" and the result "aybz". Three idle ticks at 60 a second are 50
  // milliseconds, and zero ticks still give a rate of 1. A startAngle of 370 wraps to 10, but an
  // arcAngle of 361 gives 0, not 1, so the two do not share a wrap at 360. An inverted rectangle
  // "10,10,5,5" grows to one pixel, "10,10,11,11".
  const Case cases[] = {
      {"  set the itemDelimiter to \"ab\"\n  return the itemDelimiter & item 2 of \"xaybz\"\n", "aybz"},
      {"  set the lineDel to \";\"\n  return line 2 of \"a;b\"\n", "b"},
      {"  set the serialControlString to \"baud=19200\"\n  return the serialControlString\n",
       "baud=19200"},
      {"  set the caseSensitive to true\n  return \"a\" = \"A\"\n", "false"},
      {"  set the numberFormat to \"0.00\"\n  return 1/3 & \"\"\n", "0.33"},
      {"  set the idleTicks to 3\n  return the idleRate\n", "50"},
      {"  set the idleTicks to 0\n  return the idleRate\n", "1"},
      {"  set the recordRate to 20\n  return the recordRate\n", "22.05"},
      {"  set the recordRate to 47\n  return the recordRate\n", "48"},
      {"  set the jpegQuality to 150\n  return the jpegQuality\n", "100"},
      {"  set the startAngle to 370\n  set the arcAngle to 361\n  return the startAngle && the arcAngle\n",
       "10 0"},
      {"  set the slices to 1\n  set the syncRate to 0\n  return the slices && the syncRate\n", "2 1"},
      {"  set the lineSize to 1\n  return the penWidth\n", "1"},
      {"  set the lockScreen to true\n  set the lockScreen to false\n  set the lockScreen to false\n"
       "  return the lockScreen\n", "false"},
      {"  set the secureMode to false\n  return the secureMode\n", "true"},
      {"  set the dashes to \"4,2\"\n  return the dashes\n", "4,2"},
      {"  set the httpProxy to \"http://proxy:8080\"\n  return the httpProxy\n", "proxy:8080"},
      {"  set the ftpProxy to \"host\"\n  return the ftpProxy\n", "host:80"},
      {"  set the paintCompression to \"PNG\"\n  return the paintCompression\n", "png"},
      {"  set the lookAndFeel to \"macintosh\"\n  return the lookAndFeel\n", "Macintosh"},
      {"  set the lookAndFeel to \"other\"\n  return the lookAndFeel\n", "Motif"},
      {"  set the recordChannels to 5\n  set the recordSampleSize to 9\n"
       "  return the recordChannels && the recordSampleSize\n", "2 16"},
      {"  set the shellCommand to \"/bin/sh\"\n  return the shellCommand\n", "/bin/sh"},
      {"  set the windowBoundingRect to \"10,10,5,5\"\n  return the windowBoundingRect\n", "10,10,11,11"},
      {"  set the selectionMode to \"x\"\n  return the selectionMode\n", "surround"},
      {"  set the scriptTextSize to 12\n  return the scriptTextSize\n", "12"},
      // What is read as a fixed text takes any value.
      {"  set the editScripts to false\n  return the editScripts\n", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.result) << c.body;
}

TEST_F(PropertyTest, SettingGlobalPropertiesReportsBadValues) {
  struct ErrorCase {
    const char* body;
    const char* codes;
  };
  // Codes run from the innermost cause outwards and reach 534 for the failed set. A blinkRate of
  // "x" is no number, so 618 comes before 413; 70000 is a number out of range and gives 413 alone.
  const ErrorCase cases[] = {
      {"  set the lockMessages to 3\n", "451,534"},
      {"  set the blinkRate to \"x\"\n", "618,413,534"},
      {"  set the blinkRate to 70000\n", "413,534"},
      {"  set the dashes to \"4,x\"\n", "232,534"},
      {"  set the recordCompression to \"abc\"\n", "480,534"},
      {"  set the windowBoundingRect to \"1,2\"\n", "355,534"},
      {"  set the screenMouseLoc to \"x\"\n", "349,534"},
      {"  set the randomSeed to \"x\"\n", "618,459,534"},
      // An empty delimiter is refused.
      {"  set the itemDelimiter to empty\n", "534"},
      {"  set the lineDelimiter to empty\n", "534"},
      // Read-only globals, and properties that need an object.
      {"  set the address to 1\n", "447,534"},
      {"  set the libraries to 1\n", "447,534"},
      // "the" before a property of objects: the target is read from the next word.
      {"  set the name to 1\n", "77,448,534"},
  };
  for (const ErrorCase& c : cases) {
    // The call has to come first, since it fills the error list that execCodes() reads. Its result
    // is used only in the failure message.
    const std::string got = call(c.body);
    // The handler's own failure follows the statement's errors.
    EXPECT_EQ(execCodes().rfind(std::string(c.codes) + ",", 0), 0u) << c.body << got;
  }
  // A failed set keeps the old value.
  EXPECT_EQ(call("  set the dashes to \"4,2\"\n  try\n    set the dashes to \"4,x\"\n  catch e\n  end try\n"
                 "  return the dashes\n"),
            "4,2");
  EXPECT_EQ(call("  try\n    set the itemDelimiter to empty\n  catch e\n  end try\n  return the itemDelimiter\n"),
            ",");
}

TEST_F(PropertyTest, SetParseErrors) {
  ASSERT_NO_FATAL_FAILURE(enterHandler("on h\nend h\n", "h"));
  // The codes separate the stages of the statement: 372 when no settable property follows, 374
  // when "to" is missing, and 371 when the value is missing.
  expectParseErrors({
      {"set\n", "372"},
      {"set the lockScreen\n", "374"},
      {"set the lockScreen true\n", "374"},
      {"set the lockScreen to\n", "371"},
      {"set the if to 1\n", "372"},
      // A custom property needs "the".
      {"set foo of me to 1\n", "372"},
  });
}

TEST_F(PropertyTest, ObjectAndCustomProperties) {
  // In the tProp case the variable holds "bar", so the set writes the custom property bar, and
  // reading bar gives 5. The name foo has no variable in its handlers, so it stands for itself.
  const Case cases[] = {
      {"  return the name of me\n", "card \"c\""},
      {"  return the long id of me\n", "card id 2 of stack id 1"},
      {"  set the foo of me to 3\n  return the foo of me\n", "3"},
      {"  set the foo of me to 3\n  return the customKeys of me\n", "foo"},
      // A variable names the custom property.
      {"  put \"bar\" into tProp\n  set the tProp of me to 5\n  return the bar of me\n", "5"},
      {"  set the name of me to \"d\"\n  return the short name of me\n", "d"},
      // "the foo()" without "of" calls the function handler foo.
      {"  return the foo()\n", "called"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body, "function foo\n  return \"called\"\nend foo\n"), c.result)
      << c.body;
}

TEST_F(PropertyTest, APropertyWordAloneIsAVariable) {
  // A variable that was never set evaluates to its own name, so "put name into x" stores the text
  // "name". Putting 5 into width makes an ordinary variable, and adding 1 gives 6.
  const Case cases[] = {
      {"  put name into x\n  return x\n", "name"},
      {"  put 5 into width\n  return width + 1\n", "6"},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.result) << c.body;
}

TEST_F(PropertyTest, ClockForms) {
  // The checks hold at whatever moment they run: the short and abbreviated forms are whole
  // numbers, so mod 1 leaves 0, and a count of milliseconds is far larger than the count of
  // seconds.
  EXPECT_EQ(call("  return the short seconds mod 1\n"), "0");
  EXPECT_EQ(call("  return the abbr ticks mod 1\n"), "0");
  EXPECT_EQ(call("  put the long milliseconds into a\n  return a > the long seconds\n"), "true");
}

// A headless display that notes what it is asked to show behind the windows.
class BackdropDisplay : public QBDisplay {
 public:
  // Calls are appended to one string, so a test can check their number and order as well as their
  // arguments.
  void createBackdrop(const char* color) override { shown += std::string("show ") + color + ";"; }
  void destroyBackdrop() override { shown += "hide;"; }
  std::string shown;
};

class DisplayPropertyTest : public PropertyTest {
 protected:
  void SetUp() override {
    PropertyTest::SetUp();
    // Points the global at a member of this fixture; TearDown resets it before the base class
    // cleans up, so nothing reaches the display after it is gone.
    QBscreen = &display_;
  }
  void TearDown() override {
    QBscreen = nullptr;
    PropertyTest::TearDown();
  }
  BackdropDisplay display_;
};

TEST_F(DisplayPropertyTest, TheBrushAndPenPaintWithAColourOrAPattern) {
  // The order of the cases matters because the settings persist between calls. Setting a colour
  // empties the pattern on the same side only: a red brush gives "red//136", with the pen pattern
  // still 136. The next case still reads red for the brush, and its trailing space is the &&
  // before the now empty pen pattern.
  const Case cases[] = {
      {"  return the brushColor && the brushPattern && the penColor && the penPattern\n", "0,0,0 136 0,0,0 136"},
      {"  set the brushColor to \"red\"\n  return the fillFore & \"/\" & the brushPattern & \"/\" & the penPattern\n",
       "red//136"},
      {"  set the penColor to \"10,20,30\"\n  return the penFore && the brushColor && the penPattern\n", "10,20,30 red "},
  };
  for (const Case& c : cases) EXPECT_EQ(call(c.body), c.result) << c.body;
  struct ErrorCase {
    const char* body;
    const char* codes;
  };
  // No image of the stack has the pattern's id; what failed keeps the old value.
  const ErrorCase errors[] = {
      {"  set the brushColor to \"1,2\"\n", "414,534"},
      {"  set the brushPattern to 3\n", "446,534"},
      {"  set the penPattern to \"x\"\n", "618,457,534"},
      {"  set the penPattern to 1200\n", "458,534"},
  };
  for (const ErrorCase& c : errors) {
    call(c.body);
    EXPECT_EQ(execCodes().rfind(std::string(c.codes) + ",", 0), 0u) << c.body << error_text(QBexecerrors);
  }
  // Reads what the successful cases at the top left behind, so it shows that none of the failed
  // sets changed a colour or brought the brush pattern back.
  EXPECT_EQ(call("  return the brushColor & \"/\" & the brushPattern & \"/\" & the penColor\n"), "red//10,20,30");
}

TEST_F(DisplayPropertyTest, TheBackdrop) {
  EXPECT_EQ(call("  return the backdrop\n"), "none");
  EXPECT_EQ(call("  set the backdrop to \"gray\"\n  set the backdrop to \"GRAY\"\n  return the backdrop\n"), "gray");
  EXPECT_EQ(call("  set the backdrop to 5\n  return the backdrop\n"), "5");
  EXPECT_EQ(call("  set the backdrop to \"none\"\n  set the backdrop to 0\n  return the backdrop\n"), "none");
  // The same text again changes nothing.
  EXPECT_EQ(display_.shown, "show gray;show 5;hide;hide;");
}

TEST_F(DisplayPropertyTest, TheColormapOfADisplayWithoutPalette) {
  EXPECT_EQ(call("  return the colormap\n"), "fixed");
  call("  set the colormap to \"red\"\n");
  // The read gives a fixed answer, but a set fails with 415 before the 534 of the statement.
  EXPECT_EQ(execCodes().rfind("415,534,", 0), 0u) << error_text(QBexecerrors);
}

TEST_F(PropertyTest, DialogDataAndAddress) {
  EXPECT_EQ(call("  return the dialogData\n"), "");
  EXPECT_EQ(call("  set the dialogData to \"a\" & return & \"b\"\n  return line 2 of the dialogData\n"), "b");
  QBcmdname = "/usr/bin/qb";
  const std::string address = call("  return the address\n");
  // Cleared before the assertions, so a failing one cannot leave the command name set for later
  // tests.
  QBcmdname = nullptr;
  const size_t colon = address.find(':');
  ASSERT_NE(colon, std::string::npos) << address;
  // The part before the colon depends on the machine, so it only has to be non-empty; the part
  // from the colon on must be exactly the command name.
  EXPECT_GT(colon, 0u);
  EXPECT_EQ(address.substr(colon), ":/usr/bin/qb");
}

}  // namespace
