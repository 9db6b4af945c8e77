// "sort": reorders the cards of a stack, the lines or items of a field, or the lines
// or items of a text in a container, by an optional key expression.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/base/sort.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

// What the sort command sorts.
enum QBSortChunk : uint16_t {
  QB_SORT_CARDS = 43,
  QB_SORT_MARKED_CARDS = 44,
  QB_SORT_WHOLE_TEXT = 56,  // nothing named: the lines of a field or text
  QB_SORT_LINES = 57,
  QB_SORT_ITEMS = 58,
};

class QBSort : public QBStatement {
 public:
  QBSort() = default;
  // sort [marked] [cards|lines|items] [of container] [ascending|descending]
  // [text|numeric|international|datetime] [by key], the words in any order. 1, or
  // 0 after parse error 382 (key), 383 (container) or 384 (nothing to sort).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 549 (the container's
  // text), 550 (the target cannot be sorted), 551 (nothing to sort) or 1 (memory).
  QBExecStatus exec(QBExecPoint& ep) override;

  uint16_t getChunk() const { return chunk_; }
  uint16_t getDirection() const { return direction_; }
  uint16_t getKind() const { return kind_; }

 private:
  QBExecStatus fail(QBExecError code);
  // The lines or items of the container's text, put back into it.
  QBExecStatus sortContainerText(QBExecPoint& ep);

  std::unique_ptr<QBChunk> container_;  // or null: the default stack
  std::unique_ptr<QBExpression> key_;   // "by", or null
  uint16_t chunk_ = QB_SORT_WHOLE_TEXT;
  uint16_t direction_ = QB_SORT_ASCENDING;
  uint16_t kind_ = QB_SORT_TEXT;
};
