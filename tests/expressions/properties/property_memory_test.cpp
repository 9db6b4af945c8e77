// Property references under the out-of-memory sweep: a script that sets and reads
// global properties (none that keeps a text, which would outlive the run), custom
// properties of its object and a property named by a
// variable, and writes into a line of a variable, is compiled and run with each
// allocation failing in turn.
#include <gtest/gtest.h>

#include "support/script_sweep.h"

namespace {

const char kScript[] =
    "on trial\n"
    "  set the itemDelimiter to \";\"\n"
    "  set the blinkRate to 300\n"
    "  set the foo of me to item 2 of \"a;b\"\n"
    "  put \"foo\" into tName\n"
    "  put \"x\" into line 3 of tList\n"
    "  get the tName of me & the blinkRate & the number of lines of tList\n"
    "  return it & the short name of me & exists(me)\n"
    "end trial\n";

TEST(PropertyMemoryTest, ScriptRunsWholeWithoutFailures) {
  qb_expect_script_result(kScript, "b3003btntrue");
}

TEST(PropertyMemoryTest, EveryAllocationFailingInTurn) {
  qb_expect_script_survives_sweep(kScript, "b3003btntrue");
}

}  // namespace
