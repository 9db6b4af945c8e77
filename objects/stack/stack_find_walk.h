// QBCardWalk: the scope of a walk over the cards of a stack that moves the current
// card without messages (find, mark, sort). It puts the current card back however
// the walk ends; a card that a script removed meanwhile is not put back.
#pragma once

#include "objects/stack/stack.h"

class QBCardWalk {
 public:
  explicit QBCardWalk(QBStack& stack) : stack_(stack), saved_(stack.getCurrentCard()) {}
  ~QBCardWalk() {
    if (stack_.holdsCard(saved_)) stack_.setCurrentCard(saved_);
  }
  QBCardWalk(const QBCardWalk&) = delete;
  QBCardWalk& operator=(const QBCardWalk&) = delete;
  QBCard* saved() const { return saved_; }

 private:
  QBStack& stack_;
  QBCard* saved_;  // borrowed from the stack's ring
};
