/*
 * Checks util_grow_array, which allocates, resizes or frees an array through the caller's own
 * pointer. A true result means that the pointer now fits the new count, with null for a count of
 * zero. A false result means that pointer and elements are as they were, whether the size was
 * refused or memory ran out.
 */
#include "core/base/growarray.h"

#include <gtest/gtest.h>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"

namespace {

struct Pair {
  int32_t a;
  int32_t b;
};

class GrowArrayTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends a test early, so unused forced failures or a spent reserve do
  // not reach the next test.
  void TearDown() override {
    engine_fail_next_allocations(0);
    engine_restore_reserves();
    QBexecerrors.clear();
  }
};

TEST_F(GrowArrayTest, NullArrayIsAllocated) {
  Pair* array = nullptr;
  ASSERT_TRUE(util_grow_array(array, 0, 3));
  ASSERT_NE(array, nullptr);
  for (int i = 0; i < 3; ++i) array[i] = {i, -i};
  EXPECT_EQ(array[2].b, -2);
  engine_delete(array);
}

TEST_F(GrowArrayTest, GrowingKeepsTheElementsAndShrinkingDropsTheRest) {
  Pair* array = nullptr;
  ASSERT_TRUE(util_grow_array(array, 0, 4));
  for (int i = 0; i < 4; ++i) array[i] = {i, i * 10};
  // The caller passes the current count each time, here 4 and further down 1000.
  ASSERT_TRUE(util_grow_array(array, 4, 1000));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(array[i].b, i * 10);
  ASSERT_TRUE(util_grow_array(array, 1000, 2));
  EXPECT_EQ(array[0].b, 0);
  EXPECT_EQ(array[1].b, 10);
  engine_delete(array);
}

TEST_F(GrowArrayTest, CountZeroFreesTheArray) {
  Pair* array = nullptr;
  ASSERT_TRUE(util_grow_array(array, 0, 2));
  ASSERT_TRUE(util_grow_array(array, 2, 0));
  EXPECT_EQ(array, nullptr);
}

TEST_F(GrowArrayTest, SizesPastTheLimitAreRefusedNotWrapped) {
  Pair* array = nullptr;
  ASSERT_TRUE(util_grow_array(array, 0, 1));
  array[0] = {7, 8};
  Pair* before = array;
  // 2^29 x 8 bytes is exactly 4 GiB: one past the limit. 2^61 x 8 wraps a 64-bit
  // product to 0 and must be refused just the same.
  EXPECT_FALSE(util_grow_array(array, 1, uint64_t{1} << 29));
  EXPECT_FALSE(util_grow_array(array, 1, uint64_t{1} << 61));
  void* raw = array;
  // An untyped pointer needs the element size as a last argument: 2 elements of UINT64_MAX bytes
  // overflow 64 bits.
  EXPECT_FALSE(util_grow_array(raw, 1, 2, UINT64_MAX));
  EXPECT_EQ(array, before);
  EXPECT_EQ(array[0].b, 8);
  // A refused size is not a lack of memory, so it must not cost a reserve.
  EXPECT_FALSE(QBlowmemory);
  engine_delete(array);
}

TEST_F(GrowArrayTest, FailedGrowthKeepsTheOldArray) {
  engine_restore_reserves();
  Pair* array = nullptr;
  ASSERT_TRUE(util_grow_array(array, 0, 2));
  array[1] = {1, 2};
  Pair* before = array;
  // One failure would be made good by the retry after giving up a reserve, so ten are set to make
  // growing fail for good.
  engine_fail_next_allocations(10);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(util_grow_array(array, 2, 100000));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(array, before);
  EXPECT_EQ(array[1].b, 2);
  engine_delete(array);
}

}  // namespace
