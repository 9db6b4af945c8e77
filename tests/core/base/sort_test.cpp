/*
 * Checks util_merge_sort on arrays of QBSortRecord: byte, international and numeric order,
 * stability, and refusal when scratch memory cannot be had. The builders store each element's
 * starting index in item, sort runs the call, and texts, numbers or items read one field back for
 * comparison. Comparing items is what reveals the order of equal keys. Tests that make allocations
 * fail change engine-wide state and have to reset it before they end.
 */
#include "core/base/sort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"

namespace {

// Builds records whose item is the element's original position.
std::vector<QBSortRecord> text_records(const std::vector<const char*>& keys) {
  // The index is stored as a pointer value and never dereferenced; items() casts it back. All
  // numbers are 0.0, so only the texts can decide the order.
  std::vector<QBSortRecord> records;
  for (size_t i = 0; i < keys.size(); ++i)
    records.push_back({keys[i], 0.0, reinterpret_cast<void*>(i)});
  return records;
}

std::vector<QBSortRecord> number_records(const std::vector<double>& keys) {
  std::vector<QBSortRecord> records;
  for (size_t i = 0; i < keys.size(); ++i)
    records.push_back({nullptr, keys[i], reinterpret_cast<void*>(i)});
  return records;
}

std::vector<std::string> texts(const std::vector<QBSortRecord>& records) {
  std::vector<std::string> out;
  for (const QBSortRecord& r : records) out.push_back(r.text);
  return out;
}

std::vector<double> numbers(const std::vector<QBSortRecord>& records) {
  std::vector<double> out;
  for (const QBSortRecord& r : records) out.push_back(r.number);
  return out;
}

std::vector<size_t> items(const std::vector<QBSortRecord>& records) {
  std::vector<size_t> out;
  for (const QBSortRecord& r : records) out.push_back(reinterpret_cast<size_t>(r.item));
  return out;
}

// ASSERT_TRUE returns from this helper only, so after a failed sort the calling test goes on and
// compares whatever the records then hold.
void sort(std::vector<QBSortRecord>& records, uint16_t direction, uint16_t kind) {
  ASSERT_TRUE(util_merge_sort(records.data(), static_cast<uint32_t>(records.size()), direction,
                              kind));
}

TEST(MergeSort, TextKeysSortByBytes) {
  auto records = text_records({"b", "a", "B"});
  sort(records, QB_SORT_ASCENDING, QB_SORT_TEXT);
  EXPECT_EQ(texts(records), (std::vector<std::string>{"B", "a", "b"}));
  sort(records, QB_SORT_DESCENDING, QB_SORT_TEXT);
  EXPECT_EQ(texts(records), (std::vector<std::string>{"b", "a", "B"}));
}

// As a signed char 0xE9 is -23 and would come before 'a' (97); as unsigned it is 233 and comes
// after 'z' (122).
TEST(MergeSort, TextBytesAboveAsciiSortAsUnsigned) {
  auto records = text_records({"\xE9t\xE9", "zoo", "abc"});
  sort(records, QB_SORT_ASCENDING, QB_SORT_TEXT);
  EXPECT_EQ(texts(records), (std::vector<std::string>{"abc", "zoo", "\xE9t\xE9"}));
}

// Plain byte order would start with Ete and put both accented words after zoo. Here the letter
// decides first, then unaccented before accented, then lower case before upper. Descending is the
// exact reverse because no two keys tie.
TEST(MergeSort, InternationalOrderPlacesAccentsAndCaseWithTheirLetter) {
  // Windows-1252: 0xE9 e-acute, 0xC9 E-acute.
  auto records = text_records({"zoo", "\xC9t\xE9", "abc", "\xE9t\xE9", "ete", "Ete"});
  sort(records, QB_SORT_ASCENDING, QB_SORT_INTERNATIONAL);
  EXPECT_EQ(texts(records), (std::vector<std::string>{"abc", "ete", "Ete", "\xE9t\xE9",
                                                      "\xC9t\xE9", "zoo"}));
  sort(records, QB_SORT_DESCENDING, QB_SORT_INTERNATIONAL);
  EXPECT_EQ(texts(records), (std::vector<std::string>{"zoo", "\xC9t\xE9", "\xE9t\xE9", "Ete",
                                                      "ete", "abc"}));
}

TEST(MergeSort, NumericKeysAscendingAndDescending) {
  auto records = number_records({10, 9, 100});
  sort(records, QB_SORT_ASCENDING, QB_SORT_NUMERIC);
  EXPECT_EQ(numbers(records), (std::vector<double>{9, 10, 100}));
  sort(records, QB_SORT_DESCENDING, QB_SORT_NUMERIC);
  EXPECT_EQ(numbers(records), (std::vector<double>{100, 10, 9}));
}

TEST(MergeSort, EveryKindButTextAndInternationalComparesNumbers) {
  // The key texts say the opposite order; they must be ignored.
  for (uint16_t kind : {uint16_t{QB_SORT_NUMERIC}, uint16_t{QB_SORT_DATETIME}, uint16_t{0}, uint16_t{99}}) {
    std::vector<QBSortRecord> records = {{"a", 3, nullptr}, {"b", 1, nullptr}, {"c", 2, nullptr}};
    sort(records, QB_SORT_ASCENDING, kind);
    EXPECT_EQ(numbers(records), (std::vector<double>{1, 2, 3})) << "kind " << kind;
  }
}

// Even -1e300 ranks above a record without a number. Descending moves the pair at 1 and 3 to the
// end but keeps 1 before 3.
TEST(MergeSort, NonNumbersSortFirstAscendingAndLastDescending) {
  auto records = number_records({5, QB_SORT_NO_NUMBER, -1e300, QB_SORT_NO_NUMBER, 0});
  sort(records, QB_SORT_ASCENDING, QB_SORT_NUMERIC);
  EXPECT_EQ(items(records), (std::vector<size_t>{1, 3, 2, 4, 0}));
  records = number_records({5, QB_SORT_NO_NUMBER, -1e300, QB_SORT_NO_NUMBER, 0});
  sort(records, QB_SORT_DESCENDING, QB_SORT_NUMERIC);
  EXPECT_EQ(items(records), (std::vector<size_t>{0, 4, 2, 1, 3}));
}

// Key 1 sits at 1, 3, 6, 8, key 2 at 0, 2, 5, 7 and key 3 at 4, 9. Descending swaps the groups but
// not their members; reversing the ascending result would wrongly start 9, 4.
TEST(MergeSort, EqualKeysKeepTheirOrderInBothDirections) {
  // Items 0..9, keys alternating between two values plus a distinct one.
  std::vector<double> keys = {2, 1, 2, 1, 3, 2, 1, 2, 1, 3};
  auto records = number_records(keys);
  sort(records, QB_SORT_ASCENDING, QB_SORT_NUMERIC);
  EXPECT_EQ(items(records), (std::vector<size_t>{1, 3, 6, 8, 0, 2, 5, 7, 4, 9}));
  records = number_records(keys);
  sort(records, QB_SORT_DESCENDING, QB_SORT_NUMERIC);
  EXPECT_EQ(items(records), (std::vector<size_t>{4, 9, 0, 2, 5, 7, 1, 3, 6, 8}));

  auto tied = text_records({"x", "ab", "x", "ab", "x"});
  sort(tied, QB_SORT_DESCENDING, QB_SORT_TEXT);
  EXPECT_EQ(items(tied), (std::vector<size_t>{0, 2, 4, 1, 3}));
  tied = text_records({"Ab", "ab", "AB", "ab"});
  sort(tied, QB_SORT_ASCENDING, QB_SORT_INTERNATIONAL);
  EXPECT_EQ(items(tied), (std::vector<size_t>{1, 3, 0, 2}));
}

TEST(MergeSort, LargeInputMatchesAStableReference) {
  // Odd length so that every level has unequal halves.
  std::vector<double> keys;
  // A constant seed gives the same keys on each run, and unsigned arithmetic wraps by definition.
  // With 1001 keys and 37 possible values, at least 28 keys share one value, so ties are certain.
  uint32_t v = 12345;
  for (int i = 0; i < 1001; ++i) {
    v = v * 1103515245u + 12345u;
    keys.push_back((v >> 16) % 37);
  }
  auto records = number_records(keys);
  sort(records, QB_SORT_ASCENDING, QB_SORT_NUMERIC);
  // Values in the outer loop and positions in the inner one list equal keys by position, which is
  // the one stable order.
  std::vector<size_t> expected;
  for (int k = 0; k < 37; ++k)
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == k) expected.push_back(i);
  EXPECT_EQ(items(records), expected);
}

// Null ties with the empty string, so the two keep input order. The check reads items because
// texts() would build a std::string from a null pointer.
TEST(MergeSort, NullKeyTextSortsAsEmpty) {
  auto records = text_records({"b", nullptr, ""});
  sort(records, QB_SORT_ASCENDING, QB_SORT_TEXT);
  EXPECT_EQ(items(records), (std::vector<size_t>{1, 2, 0}));
}

// Allocations are set to fail, so true means that zero or one record returns without needing
// memory. A null array is accepted with count 0.
TEST(MergeSort, FewerThanTwoRecordsNeedNoScratch) {
  QBSortRecord one = {"a", 1, nullptr};
  engine_fail_next_allocations(10);
  EXPECT_TRUE(util_merge_sort(nullptr, 0, QB_SORT_ASCENDING, QB_SORT_TEXT));
  EXPECT_TRUE(util_merge_sort(&one, 1, QB_SORT_ASCENDING, QB_SORT_TEXT));
  engine_fail_next_allocations(0);
}

TEST(MergeSort, MissingScratchLeavesRecordsUntouched) {
  engine_restore_reserves();
  auto records = number_records({3, 2, 1});
  engine_fail_next_allocations(10);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(util_merge_sort(records.data(), 3, QB_SORT_ASCENDING, QB_SORT_NUMERIC));
  testing::internal::GetCapturedStderr();
  engine_fail_next_allocations(0);
  EXPECT_EQ(numbers(records), (std::vector<double>{3, 2, 1}));
  // The reserves and the error list are global, so they are put back for the tests that follow.
  engine_restore_reserves();
  QBexecerrors.clear();
}

// The array holds two records while the count claims 4,294,967,295, so the size check has to come
// first.
TEST(MergeSort, ScratchPastTheAllocatorLimitIsRefused) {
  // count x 24 bytes passes 4 GiB: refused before any record is read.
  QBSortRecord records[2] = {{"b", 0, nullptr}, {"a", 0, nullptr}};
  EXPECT_FALSE(util_merge_sort(records, UINT32_MAX, QB_SORT_ASCENDING, QB_SORT_TEXT));
  EXPECT_STREQ(records[0].text, "b");
}

}  // namespace
