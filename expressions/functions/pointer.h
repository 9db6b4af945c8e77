// The functions of the pointer and the keyboard: the mouse button, the last click,
// where the pointer is and what is under it, the colour there, the modifier keys and
// the keys held down.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

// mouse([button]): "down" or "up"; button 0, the default, is any button.
class QBMouse final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param button_;
};

// mouseClick(): whether a click came since the last ask.
class QBMouseclick final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };

// The places: mouseH, mouseV and mouseLoc in the default stack's window; clickH,
// clickV and clickLoc where the last click was.
enum class QBPlace : uint8_t { MouseH, MouseV, MouseLoc, ClickH, ClickV, ClickLoc };
class QBPlaceFunction final : public QBFunction {
 public:
  explicit QBPlaceFunction(QBPlace place) : place_(place) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBPlace place_;
};

// mouseColor(): the red, green and blue of the screen's pixel under the pointer.
class QBMousecolor final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };

// mouseStack(): the short name of the stack under the pointer; mouseControl(): the
// control under it as "control" and its layer.
class QBMousestack final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
class QBMousecontrol final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };

// shiftKey, commandKey and controlKey, optionKey and altKey, capsLockKey: "down"
// while the modifier's bit is held.
class QBModifierKey final : public QBFunction {
 public:
  explicit QBModifierKey(uint8_t bit) : bit_(bit) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  uint8_t bit_;
};

// keysDown(): the keys held down, as the display lists them.
class QBKeysdown final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
