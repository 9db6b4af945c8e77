#include "commands/windows/subwindow.h"

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kAt = 3;  // the preposition
constexpr char kCantFind[] = "can't find stack";

}  // namespace

QBParseResult QBSubwindow::parse(QBScriptPoint& sp) {
  initPoint(sp);
  target_.reset(new QBChunk(false));
  if (target_ == nullptr || target_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_SUBWINDOW_STACK, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) == QB_SCAN_OK && sp.parseExpression(false, true, at_) == 0) {
    QBparseerrors.addParse(QB_PE_SUBWINDOW_STACK, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBSubwindow::exec(QBExecPoint& ep) {
  editing_set_result(nullptr);
  QBObject* object = editing_resolve(*target_, ep);
  auto* me = dynamic_cast<QBObject*>(ep.object);
  if (object == nullptr || (object->getType() != QB_TYPE_STACK && object->getType() != QB_TYPE_BUTTON)) {
    // A text that names a stack.
    if (target_->eval(ep) == QBEvalStatus::kError || (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) {
      QBexecerrors.addExec(QB_EE_SUBWINDOW_LOCATION, line_, column_);
      return QBExecStatus::kError;
    }
    auto* from = dynamic_cast<QBStack*>(me != nullptr ? me->getStack() : QBdefaultstack);
    if (from == nullptr) from = dynamic_cast<QBStack*>(QBdefaultstack);
    object = from != nullptr ? from->findStackByName(ep.getString()) : nullptr;
    if (object == nullptr) {
      editing_set_result(kCantFind);
      return QBExecStatus::kNormal;
    }
  }
  if (object->getType() == QB_TYPE_BUTTON) {
    // A button's menu pops up only over a stack window; the menus of buttons are not
    // opened by this command yet.
    QBexecerrors.add(QB_EE_SUBWINDOW_NO_STACK, line_, column_, ep.getString());
    return QBExecStatus::kError;
  }
  auto* stack = static_cast<QBStack*>(object);
  if (at_ != nullptr) {
    int16_t x, y;
    if (at_->eval(ep) == QBEvalStatus::kError || (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) ||
        !util_parse_point(ep.getString(), x, y)) {
      QBexecerrors.addExec(QB_EE_SUBWINDOW_LOCATION, line_, column_);
      return QBExecStatus::kError;
    }
  }
  // Opened at the default stack's place, or the top stack's while that is not open.
  QBObject* place = QBdefaultstack;
  if ((place == nullptr || !place->isOpen()) && QBtopstack != nullptr) place = QBtopstack;
  const QBRectangle reference = place != nullptr ? place->getRect() : stack->getRect();
  QBObject* default_stack = QBdefaultstack;
  // A window other than a top-level one shows at once.
  if (mode_ != QB_MODE_TOPLEVEL) QBlockscreen = 0;
  stack->openWindow(reference, mode_);
  // Only toplevel changes the default stack; a modal stack returns when it closes.
  QBdefaultstack = mode_ == QB_MODE_TOPLEVEL ? stack : default_stack;
  if (mode_ == QB_MODE_TOPLEVEL) QBstaticdefaultstack = stack;
  return QBExecStatus::kNormal;
}
