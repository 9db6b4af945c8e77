// QBTooltip: the one tool tip of the engine (QBtooltip), a stack of its own that
// opens as a small window next to the pointer when it rests on a control with a
// toolTip, after the toolTipDelay, and closes after its display time or when the
// pointer moves on. Both times run on the queue of pending messages.
#pragma once

#include <cstdint>

#include "objects/stack/stack.h"

class QBTooltip : public QBStack {
 public:
  // How long a tip stays shown, in milliseconds.
  static constexpr uint16_t kDisplayTime = 5000;

  // Named "Tool Tip", deaf to messages, with one card (deaf too).
  QBTooltip();
  ~QBTooltip() override;

  // The pointer rests at x, y (card coordinates of the owner's stack) on the owner:
  // the tip shows after the delay, or stays hidden when it was shown for its text.
  void arm(int16_t x, int16_t y, QBObject* owner);
  // The tip's text (copied; null or empty: no tip). A new text shows at once in an
  // open tip, or after the delay in a closed one.
  void setText(const char* text);
  // A control that goes away lets go of the tip.
  void forgetOwner(const QBObject* object);
  void show();
  void hide();
  // Draws the tip into its window.
  void draw();
  // "internal" shows the tip, any other timer hides it.
  void timer(const char* name, QBParameter* params) override;

  const char* getText() const { return text_.get(); }
  bool isShown() const { return (getState() & kShownBit) != 0; }

 private:
  // Set once the tip was shown for its current text (the opening bit of a stack,
  // which also keeps openWindow from opening it again).
  static constexpr uint32_t kShownBit = QB_STACK_OPENING;

  QBOwnedText text_;            // copy of the owner's toolTip
  int16_t x_ = 0;
  int16_t y_ = 0;
  QBObject* tip_owner_ = nullptr;  // borrowed: the control the tip belongs to
};
