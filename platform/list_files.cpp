/*
 * Builds one line of a folder listing in the caller's buffer: the bare name, or the URL-encoded
 * name followed by comma-separated fields. A failure can leave part of the line in the buffer.
 */
#include "platform/list_files.h"

#include <cstdio>
#include <cstring>

#include "core/base/bytebuilder.h"
#include "core/base/urlbytes.h"

bool list_append_entry(QBByteBuilder& out, const QBFolderEntry& entry, bool detailed) {
  bool too_long = false;
  if (out.length() != 0 && !out.appendBytes("\n", 1, too_long)) return false;
  const size_t length = strlen(entry.name);
  if (!detailed) return out.appendBytes(entry.name, length, too_long);
  // A name may hold commas and line feeds; encoded it cannot break the fields.
  for (size_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(entry.name[i]);
    char* at = out.append(qb_url_width(c), 0, too_long);
    if (at == nullptr) return false;
    qb_url_put(c, at);
  }
  // Four 64-bit numbers take at most 20 characters each, and the commas, zeros and three mode
  // digits add 16, so 96 characters and the terminator fit.
  char fields[128];
  const int written = snprintf(fields, sizeof fields, ",%lld,,%lld,%lld,%lld,0,0,0,%03o,",
                               static_cast<long long>(entry.size), static_cast<long long>(entry.created),
                               static_cast<long long>(entry.modified), static_cast<long long>(entry.accessed),
                               static_cast<unsigned>(entry.mode & 0777));
  return written > 0 && static_cast<size_t>(written) < sizeof fields &&
         out.appendBytes(fields, static_cast<uint64_t>(written), too_long);
}
