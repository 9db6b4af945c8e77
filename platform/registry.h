// The registry: values under keys of the form ROOT\path\name, ROOT one of the
// HKEY_... roots. On Windows they are the system's own; elsewhere the engine
// keeps them in one file of the user's configuration folder, rewritten whole and
// renamed into place, so that a failed write leaves the previous file. Each failure
// answers with the text the script gets as the result.
#pragma once

#include <cstdint>

class QBByteBuilder;

// The data and the type name ("string", "binary", "dword" ...) of a value; null on
// success, else "bad key", "no key" or "can't find key".
const char* os_query_registry(const char* key, QBByteBuilder& value, QBByteBuilder& type);
// Sets the value (an empty value deletes it) with its type name ("string" when null);
// null on success, else "bad key", "can't create key", "can't delete value" or
// "can't set value".
const char* os_set_registry(const char* key, const char* value, uint32_t length, const char* type);
// Deletes the key with every value and key under it; null on success, else "bad
// key", "no key" or "could not delete key".
const char* os_delete_registry_key(const char* key);
