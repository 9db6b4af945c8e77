// QBListNode: element of a circular doubly-linked list. A lone element is a ring of
// one; a list is a head pointer held by its user (null = empty), and head->prev is
// the last element.
#pragma once

#include <cstdint>

#include "core/base/memory.h"

class QBImage;

class QBListNode {
 public:
  QBListNode() : next_(this), prev_(this) {}
  QBListNode(const QBListNode&) : next_(this), prev_(this) {}
  QBListNode& operator=(const QBListNode&) { return *this; }
  // Joins the neighbours; never touches a head pointer (move the head first).
  virtual ~QBListNode();

  // Hooks by which an image tells its users it changed or went away.
  virtual void imageChanged() {}
  virtual void imageDeleted(QBImage* image) { (void)image; }

  QBListNode* next() const { return next_; }
  QBListNode* prev() const { return prev_; }

  // Splices this element with the whole ring it heads in at the tail.
  QBListNode* appendTo(QBListNode*& head);
  void prependTo(QBListNode*& head);
  void removeFrom(QBListNode*& head);
  void moveToFront(QBListNode*& head);
  // Splices the other element's whole ring in right after / before this.
  void insertAfter(QBListNode* other);
  void insertBefore(QBListNode* other);
  // Diagnostic walk: reports every element whose successor does not point back.
  void verify(const char* list_name) const;

  static void* operator new(size_t size) noexcept { return engine_new(size); }
  static void operator delete(void* block) noexcept { engine_delete(block); }
  static void* operator new(size_t, void* place) noexcept { return place; }

 private:
  QBListNode* next_;  // borrowed: ring neighbour
  QBListNode* prev_;  // borrowed: ring neighbour
};

// Typed views of a ring whose elements all derive from T.
template <class T>
T* qb_next(const T* node) { return static_cast<T*>(node->next()); }
template <class T>
T* qb_prev(const T* node) { return static_cast<T*>(node->prev()); }

// The number of elements in the ring `head` heads; 0 for an empty list.
uint64_t qb_ring_length(const QBListNode* head);

// The walks over a ring from its head on, in ring order. The step may look at and
// change the elements but not the ring's links (no element taken out or put in).
//
// Calls `step` on each element until it answers something (a non-null pointer, true)
// and returns that answer; the empty answer when the ring ends first or is empty.
template <class T, class Step>
auto qb_ring_first(T* head, Step step) -> decltype(step(head)) {
  if (head == nullptr) return {};
  T* element = head;
  do {
    if (auto found = step(element)) return found;
    element = qb_next(element);
  } while (element != head);
  return {};
}

// Calls `visit` on every element.
template <class T, class Visit>
void qb_ring_each(T* head, Visit visit) {
  if (head == nullptr) return;
  T* element = head;
  do {
    visit(element);
    element = qb_next(element);
  } while (element != head);
}
