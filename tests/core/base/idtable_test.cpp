/*
 * Checks lookups by id in a table that is built at compile time from an array of entries.
 */
#include "core/base/idtable.h"

#include <gtest/gtest.h>

namespace {

struct Entry {
  int32_t id;
  int value;
};
// The ids are out of order on purpose and include both ends: 0 is valid, and 511 is the last
// before the limit.
constexpr Entry kEntries[] = {{7, 70}, {0, 1}, {511, 5110}, {300, 3000}};
constexpr QBIdTable kTable(kEntries);

TEST(IdTable, FindsEachIdAndNothingElse) {
  for (const Entry& entry : kEntries) {
    const Entry* found = kTable.find(entry.id);
    ASSERT_NE(found, nullptr) << entry.id;
    EXPECT_EQ(found->value, entry.value);
  }
  // Ids with no entry, below zero and past the limit.
  const int64_t missing[] = {1, 6, 8, 299, 510, -1, 512, 70000, int64_t{1} << 40};
  for (const int64_t id : missing) EXPECT_EQ(kTable.find(id), nullptr) << id;
}

}  // namespace
