/*
 * Runs the commands that group and ungroup controls, place a group on a card and start dragging a
 * control. Each parse method stores unresolved chunks, and each exec method that uses them
 * resolves them to objects and checks their class before it changes anything. Grouping and
 * ungrouping fall back on the selection when the script names nothing, while placing and dragging
 * insist on their operands. The structural work itself is left to the stack, the card and the
 * selection.
 */
#include "commands/editing/grouping.h"

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"

namespace {

// The count of controls is a uint16_t, so this is the largest list it can hold without wrapping.
constexpr uint16_t kMaxGrouped = UINT16_MAX;

}  // namespace

QBParseResult QBGroupCmd::parse(QBScriptPoint& sp) {
  initPoint(sp);
  targets_.parse(sp, false, true);
  return QBParseResult::kOk;
}

QBExecStatus QBGroupCmd::exec(QBExecPoint& ep) {
  if (targets_.empty()) {
    QBselected.group();
    return QBExecStatus::kNormal;
  }
  uint64_t wanted = 0;
  // The list is walked once just to size the array. With 70000 targets the size is cut to 65535.
  for (QBEditTarget* target = targets_.first(); target != nullptr; target = target->next.get()) ++wanted;
  if (wanted > kMaxGrouped) wanted = kMaxGrouped;
  QBOwnedBlock<QBControl*> held(engine_alloc_array<QBControl*>(wanted));
  if (held == nullptr) return QBExecStatus::kError;
  QBControl** controls = held.get();
  uint16_t count = 0;
  // Checks and stores one object. An unresolved target is null, fails the cast and is refused like
  // an object of the wrong type. Controls beyond the limit are still checked but not stored, which
  // keeps the index inside the array.
  auto take = [&](QBObject* object) {
    auto* control = dynamic_cast<QBControl*>(object);
    if (control == nullptr || object->getType() < QB_TYPE_GROUP || object->getType() > QB_TYPE_FIELD) return false;
    if (count < wanted) controls[count++] = control;
    return true;
  };
  for (QBEditTarget* target = targets_.first(); target != nullptr; target = target->next.get()) {
    if (!take(editing_resolve(*target->chunk, ep))) {
      QBexecerrors.addExec(QB_EE_HIDE_NOT_A_CONTROL, line_, column_);
      return QBExecStatus::kError;
    }
  }
  if (count == 0) return QBExecStatus::kNormal;
  // The last control stored decides which stack, and so which current card, receives the group.
  auto* stack = dynamic_cast<QBStack*>(controls[count - 1]->getStack());
  QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
  if (card == nullptr) return QBExecStatus::kNormal;
  // Obtained before the selection is cleared, so that a failure here leaves the selection as it
  // was.
  QBGroup* group = stack->groupToFill();
  if (group == nullptr) return QBExecStatus::kError;
  QBselected.clear(true);
  return stack->fillGroup(group, controls, count, card) ? QBExecStatus::kNormal : QBExecStatus::kError;
}

QBParseResult QBUngroup::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // The group is optional. A chunk that does not parse is no error: the script point goes back,
  // group_ stays null and exec() takes the first selected object.
  QBScriptPoint saved(sp);
  std::unique_ptr<QBChunk> group(new QBChunk(false));
  if (group == nullptr) return QBParseResult::kFailed;
  bool parsed = false;
  {
    QBErrorSuppressor quiet;
    parsed = group->parse(sp, false) != QBParseResult::kFailed;
  }
  if (parsed) {
    group_ = std::move(group);
  } else {
    sp.restore(saved);
  }
  return QBParseResult::kOk;
}

QBExecStatus QBUngroup::exec(QBExecPoint& ep) {
  QBObject* object = group_ != nullptr ? editing_resolve(*group_, ep) : QBselected.getObject(0);
  if (object == nullptr) {
    QBexecerrors.addExec(QB_EE_UNPLACE_GROUP, line_, column_);
    return QBExecStatus::kError;
  }
  auto* group = dynamic_cast<QBGroup*>(object);
  // Casting in two steps gives a null stack when the object is no group or when the group has no
  // stack, and both end in the same error.
  auto* stack = group != nullptr ? dynamic_cast<QBStack*>(group->getStack()) : nullptr;
  if (group == nullptr || stack == nullptr) {
    QBexecerrors.addExec(QB_EE_UNPLACE_NOT_A_GROUP, line_, column_);
    return QBExecStatus::kError;
  }
  stack->ungroup(group);
  return QBExecStatus::kNormal;
}

QBParseResult QBPlace::parse(QBScriptPoint& sp) {
  initPoint(sp);
  group_.reset(new QBChunk(false));
  if (group_ == nullptr || group_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_PLACE_GROUP, sp);
    return QBParseResult::kFailed;
  }
  // The empty body is intended: skip() itself moves on, so several prepositions in a row are
  // passed over, or none at all.
  while (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION) == QBScanResult::kOk) {
  }
  card_.reset(new QBChunk(false));
  if (card_ == nullptr || card_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_PLACE_CARD, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBPlace::exec(QBExecPoint& ep) {
  QBObject* object = editing_resolve(*group_, ep);
  if (object == nullptr) {
    QBexecerrors.addExec(QB_EE_PLACE_GROUP, line_, column_);
    return QBExecStatus::kError;
  }
  auto* group = dynamic_cast<QBGroup*>(object);
  if (group == nullptr) {
    QBexecerrors.addExec(QB_EE_PLACE_NOT_A_GROUP, line_, column_);
    return QBExecStatus::kError;
  }
  QBObject* target = editing_resolve(*card_, ep);
  if (target == nullptr) {
    QBexecerrors.addExec(QB_EE_PLACE_CARD, line_, column_);
    return QBExecStatus::kError;
  }
  auto* card = dynamic_cast<QBCard*>(target);
  if (card == nullptr) {
    QBexecerrors.addExec(QB_EE_PLACE_NOT_A_CARD, line_, column_);
    return QBExecStatus::kError;
  }
  // A group can be placed only on a card of its own stack, and only once per card. Both cases give
  // the same error, and both are tested before the group's flag is touched.
  if (card->getStack() != group->getStack() || card->hasControl(group->getId(), false)) {
    QBexecerrors.addExec(QB_EE_PLACE_ALREADY, line_, column_);
    return QBExecStatus::kError;
  }
  // A placed group is a background.
  group->setFlag(false, QB_GROUP_CARD_GROUP);
  if (card->addControl(group) == nullptr) return QBExecStatus::kError;
  return QBExecStatus::kNormal;
}

QBParseResult QBGrab::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (!targets_.parse(sp, false, false) || targets_.empty()) {
    QBparseerrors.addParse(QB_PE_GRAB_TARGET, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBGrab::exec(QBExecPoint& ep) {
  // Only the first target is used, even if more were listed. parse() refuses an empty list, so
  // first() is not null here.
  QBObject* object = editing_resolve(*targets_.first()->chunk, ep);
  auto* control = dynamic_cast<QBControl*>(object);
  // The type test keeps out objects ranked below the group type. A null object has already failed
  // the cast, so getType() is not reached for it.
  if (control == nullptr || object->getType() < QB_TYPE_GROUP) {
    QBexecerrors.addExec(QB_EE_GRAB_NOT_A_CONTROL, line_, column_);
    return QBExecStatus::kError;
  }
  control->startDrag();
  return QBExecStatus::kNormal;
}

QBParseResult QBDefine::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  // The name must be an identifier that the main table does not know, so a word of the language
  // cannot be used as one.
  if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER ||
      sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_DEFINE_NAME, sp);
    return QBParseResult::kFailed;
  }
  // The return value is ignored because the word may be left out.
  sp.skip(QB_TABLE_MAIN, QB_KT_OF);
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_DEFINE_OBJECT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBDefine::exec(QBExecPoint& ep) {
  (void)ep;
  return QBExecStatus::kNormal;
}
