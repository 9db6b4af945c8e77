// "combine" and "split" turn an array into a text and back; "intersect" and "union"
// change the keys of an array by those of another.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

// Reads the name of a variable the handler (or the script) already knows into a
// reference. False (the command adds its own parse error): no name, an unknown one,
// or memory ran out.
bool parse_known_variable(QBScriptPoint& sp, std::unique_ptr<QBVarRef>& variable);

class QBSplit : public QBStatement {
 public:
  explicit QBSplit(bool combine) : combine_(combine) {}
  // combine|split variable with|by|using primary [and secondary]. 1, or 0 after parse
  // error 14 (no variable), 15 (no linking word) or 16 (a delimiter).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 23 (a delimiter fails or
  // is not one character) or 1 (the result is too large for memory).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // The delimiter's one character into c; false when it is none.
  static bool delimiter(QBExpression& expression, QBExecPoint& ep, char& c);

  std::unique_ptr<QBVarRef> variable_;
  std::unique_ptr<QBExpression> primary_;
  std::unique_ptr<QBExpression> secondary_;  // or null
  bool combine_;
};

class QBSetOp : public QBStatement {
 public:
  explicit QBSetOp(bool intersect) : intersect_(intersect) {}
  // intersect|union first [with|by] second. 1, or 0 after parse error 14 (a variable)
  // or 15 (the scanner failed after the first).
  QBParseResult parse(QBScriptPoint& sp) override;
  // intersect keeps the elements of the first whose keys the second has; union adds
  // those of the second that the first lacks. QBExecStatus::kNormal, or QBExecStatus::kError after
  // execution error 1 when memory ran out.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBVarRef> first_;
  std::unique_ptr<QBVarRef> second_;
  bool intersect_;
};
