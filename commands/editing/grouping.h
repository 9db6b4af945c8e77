// "grab" makes a control follow the pointer while the button stays down; "define" and
// "undefine" of a property name are accepted and do nothing.
// "group" gathers controls (or the selected ones) into a group on the current card;
// "ungroup" takes a group apart on the current card (its controls stay there,
// selected); "place" shows a group on another card of its stack as a background.
#pragma once

#include <memory>

#include "commands/editing/targets.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBGroupCmd : public QBStatement {
 public:
  // Without targets the selected objects are grouped.
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution error 237 (a target that is no control or group); nothing changes then.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBTargetList targets_;
};

class QBUngroup : public QBStatement {
 public:
  // Without a reference the first selected object is ungrouped.
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 605 (nothing to ungroup) and 606 (not a group).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> group_;
};

class QBPlace : public QBStatement {
 public:
  // "place GROUP onto CARD": parse errors 271 (the group) and 272 (the card).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 386 and 388 (the group), 387 and 389 (the card), 385 (a card of
  // another stack, or one that shows the group already).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> group_;
  std::unique_ptr<QBChunk> card_;
};

class QBGrab : public QBStatement {
 public:
  // Parse error 161 (the target).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution error 231 (the first target is no control).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBTargetList targets_;
};

class QBDefine : public QBStatement {
 public:
  // "define NAME [of] OBJECT": parse errors 76 (the name is a keyword) and 75 (the
  // object).
  QBParseResult parse(QBScriptPoint& sp) override;
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
};
