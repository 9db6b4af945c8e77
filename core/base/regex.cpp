#include "core/base/regex.h"

#include <pcre2posix.h>

#include <cstdint>

#include "core/base/memory.h"

struct QBRegex : QBAllocated {
  regex_t compiled;
  regmatch_t slots[QB_REGEX_SLOTS];
  QBRegexError error;
};

namespace {

void clear_slots(QBRegex* regex) {
  for (regmatch_t& slot : regex->slots) {
    slot.rm_so = -1;
    slot.rm_eo = -1;
  }
}

}  // namespace

QBRegex* regex_compile(const char* pattern, QBRegexError& error) {
  QBRegex* regex = new QBRegex;
  if (regex == nullptr) {
    regerror(REG_ESPACE, nullptr, error.text, sizeof error.text);
    return nullptr;
  }
  int code = regcomp(&regex->compiled, pattern, 0);
  if (code != 0) {
    // The message names the offset of the fault, which the compiled record holds.
    regerror(code, &regex->compiled, error.text, sizeof error.text);
    delete regex;
    return nullptr;
  }
  clear_slots(regex);
  return regex;
}

int regex_exec(QBRegex* regex, const char* subject, uint32_t length) {
  // Offsets are signed 32-bit: a longer subject cannot be described to the matcher.
  if (length > static_cast<uint32_t>(INT32_MAX)) {
    clear_slots(regex);
    regerror(REG_INVARG, &regex->compiled, regex->error.text, sizeof regex->error.text);
    return 0;
  }
  // The subject's bounds travel in slot 0, so NUL bytes do not end it.
  regex->slots[0].rm_so = 0;
  regex->slots[0].rm_eo = static_cast<regoff_t>(length);
  int code = regexec(&regex->compiled, subject != nullptr ? subject : "", QB_REGEX_SLOTS,
                     regex->slots, REG_STARTEND);
  if (code == 0) return 1;
  clear_slots(regex);
  if (code != REG_NOMATCH) {
    regerror(code, &regex->compiled, regex->error.text, sizeof regex->error.text);
  }
  return 0;
}

QBRegexSlot regex_slot(const QBRegex* regex, uint32_t index) {
  if (index >= QB_REGEX_SLOTS) return QBRegexSlot{-1, -1};
  return QBRegexSlot{regex->slots[index].rm_so, regex->slots[index].rm_eo};
}

const char* regex_error_text(const QBRegex* regex) { return regex->error.text; }

void regex_free(QBRegex* regex) {
  if (regex == nullptr) return;
  regfree(&regex->compiled);
  delete regex;
}
