// What a mouse button's press or release means to the engine: a press, the second
// press of a double click the system reported, or a press close enough in time and
// place after the release of a double click to count as one more (getDoubleClick).
#pragma once

#include <cstdint>

enum class QBClickEvent : uint8_t { down, double_down, up, double_up };

class QBClickState {
 public:
  // A double-click message of the system comes before its press is handled.
  void systemDoubleClick() { pending_ = true; }
  // A press at (x, y) at time (milliseconds); interval and delta are doubleClickInterval
  // and doubleClickDelta.
  QBClickEvent press(uint32_t time, int32_t x, int32_t y, uint32_t interval, uint32_t delta);
  QBClickEvent release(uint32_t time);
  // Whether the last plain press was a double click.
  bool doubleClick() const { return double_press_; }
  int32_t clickX() const { return click_x_; }
  int32_t clickY() const { return click_y_; }

 private:
  bool pending_ = false;       // a system double click is in progress
  bool released_ = false;      // the last release ended a double click, at release_time_
  bool double_press_ = false;
  uint32_t release_time_ = 0;
  int32_t click_x_ = -1;
  int32_t click_y_ = -1;
};
