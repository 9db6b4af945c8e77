// "start using STACK" (also "library STACK"): the stack's script joins the message
// path of every object, behind the objects' own stacks; "stop using STACK" (also
// "release") takes it out again. "start player" plays a player, "stop player" and
// "stop playing" pause it (a player the play command made closes and goes), and
// without a player stop the audio clip that plays; "start editing" and "stop
// editing" enter and leave the editing of a background; "stop moving OBJECT" ends a
// move without its "moveStopped". Sound recording needs what this engine does not
// have, so "stop recording" stops nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

// The words of start and stop: codes of the start table.
enum QBStartMode : uint16_t {
  QB_START_DRAG = 1,
  QB_START_EDITING = 2,
  QB_START_MOVING = 3,
  QB_START_PLAYER = 4,
  QB_START_PLAYING = 5,
  QB_START_RECORDING = 6,
  QB_START_USING = 7,
};

class QBStart : public QBStatement {
 public:
  // "library" is "start using" without its word.
  explicit QBStart(bool library) : mode_(library ? QB_START_USING : 0) {}
  // 1, or 0 after parse error 389 (no word), 388 (a word of no start form) or 387
  // (the object or stack).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 567 (no such object or
  // stack, its script does not compile, or memory ran out), 568 (the group's stack
  // cannot be modified) or 569 (neither a player nor a group).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
  std::unique_ptr<QBExpression> stack_;
  uint16_t mode_;
};

class QBStop : public QBStatement {
 public:
  QBStop() = default;
  // 1, or 0 after parse error 402 (no word), 401 (a word of no stop form), 400 (the
  // object moving or the player) or 387 (the stack).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 574 (no such object or
  // stack) or 575 (stop editing of an object that is no group).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;  // null when none was given
  std::unique_ptr<QBExpression> stack_;
  uint16_t mode_ = 0;
};
