#include "commands/windows/subwindow.h"

#include <optional>

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/objecthandle.h"
#include "objects/base/popup_menu.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_cursor.h"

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
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kAt) == QBScanResult::kOk &&
      sp.parseExpression(false, true, at_) == QBScanResult::kError) {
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
  // "at" places a popup menu there (a point of the window under the pointer).
  std::optional<QBSavedGlobal<int16_t>> at_x;
  std::optional<QBSavedGlobal<int16_t>> at_y;
  if (at_ != nullptr) {
    int16_t x, y;
    if (at_->eval(ep) == QBEvalStatus::kError || (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) ||
        !util_parse_point(ep.getString(), x, y)) {
      QBexecerrors.addExec(QB_EE_SUBWINDOW_LOCATION, line_, column_);
      return QBExecStatus::kError;
    }
    if (mode_ == QB_MODE_POPUP) {
      QBclickx = x;
      QBclicky = y;
      at_x.emplace(QBmousex, x);
      at_y.emplace(QBmousey, y);
    }
  }
  if (object->getType() == QB_TYPE_BUTTON) {
    // A button's own menu pops up, over the window under the pointer.
    if (mode_ != QB_MODE_POPUP || QBmousestack == nullptr) {
      QBexecerrors.add(QB_EE_SUBWINDOW_NO_STACK, line_, column_, ep.getString());
      return QBExecStatus::kError;
    }
    if (QBpopupmenus != nullptr) QBpopupmenus->popUpButton(object);
    return QBExecStatus::kNormal;
  }
  auto* stack = static_cast<QBStack*>(object);
  // Opened at the default stack's place, or the top stack's while that is not open;
  // a menu at the place of the object it hangs from, which tracks it.
  QBObject* place = QBdefaultstack;
  if ((place == nullptr || !place->isOpen()) && QBtopstack != nullptr) place = QBtopstack;
  QBRectangle reference = place != nullptr ? place->getRect() : stack->getRect();
  const bool menu = mode_ == QB_MODE_PULLDOWN || mode_ == QB_MODE_POPUP || mode_ == QB_MODE_OPTION;
  QBObjectHandle opener(menu ? QBtargetobject : nullptr);
  if (menu) {
    if (QBtargetobject == nullptr || !QBtargetobject->openMenu(stack)) return QBExecStatus::kNormal;
    reference = QBtargetobject->getRect();
    if (QBtargetobject->getType() > QB_TYPE_CARD) {
      if (const QBObject* holder = QBtargetobject->getStack()) {
        reference.x = static_cast<int16_t>(reference.x + holder->getRect().x);
        reference.y = static_cast<int16_t>(reference.y + holder->getRect().y);
      }
    }
  }
  // The watch shows in the script's stack while the window opens.
  if (!menu) {
    auto* own = dynamic_cast<QBObject*>(ep.object);
    util_set_cursor(own != nullptr ? dynamic_cast<QBStack*>(own->getStack()) : nullptr, false);
  }
  QBObject* default_stack = QBdefaultstack;
  // A window other than a top-level one shows at once.
  if (mode_ != QB_MODE_TOPLEVEL) QBlockscreen = 0;
  QBObjectHandle opening(stack);
  const bool opened = stack->openWindow(reference, mode_);
  if (!opened && opener.get() != nullptr) opener.get()->closeMenu(false, true);
  if (QBcursorset) {
    QBcursorset = false;
    if (auto* shown = static_cast<QBStack*>(opening.get())) shown->resetCursor(true);
    if (QBmousestack != nullptr) QBmousestack->resetCursor(true);
  }
  // Only toplevel changes the default stack; a modal stack returns when it closes.
  QBdefaultstack = mode_ == QB_MODE_TOPLEVEL ? stack : default_stack;
  if (mode_ == QB_MODE_TOPLEVEL) QBstaticdefaultstack = stack;
  return QBExecStatus::kNormal;
}
