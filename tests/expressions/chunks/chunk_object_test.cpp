// Object chunks: resolving "button 2 of card 3 of stack "x"", "card field 1", "me" and
// the other starting points to an object with the error trail of what was not found;
// properties of chunks; counting objects; exists() and 'there is'; a variable whose
// value is a chunk; the text of an object and of a field's lines through the text
// operations of fields.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/chunks/chunk.h"
#include "objects/base/globals.h"
#include "objects/base/object_properties.h"
#include "objects/control/fieldtext.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "support/control_doubles.h"
#include "support/script_fixture.h"
#include "support/values.h"

namespace {

QBString text(const char* t) { return QBString::fromCString(t); }

// A control of the field's type whose text operations work on one plain text and
// note what they were asked ("setTextRange 4 4 \n", "getTextAttribute 233 0 1").
class QBTextOperationsDouble : public QBTestControl, public QBFieldText {
 public:
  QBTextOperationsDouble() : QBTestControl(QB_TYPE_FIELD, "field", 10) {}

  QBFieldText* fieldText() override { return this; }

  void getText(uint32_t, QBExecPoint& ep) override { ep.copyString(value.data(), static_cast<uint32_t>(value.size())); }
  void getRangeText(QBExecPoint& ep, uint32_t start, uint32_t end) override {
    ep.copyString(value.data() + start, end - start);
  }
  void setTextRange(uint32_t, uint32_t start, uint32_t end, const QBString& piece) override {
    calls.push_back("setTextRange " + std::to_string(start) + " " + std::to_string(end) + " " + text_of(piece));
    value.replace(start, end - start, text_of(piece));
  }
  uint32_t countChars() override { return static_cast<uint32_t>(value.size()); }
  const QBVariable* textVariable(uint32_t) override { return lent; }
  bool getTextAttribute(uint32_t, uint16_t property, QBExecPoint& ep, bool, uint32_t start, uint32_t end) override {
    calls.push_back("getTextAttribute " + std::to_string(property) + " " + std::to_string(start) + " " +
                    std::to_string(end));
    return ep.copyString("Courier", 7);
  }
  bool setTextAttribute(uint32_t, uint16_t property, const QBString& v, uint32_t start, uint32_t end) override {
    calls.push_back("setTextAttribute " + std::to_string(property) + " " + text_of(v) + " " + std::to_string(start) +
                    " " + std::to_string(end));
    return true;
  }
  void setSelection(uint32_t, uint32_t, bool) override {}
  void cutTextRange(uint32_t, uint32_t, uint32_t) override {}
  void copyTextRange(uint32_t, uint32_t, uint32_t) override {}
  bool getSelectionRange(bool, uint32_t& start, uint32_t& end) override {
    start = selection_start;
    end = selection_end;
    return selection_end > selection_start;
  }
  bool getFoundRange(bool, uint32_t&, uint32_t&) override { return false; }
  bool findRangeAtLoc(bool, bool, bool, uint32_t&, uint32_t&) override { return false; }

  std::string value;
  const QBVariable* lent = nullptr;  // borrowed from the test: the text lent to text terms
  std::vector<std::string> calls;
  uint32_t selection_start = 0;
  uint32_t selection_end = 0;
};

template <typename T>
T* named(T* object, uint32_t id, const char* name) {
  object->setId(id);
  object->setName(name);
  return object;
}

QBTestControl* button(uint32_t id, const char* name) {
  return named(new QBTestControl(QB_TYPE_BUTTON, "button", 8), id, name);
}

// The stack "main" with the substack "sub", default stack of the tests:
// card 1002 "first": background 1010 "bg" holding field 1011 "notes", buttons 1005
// "go" and 1006 "stop", the text field 1008 "t";
// card 1003 "second" (marked): background "bg";
// card 1004 "third": the card group 1012 "cg" holding button 1013 "inner".
// Button 1007 "far" is placed on no card. "sub" has card 2002 with button 2005 "alpha".
class ChunkObjectTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    QBresult = &result_;
    main_ = new QBStack;
    main_->setName("main");
    QBStack::addMainStack(main_);
    go_ = button(1005, "go");
    stop_ = button(1006, "stop");
    far_ = button(1007, "far");
    field_ = named(new QBTextOperationsDouble, 1008, "t");
    bg_ = named(new QBGroup, 1010, "bg");
    bg_->setFlag(false, QB_GROUP_CARD_GROUP);
    notes_ = named(new QBTestControl(QB_TYPE_FIELD, "field", 10), 1011, "notes");
    bg_->addControl(notes_);
    cg_ = named(new QBGroup, 1012, "cg");
    inner_ = button(1013, "inner");
    cg_->addControl(inner_);
    for (QBObject* control : std::vector<QBObject*>{bg_, go_, stop_, far_, field_, cg_}) main_->addControl(control);
    c1_ = named(new QBCard, 1002, "first");
    c2_ = named(new QBCard, 1003, "second");
    c3_ = named(new QBCard, 1004, "third");
    for (QBCard* c : {c1_, c2_, c3_}) main_->appendCard(c);
    c2_->setFlag(true, QB_CARD_MARKED);
    for (QBObject* control : std::vector<QBObject*>{bg_, go_, stop_, field_}) c1_->addControl(control);
    c2_->addControl(bg_);
    c3_->addControl(cg_);
    sub_ = new QBStack;
    sub_->setName("sub");
    main_->addSubstack(sub_);
    alpha_ = button(2005, "alpha");
    sub_->addControl(alpha_);
    QBCard* sub_card = named(new QBCard, 2002, "");
    sub_->appendCard(sub_card);
    sub_card->addControl(alpha_);
    QBdefaultstack = main_;
    ASSERT_NO_FATAL_FAILURE(scriptLocals({"v"}));
  }
  void TearDown() override {
    QBdefaultstack = nullptr;
    QBtargetobject = nullptr;
    QBdefaultmenubar = nullptr;
    reset_stack_globals();
    QBresult = nullptr;
    ScriptFixture::TearDown();
  }
  std::unique_ptr<QBStatement> parse(const char* t) override {
    QBScriptPoint sp(nullptr, &handlers_, t);
    sp.setHandler(handler_);
    return parse_statement(sp);
  }

  // The expression's value, or "<parse>" or "<error codes>" (the execution errors'
  // codes, with the token of an error that has one: "89:zz").
  std::string eval(const char* expression) {
    reset();
    QBScriptPoint sp(nullptr, &handlers_, expression);
    sp.setHandler(handler_);
    std::unique_ptr<QBExpression> root;
    if (sp.parseExpression(false, true, root) == QBScanResult::kError ||
        root == nullptr) return "<parse " + error_text(QBparseerrors) + ">";
    QBExecPoint ep;
    if (root->eval(ep) == QBEvalStatus::kError) return "<error " + codes() + ">";
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep);
  }

  // Runs the statement; "ok" or "<error codes>".
  std::string run(const char* statement) {
    reset();
    std::unique_ptr<QBStatement> parsed = parse(statement);
    if (parsed == nullptr) return "<parse " + error_text(QBparseerrors) + ">";
    QBExecPoint ep;
    return parsed->exec(ep) == QBExecStatus::kError ? "<error " + codes() + ">" : "ok";
  }

  static std::string codes() {
    const std::string all = error_text(QBexecerrors);
    std::string out;
    size_t at = 0;
    while (at < all.size()) {
      size_t end = all.find('\n', at);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(at, end - at);
      // code,line,column[,token]
      const size_t c1 = line.find(',');
      const size_t c3 = line.find(',', line.find(',', c1 + 1) + 1);
      if (!line.empty()) {
        out += (out.empty() ? "" : " ") + line.substr(0, c1);
        if (c3 != std::string::npos) out += ":" + line.substr(c3 + 1);
      }
      at = end + 1;
    }
    return out;
  }

  QBVariable result_{text("result")};
  QBStack* main_ = nullptr;
  QBStack* sub_ = nullptr;
  QBCard* c1_ = nullptr;
  QBCard* c2_ = nullptr;
  QBCard* c3_ = nullptr;
  QBControl* go_ = nullptr;
  QBControl* stop_ = nullptr;
  QBControl* far_ = nullptr;
  QBTextOperationsDouble* field_ = nullptr;
  QBGroup* bg_ = nullptr;
  QBControl* notes_ = nullptr;
  QBGroup* cg_ = nullptr;
  QBControl* inner_ = nullptr;
  QBControl* alpha_ = nullptr;
};

struct Case {
  const char* expression;
  const char* expected;
};

TEST_F(ChunkObjectTest, ResolvesObjectTermsFromTheDefaultStack) {
  const Case cases[] = {
      {"the short id of button \"go\"", "1005"},
      {"the short id of button 2", "1006"},
      {"the short id of the last button", "1006"},
      {"the short id of field \"notes\"", "1011"},
      {"the short id of background field 1", "1011"},
      {"the short id of card field 1", "1008"},
      {"the short id of background 1", "1010"},
      {"the short id of field 1 of group \"bg\"", "1011"},
      {"the short name of this stack", "main"},
      {"the short name of stack \"sub\"", "sub"},
      {"the short name of stack \"sub\" of stack \"main\"", "sub"},
      // A control of the stack off the current card is found by its id alone.
      {"the short id of button id 1007", "1007"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

TEST_F(ChunkObjectTest, ResolvesCardTerms) {
  const Case cases[] = {
      {"the short id of card 2", "1003"},
      {"the short id of card \"third\"", "1004"},
      {"the short id of card id 1004", "1004"},
      {"the short id of the last card", "1004"},
      {"the short id of the marked card 1", "1003"},
      {"the short id of card 2 of background \"bg\"", "1003"},
      {"the short id of group \"cg\" of card 3", "1012"},
      {"the short id of button 1 of group \"cg\" of card 3", "1013"},
      {"the short id of button \"alpha\" of card 1 of stack \"sub\"", "2005"},
      {"the name of button id 1007 of card 1", "<error 89:1007 77 455>"},
      {"the name of card 9", "<error 88 77 455>"},
      {"the name of card 3 of background \"bg\"", "<error 88 77 455>"},
      {"the number of buttons of card 3", "1"},
      {"the number of controls of group \"cg\" of card 3", "1"},
      {"the exists of card 2", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
  for (const Case& c : {Case{"field \"notes\" of card 2", "1011"}, Case{"card id 1004", "1004"}}) {
    ASSERT_TRUE(var("v")->setString(text(c.expression)));
    EXPECT_EQ(eval("the short id of v"), c.expected) << c.expression;
  }
  EXPECT_EQ(run("set the foo of card 2 to 7\n"), "ok");
  EXPECT_EQ(eval("the foo of card \"second\""), "7");
  EXPECT_EQ(run("set the name of card 9 to \"x\"\n"), "<error 88 77 448 534:x>");
  EXPECT_EQ(run("put \"x\" into card 1\n"), "<error 97 465>");
}

// The same parsed references, evaluated again as the card list, the filters and the
// default stack change, name what they name at that moment.
TEST_F(ChunkObjectTest, CardsByNumberFollowTheCardList) {
  const char* const texts[] = {"the short id of card 2", "the short id of the last card",
                               "the short id of the middle card", "the short id of card 2 of stack \"sub\"",
                               "the short id of card 0", "the short id of card id 1004"};
  std::vector<std::unique_ptr<QBScriptPoint>> points;
  std::vector<std::unique_ptr<QBExpression>> roots;
  for (const char* t : texts) {
    points.push_back(std::make_unique<QBScriptPoint>(nullptr, &handlers_, t));
    points.back()->setHandler(handler_);
    std::unique_ptr<QBExpression> root;
    ASSERT_TRUE(points.back()->parseExpression(false, true, root) == QBScanResult::kOk && root != nullptr) << t;
    roots.push_back(std::move(root));
  }
  // The values of all the references, one after the other.
  auto values = [&]() {
    std::vector<std::string> out;
    for (auto& root : roots) {
      reset();
      QBExecPoint ep;
      if (root->eval(ep) == QBEvalStatus::kError) {
        out.push_back("<error " + codes() + ">");
        continue;
      }
      if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
      out.push_back(text_of(ep));
    }
    return out;
  };
  using Values = std::vector<std::string>;
  const std::string none = "<error 88 77 455>";
  EXPECT_EQ(values(), (Values{"1003", "1004", "1003", none, none, "1004"}));

  QBCard* fourth = named(new QBCard, 1020, "fourth");
  main_->appendCard(fourth);
  EXPECT_EQ(values(), (Values{"1003", "1020", "1004", none, none, "1004"}));
  EXPECT_EQ(eval("the number of cards"), "4");
  main_->moveCard(fourth, 1);
  EXPECT_EQ(values(), (Values{"1002", "1004", "1003", none, none, "1004"}));
  main_->moveCard(fourth, 3);
  EXPECT_EQ(values(), (Values{"1003", "1004", "1020", none, none, "1004"}));
  main_->removeCard(fourth);
  delete fourth;
  EXPECT_EQ(values(), (Values{"1003", "1004", "1003", none, none, "1004"}));
  EXPECT_EQ(eval("the number of cards"), "3");

  // Only the marked card counts while the stack keeps to marked cards.
  main_->setMarkedOnly(true);
  EXPECT_EQ(values(), (Values{none, "1003", "1003", none, none, none}));
  EXPECT_EQ(eval("the number of cards"), "1");
  main_->setMarkedOnly(false);

  sub_->appendCard(named(new QBCard, 2003, ""));
  EXPECT_EQ(values(), (Values{"1003", "1004", "1003", "2003", none, "1004"}));
  QBdefaultstack = sub_;
  EXPECT_EQ(values(), (Values{"2003", "2003", "2003", "2003", none, none}));
  QBdefaultstack = main_;

  // "any" names one of the cards, each time drawn anew.
  std::set<std::string> drawn;
  for (int i = 0; i < 64; ++i) drawn.insert(eval("the short id of any card"));
  for (const std::string& id : drawn) EXPECT_TRUE(id == "1002" || id == "1003" || id == "1004") << id;
}

TEST_F(ChunkObjectTest, WhatIsNotFoundHasItsError) {
  const Case cases[] = {
      {"the name of button \"zz\"", "<error 89:zz 77 455>"},
      {"the name of background \"zz\"", "<error 87 77 455>"},
      {"the name of group \"zz\"", "<error 87 77 455>"},
      {"the name of stack \"zz\"", "<error 91:zz 77 455>"},
      {"the name of audioclip \"x\"", "<error 89:x 77 455>"},
      {"the name of menu 1", "<error 89:1 77 455>"},
      // A text range of an object that is no field.
      {"the textFont of char 1 of button 1", "<error 65 455>"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

TEST_F(ChunkObjectTest, StartingPoints) {
  QBtargetobject = stop_;
  EXPECT_EQ(eval("the short name of the target"), "stop");
  // The templates, the selection and the menus have no objects yet.
  EXPECT_EQ(eval("the name of the selectedObject"), "<error 92 77 455>");
  QBtargetobject = nullptr;
  EXPECT_EQ(eval("the name of the target"), "<error 92 77 455>");
}

TEST_F(ChunkObjectTest, AVariableHoldingAChunkNamesTheObject) {
  const Case cases[] = {
      {"button 2", "1006"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(var("v")->setString(text(c.expression)));
    EXPECT_EQ(eval("the short id of v"), c.expected) << c.expression;
  }
  // Nothing in the text runs: a selector that would call a handler is refused.
  for (const char* value : {"foo", "button (1+1)", "button f()", "button 1 of the target", "button 1 x"}) {
    ASSERT_TRUE(var("v")->setString(text(value)));
    EXPECT_EQ(eval("the name of v"), std::string("<error 69:") + value + " 77 455>") << value;
  }
}

TEST_F(ChunkObjectTest, SetsPropertiesThroughChunks) {
  EXPECT_EQ(run("set the name of button 2 to \"halt\"\n"), "ok");
  EXPECT_EQ(eval("the short id of button \"halt\""), "1006");
}

TEST_F(ChunkObjectTest, CountsObjects) {
  const Case cases[] = {
      {"the number of buttons", "2"},
      {"the number of cards", "3"},
      {"the number of marked cards", "1"},
      {"the number of card buttons", "2"},
      {"the number of card fields", "1"},
      {"the number of fields", "2"},
      {"the number of cards of stack \"sub\"", "1"},
      {"the number of cards of stack \"zz\"", "<error 91:zz 417>"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

TEST_F(ChunkObjectTest, ExistsAndThereIs) {
  const Case cases[] = {
      {"exists(button \"go\")", "true"},
      {"exists(button \"zz\")", "false"},
      {"exists(card 7 of stack \"zz\")", "false"},
      {"there is a button \"go\"", "true"},
      {"there is not a field \"zz\"", "true"},
      {"there is a stack \"sub\"", "true"},
      {"there is a card id 99", "false"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
    EXPECT_EQ(error_text(QBexecerrors), "") << c.expression;
  }
}

TEST_F(ChunkObjectTest, PutsAndDeletesFieldTextThroughItsTextOperations) {
  field_->value = "a\nb";
  EXPECT_EQ(eval("line 2 of field \"t\""), "b");
  EXPECT_EQ(eval("field \"t\""), "a\nb");
  EXPECT_EQ(run("put \"x\" after line 1 of field \"t\"\n"), "ok");
  EXPECT_EQ(field_->value, "ax\nb");
  // Line 5 of two lines: the missing line ends go into the field first.
  EXPECT_EQ(run("put \"z\" into line 5 of field \"t\"\n"), "ok");
  EXPECT_EQ(field_->value, "ax\nb\n\n\nz");
  EXPECT_EQ(field_->calls[1], "setTextRange 4 4 \n\n\n");
  field_->calls.clear();
  EXPECT_EQ(eval("the textFont of word 1 of line 2 of field \"t\""), "Courier");
  EXPECT_EQ(run("set the textStyle of char 1 to 2 of field \"t\" to \"bold\"\n"), "ok");
  EXPECT_EQ(field_->calls, (std::vector<std::string>{"getTextAttribute 233 3 4", "setTextAttribute 236 bold 0 2"}));
  // A field without text operations has no text to give.
  EXPECT_EQ(eval("line 1 of field \"notes\""), "<error 94>");
}

// Terms cut their piece out of the text a field lends and copy it: each allocation
// failing in turn, with no reserve left to give up (whose loss would add error 1 by
// itself), the read gives the piece or fails with out of memory and the terms' error.
TEST_F(ChunkObjectTest, APieceOfALentFieldTextThatCannotBeCopiedIsAnError) {
  QBVariable lent(text("lent"));
  ASSERT_TRUE(lent.setString(text("one two")));
  field_->lent = &lent;
  EXPECT_EQ(eval("word 2 of field \"t\""), "two");
  for (uint64_t k = 1;; ++k) {
    reset();
    QBScriptPoint sp(nullptr, &handlers_, "word 2 of field \"t\"");
    sp.setHandler(handler_);
    std::unique_ptr<QBExpression> root;
    ASSERT_NE(sp.parseExpression(false, true, root), QBScanResult::kError);
    ASSERT_NE(root, nullptr);
    QBExecPoint ep;
    engine_release_reserves();
    engine_fail_allocation_at(k);
    const bool failed = root->eval(ep) == QBEvalStatus::kError;
    const bool refused = engine_refused_allocations() != 0;
    engine_fail_allocations_from(0);
    engine_restore_reserves();
    if (failed) {
      EXPECT_EQ(codes(), "1 82:two") << "failing at allocation " << k;
    } else {
      EXPECT_EQ(text_of(ep), "two") << "failing at allocation " << k;
    }
    if (!refused) break;
  }
  field_->lent = nullptr;
}

TEST_F(ChunkObjectTest, PutsIntoAButtonsText) {
  // The test buttons keep no text: the object refuses it.
  EXPECT_EQ(run("put \"x\" into button 1\n"), "<error 360 85 465>");
  EXPECT_EQ(run("put \"x\" into button \"zz\"\n"), "<error 89:zz 95 465>");
}

TEST_F(ChunkObjectTest, GlobalPropertiesThatNameStacksAndGroups) {
  EXPECT_EQ(eval("the defaultStack"), "stack \"main\"");
  EXPECT_EQ(run("set the defaultStack to \"sub\"\n"), "ok");
  EXPECT_EQ(QBdefaultstack, sub_);
  EXPECT_EQ(run("set the defaultStack to \"zz\"\n"), "<error 453:zz 534:zz>");
  EXPECT_EQ(QBdefaultstack, sub_);
  QBdefaultstack = main_;
  EXPECT_EQ(run("set the traceStack to \"sub\"\n"), "ok");
  EXPECT_EQ(eval("the traceStack"), "stack \"sub\"");
  EXPECT_EQ(run("set the traceStack to empty\n"), "ok");
  EXPECT_EQ(eval("the traceStack"), "");
  EXPECT_EQ(run("set the traceStack to \"zz\"\n"), "<error 436:zz 534:zz>");
  EXPECT_EQ(run("set the defaultMenubar to \"bg\"\n"), "ok");
  EXPECT_EQ(QBdefaultmenubar, bg_);
  EXPECT_EQ(run("set the defaultMenubar to \"zz\"\n"), "<error 454:zz 534:zz>");
}

TEST_F(ChunkObjectTest, EditAsksTheCurrentCardToOpenTheScript) {
  c1_->setScript("on editScript which\n  set the opened of me to which\nend editScript\n");
  for (const char* statement : {"edit the script of button \"go\"\n", "edit name of button \"go\"\n"}) {
    EXPECT_EQ(run(statement), "ok") << statement;
    QBExecPoint opened;
    ASSERT_TRUE(opened.copyString("opened", 6));
    ASSERT_EQ(c1_->getProperty(0, QB_CUSTOM_PROPERTY, opened, QBString(), false), QBEvalStatus::kOk);
    EXPECT_EQ(text_of(opened), "button id 1005 of card id 1002 of stack \"main\"") << statement;
  }
  EXPECT_EQ(run("edit the script of button \"zz\"\n"), "<error 89:zz 179>");
  expectParseErrors({{"edit\n", "94"}, {"edit the script\n", "93"}, {"edit the script of\n", "95"}});
}

}  // namespace
