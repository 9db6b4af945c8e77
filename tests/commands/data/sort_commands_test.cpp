// sort, combine, split, intersect, union, find, mark and unmark parsed against a
// script and run on a stack of three cards: texts in variables, a field's sort,
// the cards' order and marks, with the commands' parse and execution errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/data/array.h"
#include "commands/data/find.h"
#include "commands/data/sort.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/keywords.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/control/fieldsort.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_find.h"
#include "support/control_doubles.h"
#include "support/script_fixture.h"
#include "support/values.h"

namespace {

// Parses and runs the sort, array, find and mark commands a line at a time against a small stack,
// with the script locals v and w as containers. A test typically gives v a text through v_set,
// passes statements to run, then reads the outcome with value, cardOrder, marks or the notes kept
// by the field double. What one run leaves in v, in the card order and in the marks stays for the
// next run of the same test, so steps within a test can't be reordered freely. QBresult, QBeach
// and QBdefaultstack point at the fixture's objects meanwhile.
QBString text(const char* t) { return QBString::fromCString(t); }

// A control of the field's type that notes how it was asked to sort itself and
// what it was asked to find (it finds nothing).
class SortableField : public QBTestControl, public QBFieldSorter, public QBTextFinder {
 public:
  SortableField() : QBTestControl(QB_TYPE_FIELD, "field", 10) {}
  bool sortText(QBExecPoint&, uint32_t cardId, uint16_t chunk, uint16_t direction, uint16_t kind,
                QBExpression* key) override {
    asked.push_back(std::to_string(cardId) + " " + std::to_string(chunk) + " " + std::to_string(direction) + " " +
                    std::to_string(kind) + (key != nullptr ? " key" : ""));
    return true;
  }
  bool findText(QBExecPoint&, uint32_t cardId, uint16_t mode, const QBString& word, bool) override {
    sought.push_back(std::to_string(cardId) + " " + std::to_string(mode) + " " + text_of(word));
    // Answering false for every word makes each search run dry, which is why the find tests expect
    // "not found".
    return false;
  }
  void clearFound() override {}
  void centerFound() override {}
  std::vector<std::string> asked;
  std::vector<std::string> sought;
};

// The stack "main", default stack of the tests, with the cards "c" (1002, holding
// field 1005 "f" and button 1006 "b"), "a" (1003) and "b" (1004).
class SortCommandTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    QBresult = &result_;
    QBeach = &each_;
    main_ = new QBStack;
    main_->setName("main");
    QBStack::addMainStack(main_);
    field_ = new SortableField;
    field_->setId(1005);
    field_->setName("f");
    auto* button = new QBTestControl(QB_TYPE_BUTTON, "button", 8);
    button->setId(1006);
    button->setName("b");
    main_->addControl(field_);
    main_->addControl(button);
    const char* names[] = {"c", "a", "b"};
    for (uint32_t i = 0; i < 3; ++i) {
      cards_[i] = new QBCard;
      cards_[i]->setId(1002 + i);
      cards_[i]->setName(names[i]);
      main_->appendCard(cards_[i]);
    }
    // Only the first card gets the controls. The find tests lean on this: a search of the whole
    // stack reaches the field once, on card 1002.
    cards_[0]->addControl(field_);
    cards_[0]->addControl(button);
    QBdefaultstack = main_;
    ASSERT_NO_FATAL_FAILURE(scriptLocals({"v", "w"}));
  }
  void TearDown() override {
    QBdefaultstack = nullptr;
    reset_stack_globals();
    // QBeach and QBresult point at members of this fixture, so they are emptied before those
    // members are destroyed.
    QBeach = nullptr;
    QBresult = nullptr;
    ScriptFixture::TearDown();
  }
  std::unique_ptr<QBStatement> parse(const char* t) override {
    QBScriptPoint sp(nullptr, &handlers_, t);
    sp.setHandler(handler_);
    return parse_statement(sp);
  }

  // Runs the statements, one a line, with one exec point: "ok", or "<error code>"
  // at the first that fails.
  std::string run(const std::string& lines) {
    reset();
    // One exec point serves all the lines; the case-sensitive test counts on its set line still
    // being in force when the sort line runs.
    QBExecPoint ep;
    size_t at = 0;
    while (at < lines.size()) {
      size_t end = lines.find('\n', at);
      if (end == std::string::npos) end = lines.size();
      const std::string line = lines.substr(at, end - at);
      at = end + 1;
      std::unique_ptr<QBStatement> parsed = parse(line.c_str());
      if (parsed == nullptr) return "<parse " + last_error_code(QBparseerrors) + ">";
      if (parsed->exec(ep) == QBExecStatus::kError) return "<error " + last_error_code(QBexecerrors) + ">";
    }
    return "ok";
  }
  // The script local v takes the text.
  std::string v_set(const char* value) {
    QBVarLocation found;
    if (handlers_.lookupVar(text("v"), found) != QBLookupResult::kFound ||
        found.variable == nullptr) return "no v";
    return found.variable->setString(text(value)) ? "ok" : "no memory";
  }
  // The value of an expression as text.
  std::string value(const char* name) {
    QBScriptPoint sp(nullptr, &handlers_, name);
    sp.setHandler(handler_);
    std::unique_ptr<QBExpression> root;
    if (sp.parseExpression(false, true, root) == QBScanResult::kError || root == nullptr) return "<parse>";
    QBExecPoint ep;
    if (root->eval(ep) == QBEvalStatus::kError) return "<error>";
    if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
    return text_of(ep);
  }
  // The card names in the stack's order.
  std::string cardOrder() {
    std::string names;
    // The cards form a ring, so the walk ends on coming back to the first one, not at null. The
    // check follows the step because card equals first at the start; the stack must hold at least
    // one card.
    const QBCard* first = main_->getCards();
    const QBCard* card = first;
    do {
      names += card->getName();
      card = qb_next(card);
    } while (card != first);
    return names;
  }
  std::string marks() {
    std::string flags;
    // Goes by cards_, the order of creation c, a, b, and not by the stack's order: "011" means
    // that a and b are marked, also after a sort.
    for (QBCard* card : cards_) flags += card->isMarked() ? '1' : '0';
    return flags;
  }

  QBVariable result_{text("result")};
  QBVariable each_{text("each")};
  QBStack* main_ = nullptr;
  QBCard* cards_[3] = {};
  SortableField* field_ = nullptr;
};

TEST_F(SortCommandTest, FactoryMakesEachCommand) {
  struct Made {
    uint16_t id;
    // Captureless lambdas convert to this plain function pointer. They ask for the class only, so
    // combine and split both pass as QBSplit, and intersect and union as QBSetOp.
    bool (*is)(QBStatement*);
  } cases[] = {
      {QB_CMD_COMBINE, [](QBStatement* s) { return dynamic_cast<QBSplit*>(s) != nullptr; }},
      {QB_CMD_SPLIT, [](QBStatement* s) { return dynamic_cast<QBSplit*>(s) != nullptr; }},
      {QB_CMD_INTERSECT, [](QBStatement* s) { return dynamic_cast<QBSetOp*>(s) != nullptr; }},
      {QB_CMD_UNION, [](QBStatement* s) { return dynamic_cast<QBSetOp*>(s) != nullptr; }},
      {QB_CMD_SORT, [](QBStatement* s) { return dynamic_cast<QBSort*>(s) != nullptr; }},
      {QB_CMD_FIND, [](QBStatement* s) { return dynamic_cast<QBFind*>(s) != nullptr; }},
      {QB_CMD_MARK, [](QBStatement* s) { return dynamic_cast<QBMark*>(s) != nullptr; }},
      {QB_CMD_UNMARK, [](QBStatement* s) { return dynamic_cast<QBUnmark*>(s) != nullptr; }},
  };
  for (const Made& c : cases) {
    std::unique_ptr<QBStatement> made(new_statement(c.id));
    EXPECT_TRUE(c.is(made.get())) << c.id;
  }
}

TEST_F(SortCommandTest, ParseErrors) {
  expectParseErrors({
      {"sort", "384"},
      {"sort descending numeric", "384"},
      {"sort lines of", "383"},
      {"sort cards by", "382"},
      {"combine", "14"},
      {"combine nothere with \",\"", "14"},
      {"split v", "15"},
      {"split v into \",\"", "15"},
      {"split v by", "16"},
      {"split v by \",\" and", "16"},
      {"intersect", "14"},
      {"intersect v with", "14"},
      {"union v nothere", "14"},
      {"find", "132"},
      {"find whole", "131"},
      {"find \"x\" in", "130"},
      {"mark", "231"},
      {"mark all", "231"},
      {"mark all fields", "231"},
      {"mark where v", "231"},
      {"mark cards", "230"},
      {"mark cards all", "234"},
      {"mark cards where", "229"},
      {"mark cards by", "232"},
      {"mark cards by finding", "233"},
      {"unmark cards by finding string", "228"},
      {"mark cards by finding \"x\" in", "227"},
  });
}

// Words left out take defaults: "sort v" alone means the whole text, ascending, compared as text.
// The word marked gives QB_SORT_MARKED_CARDS whether it stands before or after cards.
TEST_F(SortCommandTest, ParsesTheSortWordsInAnyOrder) {
  struct Words {
    const char* text;
    uint16_t chunk, direction, kind;
  } cases[] = {
      {"sort v", QB_SORT_WHOLE_TEXT, QB_SORT_ASCENDING, QB_SORT_TEXT},
      {"sort items of v descending numeric", QB_SORT_ITEMS, QB_SORT_DESCENDING, QB_SORT_NUMERIC},
      {"sort numeric descending lines of v", QB_SORT_LINES, QB_SORT_DESCENDING, QB_SORT_NUMERIC},
      {"sort v international", QB_SORT_WHOLE_TEXT, QB_SORT_ASCENDING, QB_SORT_INTERNATIONAL},
      {"sort marked cards by v", QB_SORT_MARKED_CARDS, QB_SORT_ASCENDING, QB_SORT_TEXT},
      {"sort cards marked datetime by v", QB_SORT_MARKED_CARDS, QB_SORT_ASCENDING, QB_SORT_DATETIME},
      {"sort cds descending by v", QB_SORT_CARDS, QB_SORT_DESCENDING, QB_SORT_TEXT},
  };
  for (const Words& c : cases) {
    std::unique_ptr<QBStatement> parsed = parse(c.text);
    auto* sort = dynamic_cast<QBSort*>(parsed.get());
    // A failed parse gives null, and the cast of null is null, so this one check covers both that
    // and a wrong class. It is fatal because sort is dereferenced next.
    ASSERT_NE(sort, nullptr) << c.text << " " << error_text(QBparseerrors);
    EXPECT_EQ(sort->getChunk(), c.chunk) << c.text;
    EXPECT_EQ(sort->getDirection(), c.direction) << c.text;
    EXPECT_EQ(sort->getKind(), c.kind) << c.text;
  }
}

// Keys decide the order but the pieces keep their spelling, so "+3" stays "+3". Equal keys stay in
// their old order even when descending, as b1, b2, a1, a2 show. Under numeric, "10a" counts as 10,
// while x and y, which begin with no number, come below 2.
TEST_F(SortCommandTest, SortsTheTextOfAContainer) {
  struct Case {
    const char* value;
    const char* sort;
    const char* sorted;
  } cases[] = {
      {"b,a,c", "sort items of v", "a,b,c"},
      {"b\na\nc", "sort v", "a\nb\nc"},
      {"b\na\n", "sort lines of v", "a\nb\n"},  // the final line end stays last
      {"b\n\na", "sort lines of v", "\na\nb"},
      {"b,a,", "sort items of v", ",a,b"},  // an empty item is an item
      {"", "sort v", ""},
      {"x\n10a\ny\n2", "sort lines of v numeric", "x\ny\n2\n10a"},
      {"10,9,-1.5,+3", "sort items of v numeric", "-1.5,+3,9,10"},
      {"10,9,-1.5,+3", "sort items of v descending numeric", "10,9,+3,-1.5"},
      {"B\na\nC", "sort v", "a\nB\nC"},
      {"B\na\nC", "sort v descending", "C\nB\na"},
      {"a1\nb1\na2\nb2", "sort v descending by char 1 of each", "b1\nb2\na1\na2"},
      {"3 c\n1 a\n2 b", "sort v by word 2 of each", "1 a\n2 b\n3 c"},
      {"3 c\n1 a\n2 b", "sort v numeric by word 1 of each", "1 a\n2 b\n3 c"},
      {"x,y\np,q\nm,n", "sort items of line 2 of v descending", "x,y\nq,p\nm,n"},
      // dateTime: the moments the texts name; a text that is no date sorts lowest.
      {"12/25/2002\n1/5/2002\nsoon\n2:00 AM 6/1/1999", "sort lines of v dateTime",
       "soon\n2:00 AM 6/1/1999\n1/5/2002\n12/25/2002"},
      {"Wed, 25 Dec 2002 09:30:00 +0100\nDecember 24, 2002\n1040808600", "sort v descending dateTime",
       "1040808600\nWed, 25 Dec 2002 09:30:00 +0100\nDecember 24, 2002"},
      {"a 2/1/2003\nb 12/1/2002\nc 2/1/2002", "sort v dateTime by word 2 of each", "c 2/1/2002\nb 12/1/2002\na 2/1/2003"},
  };
  // In the zoned date case, 09:30 at +0100 is 08:30 UTC. The plain number 1040808600, read as
  // seconds since 1970, is 09:30 UTC on the same day, an hour later, so descending order puts it
  // first.
  for (const Case& c : cases) {
    ASSERT_EQ(v_set(c.value), "ok");
    EXPECT_EQ(run(c.sort), "ok") << c.sort << " " << c.value;
    EXPECT_EQ(value("v"), c.sorted) << c.sort << " " << c.value;
  }
}

TEST_F(SortCommandTest, CaseSensitiveSortKeepsTheCapitals) {
  ASSERT_EQ(v_set("b\nB\na\nA"), "ok");
  ASSERT_EQ(run("set the caseSensitive to true\nsort v"), "ok");
  EXPECT_EQ(value("v"), "A\nB\na\nb");
}

TEST_F(SortCommandTest, AKeyThatFailsSortsFirstAndTheOthersKeepTheirOrder) {
  ASSERT_EQ(v_set("2\nx\n1\ny"), "ok");
  // "x" and "y" are no numbers: the sum fails for them.
  EXPECT_EQ(run("sort lines of v numeric by each + 0"), "ok");
  // A failing key doesn't fail the command: run says ok, x and y go to the front in the order they
  // had, and 1 and 2 are sorted by number.
  EXPECT_EQ(value("v"), "x\ny\n1\n2");
}

TEST_F(SortCommandTest, FieldsSortThemselvesKeepingTheChunk) {
  EXPECT_EQ(run("sort field \"f\""), "ok");
  EXPECT_EQ(run("sort items of field 1 descending numeric"), "ok");
  EXPECT_EQ(run("sort lines of field \"f\" by each"), "ok");
  // The notes aren't emptied between the three runs, so there is one for each. The numbers are
  // written out: 56, 58 and 57 are whole text, items and lines, 11 and 12 ascending and
  // descending, 7 and 8 text and numeric. Changing those constants breaks this test.
  const std::vector<std::string> expected = {"1002 56 11 7", "1002 58 12 8", "1002 57 11 7 key"};
  EXPECT_EQ(field_->asked, expected);
}

TEST_F(SortCommandTest, SortsCardsByAKey) {
  EXPECT_EQ(run("sort cards by the short name of this card"), "ok");
  EXPECT_EQ(cardOrder(), "abc");
  EXPECT_EQ(run("sort cards of stack \"main\" descending by the short name of this card"), "ok");
  EXPECT_EQ(cardOrder(), "cba");
  // A key alone sorts the cards of a stack that is named.
  EXPECT_EQ(run("sort stack \"main\" by the short name of this card"), "ok");
  EXPECT_EQ(cardOrder(), "abc");
  // By the moments of dates, not the numbers they begin with.
  const char* by_date = "sort cards dateTime by word offset(the short name of this card, \"bca\") of "
                        "\"1/1/2003 12/1/2001 6/1/2002\"";
  // The key turns a name into a date through its place in "bca": b is word 1, 1/1/2003; c is word
  // 2, 12/1/2001; a is word 3, 6/1/2002. By date that is c, a, b. By the leading numbers 1, 12 and
  // 6 it would be b, a, c.
  EXPECT_EQ(run(by_date), "ok");
  EXPECT_EQ(cardOrder(), "cab");
}

// A delimiter has to be one character, so "ab" and 12 are too long and empty is too short, all
// with code 23. 1/0 serves as an operand that parses and fails only when it is evaluated.
TEST_F(SortCommandTest, ExecutionErrors) {
  const struct {
    const char* run;
    const char* result;
  } cases[] = {
      {"sort cards of v by each", "<error 550>"},
      {"sort cards of stack \"main\"", "<error 550>"},
      {"sort card 1", "<error 550>"},
      {"sort lines of stack \"main\"", "<error 550>"},
      {"split v by \"ab\"", "<error 23>"},
      {"split v by \",\" and empty", "<error 23>"},
      {"combine v with 12", "<error 23>"},
      // Operands that cannot be worked out.
      {"sort items of line (1/0) of v", "<error 549>"},
      {"find (1/0)", "<error 209>"},
      {"mark cards by finding (1/0)", "<error 297>"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.run), c.result) << c.run;
}

TEST_F(SortCommandTest, SplitAndCombine) {
  // Each step works on what the step before left in v. With two delimiters the part before the
  // colon becomes the key, so v["b"] is 2.
  ASSERT_EQ(v_set("a:1,b:2,c:3"), "ok");
  ASSERT_EQ(run("split v by comma and \":\""), "ok");
  EXPECT_EQ(value("v[\"b\"]"), "2");
  ASSERT_EQ(run("combine v with \"/\" and \"=\""), "ok");
  EXPECT_EQ(value("v"), "a=1/b=2/c=3");
  // With one delimiter the keys are 1, 2, 3 and the pieces "a=1", "b=2", "c=3" stay whole, so the
  // combine by return needs no second delimiter to bring the equals signs back.
  ASSERT_EQ(run("split v using \"/\""), "ok");
  EXPECT_EQ(value("v[3]"), "c=3");
  ASSERT_EQ(run("combine v by return"), "ok");
  EXPECT_EQ(value("v"), "a=1\nb=2\nc=3");
  // A number delimiter is its text.
  ASSERT_EQ(v_set("1929394"), "ok");
  ASSERT_EQ(run("split v by 9"), "ok");
  EXPECT_EQ(value("v[4]"), "4");
}

TEST_F(SortCommandTest, IntersectAndUnionByKeys) {
  ASSERT_EQ(run("put 1 into v[\"a\"]\nput 2 into v[\"b\"]\nput 3 into w[\"B\"]\nput 4 into w[\"c\"]"), "ok");
  // Keys match without regard to case and v's own value wins: "B" in w meets "b" in v, so b stays
  // 2 and only c is added.
  ASSERT_EQ(run("union v w"), "ok");
  ASSERT_EQ(run("combine v with \",\" and \"=\""), "ok");
  EXPECT_EQ(value("v"), "a=1,b=2,c=4");
  // The combine above made v a text, so it is split into an array again before intersect. The key
  // a goes because w lacks it; the values kept are v's, so b is 2 and not w's 3.
  ASSERT_EQ(run("split v by \",\" and \"=\"\nintersect v with w\ncombine v with \",\" and \"=\""), "ok");
  EXPECT_EQ(value("v"), "b=2,c=4");
}

TEST_F(SortCommandTest, MarksCards) {
  EXPECT_EQ(run("mark all cards"), "ok");
  EXPECT_EQ(marks(), "111");
  EXPECT_EQ(run("unmark card 2"), "ok");
  EXPECT_EQ(marks(), "101");
  EXPECT_EQ(run("unmark cards where the short name of this card is \"c\""), "ok");
  EXPECT_EQ(marks(), "001");
  EXPECT_EQ(run("mark card \"a\" of stack \"main\""), "ok");
  EXPECT_EQ(marks(), "011");
  EXPECT_EQ(run("unmark all cards"), "ok");
  EXPECT_EQ(marks(), "000");
  // Neither statement names an existing card: one names a stack, the other a number beyond the
  // three cards. Both give 296.
  EXPECT_EQ(run("mark stack \"main\""), "<error 296>");
  EXPECT_EQ(run("mark card 7"), "<error 296>");
}

TEST_F(SortCommandTest, FindAsksTheFieldsByTheMode) {
  const struct {
    const char* find;
    std::vector<std::string> sought;
  } cases[] = {
      {"find \"ab\"", {"1002 1 ab"}},
      {"find whole \"a b\"", {"1002 2 a b"}},
      {"find words \"a b\" in field \"f\"", {"1002 3 a"}},
      {"find chars \"ab\" in field 1", {"1002 4 ab"}},
      {"find string \"a b\"", {"1002 5 a b"}},
      // The field is named anew on each card; the others have no field 1.
      {"find normal \"ab\" in field 2", {}},
  };
  for (const auto& c : cases) {
    field_->sought.clear();
    ASSERT_EQ(run(c.find), "ok") << c.find;
    // In words mode only a is expected of "a b", as the field denies the first word. For field 2
    // the list is empty, since no card has a second field.
    EXPECT_EQ(field_->sought, c.sought) << c.find;
    EXPECT_EQ(value_of(&result_), "not found") << c.find;
  }
}

TEST_F(SortCommandTest, FindingNothingSetsTheResult) {
  for (const char* find : {"find empty", "find \"no such text\"", "find whole \"x\" in field 1"}) {
    ASSERT_EQ(run(find), "ok") << find;
    EXPECT_EQ(value_of(&result_), "not found") << find;
  }
  // The field reports no find, so the command succeeds and marks nothing.
  EXPECT_EQ(run("mark cards by finding chars \"x\""), "ok");
  EXPECT_EQ(marks(), "000");
}

}  // namespace
