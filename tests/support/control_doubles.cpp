#include "support/control_doubles.h"

#include <cstdio>

#include "core/stackfile/iohelpers.h"

namespace {

std::string line(const char* what, const QBObject* object) {
  return std::string(what) + " " + std::to_string(object != nullptr ? object->getId() : 0);
}

std::string rect_text(const QBRectangle& r) {
  char text[64];
  snprintf(text, sizeof text, "%d,%d,%d,%d", r.x, r.y, r.x + r.width, r.y + r.height);
  return text;
}

}  // namespace

int QBTestControl::save(QBStream* stream) {
  const int status = io_write_u8(tag_, stream);
  return status == QB_IO_NORMAL ? QBControl::save(stream) : status;
}

QBControl* QBTestControl::clone(bool attach, uint16_t how) {
  bool ok = false;
  QBTestControl* copy = new QBTestControl(*this, ok);
  if (copy != nullptr && !ok) {
    delete copy;
    return nullptr;
  }
  if (copy != nullptr && attach) copy->attach(how);
  return copy;
}

int QBTestControl::handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                                 bool visitBackgrounds) {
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
  log.push_back(line("addToCard", card));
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
