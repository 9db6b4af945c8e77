/*
 * Queues copies of input events on a ring and picks them out by kind. The ring owns each copy
 * until takeFirst passes it to the caller, or a flush, an abort-key check or a completed click
 * deletes it. Events left behind keep their order.
 */
#include "platform/held_events.h"

namespace {

constexpr uint64_t kBreakKey = 3;
constexpr uint64_t kPeriodKey = 190;

bool is_press(const QBHeldEvent& e) { return e.kind == QBHeldKind::button_down || e.kind == QBHeldKind::button_double; }

bool flushed(const QBHeldEvent& e, QBFlushKind kind) {
  switch (kind) {
    case QBFlushKind::all:
      return true;
    case QBFlushKind::mouse_down:
      return is_press(e);
    case QBFlushKind::mouse_up:
      return e.kind == QBHeldKind::button_up;
    case QBFlushKind::key_down:
      // Characters go with key-downs, so this flush also drops held typed text.
      return e.kind == QBHeldKind::key_down || e.kind == QBHeldKind::character;
    case QBFlushKind::key_up:
      return e.kind == QBHeldKind::key_up;
  }
  return false;
}

}  // namespace

bool QBHeldEvents::append(const QBHeldEvent& event) {
  // The engine's allocator answers null when memory ran out.
  auto* copy = new QBHeldEvent(event);
  if (copy == nullptr) return false;
  // The list calls may change the head through a QBListNode reference, hence the local of the base
  // type and the cast back.
  QBListNode* head = head_;
  copy->appendTo(head);
  head_ = static_cast<QBHeldEvent*>(head);
  return true;
}

void QBHeldEvents::remove(QBHeldEvent* event) {
  QBListNode* head = head_;
  event->removeFrom(head);
  head_ = static_cast<QBHeldEvent*>(head);
}

std::unique_ptr<QBHeldEvent> QBHeldEvents::takeFirst() {
  QBHeldEvent* first = head_;
  if (first != nullptr) remove(first);
  return std::unique_ptr<QBHeldEvent>(first);
}

template <class F>
bool QBHeldEvents::removeWhere(F&& doomed) {
  bool found = false;
  QBHeldEvent* e = head_;
  // A ring has no end mark and its head may move during removal, so the length is counted
  // beforehand. The next node is read before e is deleted; when e was the only node, next is
  // stale, but n has run out.
  for (uint64_t n = qb_ring_length(head_); n > 0; --n) {
    QBHeldEvent* next = qb_next(e);
    if (doomed(*e)) {
      remove(e);
      delete e;
      found = true;
    }
    e = next;
  }
  return found;
}

void QBHeldEvents::flush(QBFlushKind kind) {
  removeWhere([kind](const QBHeldEvent& e) { return flushed(e, kind); });
}

bool QBHeldEvents::takeAbortKeys(bool control_down) {
  return removeWhere([control_down](const QBHeldEvent& e) {
    // Break counts with or without control; the period needs control either now or when it was
    // typed.
    return e.kind == QBHeldKind::key_down && (e.wparam == kBreakKey || ((control_down || e.control) && e.wparam == kPeriodKey));
  });
}

QBHeldClick QBHeldEvents::takeClick(uint8_t button) {
  QBHeldClick click;
  QBHeldEvent* press = nullptr;
  QBHeldEvent* release = nullptr;
  QBHeldEvent* e = head_;
  for (uint64_t n = qb_ring_length(head_); n > 0; --n, e = qb_next(e)) {
    if (press == nullptr) {
      // Releases that come before the press are passed over.
      if (is_press(*e) && (button == 0 || e->button == button)) press = e;
    } else if (e->kind == QBHeldKind::button_up && (button == 0 || e->button == button)) {
      release = e;
      break;
    }
  }
  click.pressed = press != nullptr;
  click.released = release != nullptr;
  // A press without its release stays queued, so a later call can still complete the click. With
  // button 0 the release may be of another button than the press.
  if (release != nullptr) {
    click.x = release->x;
    click.y = release->y;
    remove(press);
    delete press;
    remove(release);
    delete release;
  }
  return click;
}
