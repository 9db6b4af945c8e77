// The functions of the stacks in use: the top stack (or the n-th open one), the main
// stacks, the open stacks by name and by file, and the object with the keyboard focus.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

// topStack([n]): the long name of the frontmost open stack, or of the n-th.
class QBTopstack final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param number_;
};

// mainStacks(): the short names of the main stacks, one a line.
class QBMainstacks final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };

// openStacks() (short names) and stacks() (file names) of the open stacks, front first.
class QBOpenstacks final : public QBFunction {
 public:
  explicit QBOpenstacks(bool fileNames) : file_names_(fileNames) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  bool file_names_;
};

// focusedObject(): the long id of the control with the keyboard focus in the focused
// stack's card, or of that card.
class QBFocusedobject final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
