/*
 * Walks and extends a byte range of records laid end to end. A reader passes each record's end as
 * the next call's at until false comes back; the writer appends the same layout. The length before
 * the data lets the data hold zero bytes.
 */
#include "platform/registry_store.h"

#include <cstdio>
#include <cstring>

#include "core/base/bytebuilder.h"

bool registry_store_next(const char* at, const char* end, QBRegistryRecord& record) {
  if (at >= end) return false;
  const char* key_end = static_cast<const char*>(memchr(at, '\0', static_cast<size_t>(end - at)));
  if (key_end == nullptr) return false;
  const char* type = key_end + 1;
  const char* type_end = static_cast<const char*>(memchr(type, '\0', static_cast<size_t>(end - type)));
  if (type_end == nullptr) return false;
  const char* number = type_end + 1;
  size_t length = 0;
  const char* p = number;
  while (p < end && *p >= '0' && *p <= '9' && p - number < 10) length = length * 10 + static_cast<size_t>(*p++ - '0');
  // An eleventh digit stops the loop above and fails here as a missing line feed. Testing p >= end
  // first keeps end - p - 1 from wrapping.
  if (p == number || p >= end || *p != '\n' || length > static_cast<size_t>(end - p - 1)) return false;
  record = QBRegistryRecord{at, type, p + 1, length, p + 1 + length};
  return true;
}

// The key must hold no zero byte, since the reader ends it at the first one.
bool registry_store_add(QBByteBuilder& out, const char* key, size_t key_length, const char* type, const char* data,
                        size_t length) {
  char number[24];
  const int n = snprintf(number, sizeof number, "%llu\n", static_cast<unsigned long long>(length));
  bool too_long = false;
  return out.appendBytes(key, key_length, too_long) && out.appendBytes("", 1, too_long) &&
         out.appendBytes(type, strlen(type), too_long) && out.appendBytes("", 1, too_long) &&
         out.appendBytes(number, static_cast<uint64_t>(n), too_long) && out.appendBytes(data, length, too_long);
}
