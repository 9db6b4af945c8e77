// The button as an object: construction and copies, opening and closing, the hilite
// records of the cards, radio families, the default frame, icons, mnemonics,
// accelerators and the lookups by number and name.
#include "controls/button/button.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "controls/button/globals.h"
#include "controls/button/icon_services.h"
#include "controls/field/field.h"
#include "core/base/chartable.h"
#include "core/base/memory.h"
#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/values/textutil.h"
#include "objects/base/globals.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "objects/stack/undo.h"

namespace {

// The type code of menus in lookups: pulldown menu buttons.
constexpr uint16_t kTypeMenu = 48;

// The constructor adds these to the flags the base control has already set, so none of the base's
// flags are lost.
constexpr uint32_t kNewButtonFlags = 0x200 | QB_FLAG_TRAVERSAL_ON | QB_BUTTON_AUTO_HILITE | QB_BUTTON_SHARED_HILITE |
                                     QB_BUTTON_SHOW_NAME | QB_BUTTON_ARM_BORDER | QB_BUTTON_HILITE_FILL |
                                     QB_BUTTON_HILITE_BORDER | QB_BUTTON_DEFAULT_MARGINS;

}  // namespace

// The copy still names the control of the original. Whoever gives it to another button must set
// control, as the copy constructor does.
QBCardData* QBButtonHilite::duplicate() const {
  auto* copy = new QBButtonHilite(cardId, control);
  if (copy != nullptr) copy->hilite = hilite;
  return copy;
}

QBButton::QBButton() { flags_ |= kNewButtonFlags; }

// A constructor cannot return a failure, so a failed allocation clears ok and the copying goes on;
// clone then drops the incomplete button. Registrations are not taken over: the copy has the
// accelerator key and the mnemonic position, and open registers them for it.
QBButton::QBButton(const QBButton& source, bool& ok)
    : QBControl(source, ok),
      menu_history_(source.menu_history_),
      menu_lines_(source.menu_lines_),
      accelerator_key_(source.accelerator_key_),
      label_width_(source.label_width_),
      family_(source.family_),
      menu_mouse_button_(source.menu_mouse_button_),
      menu_mode_(source.menu_mode_),
      accelerator_modifiers_(source.accelerator_modifiers_),
      mnemonic_(source.mnemonic_) {
  // A press or an open menu belongs to the source alone, so the copy starts at rest.
  state_ &= ~uint32_t{QB_BSTATE_ARMED | QB_BSTATE_PRESSED | QB_BSTATE_MENU_OPEN | QB_BSTATE_PART_PRESS};
  // The control copy took the frame off the rectangle with the focus border.
  state_ &= ~uint32_t{QB_BSTATE_DEFAULT_FRAME};
  const struct {
    QBOwnedText QBButton::*slot;
    const char* from;
  } texts[4] = {{&QBButton::label_, source.label_.get()},
                {&QBButton::menu_name_, source.menu_name_.get()},
                {&QBButton::text_, source.text_.get()},
                {&QBButton::accelerator_text_, source.accelerator_text_.get()}};
  for (const auto& t : texts) {
    // A text the source lacks stays null in the copy and is not a failure.
    if (t.from == nullptr) continue;
    (this->*t.slot).reset(util_clone_cstring(t.from));
    if (this->*t.slot == nullptr) ok = false;
  }
  if (source.icons_ != nullptr) {
    icons_ = new Icons;
    if (icons_ == nullptr) {
      ok = false;
      // The flag came with the base copy and must not promise icons that were not allocated.
      flags_ &= ~uint32_t{QB_BUTTON_HAS_ICONS};
    } else {
      // Only the ids are copied. The shown image is left out because the copy is not registered as
      // its user; reopenIcon does that once the copy is open.
      memcpy(icons_->ids, source.icons_->ids, sizeof icons_->ids);
    }
  }
  if (QBButtonHilite* record = source.hilites_) {
    QBListNode* ring = nullptr;
    // Walks the source's ring once, starting at its head and appending, so the copy has the
    // records in the same order and with the same head.
    do {
      auto* copy = static_cast<QBButtonHilite*>(record->duplicate());
      if (copy == nullptr) {
        ok = false;
        break;
      }
      copy->control = this;
      copy->appendTo(ring);
      record = qb_next(record);
    } while (record != source.hilites_);
    hilites_ = static_cast<QBButtonHilite*>(ring);
  }
}

QBButton::~QBButton() {
  // A deleted button's menu goes with it, open or not.
  closeMenu(true, true);
  freeMenu(true);
  delete menu_watch_;
  deleteComboField();
  closeIcon();
  delete icons_;
  unregisterMnemonic();
  if (accelerator_key_ != 0) QBstacks.deleteAccelerator(this, nullptr);
  QBCardData* ring = hilites_;
  qb_delete_card_data(ring);
  hilites_ = nullptr;
}

QBControl* QBButton::clone(bool attach, uint16_t how) {
  // The button is attached only after a complete copy, so a failure leaves no trace in the owner.
  // The caller owns the button returned.
  bool ok = true;
  std::unique_ptr<QBButton> copy(new QBButton(*this, ok));
  if (copy == nullptr || !ok) return nullptr;
  if (attach) copy->attach(how);
  return copy.release();
}

// Looks and sizes.

int16_t QBButton::defaultFrameWidth() { return QBlookandfeel == QB_LOOK_WINDOWS_95 ? 1 : 4; }

// A negative n shrinks the rectangle, so growing and later shrinking by the same width restores
// it. Callers rely on this when they add and remove frames.
void QBButton::growRect(int16_t n) {
  rect_ = util_inset_rect(rect_, static_cast<int16_t>(-n));
}

// The sum of two widths that are already part of rect_: the default frame, and under Motif the
// focus border. The border counts only while the button has the focus, is not tabbed and does not
// hide it, and either shows a border or does not arm by itself.
int16_t QBButton::focusBorderWidth() const {
  int16_t width = (state_ & QB_BSTATE_DEFAULT_FRAME) != 0 ? defaultFrameWidth() : 0;
  if (QBlookandfeel == QB_LOOK_MOTIF && (state_ & QB_STATE_FOCUSED) != 0 &&
      ((flags_ & QB_FLAG_SHOW_BORDER) != 0 || (flags_ & QB_BUTTON_AUTO_ARM) == 0) &&
      (extra_flags_ & QB_EXTRA_HIDE_FOCUS_BORDER) == 0 && !isTabbed()) {
    width = static_cast<int16_t>(width + QB_FOCUS_BORDER_WIDTH);
  }
  return width;
}

// Hilite records.

QBCard* QBButton::currentCard() {
  if (QBcontrolservices == nullptr) return nullptr;
  return dynamic_cast<QBCard*>(QBcontrolservices->getCurrentCard(getStack()));
}

// 0 when there is no current card. That is also the id of the shared record, so the callers then
// work on that one.
uint32_t QBButton::currentCardId() {
  QBCard* card = currentCard();
  return card != nullptr ? card->getId() : 0;
}

// Finds the record of a card or makes a new one, so null means a failed allocation. The record
// becomes the head of the ring, which speeds up the next lookup of the same card and means that
// even a read changes hilites_.
QBButtonHilite* QBButton::hiliteRecord(uint32_t id) {
  if (QBButtonHilite* record = hilites_) {
    do {
      if (record->cardId == id) {
        hilites_ = record;
        return record;
      }
      record = qb_next(record);
    } while (record != hilites_);
  }
  auto* made = new QBButtonHilite(id, this);
  if (made == nullptr) return nullptr;
  QBListNode* ring = hilites_;
  made->appendTo(ring);
  hilites_ = made;
  return made;
}

uint8_t QBButton::getHilite(uint32_t card_id) {
  // A shared hilite uses record 0 whatever card is asked for. Otherwise card_id 0 stands for the
  // current card.
  const uint32_t id = (flags_ & QB_BUTTON_SHARED_HILITE) != 0 ? 0 : card_id != 0 ? card_id : currentCardId();
  const QBButtonHilite* record = hiliteRecord(id);
  return record != nullptr ? record->hilite : 0;
}

// Returns whether the button's look changed, not whether the value was stored. With card 12
// showing, setting an unshared hilite for card 15 fills that record and returns false, as nothing
// on screen differs.
bool QBButton::setCardHilite(uint32_t card_id, uint8_t value) {
  const bool shared = (flags_ & QB_BUTTON_SHARED_HILITE) != 0;
  const uint32_t current = currentCardId();
  const uint32_t id = shared ? 0 : card_id != 0 ? card_id : current;
  QBButtonHilite* record = hiliteRecord(id);
  if (record == nullptr) return false;
  record->hilite = value;
  if (!isOpen() || (!shared && id != current)) return false;
  const uint32_t old = state_;
  // 1 sets the hilited bit, 2 the mixed bit, and 0 clears both, so the two are not set together
  // here.
  setState(value == 1, QB_BSTATE_HILITED);
  setState(value == 2, QB_BSTATE_MIXED);
  return state_ != old;
}

bool QBButton::keepHilite(uint32_t card_id, uint8_t value) {
  QBButtonHilite* record = hilites_;
  // Only the head is compared, without a search of the ring. Values for the same card must
  // therefore come one after another, or the card gets a second record.
  if (record == nullptr || record->cardId != card_id) {
    record = new QBButtonHilite(card_id, this);
    if (record == nullptr) return false;
    QBListNode* ring = hilites_;
    record->prependTo(ring);
    hilites_ = record;
  }
  record->hilite = value;
  return true;
}

void QBButton::setHilite(uint32_t card_id, uint8_t value) {
  if (!setCardHilite(card_id, value)) return;
  // The hilite takes part in choosing the icon, so the icon is settled before the redraw.
  reopenIcon();
  redraw(rect_, false);
}

void QBButton::mirrorHilite() {
  const uint8_t value = getHilite(0);
  setState(value == 1, QB_BSTATE_HILITED);
  setState(value == 2, QB_BSTATE_MIXED);
}

// The reverse of mirrorHilite: the button's state goes into the record. Only 1 or 0 is stored, so
// a mixed state ends here.
void QBButton::storeHilite() {
  const uint32_t id = (flags_ & QB_BUTTON_SHARED_HILITE) != 0 ? 0 : currentCardId();
  if (QBButtonHilite* record = hiliteRecord(id)) record->hilite = isHilited() ? 1 : 0;
  state_ &= ~uint32_t{QB_BSTATE_MIXED};
}

void QBButton::resetFamily() {
  if (family_ == 0) return;
  QBCard* card = currentCard();
  if (card == nullptr) return;
  const bool background = owner_ != nullptr && owner_->getType() == QB_TYPE_GROUP;
  // Buttons inside a group are numbered at background level and the others at card level; the
  // count and the lookups below must use the same level.
  const uint16_t level = background ? QB_TYPE_BACKGROUND : uint16_t{QB_TYPE_CARD};
  uint16_t count = 0;
  card->countChildren(QB_TYPE_BUTTON, level, nullptr, count, false);
  char digits[8];
  // Asks the card for each button by its number written as text. digits has room for the largest
  // count, 65535, and its ending null.
  for (uint16_t n = count; n >= 1; --n) {
    const int length = snprintf(digits, sizeof digits, "%u", unsigned{n});
    auto* other = dynamic_cast<QBButton*>(
        card->findChild(QB_FIND_EXPRESSION, QBString(digits, static_cast<uint32_t>(length)), QB_TYPE_BUTTON, level));
    // The owner must match too, so a family with the same number in another group keeps its
    // hilites.
    if (other != nullptr && other != this && other->owner_ == owner_ && other->family_ == family_) {
      // Card 0 means the shared record or the current card's, depending on the other button's own
      // flag.
      other->setHilite(0, 0);
    }
  }
}

QBCardData* QBButton::getCardData(uint32_t card_id, bool copy) {
  if ((flags_ & QB_BUTTON_SHARED_HILITE) != 0) card_id = 0;
  QBButtonHilite* record = hiliteRecord(card_id);
  if (record == nullptr) return nullptr;
  // The caller owns the result either way. The shared record is duplicated even when no copy is
  // asked for, since the other cards still need it; a single card's record is taken out of the
  // ring and handed over.
  if (copy || card_id == 0) return record->duplicate();
  QBListNode* ring = hilites_;
  record->removeFrom(ring);
  hilites_ = static_cast<QBButtonHilite*>(ring);
  return record;
}

// Takes this button's record out of the caller's ring and puts it in place of the one held for the
// card. Records of other controls stay in the ring, which may come back with a new head or empty.
void QBButton::replaceCardData(QBCardData*& ring, uint32_t card_id) {
  if (ring == nullptr) return;
  QBCardData* mine = nullptr;
  QBCardData* record = ring;
  do {
    if (record->control == this) {
      mine = record;
      break;
    }
    record = qb_next(record);
  } while (record != ring);
  if (mine == nullptr) return;
  QBListNode* head = ring;
  mine->removeFrom(head);
  ring = static_cast<QBCardData*>(head);
  if ((flags_ & QB_BUTTON_SHARED_HILITE) != 0) card_id = 0;
  // The old record for the card goes first, so that a card does not end up with two. The loop is
  // left right after the delete because the ring has changed under it.
  if (QBButtonHilite* old = hilites_) {
    do {
      if (old->cardId == card_id) {
        QBListNode* own = hilites_;
        old->removeFrom(own);
        hilites_ = static_cast<QBButtonHilite*>(own);
        delete old;
        break;
      }
      old = qb_next(old);
    } while (old != hilites_);
  }
  auto* taken = dynamic_cast<QBButtonHilite*>(mine);
  // The record is already off the caller's ring, so one of another kind has to be deleted here or
  // nobody would own it.
  if (taken == nullptr) {
    delete mine;
    return;
  }
  // The record may come from another card, so it gets the id of the card it now serves.
  taken->cardId = card_id;
  QBListNode* own = hilites_;
  taken->appendTo(own);
  hilites_ = taken;
  if (isOpen()) {
    mirrorHilite();
    redraw(rect_, false);
  }
}

void QBButton::pruneCardData(QBObject* stack) {
  auto* owning = dynamic_cast<QBStack*>(stack);
  // A button in a group is placed on a card through its outermost group.
  const QBObject* placed = this;
  while (placed->getOwner() != nullptr && placed->getOwner()->getType() == QB_TYPE_GROUP) placed = placed->getOwner();
  const bool shared = (flags_ & QB_BUTTON_SHARED_HILITE) != 0;
  QBButtonHilite* record = hilites_;
  if (record == nullptr) return;
  QBListNode* ring = hilites_;
  // The length is taken beforehand because removing the head would leave the loop without a fixed
  // record to stop at.
  const uint64_t length = qb_ring_length(hilites_);
  for (uint64_t i = 0; i < length; ++i) {
    QBButtonHilite* next = qb_next(record);
    // Record 0 stays in every case. The others go when the hilite is shared, when there is no
    // stack to ask, or when the button is no longer on that card.
    const bool stale = record->cardId != 0 &&
                       (shared || owning == nullptr || !owning->controlOnCard(record->cardId, placed->getId()));
    if (stale) {
      record->removeFrom(ring);
      delete record;
    }
    record = next;
  }
  hilites_ = static_cast<QBButtonHilite*>(ring);
}

void QBButton::changeStack(QBObject* old_stack) {
  if (hilites_ != nullptr) {
    QBListNode* ring = hilites_;
    QBButtonHilite* keep = hilites_;
    // Card ids of the old stack mean nothing in the new one, so just the head, the record used
    // last, is kept. It is taken out first so that deleting the rest of the ring does not reach
    // it.
    keep->removeFrom(ring);
    QBCardData* rest = static_cast<QBCardData*>(ring);
    qb_delete_card_data(rest);
    hilites_ = keep;
    if ((flags_ & QB_BUTTON_SHARED_HILITE) == 0) keep->cardId = currentCardId();
  }
  QBControl::changeStack(old_stack);
}

// Opening and closing.

void QBButton::open() {
  QBControl::open();
  mirrorHilite();
  // A button can be opened more than once. Further openings refresh the hilite, but the frame, the
  // icon and the registrations below belong to the first one.
  if (getOpenCount() != 1) return;
  reopenIcon();
  // The state bit records that the frame is already part of rect_, so the rectangle is not grown
  // twice.
  if ((flags_ & QB_BUTTON_DEFAULT) != 0 && (state_ & QB_BSTATE_DEFAULT_FRAME) == 0) {
    if (QBCard* card = currentCard()) card->setDefaultButton(this);
    state_ |= QB_BSTATE_DEFAULT_FRAME;
    growRect(defaultFrameWidth());
  }
  registerMnemonic();
  if (isCombo()) {
    if (combo_field_ == nullptr) {
      createComboField();
    } else {
      // An entry made before the button was placed has its owner only now: its
      // messages go where the button's go.
      combo_field_->setOwner(owner_);
      combo_field_->open();
    }
  }
  // A stack named as the menu lends its items' accelerators to this button's stack,
  // as when menuName is set on an open button.
  if (menu_name_ != nullptr && findMenu()) menu_stack_->registerMenuAccelerators(getStack());
  if (accelerator_key_ != 0) QBstacks.addAccelerator(this, getStack(), accelerator_key_, accelerator_modifiers_);
}

void QBButton::close() {
  if (!isOpen()) return;
  QBControl::close();
  // Still open for someone else, so what the first opening set up must remain until the last
  // close.
  if (isOpen()) return;
  closeIcon();
  if (QBlookandfeel == QB_LOOK_MOTIF && (state_ & QB_STATE_FOCUSED) != 0) {
    const int16_t frame = (state_ & QB_BSTATE_DEFAULT_FRAME) != 0 ? defaultFrameWidth() : 0;
    // Only the focus border is taken off here; the default frame follows below under its own bit.
    // This has to come before the focus bit is cleared, because focusBorderWidth returns the
    // border only while that bit is set.
    const int16_t border = static_cast<int16_t>(focusBorderWidth() - frame);
    if (border != 0) growRect(static_cast<int16_t>(-border));
  }
  state_ &= ~uint32_t{QB_STATE_FOCUSED};
  if ((state_ & QB_BSTATE_DEFAULT_FRAME) != 0) {
    growRect(static_cast<int16_t>(-defaultFrameWidth()));
    state_ &= ~uint32_t{QB_BSTATE_DEFAULT_FRAME};
    if (QBCard* card = currentCard()) card->clearDefaultButton(this);
  }
  // The card would hold on to a deleted button.
  if (QBCard* card = currentCard()) card->forgetButton(this);
  unregisterMnemonic();
  freeMenu(false);
  if (combo_field_ != nullptr) {
    // The undo records may name the entry.
    QBundos.clear();
    deleteComboField();
  }
  if (accelerator_key_ != 0) QBstacks.deleteAccelerator(this, getStack());
}

void QBButton::setRect(const QBRectangle& rect) {
  rect_ = rect;
  placeComboField();
  // A built menu is rebuilt at the new size.
  freeMenu(false);
}

void QBButton::setDefault(bool on) {
  // Without this test a second call with the same value would grow or shrink the rectangle again.
  if (((state_ & QB_BSTATE_DEFAULT_FRAME) != 0) == on) return;
  const QBRectangle old = rect_;
  setState(on, QB_BSTATE_DEFAULT_FRAME);
  growRect(static_cast<int16_t>(on ? defaultFrameWidth() : -defaultFrameWidth()));
  // Covers both rectangles, because a button that loses its frame must also have the area of the
  // old frame repainted.
  redraw(util_union_rects(old, rect_), true);
}

// Icons.

void QBButton::closeIcon() {
  if (icons_ == nullptr || icons_->shown == nullptr) return;
  QBControl* image = icons_->shown;
  // Forgotten before the image is closed, so that a call back into the button meanwhile finds no
  // icon shown.
  icons_->shown = nullptr;
  image->close();
  if (QBiconservices != nullptr) QBiconservices->removeUser(image, this);
}

void QBButton::freeIcons() {
  closeIcon();
  delete icons_;
  icons_ = nullptr;
  flags_ &= ~uint32_t{QB_BUTTON_HAS_ICONS | QB_BUTTON_SHOW_ICON};
}

// Replaces the whole set of icons, so ids for the other states are lost as well. An id of 0 just
// removes the icons and counts as success.
bool QBButton::setPlainIcon(uint32_t id) {
  freeIcons();
  if (id == 0) return true;
  icons_ = new Icons;
  if (icons_ == nullptr) return false;
  icons_->ids[QB_ICON_PLAIN] = id;
  flags_ |= QB_BUTTON_HAS_ICONS | QB_BUTTON_SHOW_ICON;
  reopenIcon();
  return true;
}

void QBButton::reopenIcon() {
  if (!isOpen() || icons_ == nullptr) return;
  // The first state that applies picks the slot: disabled, armed, hilited, visited, then plain. An
  // armed button uses the hilited slot while QBbuttonstate is not 0.
  QBIconSlot slot = QB_ICON_PLAIN;
  if ((flags_ & QB_FLAG_DISABLED) != 0) {
    slot = QB_ICON_DISABLED;
  } else if ((state_ & QB_BSTATE_ARMED) != 0) {
    slot = QBbuttonstate != 0 ? QB_ICON_HILITED : QB_ICON_ARMED;
  } else if (isHilited()) {
    slot = QB_ICON_HILITED;
  } else if ((state_ & QB_BSTATE_VISITED) != 0) {
    slot = QB_ICON_VISITED;
  }
  uint32_t id = icons_->ids[slot];
  // A state without its own icon uses the plain one: with 210 as the plain id and 0 for armed, an
  // armed button shows 210.
  if (id == 0) id = icons_->ids[QB_ICON_PLAIN];
  // The image is already up, and closing and opening it again would change nothing.
  if (icons_->shown != nullptr && icons_->shown->getId() == id) return;
  closeIcon();
  auto* stack = dynamic_cast<QBStack*>(getStack());
  if (stack == nullptr || id == 0 || QBiconservices == nullptr) return;
  auto* image = dynamic_cast<QBControl*>(stack->getObjectById(QB_TYPE_IMAGE, id));
  // The button must be registered as a user before the image counts as shown, since closeIcon
  // removes that registration for whatever shown holds.
  if (image == nullptr || !QBiconservices->addUser(image, this)) return;
  icons_->shown = image;
  image->open();
}

void QBButton::imageChanged() {
  if (isOpen()) redraw(rect_, false);
}

void QBButton::imageDeleted(QBImage* image) {
  (void)image;
  // The shown icon is the one image the button is a user of; it is going, so it is
  // neither closed nor told again.
  if (icons_ != nullptr) icons_->shown = nullptr;
}

// Mnemonics and accelerators.

void QBButton::registerMnemonic() {
  if (!isOpen() || mnemonic_ == 0) return;
  const char* text = shownLabel();
  // mnemonic_ is a position in the label counted from 1, and 0 means none. With "Save" and 3 the
  // key is "v"; a position past the end of the label registers nothing.
  if (text == nullptr || strlen(text) < mnemonic_) return;
  const auto key = static_cast<uint8_t>(qb_tolower(static_cast<unsigned char>(text[mnemonic_ - 1])));
  auto* stack = dynamic_cast<QBStack*>(getStack());
  if (stack == nullptr || !stack->addMnemonic(this, key)) return;
  // The key and the stack are remembered as registered, so that unregisterMnemonic can undo this
  // even if the label or the owner has changed since.
  mnemonic_key_ = key;
  mnemonic_stack_.reset(stack);
  // A menu opens by Alt with its letter from any open stack.
  if ((text_ != nullptr || menu_name_ != nullptr) && QBstacks.addMnemonic(this, key)) mnemonic_listed_ = true;
}

void QBButton::unregisterMnemonic() {
  // A key of 0 means nothing is registered, so close and the destructor can both call this.
  if (mnemonic_key_ == 0) return;
  // The stack is reached through the stored handle and not through getStack, and is tested because
  // the handle may no longer have an object.
  if (auto* stack = static_cast<QBStack*>(mnemonic_stack_.get())) stack->deleteMnemonic(this);
  mnemonic_stack_.reset(nullptr);
  if (mnemonic_listed_) QBstacks.deleteMnemonic(this);
  mnemonic_listed_ = false;
  mnemonic_key_ = 0;
}

// Registers the key for the stack passed in, which need not be the button's own; removeAccelerator
// takes it back for the same stack.
void QBButton::installAccelerator(QBObject* stack) {
  if (accelerator_key_ != 0) QBstacks.addAccelerator(this, stack, accelerator_key_, accelerator_modifiers_);
}

void QBButton::removeAccelerator(QBObject* stack) {
  if (accelerator_key_ != 0) QBstacks.deleteAccelerator(this, stack);
}

// Lookups.

QBControl* QBButton::findNum(uint16_t type, uint16_t& index) {
  const bool menu = type == kTypeMenu && style() == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_PULLDOWN;
  if (type != QB_TYPE_BUTTON && type != QB_TYPE_ANY_CONTROL && !menu) return nullptr;
  // index counts down across the controls asked in turn. With index 2, two matching buttons bring
  // it to 0 and the third returns itself; a control of another type leaves it alone.
  if (index == 0) return this;
  --index;
  return nullptr;
}

QBControl* QBButton::findName(uint16_t type, const QBString& name) {
  const bool menu = type == kTypeMenu && style() == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_PULLDOWN;
  if (type != QB_TYPE_BUTTON && type != QB_TYPE_ANY_CONTROL && !menu) return nullptr;
  // The name is matched as a button's even when the lookup was for a menu.
  return util_match_object_name(name, QB_TYPE_BUTTON, name_.get()) ? this : nullptr;
}

bool QBButton::count(uint16_t type, const QBObject* target, uint16_t& count) {
  const bool menu = type == kTypeMenu && style() == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_PULLDOWN;
  // The button counts itself before it reports whether it is the target, so on a match count is
  // the target's number starting from 1. The count stops at 65535 and does not wrap.
  if ((type == QB_TYPE_BUTTON || type == QB_TYPE_ANY_CONTROL || menu) && count != UINT16_MAX) ++count;
  return target == this;
}

bool QBButton::hitTest(const QBRectangle& rect) {
  if ((flags_ & QB_FLAG_VISIBLE) == 0 && !QBshowinvisibles) return false;
  QBRectangle area = rect_;
  if (isTabbed()) {
    const int32_t row = tabRowHeight();
    // Of a tabbed button only the row of tabs can be hit: with a height of 200 and a row of 22,
    // the lower 178 are left to what lies there. The height is only ever reduced, so a row taller
    // than the button changes nothing.
    if (row < area.height) area.height = static_cast<uint16_t>(row);
  }
  const QBRectangle overlap = util_intersect_rects(area, rect);
  return overlap.width != 0 && overlap.height != 0;
}
