// QBCardList: cards in a ring of small entries with a current position. The engine
// keeps two: the history of visited cards (QBrecentcards: go back, forth, recent,
// start and finish, recentCards and recentNames) and the cards that push saved for
// pop (QBpushedcards). A new entry goes in just before the current one and becomes
// current, so that forward order runs from the newest visit to older ones. The lists
// watch every object destroyed and drop the entries of a card or stack that goes.
#pragma once

#include <cstdint>

#include "objects/base/object.h"

class QBCard;
class QBExecPoint;
class QBStack;

// Where a walk over the list goes. `go` and `peek` are the one place that turns these
// into a direction: back and recent go to older visits, forth to newer ones, start to
// the first card visited and finish to the newest.
enum class QBCardListMove : uint8_t {
  back,
  forth,
  recent,
  start,
  finish,
};

class QBCardList : public QBObjectWatcher {
 public:
  // The history keeps at most this many entries once trimmed.
  static constexpr uint16_t kMaxRecent = 32;

  QBCardList() = default;
  ~QBCardList() override { clear(); }

  // Deletes every entry.
  void clear();
  // While more than 32 entries are held, the oldest (the one before current) goes.
  void trim();
  // Nothing while QBlockrecent is set or when the current entry holds the card;
  // else the card becomes the current entry. False only when memory ran out.
  bool add(QBCard* card);
  // One line per entry from current in forward order whose card belongs to the stack
  // (every entry without one): the card's short name, or its long id. Trims first.
  // False when memory ran out.
  bool getRecentNames(const QBStack* stack, QBExecPoint& ep);
  bool getRecentCards(const QBStack* stack, QBExecPoint& ep);
  // Drops every entry of the card, or of every card of the stack.
  void removeCard(const QBObject* card);
  void removeStack(const QBObject* stack);

  // Moves current as the destination asks (count: how many visits back or forth; the
  // other destinations ignore it) and answers the card to show there, or null for an
  // empty list. Showing it is the caller's: the stack goes to it without adding it
  // here again.
  QBCard* go(QBCardListMove where, uint16_t count);
  // The card that `go` would answer, without moving (recent: the card visited before
  // the current one).
  QBCard* peek(QBCardListMove where, uint16_t count) const;
  // The signed steps under `go` and `peek`: n <= 0 walks |n| entries forward (older
  // visits), n > 0 walks n entries backward; the ring wraps around.
  QBCard* goRelative(int32_t n);
  QBCard* getCard(int32_t n) const;
  // Current becomes the first entry added (toStart) or the one after it.
  QBCard* goEnd(bool toStart);

  // The list as a stack of cards: push puts a card (null is ignored) at the head; pop
  // takes the head entry off and answers its card, or, for an empty list, the
  // current card of the home stack (null without one). False when memory ran out.
  bool push(QBCard* card);
  QBCard* pop();

  uint32_t getCount() const { return count_; }
  bool isEmpty() const { return current_ == nullptr; }

  void objectDestroyed(QBObject* object) override;

 private:
  struct Entry : QBListNode {
    QBCard* card = nullptr;  // borrowed: the card visited or pushed
  };

  // Inserts a new entry for the card before current and makes it current.
  bool insert(QBCard* card);
  // Unlinks and deletes the entry, moving current and start off it first.
  void drop(Entry* entry);
  // Drops every entry for which the test holds.
  template <class Test>
  void dropWhere(Test test);
  // The entry n steps away from `from` (the sign as in goRelative).
  Entry* walk(Entry* from, int32_t n) const;
  // The destination as a signed step, or false for start and finish.
  static bool stepOf(QBCardListMove where, uint16_t count, int32_t& n);
  bool appendLines(const QBStack* stack, uint16_t property, QBExecPoint& ep);

  Entry* current_ = nullptr;  // owned ring, headed by the current position; null when empty
  Entry* start_ = nullptr;    // borrowed from the ring: the entry added to the empty list
  uint32_t count_ = 0;
};

// The history of visited cards and the pushed cards (made at start-up; emptied by
// reset_stack_globals).
extern QBCardList QBrecentcards;
extern QBCardList QBpushedcards;
