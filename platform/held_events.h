// Input the Windows program holds back while the engine waits without dispatching
// (focus, pointer moves, keys and buttons), replayed in arrival order at the next
// dispatching step; polling for the abort key or for clicks takes its events from here.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/listnode.h"

enum class QBHeldKind : uint8_t { focus, move, key_down, character, key_up, button_down, button_double, button_up };

// Which events flushEvents deletes.
enum class QBFlushKind : uint8_t { all, mouse_down, mouse_up, key_down, key_up };

struct QBHeldEvent : QBListNode {
  uintptr_t window = 0;
  uint32_t message = 0;  // the system's message number, replayed as it came
  QBHeldKind kind = QBHeldKind::focus;
  uint8_t button = 0;  // engine button 1 left, 2 middle, 3 right
  uint64_t wparam = 0;
  int64_t lparam = 0;
  uint16_t modifiers = 0;
  uint32_t time = 0;
  uint32_t key_symbol = 0;  // 0 for other events and keys held before translation
  bool control = false;     // control was down when the event came
  int32_t x = 0;            // the pointer, for button events
  int32_t y = 0;
};

// A click found by takeClick: whether its press and its release were found, and where
// the release was.
struct QBHeldClick {
  bool pressed = false;
  bool released = false;
  int32_t x = 0;
  int32_t y = 0;
};

class QBHeldEvents {
 public:
  QBHeldEvents() = default;
  QBHeldEvents(const QBHeldEvents&) = delete;
  QBHeldEvents& operator=(const QBHeldEvents&) = delete;
  ~QBHeldEvents() { flush(QBFlushKind::all); }

  bool empty() const { return head_ == nullptr; }
  // Keeps a copy at the end; false when memory ran out (the event is lost).
  bool append(const QBHeldEvent& event);
  std::unique_ptr<QBHeldEvent> takeFirst();
  void flush(QBFlushKind kind);
  // Removes the key-downs of Break (virtual key 3), and of "." (190) typed with control
  // or while control is down now; true when there was one.
  bool takeAbortKeys(bool control_down);
  // The first press of the button (0 any, double clicks included) and the first
  // release of it after that (0 any); both are removed when both are there.
  QBHeldClick takeClick(uint8_t button);

 private:
  void remove(QBHeldEvent* event);
  // Deletes every event doomed answers true for; true when there was one.
  template <class F>
  bool removeWhere(F&& doomed);

  QBHeldEvent* head_ = nullptr;  // owned: the ring, oldest first
};
