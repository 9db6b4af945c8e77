// "find" searches the fields of the default stack's cards for a text; "mark" and
// "unmark" set or clear the mark of one card, of every card, of the cards where a
// condition holds or of the cards on which a find succeeds.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"
#include "objects/stack/stack_find.h"

class QBExecPoint;
class QBScriptPoint;

// The field of a find's "in" clause, named anew on each card the search visits.
class QBFieldChunkReference final : public QBFieldReference {
 public:
  // Parses the reference after "in": 1, or 0 (the command adds its own parse error).
  QBParseResult parse(QBScriptPoint& sp);
  // The object the chunk names now, errors suppressed; null when it names none.
  QBObject* resolveField(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> chunk_;
};

// Codes of a find clause's parse errors.
struct QBFindClauseErrors {
  QBParseError end;    // the statement ends before the clause
  QBParseError text;   // no text expression
  QBParseError field;  // no field reference after "in"
};

// An optional find mode word of the find table (the mode stays when none), the text
// and an optional "in" with a field reference. 1, or 0 after one of the errors.
QBParseResult parse_find_clause(QBScriptPoint& sp, uint16_t& mode, std::unique_ptr<QBExpression>& text,
                      std::unique_ptr<QBFieldChunkReference>& field, const QBFindClauseErrors& errors);

class QBFind : public QBStatement {
 public:
  QBFind() = default;
  // find [normal|whole|word|words|chars|characters|string] text [in field]. 1, or 0
  // after parse error 132 (nothing after find), 131 (text) or 130 (field).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Finds the text on the default stack's cards from the current one on; an empty
  // text clears the found box. The result is "not found" when nothing was found.
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 209 (the text).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> text_;
  std::unique_ptr<QBFieldChunkReference> field_;  // or null: every field
  uint16_t mode_ = QB_FIND_MODE_NORMAL;
};

class QBMarkBase : public QBStatement {
 public:
  explicit QBMarkBase(bool mark) : mark_(mark) {}
  // mark|unmark card reference, all cards, cards where condition, or cards by finding
  // [mode] text [in field]. 1, or 0 after parse errors 227 to 235.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 296 (no card), 297 (the
  // find text) or the card's refusal of its mark.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  QBParseResult parseCards(QBScriptPoint& sp);

  std::unique_ptr<QBExpression> condition_;        // "where", or null
  std::unique_ptr<QBExpression> findText_;         // "by finding", or null
  std::unique_ptr<QBFieldChunkReference> field_;   // "in" of the finding form, or null
  std::unique_ptr<QBChunk> card_;                  // a card reference, or null
  uint16_t mode_ = QB_FIND_MODE_NORMAL;
  bool mark_;
};

class QBMark : public QBMarkBase {
 public:
  QBMark() : QBMarkBase(true) {}
};

class QBUnmark : public QBMarkBase {
 public:
  QBUnmark() : QBMarkBase(false) {}
};
