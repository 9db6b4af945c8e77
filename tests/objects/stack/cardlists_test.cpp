/*
 * Checks the two global card lists, QBrecentcards (the visit history) and QBpushedcards (a
 * last-in, first-out list), against small stacks built in memory. The helpers build a stack, add
 * its cards to the history by number and read the history back as names, newest first. The lists
 * outlive a test, so the tests lean on a destroyed stack taking its cards out of them. A test that
 * leaves entries or the lock behind would upset the ones after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/values/execpoint.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "support/object_tree.h"
#include "support/values.h"

namespace {

// A stack named "s" with cards "c1" ... "cN" (ids from the stack's counter).
std::unique_ptr<QBStack> stack_of(int cards, const char* name = "s") {
  auto stack = std::make_unique<QBStack>();
  stack->setName(name);
  for (int i = 1; i <= cards; ++i) {
    auto* card = new QBCard;
    card->setId(stack->newObjectId());
    card->setName(("c" + std::to_string(i)).c_str());
    stack->appendCard(card);
  }
  return stack;
}

// Numbers start at 1, and the walk follows qb_next from the first card, so the number must not
// exceed the count given to stack_of.
QBCard* card_at(QBStack& stack, int number) {
  QBCard* card = stack.getCards();
  for (int i = 1; i < number; ++i) card = qb_next(card);
  return card;
}

// The null check lets a test compare a missing card as text instead of calling getName through a
// null pointer.
std::string name_of(const QBCard* card) { return card != nullptr ? card->getName() : "<none>"; }

// Without a stack the names come from the whole history; with one, only from that stack's visits.
std::vector<std::string> recent_names(QBCardList& list, const QBStack* stack = nullptr) {
  QBExecPoint ep;
  EXPECT_TRUE(list.getRecentNames(stack, ep));
  return qb_lines(text_of(ep));
}

// Visits the cards in the order given.
void visit(QBCardList& list, QBStack& stack, std::initializer_list<int> numbers) {
  // ASSERT_TRUE leaves only this helper, not the calling test. It also requires add to return true
  // for a repeat and while the list is locked, although neither stores an entry.
  for (int number : numbers) ASSERT_TRUE(list.add(card_at(stack, number)));
}

TEST(CardListTest, AddKeepsOneEntryPerRepeatAndNoneWhileLocked) {
  auto stack = stack_of(3);
  // Only a repeat of the newest visit is dropped: 1, 1, 2, 2, 1 leaves c1, c2, c1, so an earlier
  // card can come back.
  visit(QBrecentcards, *stack, {1, 1, 2, 2, 1});
  EXPECT_EQ(QBrecentcards.getCount(), 3u);
  QBlockrecent = true;
  visit(QBrecentcards, *stack, {3});
  EXPECT_EQ(QBrecentcards.getCount(), 3u);
  // The lock is global, so it has to be lifted here or later tests would record no visits.
  QBlockrecent = false;
  EXPECT_EQ(recent_names(QBrecentcards), (std::vector<std::string>{"c1", "c2", "c1"}));
}

TEST(CardListTest, HistoryKeepsTheNewestThirtyTwoVisitsNewestFirst) {
  auto stack = stack_of(40);
  // Of 40 visits the oldest 8 fall out, which leaves c9 to c40.
  for (int i = 1; i <= 40; ++i) ASSERT_TRUE(QBrecentcards.add(card_at(*stack, i)));
  const std::vector<std::string> lines = recent_names(QBrecentcards);
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines.front(), "c40");
  EXPECT_EQ(lines.back(), "c9");
  EXPECT_EQ(QBrecentcards.getCount(), 32u);
  // The first visit left is the oldest kept; finish is the newest.
  EXPECT_EQ(name_of(QBrecentcards.peek(QBCardListMove::start, 0)), "c9");
  EXPECT_EQ(name_of(QBrecentcards.peek(QBCardListMove::finish, 0)), "c40");
}

// Counts wrap around the list length. With three visits, back 4 lands where back 1 does, and back
// 65535 is 21845 full rounds, ending on c3 again. From the newest card, forth 1 wraps to the
// oldest, c1.
TEST(CardListTest, DestinationsWalkTowardOlderOrNewerVisitsAndWrap) {
  struct Case {
    QBCardListMove where;
    uint16_t count;
    const char* expected;
  };
  // Visits c1, c2, c3: c3 is current. Each row starts from there.
  const Case cases[] = {
      {QBCardListMove::recent, 0, "c2"}, {QBCardListMove::back, 1, "c2"},   {QBCardListMove::back, 2, "c1"},
      {QBCardListMove::back, 3, "c3"},   {QBCardListMove::back, 4, "c2"},   {QBCardListMove::forth, 1, "c1"},
      {QBCardListMove::forth, 2, "c2"},  {QBCardListMove::back, 0, "c3"},   {QBCardListMove::start, 0, "c1"},
      {QBCardListMove::finish, 0, "c3"}, {QBCardListMove::back, 65535, "c3"},
  };
  auto stack = stack_of(3);
  for (const Case& c : cases) {
    // go moves the current place, so the history is rebuilt for each row.
    QBrecentcards.clear();
    visit(QBrecentcards, *stack, {1, 2, 3});
    // peek runs before go from the same place; if it moved that place, go would miss the expected
    // card in rows such as back 1.
    EXPECT_EQ(name_of(QBrecentcards.peek(c.where, c.count)), c.expected) << static_cast<int>(c.where) << " " << c.count;
    EXPECT_EQ(name_of(QBrecentcards.go(c.where, c.count)), c.expected);
    EXPECT_EQ(QBrecentcards.getCount(), 3u);
  }
  // Going back and then forth again returns to where the walk began.
  QBrecentcards.clear();
  visit(QBrecentcards, *stack, {1, 2, 3});
  QBrecentcards.go(QBCardListMove::back, 1);
  EXPECT_EQ(name_of(QBrecentcards.go(QBCardListMove::forth, 1)), "c3");
}

TEST(CardListTest, EmptyListsAnswerNone) {
  EXPECT_EQ(QBrecentcards.go(QBCardListMove::back, 1), nullptr);
  EXPECT_EQ(QBrecentcards.go(QBCardListMove::start, 0), nullptr);
  EXPECT_EQ(QBrecentcards.peek(QBCardListMove::finish, 0), nullptr);
  EXPECT_EQ(QBrecentcards.getCard(-1), nullptr);
  EXPECT_TRUE(recent_names(QBrecentcards).empty());
}

TEST(CardListTest, NamesAndIdsFilterByStack) {
  auto first = stack_of(2, "one");
  auto second = stack_of(1, "two");
  // Both stacks have a card named c1 and their visits interleave, so a filter by name instead of
  // by stack would show.
  visit(QBrecentcards, *first, {1});
  visit(QBrecentcards, *second, {1});
  visit(QBrecentcards, *first, {2});
  EXPECT_EQ(recent_names(QBrecentcards, first.get()), (std::vector<std::string>{"c2", "c1"}));
  EXPECT_EQ(recent_names(QBrecentcards, second.get()), (std::vector<std::string>{"c1"}));
  QBExecPoint ep;
  ASSERT_TRUE(QBrecentcards.getRecentCards(second.get(), ep));
  // rfind with position 0 tests for a prefix; what follows "of " is left open.
  EXPECT_EQ(text_of(ep).rfind("card id 1002 of ", 0), 0u) << text_of(ep);
  EXPECT_EQ(text_of(ep).find('\n'), std::string::npos);
}

TEST(CardListTest, CardsAndStacksThatGoAwayLeaveTheLists) {
  auto stack = stack_of(3);
  auto other = stack_of(1, "other");
  visit(QBrecentcards, *stack, {1, 2, 1, 3, 1});
  visit(QBrecentcards, *other, {1});
  ASSERT_TRUE(QBpushedcards.push(card_at(*stack, 1)));

  // Newest first, the history is other's c1, then c1, c3, c1, c2, c1. Removing the card drops its
  // three entries, the oldest included, so the c1 that remains is other's and start moves to c2.
  QBrecentcards.removeCard(card_at(*stack, 1));
  EXPECT_EQ(recent_names(QBrecentcards), (std::vector<std::string>{"c1", "c3", "c2"}));
  EXPECT_EQ(name_of(QBrecentcards.peek(QBCardListMove::start, 0)), "c2");

  // A card destroyed anywhere leaves both lists.
  QBCard* second = card_at(*stack, 2);
  // The card is taken out of its stack before the delete, so that the stack does not keep a
  // pointer to it.
  stack->removeCard(second);
  delete second;
  EXPECT_EQ(recent_names(QBrecentcards), (std::vector<std::string>{"c1", "c3"}));
  EXPECT_EQ(name_of(QBrecentcards.peek(QBCardListMove::start, 0)), "c3");

  QBrecentcards.removeStack(other.get());
  EXPECT_EQ(recent_names(QBrecentcards), (std::vector<std::string>{"c3"}));
  stack.reset();
  EXPECT_TRUE(QBrecentcards.isEmpty());
  EXPECT_EQ(QBrecentcards.getCount(), 0u);
  EXPECT_TRUE(QBpushedcards.isEmpty());
  EXPECT_EQ(QBrecentcards.go(QBCardListMove::start, 0), nullptr);
}

TEST(CardListTest, PopGivesThePushedCardsLastFirstThenTheHomeCard) {
  auto stack = stack_of(2);
  ASSERT_TRUE(QBpushedcards.push(card_at(*stack, 1)));
  // Pushing null succeeds but adds nothing, so four pushes count 3. Unlike a repeated visit, the
  // second push of c2 is kept.
  ASSERT_TRUE(QBpushedcards.push(nullptr));
  ASSERT_TRUE(QBpushedcards.push(card_at(*stack, 2)));
  ASSERT_TRUE(QBpushedcards.push(card_at(*stack, 2)));
  EXPECT_EQ(QBpushedcards.getCount(), 3u);
  EXPECT_EQ(name_of(QBpushedcards.pop()), "c2");
  EXPECT_EQ(name_of(QBpushedcards.pop()), "c2");
  EXPECT_EQ(name_of(QBpushedcards.pop()), "c1");
  EXPECT_EQ(QBpushedcards.pop(), nullptr);  // no home stack

  // The list of main stacks takes over ownership, hence release. This comes after the null check
  // above because, once a home stack exists, an empty list answers with its current card.
  QBStack* home = stack_of(1, "home").release();
  QBStack::addMainStack(home);
  EXPECT_EQ(QBpushedcards.pop(), home->getCurrentCard());
  EXPECT_TRUE(QBpushedcards.isEmpty());
}

}  // namespace
