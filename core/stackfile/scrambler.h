// The stack scrambler: a reversible, length-preserving scrambling of texts.
// Keyed mode (a key text is given) hides the strings of password-protected stacks
// and may produce any byte value; keyless mode backs qbencrypt and keeps printable
// characters (32-126) printable, leaving every other byte as it is.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

// A new buffer of length + 1 bytes (engine allocator, owned by the caller) holding
// the scrambled `length` bytes of `text` and a NUL. `key` is a key text of which the
// first 8 bytes count (a shorter one is padded with zeros); null selects keyless mode.
// Null when out of memory or when the length leaves no room for the NUL.
char* scramble_encode(const char* text, uint32_t length, const char* key);
// Unscrambles the first n - 1 bytes of `buffer` in place; n counts a terminating NUL,
// which is left alone (n of 0 or 1 does nothing).
void scramble_decode(char* buffer, const char* key, uint32_t n);

// Keyless forms over NUL-terminated texts (the qbencrypt function).
char* scramble_encode_text(const char* text);
void scramble_decode_text(char* text);

// Keyed forms for protected stacks: strings, scripts, array keys and values.
char* scramble_encode_keyed(const char* text, uint32_t length, const char* key);
void scramble_decode_keyed(char* buffer, const char* key, uint32_t n);

// A new 9-byte buffer: the 8 printable characters (33-126) that a protected stack
// stores for `password`, digested together with the stack's key text (null: none),
// and a NUL. Null when out of memory.
char* scramble_password_digest(const QBString& password, const char* keytext);
