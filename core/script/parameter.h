// QBParameter: one actual parameter of a message (a call of a user function or
// command, or a message the engine sends itself). It holds a parsed
// expression or a stored value, and may stand for a variable so that the called
// handler can bind that variable by reference. Parameters form a singly linked list
// owned by the node or message that built it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/script/expression.h"

class QBExecPoint;
class QBScriptPoint;
class QBVariable;

// What a parameter holds.
enum QBParameterKind : uint32_t {
  QB_PARAM_EXPRESSION = 0,  // evaluate the expression
  QB_PARAM_TEXT = 1,
  QB_PARAM_NUMBER = 2,
  QB_PARAM_BOTH = 3,        // text and number
};

class QBParameter : public QBAllocated {
 public:
  QBParameter() = default;
  QBParameter(const QBParameter&) = delete;
  QBParameter& operator=(const QBParameter&) = delete;
  // Frees the buffer; the list's owner deletes the next parameters itself
  // (deleteList).
  ~QBParameter();

  // Deletes `first` and every parameter after it.
  static void deleteList(QBParameter* first);

  // One expression (no item list); 1, or 0 after parse error 264 at the parameter.
  int parse(QBScriptPoint& sp);
  // Puts the value into the exec point; an expression that fails adds execution
  // error 379 at the parameter. 1/0.
  int eval(QBExecPoint& ep);
  // Stores the exec point's value: a text in the exec point's own buffer is copied,
  // any other text is referenced where it lies. False when memory ran out (the
  // parameter then holds the empty text).
  bool setValue(const QBExecPoint& ep);
  // Sets a stored text (referenced) or number, for messages the engine builds.
  void setText(const QBString& text);
  void setNumber(double value) {
    number = value;
    kind = QB_PARAM_NUMBER;
  }
  // The variable the expression stands for, or null.
  QBVariable* getVariable() const { return expression != nullptr ? expression->getVariable() : nullptr; }

  uint16_t line = 0;
  uint16_t column = 0;
  std::unique_ptr<QBExpression> expression;  // the parsed expression, null for a stored value
  QBString text;                       // in buffer, or borrowed from outside storage
  QBParameter* next = nullptr;         // owned by the list's owner: the next parameter
  char* buffer = nullptr;              // owned: storage of a copied text
  uint32_t bufferSize = 0;
  double number = 0.0;
  QBParameterKind kind = QB_PARAM_EXPRESSION;
};

// A parameter list while it is being built: appends in order, and deletes whatever
// it still holds when it goes, so that a parser's error path frees the list.
class QBParameterList {
 public:
  QBParameterList() = default;
  QBParameterList(const QBParameterList&) = delete;
  QBParameterList& operator=(const QBParameterList&) = delete;
  ~QBParameterList() { QBParameter::deleteList(first_); }

  void append(std::unique_ptr<QBParameter> param);
  // Hands the list over (null when empty); the list is empty afterwards.
  QBParameter* release();

 private:
  QBParameter* first_ = nullptr;  // owned until released
  QBParameter* last_ = nullptr;   // borrowed: its last parameter
};
