// Compiled regular expressions for the text-matching functions: Perl-compatible
// patterns matched over bytes, so a subject may hold NUL bytes.
#pragma once

#include <cstdint>
#include <memory>

// Sub-match slots of a compiled pattern: slot 0 is the whole match, 1-49 the
// parenthesised groups in order; later groups are not reported.
inline constexpr uint32_t QB_REGEX_SLOTS = 50;
inline constexpr uint32_t QB_REGEX_ERROR_SIZE = 100;

// Where a sub-match lies in the subject: byte offsets, end exclusive; -1 and -1 for
// a slot that matched nothing.
struct QBRegexSlot {
  int32_t start;
  int32_t end;
};

// The message of a compile or match error as the expression library words it, cut
// to 99 characters. Every caller and every compiled pattern has its own, so a later
// failure never overwrites a message that is still being read.
struct QBRegexError {
  char text[QB_REGEX_ERROR_SIZE] = {};
};

// One compiled pattern with its slots and the message of its last failed match.
struct QBRegex;

// Compiles a NUL-terminated pattern: case-sensitive, "." does not match a line end.
// Null after a compile error or when memory ran out, with the message in `error`.
QBRegex* regex_compile(const char* pattern, QBRegexError& error);
// As regex_compile for the pattern's `length` bytes (NUL bytes included); with
// `caseless` letters match either case.
QBRegex* regex_compile(const char* pattern, uint32_t length, bool caseless, QBRegexError& error);

// Searches the subject's `length` bytes from byte `start` on. True when the pattern
// matches (the slots hold the match, as offsets from the subject's start), false
// otherwise. The bytes before `start` are still the subject's, so "^", "\b" and
// look-behinds see them. No match is not an error and leaves the pattern's error text
// as it was; any other failure writes its message there.
bool regex_exec(QBRegex* regex, const char* subject, uint32_t length, uint32_t start = 0);

// A slot of the last successful match; -1, -1 for an index past the last slot.
QBRegexSlot regex_slot(const QBRegex* regex, uint32_t index);

// The last search ended in an error of the matcher (not a plain no-match).
bool regex_failed(const QBRegex* regex);

// The message of the pattern's last failed match; empty while none has failed.
const char* regex_error_text(const QBRegex* regex);

// Releases the compiled pattern; null is allowed.
void regex_free(QBRegex* regex);

// An owned compiled pattern, released by regex_free.
struct QBRegexFree {
  void operator()(QBRegex* regex) const noexcept { regex_free(regex); }
};
using QBOwnedRegex = std::unique_ptr<QBRegex, QBRegexFree>;
