// "set": stores a value into a property, global ("set the itemDelimiter to tab") or
// of an object, a text range or a custom property ("set the textFont of field 1 to
// Courier", "set the foo of me to 3").
#pragma once

#include <memory>

#include "core/script/statement.h"
#include "expressions/properties/property.h"

class QBExecPoint;
class QBScriptPoint;

class QBSet : public QBStatement {
 public:
  QBSet() = default;
  // An optional "the", the property, "to" and the value. 1, or 0 after parse error
  // 373 (the scanner failed at "the"), 372 (no property), 374 (no "to") or 371 (the
  // value).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Empties the result, evaluates the value and sets the property. QBExecStatus::kError
  // after execution error 533 (the value) or 534 with the value's text (the property
  // refused it).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBProperty> property_;
  std::unique_ptr<QBExpression> value_;
};
