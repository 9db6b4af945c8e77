// The commands that move between cards and stacks: "go" (every destination form,
// window modes, "in window", "invisible"), "push" and "pop" over the pushed-cards
// list, and "visual", which queues an effect for the next card change.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"
#include "expressions/chunks/chunkterm.h"

class QBCard;
class QBExecPoint;
class QBScriptPoint;
class QBStack;

class QBGo : public QBStatement {
 public:
  // Term types of go besides the ordinals and the two selector modes.
  enum Destination : int32_t { kStart = 1, kBack = 2, kForth = 3, kFinish = 4, kHome = 5, kHelp = 6 };

  QBGo() = default;
  // 1, or 0 after parse error 149 (an object word that names no stack, background or
  // card), 150 (a target expression), 151 (object words out of order), 155 (a
  // preposition before any target), 156 (the window expression), 158 (a further
  // target, or a plural other than "marked"), 159 (the statement ends while a target
  // is expected) or 160 ("as" without a window mode).
  QBParseResult parse(QBScriptPoint& sp) override;
  // A destination that cannot be found sets the result "No such card" (unless the
  // result holds a value already) and the handler goes on. Execution errors: 72 (the
  // substack term), 225 (the background expression), 227 (the stack expression, or a
  // stack ordinal other than "this"), 228 (the window), 229 (a menu mode), 230 (no
  // destination at all, or a card term of no kind go knows).
  QBExecStatus exec(QBExecPoint& ep) override;

  // The stack named by the value or carried in it: a stack file's text is read as
  // one; type 26 looks the number up as an alt id, 27 the text as a name, and when
  // that fails the text is read as an object reference (a card found that way is
  // passed out in `card`). Type 39 only reads stack files. Null when none; the
  // result then tells why ("can't build stack from string", "no such card").
  static QBStack* stackFromString(QBExecPoint& value, int32_t type, QBCard*& card);
  // Sets the result "No such card" unless it holds a value already; the handler goes on.
  static QBExecStatus noSuchCard();

 private:
  // Parses the selector expression of a new term; kFailed after parse error 150.
  QBParseResult parseTermExpression(QBScriptPoint& sp, QBChunkTerm& term);
  QBParseResult parseIn(QBScriptPoint& sp);
  // Adds a term made for an object word to its place; kFailed after parse error 149/158.
  QBParseResult placeTerm(QBScriptPoint& sp, std::unique_ptr<QBChunkTerm> term);
  QBExecStatus fail(QBExecError code);
  // The stack of the stack terms, or null (with `status` set when that ends the
  // statement: an error, or the not-found outcome).
  QBStack* targetStack(QBExecPoint& ep, QBCard*& card, bool& done, QBExecStatus& status);
  // The card of the card term in `stack`; null with `done` when the statement ends.
  QBCard* targetCard(QBExecPoint& ep, QBStack*& stack, QBCard* delivered, bool& history, bool& done,
                     QBExecStatus& status);
  // An ordinal that waits for its object word goes to the card ("go next").
  QBParseResult takePending(QBScriptPoint& sp, int32_t& pending);
  bool hasTerms() const { return stacks_ != nullptr || background_ != nullptr || card_ != nullptr; }

  std::unique_ptr<QBChunkTerm> background_;
  std::unique_ptr<QBChunkTerm> stacks_;  // outermost first; next: its substack
  std::unique_ptr<QBChunkTerm> card_;
  std::unique_ptr<QBExpression> window_;  // after "in window", or null
  uint16_t mode_ = 14;
  bool marked_ = false;
  bool visible_ = true;
  bool this_window_ = false;
};

class QBPush : public QBStatement {
 public:
  QBPush() = default;
  // "push [recent] [card]" or "push <card reference>"; 0 after parse error 298.
  QBParseResult parse(QBScriptPoint& sp) override;
  // Appends the card to the pushed cards. Execution errors 463 (the reference does
  // not resolve) and 462 (it is no card).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> reference_;  // null: the recent or the current card
  bool recent_ = false;
};

class QBPop : public QBStatement {
 public:
  QBPop() = default;
  // "pop card [into|before|after container]"; 0 after parse error 280 (no "card"),
  // 279 (another preposition) or 278 (the container).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Takes the last pushed card (the home stack's current card when none is left):
  // puts its long id into the container (execution error 396 when refused), or
  // without one goes there.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> container_;  // null: go to the card
  uint16_t preposition_ = 7;
};

class QBVisualEffect : public QBStatement {
 public:
  QBVisualEffect() = default;
  // "visual [effect] <effect words or expression> [direction] [[very] speed]
  // [to final image] [with sound <expression>]"; 0 after parse error 447 (nothing
  // after the keyword, a word that is no effect word, a bad expression) or 443 (a
  // second direction).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Queues the effect: the effect expression's text is read again as effect words,
  // so a variable may hold them. Execution error 619 (the effect or sound
  // expression).
  QBExecStatus exec(QBExecPoint& ep) override;

  uint32_t getEffect() const { return effect_; }
  uint32_t getDirection() const { return direction_; }
  uint32_t getSpeed() const { return speed_; }
  uint32_t getFinalImage() const { return final_image_; }

 private:
  // The words after the effect expression.
  QBParseResult parseWords(QBScriptPoint& sp);

  std::unique_ptr<QBExpression> effect_expression_;
  std::unique_ptr<QBExpression> sound_;
  uint32_t effect_ = 0;
  uint32_t direction_ = 0;
  uint32_t speed_ = 32;
  uint32_t final_image_ = 38;
};
