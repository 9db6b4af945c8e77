// The functions of sockets and host names: hostName, hostAddress and peerAddress of
// an open socket, hostAddressToName, hostNameToAddress and openSockets.
#pragma once

#include "expressions/functions/function.h"

// hostName(): this computer's host name.
class QBHostname final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};

// hostAddress(socket) and peerAddress(socket): the dotted local or peer address of an
// open socket.
class QBHostaddress final : public QBFunction {
 public:
  explicit QBHostaddress(bool peer) : peer_(peer) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param socket_;
  bool peer_ = false;
};

// hostAddressToName(address) and hostNameToAddress(name).
class QBHostlookup final : public QBFunction {
 public:
  explicit QBHostlookup(bool toName) : toName_(toName) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param value_;
  bool toName_ = false;
};

// openSockets(): the names of the sockets still open, one per line.
class QBOpensockets final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};
