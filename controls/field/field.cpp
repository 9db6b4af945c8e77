// The field as an object: construction, copies, per-card texts travelling with
// cards, drawing, and the stored record (tag 10).
#include "controls/field/field.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "controls/field/field_edit.h"
#include "controls/graphic/graphic.h"
#include "controls/player/player.h"
#include "controls/scrollbar/scrollbar.h"
#include "controls/text/carddata.h"
#include "controls/text/paragraph.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/variable.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"
#include "objects/stack/globals.h"
#include "platform/stream.h"

namespace {

// Records up to "2.0" hold the rectangle with the focus border around it.
bool old_rect_form(const char* version) { return version != nullptr && strncmp(version, "2.0", 3) <= 0; }

// Twice the border comes off, one for each side, computed in 32 bits so that a size smaller than
// both borders becomes 0 instead of wrapping to a huge unsigned value.
uint16_t shrunk(uint16_t size) {
  const int32_t left = int32_t{size} - 2 * QB_FOCUS_BORDER_WIDTH;
  return static_cast<uint16_t>(left < 0 ? 0 : left);
}

// Takes the record off the ring without deleting it, so the caller owns it afterwards. The list
// call may change the head, which is why it works on a base-class pointer that is then cast back
// into the ring.
void unlink_record(QBFieldCardData*& ring, QBFieldCardData* record) {
  QBListNode* head = ring;
  record->removeFrom(head);
  ring = static_cast<QBFieldCardData*>(head);
}

// Of two records of one card the first is kept, found by sorting the records by card
// once they are all read instead of looking through those before each one. False
// when memory ran out.
bool drop_repeated_records(QBFieldCardData*& ring) {
  // An empty ring or a single record cannot hold a repeat.
  if (ring == nullptr || qb_next(ring) == ring) return true;
  uint64_t count = 0;
  QBFieldCardData* each = ring;
  do {
    ++count;
    each = qb_next(each);
  } while (each != ring);
  QBOwnedBlock<QBFieldCardData*> all(engine_alloc_array<QBFieldCardData*>(count));
  if (all == nullptr) return false;
  QBFieldCardData** records = all.get();
  // The counting loop ended back at the head, so the array is filled in ring order, which is the
  // order the records were read in.
  for (uint64_t i = 0; i < count; ++i, each = qb_next(each)) records[i] = each;
  // The sort has to be stable: records of one card keep their reading order, so the first one read
  // leads its run. Cards read as 5, 3, 5 become 3, 5, 5, and the last 5 is the later record.
  std::stable_sort(records, records + count,
                   [](const QBFieldCardData* a, const QBFieldCardData* b) { return a->cardId < b->cardId; });
  // kept is the index of the first record of the current run. Deleted records always lie after it,
  // so the comparison does not touch freed memory.
  for (uint64_t i = 1, kept = 0; i < count; ++i) {
    if (records[i]->cardId != records[kept]->cardId) {
      kept = i;
      continue;
    }
    unlink_record(ring, records[i]);
    delete records[i];
  }
  return true;
}

}  // namespace

QBField::QBField() {
  flags_ |= QB_FLAG_TRAVERSAL_ON | QB_FIELD_FIXED_HEIGHT;
  setMargins(QB_FIELD_MARGIN, QB_FIELD_MARGIN, QB_FIELD_MARGIN, QB_FIELD_MARGIN);
}

// Failures are reported through ok and not by stopping, so the object is always complete enough
// for its destructor; clone() then throws it away. The selection, the found box, the editing
// state, the layout and the joined text copy are not taken over and start at their defaults.
QBField::QBField(const QBField& source, bool& ok)
    : QBControl(source, ok),
      first_indent_(source.first_indent_),
      scrollbar_width_(source.scrollbar_width_),
      hscroll_(source.hscroll_),
      vscroll_(source.vscroll_) {
  if (source.texts_ != nullptr) {
    QBListNode* head = nullptr;
    const QBFieldCardData* record = source.texts_;
    do {
      QBCardData* copy = record->duplicate();
      if (copy == nullptr) {
        ok = false;
        break;
      }
      // replaceCardData() finds a field's records by this pointer, so each copy must name the new
      // field and not the source.
      copy->control = this;
      copy->appendTo(head);
      record = qb_next(record);
    } while (record != source.texts_);
    // Also reached after a failed duplicate, so that the records copied so far hang on the field
    // and are freed with it.
    texts_ = static_cast<QBFieldCardData*>(head);
  }
  for (QBScrollbar* QBField::*slot : {&QBField::vscrollbar_, &QBField::hscrollbar_}) {
    if (QBScrollbar* bar = source.*slot) {
      auto* copy = static_cast<QBScrollbar*>(bar->clone(false, 0));
      if (copy == nullptr) {
        ok = false;
        continue;
      }
      copy->setOwner(this);
      copy->allowMessages(false);
      this->*slot = copy;
    }
  }
  if (source.tab_count_ > 0) {
    tab_stops_ = engine_alloc_array<uint16_t>(source.tab_count_);
    if (tab_stops_ == nullptr) {
      ok = false;
    } else {
      // The count is set only once the array is filled; after a failed allocation it stays 0 and
      // matches the null pointer.
      memcpy(tab_stops_, source.tab_stops_, sizeof(uint16_t) * source.tab_count_);
      tab_count_ = source.tab_count_;
    }
  }
  if (!util_clone_owned(label_, source.label_)) ok = false;
}

// Globals that point at this field, or that count or flag something for it, are given back before
// its memory goes; otherwise they would dangle or stay raised with no field left to lower them.
QBField::~QBField() {
  if (QBfoundfield == this) QBfoundfield = nullptr;
  // The click and selection functions read these later.
  if (QBclickfield == this) QBclickfield = nullptr;
  if (QBactivefield == this) QBactivefield = nullptr;
  // The pointer was over its text.
  if ((edit_state_ & QB_FIELD_TEXT_CURSOR) != 0 && QBtextcursorcount != 0) --QBtextcursorcount;
  if ((edit_state_ & QB_FIELD_DRAGGING) != 0) QBtextdrag = false;
  QBCardData* ring = texts_;
  qb_delete_card_data(ring);
  delete vscrollbar_;
  delete hscrollbar_;
  engine_delete(tab_stops_);
  delete text_copy_;
}

// The copy is attached only when every part was copied. A partial copy is deleted here by its
// unique_ptr and the caller gets null.
QBControl* QBField::clone(bool attach, uint16_t how) {
  bool ok = true;
  std::unique_ptr<QBField> copy(new QBField(*this, ok));
  if (copy == nullptr || !ok) return nullptr;
  if (attach) copy->attach(how);
  return copy.release();
}

void QBField::open() {
  for (QBScrollbar* bar : {vscrollbar_, hscrollbar_}) {
    if (bar != nullptr) bar->open();
  }
  QBControl::open();
}

void QBField::close() {
  // The found box goes only with the last close, judged by the count before the base class has
  // handled it.
  if (QBfoundfield == this && open_count_ <= 1) clearFound();
  QBControl::close();
  for (QBScrollbar* bar : {vscrollbar_, hscrollbar_}) {
    // Compared with the count the base close leaves: if the field is then at 1, a bar at 2 is
    // closed and a bar at 1 is left alone.
    if (bar != nullptr && bar->getOpenCount() > open_count_) bar->close();
  }
}

// Tried in order: shared text gives 0, a named card gives its own id, a field directly on a card
// gives that card, and otherwise the stack's current card counts. With no current card the answer
// is 0 as well, the same id that shared text uses.
uint32_t QBField::textId(uint32_t cardId) {
  if ((flags_ & QB_FIELD_SHARED_TEXT) != 0) return 0;
  if (cardId != 0) return cardId;
  if (owner_ != nullptr && owner_->getType() == QB_TYPE_CARD) return owner_->getId();
  QBObject* card = QBcontrolservices != nullptr ? QBcontrolservices->getCurrentCard(getStack()) : nullptr;
  return card != nullptr ? card->getId() : 0;
}

// A walk over the whole ring, so its cost grows with the number of cards that have text. The first
// match wins, which is why load() removes repeated ids.
QBFieldCardData* QBField::record(uint32_t id, bool make) {
  if (texts_ != nullptr) {
    QBFieldCardData* record = texts_;
    do {
      if (record->cardId == id) return record;
      record = qb_next(record);
    } while (record != texts_);
  }
  if (!make) return nullptr;
  QBFieldCardData* made = new QBFieldCardData(id, this);
  if (made == nullptr) return nullptr;
  QBListNode* head = texts_;
  made->appendTo(head);
  texts_ = static_cast<QBFieldCardData*>(head);
  return made;
}

bool QBField::addCardText(uint32_t cardId) {
  if (texts_ != nullptr && texts_->cardId == cardId) return true;
  QBFieldCardData* made = new QBFieldCardData(cardId, this);
  if (made == nullptr) return false;
  QBListNode* head = texts_;
  // Put at the head, where record() looks first.
  made->prependTo(head);
  texts_ = made;
  return true;
}

QBParagraph* QBField::paragraphsOf(uint32_t cardId) {
  QBFieldCardData* data = record(textId(cardId), true);
  return data != nullptr ? data->getParagraphs() : nullptr;
}

// With copy the caller gets a duplicate and the field keeps its record; without it the record
// itself leaves the field and the caller owns it. The id is used as given, so 0 does not mean the
// current card here as it does in paragraphsOf().
QBCardData* QBField::getCardData(uint32_t card_id, bool copy) {
  // The shared text stays with the field.
  if ((flags_ & QB_FIELD_SHARED_TEXT) != 0) return nullptr;
  QBFieldCardData* data = record(card_id, false);
  if (data == nullptr) return nullptr;
  if (copy) return data->duplicate();
  unlink_record(texts_, data);
  return data;
}

// Takes this field's record, the first one naming it, out of the caller's ring and makes it the
// text of card_id, replacing any text that card had. Records of other controls stay in the ring
// for their own controls to collect.
void QBField::replaceCardData(QBCardData*& ring, uint32_t card_id) {
  if (ring == nullptr) return;
  QBCardData* mine = nullptr;
  QBCardData* each = ring;
  do {
    if (each->control == this) {
      mine = each;
      break;
    }
    each = qb_next(each);
  } while (each != ring);
  if (mine == nullptr) return;
  QBListNode* head = ring;
  mine->removeFrom(head);
  ring = static_cast<QBCardData*>(head);
  auto* data = dynamic_cast<QBFieldCardData*>(mine);
  // The record is already off the caller's ring, so one that cannot be used must be deleted here
  // or it would leak.
  if (data == nullptr || (flags_ & QB_FIELD_SHARED_TEXT) != 0) {
    delete mine;
    return;
  }
  if (QBFieldCardData* old = record(card_id, false)) {
    unlink_record(texts_, old);
    delete old;
  }
  // The record may still carry the id of the card it came from; lookups go by this id.
  data->cardId = card_id;
  QBListNode* texts = texts_;
  data->prependTo(texts);
  texts_ = static_cast<QBFieldCardData*>(texts);
  redrawText();
}

void QBField::pruneCardData(QBObject* stack) {
  if (texts_ == nullptr || QBcontrolservices == nullptr) return;
  // The control that cards refer to: the field, or its topmost group.
  const QBObject* placed = this;
  while (placed->getOwner() != nullptr && placed->getOwner()->getType() == QB_TYPE_GROUP) placed = placed->getOwner();
  QBObject* cards = QBcontrolservices->getCards(stack);
  // True when the stack has a card of this id and that card refers to the placed control. A
  // missing card counts as not holding it.
  auto card_holds = [&](uint32_t id) {
    if (cards == nullptr) return false;
    QBObject* card = cards;
    do {
      if (card->getId() == id) return QBcontrolservices->cardHolds(card, placed->getId());
      card = qb_next(card);
    } while (card != cards);
    return false;
  };
  const bool shared = (flags_ & QB_FIELD_SHARED_TEXT) != 0;
  QBFieldCardData* record = texts_;
  // The end is fixed before anything is deleted, because removing the head moves texts_ and a test
  // against the head would no longer mark one full round.
  const QBFieldCardData* last = qb_prev(texts_);
  for (;;) {
    QBFieldCardData* next = qb_next(record);
    // Both next and done are taken while the record still exists; it may be deleted just below.
    const bool done = record == last;
    // The record of id 0 always stays. With shared text every other record goes; without it, a
    // ring of 0, 7 and 9 loses 9 when no card 9 holds the control.
    if (record->cardId != 0 && (shared || !card_holds(record->cardId))) {
      unlink_record(texts_, record);
      delete record;
    }
    if (done || texts_ == nullptr) break;
    record = next;
  }
}

void QBField::changeStack(QBObject* old_stack) {
  QBObject* stack = getStack();
  if (old_stack != nullptr && stack != old_stack && texts_ != nullptr) {
    // The text kept is the one the old stack showed, else the first.
    QBFieldCardData* kept = texts_;
    if ((flags_ & QB_FIELD_SHARED_TEXT) == 0 && QBcontrolservices != nullptr) {
      QBObject* shown = QBcontrolservices->getCurrentCard(old_stack);
      if (QBFieldCardData* found = shown != nullptr ? record(shown->getId(), false) : nullptr) kept = found;
    }
    // The kept record is unlinked first, so that deleting the remaining ring spares it; it then
    // forms the ring alone.
    unlink_record(texts_, kept);
    QBCardData* rest = texts_;
    qb_delete_card_data(rest);
    texts_ = kept;
    // Asked after the move, so this gives the id that applies in the new stack, or 0 for shared
    // text.
    kept->cardId = textId(0);
    if (QBParagraph* ring = kept->getParagraphs()) {
      QBParagraph* paragraph = ring;
      do {
        paragraph->changeStack(old_stack, stack);
        paragraph = qb_next(paragraph);
      } while (paragraph != ring);
    }
    if (isOpen()) {
      // The scroll offsets belonged to the old layout, so they are cleared before the lines are
      // laid out again and the scrollbars set.
      vscroll_ = 0;
      hscroll_ = 0;
      invalidateLayout();
      setScrollbars(false);
    }
  }
  QBControl::changeStack(old_stack);
}

void QBField::redrawText() {
  if (isOpen()) redraw(rect_, false);
}

void QBField::setRect(const QBRectangle& rect) {
  // The base class stores the rectangle first, since the scrollbars are placed within it.
  QBControl::setRect(rect);
  layoutScrollbars();
}

// control is set only on success; on failure the half-read field is deleted and control is left as
// it was.
QBIOStatus QBField::read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  std::unique_ptr<QBField> field(new QBField);
  if (field == nullptr) return QBIOStatus::kError;
  field->setOwner(owner);
  const QBIOStatus status = field->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  control = field.release();
  return QBIOStatus::kNormal;
}

// Reads in the order save() writes: the common record, four margins, the first indent, tab stops
// if flagged, property sets, then tagged texts and scrollbars. Nothing marks the end of a field,
// so the first tag that is not its own ends it.
QBIOStatus QBField::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  int16_t margins[4] = {0, 0, 0, 0};
  for (int16_t& margin : margins) {
    status = io_read_i16(margin, stream);
    if (status != QBIOStatus::kNormal) return status;
  }
  setMargins(margins[0], margins[1], margins[2], margins[3]);
  status = io_read_i16(first_indent_, stream);
  if (status != QBIOStatus::kNormal) return status;
  if ((flags_ & QB_FIELD_TAB_STOPS) != 0) {
    uint16_t count = 0;
    status = io_read_u16(count, stream);
    if (status != QBIOStatus::kNormal) return status;
    // Checked before allocating, so a count larger than the remaining data fails here.
    if (!io_stream_holds(stream, uint64_t{count} * 2)) return QBIOStatus::kError;
    if (count > 0) {
      tab_stops_ = engine_alloc_array<uint16_t>(count);
      if (tab_stops_ == nullptr) return QBIOStatus::kError;
    }
    // Stops that do not increase are dropped.
    for (uint16_t i = 0; i < count; ++i) {
      uint16_t stop = 0;
      status = io_read_u16(stop, stream);
      if (status != QBIOStatus::kNormal) return status;
      // Every stop is read even if dropped, to keep the stream in step. Stops 50, 30, 0, 120 leave
      // 50 and 120 with a count of 2, in an array with room for four.
      if (stop >= 1 && (tab_count_ == 0 || stop > tab_stops_[tab_count_ - 1])) tab_stops_[tab_count_++] = stop;
    }
  }
  // The origin moves in by one border and the size loses two. With a border of 3, for example, x
  // 10 and width 100 would become 13 and 94.
  if (old_rect_form(version)) {
    rect_.x = static_cast<int16_t>(rect_.x + QB_FOCUS_BORDER_WIDTH);
    rect_.y = static_cast<int16_t>(rect_.y + QB_FOCUS_BORDER_WIDTH);
    rect_.width = shrunk(rect_.width);
    rect_.height = shrunk(rect_.height);
    if ((flags_ & QB_FIELD_LIST) != 0) flags_ |= QB_FLAG_TRAVERSAL_ON;
  }
  if ((flags_ & QB_FIELD_VGRID) != 0) flags_ |= QB_FIELD_DONT_WRAP;
  status = readPropertySets(stream);
  if (status != QBIOStatus::kNormal) return status;
  for (;;) {
    uint8_t tag = 0;
    status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (tag == QB_TAG_FIELD_TEXT) {
      std::unique_ptr<QBFieldCardData> data(new QBFieldCardData(0, this));
      if (data == nullptr) return QBIOStatus::kError;
      status = data->load(stream, version, this);
      if (status != QBIOStatus::kNormal) return status;
      QBListNode* head = texts_;
      data.release()->appendTo(head);
      texts_ = static_cast<QBFieldCardData*>(head);
      continue;
    }
    // The flags decide which bar a scrollbar record is. With both set, the first is the vertical
    // bar and the second the horizontal one; a third finds no slot and ends the field.
    QBScrollbar** slot = nullptr;
    if (tag == QB_TAG_SCROLLBAR) {
      if ((flags_ & QB_FLAG_VSCROLLBAR) != 0 && vscrollbar_ == nullptr) {
        slot = &vscrollbar_;
      } else if ((flags_ & QB_FLAG_HSCROLLBAR) != 0 && hscrollbar_ == nullptr) {
        slot = &hscrollbar_;
      }
    }
    if (slot == nullptr) {
      if (!drop_repeated_records(texts_)) return QBIOStatus::kError;
      // The tag just read belongs to whatever follows the field, so the stream steps back one byte
      // for the caller to read it again.
      return os_seek_cur(stream, -1) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
    }
    QBControl* bar = nullptr;
    status = QBScrollbar::read(stream, version, this, bar);
    if (status != QBIOStatus::kNormal) return status;
    *slot = static_cast<QBScrollbar*>(bar);
    (*slot)->allowMessages(false);
    // One thickness serves both bars: the vertical bar's width if there is one, otherwise the
    // horizontal bar's height.
    if (slot == &vscrollbar_) {
      scrollbar_width_ = bar->getRect().width;
    } else if (vscrollbar_ == nullptr) {
      scrollbar_width_ = bar->getRect().height;
    }
  }
}

QBIOStatus QBField::save(QBStream* stream) {
  // Must come before writeRecord(), which stores the flags: load() expects a tab count exactly
  // when this bit is set.
  setFlag(tab_count_ > 0, QB_FIELD_TAB_STOPS);
  QBIOStatus status = io_write_u8(QB_TAG_FIELD, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  // The first failure sticks in status and every later write is skipped, so the caller sees the
  // original error.
  for (int16_t value : {left_margin_, right_margin_, top_margin_, bottom_margin_, first_indent_}) {
    if (status == QBIOStatus::kNormal) status = io_write_i16(value, stream);
  }
  if (status == QBIOStatus::kNormal && tab_count_ > 0) {
    status = io_write_u16(tab_count_, stream);
    for (uint16_t i = 0; status == QBIOStatus::kNormal && i < tab_count_; ++i)
      status = io_write_u16(tab_stops_[i], stream);
  }
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  if (status == QBIOStatus::kNormal && texts_ != nullptr) {
    QBFieldCardData* data = texts_;
    do {
      status = data->save(stream);
      data = qb_next(data);
    } while (status == QBIOStatus::kNormal && data != texts_);
  }
  // Vertical before horizontal, because load() gives the first scrollbar record to the vertical
  // slot when both flags are set.
  if (status == QBIOStatus::kNormal && vscrollbar_ != nullptr) status = vscrollbar_->save(stream);
  if (status == QBIOStatus::kNormal && hscrollbar_ != nullptr) status = hscrollbar_->save(stream);
  return status;
}

void controls_connect_readers() {
  QBControl::setReader(QB_TAG_FIELD, QBField::read);
  QBControl::setReader(QB_TAG_SCROLLBAR, QBScrollbar::read);
  // The cast makes each lambda return the base pointer type instead of its own class.
  QBControl::setMaker(QB_TYPE_FIELD, [] { return static_cast<QBControl*>(new QBField); });
  QBControl::setMaker(QB_TYPE_SCROLLBAR, [] { return static_cast<QBControl*>(new QBScrollbar); });
  graphics_connect_readers();
  player_connect();
}
