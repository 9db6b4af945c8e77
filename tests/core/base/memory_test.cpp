/*
 * Checks the engine's allocator and the owning types on top of it, mostly by forcing failures. The
 * allocator keeps two reserves. When an allocation fails it gives up the first, sets QBlowmemory,
 * calls QBreservehook and tries again; with the first already gone it gives up the second and
 * answers null. The fixture therefore refills both and empties the error list around each test,
 * and counts of live blocks before and after show that nothing is left behind.
 */
#include "core/base/memory.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"

namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_restore_reserves();
    QBexecerrors.clear();
  }
  void TearDown() override {
    engine_fail_next_allocations(0);
    engine_restore_reserves();
    QBexecerrors.clear();
  }
};

TEST_F(MemoryTest, ZeroBytesIsNullWithoutError) {
  EXPECT_EQ(engine_malloc(0), nullptr);
  EXPECT_TRUE(QBexecerrors.isEmpty());
  EXPECT_FALSE(QBlowmemory);
}

TEST_F(MemoryTest, SizesPastThirtyTwoBitsAreRefused) {
  EXPECT_EQ(engine_malloc(static_cast<size_t>(QB_MAX_ALLOCATION) + 1), nullptr);
  // The count alone is below the limit, but 2^30 - 1 elements of 8 bytes make 2^33 - 8 bytes. Cut
  // to 32 bits that would be 2^32 - 8 and pass, so the product must be checked at full width.
  EXPECT_EQ(engine_alloc_array<uint64_t>(QB_MAX_ALLOCATION / 4), nullptr);
  EXPECT_FALSE(QBlowmemory);
}

TEST_F(MemoryTest, FirstFailureGivesUpFirstReserveAndPostsErrorOne) {
  engine_fail_next_allocations(1);
  testing::internal::CaptureStderr();
  // The one forced failure is used up by the first try, so the retry succeeds. The caller gets its
  // block, and only the flag, the missing reserve and the posted error 1 show that memory ran
  // short.
  void* block = engine_malloc(100);
  std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_NE(block, nullptr);
  engine_delete(block);
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(QBlowmemory);
  EXPECT_EQ(QBmemoryreserve, nullptr);
  EXPECT_NE(QBmemoryreserve2, nullptr);
  EXPECT_STREQ(QBexecerrors.getText().sptr, "1,0,0");
}

TEST_F(MemoryTest, LargeFailurePrintsMessage) {
  QBcmdname = "qb";
  engine_fail_next_allocations(1);
  testing::internal::CaptureStderr();
  // A failure at 70000 bytes is printed, while the one at 100 bytes above stays silent as long as
  // the first reserve can cover it.
  void* block = engine_malloc(70000);
  std::string printed = testing::internal::GetCapturedStderr();
  engine_delete(block);
  EXPECT_EQ(printed, "qb: out of memory\n");
  // Reset by hand because TearDown does not touch the name.
  QBcmdname = nullptr;
}

TEST_F(MemoryTest, SecondFailureGivesUpSecondReserveAndReturnsNull) {
  engine_fail_next_allocations(1);
  // Spends the first reserve: the try fails, the retry succeeds and the block goes straight back.
  // The forced failure is used up by this, so it is set again below.
  engine_delete(engine_malloc(10));
  QBexecerrors.clear();
  engine_fail_next_allocations(1);
  testing::internal::CaptureStderr();
  void* block = engine_malloc(10);
  std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(QBmemoryreserve2, nullptr);
  EXPECT_NE(printed.find("out of memory"), std::string::npos);
  // The second failure is told by the printed message and the null result, and posts no line.
  EXPECT_TRUE(QBexecerrors.isEmpty());
  engine_restore_reserves();
  EXPECT_FALSE(QBlowmemory);
  EXPECT_NE(QBmemoryreserve, nullptr);
  EXPECT_NE(QBmemoryreserve2, nullptr);
}

int reserve_reports = 0;
void count_reserve_report() { ++reserve_reports; }

// The allocator reports through its hook only: another hook hears each given-up first
// reserve and the error list stays empty; without a hook the allocation still succeeds.
TEST_F(MemoryTest, GivenUpReserveIsReportedThroughTheHook) {
  reserve_reports = 0;
  QBreservehook = count_reserve_report;
  for (int round = 0; round < 2; ++round) {
    engine_fail_next_allocations(1);
    void* block = engine_malloc(10);
    ASSERT_NE(block, nullptr);
    engine_delete(block);
    // Without refilling, the second round would find the first reserve gone and get null instead
    // of a block and a report.
    engine_restore_reserves();
  }
  EXPECT_EQ(reserve_reports, 2);
  EXPECT_TRUE(QBexecerrors.isEmpty());

  QBreservehook = nullptr;
  engine_fail_next_allocations(1);
  void* block = engine_malloc(10);
  EXPECT_NE(block, nullptr);
  engine_delete(block);
  EXPECT_TRUE(QBlowmemory);
  EXPECT_TRUE(QBexecerrors.isEmpty());
  // Neither SetUp nor TearDown sets the hook, and other tests expect it to post error 1.
  QBreservehook = error_post_out_of_memory;
}

TEST_F(MemoryTest, FailedNewOfEngineClassYieldsNull) {
  struct Thing : QBAllocated {
    int value = 7;
  };
  engine_fail_next_allocations(1);
  // With the reserves gone there is nothing to give up before a retry, so a single refusal is
  // final.
  engine_release_reserves();
  testing::internal::CaptureStderr();
  // The class's operator new answers null instead of throwing, and the language then skips the
  // constructor, so value is not written through a null pointer.
  Thing* thing = new Thing;
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(thing, nullptr);
}

TEST_F(MemoryTest, QbNewHandsOverTheObjectOrNull) {
  struct Thing : QBAllocated {
    explicit Thing(int v) : value(v) {}
    int value;
  };
  const uint64_t before = engine_live_blocks();
  {
    std::unique_ptr<Thing> thing = qb_new<Thing>(5);
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->value, 5);
  }
  EXPECT_EQ(engine_live_blocks(), before);
  engine_fail_next_allocations(1);
  engine_release_reserves();
  testing::internal::CaptureStderr();
  EXPECT_EQ(qb_new<Thing>(6), nullptr);
  testing::internal::GetCapturedStderr();
}

// Evaluated by the compiler, so the literal has to be a constant expression. The 15 counts the
// letters without the closing NUL.
static_assert(("closeBackground"_qb).length == 15, "the literal counts its own length");

TEST_F(MemoryTest, OwnedTextGoesBackToTheEngine) {
  const uint64_t before = engine_live_blocks();
  {
    QBOwnedText text(util_clone_text("a\0b"_qb));
    ASSERT_NE(text, nullptr);
    // Four bytes are compared: the three of the literal, its inner NUL included, and the
    // terminator behind them. A string comparison would stop at index 1.
    EXPECT_EQ(memcmp(text.get(), "a\0b", 4), 0);
  }
  EXPECT_EQ(engine_live_blocks(), before);
}

TEST_F(MemoryTest, ReallocKeepsOldBlockOnFailure) {
  char* block = static_cast<char*>(engine_malloc(4));
  memcpy(block, "abc", 4);
  engine_release_reserves();
  engine_fail_next_allocations(1);
  testing::internal::CaptureStderr();
  // The result must not be assigned to block: on failure the old block is still live and still the
  // caller's to free, and its address would be lost.
  EXPECT_EQ(engine_realloc(block, 1 << 20), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_STREQ(block, "abc");
  engine_delete(block);
}

// The owner keeps whichever block is live: the grown one, or the old one when growing
// failed; nothing is left behind either way.
TEST_F(MemoryTest, OwnedBlockGrowsOrKeepsItsBlock) {
  const uint64_t before = engine_live_blocks();
  {
    QBOwnedText text(util_clone_cstring("abc"));
    ASSERT_TRUE(engine_realloc_block(text, 64));
    EXPECT_STREQ(text.get(), "abc");
    // However the text was grown, it remains one live block, so the old one is not left over
    // beside the new.
    EXPECT_EQ(engine_live_blocks(), before + 1);
    const char* held = text.get();
    engine_release_reserves();
    engine_fail_next_allocations(1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine_realloc_block(text, 1 << 20));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(text.get(), held);
    EXPECT_STREQ(text.get(), "abc");
  }
  EXPECT_EQ(engine_live_blocks(), before);
}

// A copied owned text is a block of its own; a null one copies as null, and a copy
// without memory says so and holds nothing.
TEST_F(MemoryTest, OwnedTextCopiesAreTheirOwn) {
  const uint64_t before = engine_live_blocks();
  {
    QBOwnedText source(util_clone_cstring("label"));
    // The target starts with a text of its own, which the copy has to free; otherwise the last
    // count would be one too high.
    QBOwnedText copy(util_clone_cstring("old"));
    ASSERT_TRUE(util_clone_owned(copy, source));
    EXPECT_NE(copy.get(), source.get());
    EXPECT_STREQ(copy.get(), "label");
    const QBOwnedText none;
    // A null source is a success with a null copy. Only the return value tells it from the null
    // that a failed copy leaves behind below.
    EXPECT_TRUE(util_clone_owned(copy, none));
    EXPECT_EQ(copy, nullptr);
    engine_release_reserves();
    engine_fail_next_allocations(1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(util_clone_owned(copy, source));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(copy, nullptr);
  }
  engine_restore_reserves();
  EXPECT_EQ(engine_live_blocks(), before);
}

// The two seams of the allocation sweep: which of five allocations are refused when
// failing from the k-th on, and when failing at the k-th alone (its retry after the
// reserve too).
TEST_F(MemoryTest, SweepSeamsRefuseFromOrAtTheirPlace) {
  struct Case {
    bool once;
    uint64_t place;
    const char* granted;  // one letter per allocation: y granted, n refused
  };
  // With place 3, failing from there on grants two and refuses the rest, yynnn, while failing once
  // refuses the third alone, yynyy. Place 6 lies past the five allocations and refuses none.
  const Case cases[] = {
      {false, 1, "nnnnn"}, {false, 3, "yynnn"}, {false, 6, "yyyyy"},
      {true, 1, "nyyyy"},  {true, 3, "yynyy"},  {true, 6, "yyyyy"},
  };
  for (const Case& c : cases) {
    // An earlier case may have spent the reserves and set QBlowmemory, which is compared for each
    // case below.
    engine_restore_reserves();
    if (c.once) {
      engine_fail_allocation_at(c.place);
    } else {
      engine_fail_allocations_from(c.place);
    }
    std::string got;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) {
      void* block = engine_malloc(8);
      got += block != nullptr ? 'y' : 'n';
      engine_delete(block);
    }
    testing::internal::GetCapturedStderr();
    const bool refused = engine_refused_allocations() != 0;
    // Place 0 switches off either kind of forced failure, including the one set by
    // engine_fail_allocation_at.
    engine_fail_allocations_from(0);
    EXPECT_EQ(got, c.granted) << (c.once ? "once at " : "from ") << c.place;
    EXPECT_EQ(refused, got.find('n') != std::string::npos) << (c.once ? "once at " : "from ") << c.place;
    EXPECT_EQ(QBlowmemory, refused) << (c.once ? "once at " : "from ") << c.place;
  }
  void* block = engine_malloc(8);
  EXPECT_NE(block, nullptr) << "the seams are off";
  engine_delete(block);
}

}  // namespace
