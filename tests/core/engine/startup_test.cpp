/*
 * Checks that engine_seed_utilities splits QBrandomseed into low and high 16-bit words of the
 * generator state and refills a sine entry cleared beforehand.
 */
#include "core/engine/startup.h"

#include <gtest/gtest.h>

#include "core/base/globals.h"
#include "core/graphics/globals.h"

namespace {

TEST(Startup, SeedingFillsTheSineTableAndSeedsTheGenerator) {
  QBsinetable[9][0] = 0;
  engine_seed_utilities();
  EXPECT_EQ(QBrandx[0], 0x330E);
  EXPECT_EQ(QBrandx[1], static_cast<uint16_t>(static_cast<uint32_t>(QBrandomseed)));
  EXPECT_EQ(QBrandx[2], static_cast<uint16_t>(static_cast<uint32_t>(QBrandomseed) >> 16));
  EXPECT_EQ(QBsinetable[9][0], 32363);
}

}  // namespace
