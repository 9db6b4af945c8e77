// A card in a stack (with an owner, so that messages travel on) whose script a test
// sets and calls: handler bodies run as function f of the card, with QBresult set to a
// variable of the test's for as long as the card script lives.
#pragma once

#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/messagetarget.h"
#include "core/values/variable.h"
#include "support/expression_eval.h"
#include "support/test_object.h"
#include "support/values.h"

class QBCardScript {
 public:
  // How a failed call shows the error lists: each line whole, its codes only, or each
  // line whole after the message status.
  enum ErrorForm { kErrorText, kErrorCodes, kStatusText };

  explicit QBCardScript(ErrorForm form = kErrorText) : form_(form) { QBresult = &result; }
  ~QBCardScript() { QBresult = nullptr; }
  QBCardScript(const QBCardScript&) = delete;
  QBCardScript& operator=(const QBCardScript&) = delete;

  // Clears the error lists, makes `script` the card's script and calls its function
  // f: the message status.
  QBMessageStatus run(const std::string& script) {
    QBparseerrors.clear();
    QBexecerrors.clear();
    script_ = script;
    card.setScript(script_.c_str());
    result.clear(true);
    return card.handleMessage(QB_HANDLER_FUNCTION, QBString::fromCString("f"), nullptr, false, false);
  }

  // `body` as function f, beside `handlers`: the value f returns, or
  // "<error parse-errors|exec-errors>" ("<error status parse-errors|exec-errors>").
  std::string call(const std::string& body, const std::string& handlers = "") {
    return callScript("function f\n" + body + "end f\n" + handlers);
  }

  // As call, with the whole script given.
  std::string callScript(const std::string& script) {
    const QBMessageStatus status = run(script);
    if (status == QBMessageStatus::kHandled) return value_of(&result);
    const std::string shown = form_ == kStatusText ? std::to_string(static_cast<int>(status)) + " " : "";
    return "<error " + shown + errors(QBparseerrors) + "|" + errors(QBexecerrors) + ">";
  }

  QBVariable result{QBString::fromCString("result")};
  QBTestObject root{QB_TYPE_CONTROL, "control", nullptr, 100, "root"};
  QBTestObject stack{QB_TYPE_STACK, "stack", &root, 1, "s"};
  QBTestObject card{QB_TYPE_CARD, "card", &stack, 2, "c"};

 private:
  std::string errors(QBError& list) const { return form_ == kErrorCodes ? error_codes(list) : error_text(list); }

  ErrorForm form_;
  std::string script_;  // the card's script refers to it
};
