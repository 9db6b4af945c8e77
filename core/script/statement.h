// QBStatement: the base of every statement node of a handler (the commands, the
// control structures, the declarations and user command calls), the statuses an exec
// returns, and the parse helpers that many commands share. Statements of one list are
// linked through their next fields; the list belongs to the handler or compound
// statement that parsed it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"
#include "core/script/handler.h"
#include "core/script/keywords.h"
#include "core/script/messagetarget.h"
#include "core/base/memory.h"
#include "core/base/nodememory.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBParameter;
class QBScriptPoint;
class QBVarRef;
class QBVariable;

// What a statement's exec returns.
enum class QBExecStatus : int {
  kError = 0,         // an execution error was added; enclosing statements stop
  kNormal = 1,        // go on with the next statement
  kNextRepeat = 2,    // skip to the next pass of the innermost repeat
  kExitRepeat = 3,    // leave the innermost repeat
  kExitHandler = 4,   // the handler ends normally
  kExitSwitch = 5,    // leave the innermost switch ("break")
  kExitAll = 6,       // "exit to top": works through QBabortall, never returned
  kPass = 7,          // the handler ends and the message goes on
  kPassAll = 8,       // pass to a target: travels unchanged through callers
};

// A handler's ending as the status of the message it ran for: an error, a pass, a pass
// to a target (which travels on to the callers as itself), or handled.
inline QBMessageStatus qb_message_status(QBExecStatus status) {
  switch (status) {
    case QBExecStatus::kError: return QBMessageStatus::kError;
    case QBExecStatus::kPass: return QBMessageStatus::kPassed;
    case QBExecStatus::kPassAll: return QBMessageStatus::kPassAll;
    default: return QBMessageStatus::kHandled;
  }
}

// Units of an optional delay clause ("in 2 seconds"): the function ids of the words.
enum QBTimeUnit : uint16_t {
  QB_UNIT_MILLISECONDS = 112,
  QB_UNIT_SECONDS = 164,
  QB_UNIT_TICKS = 205,
};

// Modifier-key bits of parseModifiers.
enum QBModifierBit : uint8_t {
  QB_MODIFIER_SHIFT = 1,
  QB_MODIFIER_CONTROL = 2,
  QB_MODIFIER_OPTION = 4,
};

class QBStatement : public QBNodeAllocated {
 public:
  QBStatement() = default;
  QBStatement(const QBStatement&) = delete;
  QBStatement& operator=(const QBStatement&) = delete;
  virtual ~QBStatement() = default;

  // Records the position; 1.
  virtual QBParseResult parse(QBScriptPoint& sp);
  // A statement without a class of its own: writes the internal-error line, fails.
  virtual QBExecStatus exec(QBExecPoint& ep);

  // The position of the token before the scanner's current one.
  void initPoint(const QBScriptPoint& sp);
  // Deletes `first` and every statement after it.
  static void deleteStatements(QBStatement* first);

  // Where the scan of a comma-separated list stands after one of its items.
  enum class ListStep { kMore, kEnd, kError };
  // Scans what follows an item of a list: the end of the line, or an "else" (left
  // for the "if"), ends the list; a comma announces the next item. A failed scan adds
  // `scan_error`, any other token `word_error`.
  static ListStep nextListItem(QBScriptPoint& sp, QBParseError scan_error, QBParseError word_error);
  // The current token is "else" of the command table.
  static bool tokenIsElse(const QBScriptPoint& sp);

  // A comma-separated list of parameters, appended to `list`.
  QBParseResult parseParameters(QBScriptPoint& sp, QBParameter*& list);
  // Modifier-key names joined by commas, or-ed into `mask`.
  QBParseResult parseModifiers(QBScriptPoint& sp, uint8_t& mask);
  // An optional "in <expression> [unit]"; `delay` stays null when absent.
  QBParseResult parseInTime(QBScriptPoint& sp, std::unique_ptr<QBExpression>& delay, QBTimeUnit& unit);
  // An optional unit word: milliseconds, seconds (also "second"), else ticks (the
  // words "tick" and "ticks" are taken when they are there).
  static void parseTimeUnit(QBScriptPoint& sp, QBTimeUnit& unit);
  // A reference to "it" of the handler being parsed (of the script when no handler is
  // parsed), declared with an empty value when missing; null when memory ran out or
  // there is no scope.
  static void itVariable(QBScriptPoint& sp, std::unique_ptr<QBVarRef>& it);

  // The statement that the scanner's current word begins: a command word (`row`, a
  // command-table row of that type) through the statement factory, any other word a
  // user command call. The new statement has parsed itself; null when its parse failed
  // or memory ran out (the caller adds its own parse error).
  static std::unique_ptr<QBStatement> parseStatement(QBScriptPoint& sp, const QBKeyword* row);
  // A variable name of a control structure (the loop or catch variable): looked up in
  // the scanner's handler, or its script, and declared there with an empty value when
  // missing. False when there is no scope or the declaration failed.
  static bool findVariable(QBScriptPoint& sp, const QBString& name, QBVarLocation& found);
  // The variable a location stands for now (a slot of the running call is looked up
  // at each use, so that a recursive call sees its own); null outside a call.
  static QBVariable* resolveVariable(const QBVarLocation& location) {
    if (location.variable != nullptr) return location.variable;
    if (location.handler == nullptr) return nullptr;
    return location.handler->getSlot(location.index, location.parameter);
  }

  uint32_t getLine() const { return line_; }
  uint32_t getColumn() const { return column_; }
  QBStatement* getNext() const { return next_; }
  void setNext(QBStatement* next) { next_ = next; }

 protected:
  uint32_t line_ = 0;
  uint32_t column_ = 0;

 private:
  QBStatement* next_ = nullptr;  // owned by the owner of the enclosing list
};

// Appends statements to a list in constant time; the statements it still holds go
// with it, so that a parser's error path frees what it had built.
class QBStatementList {
 public:
  QBStatementList() = default;
  QBStatementList(const QBStatementList&) = delete;
  QBStatementList& operator=(const QBStatementList&) = delete;
  ~QBStatementList() { QBStatement::deleteStatements(first_); }

  void append(std::unique_ptr<QBStatement> statement);
  // Takes the first statement off the list.
  std::unique_ptr<QBStatement> takeFirst();
  // Hands the whole list over (null when empty); the list is empty afterwards.
  QBStatement* release();
  QBStatement* first() const { return first_; }
  bool empty() const { return first_ == nullptr; }

 private:
  QBStatement* first_ = nullptr;  // owned: the list
  QBStatement* last_ = nullptr;   // borrowed: its last statement
};

// A finished statement list, owned: its first statement, the rest linked from it.
// A compound statement keeps its lists so once parsed, without the end a list keeps
// for appending.
class QBStatementChain {
 public:
  QBStatementChain() = default;
  QBStatementChain(const QBStatementChain&) = delete;
  QBStatementChain& operator=(const QBStatementChain&) = delete;
  ~QBStatementChain() { QBStatement::deleteStatements(first_); }

  // Takes over the statements of `list`, which is empty afterwards.
  void take(QBStatementList& list) {
    QBStatement::deleteStatements(first_);
    first_ = list.release();
  }
  QBStatement* first() const { return first_; }

 private:
  QBStatement* first_ = nullptr;  // owned: the chain
};
