/*
 * Keeps compiled patterns in a small array that find scans from the newest entry; only a miss
 * changes the order.
 */
#include "expressions/base/regexcache.h"

#include <cstring>
#include <utility>

#include "core/base/memory.h"

QBRegex* QBRegexCache::find(const QBString& pattern, bool caseless, QBRegexError& error) {
  for (Entry& entry : entries_) {
    // A null regex marks a free entry. Comparing lengths first keeps "ab" from matching "abc" and
    // bounds the memcmp.
    if (entry.regex != nullptr && entry.caseless == caseless && entry.length == pattern.length &&
        (pattern.length == 0 || memcmp(entry.text.get(), pattern.sptr, pattern.length) == 0)) {
      return entry.regex.get();
    }
  }
  QBOwnedText text(util_clone_text(pattern));
  if (text == nullptr) {
    strncpy(error.text, "out of memory", sizeof error.text - 1);
    return nullptr;
  }
  QBOwnedRegex regex(regex_compile(text.get(), pattern.length, caseless, error));
  if (regex == nullptr) return nullptr;
  // The oldest entry goes as the others move down a place.
  for (uint32_t i = kEntries - 1; i > 0; --i) entries_[i] = std::move(entries_[i - 1]);
  QBRegex* const compiled = regex.get();
  entries_[0] = Entry{std::move(text), pattern.length, caseless, std::move(regex)};
  return compiled;
}

void QBRegexCache::clear() {
  for (Entry& entry : entries_) entry = Entry{};
}
