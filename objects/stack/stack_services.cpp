/*
 * Answers what objects and controls ask about their surroundings by finding the stack or card
 * concerned and passing the call on to it. stack_connect_services publishes two service objects
 * through global pointers, and callers reach the code by way of those. A stack is found with
 * stack_of, a card by a cast or by climbing the owners; where none is found, the answer is a
 * neutral one such as false, null or zero, or the call does nothing. Selection, clipboard and
 * tooltip requests go to their globals and need no stack. The service objects hold no state
 * themselves.
 */
#include "objects/stack/stack_services.h"

#include "core/display/globals.h"
#include "objects/base/globals.h"
#include "objects/base/textstyle.h"
#include "objects/base/object_services.h"
#include "objects/control/control.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/control/paint_services.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"
#include "objects/stack/tooltip.h"

namespace {

// The font of an object that no owner gives one.
constexpr const char* kDefaultFontName = "helvetica";
constexpr uint16_t kDefaultFontSize = 14;

// The stack an object belongs to, or null when its chain ends elsewhere.
QBStack* stack_of(const QBObject* object) {
  // The cast drops const only because getStack() is called on a non-const object. The control
  // services pass a stack itself here, which relies on getStack() answering with that stack.
  if (object == nullptr) return nullptr;
  return dynamic_cast<QBStack*>(const_cast<QBObject*>(object)->getStack());
}

class QBStackServices final : public QBObjectServices {
 public:
  QBObject* findControlById(const QBObject* holder, uint32_t id) override {
    QBStack* stack = stack_of(holder);
    // The holder serves only to find the stack; the search is the stack's and is not limited to
    // the holder's children.
    return stack != nullptr ? stack->findControlById(QB_TYPE_ANY_CONTROL, id) : nullptr;
  }
  QBObject* findImageById(const QBObject* requester, uint32_t id) override {
    QBStack* stack = stack_of(requester);
    return stack != nullptr ? stack->findControlById(QB_TYPE_IMAGE, id) : nullptr;
  }
  bool makePattern(QBObject* image, QBDrawable*& pixmap, QBColor*& colors, uint16_t& count) override {
    return QBpaintservices != nullptr && QBpaintservices->makePattern(image, pixmap, colors, count);
  }
  bool getFontEntry(const QBObject* object, uint16_t font_index, const char*& name, uint16_t& size,
                    uint16_t& style, QBFontMetrics*& font) override {
    QBStack* stack = stack_of(object);
    // Valid indexes run from 0 to the count less one: with 3 fonts, index 3 is refused and the
    // outputs stay untouched. A true result says that the entry exists, not that resolveFont found
    // a font for it.
    if (stack == nullptr || font_index >= stack->getFontCount()) return false;
    const QBStackFont& entry = stack->getFonts()[font_index];
    name = entry.name != nullptr ? entry.name : "";
    size = entry.size;
    style = entry.style;
    font = stack->resolveFont(font_index);
    return true;
  }
  QBFontMetrics* getDefaultFont() override {
    return QBfontlist.getFont(kDefaultFontName, kDefaultFontSize, QB_STYLE_PLAIN, false);
  }
  QBObject* getDefaultStack() override { return QBdefaultstack; }
  // The place among controls of any type, where getNumber below counts those of the object's own
  // type. The output is zeroed first, so it is 0 when there is no card to ask.
  bool getLayer(QBObject* object, uint16_t& layer) override {
    layer = 0;
    QBCard* card = card_holding(object);
    return card != nullptr && card->countChildren(QB_TYPE_ANY_CONTROL, 0, object, layer, false);
  }
  bool getNumber(QBObject* object, uint16_t& number) override {
    number = 0;
    QBCard* card = card_holding(object);
    if (card == nullptr) return false;
    uint16_t level = 0;
    // The object cannot be null here, since card_holding gives no card for a null one.
    QBObject* stack = object->getStack();
    if (stack != nullptr && stack->getHcAddressing()) {
      // The group nearest the card decides the level.
      bool background = false;
      // Each round overwrites the result, so the outermost group wins. For a button in a plain
      // group inside a background group, the first round gives false and the second true, and the
      // level is the background. A control directly on the card skips the loop and gets the card
      // level.
      for (QBObject* at = object->getOwner(); at != nullptr && at->getType() == QB_TYPE_GROUP; at = at->getOwner()) {
        const auto* group = dynamic_cast<const QBGroup*>(at);
        background = group != nullptr && group->isBackground();
      }
      level = background ? uint16_t{QB_TYPE_BACKGROUND} : uint16_t{QB_TYPE_CARD};
    }
    return card->countChildren(object->getType(), level, object, number, false);
  }
  bool relayer(QBObject* object, uint16_t layer) override {
    QBCard* card = card_holding(object);
    auto* control = dynamic_cast<QBControl*>(object);
    return card != nullptr && control != nullptr && card->relayer(control, layer);
  }

 private:
  // The card the control lies on: up through its groups to the card, or, for a
  // control its stack holds while the card is closed, the stack's current card.
  static QBCard* card_holding(QBObject* object) {
    // The climb starts at the owner, so the object's own type plays no part. It passes through any
    // depth of nested groups and ends at the first owner that is no group.
    QBObject* at = object != nullptr ? object->getOwner() : nullptr;
    while (at != nullptr && at->getType() == QB_TYPE_GROUP) at = at->getOwner();
    if (at == nullptr) return nullptr;
    if (at->getType() == QB_TYPE_CARD) return dynamic_cast<QBCard*>(at);
    QBStack* stack = dynamic_cast<QBStack*>(at);
    // This can still be null when the stack has no current card, so callers test the result.
    return stack != nullptr ? stack->getCurrentCard() : nullptr;
  }
};

QBCard* card_of(QBObject* object) { return dynamic_cast<QBCard*>(object); }

// What controls and groups ask of their stack and card. The stacks have no windows
// yet, so nothing is drawn.
class QBStackControlServices final : public QBControlServices {
 public:
  uint16_t getTool(QBObject* stack) override {
    QBStack* s = stack_of(stack);
    return s != nullptr ? s->getTool() : uint16_t{QB_TOOL_BROWSE};
  }
  bool isCantModify(QBObject* stack) override {
    QBStack* s = stack_of(stack);
    return s != nullptr && s->isCantModify();
  }
  uint32_t newObjectId(QBObject* stack) override {
    QBStack* s = stack_of(stack);
    return s != nullptr ? s->newObjectId() : 0;
  }
  void addToStack(QBObject* stack, QBControl* control) override {
    QBStack* s = stack_of(stack);
    if (s != nullptr) s->addControl(control);
  }
  void removeFromStack(QBObject* stack, QBControl* control) override {
    QBStack* s = stack_of(stack);
    if (s == nullptr || s->getControls() == nullptr) return;
    // Only a control of the ring is taken out: a group's child is no element of it.
    const QBObject* c = s->getControls();
    do {
      if (c == control) {
        // Returns at once, because the walk cannot go on from an element that has just left the
        // ring.
        s->removeControl(control);
        return;
      }
      c = qb_next(c);
    } while (c != s->getControls());
  }
  bool addToCard(QBObject* card, QBControl* control, bool redraw) override {
    (void)redraw;
    QBCard* c = card_of(card);
    return c != nullptr && c->addControl(control) != nullptr;
  }
  bool removeFromCard(QBObject* card, QBControl* control, bool redraw, bool forget) override {
    // The card always lets go of its focus and mouse pointers to the control.
    (void)redraw;
    (void)forget;
    QBCard* c = card_of(card);
    return c != nullptr && c->removeControl(control);
  }
  QBObject* getCards(QBObject* stack) override {
    QBStack* s = stack_of(stack);
    return s != nullptr ? s->getCards() : nullptr;
  }
  QBObject* getCurrentCard(QBObject* stack) override {
    QBStack* s = stack_of(stack);
    return s != nullptr ? s->getCurrentCard() : nullptr;
  }
  bool cardHolds(QBObject* card, uint32_t id) override {
    QBCard* c = card_of(card);
    return c != nullptr && c->hasChildId(id);
  }
  bool addFont(QBObject* stack, const char* name, uint16_t size, uint16_t style, uint16_t& index) override {
    QBStack* s = stack_of(stack);
    return s != nullptr && s->findOrAddFont(name, size, style, index);
  }
  void updateRect(QBObject* stack, const QBRectangle& rect) override {
    if (QBStack* s = stack_of(stack)) s->updateRect(rect);
  }
  void setToolTip(const char* text) override {
    if (QBtooltip != nullptr) QBtooltip->setText(text);
  }
  void redrawControl(QBObject* stack, QBControl* control) override {
    // The card draws the control's area, with what lies under and over it.
    QBStack* s = stack_of(stack);
    // Covers the rectangle the control has now. An area it has just moved away from needs an
    // updateRect of its own.
    if (s != nullptr && control != nullptr) s->updateRect(control->getRect());
  }
  uint16_t getMode(QBObject* stack) override {
    QBStack* s = stack_of(stack);
    return s != nullptr ? s->getMode() : 0;
  }
  bool isHcStack(QBObject* stack) override {
    QBStack* s = stack_of(stack);
    return s != nullptr && s->isHcStack();
  }
  void clearClipboard() override { QBclipboard.clear(); }
  bool putInClipboard(QBObject* object) override { return QBclipboard.putObject(object); }
  void forgetInClipboard(QBObject* object) override { QBclipboard.forget(object); }
  // Returns whether the control is selected afterwards. A press on a selected control without
  // shift keeps the whole selection, so several controls can be moved together; with shift it
  // takes that control out. A press on an unselected one replaces the selection, or extends it
  // with shift. On a handle, shift is ignored and the control ends up selected and first.
  bool pressSelect(QBControl* control, bool shift, bool onHandle) override {
    if (QBselected.contains(control) || onHandle) {
      if (shift && !onHandle) {
        QBselected.remove(control);
        return false;
      }
      if (!QBselected.contains(control)) QBselected.add(control);
      QBselected.makeFirst(control);
      return true;
    }
    if (!shift) QBselected.clear(true);
    QBselected.add(control);
    return true;
  }
  // The three move calls act on the whole selection, so pressSelect or selectOnly has to settle it
  // before a move starts.
  void startMove(int16_t x, int16_t y, bool duplicate) override { QBselected.startMove(x, y, duplicate); }
  void continueMove(int16_t x, int16_t y) override { QBselected.continueMove(x, y); }
  bool endMove() override { return QBselected.endMove(); }
  void selectOnly(QBControl* control) override { QBselected.selectOnly(control); }
};

QBStackServices stack_services;
QBStackControlServices control_services;

}  // namespace

// The pointers refer to objects with static lifetime, so nobody may delete them, and a second call
// merely sets the same values again.
void stack_connect_services() {
  QBobjectservices = &stack_services;
  QBcontrolservices = &control_services;
}
