/*
 * Keeps cards in a ring whose head is the current position, and serves both as a visit history and
 * as a push and pop stack. New entries all come in through insert, and every removal goes through
 * drop, which keeps current_, start_ and count_ in step. Moving through the history changes only
 * current_, never the order of the ring. go and peek turn a destination into a signed step or an
 * end of the list, then share the same walk. The cards are borrowed, so objectDestroyed has to
 * remove their entries before the pointers go stale.
 */
#include "objects/stack/cardlists.h"

#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

QBCardList QBrecentcards;
QBCardList QBpushedcards;

void QBCardList::clear() {
  while (current_ != nullptr) drop(current_);
}

void QBCardList::drop(Entry* entry) {
  // The neighbours are read first, because unlinking changes the links and the entry is then
  // deleted.
  Entry* const next = qb_next(entry);
  Entry* const previous = qb_prev(entry);
  const bool alone = next == entry;
  // The first visit left is the one made right after the dropped first visit.
  if (start_ == entry) start_ = alone ? nullptr : previous;
  // Current passes to the next older entry, so a pop uncovers the card pushed before it.
  if (current_ == entry) current_ = alone ? nullptr : next;
  // The unlinking works on a local head, as current_ has already been moved to its new value.
  QBListNode* head = entry;
  entry->removeFrom(head);
  delete entry;
  --count_;
}

template <class Test>
void QBCardList::dropWhere(Test test) {
  // Restart after each drop: the ring and its head change under the walk.
  bool dropped = true;
  while (dropped && current_ != nullptr) {
    dropped = false;
    Entry* entry = current_;
    do {
      if (test(entry->card)) {
        // The entry is deleted here, so the walk must stop before it asks for the next one.
        drop(entry);
        dropped = true;
        break;
      }
      entry = qb_next(entry);
    } while (entry != current_);
  }
}

void QBCardList::trim() {
  while (count_ > kMaxRecent && current_ != nullptr) drop(qb_prev(current_));
}

// After visits to A, B and C the ring runs C, B, A. With current moved back to B, inserting D
// gives C, D, B, A and makes D current.
bool QBCardList::insert(QBCard* card) {
  auto* entry = new Entry;
  if (entry == nullptr) return false;
  entry->card = card;
  if (current_ == nullptr) {
    start_ = entry;
  } else {
    current_->insertBefore(entry);
  }
  current_ = entry;
  ++count_;
  return true;
}

bool QBCardList::add(QBCard* card) {
  if (QBlockrecent || card == nullptr) return true;
  // Only the current entry is compared, so a card visited again later gets a second entry.
  if (current_ != nullptr && current_->card == card) return true;
  const uint32_t before = count_;
  if (!insert(card)) return false;
  // The count from before the insertion is tested, so a 33rd entry stays for now. The next one
  // makes 34, and trim cuts the list to 32.
  if (before > kMaxRecent) trim();
  return true;
}

bool QBCardList::appendLines(const QBStack* stack, uint16_t property, QBExecPoint& ep) {
  trim();
  ep.clear();
  if (current_ == nullptr) return true;
  QBExecPoint line;
  bool first = true;
  Entry* entry = current_;
  do {
    QBCard* card = entry->card;
    if (stack == nullptr || card->getStack() == stack) {
      line.clear();
      if (card->getProperty(0, property, line, QBString(), false) == QBEvalStatus::kError ||
          !ep.appendWithSeparator(line.getString(), QB_SEPARATOR_LF, first)) {
        return false;
      }
      first = false;
    }
    entry = qb_next(entry);
  } while (entry != current_);
  return true;
}

bool QBCardList::getRecentNames(const QBStack* stack, QBExecPoint& ep) {
  return appendLines(stack, QB_SHORT_NAME, ep);
}

bool QBCardList::getRecentCards(const QBStack* stack, QBExecPoint& ep) {
  return appendLines(stack, QB_LONG_ID, ep);
}

void QBCardList::removeCard(const QBObject* card) {
  dropWhere([card](const QBCard* held) { return held == card; });
}

void QBCardList::removeStack(const QBObject* stack) {
  dropWhere([stack](const QBCard* held) { return held->getOwner() == stack; });
}

void QBCardList::objectDestroyed(QBObject* object) {
  // The object is half destroyed: only its address can be compared. A stack's cards
  // go before it does; a card that outlives its stack keeps it as owner.
  dropWhere([object](const QBCard* held) {
    return static_cast<const QBObject*>(held) == object || held->getOwner() == object;
  });
}

// The list must not be empty, as count_ is the divisor; both callers check current_ first. With 5
// entries, n = -7 becomes 2 steps to older visits. Negating in 64 bits keeps the lowest int32_t
// from overflowing.
QBCardList::Entry* QBCardList::walk(Entry* from, int32_t n) const {
  // Whole turns of the ring change nothing.
  const uint32_t steps = static_cast<uint32_t>(n < 0 ? -static_cast<int64_t>(n) : n) % count_;
  Entry* entry = from;
  for (uint32_t i = 0; i < steps; ++i) entry = n <= 0 ? qb_next(entry) : qb_prev(entry);
  return entry;
}

QBCard* QBCardList::goRelative(int32_t n) {
  if (current_ == nullptr) return nullptr;
  current_ = walk(current_, n);
  return current_->card;
}

QBCard* QBCardList::getCard(int32_t n) const {
  if (current_ == nullptr) return nullptr;
  return walk(current_, n)->card;
}

QBCard* QBCardList::goEnd(bool toStart) {
  if (start_ == nullptr) return nullptr;
  // The ring closes after the oldest entry: with C, B, A and start at A, the next entry is C, the
  // newest.
  current_ = toStart ? start_ : qb_next(start_);
  return current_->card;
}

bool QBCardList::stepOf(QBCardListMove where, uint16_t count, int32_t& n) {
  switch (where) {
    case QBCardListMove::back:
      n = -static_cast<int32_t>(count);
      return true;
    case QBCardListMove::forth:
      n = count;
      return true;
    case QBCardListMove::recent:
      // This is always one step back, whatever the count.
      n = -1;
      return true;
    case QBCardListMove::start:
    case QBCardListMove::finish:
      break;
  }
  return false;
}

QBCard* QBCardList::go(QBCardListMove where, uint16_t count) {
  int32_t n = 0;
  if (stepOf(where, count, n)) return goRelative(n);
  return goEnd(where == QBCardListMove::start);
}

QBCard* QBCardList::peek(QBCardListMove where, uint16_t count) const {
  int32_t n = 0;
  if (stepOf(where, count, n)) return getCard(n);
  if (start_ == nullptr) return nullptr;
  return where == QBCardListMove::start ? start_->card : qb_next(start_)->card;
}

bool QBCardList::push(QBCard* card) {
  if (card == nullptr) return true;
  return insert(card);
}

QBCard* QBCardList::pop() {
  if (current_ == nullptr) {
    QBStack* home = QBStack::getHomeStack();
    return home != nullptr ? home->getCurrentCard() : nullptr;
  }
  // The card is read before drop deletes the entry that holds it.
  QBCard* card = current_->card;
  drop(current_);
  return card;
}
