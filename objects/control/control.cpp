/*
 * Gives controls their shared behaviour: opening, focus, redrawing, deletion, the clipboard,
 * lookups and joining a stack. Work on the stack, the card and the clipboard goes through
 * QBcontrolservices, which may be null and is tested before use. paste runs clone, changeStack and
 * attach in that order, and attach ends with sendNew; cut runs del and then hands the object
 * itself to the clipboard. Messages are sent in the middle of some operations, and their handlers
 * can change the control, so state read earlier may have to be read again. Several virtual methods
 * are mere defaults that refuse, do nothing or answer null.
 */
#include "objects/control/control.h"

#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/script/globals.h"
#include "core/values/textutil.h"
#include "objects/base/globals.h"
#include "objects/base/object_services.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"

namespace {

constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyReturn = 0xff0d;
constexpr uint32_t kKeyEnter = 0xff8d;
constexpr int16_t kPasteOffset = 32;
// Opening keeps the no-messages bit, bit 2 and the selection.
constexpr uint32_t kStateKeptByOpen = 0x1 | 0x2 | QB_STATE_SELECTED;

QBRectangle grown(const QBRectangle& rect, int16_t n) { return util_inset_rect(rect, static_cast<int16_t>(-n)); }

// The message that announces a control of that type: "new" or "delete" and the type
// name with a capital ("newButton").
QBString typed_message(char (&buffer)[32], const char* verb, const char* type) {
  // Only a to z is changed: 'b' (98) less 32 is 'B' (66). The text is written into the caller's
  // buffer so that it outlives this call.
  const char first = type[0] >= 'a' && type[0] <= 'z' ? static_cast<char>(type[0] - 32) : type[0];
  const int n = snprintf(buffer, sizeof buffer, "%s%c%s", verb, first, type[0] != '\0' ? type + 1 : type);
  return QBString(buffer, static_cast<uint32_t>(n > 0 ? n : 0));
}

}  // namespace

// attach with how 3 looks for exactly this -1,-1 corner to recognise a control that has not been
// placed.
QBControl::QBControl() { util_set_rect(rect_, -1, -1, 128, 32); }

// The last mouse position is not copied; the new control starts with 0,0.
QBControl::QBControl(const QBControl& source, bool& ok)
    : QBObject(source, ok),
      left_margin_(source.left_margin_),
      right_margin_(source.right_margin_),
      top_margin_(source.top_margin_),
      bottom_margin_(source.bottom_margin_) {
  // The copy is not focused, so it takes the plain size.
  const int16_t border = source.focusBorderWidth();
  // The source's rectangle includes its focus border: 104 by 36 with a border of 2 becomes 100 by
  // 32.
  if (border != 0) rect_ = util_inset_rect(rect_, border);
  state_ &= ~QB_STATE_FOCUSED;
}

QBControl::~QBControl() {
  // close does this too, but a control destroyed without being closed must not leave the global
  // pointing at freed memory.
  if (QBmouseovercontrol == this) QBmouseovercontrol = nullptr;
}

uint16_t QBControl::currentTool() {
  return QBcontrolservices != nullptr ? QBcontrolservices->getTool(getStack()) : uint16_t{QB_TOOL_BROWSE};
}

void QBControl::open() {
  // Leftover run-time bits are dropped only when opening from closed. It happens before the base
  // opens, so bits set by the base survive.
  if (!isOpen()) state_ &= kStateKeptByOpen;
  QBObject::open();
}

void QBControl::close() {
  if (QBmouseovercontrol == this) QBmouseovercontrol = nullptr;
  QBObject::close();
}

// The answer depends on the focused bit, so it must be asked while that bit is set: focusIn sets
// the bit first, and focusOut asks before clearing it.
int16_t QBControl::focusBorderWidth() const {
  if ((state_ & QB_STATE_FOCUSED) == 0 || QBlookandfeel != QB_LOOK_MOTIF ||
      (extra_flags_ & QB_EXTRA_HIDE_FOCUS_BORDER) != 0) {
    return 0;
  }
  return QB_FOCUS_BORDER_WIDTH;
}

void QBControl::focusIn() {
  if ((flags_ & QB_FLAG_TRAVERSAL_ON) == 0) return;
  setState(true, QB_STATE_FOCUSED);
  const int16_t border = focusBorderWidth();
  if (border != 0) {
    // The rectangle grows outward to make room for the border; focusOut takes the same width off
    // again.
    rect_ = grown(rect_, border);
    redraw(rect_, false);
  }
  sendMessage("focusIn"_qb, nullptr, true, false);
}

void QBControl::focusOut() {
  // Makes the call harmless on an unfocused control, which select relies on.
  if ((state_ & QB_STATE_FOCUSED) == 0) return;
  const int16_t border = focusBorderWidth();
  setState(false, QB_STATE_FOCUSED);
  if (border != 0) {
    const QBRectangle old = rect_;
    rect_ = util_inset_rect(rect_, border);
    // The larger old rectangle is redrawn by force, because the strip the border covered no longer
    // belongs to the control.
    redraw(old, true);
  }
  sendMessage("focusOut"_qb, nullptr, true, false);
}

bool QBControl::keyDown(const char* text, uint32_t key) {
  // The base gets the key first; only a key it leaves can act as a click of button 1.
  if (QBObject::keyDown(text, key)) return true;
  if (key != kKeySpace && key != kKeyReturn && key != kKeyEnter) return false;
  sendMessageWithString("mouseUp"_qb, "1"_qb);
  return true;
}

void QBControl::redraw(const QBRectangle& rect, bool force) {
  if (!force && (!isOpen() || ((flags_ & QB_FLAG_VISIBLE) == 0 && !QBshowinvisibles))) return;
  if (QBcontrolservices == nullptr) return;
  QBObject* stack = getStack();
  // The control is redrawn alone only if it hides all that lies behind it and nothing covers it:
  // opaque, copy ink, not internal and unobscured in its owner. Otherwise the whole area is
  // updated. A forced call takes the area way too, even for a closed or hidden control, so that a
  // place it has left can be repainted.
  if (force || (flags_ & QB_FLAG_OPAQUE) == 0 || (state_ & QB_CSTATE_INTERNAL) != 0 || ink_ != QB_INK_SRC_COPY ||
      (owner_ != nullptr && !owner_->isUnobscured(rect, this))) {
    QBcontrolservices->updateRect(stack, rect);
  } else {
    QBcontrolservices->redrawControl(stack, this);
  }
}

void QBControl::select() {
  setState(true, QB_STATE_SELECTED);
  // A selected control gives up the focus. This comes before the redraw so that rect_ already has
  // its size without the border.
  focusOut();
  redraw(rect_, false);
}

void QBControl::deselect() {
  if ((state_ & QB_STATE_SELECTED) == 0) return;
  // The edit bits go with the selection, so a drag or resize in progress does not carry on
  // afterwards.
  state_ &= ~(QB_STATE_SELECTED | kEditBits);
  redraw(rect_, true);
}

bool QBControl::del() {
  QBObject* stack = getStack();
  // cut may destroy the object right after del, which must not happen while one of its own
  // handlers is running.
  if (owner_ == nullptr || handler_depth_ != 0 ||
      (QBcontrolservices != nullptr && QBcontrolservices->isCantModify(stack))) {
    QBexecerrors.addExec(QB_EE_CANNOT_DELETE, 0, 0);
    return false;
  }
  char buffer[32];
  // The message goes out while the control is still in its place, so a handler can still reach its
  // owner and properties.
  switch (getType()) {
    case QB_TYPE_GROUP:
      sendMessage(typed_message(buffer, "delete", "group"), nullptr, true, false);
      sendMessage("deleteBackground"_qb, nullptr, true, false);
      break;
    case QB_TYPE_BUTTON:
    case QB_TYPE_SCROLLBAR:
    case QB_TYPE_PLAYER:
    case QB_TYPE_IMAGE:
    case QB_TYPE_GRAPHIC:
      sendMessage(typed_message(buffer, "delete", getTypeName()), nullptr, true, false);
      break;
    case QB_TYPE_FIELD:
      // Text of the field held in the clipboard would outlive it.
      if (QBcontrolservices != nullptr) QBcontrolservices->forgetInClipboard(this);
      sendMessage(typed_message(buffer, "delete", getTypeName()), nullptr, true, false);
      break;
    case QB_TYPE_EPS:
      sendMessage("deleteEPS"_qb, nullptr, true, false);
      break;
    default:
      break;
  }
  // A handler of the message may have moved the control; its owner now decides.
  QBObject* owner = owner_;
  stack = getStack();
  // Without an owner there is nothing left to leave, so the deletion counts as done.
  if (owner == nullptr) return true;
  switch (owner->getType()) {
    case QB_TYPE_CARD:
      // If the card does not let go, del stops before the stack's controls and the screen are
      // touched, and cut then leaves the clipboard alone.
      if (QBcontrolservices == nullptr || !QBcontrolservices->removeFromCard(owner, this, false, true)) return false;
      QBcontrolservices->removeFromStack(stack, this);
      QBcontrolservices->updateRect(stack, rect_);
      break;
    case QB_TYPE_GROUP:
      static_cast<QBGroup*>(owner)->removeControl(this);
      break;
    case QB_TYPE_STACK:
      if (QBcontrolservices != nullptr) QBcontrolservices->removeFromStack(owner, this);
      break;
    default:
      break;
  }
  return true;
}

// False means either that del failed and the control still exists, or that the clipboard did not
// take it and it was destroyed. Without services the answer is true and the detached control stays
// with the caller.
bool QBControl::cut(bool clearFirst) {
  // del comes before the clearing, so a refused cut keeps the clipboard's contents.
  if (!del()) return false;
  if (QBcontrolservices == nullptr) return true;
  if (clearFirst) QBcontrolservices->clearClipboard();
  if (!QBcontrolservices->putInClipboard(this)) {
    // Nowhere to keep it: the cut control goes.
    delete this;
    return false;
  }
  return true;
}

void QBControl::copy(bool clearFirst) {
  if (QBcontrolservices == nullptr) return;
  if (clearFirst) QBcontrolservices->clearClipboard();
  QBControl* made = clone(false, 0);
  // The clipboard owns the clone once it accepts it; a clone it refuses is freed here.
  if (made != nullptr && !QBcontrolservices->putInClipboard(made)) delete made;
}

QBObject* QBControl::paste() {
  QBObject* stack = QBdefaultstack;
  if (QBcontrolservices == nullptr || QBcontrolservices->getMode(stack) != 1) return nullptr;
  QBObject* card = QBcontrolservices->getCurrentCard(stack);
  if (card == nullptr) return nullptr;
  // Read before owner_ is swapped, because changeStack later needs the stack whose font table the
  // held control refers to.
  QBObject* own_stack = getStack();
  QBObject* held_owner = owner_;
  // The held control borrows the card as its owner while it is cloned, and gets its own back at
  // once, even when clone gives null.
  owner_ = card;
  QBControl* made = clone(false, 0);
  owner_ = held_owner;
  if (made == nullptr) return nullptr;
  if (id_ != 0 && own_stack == stack && !QBcontrolservices->isHcStack(stack)) {
    // The held control hands its id over, so that no id is used twice.
    made->setId(id_);
    // The next paste finds id 0 here and skips this step, so the same id is not handed over twice.
    setId(0);
  }
  // Done before attach, so the font index already belongs to the new stack's table when the
  // control joins its card.
  made->changeStack(own_stack);
  const QBRectangle& area = card->getRect();
  // The centre is worked out in 32 bits. On a card from 0 to 400, a control 100 wide at x 380 has
  // its centre at 430, so it is centred; the right and bottom edges count as outside.
  const int32_t cx = made->rect_.x + made->rect_.width / 2;
  const int32_t cy = made->rect_.y + made->rect_.height / 2;
  if (cx < area.x || cy < area.y || cx >= area.x + area.width || cy >= area.y + area.height) {
    made->rect_ = util_center_rect(area, made->rect_);
  }
  made->attach(0);
  // Under the pointer tool the pasted control is what is selected.
  if (made->isOpen() && QBcontrolservices->getTool(stack) == QB_TOOL_POINTER) {
    QBcontrolservices->selectOnly(made);
    made->redraw(made->rect_, true);
  }
  return made;
}

void QBControl::logRefusal(const char* what) const { fprintf(stderr, "Control: ERROR tried to %s control id %u\n", what, id_); }

void QBControl::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  (void)dc;
  (void)dirty;
  logRefusal("draw");
}

QBIOStatus QBControl::save(QBStream* stream) { return writeRecord(stream); }

bool QBControl::claimFocus(QBObject* object) { return object == this; }

QBControl* QBControl::clone(bool attach, uint16_t how) {
  (void)attach;
  (void)how;
  logRefusal("clone");
  return nullptr;
}

// The caller passes one index on from control to control: with 2, the first two that match lower
// it to 1 and 0, and the third is the answer.
QBControl* QBControl::findNum(uint16_t type, uint16_t& index) {
  if (type != getType() && type != QB_TYPE_ANY_CONTROL) return nullptr;
  if (index == 0) return this;
  --index;
  return nullptr;
}

QBControl* QBControl::findName(uint16_t type, const QBString& name) {
  if (type != getType() && type != QB_TYPE_ANY_CONTROL) return nullptr;
  // The control's real type is passed, not the requested one, which may be "any control".
  return util_match_object_name(name, getType(), name_.get()) ? this : nullptr;
}

QBControl* QBControl::findId(uint16_t type, uint32_t id, bool alsoAltId) {
  if (type != getType() && type != QB_TYPE_ANY_CONTROL) return nullptr;
  return id == id_ || (alsoAltId && id == alt_id_) ? this : nullptr;
}

bool QBControl::count(uint16_t type, const QBObject* target, uint16_t& count) {
  // The target counts itself when its type matches, so a third match brings a count from 0 to 3.
  // The count stays at its maximum instead of wrapping to 0.
  if ((type == getType() || type == QB_TYPE_ANY_CONTROL) && count != UINT16_MAX) ++count;
  return target == this;
}

bool QBControl::hitTest(const QBRectangle& rect) {
  if ((flags_ & QB_FLAG_VISIBLE) == 0 && !QBshowinvisibles) return false;
  const QBRectangle overlap = util_intersect_rects(rect_, rect);
  // Both sides must be nonzero, so an empty rectangle hits nothing.
  return overlap.width != 0 && overlap.height != 0;
}

QBCardData* QBControl::getCardData(uint32_t card_id, bool copy) {
  (void)card_id;
  (void)copy;
  return nullptr;
}

void QBControl::replaceCardData(QBCardData*& ring, uint32_t card_id) {
  (void)ring;
  (void)card_id;
}

void qb_delete_card_data(QBCardData*& ring) {
  while (ring != nullptr) {
    QBCardData* first = ring;
    // removeFrom works on a list node pointer, so the head goes through a variable of that type.
    // Each record is unlinked before it is deleted, and the ring ends as null.
    QBListNode* head = ring;
    first->removeFrom(head);
    ring = static_cast<QBCardData*>(head);
    delete first;
  }
}

void QBControl::changeStack(QBObject* old_stack) {
  if ((flags_ & QB_FLAG_TEXT_ATTRIBUTES) == 0 || old_stack == nullptr || QBobjectservices == nullptr ||
      QBcontrolservices == nullptr) {
    return;
  }
  QBObject* stack = getStack();
  if (stack == old_stack) return;
  const char* name = nullptr;
  uint16_t size = 0;
  uint16_t style = 0;
  QBFontMetrics* font = nullptr;
  // A font index has meaning only in its own stack's table, so the entry is looked up there by
  // index and entered into the new table by name, size and style.
  if (!QBobjectservices->getFontEntry(old_stack, font_index_, name, size, style, font)) return;
  uint16_t index = 0;
  if (QBcontrolservices->addFont(stack, name, size, style, index)) font_index_ = index;
}

void QBControl::hScroll(int32_t delta) { (void)delta; }

void QBControl::vScroll(int32_t delta, bool redraw) {
  (void)delta;
  (void)redraw;
}

void QBControl::attach(uint16_t how) {
  QBObject* stack = getStack();
  QBObject* card = owner_ != nullptr && owner_->getType() == QB_TYPE_CARD ? owner_ : nullptr;
  // A control in a group gets no card here, so how 3 does not centre it.
  if (card == nullptr && QBcontrolservices != nullptr && (owner_ == nullptr || owner_->getType() != QB_TYPE_GROUP)) {
    card = QBcontrolservices->getCurrentCard(stack);
  }
  if (how == 3 && rect_.x == -1 && rect_.y == -1 && card != nullptr) positionRect(card->getRect(), 3, 8);
  if (how == 11) {
    // The move stops at the largest coordinate: 100 becomes 132, but 32750 becomes 32767 instead
    // of overflowing.
    rect_.x = static_cast<int16_t>(rect_.x > INT16_MAX - kPasteOffset ? INT16_MAX : rect_.x + kPasteOffset);
    rect_.y = static_cast<int16_t>(rect_.y > INT16_MAX - kPasteOffset ? INT16_MAX : rect_.y + kPasteOffset);
  }
  if (owner_ != nullptr && owner_->getType() == QB_TYPE_GROUP) {
    // A control made inside a group needs an id of the stack as much as one on a card.
    if (id_ == 0 && QBcontrolservices != nullptr) setId(QBcontrolservices->newObjectId(stack));
    static_cast<QBGroup*>(owner_)->addControl(this);
  } else if (QBcontrolservices != nullptr) {
    QBcontrolservices->addToStack(stack, this);
    // The id is given before the control joins the card, so the card does not receive one with id
    // 0.
    if (id_ == 0) setId(QBcontrolservices->newObjectId(stack));
    if (card != nullptr) QBcontrolservices->addToCard(card, this, true);
  }
  // Sent last, so that a handler finds the control in its place and with its id.
  sendNew();
}

void QBControl::sendNew() {
  char buffer[32];
  sendMessage(typed_message(buffer, "new", getTypeName()), nullptr, true, false);
  if (getType() == QB_TYPE_GROUP) sendMessage("newBackground"_qb, nullptr, true, false);
}

void QBControl::drawClipped(QBDrawContext& dc, const QBRectangle& dirty) {
  if (!isOpen() || ((flags_ & QB_FLAG_VISIBLE) == 0 && !QBshowinvisibles)) return;
  const QBRectangle clip = util_intersect_rects(dirty, rect_);
  if (clip.width == 0 || clip.height == 0) return;
  // draw gets only the overlap, and the clip is removed afterwards so that it does not cut off
  // what is drawn next.
  dc.setClip(clip);
  draw(dc, clip);
  dc.clearClip();
}
