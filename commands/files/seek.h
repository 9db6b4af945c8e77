// "seek": moves the position of an open file, to an offset from the start (or back
// from the end) or by a distance from where it stands.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBSeek : public QBStatement {
 public:
  QBSeek() = default;
  // 1, or 0 after parse error 361 (nothing after seek), 356 (not "to", "relative",
  // "rel" or "from"), 359 (the position), 360 (no "in"), 362 (nothing after it), 358
  // (not "file") or 357 (the name).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 520 (the name), 522 (no
  // such open file) or 521 (a position that is no whole number, or a failed seek).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> position_;
  std::unique_ptr<QBExpression> name_;
  bool absolute_ = true;  // "to"; otherwise from where the file stands
};
