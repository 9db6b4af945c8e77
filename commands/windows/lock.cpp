/*
 * Turns one lock or unlock statement into a target word and, when run, applies the lock_ flag to
 * the matching global. The screen is a counter, so nested locks need matching unlocks; the other
 * targets are plain flags that a single unlock clears. Parsing stores the word and any visual
 * effect, and execution switches on the word. The last screen unlock runs the effect before the
 * cards are shown and the stacks redrawn.
 */
#include "commands/windows/lock.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/globals.h"
#include "objects/stack/effectrequest.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

// Words of the lock table.
enum : uint16_t {
  kColormap = 1,
  kCursor = 2,
  kErrorDialogs = 3,
  kMenus = 4,
  kMessages = 5,
  kMoves = 6,
  kRecent = 7,
  kScreen = 8,
};

constexpr uint16_t kWith = 7;    // of the repeat table
constexpr uint16_t kVisual = 116;  // the command word

}  // namespace

QBParseResult QBLock::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(lock_ ? QB_PE_LOCK_NOTHING : QB_PE_UNLOCK_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_LOCK, row) != QBScanResult::kOk) {
    QBparseerrors.addParse(lock_ ? QB_PE_LOCK_BAD_WORD : QB_PE_UNLOCK_BAD_WORD, sp);
    return QBParseResult::kFailed;
  }
  // Copied out now because the lookup of a second word below reuses row.
  which_ = static_cast<uint16_t>(row->code);
  // "error dialogs" is one target.
  if (which_ == kErrorDialogs && sp.next(cls) == QBScanResult::kOk &&
      sp.lookup(QB_TABLE_LOCK, row) != QBScanResult::kOk) sp.backup();
  // The tests run left to right, so "with" is consumed only after "unlock screen"; "visual" itself
  // may be left out.
  if (!lock_ && which_ == kScreen && sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
    sp.skip(QB_TABLE_COMMAND, QB_KT_COMMAND, kVisual);
    effect_.reset(new QBVisualEffect);
    if (effect_ == nullptr || effect_->parse(sp) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_UNLOCK_EFFECT, sp);
      return QBParseResult::kFailed;
    }
  }
  return QBParseResult::kOk;
}

QBExecStatus QBLock::exec(QBExecPoint& ep) {
  switch (which_) {
    case kColormap:
      QBlockcolormap = lock_;
      if (QBscreen != nullptr) QBscreen->updateColormapLock();
      break;
    case kCursor:
      QBlockcursor = lock_;
      if (!lock_) {
        if (auto* stack = dynamic_cast<QBStack*>(QBdefaultstack)) stack->resetCursor(false);
      }
      break;
    case kErrorDialogs:
      QBlockerrors = lock_;
      // Locking records the object running the command as the dialog target; unlocking leaves that
      // target as it was.
      if (lock_) QBerrordialogtarget = dynamic_cast<QBObject*>(ep.object);
      break;
    case kMenus:
      QBlockmenus = lock_;
      break;
    case kMessages:
      QBlockmessages = lock_;
      break;
    case kMoves:
      QBlockmoves = lock_;
      break;
    case kRecent:
      QBlockrecent = lock_;
      break;
    case kScreen:
      if (lock_) {
        // Stops at 65535, since one more step would wrap to 0 and read as unlocked.
        if (QBlockscreen != UINT16_MAX) ++QBlockscreen;
      } else {
        unlockScreen(ep);
      }
      break;
    default:
      break;
  }
  return QBExecStatus::kNormal;
}

void QBLock::unlockScreen(QBExecPoint& ep) {
  // With no lock held the count stays at 0 instead of wrapping to 65535, and the display is only
  // exposed.
  if (QBlockscreen == 0) {
    if (QBscreen != nullptr) QBscreen->expose();
    return;
  }
  // From a count of 2 the first unlock leaves 1 and returns, its effect not run; the second
  // reaches 0 and goes on.
  if (--QBlockscreen != 0) return;
  if (effect_ != nullptr && effect_->exec(ep) != QBExecStatus::kNormal) {
    QBexecerrors.addExec(QB_EE_UNLOCK_NOT_LOCKED, line_, column_);
    return;
  }
  if (auto* stack = dynamic_cast<QBStack*>(QBdefaultstack)) {
    stack->showCards(0);
    // The effects play from what the window still shows to the card as it is now.
    if (QBeffectqueue != nullptr) effect_show_change(*stack);
  }
  QBstacks.redrawAll(false);
}
