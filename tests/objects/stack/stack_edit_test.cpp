// The stack's substacks property, its queueing for destruction after a close, and
// its idle ticks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "objects/base/globals.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_loader.h"
#include "objects/stack/stacklist.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace {

std::vector<std::string> substack_names(const QBStack& stack) {
  std::vector<std::string> names;
  const QBStack* sub = stack.getSubstacks();
  if (sub == nullptr) return names;
  do {
    names.push_back(sub->getName() != nullptr ? sub->getName() : "");
    sub = qb_next(sub);
  } while (sub != stack.getSubstacks());
  return names;
}

class StackEditTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    // The first of the list plays the home stack.
    other_ = newStack("Other");
    other_->setOwner(&root_);
    QBStack::addMainStack(other_);
    main_ = newStack("Main");
    main_->setOwner(&root_);
    QBStack::addMainStack(main_);
    for (const char* name : {"A", "B"}) {
      QBStack* sub = newStack(name);
      main_->addSubstack(sub);
    }
  }
  void TearDown() override {
    QBpending.clear();
    reset_stack_globals();
    ObjectTreeFixture::TearDown();
  }

  static QBStack* newStack(const char* name) {
    auto* stack = new QBStack;
    stack->setName(name);
    auto* card = new QBCard;
    card->setId(stack->newObjectId());
    stack->appendCard(card);
    return stack;
  }

  QBTestObject root_{QB_TYPE_CONTROL, "control", nullptr, 1, "root"};
  QBStack* main_ = nullptr;   // owned by the list of main stacks
  QBStack* other_ = nullptr;  // owned by the list of main stacks
};

TEST_F(StackEditTest, SettingSubstacksKeepsCopiesAndDrops) {
  QBStack* b = qb_next(main_->getSubstacks());
  ASSERT_STREQ(b->getName(), "B");
  ASSERT_TRUE(main_->setSubstacks("B\n\nOther\n"));
  EXPECT_EQ(substack_names(*main_), (std::vector<std::string>{"B", "Other"}));
  EXPECT_EQ(main_->getSubstacks(), b);  // the very object
  QBStack* copy = qb_next(main_->getSubstacks());
  EXPECT_NE(copy, other_);
  EXPECT_EQ(copy->getOwner(), main_);
  EXPECT_TRUE(QBStack::isMainStackListed(other_));
  std::vector<std::string> heard;
  for (const QBTestObject::Call& call : root_.calls) heard.push_back(call.name);
  EXPECT_EQ(heard, (std::vector<std::string>{"mainStackChanged", "mainStackChanged"}));

  // Names are exact; a line that names no stack is error 558 (with the last such
  // name) and the rest applies.
  QBexecerrors.clear();
  EXPECT_FALSE(main_->setSubstacks("b\nNowhere\nOther"));
  EXPECT_EQ(execLines(), (std::vector<std::string>{"558,0,0,Nowhere"}));
  EXPECT_EQ(substack_names(*main_), (std::vector<std::string>{"Other"}));
  EXPECT_EQ(main_->getSubstacks(), copy);

  EXPECT_TRUE(main_->setSubstacks(""));
  EXPECT_EQ(main_->getSubstacks(), nullptr);
}

// Reads "OnDisk" as a main stack of its own when asked for it by name.
class DiskLoader : public QBStackLoader {
 public:
  explicit DiskLoader(QBObject* owner) : owner_(owner) {}
  QBStack* loadStackFile(const char* name) override {
    asked.push_back(name);
    if (std::string(name) != "OnDisk") return nullptr;
    auto* stack = new QBStack;
    stack->setName("OnDisk");
    stack->setOwner(owner_);
    stack->ensureCard();
    QBStack::addMainStack(stack);
    made = stack;
    return stack;
  }
  std::vector<std::string> asked;
  QBStack* made = nullptr;

 private:
  QBObject* owner_;
};

TEST_F(StackEditTest, SettingSubstacksLoadsAStackFileByName) {
  DiskLoader loader(&root_);
  QBstackloader = &loader;
  EXPECT_TRUE(main_->setSubstacks("A\nOnDisk"));
  QBstackloader = nullptr;
  EXPECT_EQ(substack_names(*main_), (std::vector<std::string>{"A", "OnDisk"}));
  ASSERT_FALSE(loader.asked.empty());
  EXPECT_EQ(loader.asked.front(), "OnDisk");
  // The substack is a copy; the stack read stays a main stack.
  QBStack* copy = qb_next(main_->getSubstacks());
  EXPECT_EQ(copy->getOwner(), main_);
  ASSERT_NE(loader.made, nullptr);
  EXPECT_NE(loader.made, copy);
  EXPECT_TRUE(QBStack::isMainStackListed(loader.made));
}

TEST_F(StackEditTest, AClosedStackMarkedForDestructionIsQueued) {
  QBStack* sub = main_->getSubstacks();
  sub->checkDestroy();
  EXPECT_FALSE(QBdestroylist.contains(main_));  // destroyStack is off
  main_->setFlag(true, QB_STACK_DESTROY_STACK);
  qb_next(sub)->open();
  sub->checkDestroy();
  EXPECT_FALSE(QBdestroylist.contains(main_));  // a substack is still open
  qb_next(sub)->close();
  sub->checkDestroy();
  EXPECT_TRUE(QBdestroylist.contains(main_));
  QBdestroylist.remove(main_);
}

int callbacks = 0;
void count_callback() { ++callbacks; }

TEST_F(StackEditTest, IdleTicksReachAnOpenFocusedStackUnderTheBrowseTool) {
  callbacks = 0;
  main_->setIdleCallback(count_callback);
  EXPECT_EQ(QBpending.count(), 1u);
  QBpending.clear();
  main_->timer(QB_MESSAGE_IDLE, nullptr);
  EXPECT_EQ(callbacks, 0);  // not open
  main_->open();
  main_->timer(QB_MESSAGE_IDLE, nullptr);
  EXPECT_EQ(callbacks, 0);  // no focus
  main_->setState(true, QB_STATE_FOCUSED);
  main_->timer(QB_MESSAGE_IDLE, nullptr);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(QBpending.count(), 1u);  // the next tick
  ASSERT_FALSE(root_.calls.empty());
  EXPECT_EQ(root_.calls.back().name, "idle");
  main_->close();
}

}  // namespace
