/*
 * Copies engine text into std::string by pointer and length, so that tests can compare it with
 * plain literals.
 */
#include "support/values.h"

#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

namespace {

// The length decides where the text ends, so zero bytes inside it are kept; a null pointer gives
// an empty string whatever the length.
std::string bytes(const char* text, uint32_t length) {
  return text != nullptr ? std::string(text, length) : std::string();
}

}  // namespace

std::string text_of(const QBString& text) { return bytes(text.sptr, text.length); }

std::string text_of(const QBElement& element) { return bytes(element.text, element.textLength); }

std::string text_of(const QBExecPoint& ep) { return bytes(ep.text, ep.length); }

std::string error_text(QBError& errors) { return text_of(errors.getText()); }

std::string value_of(QBVariable* variable) {
  if (variable == nullptr) return "<none>";
  QBExecPoint ep;
  variable->fetch(ep, false);
  // Formatting has to come before text_of, which copies the text as it lies.
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return text_of(ep);
}
