#include "expressions/base/regexcache.h"

#include <cstring>

#include "core/base/memory.h"

QBRegex* QBRegexCache::find(const QBString& pattern, bool caseless, QBRegexError& error) {
  for (Entry& entry : entries_) {
    if (entry.regex != nullptr && entry.caseless == caseless && entry.length == pattern.length &&
        (pattern.length == 0 || memcmp(entry.text, pattern.sptr, pattern.length) == 0)) {
      return entry.regex;
    }
  }
  char* text = util_clone_text(pattern);
  if (text == nullptr) {
    strncpy(error.text, "out of memory", sizeof error.text - 1);
    return nullptr;
  }
  QBRegex* regex = regex_compile(text, pattern.length, caseless, error);
  if (regex == nullptr) {
    engine_delete(text);
    return nullptr;
  }
  Entry& oldest = entries_[kEntries - 1];
  engine_delete(oldest.text);
  regex_free(oldest.regex);
  for (uint32_t i = kEntries - 1; i > 0; --i) entries_[i] = entries_[i - 1];
  entries_[0] = Entry{text, pattern.length, caseless, regex};
  return regex;
}

void QBRegexCache::clear() {
  for (Entry& entry : entries_) {
    engine_delete(entry.text);
    regex_free(entry.regex);
    entry = Entry{};
  }
}
