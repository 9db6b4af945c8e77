// QBThere: 'there is a file x', 'there is not a folder x', 'there is a url x',
// 'there is a button "ok" of card 2': whether a file, folder, local URL or object
// exists.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/expression.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

// The forms and the kinds (the codes of the 'there is' table).
enum QBThereForm : int32_t { QB_THERE_IS = 3, QB_THERE_IS_NOT = 5 };
enum QBThereKind : int32_t {
  QB_THERE_FOLDER = 1,
  QB_THERE_FILE = 2,
  QB_THERE_PROCESS = 3,
  QB_THERE_URL = 4,
};

class QBThere final : public QBOperator {
 public:
  QBThere() { setRank(QB_RANK_RELATION); }
  // Reads 'is [not] [a|an] <kind> <name expression>' or 'is [not] [a|an] <object
  // chunk>'. QBParseResult::kNoOperand, or QBParseResult::kFailed after parse error 416 (no "is"),
  // 417 (nothing after it, or neither a kind word nor a chunk) or 415 (the name).
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  // "true" or "false"; kError after execution error 590 (the name) or 1 (memory ran
  // out looking).
  QBEvalStatus eval(QBExecPoint& ep) override;

  int32_t getForm() const { return form_; }
  int32_t getKind() const { return kind_; }

 private:
  // Whether the thing named by ep's text exists.
  bool exists(QBExecPoint& ep) const;

  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBChunk> object_;  // the object form: the chunk that must resolve
  int32_t form_ = QB_THERE_IS;
  int32_t kind_ = 0;
};
