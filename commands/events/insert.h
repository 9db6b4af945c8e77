// "insert the script of OBJECT into front|back": puts an object's script in front of
// every message path (offered each message first, newest first) or behind it
// (offered what the path leaves unhandled).
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBInsert : public QBStatement {
 public:
  QBInsert() = default;
  // 1, or 0 after parse error 200 ("script" or "of" missing), 197 (the object), 198
  // ("into" missing) or 199 ("front" or "back" missing).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal; an earlier entry of the same object in that ring is marked
  // removed. QBExecStatus::kError after execution error 264 (no such object, its script
  // does not compile, or memory ran out).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
  bool front_ = false;
};
