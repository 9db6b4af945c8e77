/*
 * Tells plain presses from double clicks: after systemDoubleClick the next press answers
 * double_down, and the release ends the double click and starts the time in which one more press
 * counts.
 */
#include "platform/click_state.h"

#include <cstdlib>

QBClickEvent QBClickState::press(uint32_t time, int32_t x, int32_t y, uint32_t interval, uint32_t delta) {
  if (pending_) return QBClickEvent::double_down;
  const auto near = [delta](int32_t a, int32_t b) {
    return static_cast<uint32_t>(std::llabs(static_cast<int64_t>(a) - b)) < delta;
  };
  // Message times wrap around; the difference of two of them does not.
  double_press_ = released_ && time - release_time_ < interval && near(x, click_x_) && near(y, click_y_);
  click_x_ = x;
  click_y_ = y;
  released_ = false;
  return QBClickEvent::down;
}

QBClickEvent QBClickState::release(uint32_t time) {
  if (!pending_) return QBClickEvent::up;
  pending_ = false;
  released_ = true;
  release_time_ = time;
  return QBClickEvent::double_up;
}
