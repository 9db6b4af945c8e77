// QBRegexCache: the compiled patterns of matchChunk, matchText and replaceText, so
// that a pattern used again in a loop is compiled once.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/base/regex.h"

class QBRegexCache {
 public:
  static constexpr uint32_t kEntries = 20;

  QBRegexCache() = default;
  QBRegexCache(const QBRegexCache&) = delete;
  QBRegexCache& operator=(const QBRegexCache&) = delete;

  // The compiled form of the pattern (case-insensitive with `caseless`), looked up
  // newest first; a hit keeps the order. A miss compiles it into the newest entry and
  // drops the oldest. Null with the compiler's message in `error` when it does not
  // compile or memory ran out; such a pattern takes no entry. The pattern stays the
  // cache's: valid until the next find.
  QBRegex* find(const QBString& pattern, bool caseless, QBRegexError& error);
  // Frees every entry.
  void clear();
  // The patterns compiled now, for tests: the entry's text, or null past the last.
  const char* entryText(uint32_t index) const { return index < kEntries ? entries_[index].text.get() : nullptr; }

 private:
  struct Entry {
    QBOwnedText text;  // NUL-terminated copy of the pattern
    uint32_t length = 0;
    bool caseless = false;
    QBOwnedRegex regex;
  };
  Entry entries_[kEntries];  // entry 0 is the newest
};
