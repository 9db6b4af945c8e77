// "load", "unload" and "post": the engine fetches no network URL itself; each sends
// the scripts a message ("loadURL", "unloadURL", "postURL") whose handler does the
// work, starting at the object whose handler runs the statement.
#pragma once

#include <memory>

#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

class QBLoad : public QBStatement {
 public:
  // "load" ["url"] URL ["with" ["message"] MESSAGE]. 1, or 0 after parse error 215
  // (the url) or 216 (the message).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Sends "loadURL" with the url and the message name. QBExecStatus::kNormal whatever the
  // handler does, or QBExecStatus::kError after execution error 288 (the message) or 287.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> url_;
  std::unique_ptr<QBExpression> message_;  // null when absent
};

class QBUnload : public QBStatement {
 public:
  // "unload" ["url"] URL. 1, or 0 after parse error 432.
  QBParseResult parse(QBScriptPoint& sp) override;
  // Sends "unloadURL" with the url; QBExecStatus::kError after execution error 609.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> url_;
};

class QBPost : public QBStatement {
 public:
  // "post" DATA "to" ["url"] URL. 1, or 0 after parse error 281 (the data), 282 (no
  // "to") or 283 (the url).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Sends "postURL" with the data and the url, then puts the URL result the handler
  // left into "it". QBExecStatus::kError after execution error 398 (the data) or 397.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> data_;
  std::unique_ptr<QBExpression> url_;
  std::unique_ptr<QBVarRef> it_;
};
