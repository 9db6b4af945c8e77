// The engine's one sort: a stable merge sort over sort records, used by the sort
// command, field and card sorting, the selection's layer order, combined array keys
// and the median.
#pragma once

#include <cstdint>

// Sort kinds and directions, as the sort keyword table numbers them.
enum : uint16_t {
  QB_SORT_TEXT = 7,
  QB_SORT_NUMERIC = 8,
  QB_SORT_INTERNATIONAL = 9,
  QB_SORT_DATETIME = 10,
  QB_SORT_ASCENDING = 11,
  QB_SORT_DESCENDING = 12,
};

// The key number of an element whose key is no number: it sorts before every number
// ascending and after every number descending.
inline constexpr double QB_SORT_NO_NUMBER = -1.7976931348623157e308;

// One element to be sorted; records are moved by value.
struct QBSortRecord {
  const char* text = nullptr;  // borrowed from the caller: NUL-terminated key (text kinds)
  double number = 0.0;         // key of every other kind
  void* item = nullptr;        // borrowed: the caller's reference to what is sorted
};

// Sorts `count` records in place, stable in both directions. Kind 7 compares key
// texts byte by byte, 9 in international order, any other kind the key numbers.
// False (records untouched) when the scratch array could not be had.
bool util_merge_sort(QBSortRecord* records, uint32_t count, uint16_t direction, uint16_t kind);

// The recursive step: `scratch` holds at least `count` records.
void util_merge_sort_run(QBSortRecord* records, uint32_t count, QBSortRecord* scratch,
                         uint16_t kind, bool descending);
