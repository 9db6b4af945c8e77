/*
 * Gives control tests a control that keeps one number per card, and services that answer from
 * plain fields and log what they are asked to change. Card values live in a ring the control owns:
 * getCardData hands a node or a copy of it out, and replaceCardData takes back the nodes that
 * belong to this control. On the services' side, addToCard, removeFromCard and cardHolds share a
 * list of card and control id pairs, while objects put in the clipboard belong to the services
 * until cleared or destroyed.
 */
#include "support/control_doubles.h"

#include <cstdio>

#include "core/stackfile/iohelpers.h"

namespace {

std::string line(const char* what, const QBObject* object) {
  return std::string(what) + " " + std::to_string(object != nullptr ? object->getId() : 0);
}

// Written as left, top, right, bottom: x 10, y 20, width 30, height 40 gives "10,20,40,60".
std::string rect_text(const QBRectangle& r) {
  char text[64];
  snprintf(text, sizeof text, "%d,%d,%d,%d", r.x, r.y, r.x + r.width, r.y + r.height);
  return text;
}

}  // namespace

QBIOStatus QBTestControl::save(QBStream* stream) {
  const QBIOStatus status = io_write_u8(tag_, stream);
  // The common record follows only when the tag was written; otherwise the tag's failure is the
  // result.
  return status == QBIOStatus::kNormal ? QBControl::save(stream) : status;
}

QBControl* QBTestControl::clone(bool attach, uint16_t how) {
  bool ok = false;
  QBTestControl* copy = new QBTestControl(*this, ok);
  // The copy constructor reports failure through ok, so a half-made copy is deleted here and is
  // never attached.
  if (copy != nullptr && !ok) {
    delete copy;
    return nullptr;
  }
  if (copy != nullptr && attach) copy->attach(how);
  return copy;
}

namespace {

// The ring is circular, so the walk ends on coming back to its first node, and a null ring is an
// empty one. The cast relies on the ring holding nothing but QBTestCardValue nodes.
QBTestCardValue* find_value(QBCardData* ring, uint32_t card_id) {
  QBCardData* data = ring;
  if (data == nullptr) return nullptr;
  do {
    if (data->cardId == card_id) return static_cast<QBTestCardValue*>(data);
    data = qb_next(data);
  } while (data != ring);
  return nullptr;
}

// The list call works on a head of the base type, so a local carries the head in and the result
// back; the caller's ring must follow when its first node leaves.
void take_out(QBCardData*& ring, QBCardData* data) {
  QBListNode* head = ring;
  data->removeFrom(head);
  ring = static_cast<QBCardData*>(head);
}

void put_in(QBCardData*& ring, QBCardData* data) {
  QBListNode* head = ring;
  data->appendTo(head);
  ring = static_cast<QBCardData*>(head);
}

}  // namespace

int QBTestControl::cardValue(uint32_t card_id) const {
  const QBTestCardValue* value = find_value(values_, card_id);
  return value != nullptr ? value->value : 0;
}

void QBTestControl::setCardValue(uint32_t card_id, int value) {
  // An existing node is changed in place, which keeps the ring to one node per card.
  if (QBTestCardValue* held = find_value(values_, card_id)) {
    held->value = value;
    return;
  }
  put_in(values_, new QBTestCardValue(card_id, this, value));
}

QBCardData* QBTestControl::getCardData(uint32_t card_id, bool copy) {
  QBTestCardValue* held = find_value(values_, card_id);
  if (held == nullptr) return nullptr;
  // A copy leaves the ring as it was. Without copy the node itself is unlinked and passes to the
  // caller, and cardValue gives 0 for that card from then on.
  if (copy) return held->duplicate();
  take_out(values_, held);
  return held;
}

void QBTestControl::replaceCardData(QBCardData*& ring, uint32_t card_id) {
  // Counted beforehand because nodes leave the ring during the second walk: its first node may be
  // gone by then and could not mark the end.
  size_t count = 0;
  if (QBCardData* data = ring) {
    do {
      ++count;
      data = qb_next(data);
    } while (data != ring);
  }
  QBCardData* data = ring;
  for (size_t i = 0; i < count; ++i) {
    // Read before take_out, which unlinks data from its neighbours.
    QBCardData* next = qb_next(data);
    if (data->control == this) {
      take_out(ring, data);
      data->cardId = card_id;
      data->control = this;
      // The old value for this card goes before the new one is linked, so one node per card
      // remains. If the ring holds several nodes of this control, the last one met wins.
      if (QBTestCardValue* old = find_value(values_, card_id)) {
        take_out(values_, old);
        delete old;
      }
      put_in(values_, data);
    }
    data = next;
  }
}

QBMessageStatus QBTestControl::handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                                 bool visitBackgrounds) {
  // Noted before the base class acts, so a message shows up in the list even when no handler takes
  // it.
  if (heard != nullptr) heard->push_back(std::string(name.sptr != nullptr ? name.sptr : "", name.length));
  return QBControl::handleMessage(kind, name, params, pass, visitBackgrounds);
}

uint16_t QBRecordingControlServices::getTool(QBObject* stack) {
  (void)stack;
  return tool;
}

bool QBRecordingControlServices::isCantModify(QBObject* stack) {
  (void)stack;
  return cantModify;
}

uint32_t QBRecordingControlServices::newObjectId(QBObject* stack) {
  (void)stack;
  // Logs the id about to be given: the first call logs "newObjectId 1001", returns 1001 and leaves
  // 1002 for the next.
  log.push_back("newObjectId " + std::to_string(nextId));
  return nextId++;
}

void QBRecordingControlServices::addToStack(QBObject* stack, QBControl* control) {
  log.push_back(line("addToStack", control));
  control->setOwner(stack);
}

void QBRecordingControlServices::removeFromStack(QBObject* stack, QBControl* control) {
  (void)stack;
  log.push_back(line("removeFromStack", control));
}

bool QBRecordingControlServices::addToCard(QBObject* card, QBControl* control, bool redraw) {
  (void)redraw;
  // The line carries the card's id; the control's id is found in holdings only.
  log.push_back(line("addToCard", card));
  // Pairs are not checked for duplicates: adding a control twice takes two removals before
  // cardHolds answers false.
  holdings.push_back({card->getId(), control->getId()});
  control->setOwner(card);
  return true;
}

bool QBRecordingControlServices::removeFromCard(QBObject* card, QBControl* control, bool redraw, bool forget) {
  (void)redraw;
  (void)forget;
  log.push_back(line("removeFromCard", card));
  for (auto it = holdings.begin(); it != holdings.end(); ++it) {
    if (it->first == card->getId() && it->second == control->getId()) {
      // Erasing invalidates the iterator, so the loop is left at once with a single pair removed.
      // The control goes back to the card's owner, as addToStack would have set it; a pair not
      // found changes no owner.
      holdings.erase(it);
      control->setOwner(card->getOwner());
      return true;
    }
  }
  return false;
}

QBObject* QBRecordingControlServices::getCards(QBObject* stack) {
  (void)stack;
  return cards;
}

QBObject* QBRecordingControlServices::getCurrentCard(QBObject* stack) {
  (void)stack;
  return currentCard;
}

bool QBRecordingControlServices::cardHolds(QBObject* card, uint32_t id) {
  for (const auto& holding : holdings) {
    if (holding.first == card->getId() && holding.second == id) return true;
  }
  return false;
}

bool QBRecordingControlServices::addFont(QBObject* stack, const char* name, uint16_t size, uint16_t style,
                                         uint16_t& index) {
  (void)stack;
  log.push_back(std::string("addFont ") + name + " " + std::to_string(size) + " " + std::to_string(style));
  // A fixed index, whatever the font, so a test can expect 7.
  index = 7;
  return true;
}

void QBRecordingControlServices::updateRect(QBObject* stack, const QBRectangle& rect) {
  (void)stack;
  log.push_back("updateRect " + rect_text(rect));
}

void QBRecordingControlServices::redrawControl(QBObject* stack, QBControl* control) {
  (void)stack;
  log.push_back(line("redrawControl", control));
}

uint16_t QBRecordingControlServices::getMode(QBObject* stack) {
  (void)stack;
  return mode;
}

bool QBRecordingControlServices::isHcStack(QBObject* stack) {
  (void)stack;
  return false;
}

void QBRecordingControlServices::clearClipboard() {
  log.push_back("clearClipboard");
  for (QBObject* object : clipboard) delete object;
  // Emptied after the deletes so that the destructor does not delete the same objects again.
  clipboard.clear();
}

bool QBRecordingControlServices::putInClipboard(QBObject* object) {
  log.push_back(line("putInClipboard", object));
  // Ownership passes here: clearClipboard or the destructor deletes the object.
  clipboard.push_back(object);
  return true;
}

void QBRecordingControlServices::forgetInClipboard(QBObject* object) { log.push_back(line("forgetInClipboard", object)); }

bool QBRecordingControlServices::pressSelect(QBControl* control, bool shift, bool onHandle) {
  // With both flags set, control 12 logs "pressSelect shift 12 handle".
  log.push_back(line(shift ? "pressSelect shift" : "pressSelect", control) + (onHandle ? " handle" : ""));
  return true;
}

void QBRecordingControlServices::startMove(int16_t x, int16_t y, bool duplicate) {
  log.push_back("startMove " + std::to_string(x) + "," + std::to_string(y) + (duplicate ? " duplicate" : ""));
}

void QBRecordingControlServices::continueMove(int16_t x, int16_t y) {
  log.push_back("continueMove " + std::to_string(x) + "," + std::to_string(y));
}

bool QBRecordingControlServices::endMove() {
  log.push_back("endMove");
  // Set by the test; startMove and continueMove leave it alone.
  return moved;
}

void QBRecordingControlServices::selectOnly(QBControl* control) {
  log.push_back("selectOnly " + std::to_string(control != nullptr ? control->getId() : 0));
}

void QBRecordingControlServices::setToolTip(const char* text) {
  log.push_back(std::string("setToolTip ") + (text != nullptr ? text : "none"));
}

QBRecordingControlServices::~QBRecordingControlServices() {
  for (QBObject* object : clipboard) delete object;
}
