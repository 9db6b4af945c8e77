/*
 * Plays a mouse drag into the default stack: a move to the start, a press, moves along a straight
 * line and a release at the end. The position at each step comes from the time elapsed, not from a
 * step count, so slow handlers make the drag coarser instead of longer. The mouse globals are
 * saved for the length of one block, and the stack is reached through a handle that is checked
 * again after each call that may delete it.
 */
#include "commands/events/drag.h"

#include <cmath>

#include "commands/events/userinput.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/control/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

// The display reports the drag's modifiers instead of the keyboard while it lives.
class EventModifiers {
 public:
  // Tied to a scope so that the display goes back to the keyboard however the block is left.
  explicit EventModifiers(QBDisplay* display) : display_(display) {
    if (display_ != nullptr) display_->setEventModifiers(true);
  }
  ~EventModifiers() {
    if (display_ != nullptr) display_->setEventModifiers(false);
  }
  // A copy would switch the reporting off when it died, while the original was still in use.
  EventModifiers(const EventModifiers&) = delete;
  EventModifiers& operator=(const EventModifiers&) = delete;

 private:
  QBDisplay* display_;  // borrowed: the screen
};

int sign(int32_t value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// The coordinate `fraction` of the way from `from` along `delta`, cut toward zero.
int16_t along(int16_t from, int32_t delta, double fraction) {
  // The distance is cut as a magnitude and gets its sign afterwards, so both directions round
  // alike: from 100 with delta -50 and fraction 0.33, 16.5 is cut to 16 and the result is 84.
  const double travelled = std::trunc(fraction * std::abs(delta)) * sign(delta);
  return static_cast<int16_t>(from + static_cast<int32_t>(travelled));
}

}  // namespace

QBParseResult QBDrag::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (input_parse_button(sp, button_, QB_PE_DRAG_BUTTON) == QBParseResult::kFailed) return QBParseResult::kFailed;
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_DRAG_NO_FROM, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, true, start_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_DRAG_START, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_DRAG_NO_TO, sp);
    return QBParseResult::kFailed;
  }
  if (sp.parseExpression(false, true, end_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_DRAG_END, sp);
    return QBParseResult::kFailed;
  }
  return input_parse_modifiers(*this, sp, modifiers_);
}

QBExecStatus QBDrag::exec(QBExecPoint& ep) {
  uint16_t button = 1;
  if (!input_eval_button(button_.get(), ep, button, QB_EE_DRAG_BUTTON, line_, column_)) return QBExecStatus::kError;
  QBExecPoint text;
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
  if (!input_eval_point(*start_, ep, text, x1, y1, QB_EE_DRAG_START, QB_EE_DRAG_START_NOT_A_POINT, line_, column_) ||
      !input_eval_point(*end_, ep, text, x2, y2, QB_EE_DRAG_END, QB_EE_DRAG_END_NOT_A_POINT, line_, column_)) {
    return QBExecStatus::kError;
  }
  // Handlers of the drag, or messages due between its steps, may delete the stack.
  QBObjectHandle target(dynamic_cast<QBStack*>(QBdefaultstack));
  auto alive = [&target]() { return static_cast<QBStack*>(target.get()); };
  // Also reached when there is no default stack at all, which is reported under the same code as
  // an interruption.
  if (alive() == nullptr) {
    QBexecerrors.addExec(QB_EE_DRAG_INTERRUPTED, line_, column_);
    return QBExecStatus::kError;
  }
  bool interrupted = false;
  {
    // The dragged button replaces the whole state instead of joining it, so other buttons held at
    // the time do not count during the drag.
    QBSavedGlobal<uint8_t> buttons(QBbuttonstate, static_cast<uint8_t>(1u << (button - 1)));
    QBSavedGlobal<int16_t> mouse_x(QBmousex, x1);
    QBSavedGlobal<uint8_t> modifiers(QBmodifierstate, modifiers_);
    QBSavedGlobal<int16_t> mouse_y(QBmousey, y1);
    QBSavedGlobal<bool> scripted(QBscriptmouse, true);
    QBscripteddrag = true;
    EventModifiers reported(QBscreen);
    alive()->mouseMove(x1, y1);
    if (alive() != nullptr) alive()->mouseDown(button);
    // Speed 0 means no travel: the pointer jumps to the end in a single move, without waiting.
    if (QBdragspeed == 0) {
      QBmousex = x2;
      QBmousey = y2;
      if (alive() != nullptr) alive()->mouseMove(x2, y2);
    } else {
      if (QBscreen != nullptr) QBscreen->flush();
      const int32_t dx = x2 - x1;
      const int32_t dy = y2 - y1;
      // Length of the line divided by the speed: a drag of 300 across and 400 down is 500 long and
      // at speed 250 lasts 2, in the unit of QBpending.now().
      const double duration = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) / QBdragspeed;
      const double start = QBpending.now();
      const double end = start + duration;
      double now = start;
      int16_t x = x1;
      int16_t y = y1;
      // The position last told to the stack, kept so that steps too short to change it send
      // nothing.
      int16_t sent_x = x1;
      int16_t sent_y = y1;
      // With equal start and end points the loop is never entered, so a duration of 0 is never
      // divided by.
      while ((x != x2 || y != y2) && alive() != nullptr) {
        // A clock that stepped back counts as no time gone.
        double fraction = (now - start) / duration;
        if (!(fraction >= 0)) fraction = 0;
        if (fraction > 1) fraction = 1;
        x = along(x1, dx, fraction);
        y = along(y1, dy, fraction);
        // QBsyncrate counts milliseconds, so 20 waits 0.02 seconds. The wait comes before the
        // move, and a true return ends the drag where it is.
        if (QBpending.wait(QBsyncrate * 0.001, false, true)) {
          interrupted = true;
          break;
        }
        now = QBpending.now();
        // Once the time is up the exact end is taken, since a position cut toward zero could stop
        // short of it; this is also what ends the loop.
        if (now >= end) {
          x = x2;
          y = y2;
        }
        // The stack is checked again because messages handled during the wait may have deleted it.
        if ((x != sent_x || y != sent_y) && alive() != nullptr) {
          sent_x = x;
          sent_y = y;
          // The globals move first, so handlers run by mouseMove read the new position.
          QBmousex = x;
          QBmousey = y;
          alive()->mouseMove(x, y);
        }
      }
    }
    // The button is up before the release is told, as for a click.
    QBbuttonstate = static_cast<uint8_t>(QBbuttonstate & ~(1u << (button - 1)));
    // As long as the stack exists the release is sent, even after an interrupted wait, so that the
    // press does not stay open.
    if (alive() != nullptr) {
      alive()->mouseUp(button);
    } else {
      interrupted = true;
    }
  }
  // Raised after the block, when the saved mouse state is already back.
  if (interrupted) {
    QBexecerrors.addExec(QB_EE_DRAG_INTERRUPTED, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
