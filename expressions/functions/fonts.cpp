/*
 * Passes font questions to the screen, which writes its answer into the exec point. The family
 * parameter is first copied into a zero-terminated block of its own, because the same exec point
 * is then cleared or reused for the next parameter. Without a screen the result is the cleared
 * value and no error.
 */
#include "expressions/functions/fonts.h"

#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"

namespace {

using OwnedName = std::unique_ptr<char, void (*)(void*)>;

// The family the parameter names, as a text of its own (the platform wants it ended
// by a zero byte); null when it cannot be evaluated or memory ran out.
OwnedName family_name(QBExpression& param, QBExecPoint& ep) {
  OwnedName none(nullptr, engine_delete);
  if (param.eval(ep) == QBEvalStatus::kError || !operand_text(ep)) return none;
  // The name ends at its first zero byte, if it has one: "Arial", a zero byte and more text give n
  // = 5. A null text counts as empty, and the memcpy below is then skipped.
  const size_t n = strnlen(ep.text != nullptr ? ep.text : "", ep.length);
  OwnedName name(static_cast<char*>(engine_malloc(n + 1)), engine_delete);
  if (name == nullptr) return none;
  if (n != 0) memcpy(name.get(), ep.text, n);
  name.get()[n] = '\0';
  return name;
}

}  // namespace

QBEvalStatus QBFontnames::eval(QBExecPoint& ep) {
  ep.clear();
  if (QBscreen != nullptr) QBscreen->fontNames(ep);
  return QBEvalStatus::kOk;
}

QBParseResult QBFontsizes::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, family_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_FONTSIZES_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBFontsizes::eval(QBExecPoint& ep) {
  OwnedName family = family_name(*family_, ep);
  // Null covers both a failed evaluation and a lack of memory, so both give this one error.
  if (family == nullptr) {
    QBexecerrors.addExec(QB_EE_FONTSIZES_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.clear();
  if (QBscreen != nullptr) QBscreen->fontSizes(family.get(), ep);
  return QBEvalStatus::kOk;
}

QBParseResult QBFontstyles::parse(QBScriptPoint& sp, bool) {
  initPoint(sp);
  if (get2Params(sp, family_, size_) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_FONTSTYLES_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBFontstyles::eval(QBExecPoint& ep) {
  OwnedName family = family_name(*family_, ep);
  if (family == nullptr) {
    QBexecerrors.addExec(QB_EE_FONTSTYLES_NAME, line_, column_);
    return QBEvalStatus::kError;
  }
  // The size is checked although every size of a family has the same styles.
  uint16_t size = 0;
  if (size_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_FONTSTYLES_SIZE, line_, column_);
    return QBEvalStatus::kError;
  }
  // The position and error code go into the call, so no error is added here. The family is a
  // separate block and survives this reuse of ep.
  if (!ep.getUInt16(size, line_, column_, QB_EE_FONTSTYLES_SIZE)) return QBEvalStatus::kError;
  ep.clear();
  if (QBscreen != nullptr) QBscreen->fontStyles(family.get(), ep);
  return QBEvalStatus::kOk;
}
