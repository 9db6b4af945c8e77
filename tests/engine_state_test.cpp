// The reset of the engine state that the test programs' main runs before each test
// (tests/support/engine_state).
#include "core/display/look.h"
#include "support/engine_state.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/connect.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/graphics/globals.h"
#include "core/script/globals.h"
#include "core/stackfile/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "platform/globals.h"

namespace {

// A receiver that is never delivered to: the reset drops its entries first.
struct SilentTarget : QBPendingTarget {
  void pendingDue(const char*, QBParameter*, const char*) override {}
  bool appendLongId(QBExecPoint&) const override { return true; }
} silent_target;

// Changes some state of every layer, including state that owns memory.
void dirty_every_layer() {
  engine_restore_reserves();
  QBlowmemory = true;
  QBreservehook = nullptr;
  QBparseerrors.addExec(QB_EE_PLAYLOUDNESS_NOT_A_NUMBER, 1, 2);
  QBexecerrors.addExec(QB_EE_ACOS_PARAM, 3, 4);
  QBerrorsuppress = 2;
  QBrandomseed = 77;
  util_srand48();
  util_drand48();
  QBranda[1] = 9;
  util_fill_sine_table();
  QBgrid = false;
  QBgridsize = 9;
  QBmodifierstate = 3;
  QBlookandfeel = QB_LOOK_MOTIF;
  QBfilekey = "key";
  QBmacfile = true;
  QBusemmap = false;
  QBlowresolutiontimers = true;
  QBexplicitvariables = true;
  QBabortall = true;
  QBmessagepassed = true;
  QBinterruptcheck = nullptr;
  QBVariable* global = new QBVariable(QBString::fromCString("g"));
  global->setNext(QBglobals);
  QBglobals = global;
  QBListNode* head = QBfrontscripts;
  (new QBInsertedScript(nullptr))->appendTo(head);
  (new QBInsertedScript(nullptr))->appendTo(head);
  QBfrontscripts = static_cast<QBInsertedScript*>(head);
  head = QBbackscripts;
  (new QBInsertedScript(nullptr))->appendTo(head);
  QBbackscripts = static_cast<QBInsertedScript*>(head);
  QBlockmessages = true;
  QBfreescripts = false;
  QBcheckstack = false;
  QBrecursionlimit = 12;
  QBpending.addMessage(&silent_target, "idle", 5);
  QBpending.postMessage(&silent_target, util_clone_cstring("m"), "one", "two");
  QBpending.setClock([] { return 5.0; });
  QBidleinterval = 3;
  QBquit = true;
  QBnoui = true;
  QBwindowid = 4;
  QBinputfd = 0;
  QBnarguments = 2;
  QBstartupstacks = static_cast<const char**>(engine_malloc(2 * sizeof(const char*)));
  QBnstartupstacks = 2;
  engine_fail_next_allocations(1000);  // last: everything above allocates
}

// Every layer at its start-up values. The leak check of the sanitizer build sees
// whether the reset freed what the state owned.
void expect_start_up_state() {
  EXPECT_EQ(QBmemoryreserve, nullptr);
  EXPECT_EQ(QBmemoryreserve2, nullptr);
  EXPECT_FALSE(QBlowmemory);
  EXPECT_EQ(QBreservehook, error_post_out_of_memory);
  void* block = engine_malloc(16);  // the test seam no longer fails allocations
  EXPECT_NE(block, nullptr);
  engine_delete(block);
  EXPECT_TRUE(QBparseerrors.isEmpty());
  EXPECT_TRUE(QBexecerrors.isEmpty());
  EXPECT_EQ(QBerrorsuppress, 0);
  EXPECT_EQ(QBrandomseed, 0);
  EXPECT_EQ(QBrandx[0], 0x330E);
  EXPECT_EQ(QBrandx[1], 0);
  EXPECT_EQ(QBrandx[2], 0);
  EXPECT_EQ(QBranda[0], 0xE66D);
  EXPECT_EQ(QBranda[1], 0xDEEC);
  EXPECT_EQ(QBranda[2], 0x0005);
  EXPECT_EQ(QBrandc, 11);
  EXPECT_EQ(QBsinetable[9][0], 0);
  EXPECT_TRUE(QBgrid);
  EXPECT_EQ(QBgridsize, 4);
  EXPECT_EQ(QBmodifierstate, 0);
  EXPECT_EQ(QBlookandfeel, 5);
  EXPECT_EQ(QBfilekey, nullptr);
  EXPECT_FALSE(QBmacfile);
  EXPECT_TRUE(QBusemmap);
  EXPECT_FALSE(QBlowresolutiontimers);
  EXPECT_FALSE(QBexplicitvariables);
  EXPECT_EQ(QBglobals, nullptr);
  EXPECT_FALSE(QBabortall);
  EXPECT_FALSE(QBmessagepassed);
  EXPECT_EQ(QBinterruptcheck, engine_interrupted);  // connected as start-up does
  EXPECT_EQ(QBfrontscripts, nullptr);
  EXPECT_EQ(QBbackscripts, nullptr);
  EXPECT_FALSE(QBlockmessages);
  EXPECT_TRUE(QBfreescripts);
  EXPECT_TRUE(QBcheckstack);
  EXPECT_EQ(QBrecursionlimit, 1000000u);
  EXPECT_EQ(QBpending.count(), 0u);
  EXPECT_NE(QBpending.now(), 5.0);
  EXPECT_EQ(QBidleinterval, 200u);
  EXPECT_FALSE(QBquit);
  EXPECT_FALSE(QBnoui);
  EXPECT_EQ(QBwindowid, 0u);
  EXPECT_EQ(QBinputfd, -1);
  EXPECT_EQ(QBnarguments, 0);
  EXPECT_EQ(QBstartupstacks, nullptr);
  EXPECT_EQ(QBnstartupstacks, 0);
}

TEST(EngineState, ResetPutsEveryLayerBackAndFreesWhatItOwned) {
  dirty_every_layer();
  reset_engine_state();
  expect_start_up_state();
}

// The main's listener resets before each test: whichever of these two runs second
// finds the state the first one left behind cleared.
TEST(EngineState, ListenerResetsBeforeEachTestA) {
  expect_start_up_state();
  dirty_every_layer();
}

TEST(EngineState, ListenerResetsBeforeEachTestB) {
  expect_start_up_state();
  dirty_every_layer();
}

}  // namespace
