// QBVarRef: the expression node that reads, writes and deletes a variable or one of
// its elements. It names a variable directly (a global, a script local, a "$"
// global) or a slot of a handler's running call (a local or a parameter), which is
// looked up at every use so that a recursive call sees its own variables. An
// optional bracketed index selects an element of the variable's array.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/expression.h"
#include "core/script/handler.h"
#include "core/script/literal.h"
#include "core/values/scratchpoint.h"
#include "core/values/variable.h"

class QBExecPoint;
class QBScriptPoint;
class QBVariable;

class QBVarRef : public QBExpression {
 public:
  explicit QBVarRef(const QBVarLocation& where)
      : parameter_(where.parameter),
        slot_(where.variable == nullptr && where.handler != nullptr),
        position_(where.index) {
    if (slot_) {
      handler_ = where.handler;
    } else {
      variable_ = where.variable;
    }
    evaluates_numbers_ = true;
    is_plain_var_ref_ = true;
  }

  // The value, or with an index the element keyed by the index's value; a failed
  // index is execution error 617.
  QBEvalStatus eval(QBExecPoint& ep) override;
  // The variable itself; null when indexed (an element is no variable).
  QBVariable* getVariable() override;
  // Unindexed, a variable that holds a number or nothing (which reads as 0).
  QBFastPath evalNumber(double& value) override {
    return index_ == nullptr ? numberInPlace(value) : QBFastPath::kNotDone;
  }
  // evalNumber of the unindexed reference without the virtual call, for the
  // operators' operands.
  QBFastPath numberInPlace(double& value) const {
    const QBVariable* variable = quietTarget();
    if (variable == nullptr) return QBFastPath::kNotDone;
    const QBElement& held = variable->getValue();
    // A number first: one test for both kinds that hold one.
    if (held.kind == QB_VALUE_NUMBER || held.kind == QB_VALUE_BOTH) {
      value = held.number;
      return QBFastPath::kDone;
    }
    if (held.kind != QB_VALUE_UNDEFINED) return QBFastPath::kNotDone;
    value = 0;  // fetch reads nothing as the number 0
    return QBFastPath::kDone;
  }
  // Unindexed, a variable that holds a text.
  QBFastPath evalTextLength(uint32_t& length) override;
  bool hasNoEffects() const override { return index_ == nullptr; }
  bool namesVariable() const override { return index_ == nullptr; }

  // Stores the value of ep into the variable or, indexed, into the element keyed by
  // the index (evaluated into the key's scratch point with ep's settings); false after
  // an error.
  bool store(QBExecPoint& ep, bool append);
  // Stores as store does without append; a plain variable takes the exec point's
  // text buffer instead of a copy (QBVariable::storeTakingBuffer).
  bool storeTaking(QBExecPoint& ep);
  // Deletes the element keyed by the index, or without one the whole variable.
  bool remove(QBExecPoint& ep);
  // An optional "[expression]" after the name: 1 with or without one, or 0 after
  // parse error 441 (bad expression) or 442 (no "]") or when memory ran out.
  QBParseResult parseIndex(QBScriptPoint& sp);
  // Empties the variable (its buffer freed).
  bool clear();

  bool isIndexed() const { return index_ != nullptr; }
  // What getVariable gives, without its call and not logged when missing: the call
  // binding a parameter that names the variable reads it here.
  QBVariable* currentVariable() const { return index_ == nullptr ? quietTarget() : nullptr; }
  // currentVariable of a reference known to have no index.
  QBVariable* unindexedVariable() const { return quietTarget(); }

 private:
  // store into the element of `target` keyed by the index; out of line so that a
  // plain store stays short.
  [[gnu::noinline]] bool storeIndexed(QBExecPoint& ep, QBVariable& target, bool append);
  // The variable referred to now, or null (not logged).
  QBVariable* quietTarget() const {
    return slot_ ? handler_->getSlot(position_, parameter_) : variable_;
  }
  // The variable referred to now; null (logged) when a handler slot has no variable
  // because no call of the handler runs.
  QBVariable* target() const {
    QBVariable* variable = quietTarget();
    return variable != nullptr ? variable : noSlot();
  }
  // Logs a slot without a variable; null.
  QBVariable* noSlot() const;
  // The target with the key of an indexed reference evaluated into `ep`; null after
  // an error.
  QBVariable* keyedTarget(QBExecPoint& ep);

  // A bracketed index and where a store evaluates its key, made together at parse.
  struct Index : QBAllocated {
    std::unique_ptr<QBExpression> expression;
    QBScratchPoint key;
  };

  // The small fields first: they fit in the room the node's base leaves.
  bool parameter_;                 // the slot is a parameter's
  bool slot_;                      // the variable is a slot of handler_'s running call
  uint16_t position_;              // the slot in the handler's locals or parameters
  union {
    QBVariable* variable_;         // borrowed: without a slot, the variable named directly, or null
    QBHandler* handler_;           // borrowed: with a slot, the handler whose call holds it
  };
  std::unique_ptr<Index> index_;   // the bracketed index, or null
};

inline QBFastPath QBOperator::evalLeftNumber(double& value) {
  if (left_ == nullptr || !left_->evaluatesNumbers()) return QBFastPath::kNotDone;
  if (left_->isPlainVarRef()) return static_cast<const QBVarRef*>(left_)->numberInPlace(value);
  return left_->evalNumber(value);
}

inline QBFastPath QBOperator::evalRightNumber(double& value) {
  if (right_written_) {
    value = static_cast<const QBLiteral*>(right_)->getNumber();
    return QBFastPath::kDone;
  }
  if (right_ == nullptr || !right_->evaluatesNumbers()) return QBFastPath::kNotDone;
  if (right_->isPlainVarRef()) return static_cast<const QBVarRef*>(right_)->numberInPlace(value);
  return right_->evalNumber(value);
}
