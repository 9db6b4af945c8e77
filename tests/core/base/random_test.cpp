/*
 * Checks the script language's random numbers against known values. seed() stores a seed and has
 * util_srand48 turn it into the 48-bit state, kept in global 16-bit words. util_drand48 steps that
 * state and returns it as a fraction of 2^48, and util_random gives a whole number within its
 * bound.
 */
#include "core/base/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/globals.h"

namespace {

void seed(int32_t value) {
  QBrandomseed = value;
  util_srand48();
}

uint64_t state() {
  // The lowest word comes first. Each is widened before shifting, since a shift by 32 would be
  // undefined on a 32-bit int.
  return uint64_t{QBrandx[0]} | uint64_t{QBrandx[1]} << 16 | uint64_t{QBrandx[2]} << 32;
}

constexpr double kTwoTo48 = 281474976710656.0;

TEST(Random, SeedOneGivesTheKnownSequence) {
  // random(100) of the script language is util_random(100) + 1.
  seed(1);
  // The first state, 0x0AA849495101, is about 0.0416 of 2^48; times 100 and cut that is 4, plus 1
  // gives 5.
  EXPECT_EQ(util_random(100) + 1, 5);
  EXPECT_EQ(util_random(100) + 1, 46);
  EXPECT_EQ(util_random(100) + 1, 84);
}

TEST(Random, StepsFollowTheFortyEightBitRecurrence) {
  // x' = (0x5DEECE66D x + 11) mod 2^48 after seeding x = seed * 2^16 + 0x330E; the
  // seeds cover a zero, a negative (all high bits set) and a mixed high word.
  struct Case {
    int32_t seed;
    uint64_t first, second, third;
  };
  // The low words 5101, 6378 and 2A23 repeat in each row because the seed enters above bit 15 and
  // carries only move upward.
  const Case cases[] = {
      {1, 0x0AA849495101, 0x74599DEA6378, 0xD5B694CA2A23},
      {0, 0x2BBB62DC5101, 0xBFF993816378, 0x18ABD0152A23},
      {-1, 0x4CCE7C6F5101, 0x0B9989186378, 0x5BA10B602A23},
      {0x12345678, 0xB85403F45101, 0x0FD1BAB96378, 0x0290D2ED2A23},
  };
  for (const Case& c : cases) {
    seed(c.seed);
    for (uint64_t expected : {c.first, c.second, c.third}) {
      double value = util_drand48();
      EXPECT_EQ(state(), expected) << "seed " << c.seed;
      // Exact equality holds: a double keeps 53 bits, and dividing by a power of two loses none.
      EXPECT_EQ(value, static_cast<double>(expected) / kTwoTo48) << "seed " << c.seed;
    }
  }
}

TEST(Random, ReseedingRestartsTheSequenceAndResetsTheMultiplier) {
  seed(4711);
  std::vector<int32_t> first;
  for (int i = 0; i < 20; ++i) first.push_back(util_random(1000));
  // Spoils multiplier and increment, so the second run matches only if seeding sets both again.
  QBranda[0] = 1;
  QBrandc = 0;
  seed(4711);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(util_random(1000), first[i]) << i;
}

TEST(Random, ResultsStayInRange) {
  seed(99);
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(util_random(1), 0);
    int32_t six = util_random(6);
    EXPECT_GE(six, 0);
    EXPECT_LT(six, 6);
    // Negative bounds truncate toward zero: (n, 0].
    int32_t neg = util_random(-5);
    EXPECT_GT(neg, -5);
    EXPECT_LE(neg, 0);
    int32_t wide = util_random(INT32_MIN);
    EXPECT_LE(wide, 0);
    double d = util_drand48();
    EXPECT_GE(d, 0.0);
    EXPECT_LT(d, 1.0);
  }
  EXPECT_EQ(util_random(0), 0);
}

}  // namespace
