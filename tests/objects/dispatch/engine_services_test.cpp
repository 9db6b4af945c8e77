// The dispatcher's side of the main loop: with nothing open the loop sends shutDown
// to the default stack and ends; a pending message runs with locks of its own and
// leaves the interrupted event's locks as they were.
#include <gtest/gtest.h>

#include "core/base/memory.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/engine/startup.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/dispatch/engine_services.h"
#include "support/object_tree.h"

namespace {

double fixed_clock() { return 50.0; }

// Records the locks it saw and locks messages, as a handler might.
struct LockingTarget : QBPendingTarget {
  void pendingDue(const char*, QBParameter*, const char*) override {
    saw_moves_locked = QBlockmoves;
    QBlockmessages = true;
  }
  bool appendLongId(QBExecPoint&) const override { return true; }
  bool saw_moves_locked = true;
};

class EngineServicesTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    dispatch_connect_engine();
  }
};

TEST_F(EngineServicesTest, WithNothingOpenTheLoopSendsShutDownAndEnds) {
  QBTestObject root{QB_TYPE_CONTROL, "control", nullptr, 1, "root"};
  QBTestObject stack{QB_TYPE_STACK, "stack", &root, 2, "s", "on shutDown\n  put 1 into x\nend shutDown\n"};
  QBdefaultstack = &stack;
  EXPECT_EQ(engine_main_loop(), QBMessageStatus::kHandled);
  EXPECT_TRUE(QBquit);
  QBdefaultstack = nullptr;
}

TEST_F(EngineServicesTest, APendingMessageRunsWithLocksOfItsOwn) {
  LockingTarget target;
  QBpending.setClock(fixed_clock);
  ASSERT_NE(QBpending.queueMessage(&target, util_clone_cstring("tick"), 10.0, nullptr), 0u);
  QBlockmoves = true;
  QBlockmessages = false;
  double now = 50.0;
  double next = 100.0;
  EXPECT_TRUE(QBpending.dispatchPending(now, next, true));
  EXPECT_FALSE(target.saw_moves_locked);
  EXPECT_TRUE(QBlockmoves);
  EXPECT_FALSE(QBlockmessages);
}

}  // namespace
