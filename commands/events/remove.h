// "remove": takes an object's script out of the front or back scripts ("remove the
// script of OBJECT from front|back"), empties one of them ("remove all from front"),
// or takes a background group off a card ("remove group G from card C").
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBRemove : public QBStatement {
 public:
  QBRemove() = default;
  // 1, or 0 after parse error 314 (a reference), 315 ("from" missing) or 316 ("front"
  // or "back" missing).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 482 (no such object), 483
  // (not a group) or 484 (not a card).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBExecStatus removeGroup(QBExecPoint& ep);

  std::unique_ptr<QBChunk> object_;  // the script's object or the group
  std::unique_ptr<QBChunk> card_;    // group form: the card
  bool script_ = false;
  bool all_ = false;
  bool front_ = false;
};
