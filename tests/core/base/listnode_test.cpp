/*
 * Checks the circular, doubly linked list whose elements derive from QBListNode. A list is just a
 * head pointer, null when empty, which the appending, prepending and removing calls update in
 * place. A node outside a list is a ring of one, linked to itself. The tests link nodes on the
 * stack and read the order back with ring(), which also checks that forward and back links agree.
 */
#include "core/base/listnode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Node : QBListNode {
  explicit Node(int v) : value(v) {}
  int value;
};

std::vector<int> ring(QBListNode* head) {
  std::vector<int> out;
  if (head == nullptr) return out;
  QBListNode* n = head;
  // The bound of 100 ends the walk when a broken ring never returns to its head, so the comparison
  // fails instead of the test hanging.
  do {
    out.push_back(static_cast<Node*>(n)->value);
    EXPECT_EQ(n->next()->prev(), n);
    n = n->next();
  } while (n != head && out.size() < 100);
  return out;
}

TEST(ListNode, AppendingARingSplicesItWholeAtTheTail) {
  Node o1(1), o2(2), n1(3), n2(4), n3(5);
  QBListNode* head = nullptr;
  o1.appendTo(head);
  o2.appendTo(head);
  QBListNode* other = nullptr;
  n1.appendTo(other);
  n2.appendTo(other);
  n3.appendTo(other);
  // n1 heads a ring of three, so n2 and n3 come along and n3 becomes the new tail. The pointer
  // other still holds n1, which is now an inner element of the joined ring.
  n1.appendTo(head);
  EXPECT_EQ(ring(head), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(head->prev(), &n3);
  EXPECT_EQ(qb_ring_length(head), 5u);
  EXPECT_EQ(qb_ring_length(&n2), 5u);  // from any element
  EXPECT_EQ(qb_ring_length(nullptr), 0u);
}

TEST(ListNode, AppendToThreeElementRingKeepsOrder) {
  Node a(1), b(2), c(3), d(4);
  QBListNode* head = nullptr;
  a.appendTo(head);
  b.appendTo(head);
  c.appendTo(head);
  d.appendTo(head);
  EXPECT_EQ(ring(head), (std::vector<int>{1, 2, 3, 4}));
}

TEST(ListNode, RemoveMovesHeadAndLeavesLoneRing) {
  Node a(1), b(2);
  QBListNode* head = nullptr;
  a.appendTo(head);
  b.appendTo(head);
  // Taking out the head passes the head on to the next node, and taking out the last node makes it
  // null.
  a.removeFrom(head);
  EXPECT_EQ(head, &b);
  EXPECT_EQ(a.next(), &a);
  EXPECT_EQ(a.prev(), &a);
  b.removeFrom(head);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(b.next(), &b);
}

TEST(ListNode, PrependMoveToFrontAndInsert) {
  Node a(1), b(2), c(3), d(4);
  QBListNode* head = nullptr;
  a.appendTo(head);
  b.prependTo(head);
  EXPECT_EQ(ring(head), (std::vector<int>{2, 1}));
  c.appendTo(head);
  c.moveToFront(head);
  EXPECT_EQ(ring(head), (std::vector<int>{3, 2, 1}));
  b.insertAfter(&d);
  EXPECT_EQ(ring(head), (std::vector<int>{3, 2, 4, 1}));
  d.removeFrom(head);
  // Inserting before the head does not move the head pointer, so d ends up as the tail.
  head->insertBefore(&d);
  EXPECT_EQ(ring(head), (std::vector<int>{3, 2, 1, 4}));
}

TEST(ListNode, DestructorUnlinks) {
  Node a(1), c(3);
  QBListNode* head = nullptr;
  a.appendTo(head);
  {
    // Dies at the end of this scope while linked between a and c, and its destructor joins those
    // two. The destructor is given no head pointer; head stays valid because it points to a.
    Node b(2);
    b.appendTo(head);
    c.appendTo(head);
  }
  EXPECT_EQ(ring(head), (std::vector<int>{1, 3}));
}

TEST(ListNode, VerifyIntactRingPrintsNothing) {
  Node a(1), b(2), c(3);
  QBListNode* head = nullptr;
  a.appendTo(head);
  b.appendTo(head);
  c.appendTo(head);
  testing::internal::CaptureStderr();
  a.verify("test");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ListNode, RingWalksGoFromTheHeadInOrderAndStopAtTheFirstAnswer) {
  Node a(1), b(2), c(3);
  QBListNode* list = nullptr;
  a.appendTo(list);
  b.appendTo(list);
  c.appendTo(list);
  Node* head = static_cast<Node*>(list);
  std::vector<int> seen;
  qb_ring_each(head, [&seen](Node* n) { seen.push_back(n->value); });
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // From another element the walk starts there and goes round once.
  seen.clear();
  // A null or false result lets the walk go on, and the first other result ends it and is
  // returned. Here that is a, met third.
  EXPECT_EQ(qb_ring_first(&b, [&seen](Node* n) {
              seen.push_back(n->value);
              return n->value == 1 ? n : nullptr;
            }),
            &a);
  EXPECT_EQ(seen, (std::vector<int>{2, 3, 1}));
  seen.clear();
  EXPECT_FALSE(qb_ring_first(head, [&seen](Node* n) {
    seen.push_back(n->value);
    return false;
  }));
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  // An empty list is walked without a call.
  Node* none = nullptr;
  qb_ring_each(none, [](Node*) { ADD_FAILURE(); });
  EXPECT_EQ(qb_ring_first(none, [](Node* n) { return n; }), nullptr);
}

}  // namespace
