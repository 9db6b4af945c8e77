// The ring edits of a stack's lists (cards, backgrounds, controls, substacks, a
// group's children), typed by the list's head: elements taken out, put last or
// first, the whole ring deleted, and whether an object is in a ring.
#pragma once

#include "core/base/listnode.h"
#include "objects/base/object.h"

template <class T>
void remove_from_ring(T*& head, QBObject* element) {
  QBListNode* ring = head;
  element->removeFrom(ring);
  head = static_cast<T*>(ring);
}

template <class T>
void append_to_ring(T*& head, QBObject* element) {
  QBListNode* ring = head;
  element->appendTo(ring);
  head = static_cast<T*>(ring);
}

template <class T>
void prepend_to_ring(T*& head, QBObject* element) {
  QBListNode* ring = head;
  element->prependTo(ring);
  head = static_cast<T*>(ring);
}

// Takes the first element out of the ring and deletes it, until the ring is empty.
template <class T>
void delete_ring(T*& head) {
  while (head != nullptr) {
    T* first = head;
    remove_from_ring(head, first);
    delete first;
  }
}

inline bool in_ring(const QBObject* head, const QBObject* element) {
  return qb_ring_first(head, [element](const QBObject* node) { return node == element; });
}
