// The script compiler and interpreter under the out-of-memory sweep: a script
// that uses a function handler, repeat, switch, try/throw and for-each is
// compiled and run with each allocation failing in turn.
#include <gtest/gtest.h>

#include "support/script_sweep.h"

namespace {

const char kScript[] =
    "function addUp a, b\n"
    "  return a + b\n"
    "end addUp\n"
    "on trial\n"
    "  global gSeen\n"
    "  get 0\n"
    "  repeat with i = 1 to 4\n"
    "    get addUp(it, i)\n"
    "  end repeat\n"
    "  repeat for each word w in \"alpha beta gamma\"\n"
    "    switch w\n"
    "      case \"beta\"\n"
    "        get it & \"b\"\n"
    "        break\n"
    "      default\n"
    "        get it & \"-\"\n"
    "    end switch\n"
    "  end repeat\n"
    "  try\n"
    "    throw \"oops\" && it\n"
    "  catch problem\n"
    "    get it & \",\" & problem\n"
    "  end try\n"
    "  return it\n"
    "end trial\n";

const char kExpected[] = "10-b-,oops 10-b-";

TEST(OutOfMemoryTest, ScriptRunsWholeWithoutFailures) {
  qb_expect_script_result(kScript, kExpected);
}

// Memory that runs out inside the try is an error like any other: the catch takes
// it, and the script ends with the out-of-memory error list in place of the thrown text.
TEST(OutOfMemoryTest, EveryAllocationFailingInTurn) {
  qb_expect_script_survives_sweep(kScript, kExpected, true, "10-b-,");
}

// Elements keyed by numbers: each key's text is made to find the element.
const char kNumberKeys[] =
    "on trial\n"
    "  repeat with i = 1 to 3\n"
    "    put i * 10 into a[i]\n"
    "  end repeat\n"
    "  repeat with i = 3 down to 1\n"
    "    put a[i] & a[i - 1 + 1] after r\n"
    "  end repeat\n"
    "  return r\n"
    "end trial\n";

TEST(OutOfMemoryTest, NumberKeysUnderTheSweep) {
  qb_expect_script_result(kNumberKeys, "303020201010");
  qb_expect_script_survives_sweep(kNumberKeys, "303020201010");
}

}  // namespace
