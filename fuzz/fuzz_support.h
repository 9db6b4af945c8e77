// What the fuzz targets share: the engine state a target needs, reset before every
// input so that each input runs as if it were the first, and a check that ends the
// run when the engine broke a promise of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/qbstring.h"

// The key text of inputs that stand for a protected stack.
inline constexpr const char* kFuzzFileKey = "fuzzkey";

// Entry point of every target (libFuzzer calls it; so does the standalone driver).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Puts the engine state back to its start-up values (what an earlier input left is
// gone), with the variables start-up makes, empty, and the memory reserves in place.
void fuzz_begin_input();

// The input as a text of its own (a NUL follows the bytes; the bytes may hold NULs).
inline std::string fuzz_text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}
inline QBString fuzz_string(const std::string& text) {
  return QBString(text.data(), static_cast<uint32_t>(text.size()));
}

// Aborts with the message when `ok` is false: a text the engine wrote does not read
// back, a position lies outside its text, and the like.
void fuzz_check(bool ok, const char* what);
