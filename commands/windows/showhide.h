// "show" and "hide": objects (made visible or invisible, "show X at loc" moving it
// too), the picture of a card or background, a number of cards ("show 3 cards",
// "show all cards", "show marked cards"), the menu bar and the message box. The
// "with visual effect" clause is read; the object changes without the effect, which
// this engine does not play over an object.
#pragma once

#include <cstdint>
#include <memory>

#include "commands/navigation/navigation.h"
#include "core/script/expression.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBShowHide : public QBStatement {
 public:
  explicit QBShowHide(bool show) : show_(show) {}
  // show: parse errors 380 (nothing or no reference), 379 (the location), 378 (the
  // effect); hide: 178 (nothing or no reference) and 177 (the effect).
  QBParseResult parse(QBScriptPoint& sp) override;
  // show: execution errors 546 (no object), 545 and 543 (the location), 544 (the
  // count); hide: 245 (no object).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBParseResult parseEffect(QBScriptPoint& sp);
  QBExecStatus showCards(QBExecPoint& ep, bool marked);
  QBExecStatus changePicture(QBExecPoint& ep);
  void messageBox(QBExecPoint& ep);

  std::unique_ptr<QBChunk> object_;
  std::unique_ptr<QBExpression> count_;
  std::unique_ptr<QBExpression> at_;
  std::unique_ptr<QBVisualEffect> effect_;
  uint16_t target_ = 0;
  bool card_ = false;  // the picture is the card's (not the background's)
  bool show_;
};
