/*
 * Runs the three copying functions over a table of texts, lengths and expected results, then makes
 * the allocation of each fail. The length decides what is copied, not the terminator: five
 * characters of "a\b/c/" give "a\b\c" without the last slash.
 */
#include "platform/text_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/memory.h"

namespace {

// Takes ownership of the copy and releases it; a null becomes "(null)", so a failed copy shows as
// a mismatch, not a crash.
std::string taken(char* copy) {
  if (copy == nullptr) return "(null)";
  std::string text = copy;
  engine_delete(copy);
  return text;
}

TEST(TextCopy, CopiesThePartAndTurnsTheSlashes) {
  struct Case {
    char* (*copy)(const char*, size_t);
    const char* text;
    size_t length;
    const char* expected;
  };
  const Case cases[] = {
      {platform_copy_text, "C:/a\\b", 6, "C:/a\\b"},
      {platform_copy_text, "stack.qbs", 5, "stack"},
      {platform_copy_text, "", 0, ""},
      {platform_copy_backslashed, "C:/stacks/home.qbs", 18, "C:\\stacks\\home.qbs"},
      {platform_copy_backslashed, "a\\b/c/", 5, "a\\b\\c"},
      {platform_copy_slashed, "C:\\Temp\\x/y", 11, "C:/Temp/x/y"},
      {platform_copy_slashed, "\\\\server\\share", 9, "//server/"},
  };
  for (const Case& c : cases) EXPECT_EQ(taken(c.copy(c.text, c.length)), c.expected) << c.text;
}

TEST(TextCopy, NullWhenMemoryRunsOut) {
  for (auto copy : {platform_copy_text, platform_copy_backslashed, platform_copy_slashed}) {
    engine_fail_next_allocations(1);
    EXPECT_EQ(copy("a/b", 3), nullptr);
  }
  engine_fail_next_allocations(0);
}

}  // namespace
