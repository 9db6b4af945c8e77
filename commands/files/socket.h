// The socket forms of open, close, read and write, and accept: scripts connect to a
// host, listen at a port, and read and write with or without waiting; the socket
// layer (core/engine/socket.h) does the work and tells the script's object.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "core/script/varref.h"

class QBExecPoint;
class QBScriptPoint;

// The socket form of a file command: it is parsed and run by the command's own
// statement and reports its errors at that statement's position.
class QBSocketForm : public QBStatement {
 protected:
  void takePosition(const QBStatement& command) {
    line_ = command.getLine();
    column_ = command.getColumn();
  }
};

// "open" ["datagram"] "socket" ["to"] NAME ["with" ["message"] MESSAGE]; parsed from
// the word after "socket".
class QBOpenSocket : public QBSocketForm {
 public:
  // Errors carry the position of `command`, the open command that holds this form.
  QBOpenSocket(bool datagram, const QBStatement& command) : datagram_(datagram) { takePosition(command); }
  // 1, or 0 after parse error 260 (the name) or 258 (the message).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (the result "socket is already open" or the socket layer's reason
  // when it cannot open), or QBExecStatus::kError after execution error 368 (file access is
  // disabled), 367 (the name) or 366 (the message).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBExpression> message_;
  bool datagram_ = false;
};

// "close" "socket" NAME.
class QBCloseSocket : public QBSocketForm {
 public:
  explicit QBCloseSocket(const QBStatement& command) { takePosition(command); }
  // 1, or 0 after parse error 51 (the name).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (the result "socket is not open" when no socket has the name), or
  // QBExecStatus::kError after execution error 107 (the name).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> name_;
};

// "read" "from" "socket" NAME [("for" COUNT [UNIT]) | ("until" DELIMITER)] ["in" TIME]
// ["with" "message" MESSAGE]; parsed from the name on.
class QBReadSocket : public QBSocketForm {
 public:
  enum Form : uint32_t { kFor = 2, kUntil = 5, kWith = 7 };

  explicit QBReadSocket(const QBStatement& command) { takePosition(command); }

  // Declares "it". 1, or 0 after parse error 307 (the name), 309 (nothing after
  // it), 311 (not for, until or with), 305 (the count or delimiter), 448 (the time)
  // or 306 (the message).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal: a read without a message puts what it read into "it", the result
  // telling why it ended early ("eof", "timeout", ...); with a message the read is
  // queued. QBExecStatus::kError after execution error 367 (the name), 625 (the message),
  // 477 (the count), 475 (the delimiter), 472 or 474 (the time).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBExpression> amount_;  // the count or the delimiter; null: none
  std::unique_ptr<QBExpression> time_;
  std::unique_ptr<QBExpression> message_;
  std::unique_ptr<QBVarRef> it_;
  uint32_t form_ = kWith;
  uint32_t unit_ = 1;  // characters
  QBTimeUnit timeUnit_ = QB_UNIT_TICKS;
};

// "write" DATA "to" "socket" NAME ["with" ["message"] MESSAGE]; parsed from the name
// on, with the data the write command parsed.
class QBWriteSocket : public QBSocketForm {
 public:
  QBWriteSocket(std::unique_ptr<QBExpression> data, const QBStatement& command) : data_(std::move(data)) {
    takePosition(command);
  }
  // 1, or 0 after parse error 454 (the name) or 452 (the message).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (the result "socket is not open", or why a waiting write ended
  // early), or QBExecStatus::kError after execution error 625 (the name, message or data).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> data_;
  std::unique_ptr<QBExpression> name_;
  std::unique_ptr<QBExpression> message_;
};

// "accept" ["datagram" | "datagrams"] ["connections"] ["on"] ["port"] PORT "with"
// ["message"] MESSAGE: listens at the port; each connection or datagram is told to the
// script's object by the message.
class QBAccept : public QBStatement {
 public:
  // 1, or 0 after parse error 4 (the port or the message).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (the result "Error %d on socket" when the port cannot be listened
  // at), or QBExecStatus::kError after execution error 4 (the port or the message).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> port_;
  std::unique_ptr<QBExpression> message_;
  bool datagram_ = false;
};
