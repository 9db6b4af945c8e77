/*
 * Keeps a group's children as an owned ring in layer order, copies and deletes whole subtrees, and
 * works out the rectangle that encloses them. Searches, counts, hit tests, card data and stack
 * changes go through each_child to the ring, and nested groups carry them further down by the same
 * methods. Adding or removing a child leads to computeMinRect, which passes a changed rectangle on
 * to an enclosing group. The focus, active and mouse pointers are borrowed from the ring and must
 * let go of a child that leaves it.
 */
#include "objects/control/group.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/textutil.h"
#include "objects/base/globals.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"

namespace {

// Clamps a coordinate instead of letting it wrap: 40000 becomes 32767, where a plain cast would
// land among the negative values.
int16_t saturate16(int64_t value) {
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(value);
}

// Sizes are unsigned, so a difference below zero becomes 0 and not a size near 65535.
uint16_t size16(int64_t value) {
  if (value < 0) return 0;
  if (value > UINT16_MAX) return UINT16_MAX;
  return static_cast<uint16_t>(value);
}

QBRectangle moved(const QBRectangle& rect, int64_t dx, int64_t dy) {
  QBRectangle out = rect;
  out.x = saturate16(rect.x + dx);
  out.y = saturate16(rect.y + dy);
  return out;
}

bool same_rect(const QBRectangle& a, const QBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// While QBshowinvisibles is set, hidden children count for layout and overlap as visible ones do.
bool shown(const QBObject* object) { return (object->getFlags() & QB_FLAG_VISIBLE) != 0 || QBshowinvisibles; }

// Walks a ring of controls whose members may be unlinked by the step: the next one is
// read before the step runs.
template <class Step>
void each_child(QBControl* ring, Step step) {
  // The walk cannot be left early, so callers that want the first match keep a flag or a found
  // pointer and do nothing in the later steps.
  if (ring == nullptr) return;
  QBControl* child = ring;
  do {
    QBControl* next = qb_next(child);
    step(child);
    child = next;
  } while (child != ring);
}

}  // namespace

QBGroup::QBGroup() {
  flags_ &= ~uint32_t{QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE};
  flags_ |= uint32_t{QB_FLAG_TRAVERSAL_ON} | uint32_t{QB_GROUP_RADIO_BEHAVIOR} | uint32_t{QB_GROUP_CARD_GROUP};
}

QBGroup::QBGroup(const QBGroup& source, bool& ok)
    : QBControl(source, ok),
      hscroll_(source.hscroll_),
      vscroll_(source.vscroll_),
      scrollbar_width_(source.scrollbar_width_),
      min_rect_(source.min_rect_) {
  // When the label cannot be copied its flag goes too, or the copy would claim a label it does not
  // have. The children are still cloned.
  if (!util_clone_owned(label_, source.label_)) {
    ok = false;
    flags_ &= ~QB_GROUP_LABEL;
  }
  if (source.children_ == nullptr) return;
  const QBControl* child = source.children_;
  do {
    // The clone is made unattached because it is linked into the copy's own ring here; appending
    // in ring order keeps the layers.
    QBControl* copy = const_cast<QBControl*>(child)->clone(false, 0);
    if (copy == nullptr) {
      // The children cloned so far stay in the copy, whose destructor deletes them.
      ok = false;
      return;
    }
    copy->setOwner(this);
    QBListNode* head = children_;
    copy->appendTo(head);
    children_ = static_cast<QBControl*>(head);
    child = qb_next(child);
  } while (child != source.children_);
}

QBGroup::~QBGroup() {
  focused_child_ = previous_focus_ = active_child_ = mouse_child_ = nullptr;
  while (children_ != nullptr) {
    // The child is unlinked and children_ moved on before the delete, so the ring never holds a
    // destroyed child.
    QBControl* child = children_;
    QBListNode* head = children_;
    child->removeFrom(head);
    children_ = static_cast<QBControl*>(head);
    delete child;
  }
  if (QBmenubar == this) QBmenubar = nullptr;
  if (QBdefaultmenubar == this) QBdefaultmenubar = nullptr;
}

void QBGroup::open() {
  QBControl::open();
  each_child(children_, [](QBControl* child) { child->open(); });
  mouse_pressed_ = false;
  mouse_child_ = focused_child_ = previous_focus_ = active_child_ = nullptr;
  computeMinRect(false);
  layoutScrollbars();
}

void QBGroup::close() {
  // The children close before the group does, and only when the group is open, which has to be
  // asked before QBControl::close.
  if (isOpen()) each_child(children_, [](QBControl* child) { child->close(); });
  QBControl::close();
}

bool QBGroup::isRunning() const {
  // A nested group is asked twice: for its own handlers by the depth, for those of its children by
  // the recursion. The handlers of the group that is asked first do not count.
  bool running = false;
  each_child(children_, [&running](QBControl* child) {
    if (child->getHandlerDepth() != 0) running = true;
    if (child->getType() == QB_TYPE_GROUP && static_cast<QBGroup*>(child)->isRunning()) running = true;
  });
  return running;
}

bool QBGroup::del() {
  // The refusal comes before any change, so a group that stays also keeps its fields in the
  // clipboard.
  if ((flags_ & QB_GROUP_CANT_DELETE) != 0 || isRunning()) {
    QBexecerrors.addExec(QB_EE_CANNOT_DELETE, 0, 0);
    return false;
  }
  forgetFieldsInClipboard();
  // The whole card is redrawn; the group keeps its own rectangle, so that undoing or
  // pasting it puts it back as it was.
  const QBRectangle own = rect_;
  if (owner_ != nullptr && owner_->getType() == QB_TYPE_CARD) rect_ = owner_->getRect();
  const bool deleted = QBControl::del();
  rect_ = own;
  return deleted;
}

void QBGroup::forgetFieldsInClipboard() {
  if (QBcontrolservices == nullptr) return;
  each_child(children_, [](QBControl* child) {
    if (child->getType() == QB_TYPE_FIELD) QBcontrolservices->forgetInClipboard(child);
    if (child->getType() == QB_TYPE_GROUP) static_cast<QBGroup*>(child)->forgetFieldsInClipboard();
  });
}

bool QBGroup::isUnobscured(const QBRectangle& rect, QBObject* child) {
  if (!shown(this) || !util_rect_in_rect(rect, contentsRect())) return false;
  if (child != nullptr && children_ != nullptr) {
    // The ring runs from the lowest to the topmost layer, so the walk starts just above the child
    // and ends where the ring comes round to the lowest one.
    for (QBControl* above = qb_next(static_cast<QBControl*>(child)); above != children_; above = qb_next(above)) {
      if (!shown(above)) continue;
      // An overlap without width or height is a shared edge at most and hides nothing.
      const QBRectangle overlap = util_intersect_rects(above->getRect(), rect);
      if (overlap.width != 0 && overlap.height != 0) return false;
    }
  }
  return QBObject::isUnobscured(rect, child);
}

bool QBGroup::claimFocus(QBObject* object) {
  // The first child that accepts wins and the later ones are not asked. Only previous_focus_ is
  // set here, not focused_child_.
  bool claimed = false;
  each_child(children_, [&](QBControl* child) {
    if (!claimed && child->claimFocus(object)) {
      previous_focus_ = child;
      claimed = true;
    }
  });
  if (!claimed) focusOut();
  return claimed;
}

QBControl* QBGroup::clone(bool attach, uint16_t how) {
  bool ok = false;
  QBGroup* copy = new QBGroup(*this, ok);
  if (copy == nullptr) return nullptr;
  if (!ok) {
    delete copy;
    return nullptr;
  }
  if (attach) {
    copy->attach(how);
    if (owner_ != nullptr && owner_->getType() == QB_TYPE_CARD) {
      owner_->sendMessage("newBackground"_qb, nullptr, true, false);
    }
  }
  return copy;
}

QBControl* QBGroup::findNum(uint16_t type, uint16_t& index) {
  // The same index goes by reference to the group and then to each child in layer order, so the
  // counting carries on from one to the next.
  if (QBControl* self = QBControl::findNum(type, index)) return self;
  QBControl* found = nullptr;
  each_child(children_, [&](QBControl* child) {
    if (found == nullptr) found = child->findNum(type, index);
  });
  return found;
}

QBControl* QBGroup::findName(uint16_t type, const QBString& name) {
  if (QBControl* self = QBControl::findName(type, name)) return self;
  QBControl* found = nullptr;
  each_child(children_, [&](QBControl* child) {
    if (found == nullptr) found = child->findName(type, name);
  });
  return found;
}

QBControl* QBGroup::findId(uint16_t type, uint32_t id, bool alsoAltId) {
  if (QBControl* self = QBControl::findId(type, id, alsoAltId)) return self;
  // An ordinary id search ends at the group itself; its children are not looked into.
  if (!alsoAltId && type != QB_TYPE_IMAGE) return nullptr;
  QBControl* found = nullptr;
  each_child(children_, [&](QBControl* child) {
    if (found == nullptr) found = child->findId(type, id, alsoAltId);
  });
  return found;
}

bool QBGroup::count(uint16_t type, const QBObject* target, uint16_t& count) {
  if (type == QB_TYPE_CARD) {
    if (QBcontrolservices == nullptr) return false;
    QBObject* const cards = QBcontrolservices->getCards(getStack());
    if (cards == nullptr) return false;
    QBObject* card = cards;
    do {
      // The target's own card is counted before the walk stops. With cards A, B, C, the group on A
      // and C, and C as the target, the count grows by 2. A target that is not in the ring gives
      // false after every card was counted.
      if (QBcontrolservices->cardHolds(card, id_) && count != UINT16_MAX) ++count;
      if (card == target) return true;
      card = qb_next(card);
    } while (card != cards);
    return false;
  }
  // The group counts before its children. Once the target is reached, the children above it are
  // skipped, so they do not raise the number.
  if (QBControl::count(type, target, count)) return true;
  bool reached = false;
  each_child(children_, [&](QBControl* child) {
    if (!reached) reached = child->count(type, target, count);
  });
  return reached;
}

bool QBGroup::hitTest(const QBRectangle& rect) {
  // A point outside the group's rectangle misses even when a scrolled child lies there.
  if (!QBControl::hitTest(rect)) return false;
  if (children_ == nullptr) return true;
  bool hit = false;
  each_child(children_, [&](QBControl* child) {
    if (!hit) hit = child->hitTest(rect);
  });
  return hit;
}

void QBGroup::installAccelerator(QBObject* stack) {
  each_child(children_, [stack](QBControl* child) { child->installAccelerator(stack); });
}

void QBGroup::removeAccelerator(QBObject* stack) {
  each_child(children_, [stack](QBControl* child) { child->removeAccelerator(stack); });
}

QBCardData* QBGroup::getCardData(uint32_t card_id, bool copy) {
  QBListNode* ring = nullptr;
  each_child(children_, [&](QBControl* child) {
    if (QBCardData* data = child->getCardData(card_id, copy)) data->appendTo(ring);
  });
  return static_cast<QBCardData*>(ring);
}

void QBGroup::replaceCardData(QBCardData*& ring, uint32_t card_id) {
  // The ring goes by reference to the children in layer order, the same order in which getCardData
  // collected the data.
  each_child(children_, [&](QBControl* child) { child->replaceCardData(ring, card_id); });
}

void QBGroup::pruneCardData(QBObject* stack) {
  each_child(children_, [stack](QBControl* child) { child->pruneCardData(stack); });
}

void QBGroup::changeStack(QBObject* old_stack) {
  each_child(children_, [old_stack](QBControl* child) { child->changeStack(old_stack); });
  QBControl::changeStack(old_stack);
}

// In a ring the one before the first is the last, which is the topmost child. An empty group
// passes null, and the control becomes the first.
void QBGroup::addControl(QBControl* control) { insertControl(control, children_ != nullptr ? qb_prev(children_) : nullptr); }

void QBGroup::insertControl(QBControl* control, QBControl* after) {
  if (after == nullptr) {
    QBListNode* head = children_;
    control->prependTo(head);
    children_ = static_cast<QBControl*>(head);
  } else {
    after->insertAfter(control);
  }
  control->setOwner(this);
  // The owner is set and the rectangle computed before the control opens, so the redraw below
  // covers the group at its new size.
  computeMinRect(false);
  if (isOpen()) {
    control->open();
    redraw(rect_, true);
  }
}

void QBGroup::removeControl(QBControl* control) {
  QBListNode* head = children_;
  // The control must be out of the ring before computeMinRect runs, or its rectangle would still
  // count.
  control->removeFrom(head);
  children_ = static_cast<QBControl*>(head);
  if (isOpen()) control->close();
  forgetChild(control);
  control->setOwner(getStack());
  // Forced, so the area is redrawn even when the rectangle stays the same, as with a lockLoc
  // group.
  computeMinRect(true);
}

// Unlike removeControl, this closes no child and leaves the rectangle as it was.
QBControl* QBGroup::takeChildren() {
  QBControl* ring = children_;
  children_ = nullptr;
  ++QBobjecttreechanges;
  mouse_child_ = focused_child_ = previous_focus_ = active_child_ = nullptr;
  mouse_pressed_ = false;
  return ring;
}

void QBGroup::adoptChildren(QBControl* ring) {
  children_ = ring;
  ++QBobjecttreechanges;
  each_child(children_, [this](QBControl* child) { child->setOwner(this); });
}

void QBGroup::forgetChild(QBControl* control) {
  // mouse_pressed_ speaks of a press held by mouse_child_, so the two are cleared together.
  if (mouse_child_ == control) {
    mouse_child_ = nullptr;
    mouse_pressed_ = false;
  }
  if (focused_child_ == control) focused_child_ = nullptr;
  if (previous_focus_ == control) previous_focus_ = nullptr;
  if (active_child_ == control) active_child_ = nullptr;
}

void QBGroup::unionChildren() {
  // The empty start lies inside the margins. computeMinRect takes them off again, so a group
  // without visible children or border stays at its own corner.
  util_set_rect(min_rect_, saturate16(int32_t{rect_.x} + left_margin_), saturate16(int32_t{rect_.y} + top_margin_), 0, 0);
  each_child(children_, [this](QBControl* child) {
    if (!shown(child)) return;
    // Width 0 means that no child has been taken yet: the first one replaces the start rectangle,
    // so the group's old corner does not stretch the union.
    min_rect_ = min_rect_.width == 0 ? child->getRect() : util_union_rects(min_rect_, child->getRect());
  });
}

bool QBGroup::computeMinRect(bool force) {
  const QBRectangle old_rect = rect_;
  const QBRectangle old_min = min_rect_;
  unionChildren();
  // The sums are made in 64 bits and clamped at the end. One child at x 100 with width 50, margins
  // of 4 and a border of 2 gives left 100 - 4 - 2 = 94 and width 50 + 8 + 4 = 62.
  int64_t left = int64_t{min_rect_.x} - left_margin_;
  int64_t top = int64_t{min_rect_.y} - top_margin_;
  int64_t width = int64_t{min_rect_.width} + left_margin_ + right_margin_;
  int64_t height = int64_t{min_rect_.height} + top_margin_ + bottom_margin_;
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) {
    left -= border_width_;
    top -= border_width_;
    width += 2 * int64_t{border_width_};
    height += 2 * int64_t{border_width_};
  }
  min_rect_.x = saturate16(left);
  min_rect_.y = saturate16(top);
  min_rect_.width = size16(width);
  min_rect_.height = size16(height);
  // A lockLoc group keeps its rectangle and its scroll offsets, and only min_rect_ follows the
  // children. Any other group grows to show them all, so nothing is left to scroll and the offsets
  // return to 0.
  if ((flags_ & QB_FLAG_LOCK_LOC) == 0) {
    rect_ = min_rect_;
    // The horizontal bar takes height and the vertical one width. contentsRect takes the same
    // amounts off again.
    if ((flags_ & QB_FLAG_HSCROLLBAR) != 0) rect_.height = size16(int64_t{rect_.height} + scrollbar_width_);
    if ((flags_ & QB_FLAG_VSCROLLBAR) != 0) rect_.width = size16(int64_t{rect_.width} + scrollbar_width_);
    hscroll_ = 0;
    vscroll_ = 0;
    layoutScrollbars();
  }
  if (same_rect(rect_, old_rect)) {
    if (force || !same_rect(min_rect_, old_min)) redraw(rect_, true);
    return false;
  }
  // The enclosing group has to fit itself to the new rectangle, so the work goes up one level, and
  // on from there while rectangles keep changing.
  if (owner_ != nullptr && owner_->getType() == QB_TYPE_GROUP) {
    static_cast<QBGroup*>(owner_)->computeMinRect(force);
  } else if (force) {
    // The union covers the place the group has left as well as the one it takes. Without force,
    // drawing a changed rectangle is up to the caller.
    redraw(util_union_rects(old_rect, rect_), true);
  }
  return true;
}

QBRectangle QBGroup::contentsRect() const {
  QBRectangle r = rect_;
  // The scrollbars come off before the border. A width of 200 with a vertical bar of 20 leaves 180
  // to inset, and a group narrower than its bar gives 0.
  if ((flags_ & QB_FLAG_HSCROLLBAR) != 0) r.height = size16(int64_t{r.height} - scrollbar_width_);
  if ((flags_ & QB_FLAG_VSCROLLBAR) != 0) r.width = size16(int64_t{r.width} - scrollbar_width_);
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) r = util_inset_rect(r, border_width_);
  return r;
}

void QBGroup::shiftContents(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  // A nested group gets a new position at the same size, so its own setRect normally passes the
  // shift on to its children.
  each_child(children_, [dx, dy](QBControl* child) { child->setRect(moved(child->getRect(), dx, dy)); });
  min_rect_ = moved(min_rect_, dx, dy);
}

void QBGroup::setRect(const QBRectangle& rect) {
  const QBRectangle old = rect_;
  // Both the right and the bottom edge must stay. The sums are made in 32 bits, since a 16-bit
  // position plus a width can pass 32767.
  const bool keeps_far_edges = int32_t{old.x} + old.width == int32_t{rect.x} + rect.width &&
                               int32_t{old.y} + old.height == int32_t{rect.y} + rect.height;
  if (children_ != nullptr && ((state_ & QB_CSTATE_RESIZING) != 0 || keeps_far_edges)) {
    // Dragging the top or left edge uncovers more of the contents instead of moving it.
    hscroll_ = static_cast<int32_t>(int64_t{hscroll_} + old.x - rect.x);
    vscroll_ = static_cast<int32_t>(int64_t{vscroll_} + old.y - rect.y);
  } else {
    // A change of size alone gives a shift of 0 by 0, which leaves the children where they are.
    shiftContents(int32_t{rect.x} - old.x, int32_t{rect.y} - old.y);
  }
  // Stored only now, since the steps above need the old rectangle and layoutScrollbars the new
  // one.
  rect_ = rect;
  layoutScrollbars();
}
