// Doubles for control tests: a control class of a type chosen by the test (the real
// buttons and fields come later), and control services that play the stack and card
// layer and record what the controls asked of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/control/control.h"
#include "objects/control/control_services.h"
#include "platform/io_status.h"

// A per-card value of a test control, as a button's hilite would be.
class QBTestCardValue : public QBCardData {
 public:
  QBTestCardValue(uint32_t card_id, const QBObject* owner, int v) : QBCardData(card_id, owner), value(v) {}
  QBCardData* duplicate() const override { return new QBTestCardValue(cardId, control, value); }
  int value;
};

class QBTestControl : public QBControl {
 public:
  QBTestControl(uint16_t type, const char* type_name, uint8_t tag) : type_(type), type_name_(type_name), tag_(tag) {}
  // The copy has no per-card values: they come back through the card's data.
  QBTestControl(const QBTestControl& source, bool& ok)
      : QBControl(source, ok), type_(source.type_), type_name_(source.type_name_), tag_(source.tag_) {}
  ~QBTestControl() override { qb_delete_card_data(values_); }

  // The value on a card (0 when none) and setting it.
  int cardValue(uint32_t card_id) const;
  void setCardValue(uint32_t card_id, int value);
  QBCardData* getCardData(uint32_t card_id, bool copy) override;
  void replaceCardData(QBCardData*& ring, uint32_t card_id) override;

  uint16_t getType() const override { return type_; }
  const char* getTypeName() const override { return type_name_; }
  // Its tag and the common object record, as a class of its own would write them.
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;
  // Notes each message offered to it in `heard` (when set) before handling it.
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override;
  // Calls from its own script come through handleMessage too, so that it hears them.
  QBMessageStatus receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                  QBHandlerCache* cache) override {
    return QBMessageTarget::receiveCall(ep, kind, name, params, cache);
  }
  QBEvalStatus callFunction(QBHandlerCall& call, QBExecPoint& ep) override {
    return QBMessageTarget::callFunction(call, ep);
  }
  void flipHorizontal() override { ++flips; }
  void flipVertical() override { ++flips; }

  std::vector<std::string>* heard = nullptr;  // borrowed from the test
  int flips = 0;

 private:
  uint16_t type_;
  const char* type_name_;  // borrowed: a literal of the test
  uint8_t tag_;
  QBCardData* values_ = nullptr;  // owned ring of QBTestCardValue
};

// Plays one stack with cards: every call is logged as a line ("addToCard 5").
class QBRecordingControlServices : public QBControlServices {
 public:
  uint16_t getTool(QBObject* stack) override;
  bool isCantModify(QBObject* stack) override;
  uint32_t newObjectId(QBObject* stack) override;
  void addToStack(QBObject* stack, QBControl* control) override;
  void removeFromStack(QBObject* stack, QBControl* control) override;
  bool addToCard(QBObject* card, QBControl* control, bool redraw) override;
  bool removeFromCard(QBObject* card, QBControl* control, bool redraw, bool forget) override;
  QBObject* getCards(QBObject* stack) override;
  QBObject* getCurrentCard(QBObject* stack) override;
  bool cardHolds(QBObject* card, uint32_t id) override;
  bool addFont(QBObject* stack, const char* name, uint16_t size, uint16_t style, uint16_t& index) override;
  void updateRect(QBObject* stack, const QBRectangle& rect) override;
  void redrawControl(QBObject* stack, QBControl* control) override;
  uint16_t getMode(QBObject* stack) override;
  bool isHcStack(QBObject* stack) override;
  // The clipboard: the objects put in are owned here and logged.
  void clearClipboard() override;
  bool putInClipboard(QBObject* object) override;
  void forgetInClipboard(QBObject* object) override;
  bool pressSelect(QBControl* control, bool shift, bool onHandle) override;
  void startMove(int16_t x, int16_t y, bool duplicate) override;
  void continueMove(int16_t x, int16_t y) override;
  bool endMove() override;
  void selectOnly(QBControl* control) override;
  void setToolTip(const char* text) override;
  ~QBRecordingControlServices() override;

  uint16_t tool = 1;
  uint16_t mode = 1;
  std::vector<QBObject*> clipboard;  // owned
  bool cantModify = false;
  bool moved = false;  // what endMove answers
  uint32_t nextId = 1001;
  QBObject* cards = nullptr;        // borrowed ring
  QBObject* currentCard = nullptr;  // borrowed
  // The ids each card holds, by card id.
  std::vector<std::pair<uint32_t, uint32_t>> holdings;
  std::vector<std::string> log;
};
