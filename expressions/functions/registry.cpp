/*
 * Reads, writes and deletes registry entries through the platform's os_ calls. Parsing fills the
 * key, second and type parameters according to call_, and eval turns them into C strings, makes
 * the call and reports. A failing platform call is no script error: eval still returns kOk, and
 * the failure text goes into QBresult, which a success clears. Script errors come from disabled
 * file access, parameters that cannot be used and answers that cannot be stored.
 */
#include "expressions/functions/registry.h"

#include <cstring>
#include <memory>

#include "core/base/bytebuilder.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/base/operands.h"
#include "platform/globals.h"
#include "platform/registry.h"

namespace {

using OwnedText = std::unique_ptr<char, void (*)(void*)>;

// Returns a parameter's text as an owned C string, or null for any failure, leaving the error to
// the caller. The text ends at its first NUL: "ab", NUL, "cd" gives "ab". A copy is needed because
// eval uses the same exec point for the next parameter.
OwnedText param_text(QBExpression& param, QBExecPoint& ep) {
  OwnedText none(nullptr, engine_delete);
  if (param.eval(ep) == QBEvalStatus::kError || !operand_text(ep)) return none;
  const size_t n = strnlen(ep.text != nullptr ? ep.text : "", ep.length);
  OwnedText text(static_cast<char*>(engine_malloc(n + 1)), engine_delete);
  if (text == nullptr) return none;
  if (n != 0) memcpy(text.get(), ep.text, n);
  text.get()[n] = '\0';
  return text;
}

void set_result(const char* text) {
  if (QBresult == nullptr) return;
  if (text == nullptr) {
    QBresult->clear(false);
  } else {
    QBresult->setString(QBString::fromCString(text));
  }
}

}  // namespace

QBParseResult QBRegistryFunction::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  QBParseResult parsed = QBParseResult::kFailed;
  switch (call_) {
    case QBRegistryCall::Query:
      parsed = get1or2Params(sp, key_, second_, the);
      if (parsed == QBParseResult::kFailed) return parseFailed(sp, QB_PE_QUERYREGISTRY_PARAMS);
      return QBParseResult::kOk;
    case QBRegistryCall::Set:
      parsed = get2or3Params(sp, key_, second_, type_);
      if (parsed == QBParseResult::kFailed) return parseFailed(sp, QB_PE_SETREGISTRY_PARAMS);
      return QBParseResult::kOk;
    case QBRegistryCall::Delete:
      parsed = get1Param(sp, key_, the);
      break;
  }
  // deleteRegistry shares the shell's code.
  if (parsed == QBParseResult::kFailed) return parseFailed(sp, QB_PE_SHELL_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBRegistryFunction::eval(QBExecPoint& ep) {
  // Tested before any parameter is evaluated, so a refused call runs none of their code.
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_REGISTRY_NO_FILES, line_, column_);
    return QBEvalStatus::kError;
  }
  const QBExecError code = call_ == QBRegistryCall::Query ? QB_EE_QUERYREGISTRY_PARAM : QB_EE_REGISTRY_PARAM;
  OwnedText type(nullptr, engine_delete);
  // The type is evaluated first, then the key, then the value, which is not the order written in
  // the script. Parameters with side effects depend on this.
  if (type_ != nullptr) {
    type = param_text(*type_, ep);
    if (type == nullptr) {
      QBexecerrors.addExec(code, line_, column_);
      return QBEvalStatus::kError;
    }
  }
  OwnedText key = param_text(*key_, ep);
  // A query's second parameter is never evaluated; it has to stand for a variable, and anything
  // without one is an error before the registry is touched.
  QBVariable* type_variable = call_ == QBRegistryCall::Query && second_ != nullptr ? second_->getVariable() : nullptr;
  if (key == nullptr || (call_ == QBRegistryCall::Query && second_ != nullptr && type_variable == nullptr)) {
    QBexecerrors.addExec(code, line_, column_);
    return QBEvalStatus::kError;
  }
  switch (call_) {
    case QBRegistryCall::Query: {
      QBByteBuilder value;
      QBByteBuilder type_name;
      const char* failure = os_query_registry(key.get(), value, type_name);
      set_result(failure);
      ep.clear();
      if (failure == nullptr && !ep.copyString(value.text(), value.length())) {
        QBexecerrors.addExec(code, line_, column_);
        return QBEvalStatus::kError;
      }
      // This also runs after a failed query and stores whatever type_name then holds.
      if (type_variable != nullptr && !type_variable->setString(QBString(type_name.text(), type_name.length()))) {
        QBexecerrors.addExec(code, line_, column_);
        return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    }
    case QBRegistryCall::Set: {
      if (second_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
        QBexecerrors.addExec(code, line_, column_);
        return QBEvalStatus::kError;
      }
      // The value still lies in ep and goes out with its length, so unlike the key it is not cut
      // at a NUL. The boolean may overwrite ep only after this call.
      const char* failure = os_set_registry(key.get(), ep.text, ep.length, type.get());
      set_result(failure);
      set_boolean_result(ep, failure == nullptr);
      return QBEvalStatus::kOk;
    }
    case QBRegistryCall::Delete: {
      const char* failure = os_delete_registry_key(key.get());
      set_result(failure);
      set_boolean_result(ep, failure == nullptr);
      return QBEvalStatus::kOk;
    }
  }
  return QBEvalStatus::kOk;
}
