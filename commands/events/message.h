// "send" and "call": a message to an object now or, with "in", later through the
// pending-message queue; "send ... to program" (not supported on this platform).
// "cancel": removes a message queued by "send ... in".
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/memory.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "core/script/statement.h"
#include "core/values/scratchpoint.h"
#include "expressions/chunks/chunk.h"

class QBConcatenation;
class QBExecPoint;
class QBObject;
class QBParameter;
class QBScriptPoint;

class QBMessage : public QBStatement {
 public:
  // changeDefault: "send" makes the target's stack the default stack and the target
  // the target while the message runs; "call" leaves both.
  explicit QBMessage(bool changeDefault) : change_default_(changeDefault) {}
  // 1, or 0 after parse error 368 (the message), 369 (the event), 370 (the target or
  // program) or 391 (the time).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal (also when the receiving handler passed the message), or
  // QBExecStatus::kError after execution error 528 (the message or event, or a handler
  // failed), 529 (the time), 530 (the program), 531 (the target), 532 (file access
  // is disabled) or 572 (nobody handled the message and it is no command that runs).
  QBExecStatus exec(QBExecPoint& ep) override;

  // Cuts the parameter text of a message ("1,"a,b",x") at the commas outside double
  // quotes; each piece is evaluated as an expression in ep's handler, or kept as its
  // own text when it is no expression there. The parameters of `spare` (taken over)
  // are used again before new ones are made; `scratch` holds each piece's value.
  // Null with ok false when memory ran out.
  static QBParameter* makeParameters(QBExecPoint& ep, const QBString& text, bool& ok,
                                     QBParameter* spare, QBScratchPoint& scratch);

 private:
  // The clauses after the program: "with" reply or an event, "without" reply or waiting.
  QBParseResult parseProgramClauses(QBScriptPoint& sp);
  QBExecStatus execProgram(QBExecPoint& ep);
  using ParameterHolder = std::unique_ptr<QBParameter, void (*)(QBParameter*)>;
  // The message made as a text and cut, then queued or delivered; for a word join,
  // what its operand gives, or `known` when it was read already as that number alone.
  QBExecStatus sendText(QBExecPoint& ep, QBObject& target, double delay, const double* known);
  // Sends the message to the target now. `whole`: the message text, or null for a
  // word join's name and its one parameter, whose text is made only when nobody
  // takes the message.
  QBExecStatus deliver(QBObject& target, const QBString& name, ParameterHolder& held, const QBString* whole);
  // The message name as this node's own copy, so that the receivers' lookup can keep
  // what it found for the next send of the same name; the name itself when it is the
  // cache's name already (a word join's), while a send of this node is going on (the
  // copy is in use) or when memory ran out.
  QBString keptName(const QBString& name);
  // A message that goes out at once and is a written word joined to one operand
  // ("name" && x, "name " & x) has that word for its name: the join is kept in
  // word_join_ and the name in the cache.
  void findWordJoin();
  // What making a word join's one parameter gave.
  enum class WordParameter : uint8_t {
    kMade,      // the parameter is in `params`
    kNotPlain,  // the value is not written as plain digits: nothing done
    kFailed,    // memory ran out
  };
  // The word join's one parameter, when the operand's value reads as plain digits as
  // the message text would hold them. numberParameter takes a number alone, written
  // in the number format of `format`.
  WordParameter wordParameter(QBExecPoint& value, QBParameter*& params);
  WordParameter numberParameter(const QBExecPoint& format, double number, QBParameter*& params);
  WordParameter digitsParameter(const QBString& digits, double number, QBParameter*& params);
  // The message text a word join makes with its one parameter, as a block of its own.
  char* wordText(const QBParameter& param) const;

  struct EngineFree {
    void operator()(char* block) const { engine_delete(block); }
  };

  std::unique_ptr<QBExpression> message_;
  const QBConcatenation* word_join_ = nullptr;  // borrowed from message_: a word join, else null
  QBString written_;                            // a word join's left text, borrowed from the script
  bool word_spaced_ = false;                    // a word join puts a space after written_
  std::unique_ptr<QBExpression> event_;   // program form: the 8-character event
  std::unique_ptr<QBChunk> target_;       // null: the object running the handler
  std::unique_ptr<QBExpression> time_;    // "in": the delay, null for none
  std::unique_ptr<QBExpression> program_;  // program form: the program, else null
  // The parameters of the last send that went out at once, kept with their buffers
  // for the next; null while a send holds them (a send inside it makes its own).
  ParameterHolder spare_{nullptr, QBParameter::deleteList};
  QBScratchPoint text_;   // the message text of a send
  QBScratchPoint piece_;  // the value of one parameter piece, or of a word join's operand
  std::unique_ptr<char, EngineFree> name_;  // owned: the name of the last send that went out
  uint32_t name_size_ = 0;                  // the size of name_'s block
  QBHandlerCache cache_{QBString(), QB_HANDLER_MESSAGE};  // what the last send found, for name_
  bool sending_ = false;                    // a send of this node holds name_
  QBTimeUnit unit_ = QB_UNIT_TICKS;
  bool reply_ = true;  // program form: wait for a reply ("without reply" clears it)
  bool change_default_;
};

class QBCancel : public QBStatement {
 public:
  QBCancel() = default;
  // 1, or 0 after parse error 30 (the id).
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal; an id of no queued message (or 0) removes nothing. QBExecStatus::kError
  // after execution error 58 (the id is no number).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBExpression> id_;
};
