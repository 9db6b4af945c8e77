// The records of the registry store file that the engine keeps where the system has
// no registry: one record per value, the key, a zero byte, the type name, a zero
// byte, the data's length in decimal (at most ten digits) and a line feed, then the
// data.
#pragma once

#include <cstddef>

class QBByteBuilder;

struct QBRegistryRecord {
  const char* key;   // ends at its zero byte, inside the store
  const char* type;  // ends at its zero byte, inside the store
  const char* data;
  size_t data_length;
  const char* end;  // just past the record
};

// The record at `at`, which lies before `end`; false at the end or where the store
// is damaged (a reader ignores the rest then).
bool registry_store_next(const char* at, const char* end, QBRegistryRecord& record);
// Appends a record; false when memory ran out.
bool registry_store_add(QBByteBuilder& out, const char* key, size_t key_length, const char* type, const char* data,
                        size_t length);
