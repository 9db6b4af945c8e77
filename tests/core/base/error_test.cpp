/*
 * Checks how QBError gathers its text: one line per error, made of number, line, column and an
 * optional token with commas between, and newlines between the lines. Most tests fill a local list
 * and compare what error_text gives back. A thrown value takes the place of such lines until
 * clear, and a live QBErrorSuppressor keeps new ones out.
 */
#include "core/base/error.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/globals.h"
#include "core/base/memory.h"
#include "support/values.h"

namespace {

QBString str(const char* s) { return QBString::fromCString(s); }

TEST(Error, LinesWithAndWithoutTokens) {
  QBError e;
  e.add(QB_EE_NOT_A_NUMBER, 3, 7, str("abc"));
  EXPECT_EQ(error_text(e), "618,3,7,abc");
  e.addExec(QB_EE_OVERFLOW, 4, 1);
  EXPECT_EQ(error_text(e), "618,3,7,abc\n302,4,1");
  // The token is cut at its line break, so "one\ntwo" lands as "one" and the error still takes a
  // single line.
  e.add(QB_EE_OUT_OF_MEMORY, 2, 3, str("one\ntwo"));
  EXPECT_EQ(error_text(e), "618,3,7,abc\n302,4,1\n1,2,3,one");
}

TEST(Error, FirstLocationIsFirstNonZeroLine) {
  QBError e;
  e.addExec(QB_EE_OUT_OF_MEMORY, 0, 0);
  e.addExec(QB_EE_MACHINE_STACK, 5, 2);
  e.addExec(QB_EE_ABS_PARAM, 9, 9);
  uint32_t line, column;
  e.getLocation(line, column);
  EXPECT_EQ(line, 5);
  EXPECT_EQ(column, 2);
  e.clear();
  e.getLocation(line, column);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(error_text(e), "");
}

TEST(Error, ThrownValueBlocksFurtherLinesUntilCleared) {
  QBError e;
  e.setText(str("my value"), true);
  e.addExec(QB_EE_FUNCTION_PARAMETER, 1, 1);
  EXPECT_EQ(error_text(e), "my value");
  EXPECT_TRUE(e.isThrown());
  e.clear();
  e.addExec(QB_EE_FUNCTION_PARAMETER, 1, 1);
  EXPECT_EQ(error_text(e), "219,1,1");
}

TEST(Error, SuppressionRecordsNothing) {
  QBError e;
  {
    // Recording is off only while this object lives, so the same call after the scope is recorded.
    QBErrorSuppressor quiet;
    e.addExec(QB_EE_PLAYLOUDNESS_NOT_A_NUMBER, 1, 1);
  }
  EXPECT_EQ(error_text(e), "");
  e.addExec(QB_EE_PLAYLOUDNESS_NOT_A_NUMBER, 1, 1);
  EXPECT_EQ(error_text(e), "5,1,1");
}

TEST(Error, ManyLinesStayInOrderAcrossEveryGrowth) {
  // A runaway recursion adds thousands of lines, one per level and step.
  QBError e;
  std::string expected;
  for (uint16_t i = 1; i <= 5000; ++i) {
    e.add(QB_EE_COMMAND_NOT_HANDLED, i, 1, str("r"));
    expected += (i == 1 ? "" : "\n") + std::to_string(572) + "," + std::to_string(i) + ",1,r";
  }
  EXPECT_EQ(error_text(e), expected);
  uint32_t line, column;
  e.getLocation(line, column);
  EXPECT_EQ(line, 1);
}

TEST(Error, ALineThatFitsTheRoomNeedsNoMemory) {
  // The list grows ahead of its lines, so an error reported while the system has no
  // memory left (the out-of-memory error itself) still lands.
  QBError e;
  e.addExec(QB_EE_FUNCTION_PARAMETER, 1, 1);
  engine_fail_next_allocations(1000);
  e.addExec(QB_EE_OUT_OF_MEMORY, 0, 0);
  e.add(QB_EE_NOT_A_NUMBER, 2, 3, QBString(std::string(1000, 'x').c_str(), 1000));
  // A count of 0 switches the forced failures off, so the last error can make the list grow again.
  engine_fail_next_allocations(0);
  // The long line did not fit and was dropped whole.
  EXPECT_EQ(error_text(e), "219,1,1\n1,0,0");
  e.addExec(QB_EE_PLAYLOUDNESS_NOT_A_NUMBER, 1, 1);
  EXPECT_EQ(error_text(e), "219,1,1\n1,0,0\n5,1,1");
}

TEST(Error, ClearingExecErrorsForgetsErrorObject) {
  // The test needs just some non-null value to compare and does not dereference it.
  QBerrorobject = reinterpret_cast<QBObject*>(&QBerrorobject);
  // Clearing the parse errors must leave the error object alone, as it goes with the execution
  // errors only.
  QBparseerrors.clear();
  EXPECT_NE(QBerrorobject, nullptr);
  QBexecerrors.clear();
  EXPECT_EQ(QBerrorobject, nullptr);
}

}  // namespace
