// A container that a command reads and then writes whole ("replace"): a variable, or
// any chunk or object text that put writes into (a line of a variable, a field).
#pragma once

#include <memory>

class QBChunk;
class QBExecPoint;
class QBScriptPoint;
class QBVarRef;

class QBContainer {
 public:
  QBContainer();
  QBContainer(const QBContainer&) = delete;
  QBContainer& operator=(const QBContainer&) = delete;
  ~QBContainer();

  // False when it does not parse (the command adds its own parse error).
  bool parse(QBScriptPoint& sp);
  // The container's value into ep; false after an execution error.
  bool read(QBExecPoint& ep);
  // Puts the value into the container in place of what it held; false after an
  // execution error.
  bool write(QBExecPoint& value);

 private:
  std::unique_ptr<QBVarRef> variable_;  // a whole variable
  std::unique_ptr<QBChunk> chunk_;       // any other container
};
