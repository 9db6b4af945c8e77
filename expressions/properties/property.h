// QBProperty: a property reference, global ("the lockScreen", "the itemDelimiter") or
// of an object or a text range ("the long name of me", "the textFont of field 1", "the
// foo of button 1" for a custom property), and the clock forms "the long seconds" and
// "the ticks". The expression parser makes one for a property word and for "the"
// before a word that is no keyword; the set command makes one for its target.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/qbstring.h"
#include "core/script/expression.h"
#include "core/script/varref.h"
#include "core/values/scratchpoint.h"
#include "expressions/chunks/chunk.h"

class QBChunkCount;
class QBExecPoint;
class QBMessageTarget;
class QBScriptPoint;

// Ids that are not property words: the name, id and owner forms and the custom
// properties. The english and system forms of a clock modifier add 1000 and 2000.
enum QBPropertyForm : int32_t {
  QB_PROPERTY_SHORT = 1,
  QB_PROPERTY_ABBREVIATED = 2,
  QB_PROPERTY_LONG = 3,
  QB_PROPERTY_INTERNET = 4,
  QB_PROPERTY_EFFECTIVE = 5,
  QB_PROPERTY_ENGLISH = 6,
  QB_PROPERTY_SYSTEM = 7,
  QB_PROPERTY_ENGLISH_FORM = 1000,
  QB_PROPERTY_SYSTEM_FORM = 2000,
};

class QBProperty : public QBExpression {
 public:
  QBProperty();
  ~QBProperty() override;

  // Reads from the property word (or the word after "the" that is no keyword) to the
  // end of the target. kOk, or kFailed after a parse error; kFailed without one for a
  // word after "the" that is no property of an object ("the foo" alone), which the
  // expression parser then reads as a handler call or a name.
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  // The property's value into ep: kOk, or kError after an execution error.
  QBEvalStatus eval(QBExecPoint& ep) override;
  // Stores ep's value into the property: kOk, or kError after an execution error (the
  // old value stays). ep is the running handler's exec point: the itemDelimiter and the
  // other exec-point settings change there.
  QBEvalStatus set(QBExecPoint& ep);

  int32_t getId() const { return id_; }
  bool hasTarget() const { return target_ != nullptr; }

 // What parseModifier read: a complete clock form, or a form that goes on to its target.
  enum class ModifierRead { kFailed, kTarget, kComplete };

 private:
  ModifierRead parseModifier(QBScriptPoint& sp);
  QBParseResult parseTarget(QBScriptPoint& sp, bool the, const QBString& word);
  QBParseResult parseCustomName(QBScriptPoint& sp, bool the);
  QBParseResult parseIndex(QBScriptPoint& sp);
  QBParseResult declareVariable(QBScriptPoint& sp, const QBString& word);
  // The modifier forms: the date unit's dates, times and names, the folder listings,
  // or the clock.
  QBEvalStatus evalClock(QBExecPoint& ep);
  QBEvalStatus evalSeconds(QBExecPoint& ep);
  // The custom property's name into ep and its index text into `index` (held in the
  // work point); false after execution error 421.
  bool customName(QBExecPoint& ep, QBScratchLease& work, QBString& index);

  int32_t id_ = 0;
  std::unique_ptr<QBChunk> target_;      // the object or text range; null: global
  std::unique_ptr<QBChunkCount> count_;  // "number of <plural>": the count instead
  uint32_t modifier_function_ = 0;       // the clock, date or listing function after a modifier
  QBMessageTarget* me_ = nullptr;        // borrowed: the object whose script held the reference
  std::unique_ptr<QBVarRef> variable_;   // 290: names the property; else: the word is a variable
  std::unique_ptr<QBExpression> index_;  // the bracketed part after a custom name
  QBString custom_name_;                 // 289: borrowed from the script text
  QBScratchPoint work_;                  // where the name and the index are evaluated
  bool effective_ = false;
};
