// Chunk expressions under the out-of-memory sweep: scripts that read, count and
// change chunks are compiled and run with each allocation failing in turn.
#include <gtest/gtest.h>

#include "support/script_sweep.h"

namespace {

struct Case {
  const char* script;
  const char* expected;
};

const Case kCases[] = {
    // Reads and counts of every text kind, a line walk that keeps its position.
    {"function f t\n"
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
     "end trial\n",
     "wc2z,o,c,z"},
    // Elements as containers of chunks, changed and read, and one-line ifs.
    {"on trial\n"
     "  put \"abc\" into a[1]\n"
     "  put \"Q\" into char 2 of a[1]\n"
     "  if a[1] is \"aQc\" then put \"yes\" into r else put \"no\" into r\n"
     "  repeat with i = 3 down to 1\n"
     "    put char i of a[1] after r\n"
     "  end repeat\n"
     "  return r & the number of chars in a[1]\n"
     "end trial\n",
     "yescQa3"},
    // Tokens are scanned as script: a scan cut short by memory is no answer.
    {"on trial\n"
     "  get \"yy\" is among the tokens of \"x yy z\"\n"
     "  return it & the number of tokens of \"a (bb) c\" & token 3 of \"p q rr\"\n"
     "end trial\n",
     "true5rr"},
};

TEST(ChunkMemoryTest, ScriptRunsWholeWithoutFailures) {
  for (const Case& c : kCases) qb_expect_script_result(c.script, c.expected);
}

TEST(ChunkMemoryTest, EveryAllocationFailingInTurn) {
  for (const Case& c : kCases) qb_expect_script_survives_sweep(c.script, c.expected);
}

// Inside a try, a count or read that memory cut short gives the catch out of memory
// as its first error, also where a token scan keeps the scanner's errors quiet.
TEST(ChunkMemoryTest, ACaughtFailureNamesTheMemory) {
  const char* script =
      "on trial\n"
      "  put \"one two\" & return & \"a,b,c\" & return & quote & \"x y\" & quote && \"z (w)\" into t\n"
      "  try\n"
      "    get the number of tokens of line 3 of t & token 2 of line 3 of t & the number of words of t\n"
      "    get it & the number of items of line 2 of t & the number of chars of word 2 of t\n"
      "    get it & the last token of t & the number of lines of t & item 2 of line 2 of t\n"
      "  catch e\n"
      "    return \"caught\" & e\n"
      "  end try\n"
      "  return it\n"
      "end trial\n";
  qb_expect_script_result(script, "5z633)3b");
  qb_expect_script_survives_sweep(script, "5z633)3b", true, "caught");
}

}  // namespace
