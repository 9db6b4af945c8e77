#include "core/base/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <pcre2posix.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/base/memory.h"

struct QBRegex : QBAllocated {
  regex_t compiled;
  regmatch_t slots[QB_REGEX_SLOTS];
  QBRegexError error;
  bool failed;  // the last search ended in a matcher error
};

namespace {

void clear_slots(QBRegex* regex) {
  for (regmatch_t& slot : regex->slots) {
    slot.rm_so = -1;
    slot.rm_eo = -1;
  }
}

void set_message(QBRegexError& error, int pcre_code) {
  if (pcre2_get_error_message(pcre_code, reinterpret_cast<PCRE2_UCHAR*>(error.text), sizeof error.text) < 0 &&
      error.text[0] == '\0') {
    strncpy(error.text, "match failed", sizeof error.text - 1);
  }
}

}  // namespace

QBRegex* regex_compile(const char* pattern, QBRegexError& error) {
  return regex_compile(pattern, static_cast<uint32_t>(strlen(pattern)), false, error);
}

QBRegex* regex_compile(const char* pattern, uint32_t length, bool caseless, QBRegexError& error) {
  QBRegex* regex = new QBRegex;
  if (regex == nullptr) {
    regerror(REG_ESPACE, nullptr, error.text, sizeof error.text);
    return nullptr;
  }
  // The pattern's end travels with it, so a NUL byte does not cut it short.
  regex->compiled.re_endp = pattern + length;
  int code = regcomp(&regex->compiled, pattern, REG_PEND | (caseless ? REG_ICASE : 0));
  if (code != 0) {
    // The message names the offset of the fault, which the compiled record holds.
    regerror(code, &regex->compiled, error.text, sizeof error.text);
    delete regex;
    return nullptr;
  }
  // Machine code for the pattern where the library has it: the interpreter's search
  // for the first letter of a caseless pattern scans the whole rest of the subject
  // each time. Without it the interpreter runs.
  (void)pcre2_jit_compile(static_cast<pcre2_code*>(regex->compiled.re_pcre2_code), PCRE2_JIT_COMPLETE);
  clear_slots(regex);
  regex->failed = false;
  return regex;
}

bool regex_exec(QBRegex* regex, const char* subject, uint32_t length, uint32_t start) {
  clear_slots(regex);
  regex->failed = true;
  // Offsets are signed 32-bit: a longer subject cannot be described to the matcher.
  if (length > static_cast<uint32_t>(INT32_MAX) || start > length) {
    regerror(REG_INVARG, &regex->compiled, regex->error.text, sizeof regex->error.text);
    return false;
  }
  // The match runs on the compiled code itself, which takes a starting offset inside
  // the subject; the wrapper's own match data holds a pair for every group.
  auto* code = static_cast<pcre2_code*>(regex->compiled.re_pcre2_code);
  auto* data = static_cast<pcre2_match_data*>(regex->compiled.re_match_data);
  const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject != nullptr ? subject : "");
  int rc = pcre2_match(code, bytes, length, start, 0, data, nullptr);
  // The machine code's own small stack ran out: the interpreter takes the search.
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) rc = pcre2_match(code, bytes, length, start, PCRE2_NO_JIT, data, nullptr);
  regex->failed = rc < 0 && rc != PCRE2_ERROR_NOMATCH;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) {
    set_message(regex->error, rc);
    return false;
  }
  const PCRE2_SIZE* pairs = pcre2_get_ovector_pointer(data);
  const uint32_t used = std::min<uint32_t>(pcre2_get_ovector_count(data), QB_REGEX_SLOTS);
  for (uint32_t i = 0; i < used; ++i) {
    if (pairs[2 * i] == PCRE2_UNSET || pairs[2 * i] > length || pairs[2 * i + 1] > length) continue;
    regex->slots[i].rm_so = static_cast<regoff_t>(pairs[2 * i]);
    regex->slots[i].rm_eo = static_cast<regoff_t>(pairs[2 * i + 1]);
  }
  return true;
}

QBRegexSlot regex_slot(const QBRegex* regex, uint32_t index) {
  if (index >= QB_REGEX_SLOTS) return QBRegexSlot{-1, -1};
  return QBRegexSlot{regex->slots[index].rm_so, regex->slots[index].rm_eo};
}

bool regex_failed(const QBRegex* regex) { return regex->failed; }

const char* regex_error_text(const QBRegex* regex) { return regex->error.text; }

void regex_free(QBRegex* regex) {
  if (regex == nullptr) return;
  regfree(&regex->compiled);
  delete regex;
}
