// The lines of a folder listing (os_list_files), made alike on every platform from
// what each one reads of an entry.
#pragma once

#include <cstdint>

class QBByteBuilder;

struct QBFolderEntry {
  const char* name;  // borrowed from the platform's folder walk
  int64_t size;
  int64_t created;
  int64_t modified;
  int64_t accessed;
  uint32_t mode;  // permission bits (0777)
};

// Appends the entry's line to `out`, after a line feed unless `out` is empty. False
// when memory ran out or the text grew past the 32-bit limit.
bool list_append_entry(QBByteBuilder& out, const QBFolderEntry& entry, bool detailed);
