// "convert": writes a date or time, held in a container or given by an expression,
// in other date and time forms ("convert tDate to long date and short time").
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

class QBConvert : public QBStatement {
 public:
  QBConvert() = default;
  // 1, or 0 after parse error 59 (neither container nor expression), 58 ("and" before
  // a complete form), 60 (a form without a date or time word), 61 (a word that is no
  // form) or 62 (no "to").
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (a value that is no date leaves the container and sets the result
  // "invalid date"), or QBExecStatus::kError after execution error 122 (the evaluation) or
  // 123 (the date could not be written or stored; with the value's text when stored).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  // One form of the convert table: primary and secondary codes.
  QBParseResult parseForm(QBScriptPoint& sp, int32_t& primary, int32_t& secondary);

  std::unique_ptr<QBVarRef> container_;
  std::unique_ptr<QBExpression> value_;  // without a container; the result goes to "it"
  std::unique_ptr<QBVarRef> it_;
  int32_t from_ = 0;
  int32_t fromSecond_ = 0;
  int32_t to_ = 0;
  int32_t toSecond_ = 0;
};
