/*
 * Sorts records with a top-down merge sort. The entry function takes one scratch array for the
 * whole job; the recursive step sorts each half in place, then merges the two through that array.
 * One array is enough because a half has finished with it before the next half or the merge writes
 * there.
 */
#include "core/base/sort.h"

#include <cstring>

#include "core/base/chartable.h"
#include "core/base/memory.h"

namespace {

const char* key_text(const QBSortRecord& r) { return r.text != nullptr ? r.text : ""; }

uint32_t key_length(const char* text) {
  size_t n = strlen(text);
  // A longer key is compared by its first UINT32_MAX bytes instead of having its length wrap.
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// <0, 0 or >0 as left sorts before, with or after right in ascending order.
int compare_text(const QBSortRecord& left, const QBSortRecord& right, uint16_t kind) {
  const char* a = key_text(left);
  const char* b = key_text(right);
  if (kind == QB_SORT_TEXT) return strcmp(a, b);  // unsigned bytes, case counts
  return qb_collate(a, key_length(a), b, key_length(b));
}

// Whether the merge takes the left record; ties take it, which keeps the sort stable.
bool take_left(const QBSortRecord& left, const QBSortRecord& right, uint16_t kind,
               bool descending) {
  if (kind == QB_SORT_TEXT || kind == QB_SORT_INTERNATIONAL) {
    int d = compare_text(left, right, kind);
    return descending ? d >= 0 : d <= 0;
  }
  return descending ? left.number >= right.number : left.number <= right.number;
}

}  // namespace

void util_merge_sort_run(QBSortRecord* records, uint32_t count, QBSortRecord* scratch,
                         uint16_t kind, bool descending) {
  if (count < 2) return;
  uint32_t nleft = count / 2;
  util_merge_sort_run(records, nleft, scratch, kind, descending);
  util_merge_sort_run(records + nleft, count - nleft, scratch, kind, descending);

  uint32_t l = 0, r = nleft, out = 0;
  // Ends once the left half is used up: merging 1 4 with 2 9 writes 1 2 4 to scratch, and 9
  // already stands at index 3.
  while (l < nleft) {
    // With the right half used up, the remaining left records go over in one piece and out reaches
    // count.
    if (r == count) {
      memcpy(scratch + out, records + l, (nleft - l) * sizeof(QBSortRecord));
      out += nleft - l;
      break;
    }
    if (take_left(records[l], records[r], kind, descending))
      scratch[out++] = records[l++];
    else
      scratch[out++] = records[r++];
  }
  // Right records never taken already sit behind the merged ones.
  memcpy(records, scratch, static_cast<size_t>(out) * sizeof(QBSortRecord));
}

bool util_merge_sort(QBSortRecord* records, uint32_t count, uint16_t direction, uint16_t kind) {
  // Nothing to order, so no memory is asked for and the call cannot fail.
  if (count < 2) return true;
  QBSortRecord* scratch = engine_alloc_array<QBSortRecord>(count);
  if (scratch == nullptr) return false;
  util_merge_sort_run(records, count, scratch, kind, direction == QB_SORT_DESCENDING);
  engine_delete(scratch);
  return true;
}
