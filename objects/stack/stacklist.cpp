/*
 * Keeps stacks in a ring whose first node is the front, along with two arrays of accelerators and
 * mnemonics that are matched against that order. In the list of open stacks, adding, removing or
 * fronting a stack leads to a new choice of QBtopstack, by mode first and by list order second.
 * Key lookups walk from front to back; redrawing and raising windows walk from the last node to
 * the front. A ring operation can change which node is first, so nodes_ is copied to a base
 * pointer, passed to the operation and stored back.
 */
#include "objects/stack/stacklist.h"

#include <cstring>

#include "core/base/chartable.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/expression.h"
#include "core/script/handlercall.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

QBStackList QBstacks(true);
QBStackList QBdestroylist(false);

namespace {

constexpr uint16_t kModeFirst = 1;
constexpr uint16_t kModeLast = 13;
// Shift and caps lock do not change which accelerator a key is.
constexpr uint8_t kIgnoredModifiers = 0x01 | 0x80;

// A menu stack that a button pops up is no stack of its own to scripts.
bool is_button_menu(const QBStack* stack) {
  const QBObject* owner = stack->getOwner();
  return owner != nullptr && owner->getType() == QB_TYPE_BUTTON;
}

// Keys from 256 up pass unchanged: cut to a byte, 0x141 would look like the letter A (0x41).
uint32_t lower_key(uint32_t key) {
  return key < 256 && qb_isupper(static_cast<unsigned char>(key)) ? qb_tolower(static_cast<unsigned char>(key)) : key;
}

// Grows an engine array by one element; false when memory ran out (the old stays).
template <class T>
bool grow(T*& array, uint16_t count) {
  // At 65535 one more element would wrap the 16-bit count to 0. The count itself is left to the
  // caller, which stores the element first and then raises it.
  if (count == UINT16_MAX) return false;
  void* grown = engine_realloc(array, (static_cast<size_t>(count) + 1) * sizeof(T));
  if (grown == nullptr) return false;
  array = static_cast<T*>(grown);
  return true;
}

// Needs index below count. Taking index 1 out of 5 moves 5 - 1 - 1 = 3 elements down; the order
// stays and the memory is not shrunk.
template <class T>
void remove_at(T* array, uint16_t& count, uint16_t index) {
  memmove(array + index, array + index + 1, (static_cast<size_t>(count) - index - 1) * sizeof(T));
  --count;
}

// Limits the interval to what 16 bits hold, so 70000 becomes 65535 instead of wrapping to 4464.
uint16_t idle_delay() { return QBidleinterval > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(QBidleinterval); }

}  // namespace

QBStackList::~QBStackList() { clear(); }

void QBStackList::clear() {
  while (nodes_ != nullptr) {
    QBListNode* ring = nodes_;
    Node* first = nodes_;
    // The node leaves the ring before it is deleted, so that nodes_ moves on to the next one, or
    // to null after the last.
    first->removeFrom(ring);
    nodes_ = static_cast<Node*>(ring);
    delete first;
  }
  engine_delete(accelerators_);
  accelerators_ = nullptr;
  accelerator_count_ = 0;
  engine_delete(mnemonics_);
  mnemonics_ = nullptr;
  mnemonic_count_ = 0;
}

QBStackList::Node* QBStackList::find(const QBStack* stack) const {
  return qb_ring_first(nodes_, [stack](Node* node) { return node->stack == stack ? node : nullptr; });
}

bool QBStackList::contains(const QBStack* stack) const { return find(stack) != nullptr; }

QBStack* QBStackList::findByWindow(const QBDrawable* window) const {
  // getWindow gives null for closed and iconified stacks, so a null window would otherwise match
  // the first of those.
  if (window == nullptr) return nullptr;
  return qb_ring_first(nodes_, [window](const Node* node) {
    return node->stack->getWindow() == window ? node->stack : nullptr;
  });
}

// Does not look for duplicates: a stack added twice gets two nodes, and remove takes out only the
// first.
bool QBStackList::add(QBStack* stack) {
  Node* node = new Node(stack);
  if (node == nullptr) return false;
  QBListNode* ring = nodes_;
  node->appendTo(ring);
  nodes_ = static_cast<Node*>(ring);
  // While restack runs, top does nothing, and a stack added then stays at the back.
  if (open_stacks_) top(stack);
  return true;
}

void QBStackList::remove(const QBStack* stack) {
  Node* node = find(stack);
  if (node == nullptr) return;
  QBListNode* ring = nodes_;
  node->removeFrom(ring);
  nodes_ = static_cast<Node*>(ring);
  delete node;
  // A stack that has left cannot take a key any more.
  for (uint16_t i = accelerator_count_; i > 0;) {
    --i;
    if (accelerators_[i].stack == stack) removeAccelerator(i);
  }
  if (open_stacks_) {
    if (nodes_ != nullptr) {
      top(nullptr);
    } else {
      // top returns at once on an empty list, so the pointer to the stack that has just left must
      // be cleared here.
      QBtopstack = nullptr;
    }
  }
}

// With null the order stays and only the choice is made again, as iconify does after changing the
// stack's state.
void QBStackList::top(QBStack* stack) {
  if (nodes_ == nullptr || restacking_) return;
  if (stack != nullptr) {
    Node* node = find(stack);
    if (node != nullptr) {
      QBListNode* ring = nodes_;
      node->moveToFront(ring);
      nodes_ = static_cast<Node*>(ring);
    }
  }
  if (open_stacks_) chooseTop();
}

// With modes 3, 2, 1 from the front, the first pass already finds the last stack: a lower mode
// beats a place further forward.
void QBStackList::chooseTop() {
  QBtopstack = nullptr;
  for (uint16_t mode = kModeFirst; mode <= kModeLast && QBtopstack == nullptr; ++mode) {
    QBtopstack = qb_ring_first(nodes_, [mode](const Node* node) {
      return node->stack->getMode() == mode ? node->stack : nullptr;
    });
  }
}

QBStack* QBStackList::nth(uint32_t n) const {
  const Node* node = nodes_;
  if (node == nullptr || n == 0) return nullptr;
  for (uint32_t i = 1; i < n; ++i) {
    node = qb_next(node);
    // Being back at the first node means n is past the end: with three stacks, n = 4 gets here on
    // the third step. A button's menu stack still uses up a place.
    if (node == nodes_) return nullptr;
  }
  return is_button_menu(node->stack) ? nullptr : node->stack;
}

// An empty list gives an empty result and true. A failure part way leaves the lines gathered so
// far in ep.
bool QBStackList::propertyLines(QBExecPoint& ep, uint16_t property) const {
  ep.clear();
  const Node* node = nodes_;
  if (node == nullptr) return true;
  bool first = true;
  do {
    if (!is_button_menu(node->stack)) {
      QBExecPoint line;
      line.object = node->stack;
      if (node->stack->getProperty(0, property, line, QBString(), true) == QBEvalStatus::kError) return false;
      if (line.kind == QB_VALUE_NUMBER && !line.numberToString()) return false;
      if (!ep.appendWithSeparator(line.getString(), QB_SEPARATOR_LF, first)) return false;
      // Set only after a line was added, so skipped menu stacks at the front cause no leading
      // separator.
      first = false;
    }
    node = qb_next(node);
  } while (node != nodes_);
  return true;
}

void QBStackList::closeAll() {
  while (nodes_ != nullptr) {
    QBStack* front = nodes_->stack;
    front->close();
    // A close that left the stack listed would make this loop endless.
    if (nodes_ != nullptr && nodes_->stack == front) remove(front);
  }
}

void QBStackList::destroyAll() {
  QBSavedGlobal<bool> locked(QBlockmessages, true);
  while (nodes_ != nullptr) {
    QBStack* stack = nodes_->stack;
    // Taken out before the delete, so the list and the choice of the top stack no longer refer to
    // a stack that is being destroyed.
    remove(stack);
    // The stack's destructor takes it out of the main stacks and moves the default
    // stacks on.
    delete stack;
  }
}

// The key is stored as given, but handleAccelerator lowers the pressed key before comparing, so a
// letter has to arrive here in lower case.
bool QBStackList::addAccelerator(QBShortcutTarget* button, QBObject* stack, uint16_t key, uint16_t modifiers) {
  if (!grow(accelerators_, accelerator_count_)) return false;
  accelerators_[accelerator_count_++] = Accelerator{key, static_cast<uint16_t>(modifiers & 0xFF), button, stack};
  return true;
}

void QBStackList::removeAccelerator(uint16_t index) { remove_at(accelerators_, accelerator_count_, index); }

void QBStackList::deleteAccelerator(const QBShortcutTarget* button, const QBObject* stack) {
  for (uint16_t i = 0; i < accelerator_count_;) {
    if (accelerators_[i].button == button && (stack == nullptr || accelerators_[i].stack == stack)) {
      // The next entry has moved into place i, so the index does not advance.
      removeAccelerator(i);
      if (stack != nullptr) return;
    } else {
      ++i;
    }
  }
}

bool QBStackList::changeAccelerator(QBShortcutTarget* button, uint16_t key, uint16_t modifiers) {
  for (uint16_t i = 0; i < accelerator_count_; ++i) {
    if (accelerators_[i].button == button) {
      // The entry keeps the stack it was added with; only a newly added one asks the button for
      // its stack.
      accelerators_[i].key = key;
      accelerators_[i].modifiers = static_cast<uint16_t>(modifiers & 0xFF);
      return true;
    }
  }
  return addAccelerator(button, button->shortcutStack(), key, modifiers);
}

// The stacks form the outer loop, so the front stack wins even if its entry was added later. Held
// modifiers 0x05 lose the 0x01 bit and match an entry of 0x04 or 0x05.
bool QBStackList::handleAccelerator(uint32_t key) {
  key = lower_key(key);
  const uint8_t held = static_cast<uint8_t>(QBmodifierstate & ~kIgnoredModifiers);
  const Node* node = nodes_;
  if (node == nullptr) return false;
  do {
    for (uint16_t i = 0; i < accelerator_count_; ++i) {
      const Accelerator& entry = accelerators_[i];
      if (entry.key == key && (entry.modifiers & ~kIgnoredModifiers) == held && entry.stack == node->stack) {
        entry.button->activateShortcut(true, key);
        // Returns at once because the button's action may change the ring or the array that entry
        // refers to.
        return true;
      }
    }
    node = qb_next(node);
  } while (node != nodes_);
  return false;
}

bool QBStackList::addMnemonic(QBShortcutTarget* button, uint8_t key) {
  if (!grow(mnemonics_, mnemonic_count_)) return false;
  mnemonics_[mnemonic_count_++] = Mnemonic{static_cast<uint8_t>(lower_key(key)), button};
  return true;
}

void QBStackList::deleteMnemonic(const QBShortcutTarget* button) {
  for (uint16_t i = 0; i < mnemonic_count_; ++i) {
    if (mnemonics_[i].button == button) {
      remove_at(mnemonics_, mnemonic_count_, i);
      return;
    }
  }
}

QBShortcutTarget* QBStackList::findMnemonic(uint8_t key) const {
  key = static_cast<uint8_t>(lower_key(key));
  return qb_ring_first(nodes_, [this, key](const Node* node) -> QBShortcutTarget* {
    for (uint16_t i = 0; i < mnemonic_count_; ++i) {
      // The button is asked for its stack at each lookup, so unlike an accelerator a mnemonic
      // follows a button to another stack.
      if (mnemonics_[i].key == key && mnemonics_[i].button->shortcutStack() == node->stack) {
        return mnemonics_[i].button;
      }
    }
    return nullptr;
  });
}

void QBStackList::restartIdle() {
  qb_ring_each(nodes_, [](const Node* node) {
    QBObject* targets[2] = {node->stack, node->stack->getCurrentCard()};
    for (QBObject* target : targets) {
      if (target == nullptr) continue;
      // Cancelled first so that a target has one idle message waiting, with its delay counted from
      // now.
      QBpending.cancelMessage(target, QB_MESSAGE_IDLE);
      QBpending.addMessage(target, QB_MESSAGE_IDLE, idle_delay());
    }
  });
}

void QBStackList::redrawAll(bool whole) {
  bool again = true;
  while (again && nodes_ != nullptr) {
    again = false;
    Node* node = qb_prev(nodes_);
    for (;;) {
      QBStack* stack = node->stack;
      QBRectangle due;
      // Asked even when whole is set, because the call also brings a postponed title up to date.
      const bool pending = stack->getDirtyRect(due);
      if (pending || whole) {
        if ((stack->getState() & QB_STACK_WINDOW_UPDATE) != 0) {
          // The geometry clears the update bit, so the walk that starts again ends.
          stack->setWindowGeometry();
          stack->setState(false, QB_STACK_NO_REDRAW);
          // Under a locked screen updateRect would only record the area. The lock returns when
          // this block is left.
          QBSavedGlobal<uint16_t> unlocked(QBlockscreen, 0);
          stack->openWindow(stack->getRect(), QB_MODE_AS_STYLE);
          stack->updateRect(stack->cardRect());
          // Opening the window may reorder the ring, so the walk starts again from the back
          // instead of going on from this node.
          again = true;
          break;
        }
        stack->updateRect(whole ? stack->cardRect() : due);
      }
      if (node == nodes_) break;
      node = qb_prev(node);
    }
  }
}

QBDrawable* QBStackList::restack() {
  if (nodes_ == nullptr || QBscreen == nullptr) return nullptr;
  // Keeps the ring still during the walk: a call to top made while the windows are raised moves
  // nothing.
  restacking_ = true;
  QBDrawable* first = nullptr;
  Node* node = qb_prev(nodes_);
  for (;;) {
    QBStack* stack = node->stack;
    QBDrawable* window = stack->getWindow();
    if (window != nullptr) {
      QBscreen->raiseWindow(window);
      if (first == nullptr) first = window;
    }
    if (node == nodes_) break;
    node = qb_prev(node);
  }
  restacking_ = false;
  return first;
}

uint32_t QBStackList::iconifiedCount() const {
  uint32_t count = 0;
  qb_ring_each(nodes_, [&count](const Node* node) {
    if (node->stack->isIconic()) ++count;
  });
  return count;
}

void stack_destroy_deleted(QBObject* object) {
  if (object == nullptr) return;
  auto* stack = object->getType() == QB_TYPE_STACK ? static_cast<QBStack*>(object) : nullptr;
  // The contains check stops a second node for the same stack, which destroyAll would delete
  // twice. If the list cannot take the stack, it is deleted at once like any other object.
  if (stack != nullptr && (QBdestroylist.contains(stack) || QBdestroylist.add(stack))) return;
  QBSavedGlobal<bool> locked(QBlockmessages, true);
  delete object;
}
