// QBHandlerCall: the expression node of a call of a user function handler by name
// ('myFunc(1, x)', or a word after "the" that is no property). Its parameters are
// evaluated before the call, except those that stand for a variable, which the
// called handler binds itself; the call then travels the message path from the
// object whose script holds it, and yields the handler's result.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/script/expression.h"
#include "core/script/handlerlist.h"
#include "core/script/messagetarget.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBMessageTarget;
class QBParameter;
class QBScriptPoint;

class QBHandlerCall : public QBExpression {
 public:
  // The name is referenced, not copied: it lies in the script text.
  explicit QBHandlerCall(const QBString& name) : name_(name), cache_(name_, QB_HANDLER_FUNCTION) {}
  ~QBHandlerCall() override;

  // The parameter list in parentheses; the flag is not used. kOk, or kFailed after
  // parse error 142.
  QBParseResult parse(QBScriptPoint& sp, bool the) override;

  // Runs the function along the message path and leaves its result in ep; kOk, or
  // kError after an execution error (239 interrupt, 219 a parameter failed, 218 no handler
  // returned a value).
  QBEvalStatus eval(QBExecPoint& ep) override;

  // Every parameter that does not stand for a variable is evaluated into ep and
  // keeps its value; the variables are left for the handler to bind. Null, or the
  // first parameter that failed (the caller adds its own error).
  static QBParameter* evalParameters(QBParameter* list, QBExecPoint& ep);
  // After a failed parameter: while the debugger takes the failure (error `code` at
  // line and column) it and the rest are evaluated again. True once all evaluated.
  static bool retryParameters(QBParameter* failed, QBExecPoint& ep, QBExecError code, uint32_t line, uint32_t column);
  // The call itself, which the receiver's callFunction makes: the arguments
  // evaluated, then `journey` (the receiver's way with the name, the parameters and
  // the node's cache, answering the message status), then the handler's value in ep.
  // Defined in core/script/functioncall.h.
  template <class Journey>
  QBEvalStatus callWith(QBExecPoint& ep, Journey&& journey);

  // The journey of a user call of `kind` (message or function) made from ep: the
  // front scripts first, then, unless one of them took it, the receiver and the path
  // beyond it. ep is the current call point and the dynamic path is noted while the
  // call runs; the receivers look in the calling node's cache first (QBcallcache).
  // The message status; kNotHandled without a receiver.
  static QBMessageStatus send(QBExecPoint& ep, QBMessageTarget* receiver, uint16_t kind, const QBString& name,
                  QBParameter* params, QBHandlerCache* cache = nullptr);

  QBMessageTarget* getObject() const { return object_; }
  const QBString& getName() const { return name_; }
  QBParameter* getParameters() const { return parameters_; }

 private:
  QBMessageTarget* object_ = nullptr;         // borrowed: the object whose script holds the call
  QBString name_;                      // borrowed from the script text
  QBParameter* parameters_ = nullptr;  // owned list
  QBHandlerCache cache_;               // the handler the last call found
};

// Sets a global for the length of a call and puts the old value back on every way
// out (the current call point, the dynamic path and the like).
template <class T>
class QBSavedGlobal {
 public:
  QBSavedGlobal(T& global, T value) : global_(global), saved_(global) { global_ = value; }
  ~QBSavedGlobal() { global_ = saved_; }
  QBSavedGlobal(const QBSavedGlobal&) = delete;
  QBSavedGlobal& operator=(const QBSavedGlobal&) = delete;

 private:
  T& global_;
  T saved_;
};
