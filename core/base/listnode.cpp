/*
 * Relinks circular lists that have no null links, so the ends need no special case. Insertions all
 * come down to insertAfter, which joins two rings. Functions taking a head by reference keep it
 * current.
 */
#include "core/base/listnode.h"

#include <cstdint>
#include <cstdio>

QBListNode::~QBListNode() {
  prev_->next_ = next_;
  next_->prev_ = prev_;
}

QBListNode* QBListNode::appendTo(QBListNode*& head) {
  if (head == nullptr) {
    head = this;
    return head;
  }
  head->insertBefore(this);
  return head;
}

void QBListNode::prependTo(QBListNode*& head) {
  appendTo(head);
  // The tail lies just before the head, so moving the head makes this element first.
  head = this;
}

void QBListNode::removeFrom(QBListNode*& head) {
  if (head == this) head = (next_ == this) ? nullptr : next_;
  prev_->next_ = next_;
  next_->prev_ = prev_;
  // A ring of one again, so the destructor touches no former neighbour.
  next_ = prev_ = this;
}

void QBListNode::moveToFront(QBListNode*& head) {
  if (head == this) return;
  removeFrom(head);
  prependTo(head);
}

// In ring A B, A taking X of ring X Y gives A X Y B; the two must be separate rings.
void QBListNode::insertAfter(QBListNode* other) {
  QBListNode* other_last = other->prev_;
  QBListNode* after = next_;
  next_ = other;
  other->prev_ = this;
  other_last->next_ = after;
  after->prev_ = other_last;
}

void QBListNode::insertBefore(QBListNode* other) { prev_->insertAfter(other); }

uint64_t qb_ring_length(const QBListNode* head) {
  if (head == nullptr) return 0;
  uint64_t count = 0;
  const QBListNode* node = head;
  do {
    ++count;
    node = node->next();
  } while (node != head);
  return count;
}

void QBListNode::verify(const char* list_name) const {
  const QBListNode* node = this;
  do {
    if (node->next_->prev_ != node) {
      fprintf(stderr, "%s list is bad at %llu, this is %llu\n", list_name,
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(node)),
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
      return;  // the ring is broken: following it further may never end
    }
    node = node->next_;
  } while (node != this);
}
