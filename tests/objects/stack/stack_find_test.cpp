/*
 * Runs a stack's find, mark and sort commands against doubles that stand in for real fields and
 * scripts. Text is sought through FindableField, which notes each request and publishes a hit in
 * the global QBfoundfield. Field references and expressions answer from lambdas that look at the
 * card the stack has made current, so they also reveal the order in which cards are visited. The
 * fixture points QBresult at its own variable and keeps raw card pointers beside the stack; a test
 * that takes cards out of the stack must delete them and drop them from that list, because the
 * helpers read it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/sort.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_find.h"
#include "support/control_doubles.h"
#include "support/values.h"

namespace {

QBString text(const char* t) { return QBString::fromCString(t); }

std::string folded(std::string s) {
  // Where char is signed, a byte such as 0xE9 would reach qb_tolower as a negative number without
  // the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(qb_tolower(static_cast<unsigned char>(c)));
  return s;
}

// A control that holds a text per card and finds words in it as characters (any
// case), the way the find command asks a field: after the text found last when
// continuing, showing the found text as QBfoundfield.
class FindableField : public QBTestControl, public QBTextFinder {
 public:
  FindableField(uint32_t id, const char* name) : QBTestControl(QB_TYPE_FIELD, "field", 10) {
    setId(id);
    setName(name);
  }
  // The global must not point to a destroyed field; a hit that belongs to another field is left
  // alone.
  ~FindableField() override {
    if (QBfoundfield == this) QBfoundfield = nullptr;
  }
  // The request is noted before the search, so asked holds the misses too. A miss leaves
  // found_card and found_at as they were, while a hit replaces both and makes this the global
  // found field.
  bool findText(QBExecPoint&, uint32_t cardId, uint16_t mode, const QBString& word, bool continuing) override {
    asked.push_back({cardId, mode, std::string(word.sptr, word.length), continuing});
    // operator[] adds an empty text for a card without an entry, so a word is not found there.
    const std::string& content = texts[cardId];
    // Continuing resumes one past the last hit, and only on the card of that hit. After "x" was
    // found at 4 in "one x", the next search on that card starts at 5 and misses, so the find has
    // to move on; on a different card it starts at 0.
    const size_t from = continuing && found_card == cardId ? found_at + 1 : 0;
    const size_t at = folded(content).find(folded(std::string(word.sptr, word.length)), from);
    if (at == std::string::npos) return false;
    found_card = cardId;
    found_at = at;
    QBfoundfield = this;
    return true;
  }
  void clearFound() override {
    // No card here has the id 0, so after this even a continuing search starts at the front of the
    // text.
    found_card = 0;
    ++clears;
    if (QBfoundfield == this) QBfoundfield = nullptr;
  }
  void centerFound() override { ++centred; }

  struct Ask {
    uint32_t card;
    uint16_t mode;
    std::string word;
    bool continuing;
  };
  std::map<uint32_t, std::string> texts;  // by card id
  std::vector<Ask> asked;
  uint32_t found_card = 0;
  size_t found_at = 0;
  int clears = 0;
  int centred = 0;
};

// Names the field that the test's function gives for the card now current.
class FieldByCard : public QBFieldReference {
 public:
  explicit FieldByCard(std::function<QBObject*()> pick) : pick_(std::move(pick)) {}
  QBObject* resolveField(QBExecPoint&) override {
    // Holds one entry per call, taken while the reference is being resolved, so a test can check
    // both the suppression and the number of calls.
    suppressed.push_back(QBerrorsuppress != 0);
    return pick_();
  }
  std::vector<bool> suppressed;

 private:
  std::function<QBObject*()> pick_;
};

// A condition that the test's function answers for the card now current: a text, or
// false for an evaluation that fails.
class CardCondition : public QBExpression {
 public:
  explicit CardCondition(std::function<const char*()> answer) : answer_(std::move(answer)) {}
  QBEvalStatus eval(QBExecPoint& ep) override {
    const char* value = answer_();
    // Null stands for a failed evaluation; an empty string is a value and evaluates normally.
    if (value == nullptr) return QBEvalStatus::kError;
    return ep.copyString(value, static_cast<uint32_t>(strlen(value))) ? QBEvalStatus::kOk : QBEvalStatus::kError;
  }

 private:
  std::function<const char*()> answer_;
};

// A stack of four cards, "c1" to "c4" (ids 1002 to 1005). Fields: "a" (1010) and "b"
// (1011) on every card, "c" (1012) inside background "bg" (1013), which is on c1 and
// c2 only.
class StackFind : public ::testing::Test {
 protected:
  void SetUp() override {
    QBresult = &result_;
    a_ = new FindableField(1010, "a");
    b_ = new FindableField(1011, "b");
    c_ = new FindableField(1012, "c");
    bg_ = new QBGroup;
    bg_->setId(1013);
    bg_->addControl(c_);
    stack_.addControl(a_);
    stack_.addControl(b_);
    stack_.addControl(bg_);
    for (uint32_t i = 0; i < 4; ++i) {
      auto* card = new QBCard;
      card->setId(1002 + i);
      card->setName(("c" + std::to_string(i + 1)).c_str());
      stack_.appendCard(card);
      card->addControl(a_);
      card->addControl(b_);
      // This is true for c1 and c2 only, so a text given to c_ can count on those two cards and no
      // others.
      if (i < 2) card->addControl(bg_);
      cards_.push_back(card);
    }
  }
  // Runs before the members are destroyed, so the global is already empty when the stack and its
  // fields go.
  void TearDown() override { QBfoundfield = nullptr; }

  // Follows cards_ and not the stack's ring, so the names come in order of creation, joined by
  // single spaces. With no card marked the text is empty.
  std::string marked() const {
    std::string names;
    for (QBCard* card : cards_) {
      if (card->isMarked()) names += (names.empty() ? "" : " ") + std::string(card->getName());
    }
    return names;
  }
  // Counts from 1 like the card names: id(3) reads cards_[2] and gives 1004.
  uint32_t id(int n) const { return cards_[static_cast<size_t>(n - 1)]->getId(); }

  // Starts with a text, so an empty result after a find shows that the find has written it.
  QBVariable result_{QBString::fromCString("result")};
  QBExecPoint ep_;
  QBStack stack_;
  std::vector<QBCard*> cards_;
  FindableField* a_ = nullptr;
  FindableField* b_ = nullptr;
  FindableField* c_ = nullptr;
  QBGroup* bg_ = nullptr;
};

TEST_F(StackFind, MarkingByFindNeedsEveryWordOnTheCard) {
  a_->texts = {{id(1), "alpha"}, {id(2), "alpha"}, {id(3), "alpha beta"}, {id(4), "beta gamma"}};
  b_->texts = {{id(1), "beta"}};
  c_->texts = {{id(2), "gamma"}};
  struct Case {
    uint16_t mode;
    const char* text;
    const char* marked;
  };
  // The words may lie in different fields: for "alpha beta", c1 has "alpha" in a and "beta" in b,
  // c3 has both in a, and c2 and c4 lack one of them. The whole and string modes look for the text
  // in one piece, which only c3 holds. "gam" is found on c2 inside the background's field. Blank
  // text has no words and marks nothing.
  const std::vector<Case> cases = {
      {QB_FIND_MODE_NORMAL, "alpha beta", "c1 c3"},
      {QB_FIND_MODE_WORDS, "  alpha   beta ", "c1 c3"},
      {QB_FIND_MODE_CHARACTERS, "gam", "c2 c4"},
      {QB_FIND_MODE_WHOLE, "alpha beta", "c3"},
      {QB_FIND_MODE_STRING, "a be", "c3"},
      {QB_FIND_MODE_NORMAL, "   ", ""},
      {QB_FIND_MODE_NORMAL, "delta", ""},
  };
  for (const Case& c : cases) {
    // A null condition takes in all cards, so this clears the marks of the previous case.
    stack_.markWhere(ep_, nullptr, false);
    // The walk makes other cards current as it goes. Starting from c3 shows that it returns to
    // where it began and leaves no found field behind.
    stack_.setCurrentCard(cards_[2]);
    stack_.markByFind(ep_, c.mode, text(c.text), nullptr, true);
    EXPECT_EQ(marked(), c.marked) << c.mode << " " << c.text;
    EXPECT_EQ(stack_.getCurrentCard(), cards_[2]);
    EXPECT_EQ(QBfoundfield, nullptr);
  }
  // The words reach the field as split, under the mode given.
  a_->asked.clear();
  stack_.markByFind(ep_, QB_FIND_MODE_NORMAL, text(" alpha  beta"), nullptr, true);
  // Stops the test here if there are fewer than two requests, since the lines below index the
  // first two.
  ASSERT_GE(a_->asked.size(), 2u);
  EXPECT_EQ(a_->asked[0].word, "alpha");
  EXPECT_EQ(a_->asked[0].mode, QB_FIND_MODE_NORMAL);
  EXPECT_EQ(a_->asked[0].card, id(3));  // from the current card on
  EXPECT_FALSE(a_->asked[0].continuing);
  EXPECT_EQ(a_->asked[1].word, "beta");
  // Unmarking takes the same way.
  stack_.markWhere(ep_, nullptr, true);
  // All four cards are marked before this. "beta" is on c1, c3 and c4, which lose their mark; c2
  // has only "alpha" and "gamma" and keeps it.
  stack_.markByFind(ep_, QB_FIND_MODE_NORMAL, text("beta"), nullptr, false);
  EXPECT_EQ(marked(), "c2");
}

TEST_F(StackFind, CardsAndGroupsThatAreNotSearched) {
  a_->texts = {{id(1), "x"}, {id(2), "x"}, {id(3), "x"}};
  c_->texts = {{id(1), "y"}, {id(2), "y"}};
  // c2 holds both "x" and "y" but is now skipped, so "x" gives c1 and c3, and "y" gives c1 alone.
  cards_[1]->setFlag(true, QB_CARD_DONT_SEARCH);
  stack_.markByFind(ep_, QB_FIND_MODE_NORMAL, text("x"), nullptr, true);
  EXPECT_EQ(marked(), "c1 c3");
  stack_.markWhere(ep_, nullptr, false);
  stack_.markByFind(ep_, QB_FIND_MODE_NORMAL, text("y"), nullptr, true);
  EXPECT_EQ(marked(), "c1");
  stack_.markWhere(ep_, nullptr, false);
  // The only "y" texts are in the field inside this group, so with the group left out c1 is not
  // marked either.
  bg_->setFlag(true, QB_GROUP_DONT_SEARCH);
  stack_.markByFind(ep_, QB_FIND_MODE_NORMAL, text("y"), nullptr, true);
  EXPECT_EQ(marked(), "");
}

TEST_F(StackFind, MarkingByFindInOneField) {
  a_->texts = {{id(1), "x"}, {id(2), "x"}};
  b_->texts = {{id(3), "x"}, {id(4), "x"}};
  std::vector<std::string> visited;
  // The reference is resolved anew on each card, with that card current. The walk starts at the
  // current card c2 and goes round the ring to c1. The "x" texts in field a on c1 and c2 do not
  // count.
  FieldByCard in_b([&]() -> QBObject* {
    visited.push_back(stack_.getCurrentCard()->getName());
    return b_;
  });
  stack_.setCurrentCard(cards_[1]);
  stack_.markByFind(ep_, QB_FIND_MODE_NORMAL, text("x"), &in_b, true);
  EXPECT_EQ(marked(), "c3 c4");
  EXPECT_EQ(visited, (std::vector<std::string>{"c2", "c3", "c4", "c1"}));
  EXPECT_EQ(in_b.suppressed, (std::vector<bool>(4, true)));
  EXPECT_EQ(stack_.getCurrentCard(), cards_[1]);
  // A reference that names no field, or something that is no field, finds nothing.
  stack_.markWhere(ep_, nullptr, false);
  FieldByCard none([]() -> QBObject* { return nullptr; });
  stack_.markByFind(ep_, QB_FIND_MODE_NORMAL, text("x"), &none, true);
  // bg_ is a group and not a field, so it is treated like a reference that gives null.
  FieldByCard group([&]() -> QBObject* { return bg_; });
  stack_.markByFind(ep_, QB_FIND_MODE_NORMAL, text("x"), &group, true);
  EXPECT_EQ(marked(), "");
}

TEST_F(StackFind, MarkingWhereAConditionHolds) {
  stack_.markWhere(ep_, nullptr, true);
  EXPECT_EQ(marked(), "c1 c2 c3 c4");
  std::vector<std::string> visited;
  // c1 "TRUE", c2 "false", c3 fails, c4 "true ".
  CardCondition condition([&]() -> const char* {
    const std::string name = stack_.getCurrentCard()->getName();
    visited.push_back(name);
    // The value is compared in any case, but "true " with its trailing space is not true. A failed
    // evaluation leaves the mark alone, just as "false" does.
    if (name == "c1") return "TRUE";
    if (name == "c2") return "false";
    if (name == "c3") return nullptr;
    return "true ";
  });
  stack_.setCurrentCard(cards_[2]);
  stack_.markWhere(ep_, &condition, false);
  // Only c1 met the condition; the others keep their mark.
  EXPECT_EQ(marked(), "c2 c3 c4");
  // Unlike marking by find, this walk starts at the first card although c3 is current.
  EXPECT_EQ(visited, (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
  EXPECT_EQ(stack_.getCurrentCard(), cards_[2]);
  EXPECT_EQ(QBerrorsuppress, 0);
}

TEST_F(StackFind, AWalkEndsWhenAScriptTakesCardsAway) {
  // The condition removes c2 (and later c3, the card that was current) while the
  // walk is at c1.
  QBCard* taken = cards_[1];
  QBCard* current = cards_[2];
  int evaluations = 0;
  // Both removals happen inside the first evaluation, so the walk loses its next card and the card
  // it would go back to at the same time.
  CardCondition condition([&]() -> const char* {
    ++evaluations;
    stack_.removeCard(taken);
    stack_.removeCard(current);
    return "true";
  });
  stack_.setCurrentCard(current);
  stack_.markWhere(ep_, &condition, true);
  EXPECT_EQ(evaluations, 1);
  // c3 cannot be made current again, so some card that is still in the stack must be.
  EXPECT_TRUE(stack_.holdsCard(stack_.getCurrentCard()));
  EXPECT_NE(stack_.getCurrentCard(), current);
  delete taken;
  delete current;
  // Drops the entries at 1 and 2, the deleted c2 and c3, and leaves c1 and c4.
  cards_.erase(cards_.begin() + 1, cards_.begin() + 3);
}

TEST_F(StackFind, FindGoesToTheNextCardWithTheText) {
  a_->texts = {{id(3), "one x"}, {id(4), "x"}};
  c_->texts = {{id(2), "two words here"}};
  struct Step {
    const char* text;
    uint16_t mode;
    const char* card;    // current afterwards
    const char* result;
  };
  // The steps build on each other, as each starts from the card and the hit left by the one
  // before. "x" is found on c3, then on c4, then round the ring on c3 again. A miss keeps the
  // current card. "here two" matches "two words here" as separate words in any order, but not as
  // one string.
  const std::vector<Step> steps = {
      {"x", QB_FIND_MODE_NORMAL, "c3", ""},
      {"x", QB_FIND_MODE_NORMAL, "c4", ""},  // on after the text found last
      {"x", QB_FIND_MODE_NORMAL, "c3", ""},  // around the ring
      {"missing", QB_FIND_MODE_NORMAL, "c3", "not found"},
      {"here two", QB_FIND_MODE_NORMAL, "c2", ""},
      {"here two", QB_FIND_MODE_STRING, "c2", "not found"},
  };
  for (const Step& step : steps) {
    stack_.findText(ep_, step.mode, text(step.text), nullptr);
    EXPECT_STREQ(stack_.getCurrentCard()->getName(), step.card) << step.text;
    EXPECT_EQ(value_of(QBresult), step.result) << step.text;
    // A successful find empties the result and leaves a found field; a failed one says "not found"
    // and leaves none.
    if (*step.result == '\0') {
      EXPECT_NE(QBfoundfield, nullptr) << step.text;
    } else {
      EXPECT_EQ(QBfoundfield, nullptr) << step.text;
    }
  }
}

TEST_F(StackFind, FindInOneField) {
  a_->texts = {{id(2), "x"}};
  b_->texts = {{id(3), "x"}};
  // c2 has "x" in field a and comes first, but the reference names field b, so the find must pass
  // it by and stop on c3.
  FieldByCard in_b([&]() -> QBObject* { return b_; });
  stack_.findText(ep_, QB_FIND_MODE_NORMAL, text("x"), &in_b);
  EXPECT_EQ(stack_.getCurrentCard(), cards_[2]);
  EXPECT_EQ(QBfoundfield, b_);
  EXPECT_EQ(b_->found_card, id(3));
}

// The key of each card, by name; a null key is an evaluation that fails.
class StackSort : public StackFind {
 protected:
  bool sort(uint16_t direction, uint16_t kind, const std::vector<const char*>& keys, bool markedOnly = false) {
    CardCondition key([&]() -> const char* {
      defaults.push_back(QBdefaultstack == &stack_);
      const std::string name = stack_.getCurrentCard()->getName();
      // The key is picked by the digit in the card's name, not by its position: "c3" gives
      // keys[2]. It stays with its card however the stack is ordered.
      return keys[static_cast<size_t>(name[1] - '1')];
    });
    return stack_.sortCards(ep_, direction, kind, &key, markedOnly);
  }
  // Goes round the ring from the first card until it comes back to it, so the stack must hold at
  // least one card.
  std::string order() {
    std::string names;
    QBCard* card = stack_.getCards();
    do {
      names += (names.empty() ? "" : " ") + std::string(card->getName());
      card = qb_next(card);
    } while (card != stack_.getCards());
    return names;
  }
  // Back to c1 to c4, with that card current.
  void reset(int current) {
    // 99 is past the end, so each card moves to the last place in turn. From c2 c4 c1 c3, moving
    // c1, c2, c3 and c4 one after the other ends in c1 c2 c3 c4.
    for (QBCard* card : cards_) stack_.moveCard(card, 99);
    stack_.setCurrentCard(cards_[static_cast<size_t>(current - 1)]);
  }
  // One entry per key evaluated, true if the sorted stack was the default stack at that moment.
  std::vector<bool> defaults;
};

TEST_F(StackSort, SortsStablyFromTheCurrentCard) {
  struct Case {
    const char* what;
    int current;
    uint16_t direction;
    uint16_t kind;
    std::vector<const char*> keys;  // of c1 to c4
    bool caseSensitive;
    const char* order;
  };
  // Equal keys keep the order in which the walk met them. Starting at c3 the walk meets c4 before
  // c2, so with "a" on both, c4 comes first; starting at c1 it is c2. Descending reverses the keys
  // but not such ties: C, b, then c2 before c4. A failed key ties with an empty one, and in a
  // numeric sort a text that is no number ties with a failed key, below -5.
  const std::vector<Case> cases = {
      {"text", 1, QB_SORT_ASCENDING, QB_SORT_TEXT, {"b", "a", "C", "a"}, false, "c2 c4 c1 c3"},
      {"equal keys in the order met", 3, QB_SORT_ASCENDING, QB_SORT_TEXT, {"b", "a", "C", "a"}, false,
       "c4 c2 c1 c3"},
      {"descending", 1, QB_SORT_DESCENDING, QB_SORT_TEXT, {"b", "a", "C", "a"}, false, "c3 c1 c2 c4"},
      {"case sensitive", 1, QB_SORT_ASCENDING, QB_SORT_TEXT, {"b", "a", "C", "a"}, true, "c3 c2 c4 c1"},
      {"a failing key sorts lowest", 1, QB_SORT_ASCENDING, QB_SORT_TEXT, {"b", nullptr, "a", ""}, false,
       "c2 c4 c3 c1"},
      {"numeric", 1, QB_SORT_ASCENDING, QB_SORT_NUMERIC, {"10", "9", "-1e3", "2.5"}, false, "c3 c4 c2 c1"},
      {"numeric, keys that are no number lowest", 2, QB_SORT_ASCENDING, QB_SORT_NUMERIC, {"10", "x", nullptr, "-5"},
       false, "c2 c3 c4 c1"},
      {"numeric descending", 1, QB_SORT_DESCENDING, QB_SORT_NUMERIC, {"10", "x", "9", "11"}, false, "c4 c1 c3 c2"},
      {"international", 1, QB_SORT_ASCENDING, QB_SORT_INTERNATIONAL, {"f", "\xe9", "e", "g"}, false, "c3 c2 c1 c4"},
      {"bytes", 1, QB_SORT_ASCENDING, QB_SORT_TEXT, {"f", "\xe9", "e", "g"}, false, "c3 c1 c4 c2"},
      {"dateTime in seconds", 1, QB_SORT_ASCENDING, QB_SORT_DATETIME, {"300", "100", "200", "x"}, false,
       "c4 c2 c3 c1"},
  };
  for (const Case& c : cases) {
    reset(c.current);
    ep_.caseSensitive = c.caseSensitive;
    defaults.clear();
    EXPECT_TRUE(sort(c.direction, c.kind, c.keys)) << c.what;
    EXPECT_EQ(order(), c.order) << c.what;
    // The stack goes to the new first card.
    EXPECT_EQ(stack_.getCurrentCard(), stack_.getCards()) << c.what;
    // Each card's key is evaluated exactly once, with the stack as default stack.
    EXPECT_EQ(defaults, std::vector<bool>(4, true)) << c.what;
  }
  EXPECT_EQ(QBdefaultstack, nullptr);
  EXPECT_EQ(QBerrorsuppress, 0);
  // Without a key expression there is nothing to sort by, and the call reports failure.
  EXPECT_FALSE(stack_.sortCards(ep_, QB_SORT_ASCENDING, QB_SORT_TEXT, nullptr, false));
}

TEST_F(StackSort, MarkedOnlyPutsUnmarkedCardsFirst) {
  cards_[1]->setMarked(true);
  cards_[3]->setMarked(true);
  reset(1);
  // The unmarked c1 and c3 keep their order in front. Of the marked ones, c4 has key 1 and c2 key
  // 3, so c4 goes first.
  EXPECT_TRUE(sort(QB_SORT_ASCENDING, QB_SORT_NUMERIC, {"4", "3", "2", "1"}, true));
  EXPECT_EQ(order(), "c1 c3 c4 c2");
  reset(1);
  EXPECT_TRUE(sort(QB_SORT_ASCENDING, QB_SORT_TEXT, {"d", "c", "b", "a"}, true));
  EXPECT_EQ(order(), "c1 c3 c4 c2");
}

// Each allocation of the sort refused in turn: the sort either did all of its work or
// says that memory ran out, with the cards in their order.
TEST_F(StackSort, MemoryRunningOutLeavesTheOrderAndSaysSo) {
  for (uint16_t kind : {uint16_t{QB_SORT_TEXT}, uint16_t{QB_SORT_NUMERIC}}) {
    bool refused = true;
    // k is the number of the allocation to refuse. The sweep ends at the first k that the sort
    // does not reach, because then nothing was refused and each earlier allocation has had its
    // turn.
    for (uint64_t k = 1; refused && k < 100; ++k) {
      reset(1);
      QBexecerrors.clear();
      engine_fail_allocation_at(k);
      const bool sorted = sort(QB_SORT_ASCENDING, kind, {"4", "3", "2", "1"});
      // The count is read before the next call switches refusal off, and refusal is off before the
      // checks below allocate anything themselves.
      refused = engine_refused_allocations() != 0;
      engine_fail_allocations_from(0);
      engine_restore_reserves();
      if (!refused) {
        EXPECT_TRUE(sorted) << k;
        EXPECT_EQ(order(), "c4 c3 c2 c1") << k;
        break;
      }
      if (sorted) {
        // A refusal may be survived, but then the sort must be complete; a half-sorted order fails
        // either branch.
        EXPECT_EQ(order(), "c4 c3 c2 c1") << "refusing allocation " << k << " of kind " << kind;
      } else {
        EXPECT_EQ(order(), "c1 c2 c3 c4") << k;
        // rfind with position 0 tests the start of the text only, so the first error listed must
        // have the code 1.
        EXPECT_EQ(text_of(QBexecerrors.getText()).rfind("1,", 0), 0u)
            << "refusing allocation " << k << ": " << text_of(QBexecerrors.getText());
      }
    }
    // Still true if all 99 attempts met a refusal, which means the sweep stopped at its limit and
    // proved nothing about later allocations.
    EXPECT_FALSE(refused) << "the sweep did not end";
  }
  QBexecerrors.clear();
}

TEST_F(StackSort, AScriptThatChangesTheCardsStopsTheSort) {
  QBCard* taken = cards_[3];
  CardCondition key([&]() -> const char* {
    // The key may be evaluated more than once, and the card can be taken out only once.
    if (stack_.holdsCard(taken)) stack_.removeCard(taken);
    return "a";
  });
  // The sort gives up without reporting failure: the three cards left keep their order and c1
  // stays current.
  EXPECT_TRUE(stack_.sortCards(ep_, QB_SORT_ASCENDING, QB_SORT_TEXT, &key, false));
  EXPECT_EQ(order(), "c1 c2 c3");
  EXPECT_EQ(stack_.getCurrentCard(), cards_[0]);
  delete taken;
  cards_.pop_back();
}

}  // namespace
