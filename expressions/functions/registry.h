// The registry functions: queryRegistry(key [, typeVariable]), setRegistry(key,
// value [, type]) and deleteRegistry(key), refused while file access is disabled.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

enum class QBRegistryCall : uint8_t { Query, Set, Delete };

class QBRegistryFunction final : public QBFunction {
 public:
  explicit QBRegistryFunction(QBRegistryCall call) : call_(call) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param key_;
  Param second_;  // the type variable (query) or the value (set)
  Param type_;    // set: the type name, or null
  QBRegistryCall call_;
};
