// The text sort, split and combine under the out-of-memory sweep, with a sort key
// that itself runs a sort.
#include <gtest/gtest.h>

#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/values/variable.h"
#include "support/script_sweep.h"

namespace {

const char kScript[] =
    "function sortedItems x\n"
    "  sort items of x\n"
    "  return x\n"
    "end sortedItems\n"
    "on trial\n"
    "  put \"c,a\" & return & \"b,a\" & return & \"a,c\" into t\n"
    "  sort lines of t by sortedItems(each)\n"
    "  put t into u\n"
    "  split u by return\n"
    "  combine u with \"|\"\n"
    "  put \"2 x,10 y,1 z\" into n\n"
    "  sort items of n descending numeric by word 1 of each\n"
    "  return u & \";\" & n\n"
    "end trial\n";

const char kExpected[] = "b,a|c,a|a,c;10 y,2 x,1 z";

class SortMemoryTest : public ::testing::Test {
 protected:
  // each keeps a buffer large enough for every line and item, so that the blocks
  // the sweep counts are the script's alone.
  void SetUp() override {
    ASSERT_TRUE(each_.setString(QBString::fromCString("a text longer than any line or item of the trial")));
    QBeach = &each_;
  }
  void TearDown() override { QBeach = nullptr; }
  QBVariable each_{QBString::fromCString("each")};
};

TEST_F(SortMemoryTest, ScriptRunsWholeWithoutFailures) { qb_expect_script_result(kScript, kExpected); }

// Also each allocation failing alone: a sort key that ran out of memory fails the
// sort, it does not sort as empty.
TEST_F(SortMemoryTest, EveryAllocationFailingInTurn) { qb_expect_script_survives_sweep(kScript, kExpected, true); }

}  // namespace
