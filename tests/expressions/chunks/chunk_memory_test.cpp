// Chunk expressions under the out-of-memory sweep: a script that reads and
// counts chunks of every text kind is compiled and run with each allocation
// failing in turn.
#include <gtest/gtest.h>

#include "support/script_sweep.h"

namespace {

const char kScript[] =
    "function f t\n"
    "  get char 2 of word 2 of line 1 of t & item -1 of line 2 of t\n"
    "  get it & the number of words of line 3 of t & token 2 of line 3 of t\n"
    "  repeat with i = 1 to the number of lines of t\n"
    "    get it & \",\" & the last char of line i of t\n"
    "  end repeat\n"
    "  return it\n"
    "end f\n"
    "on trial\n"
    "  return f(\"one two\" & return & \"a,b,c\" & return & quote & \"x y\" & "
    "quote && \"z\")\n"
    "end trial\n";

const char kExpected[] = "wc2z,o,c,z";

TEST(ChunkMemoryTest, ScriptRunsWholeWithoutFailures) {
  qb_expect_script_result(kScript, kExpected);
}

TEST(ChunkMemoryTest, EveryAllocationFailingInTurn) {
  qb_expect_script_survives_sweep(kScript, kExpected);
}

}  // namespace
