// "lock" and "unlock": the colormap, the cursor, error dialogs, the menus, messages,
// moves, recent cards and the screen. The screen lock counts: as many unlocks as
// locks before the cards redraw, with an optional visual effect at the last one.
#pragma once

#include <cstdint>
#include <memory>

#include "commands/navigation/navigation.h"
#include "core/script/statement.h"

class QBExecPoint;
class QBScriptPoint;

class QBLock : public QBStatement {
 public:
  explicit QBLock(bool lock) : lock_(lock) {}
  // 1, or 0 after parse error 221 or 434 (nothing follows), 222 or 435 (a word that
  // is no lock) or 433 (the visual effect of unlock screen).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Always goes on; a visual effect that fails adds execution error 610 and the
  // screen is not redrawn.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  void unlockScreen(QBExecPoint& ep);

  std::unique_ptr<QBVisualEffect> effect_;  // unlock screen "with visual ..."
  uint16_t which_ = 0;
  bool lock_;
};
