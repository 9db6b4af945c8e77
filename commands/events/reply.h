// "reply" and "request": the answers to and questions of other programs through
// system events. This engine reaches no other program: both put "not supported"
// into the result, and request empties "it".
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

class QBReply : public QBStatement {
 public:
  QBReply() = default;
  // "reply" ["error"] VALUE ["with" ["keyword"] KEYWORD]. 1, or 0 after parse error
  // 342 (the value) or 343 (the keyword).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 502 (the keyword) or 503
  // (the value).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> value_;
  std::unique_ptr<QBExpression> keyword_;  // null when absent
  bool error_ = false;
};

class QBRequest : public QBStatement {
 public:
  QBRequest() = default;
  // "request" ("appleevent" | "ae") WORD ["with" ["keyword"] KEYWORD], or "request"
  // EXPRESSION ["from" | "of"] ["program" | "application" | "process"] PROGRAM. 1, or
  // 0 after parse error 346 (no word), 347 (a word of no event key), 344 (the keyword
  // or expression) or 345 (the program).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 507 (file access is
  // disabled), 504 (the keyword), 505 (the expression) or 506 (the program).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> expression_;  // event form: the keyword, or null
  std::unique_ptr<QBExpression> program_;     // program form only
  std::unique_ptr<QBVarRef> it_;
  uint16_t event_ = 0;  // the event key's code; 0 for the program form
};
