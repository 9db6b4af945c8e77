// The interface locks of one event: the end of an event clears them, and a nested
// dispatch that saved them gets them back whatever it did meanwhile.
#include <gtest/gtest.h>

#include <memory>

#include "core/base/globals.h"
#include "core/script/globals.h"
#include "objects/base/globals.h"
#include "objects/control/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/interface_locks.h"
#include "core/engine/connect.h"
#include "platform/os.h"
#include "support/object_tree.h"
#include "support/test_object.h"

namespace {

class InterfaceLocksTest : public ::testing::Test {
 protected:
  // Every lock and flag of an event set.
  void lock_everything() {
    QBlockscreen = 3;
    QBerrorsuppress = 2;
    QBlockmessages = true;
    QBlockmoves = true;
    QBlockrecent = true;
    QBdynamiccard = &card_;
    QBerrorobject = &object_;
    QBerrordialogtarget = &object_;
    QBabortall = true;
    QBscripteddrag = true;
    QBlockerrors = true;
    QBlockmenus = true;
    QBdragspeed = 40;
  }

  QBTestObject object_{QB_TYPE_BUTTON, "button", nullptr, 1, "b"};
  QBTestObject card_{QB_TYPE_CARD, "card", nullptr, 2, "c"};
};

TEST_F(InterfaceLocksTest, TheEndOfAnEventClearsTheLocksAndCarriesOutTheScreenLock) {
  lock_everything();
  util_reset_locks(true);
  EXPECT_EQ(QBlockscreen, 0);
  EXPECT_FALSE(QBscripteddrag);
  EXPECT_EQ(QBerrorsuppress, 0);
  EXPECT_FALSE(QBlockmessages);
  EXPECT_FALSE(QBlockmoves);
  EXPECT_FALSE(QBlockrecent);
  EXPECT_EQ(QBdynamiccard, nullptr);
  EXPECT_EQ(QBerrordialogtarget, nullptr);
  EXPECT_FALSE(QBabortall);
  EXPECT_FALSE(QBlockerrors);
  EXPECT_FALSE(QBlockmenus);
  EXPECT_EQ(QBdragspeed, 0);
  // The object of the pending error stays for its report.
  EXPECT_EQ(QBerrorobject, &object_);
}

TEST_F(InterfaceLocksTest, ErrorObjectsDeletedMeanwhileAreNotPutBack) {
  auto target = std::make_unique<QBTestObject>(QB_TYPE_BUTTON, "button", nullptr, 3, "t");
  QBlockerrors = true;
  QBerrordialogtarget = target.get();
  QBerrorobject = target.get();
  QBSavedLocks saved;
  util_save_locks(saved);
  util_reset_locks(false);
  // A handler of the nested event deletes the object that locked the error dialogs:
  // later errors take the normal way.
  target.reset();
  util_restore_locks(saved);
  EXPECT_TRUE(QBlockerrors);
  EXPECT_EQ(QBerrordialogtarget, nullptr);
  EXPECT_EQ(QBerrorobject, nullptr);
}

TEST_F(InterfaceLocksTest, WithoutCarryingOutTheScreenStaysLocked) {
  lock_everything();
  util_reset_locks(false);
  EXPECT_EQ(QBlockscreen, 3);
  EXPECT_TRUE(QBscripteddrag);
  EXPECT_FALSE(QBlockmessages);
  EXPECT_FALSE(QBlockerrors);
  EXPECT_EQ(QBdragspeed, 0);
  // The menu lock ends only when the held-back updates run.
  EXPECT_TRUE(QBlockmenus);
}

TEST_F(InterfaceLocksTest, ANestedDispatchLeavesTheOuterLocksAsTheyWere) {
  lock_everything();
  QBSavedLocks saved;
  util_save_locks(saved);
  util_reset_locks(true);
  QBlockmessages = true;  // what the nested event did
  QBerrorobject = nullptr;
  util_restore_locks(saved);
  EXPECT_EQ(QBlockscreen, 3);
  EXPECT_EQ(QBerrorsuppress, 2);
  EXPECT_TRUE(QBlockmessages);
  EXPECT_TRUE(QBlockmoves);
  EXPECT_TRUE(QBlockrecent);
  EXPECT_EQ(QBdynamiccard, &card_);
  EXPECT_EQ(QBerrorobject, &object_);
  EXPECT_EQ(QBerrordialogtarget, &object_);
  EXPECT_TRUE(QBabortall);
  EXPECT_TRUE(QBlockerrors);
  EXPECT_EQ(QBdragspeed, 40);
  QBabortall = false;
  QBerrorsuppress = 0;
}

// A press of the interrupt key belongs to the event it came in: the end of an event
// forgets it, and a nested event hands the outer one its press back.
class InterruptPressTest : public ObjectTreeFixture {
 protected:
  void SetUp() override {
    ObjectTreeFixture::SetUp();
    QBinterruptcheck = engine_interrupted;
  }
  void TearDown() override {
    os_set_interrupt(false);
    QBinterruptcheck = nullptr;
    ObjectTreeFixture::TearDown();
  }

  QBObjectTree tree_;
};

TEST_F(InterruptPressTest, APressWhileIdleDoesNotStopTheNextHandler) {
  const struct {
    bool eventEnded;
    QBMessageStatus status;
  } cases[] = {
      {true, QBMessageStatus::kHandled},
      {false, QBMessageStatus::kError},  // a press in the same event does stop it
  };
  for (const auto& c : cases) {
    QBTestObject button{QB_TYPE_BUTTON, "button", &tree_.card, 7, "b",
                        "on mouseUp\n  repeat 3\n    put 1 into x\n  end repeat\nend mouseUp\n"};
    QBexecerrors.clear();
    os_set_interrupt(true);
    if (c.eventEnded) util_reset_locks(true);
    EXPECT_EQ(button.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("mouseUp"), nullptr, true, false),
              c.status)
        << c.eventEnded;
    EXPECT_EQ(QBexecerrors.isEmpty(), c.eventEnded) << c.eventEnded;
    EXPECT_FALSE(os_peek_interrupt());
  }
}

TEST_F(InterruptPressTest, ANestedEventGivesThePressBack) {
  os_set_interrupt(true);
  QBSavedLocks saved;
  util_save_locks(saved);
  util_reset_locks(false);
  EXPECT_FALSE(os_peek_interrupt());
  util_restore_locks(saved);
  EXPECT_TRUE(os_peek_interrupt());
  // Nothing waited: nothing comes back, but a press made meanwhile still waits.
  os_set_interrupt(false);
  util_save_locks(saved);
  os_set_interrupt(true);
  util_restore_locks(saved);
  EXPECT_TRUE(os_peek_interrupt());
}

}  // namespace
