// A fixture for commands run from the handlers of real stacks: main stacks owned by a
// dispatcher, shown on a recording display with no user interface, and the stack and
// queue globals put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/expression.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/control/group.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "support/object_tree.h"
#include "support/recording_display.h"
#include "support/script_fixture.h"
#include "support/values.h"

class StackCommandFixture : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    QBscreen = &display_;
    QBdispatcher = &dispatcher_;
    QBnoui = true;
  }
  void TearDown() override {
    QBpending.clear();
    QBpending.setClock(nullptr);
    reset_stack_globals();
    QBdefaultstack = nullptr;
    QBscreen = nullptr;
    QBdispatcher = nullptr;
    QBnoui = false;
    ObjectTreeFixture::TearDown();
  }

  // A main stack (owned by the list of main stacks).
  QBStack* newStack(const char* name) {
    auto* stack = new QBStack;
    stack->setName(name);
    stack->setOwner(&dispatcher_);
    QBStack::addMainStack(stack);
    return stack;
  }
  // A card at the end of the stack, on the background when one is given.
  static QBCard* newCard(QBStack* stack, const char* name, QBGroup* background = nullptr) {
    auto* card = new QBCard;
    card->setName(name);
    card->setId(stack->newObjectId());
    if (background != nullptr) card->addReference(background->getId());
    stack->appendCard(card);
    return card;
  }
  // A background of the stack, hidden so that drawing the cards does not ask it to
  // draw.
  static QBGroup* newBackground(QBStack* stack, const char* name) {
    auto* group = new QBGroup;
    group->setName(name);
    group->setFlag(false, QB_GROUP_CARD_GROUP);
    group->setFlag(false, QB_FLAG_VISIBLE);
    group->setId(stack->newObjectId());
    stack->addControl(group);
    return group;
  }
  static void clearGlobal(const char* name) {
    for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
      if (text_of(v->getName()) == name) v->clear(true);
    }
  }

  // The statement fails to parse inside a handler, with `code` on the last error line.
  static void expectParseError(const char* statement, const char* code) {
    QBparseerrors.clear();
    QBHandlerlist handlers;
    QBHandler* handler = nullptr;
    ASSERT_EQ(handlers.parse(nullptr, "on h\nend h\n"), QBParseResult::kOk);
    ASSERT_TRUE(handlers.findHandler(QB_HANDLER_MESSAGE, QBString::fromCString("h"), handler));
    QBScriptPoint sp(nullptr, &handlers, statement);
    sp.setHandler(handler);
    EXPECT_EQ(parse_statement(sp), nullptr) << statement;
    EXPECT_EQ(last_error_code(QBparseerrors), code) << statement << " " << text_of(QBparseerrors.getText());
  }

  QBRecordingDisplay display_;
  QBDispatch dispatcher_;
};

// The stack fixture with a stack "stk" of three cards: c1 and c2 share the background
// b1, c3 has b2 (ids: b1 1, b2 2, c1 3, c2 4, c3 5).
class ThreeCardStackFixture : public StackCommandFixture {
 protected:
  void SetUp() override {
    StackCommandFixture::SetUp();
    stack_ = newStack("stk");
    b1_ = newBackground(stack_, "b1");
    b2_ = newBackground(stack_, "b2");
    c1_ = newCard(stack_, "c1", b1_);
    c2_ = newCard(stack_, "c2", b1_);
    c3_ = newCard(stack_, "c3", b2_);
  }

  QBStack* stack_ = nullptr;  // owned by the list of main stacks
  QBGroup* b1_ = nullptr;
  QBGroup* b2_ = nullptr;
  QBCard* c1_ = nullptr;
  QBCard* c2_ = nullptr;
  QBCard* c3_ = nullptr;
};
