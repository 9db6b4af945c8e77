// Editing cards and stacks through the clipboard: deleting, cutting, copying,
// pasting and duplicating cards with their controls, backgrounds and per-card data,
// and cutting, copying and pasting stacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object_properties.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "support/control_doubles.h"
#include "support/recording_display.h"
#include "support/object_tree.h"
#include "support/test_object.h"
#include "support/values.h"

namespace {

constexpr uint8_t kButtonTag = 8;

// Gathers child ids in ring order, starting at the card's first child. The references form a
// circle, so the walk stops when it returns to the head; the head is tested only after a step,
// because testing it first would end the loop at once. A card without children gives an empty
// list. For first_ as SetUp builds it, index 0 is the button, 1 the card group and 2 the
// background.
std::vector<uint32_t> child_ids(const QBCard& card) {
  std::vector<uint32_t> ids;
  const QBObjref* ref = card.getChildren();
  if (ref == nullptr) return ids;
  do {
    ids.push_back(ref->getId());
    ref = qb_next(ref);
  } while (ref != card.getChildren());
  return ids;
}

// Walks the circular card list once from the stack's first card. The result keeps the order, so
// comparing it with a literal list checks a card's position as well as its presence.
std::vector<QBCard*> cards_of(const QBStack& stack) {
  std::vector<QBCard*> cards;
  QBCard* card = stack.getCards();
  if (card == nullptr) return cards;
  do {
    cards.push_back(card);
    card = qb_next(card);
  } while (card != stack.getCards());
  return cards;
}

// Looks for the control by address, not by id, so a clone that carries the same id doesn't count
// as the original. The control passed in is never dereferenced.
bool in_controls(const QBStack& stack, const QBObject* control) {
  const QBObject* c = stack.getControls();
  if (c == nullptr) return false;
  do {
    if (c == control) return true;
    c = qb_next(c);
  } while (c != stack.getControls());
  return false;
}

// A stack under a recording root with two cards: the first holds a button with a
// per-card value, a card group and a background that the second card shares.
class CardEditTest : public ObjectTreeFixture {
 protected:
  // Each control is registered with the stack by its helper before a card takes it up. The order
  // of the addControl calls fixes the layers that later tests rely on: button 1, card group 2,
  // background 3.
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    stack_ = makeStack("Main");
    first_ = addCard(*stack_);
    second_ = addCard(*stack_);
    button_ = newButton(*stack_, "b");
    ASSERT_NE(first_->addControl(button_), nullptr);
    button_->setCardValue(first_->getId(), 7);
    cardGroup_ = newGroup(*stack_, "cg", true);
    ASSERT_NE(first_->addControl(cardGroup_), nullptr);
    background_ = newGroup(*stack_, "bg", false);
    ASSERT_NE(first_->addControl(background_), nullptr);
    // The second card takes the background by id instead of by addControl, which makes one group
    // object a child of both cards.
    ASSERT_NE(second_->addReference(background_->getId()), nullptr);
    first_->clearReferences();
    stack_->setCurrentCard(first_);
    QBdefaultstack = stack_.get();
    // Messages recorded while the fixture was being built are dropped, so heard() starts empty in
    // each test.
    root_.calls.clear();
  }
  // The clipboard and the default stack are globals that can refer to the stacks, so both are
  // emptied before the stacks are destroyed. root_ is a plain member and outlives both stacks,
  // which name it as their owner.
  void TearDown() override {
    QBclipboard.clear();
    QBdefaultstack = nullptr;
    other_.reset();
    stack_.reset();
    ObjectTreeFixture::TearDown();
  }

  // Owned by root_, the stack passes unhandled messages up to it, and that is how root_.calls
  // comes to hold what the cards and controls were sent.
  std::unique_ptr<QBStack> makeStack(const char* name) {
    std::unique_ptr<QBStack> stack(new QBStack);
    stack->setOwner(&root_);
    stack->setName(name);
    return stack;
  }
  // Puts a card at the end of the stack, with an id drawn from that stack. Unlike
  // QBStack::addCard, which inserts after the current card, this builds the cards in call order.
  // The returned pointer is borrowed; the stack owns the card.
  static QBCard* addCard(QBStack& stack) {
    auto* card = new QBCard;
    card->setId(stack.newObjectId());
    stack.appendCard(card);
    return card;
  }
  // The button ends up among the stack's controls but on no card yet; the caller places it with
  // QBCard::addControl.
  static QBTestControl* newButton(QBStack& stack, const char* name) {
    auto* button = new QBTestControl(QB_TYPE_BUTTON, "button", kButtonTag);
    button->setName(name);
    button->setId(stack.newObjectId());
    stack.addControl(button);
    return button;
  }
  // The flag decides how the group fares when its card is edited: a card group goes with its card
  // and gets a new id in a copy, while one without the flag is a background that cards of the same
  // stack share.
  static QBGroup* newGroup(QBStack& stack, const char* name, bool cardGroup) {
    auto* group = new QBGroup;
    group->setName(name);
    group->setId(stack.newObjectId());
    group->setFlag(cardGroup, QB_GROUP_CARD_GROUP);
    stack.addControl(group);
    return group;
  }

  // Gives only the message names, in order of arrival since root_.calls was last cleared. Tests
  // clear it just before the step whose messages they check.
  std::vector<std::string> heard() const {
    std::vector<std::string> names;
    for (const QBTestObject::Call& call : root_.calls) names.push_back(call.name);
    return names;
  }

  QBTestObject root_{QB_TYPE_CONTROL, "control", nullptr, 1, "root"};
  std::unique_ptr<QBStack> stack_;
  // Made only by the tests that need a second stack; otherwise it stays null.
  std::unique_ptr<QBStack> other_;
  QBCard* first_ = nullptr;   // owned by the stack
  QBCard* second_ = nullptr;  // owned by the stack
  // This pointer and the two group pointers are borrowed. They stay usable after a cut, since the
  // clipboard then holds the very same object, but a test that deletes one must also null it.
  QBTestControl* button_ = nullptr;
  QBGroup* cardGroup_ = nullptr;
  QBGroup* background_ = nullptr;
};

TEST_F(CardEditTest, DeleteIsRefusedWhileTheCardCannotGo) {
  struct Case {
    const char* what;
    void (*arrange)(QBStack&, QBCard&);
  };
  // Three separate obstacles, each of which alone must stop the deletion with the same error line.
  const Case cases[] = {
      {"cantModify stack", [](QBStack& s, QBCard&) { s.setFlag(true, QB_STACK_CANT_MODIFY); }},
      {"cantDelete card", [](QBStack&, QBCard& c) { c.setFlag(true, QB_CARD_CANT_DELETE); }},
      {"no owner", [](QBStack&, QBCard& c) { c.setOwner(nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange(*stack_, *first_);
    QBexecerrors.clear();
    EXPECT_FALSE(first_->del());
    EXPECT_EQ(execLines(), (std::vector<std::string>{"346,0,0"}));
    EXPECT_FALSE(first_->isDetached());
    EXPECT_EQ(cards_of(*stack_).size(), 2u);
    // All three obstacles are undone whichever one was set, so the next case meets only its own.
    stack_->setFlag(false, QB_STACK_CANT_MODIFY);
    first_->setFlag(false, QB_CARD_CANT_DELETE);
    first_->setOwner(stack_.get());
  }
}

// del() detaches the card from the stack without freeing it, so the checks can still look at the
// card, its controls and its saved data afterwards.
TEST_F(CardEditTest, ADeletedCardTakesItsControlsAndDataAndLeavesTheBackground) {
  ASSERT_TRUE(first_->del());
  EXPECT_EQ(heard(), (std::vector<std::string>{"closeCard", "deleteCard"}));
  // Ownership is taken only after del() has succeeded; until then the stack still owns the card
  // and would free it a second time.
  std::unique_ptr<QBCard> deleted(first_);
  EXPECT_TRUE(deleted->isDetached());
  EXPECT_EQ(cards_of(*stack_), (std::vector<QBCard*>{second_}));
  EXPECT_EQ(stack_->getCurrentCard(), second_);
  EXPECT_FALSE(in_controls(*stack_, button_));
  EXPECT_FALSE(in_controls(*stack_, cardGroup_));
  EXPECT_TRUE(in_controls(*stack_, background_));
  EXPECT_EQ(background_->getOwner(), stack_.get());
  // The button's value for the card travels with the card.
  EXPECT_EQ(button_->cardValue(deleted->getId()), 0);
  ASSERT_NE(deleted->getSavedCardData(), nullptr);
  // The cast is unchecked. It relies on the first saved entry being the button's, the one control
  // given a value in SetUp.
  EXPECT_EQ(static_cast<QBTestCardValue*>(deleted->getSavedCardData())->value, 7);

  // Destroyed, it takes its own controls along and never the shared background.
  deleted.reset();
  EXPECT_TRUE(in_controls(*stack_, background_));
  EXPECT_EQ(background_->getName(), std::string("bg"));
}

// A cut puts the original card on the clipboard, and each paste makes a clone of it. The first
// clone may take the old ids because the originals have left the stack; a second one with the same
// ids would clash with the first.
TEST_F(CardEditTest, ACutCardPastesBackWithItsIdsOnceThenWithNewOnes) {
  const uint32_t card_id = first_->getId();
  const std::vector<uint32_t> ids = child_ids(*first_);
  ASSERT_TRUE(first_->cut(true));
  ASSERT_EQ(QBclipboard.getCount(), 1);
  EXPECT_EQ(QBclipboard.getObject(0), first_);
  EXPECT_EQ(QBclipboard.getKind(), uint32_t{QB_CLIPBOARD_KIND_OBJECT});

  // Pasting inserts after the current card, so this fixes the expected order: second_, then the
  // clone.
  stack_->setCurrentCard(second_);
  root_.calls.clear();
  QBObject* pasted = nullptr;
  ASSERT_TRUE(QBclipboard.paste(pasted));
  auto* card = dynamic_cast<QBCard*>(pasted);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(heard(), (std::vector<std::string>{"newCard"}));
  EXPECT_EQ(cards_of(*stack_), (std::vector<QBCard*>{second_, card}));
  EXPECT_EQ(stack_->getCurrentCard(), card);
  EXPECT_FALSE(card->isDetached());
  EXPECT_EQ(card->getId(), card_id);
  EXPECT_EQ(child_ids(*card), ids);
  // The clone of the button answers its old id, in the stack, with its value back.
  auto* button = dynamic_cast<QBTestControl*>(stack_->findControlById(QB_TYPE_BUTTON, ids[0]));
  ASSERT_NE(button, nullptr);
  // The id is the old one but the object is new: button_ itself still belongs to the card held by
  // the clipboard.
  EXPECT_NE(button, button_);
  EXPECT_EQ(button->cardValue(card_id), 7);
  // The background never left the stack, so its id must lead to the same object and not to a
  // clone.
  EXPECT_EQ(stack_->findControlById(QB_TYPE_GROUP, ids[2]), background_);

  // The clipboard card handed its ids over: a second paste gets new ones.
  ASSERT_TRUE(QBclipboard.paste(pasted));
  auto* again = dynamic_cast<QBCard*>(pasted);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->getId(), card_id);
  const std::vector<uint32_t> again_ids = child_ids(*again);
  EXPECT_NE(again_ids[0], ids[0]);
  EXPECT_NE(again_ids[1], ids[1]);
  EXPECT_EQ(again_ids[2], ids[2]);  // the shared background
}

// With a copy the source keeps its ids, so even the first paste needs new ones for the card, the
// button and the card group. Only the background keeps its id, because it is shared and not
// cloned.
TEST_F(CardEditTest, ACopiedCardPastesWithNewIdsAndSharesItsBackground) {
  first_->copy(true);
  ASSERT_EQ(QBclipboard.getCount(), 1);
  auto* held = dynamic_cast<QBCard*>(QBclipboard.getObject(0));
  ASSERT_NE(held, nullptr);
  EXPECT_TRUE(held->isDetached());
  // The source is untouched.
  EXPECT_EQ(cards_of(*stack_).size(), 2u);
  EXPECT_TRUE(in_controls(*stack_, button_));
  EXPECT_EQ(button_->cardValue(first_->getId()), 7);

  QBObject* pasted = nullptr;
  ASSERT_TRUE(QBclipboard.paste(pasted));
  auto* card = dynamic_cast<QBCard*>(pasted);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(cards_of(*stack_), (std::vector<QBCard*>{first_, card, second_}));  // after the current card
  EXPECT_NE(card->getId(), first_->getId());
  const std::vector<uint32_t> ids = child_ids(*card);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_NE(ids[0], button_->getId());
  EXPECT_NE(ids[1], cardGroup_->getId());
  EXPECT_EQ(ids[2], background_->getId());
  auto* button = dynamic_cast<QBTestControl*>(stack_->findControlById(QB_TYPE_BUTTON, ids[0]));
  ASSERT_NE(button, nullptr);
  // The per-card value is stored under a card id, so it has to be filed again under the new card's
  // id. Both buttons then answer 7, each for its own card.
  EXPECT_EQ(button->cardValue(card->getId()), 7);
  EXPECT_EQ(button_->cardValue(first_->getId()), 7);
}

TEST_F(CardEditTest, PastingIntoAnotherStackClonesTheBackground) {
  first_->copy(true);
  other_ = makeStack("Other");
  addCard(*other_);
  // The default stack is the target of a paste, so switching it sends the card to the other stack.
  QBdefaultstack = other_.get();
  QBObject* pasted = nullptr;
  ASSERT_TRUE(QBclipboard.paste(pasted));
  auto* card = dynamic_cast<QBCard*>(pasted);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->getOwner(), other_.get());
  EXPECT_EQ(cards_of(*other_).size(), 2u);
  // Each child id must resolve among the other stack's own controls, and to objects that are not
  // the source's. Sharing the background by id works only within one stack, so here it has to be
  // cloned too.
  for (uint32_t id : child_ids(*card)) {
    QBObject* control = other_->findControlById(QB_TYPE_ANY_CONTROL, id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_NE(control, background_);
    EXPECT_NE(control, button_);
  }
  EXPECT_EQ(cards_of(*stack_).size(), 2u);
}

TEST_F(CardEditTest, PastingIntoACantModifyStackIsRefused) {
  first_->copy(true);
  stack_->setFlag(true, QB_STACK_CANT_MODIFY);
  QBObject* pasted = nullptr;
  EXPECT_FALSE(QBclipboard.paste(pasted));
  // The out parameter started as null and a refused paste leaves it so.
  EXPECT_EQ(pasted, nullptr);
  EXPECT_EQ(execLines(), (std::vector<std::string>{"383,0,0"}));
  EXPECT_EQ(cards_of(*stack_).size(), 2u);

  QBclipboard.clear();
  EXPECT_FALSE(QBclipboard.paste(pasted));  // nothing held
}

TEST_F(CardEditTest, ANewCardOfTheBackgroundHasOnlyTheBackgrounds) {
  // With these arguments the new card keeps the background but gets neither the button nor the
  // card group. No control with a per-card value comes along, hence no saved data.
  QBCard* card = first_->duplicate(true, false);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(heard(), (std::vector<std::string>{"newCard"}));
  EXPECT_EQ(cards_of(*stack_), (std::vector<QBCard*>{first_, card, second_}));
  EXPECT_EQ(child_ids(*card), (std::vector<uint32_t>{background_->getId()}));
  EXPECT_EQ(card->getSavedCardData(), nullptr);
}

// QBStack::addCard sets the owner, makes the new card current and announces it with newCard. Both
// stacks have root_ as owner, so the two messages end up in the same record.
TEST_F(CardEditTest, AddCardGoesAfterTheCurrentCardOrStartsTheStack) {
  auto* card = new QBCard;
  stack_->addCard(card);
  EXPECT_EQ(cards_of(*stack_), (std::vector<QBCard*>{first_, card, second_}));
  EXPECT_EQ(stack_->getCurrentCard(), card);
  EXPECT_EQ(card->getOwner(), stack_.get());

  other_ = makeStack("Other");
  auto* only = new QBCard;
  other_->addCard(only);
  EXPECT_EQ(cards_of(*other_), (std::vector<QBCard*>{only}));
  EXPECT_EQ(other_->getCurrentCard(), only);
  EXPECT_EQ(heard(), (std::vector<std::string>{"newCard", "newCard"}));
}

TEST_F(CardEditTest, TheClipboardLetsGoOfWhatGoesAwayElsewhere) {
  // A held copy shares the background by pointer: destroyed elsewhere, the copy
  // forgets it rather than keep a dangling reference.
  first_->copy(true);
  auto* held = dynamic_cast<QBCard*>(QBclipboard.getObject(0));
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(child_ids(*held).size(), 3u);
  stack_->removeControl(background_);
  second_->removeControl(background_);
  delete background_;
  // The fixture's pointer would otherwise keep the address of a freed group.
  background_ = nullptr;
  EXPECT_EQ(child_ids(*held).size(), 2u);

  // A stack that goes away empties the clipboard of what belongs to it.
  other_ = makeStack("Other");
  QBCard* card = addCard(*other_);
  QBdefaultstack = other_.get();
  card->copy(true);
  EXPECT_EQ(QBclipboard.getCount(), 1);
  // The default stack is moved away from other_ before that stack is destroyed, so the global
  // never points at a freed stack.
  QBdefaultstack = stack_.get();
  other_.reset();
  EXPECT_TRUE(QBclipboard.isEmpty());
}

TEST_F(CardEditTest, StacksAreCutCopiedAndPastedAsSubstacks) {
  stack_->copy(true);
  ASSERT_EQ(QBclipboard.getCount(), 1);
  auto* held = dynamic_cast<QBStack*>(QBclipboard.getObject(0));
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, stack_.get());
  EXPECT_EQ(cards_of(*held).size(), 2u);

  QBObject* pasted = nullptr;
  ASSERT_TRUE(QBclipboard.paste(pasted));
  auto* substack = dynamic_cast<QBStack*>(pasted);
  ASSERT_NE(substack, nullptr);
  EXPECT_EQ(stack_->getSubstacks(), substack);
  EXPECT_EQ(substack->getOwner(), stack_.get());
  // rfind with position 0 can match only at the start, so this is a prefix test: the pasted stack
  // gets a generated name and doesn't keep "Main".
  EXPECT_EQ(std::string(substack->getName()).rfind("Stack ", 0), 0u);
  EXPECT_TRUE(substack->isOpen());
  // The copy carries the button's value for its card.
  QBCard* card = substack->getCards();
  // A copied stack has its own id space, so its button can keep the source's id and is looked up
  // by it.
  auto* button = dynamic_cast<QBTestControl*>(substack->findControlById(QB_TYPE_BUTTON, button_->getId()));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->cardValue(card->getId()), 7);

  // A substack can be cut; the main stack of the list cannot go while it is home.
  ASSERT_TRUE(substack->cut(true));
  EXPECT_EQ(stack_->getSubstacks(), nullptr);
  // As with cards, a cut holds the object itself and not a copy.
  EXPECT_EQ(QBclipboard.getObject(0), substack);
  QBStack::addMainStack(stack_.get());
  EXPECT_FALSE(stack_->cut(true));
  // Taken off the list again before TearDown destroys the stack, or the list would keep a dangling
  // entry.
  QBStack::removeMainStack(stack_.get());
}

TEST_F(CardEditTest, ControlsAreCutCopiedAndPastedOntoTheCurrentCard) {
  first_->setRect(400, 300);
  QBObject* pasted = nullptr;
  // Pasting needs the default stack open top-level and editable.
  button_->copy(true);
  ASSERT_EQ(QBclipboard.getCount(), 1);
  // Paste answers true here although nothing was pasted, so for controls the caller has to check
  // the out parameter as well as the result.
  EXPECT_TRUE(QBclipboard.paste(pasted));
  EXPECT_EQ(pasted, nullptr);
  // Opening gives the card the stack's size.
  stack_->setRect(QBRectangle{0, 0, 400, 300});
  stack_->open();
  stack_->setMode(1);
  ASSERT_TRUE(QBclipboard.paste(pasted));
  auto* copy = dynamic_cast<QBTestControl*>(pasted);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->getId(), 0u);
  EXPECT_NE(copy->getId(), button_->getId());
  // The pasted control goes to the end of the child ring, which is the top layer.
  EXPECT_EQ(child_ids(*first_).back(), copy->getId());
  EXPECT_TRUE(in_controls(*stack_, copy));

  // A cut control comes back with its own id once; a control lying off the card is
  // centred on it.
  const uint32_t id = button_->getId();
  // The card is 400 by 300, so a button at 1000,1000 lies wholly outside it. Centring its 40 by 20
  // rectangle gives x = (400 - 40) / 2 = 180 and y = (300 - 20) / 2 = 140.
  button_->setRect(QBRectangle{1000, 1000, 40, 20});
  root_.calls.clear();
  ASSERT_TRUE(button_->cut(true));
  EXPECT_EQ(heard(), (std::vector<std::string>{"deleteButton"}));
  EXPECT_FALSE(in_controls(*stack_, button_));
  EXPECT_EQ(QBclipboard.getObject(0), button_);
  root_.calls.clear();
  ASSERT_TRUE(QBclipboard.paste(pasted));
  EXPECT_EQ(heard(), (std::vector<std::string>{"newButton"}));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->getId(), id);
  EXPECT_EQ(pasted->getRect().x, 180);
  EXPECT_EQ(pasted->getRect().y, 140);
  EXPECT_EQ(stack_->findControlById(QB_TYPE_BUTTON, id), pasted);
  ASSERT_TRUE(QBclipboard.paste(pasted));
  EXPECT_NE(pasted->getId(), id);
  stack_->close();
}

TEST_F(CardEditTest, RelayeringMovesAChildAmongTheLayersOfAnOpenCard) {
  QBTestControl* top = newButton(*stack_, "top");
  ASSERT_NE(first_->addControl(top), nullptr);
  EXPECT_FALSE(first_->relayer(top, 1));  // a closed card changes nothing
  first_->open();
  const uint32_t b = button_->getId();
  const uint32_t cg = cardGroup_->getId();
  const uint32_t bg = background_->getId();
  const uint32_t t = top->getId();
  struct Case {
    QBControl* control;
    uint16_t layer;
    std::vector<uint32_t> order;
  };
  // The cases build on each other: every row starts from the order the row before left, the first
  // from b, cg, bg, t. Layers count from 1 at the bottom. Layer 0 acts like 1, and 32767, beyond
  // the last child, means the top. Moving the button there turns b, cg, t, bg into cg, t, bg, b.
  // Reordering the rows would change the expected lists.
  const Case cases[] = {
      {top, 1, {t, b, cg, bg}},
      {top, 3, {b, cg, top->getId(), bg}},
      {button_, 32767, {cg, t, bg, b}},
      {button_, 0, {b, cg, t, bg}},
      {background_, 2, {b, bg, cg, t}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    EXPECT_TRUE(first_->relayer(c.control, c.layer));
    EXPECT_EQ(child_ids(*first_), c.order);
    EXPECT_TRUE(c.control->isOpen());
    EXPECT_EQ(c.control->getOwner(), first_);
  }
  // The control stayed open through all the moves, and its open count must not have grown with
  // them.
  EXPECT_EQ(top->getOpenCount(), 1);

  // Into a group only with relayerGroupedControls; without it a grouped control
  // stays where it is.
  EXPECT_TRUE(first_->relayer(top, 3));  // just above the background, below the card group
  EXPECT_EQ(child_ids(*first_), (std::vector<uint32_t>{b, bg, t, cg}));
  QBrelayergroupedcontrols = true;
  EXPECT_TRUE(first_->relayer(top, 4));  // just above the card group: its first child
  EXPECT_EQ(child_ids(*first_), (std::vector<uint32_t>{b, bg, cg}));
  EXPECT_EQ(top->getOwner(), cardGroup_);
  EXPECT_EQ(cardGroup_->getChildren(), top);
  // A control inside a group belongs to the group's children and no longer to the stack's own
  // control list. Moving it back out, below, must put it in that list again.
  EXPECT_FALSE(in_controls(*stack_, top));
  QBrelayergroupedcontrols = false;
  // With the switch off, a control that sits in a group is refused even for a layer outside it,
  // and its owner stays the group.
  EXPECT_FALSE(first_->relayer(top, 1));
  EXPECT_EQ(top->getOwner(), cardGroup_);
  QBrelayergroupedcontrols = true;
  EXPECT_TRUE(first_->relayer(top, 1));
  EXPECT_EQ(child_ids(*first_), (std::vector<uint32_t>{t, b, bg, cg}));
  EXPECT_EQ(cardGroup_->getChildren(), nullptr);
  EXPECT_TRUE(in_controls(*stack_, top));
  // The switch is a global, so it is put back for the tests that follow.
  QBrelayergroupedcontrols = false;
  first_->close();
}

TEST_F(CardEditTest, TheLayerPropertyCountsAndMovesThroughTheCard) {
  // Reads the layer through the property interface and returns it as text. A failing status is
  // reported, but the text is still returned for the caller's own comparison.
  auto layer_of = [](QBObject& object) {
    QBExecPoint ep;
    EXPECT_EQ(object.getProperty(0, QB_P_LAYER, ep, QBString(), false), QBEvalStatus::kOk);
    return text_of(ep);
  };
  // The background is the third child, after the button and the card group.
  EXPECT_EQ(layer_of(*background_), "3");
  // Relayering needs the card open.
  EXPECT_EQ(button_->setPropertyText(QB_P_LAYER, QBString::fromCString("top")), QBEvalStatus::kError);
  EXPECT_EQ(execLines(), (std::vector<std::string>{"344,0,0"}));
  first_->open();
  QBexecerrors.clear();
  struct Case {
    const char* value;
    QBEvalStatus answer;
    const char* layer;  // the button's afterwards
    const char* error;
  };
  // These rows also run on from one another. With three children "top" means 3, and "Bottom" shows
  // that the words ignore case. "2x" is not a number: the error line quotes the value and the
  // layer stays at the 2 set by the row before.
  const Case cases[] = {
      {"top", QBEvalStatus::kOk, "3", nullptr},
      {"Bottom", QBEvalStatus::kOk, "1", nullptr},
      {"2", QBEvalStatus::kOk, "2", nullptr},
      {"2x", QBEvalStatus::kError, "2", "348,0,0,2x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    QBexecerrors.clear();
    EXPECT_EQ(button_->setPropertyText(QB_P_LAYER, QBString::fromCString(c.value)), c.answer);
    EXPECT_EQ(layer_of(*button_), c.layer);
    // A null error in the table means that no error line at all may be recorded.
    EXPECT_EQ(execLines(), c.error != nullptr ? std::vector<std::string>{c.error} : std::vector<std::string>{});
  }
  first_->close();
}

TEST_F(CardEditTest, AnOpenStackGoesToTheNextCardOnADeleteAndToAPastedCard) {
  QBRecordingDisplay display;
  // The global points at a local object, so it has to be reset before this function returns.
  QBscreen = &display;
  QBnoui = true;
  ASSERT_TRUE(stack_->openWindow(stack_->getRect(), QB_MODE_AS_STYLE));
  ASSERT_TRUE(first_->isOpen());
  root_.calls.clear();
  ASSERT_TRUE(first_->cut(true));
  // The deleted card hears nothing once it is detached; the next card opens.
  EXPECT_EQ(heard(), (std::vector<std::string>{"closeCard", "deleteCard", "preOpenCard", "openCard"}));
  EXPECT_EQ(stack_->getCurrentCard(), second_);
  EXPECT_TRUE(second_->isOpen());
  EXPECT_FALSE(first_->isOpen());

  root_.calls.clear();
  QBObject* pasted = nullptr;
  ASSERT_TRUE(QBclipboard.paste(pasted));
  // The stack first leaves the second card and opens the pasted one; newCard comes last, when the
  // pasted card is already current and open.
  EXPECT_EQ(heard(), (std::vector<std::string>{"closeCard", "preOpenCard", "focusOut", "openCard", "newCard"}));
  EXPECT_EQ(stack_->getCurrentCard(), pasted);
  ASSERT_NE(pasted, nullptr);
  EXPECT_TRUE(pasted->isOpen());
  EXPECT_FALSE(second_->isOpen());
  stack_->close();
  // Whatever is still queued is dropped before TearDown destroys the objects it might concern.
  QBpending.clear();
  QBscreen = nullptr;
  QBnoui = false;
}

}  // namespace
