// QBCommandCall: a statement whose word is no command keyword. It is sent as a
// message along the message path, so that user-defined commands run like built-in
// ones; its parameters may stand for variables, which the handler binds by reference.
#pragma once

#include "core/base/qbstring.h"
#include "core/script/handlerlist.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBParameter;
class QBScriptPoint;

class QBCommandCall : public QBStatement {
 public:
  // The name is referenced, not copied: it lies in the script text.
  explicit QBCommandCall(const QBString& name) : name_(name), cache_(name_, QB_HANDLER_MESSAGE) {}
  ~QBCommandCall() override;
  // The parameters up to the line end; kOk, or kFailed after parse error 394.
  QBParseResult parse(QBScriptPoint& sp) override;
  // Sends the command along the message path from ep's object: kNormal when a
  // handler took it (a pass counts), the status of a handler that ended its caller's
  // statement list otherwise; kError after execution error 239, 571 (a parameter
  // failed) or 572 (no handler took it, or it failed).
  QBExecStatus exec(QBExecPoint& ep) override;

  const QBString& getName() const { return name_; }
  QBParameter* getParameters() const { return parameters_; }

 private:
  QBString name_;                      // borrowed from the script text
  QBParameter* parameters_ = nullptr;  // owned list
  QBHandlerCache cache_;               // the handler the last call found
};
