#include "support/values.h"

#include "core/values/execpoint.h"
#include "core/values/variable.h"

std::string text_of(const QBString& text) {
  return std::string(text.sptr != nullptr ? text.sptr : "", text.length);
}

std::string value_of(QBVariable* variable) {
  if (variable == nullptr) return "<none>";
  QBExecPoint ep;
  variable->fetch(ep, false);
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return std::string(ep.text != nullptr ? ep.text : "", ep.length);
}
