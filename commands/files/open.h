// "open": opens a file or a serial device for reading, writing, appending or update,
// starts a child process whose input and output the engine holds, or goes to a stack
// or card ("open stack x" is "go stack x"), or starts a print job ("open printing",
// after the printer dialog "with dialog").
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBOpen : public QBStatement {
 public:
  QBOpen() = default;
  // 1, or 0 after parse error 263 (nothing after open), 260 (the name), 262 or 259
  // (no mode word, or not one after "for") or 261 (a go target that does not parse).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 368 (file access is
  // disabled), 367 (the name) or 1 (memory ran out opening it). Files and processes
  // that cannot be opened set the result ("can't open that file", "process is already
  // open", "not opened"), and printing the printer's ("no default printer" where
  // there is none, "Cancel").
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBStatement> go_;  // the go statement of a target that is no stream word
  std::unique_ptr<QBStatement> socket_;  // the socket form (commands/socket.h)
  uint32_t kind_ = 0;
  uint32_t mode_ = 5;  // update
  bool text_ = true;
  bool dialog_ = false;  // "open printing with dialog": the printer dialog first
};
