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
  QBParseResult parse(QBScriptPoint& sp);
  // Puts the value into the exec point; an expression that fails adds execution
  // error 379 at the parameter. 1/0.
  QBEvalStatus eval(QBExecPoint& ep);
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

  uint32_t line = 0;
  uint32_t column = 0;
  std::unique_ptr<QBExpression> expression;  // the parsed expression, null for a stored value
  QBString text;                       // in buffer, or borrowed from outside storage
  QBParameter* next = nullptr;         // owned by the list's owner: the next parameter
  char* buffer = nullptr;              // owned: storage of a copied text
  uint32_t bufferSize = 0;
  double number = 0.0;
  QBParameterKind kind = QB_PARAM_EXPRESSION;
  // The expression names a variable, which the called handler binds itself.
  bool variableRef = false;
  // Of a list's first parameter: the calls of the node that owns the list in
  // progress, and whether the one that stored the list's values may read them again
  // (wanted, non-zero). wanted holds from their evaluation until a handler that never
  // passes has bound them, and while no call runs; a call of the same node made while
  // it is clear sets nothing aside. Two words, so that a call saves and puts back
  // both in one move.
  struct Calls {
    uint32_t running = 0;
    uint32_t wanted = 1;
  };
  Calls calls;
};

// A call in progress of a node that owns a parameter list (a handler call, a
// command call). The values stored in the list belong to the call that evaluated
// them until it returns: the handler binds them, and passes them on when it passes.
// A call of the same node made meanwhile (inside its own arguments, or in the body
// of the handler it runs) sets them aside on the machine stack and puts them back
// as it returns, so that every call keeps its own; the first call sets nothing aside,
// nor does a call made once a handler that never passes has bound them.
class QBCallArguments {
 public:
  explicit QBCallArguments(QBParameter* list)
      : list_(list), outer_(list != nullptr ? list->calls : QBParameter::Calls()) {
    if (list_ == nullptr) return;
    if (outer_.running != 0 && outer_.wanted != 0) [[unlikely]] setAside();
    list_->calls = {outer_.running + 1, 1};
  }
  // The first call leaves the list wanted for the next first call, as it found it.
  ~QBCallArguments() {
    if (list_ == nullptr) return;
    if (kept_ != nullptr) [[unlikely]] putBack();
    list_->calls = outer_;
  }
  QBCallArguments(const QBCallArguments&) = delete;
  QBCallArguments& operator=(const QBCallArguments&) = delete;

  // False when memory ran out for what had to be set aside (nothing was).
  bool ready() const { return ready_; }

 private:
  // What a parameter holds for one call. The buffer is set aside only when the
  // text lies in it; otherwise the inner call may reuse it.
  struct Kept {
    const char* text;
    uint32_t length;
    uint32_t bufferSize;
    char* buffer;
    double number;
    QBParameterKind kind;
  };
  // Calls of up to this many parameters set theirs aside without an allocation.
  static constexpr uint32_t kOnStack = 6;

  static void keep(Kept& k, QBParameter& p) {
    k.text = p.text.sptr;
    k.length = p.text.length;
    k.number = p.number;
    k.kind = p.kind;
    k.buffer = nullptr;
    if (p.buffer != nullptr && p.text.sptr == p.buffer) {
      k.buffer = p.buffer;
      k.bufferSize = p.bufferSize;
      p.buffer = nullptr;
      p.bufferSize = 0;
    }
  }
  inline void setAside();
  inline void putBack();
  [[gnu::noinline]] bool moveToBlock(QBParameter* rest);

  QBParameter* list_;     // borrowed from the node
  Kept* kept_ = nullptr;  // onStack_ or an owned block: the outer call's values, in list order
  QBParameter::Calls outer_;  // the list's calls as this one found them
  bool ready_ = true;
  Kept onStack_[kOnStack];
};

void QBCallArguments::setAside() {
  Kept* kept = onStack_;
  uint32_t n = 0;
  for (QBParameter* p = list_; p != nullptr; p = p->next, ++n) {
    if (n == kOnStack) [[unlikely]] {
      ready_ = moveToBlock(p);
      return;
    }
    keep(kept[n], *p);
  }
  kept_ = kept;
}

void QBCallArguments::putBack() {
  const Kept* k = kept_;
  for (QBParameter* p = list_; p != nullptr; p = p->next, ++k) {
    if (k->buffer != nullptr) [[unlikely]] {
      engine_delete(p->buffer);
      p->buffer = k->buffer;
      p->bufferSize = k->bufferSize;
    }
    p->text = QBString(k->text, k->length);
    p->number = k->number;
    p->kind = k->kind;
  }
  if (kept_ != onStack_) [[unlikely]] engine_delete(kept_);
}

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
