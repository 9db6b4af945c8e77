/*
 * Answers script questions about the pointer, the clicks, the buttons and the keys from two
 * sources: engine globals that hold the last known state, and the display object QBscreen, asked
 * at the time of the call. The answer is left in the exec point. QBscreen, QBmousestack,
 * QBdefaultstack and QBmouseovercontrol may be null, and the functions then fall back to "up",
 * false, black, an empty text or unshifted coordinates. The pointer's position is worked out in
 * two layers: on the screen first, then relative to the default stack.
 */
#include "expressions/functions/pointer.h"

#include <cmath>
#include <cstdio>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/graphics/imagebuffer.h"
#include "core/values/execpoint.h"
#include "core/values/textutil.h"
#include "expressions/base/operands.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

// The pointer on the screen: as the display reports it, which starts from where the
// engine last saw it (in the window of the stack under it, or on the screen).
void screen_pointer(int32_t& x, int32_t& y) {
  // With a stack under the pointer the stored position is relative to its corner, so the corner is
  // added: 10 in a stack at x 200 gives 210. Without a display this sum is the answer.
  int16_t sx = QBmousex;
  int16_t sy = QBmousey;
  if (QBmousestack != nullptr) {
    sx = static_cast<int16_t>(sx + QBmousestack->getRect().x);
    sy = static_cast<int16_t>(sy + QBmousestack->getRect().y);
  }
  if (QBscreen != nullptr) QBscreen->queryMouse(sx, sy);
  x = sx;
  y = sy;
}

// The pointer in the default stack's window, whichever window it is over.
void window_pointer(int32_t& x, int32_t& y) {
  // Both outputs are assigned here, whatever the caller had in them. A point left of or above the
  // default stack comes out negative: screen x 150 with the stack at 200 gives -50.
  screen_pointer(x, y);
  if (QBdefaultstack != nullptr) {
    x -= QBdefaultstack->getRect().x;
    y -= QBdefaultstack->getRect().y;
  }
}

bool set_point(QBExecPoint& ep, int32_t x, int32_t y) {
  char text[32];
  // Two 32-bit integers of at most 11 characters and a comma need 23, so the buffer cannot
  // overflow.
  const int n = snprintf(text, sizeof text, "%d,%d", static_cast<int>(x), static_cast<int>(y));
  return ep.copyString(text, static_cast<uint32_t>(n));
}

// An 8-bit channel of a pixel word.
uint32_t channel(uint32_t pixel, uint16_t shift, uint16_t bits) {
  // Widths of 0 or above 16 give 0. Wide channels drop their low bits and narrow ones are shifted
  // up with zeros below: 10-bit 1023 gives 255, 5-bit 31 gives 248.
  if (bits == 0 || bits > 16) return 0;
  const uint32_t value = (pixel >> shift) & ((1u << bits) - 1);
  return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

}  // namespace

QBParseResult QBMouse::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  // "the mouse" names no button.
  if (the) return QBParseResult::kOk;
  if (get0or1Param(sp, button_, false) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_MOUSE_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBMouse::eval(QBExecPoint& ep) {
  double number = 0;
  if (button_ != nullptr && !evalReal(*button_, ep, number, QB_EE_MOUSE_PARAM)) return QBEvalStatus::kError;
  // Rounds halves away from zero: 1.5 becomes 2 and -0.5 becomes -1. A result outside 0 to 8 turns
  // into 0xFFFF, which matches no button and so answers "up".
  number = number < 0 ? -std::floor(-number + 0.5) : std::floor(number + 0.5);
  const uint16_t button = number >= 0 && number <= 8 ? static_cast<uint16_t>(number) : 0xFFFF;
  // The buttons the engine holds down (the click and drag commands) count as pressed.
  bool down = false;
  if (button == 0) {
    down = QBbuttonstate != 0;
  } else if (button <= 8) {
    // Button 1 is bit 0, so button 3 tests the mask 4.
    down = (QBbuttonstate & (1u << (button - 1))) != 0;
  }
  if (!down && button != 0xFFFF && QBscreen != nullptr) down = QBscreen->getMouseButton(button);
  set_static_text(ep, util_down_up(down));
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMouseclick::eval(QBExecPoint& ep) {
  set_boolean_result(ep, QBscreen != nullptr && QBscreen->getMouseClick(0));
  return QBEvalStatus::kOk;
}

QBEvalStatus QBPlaceFunction::eval(QBExecPoint& ep) {
  int32_t x = QBclickx;
  int32_t y = QBclicky;
  // The click position is the starting value, and the mouse places replace both coordinates.
  if (place_ == QBPlace::MouseH || place_ == QBPlace::MouseV || place_ == QBPlace::MouseLoc) window_pointer(x, y);
  switch (place_) {
    case QBPlace::MouseH:
    case QBPlace::ClickH: ep.setInt(x); return QBEvalStatus::kOk;
    case QBPlace::MouseV:
    case QBPlace::ClickV: ep.setInt(y); return QBEvalStatus::kOk;
    case QBPlace::MouseLoc:
    case QBPlace::ClickLoc: break;
  }
  if (!set_point(ep, x, y)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMousecolor::eval(QBExecPoint& ep) {
  uint32_t red = 0, green = 0, blue = 0;
  int32_t x, y;
  screen_pointer(x, y);
  QBImageBuffer* pixel = nullptr;
  // A pixel is copied only when the pointer lies on the screen. Otherwise, or when no snapshot
  // comes back, the answer stays 0,0,0.
  if (QBscreen != nullptr && x >= 0 && y >= 0 && x < QBscreen->getWidth() && y < QBscreen->getHeight()) {
    pixel = QBscreen->snapshot(QBRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1}, 0, nullptr,
                               nullptr);
  }
  if (pixel != nullptr) {
    // The snapshot holds one pixel, hence position 0,0. The display's own shifts and widths split
    // its word, and the image must be destroyed here once the channels are taken.
    const uint32_t word = QBscreen->getPixel(*pixel, 0, 0);
    uint16_t rs, gs, bs, rb, gb, bb;
    QBscreen->getChannelMasks(rs, gs, bs, rb, gb, bb);
    red = channel(word, rs, rb);
    green = channel(word, gs, gb);
    blue = channel(word, bs, bb);
    QBscreen->destroyImage(pixel);
  }
  char text[40];
  const int n = snprintf(text, sizeof text, "%u,%u,%u", red, green, blue);
  if (!ep.copyString(text, static_cast<uint32_t>(n))) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMousestack::eval(QBExecPoint& ep) {
  ep.clear();
  if (QBmousestack != nullptr && !QBmousestack->names(QB_SHORT_NAME, ep)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMousecontrol::eval(QBExecPoint& ep) {
  ep.clear();
  if (QBmouseovercontrol == nullptr) return QBEvalStatus::kOk;
  // The layer is read into its own exec point because ep takes the prefix. A number has to become
  // text before it is appended: layer 3 gives "control 3".
  QBExecPoint layer;
  if (QBmouseovercontrol->getProperty(0, QB_P_LAYER, layer, QBString(), false) == QBEvalStatus::kError ||
      (layer.kind == QB_VALUE_NUMBER && !layer.numberToString()) || !ep.copyString("control ", 8) ||
      !ep.appendWithSeparator(layer.getString(), QB_SEPARATOR_NONE, true)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBModifierKey::eval(QBExecPoint& ep) {
  const uint8_t held = QBscreen != nullptr ? QBscreen->queryModifiers() : 0;
  set_static_text(ep, util_down_up((held & bit_) != 0));
  return QBEvalStatus::kOk;
}

QBEvalStatus QBKeysdown::eval(QBExecPoint& ep) {
  ep.clear();
  if (QBscreen != nullptr) QBscreen->getKeysDown(ep);
  return QBEvalStatus::kOk;
}
