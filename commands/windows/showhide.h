// "show" and "hide": objects (made visible or invisible, "show X at loc" moving it
// too, "with visual effect" playing the effect over its rectangle), the picture of a
// card or background, a number of cards ("show 3 cards", "show all cards", "show
// marked cards"), groups, the title bar and window of the default stack, the menu bar
// and the message box.
#pragma once

#include <cstdint>
#include <memory>

#include "commands/navigation/navigation.h"
#include "core/script/expression.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBObject;
class QBScriptPoint;

class QBShowHide : public QBStatement {
 public:
  explicit QBShowHide(bool show) : show_(show) {}
  // show: parse errors 380 (nothing or no reference), 379 (the location), 378 (the
  // effect); hide: 178 (nothing or no reference) and 177 (the effect).
  QBParseResult parse(QBScriptPoint& sp) override;
  // show: execution errors 546 (no object), 545 and 543 (the location), 544 (the
  // count), 542 (the effect); hide: 245 (no object), 244 (the effect); both 239 when a
  // click or the abort key cut the effect short.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBParseResult parseEffect(QBScriptPoint& sp);
  QBExecStatus showCards(QBExecPoint& ep, bool marked);
  QBExecStatus changePicture(QBExecPoint& ep);
  // The visibility changed while the screen is locked, then the effect played over
  // the object's rectangle (a card's: the whole card).
  QBExecStatus showWithEffect(QBExecPoint& ep, QBObject& object);
  void messageBox(QBExecPoint& ep);

  std::unique_ptr<QBChunk> object_;
  std::unique_ptr<QBExpression> count_;
  std::unique_ptr<QBExpression> at_;
  std::unique_ptr<QBVisualEffect> effect_;
  uint16_t target_ = 0;
  bool card_ = false;  // the picture is the card's (not the background's)
  bool show_;
};
