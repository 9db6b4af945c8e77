// QBStackList: an ordered ring of stacks, front first, with the keyboard shortcuts of
// the buttons in them. QBstacks holds the open stacks in window order and decides the
// top stack (QBtopstack); QBdestroylist holds the closed main stacks that the main
// loop deletes. A node only refers to its stack: taking a stack out never deletes it.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"

class QBExecPoint;
class QBObject;
class QBStack;
struct QBDrawable;

// What the list needs of a control with a keyboard shortcut (the button implements
// it). The list borrows it: a control takes its entries out before it goes.
class QBShortcutTarget {
 public:
  // The shortcut's key was pressed: the control acts as if clicked with button 1
  // (with radioGroup a radio button also turns off the others of its group).
  virtual void activateShortcut(bool radioGroup, uint32_t key) = 0;
  // The stack the control is placed in.
  virtual QBObject* shortcutStack() = 0;

 protected:
  ~QBShortcutTarget() = default;
};

class QBStackList {
 public:
  // The list of open stacks brings every stack added to the front and chooses the
  // top stack whenever its order changes; any other list only keeps its stacks.
  explicit QBStackList(bool openStacks) : open_stacks_(openStacks) {}
  QBStackList(const QBStackList&) = delete;
  QBStackList& operator=(const QBStackList&) = delete;
  ~QBStackList();

  // Appends the stack (the list of open stacks then brings it to the front). False
  // when memory ran out; the list is unchanged then.
  bool add(QBStack* stack);
  // Takes the stack's first node out, and with it the stack's accelerators; nothing
  // for a stack not in the list.
  void remove(const QBStack* stack);
  // Brings the stack (none: no move) to the front and chooses the top stack again;
  // nothing while the list is empty.
  void top(QBStack* stack);
  bool isEmpty() const { return nodes_ == nullptr; }
  bool contains(const QBStack* stack) const;
  // The stack of the list whose window this is, or none.
  QBStack* findByWindow(const QBDrawable* window) const;
  // The stack at place n (1 the front); none past the end, and none where that place
  // holds a button's menu stack.
  QBStack* nth(uint32_t n) const;
  // One line per stack in list order (menu stacks skipped) with its effective property
  // (the short names, the file names of the open stacks). False when memory ran out.
  bool propertyLines(QBExecPoint& ep, uint16_t property) const;

  // Closes the front stack until the list is empty.
  void closeAll();
  // Deletes every stack of the list, with messages locked meanwhile.
  void destroyAll();
  // Forgets every node and shortcut without touching the stacks (engine reset).
  void clear();

  // Accelerators: a key with modifiers (only the low eight bits are kept) that
  // activates a button of a stack.
  bool addAccelerator(QBShortcutTarget* button, QBObject* stack, uint16_t key, uint16_t modifiers);
  // Every entry of the button, or with a stack only the button's first entry for it.
  void deleteAccelerator(const QBShortcutTarget* button, const QBObject* stack);
  // The button's first entry takes the key and modifiers; one is added for the
  // button's stack when it has none. False when memory ran out.
  bool changeAccelerator(QBShortcutTarget* button, uint16_t key, uint16_t modifiers);
  // Stacks in list order: the first entry of the stack whose key is the key (an
  // upper-case letter counts as its lower case) and whose modifiers are those held,
  // shift and caps lock aside on both sides, activates its button. True when one did.
  bool handleAccelerator(uint32_t key);
  uint16_t getAcceleratorCount() const { return accelerator_count_; }

  // Mnemonics: a letter (kept in lower case) that picks a button.
  bool addMnemonic(QBShortcutTarget* button, uint8_t key);
  void deleteMnemonic(const QBShortcutTarget* button);
  // Stacks in list order: the first entry of that key whose button is in the stack.
  QBShortcutTarget* findMnemonic(uint8_t key) const;
  uint16_t getMnemonicCount() const { return mnemonic_count_; }
  // The button of entry `index` (in the order they were added) and its key; null
  // past the last.
  QBShortcutTarget* getMnemonic(uint16_t index, uint8_t& key) const {
    if (index >= mnemonic_count_) return nullptr;
    key = mnemonics_[index].key;
    return mnemonics_[index].button;
  }

  // Draws what is due in every stack, back to front (with `whole` every card in
  // full). A window moved or sized while the screen was locked takes its geometry
  // again first.
  void redrawAll(bool whole);
  // Raises every window that is not iconified, back to front, so that the front
  // stack ends on top; the window of the rearmost one raised, or none.
  QBDrawable* restack();
  // The stacks of the list that are iconified (an iconified stack is always open).
  uint32_t iconifiedCount() const;

  // Every stack and its current card get a fresh "idle" after the idle interval.
  void restartIdle();

 private:
  struct Node : QBListNode {
    explicit Node(QBStack* s) : stack(s) {}
    QBStack* stack;  // borrowed
  };
  struct Accelerator {
    uint16_t key;
    uint16_t modifiers;
    QBShortcutTarget* button;  // borrowed
    const QBObject* stack;     // borrowed, only compared
  };
  struct Mnemonic {
    uint8_t key;
    QBShortcutTarget* button;  // borrowed
  };

  Node* find(const QBStack* stack) const;
  // The top stack: the first of mode 1 in list order, else the first of mode 2, and
  // so on to mode 13; none when no stack has a mode.
  void chooseTop();
  void removeAccelerator(uint16_t index);

  Node* nodes_ = nullptr;                  // owned ring; the first is the front
  Mnemonic* mnemonics_ = nullptr;          // owned array of mnemonic_count_
  uint16_t mnemonic_count_ = 0;
  Accelerator* accelerators_ = nullptr;    // owned array of accelerator_count_
  uint16_t accelerator_count_ = 0;
  bool open_stacks_;
  bool restacking_ = false;  // windows are being raised in order: top does nothing meanwhile
};

extern QBStackList QBstacks;       // the open stacks, front first
extern QBStackList QBdestroylist;

// Destroys an object that its del operation took out of the document: a stack joins
// QBdestroylist (its cards' handlers may still be on the way out), anything else is
// deleted at once with messages locked.
void stack_destroy_deleted(QBObject* object);  // closed main stacks that the main loop deletes
