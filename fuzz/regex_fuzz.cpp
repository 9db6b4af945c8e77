// Regular expressions: the first line is the pattern, the rest the subject (any
// bytes, NULs included); every reported slot lies inside the subject.
#include <cstring>

#include "core/base/regex.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input = fuzz_text(data, size);
  const size_t line_end = input.find('\n');
  // The pattern is a C string: it ends at its first NUL.
  const std::string pattern = input.substr(0, line_end).c_str();
  const std::string subject = line_end == std::string::npos ? std::string() : input.substr(line_end + 1);

  QBRegexError error;
  QBRegex* regex = regex_compile(pattern.c_str(), error);
  if (regex == nullptr) {
    fuzz_check(strlen(error.text) < QB_REGEX_ERROR_SIZE, "a compile error is not terminated");
    return 0;
  }
  const auto length = static_cast<int32_t>(subject.size());
  if (regex_exec(regex, subject.data(), static_cast<uint32_t>(subject.size()))) {
    for (uint32_t i = 0; i <= QB_REGEX_SLOTS; ++i) {
      const QBRegexSlot slot = regex_slot(regex, i);
      const bool none = slot.start == -1 && slot.end == -1;
      fuzz_check(none || (0 <= slot.start && slot.start <= slot.end && slot.end <= length),
                 "a match slot lies outside the subject");
    }
  }
  fuzz_check(strlen(regex_error_text(regex)) < QB_REGEX_ERROR_SIZE, "a match error is not terminated");
  regex_free(regex);
  return 0;
}
