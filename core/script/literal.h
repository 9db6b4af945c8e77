// The two simplest expression nodes. QBLiteral holds a text and a number: numbers
// written in a script and the built-in constants. QBConstantRef holds a text only:
// quoted literals, words taken as unquoted literals, empty operands and declared
// constants. Both refer to their text where it lies (the script text or a static
// table) and never copy it.
#pragma once

#include "core/script/expression.h"
#include "core/base/qbstring.h"

class QBLiteral : public QBExpression {
 public:
  // `number` is QBnonumber when the text has no numeric form.
  QBLiteral(const QBString& text, double number) : length_(text.length), text_(text.sptr), number_(number) {
    evaluates_numbers_ = true;
  }

  // Text and number (kind both), or the text alone (kind string) without a number.
  QBEvalStatus eval(QBExecPoint& ep) override;
  QBFastPath evalNumber(double& value) override;
  bool writtenNumber(double& value) const override;
  bool hasNoEffects() const override { return true; }
  bool constantText(QBString& text) const override {
    text = getText();
    return true;
  }

  QBString getText() const { return QBString(text_, length_); }
  double getNumber() const { return number_; }

 private:
  // The text kept as its parts, the length in the room the node's base leaves.
  uint32_t length_;
  const char* text_;  // borrowed from the script text or the constant table
  double number_;
};

class QBConstantRef : public QBExpression {
 public:
  explicit QBConstantRef(const QBString& text) : text_(text) {}

  // The text, kind string.
  QBEvalStatus eval(QBExecPoint& ep) override;
  bool hasNoEffects() const override { return true; }
  bool constantText(QBString& text) const override {
    text = text_;
    return true;
  }

  const QBString& getText() const { return text_; }

 private:
  QBString text_;  // borrowed from the script text or a declaration
};
