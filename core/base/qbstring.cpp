/*
 * Compares, searches and copies byte texts. Both case-blind comparisons go through the same
 * folding step, and the clone functions hand out engine blocks that the receiver must release.
 */
#include "core/base/qbstring.h"

#include "core/base/chartable.h"
#include "core/base/memory.h"

int util_compare_nocase(const char* a, const char* b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    int x = qb_fold(static_cast<unsigned char>(a[i]));
    int y = qb_fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x - y;
  }
  return 0;
}

bool util_find_char(const char*& cursor, uint32_t& length, char c) {
  if (length == 0) return false;
  const void* hit = memchr(cursor, static_cast<unsigned char>(c), length);
  if (hit == nullptr) return false;
  const char* at = static_cast<const char*>(hit);
  // Shortened before the cursor moves, because the skipped bytes are measured from the old cursor:
  // a hit at offset 3 of 10 leaves 7.
  length -= static_cast<uint32_t>(at - cursor);
  cursor = at;
  return true;
}

bool util_equal_nocase(const QBString& a, const QBString& b) {
  return a.length == b.length && util_compare_nocase(a.sptr, b.sptr, a.length) == 0;
}

char* util_clone_cstring(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = strlen(text) + 1;
  char* copy = static_cast<char*>(engine_malloc(n));
  if (copy != nullptr) memcpy(copy, text, n);
  return copy;
}

bool util_clone_owned(QBOwnedText& copy, const QBOwnedText& source) {
  copy.reset(util_clone_cstring(source.get()));
  // A null copy counts as failure only when there was a source text to copy.
  return copy != nullptr || source == nullptr;
}

char* util_clone_text(const QBString& text) {
  // Widened before the 1 is added, so that the sum is not worked in 32 bits.
  char* copy = static_cast<char*>(engine_malloc(static_cast<size_t>(text.length) + 1));
  if (copy == nullptr) return nullptr;
  util_copy_bytes(copy, text.sptr, text.length);
  copy[text.length] = '\0';
  return copy;
}
