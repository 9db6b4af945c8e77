// The header of stack files.
#include "core/stackfile/stackheader.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/stackfile/iohelpers.h"

namespace {

// The tag line comes second, after the 10 characters of "#!/bin/sh\n", so in a file written here
// find_tag returns 10 and the version starts at 10 + 11 = 21. The 2.4 in this text has to change
// together with QB_STACK_FILE_VERSION.
constexpr char kHeaderText[] =
    "#!/bin/sh\n# Quillbox 2.4 stack\n# The following is not ASCII text,\n"
    "# so now would be a good time to q out of more\f\nexec qb $0 \"$@\"\n";
static_assert(sizeof kHeaderText - 1 == 130, "the header text is 130 characters");
constexpr char kTag[] = "# Quillbox ";
constexpr uint32_t kTagLength = sizeof kTag - 1;
constexpr uint32_t kVersionLength = 3;

// Where the tag text starts in the bytes, or -1.
int64_t find_tag(const char* bytes, uint32_t count) {
  // The bound keeps memcmp within the bytes that were read; a count below 11 gives -1 at once.
  for (uint32_t i = 0; i + kTagLength <= count; ++i) {
    if (memcmp(bytes + i, kTag, kTagLength) == 0) return i;
  }
  return -1;
}

bool is_version(const char* v) { return v[0] >= '0' && v[0] <= '9' && v[1] == '.' && v[2] >= '0' && v[2] <= '9'; }

// A reserved string is read and dropped.
bool skip_string(QBStream* stream) {
  char* text = nullptr;
  const QBIOStatus status = io_read_string(text, stream, 2);
  engine_delete(text);
  return status == QBIOStatus::kNormal;
}

// The fields after the 255 bytes up to the main stack's tag.
QBHeaderStatus read_fields(QBStream* stream, QBStackFileHeader& header) {
  if (io_read_u8(header.charset, stream) != QBIOStatus::kNormal ||
      io_read_u8(header.kind, stream) != QBIOStatus::kNormal || !skip_string(stream)) {
    return QB_HEADER_CORRUPTED;
  }
  if (header.kind == QB_STACK_FILE_HOME && (!skip_string(stream) || !skip_string(stream))) {
    return QB_HEADER_CORRUPTED;
  }
  return QB_HEADER_OK;
}

// Reads the first 255 bytes (fewer when the file is shorter); the count read.
uint32_t read_top(QBStream* stream, char* bytes) {
  uint32_t count = QB_STACK_HEADER_SIZE;
  // io_read puts the number of bytes read in count, so an early end keeps the short count. Another
  // failure gives 0, which the caller reports as QB_HEADER_NOT_STACK.
  const QBIOStatus status = io_read(bytes, 1, count, stream);
  if (status != QBIOStatus::kNormal && status != QBIOStatus::kEof) return 0;
  return count;
}

}  // namespace

QBHeaderStatus stackfile_read_header(QBStream* stream, QBStackFileHeader& header) {
  char bytes[QB_STACK_HEADER_SIZE];
  const uint32_t count = read_top(stream, bytes);
  const int64_t at = find_tag(bytes, count);
  if (at < 0) return QB_HEADER_NOT_STACK;
  const uint32_t tag = static_cast<uint32_t>(at);
  // The shell line must stand before the tag, ended by a lone line feed. With CR LF line ends the
  // tag moves from 10 to 11 and a '\r' is found at 9; with CR alone the byte before the tag is no
  // '\n'.
  if (tag == 0 || bytes[tag - 1] != '\n' || (tag >= 2 && bytes[tag - 2] == '\r')) return QB_HEADER_TRANSFER;
  // A file that ends inside the header is cut.
  if (count < QB_STACK_HEADER_SIZE || tag + kTagLength + kVersionLength > count) return QB_HEADER_CORRUPTED;
  memcpy(header.version, bytes + tag + kTagLength, kVersionLength);
  header.version[kVersionLength] = '\0';
  if (!is_version(header.version)) return QB_HEADER_CORRUPTED;
  // is_version has made sure of digit, point, digit, so byte order is version order: "2.5" and
  // "3.0" are newer than "2.4".
  if (memcmp(header.version, QB_STACK_FILE_VERSION, kVersionLength) > 0) return QB_HEADER_NEWER;
  return read_fields(stream, header);
}

QBIOStatus stackfile_write_header(QBStream* stream, uint8_t kind) {
  // The 125 bytes after the 130 of text stay zero.
  char bytes[QB_STACK_HEADER_SIZE] = {};
  memcpy(bytes, kHeaderText, sizeof kHeaderText - 1);
  if (io_write(bytes, 1, QB_STACK_HEADER_SIZE, stream) != QBIOStatus::kNormal) return QBIOStatus::kError;
  // The order must match read_fields, which takes the same fields back one by one.
  if (io_write_u8(0, stream) != QBIOStatus::kNormal || io_write_u8(kind, stream) != QBIOStatus::kNormal ||
      io_write_string(nullptr, stream, 2) != QBIOStatus::kNormal) {
    return QBIOStatus::kError;
  }
  if (kind == QB_STACK_FILE_HOME && (io_write_string(nullptr, stream, 2) != QBIOStatus::kNormal ||
                                     io_write_string(nullptr, stream, 2) != QBIOStatus::kNormal)) {
    return QBIOStatus::kError;
  }
  return QBIOStatus::kNormal;
}
