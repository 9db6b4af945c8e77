// QBControlServices: what controls and groups ask of the stacks and cards above
// them (the tool, ids, the stack's control list, a card's children, redrawing). The
// stack layer installs one implementation in QBcontrolservices
// (objects/control/globals.h). Until then a control behaves as one in no stack:
// browse tool, no ids handed out, nothing placed on a card, nothing drawn.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"

class QBControl;
class QBObject;

class QBControlServices {
 public:
  QBControlServices() = default;
  QBControlServices(const QBControlServices&) = delete;
  QBControlServices& operator=(const QBControlServices&) = delete;
  virtual ~QBControlServices() = default;

  // `stack` is what QBObject::getStack answers for the control; it may be null or an
  // object that is no stack (a control without owner answers QBdefaultstack).

  // The tool in effect in the stack (1 browse, 10 help, 16 pointer, ...).
  virtual uint16_t getTool(QBObject* stack) = 0;
  // The stack's cantModify.
  virtual bool isCantModify(QBObject* stack) = 0;
  // A new id from the stack's id counter; 0 when the object is no stack.
  virtual uint32_t newObjectId(QBObject* stack) = 0;
  // The stack's list of all controls: append (the stack becomes the owner, the id is
  // kept) and take out (nothing is deleted).
  virtual void addToStack(QBObject* stack, QBControl* control) = 0;
  virtual void removeFromStack(QBObject* stack, QBControl* control) = 0;
  // A card's children: add on top (owner the card while it is open), remove (the
  // stack becomes the owner; with forget the card's focus and mouse pointers let
  // go of it). False when the object is no card or does not hold the control.
  virtual bool addToCard(QBObject* card, QBControl* control, bool redraw) = 0;
  virtual bool removeFromCard(QBObject* card, QBControl* control, bool redraw, bool forget) = 0;
  // The cards of the stack in card order (a ring, borrowed), its current card, and
  // whether a card holds a reference to the control of that id.
  virtual QBObject* getCards(QBObject* stack) = 0;
  virtual QBObject* getCurrentCard(QBObject* stack) = 0;
  virtual bool cardHolds(QBObject* card, uint32_t id) = 0;
  // The stack's font table: the index of the entry, added when missing; false when
  // memory ran out or the table is full.
  virtual bool addFont(QBObject* stack, const char* name, uint16_t size, uint16_t style,
                       uint16_t& index) = 0;
  // Drawing: the area of the stack's window is redrawn (updateRect), or the control
  // alone (redrawControl); while the screen is locked the stack only collects the
  // area. A stack without a window draws nothing.
  virtual void updateRect(QBObject* stack, const QBRectangle& rect) = 0;
  virtual void redrawControl(QBObject* stack, QBControl* control) = 0;
  // The window mode the stack is open in (0 closed, 1 top-level editable) and
  // whether it was imported from HyperCard.
  virtual uint16_t getMode(QBObject* stack) = 0;
  virtual bool isHcStack(QBObject* stack) = 0;
  // The internal clipboard: emptied, given an object to own (false when it could
  // not take it: the caller still owns the object), or told that an object goes, so
  // that it holds nothing of it.
  virtual void clearClipboard() = 0;
  virtual bool putInClipboard(QBObject* object) = 0;
  virtual void forgetInClipboard(QBObject* object) = 0;
  // The object selection under the pointer tool. A press on a control: with shift a
  // selected control leaves the selection (false: the press ends there) unless a
  // handle was hit, an unselected one joins it; without shift an unselected control
  // becomes the only selected object; a selected one becomes the first. Then the
  // selection's move with the pointer (QBSelection).
  virtual bool pressSelect(QBControl* control, bool shift, bool onHandle) = 0;
  virtual void startMove(int16_t x, int16_t y, bool duplicate) = 0;
  virtual void continueMove(int16_t x, int16_t y) = 0;
  virtual bool endMove() = 0;
  // The control becomes the only selected object, nobody told of the others.
  virtual void selectOnly(QBControl* control) = 0;
  // The tool tip takes the text (empty or null: no tip); it shows after the delay.
  virtual void setToolTip(const char* text) = 0;
};
