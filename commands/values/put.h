// "put": puts a value into, before or after a container (a variable, a chunk of one,
// an object's text or a chunk of it), or without one into the message box (the
// variable "msg", shown as the message box shows it).
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/script/statement.h"
#include "core/script/varref.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBPut : public QBStatement {
 public:
  // Main-table codes of the prepositions put takes.
  enum Preposition : uint16_t { kAfter = 1, kBefore = 4, kInto = 7 };

  QBPut() = default;
  // 1, or 0 after parse error 300 (value), 301 (another preposition) or 299 (the
  // destination).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 464 (the value), 465 (the
  // container refused it) or 466 (the message box).
  QBExecStatus exec(QBExecPoint& ep) override;

  // What parsePreposition read.
  enum class PrepositionRead : uint8_t {
    kFailed,  // parse error readError (the scanner failed) or wordError (another preposition)
    kFound,   // the preposition's code is set
    kAbsent,  // the statement ends before it: nothing, or a word that is no preposition
              // ("else" of a one-line if), left unread
  };
  // Reads an optional "into", "after" or "before" that a container follows.
  static PrepositionRead parsePreposition(QBScriptPoint& sp, QBParseError readError,
                                          QBParseError wordError, uint16_t& preposition);

 private:
  // Puts ep's value before the destination's text.
  bool storeBefore(QBExecPoint& ep);
  // Joins ep's value and the message box's text in front of it into ep.
  bool prependMessageBox(QBExecPoint& ep);
  QBExecStatus putMessageBox(QBExecPoint& ep);

  std::unique_ptr<QBExpression> value_;
  // The destination: a chunk, or a whole variable kept without its chunk; neither for
  // the message box.
  std::unique_ptr<QBChunk> container_;
  std::unique_ptr<QBVarRef> destination_;
  uint16_t preposition_ = kInto;
};
