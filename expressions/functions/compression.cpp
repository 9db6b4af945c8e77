#include "expressions/functions/compression.h"

#include <zlib.h>

#include <cstring>

#include "core/base/byte_order.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"

namespace {

constexpr uint32_t kHeaderSize = 10;
constexpr uint32_t kTrailerSize = 8;
// The most that deflate can shrink data: a byte of a stream expands to at most this
// many (a run of 258 bytes per code of at least two bits, with slack for block ends).
constexpr uint64_t kMostExpansion = 1032;

constexpr uint8_t kFlagHeaderCrc = 2;
constexpr uint8_t kFlagExtra = 4;
constexpr uint8_t kFlagName = 8;
constexpr uint8_t kFlagComment = 16;
constexpr uint8_t kReservedFlags = 0xE0;

// zlib's memory comes from the engine allocator, so that running out is the
// engine's own report and the allocation sweep reaches it.
voidpf z_alloc(voidpf, uInt items, uInt size) {
  return engine_alloc_array<unsigned char>(static_cast<uint64_t>(items) * size);
}
void z_free(voidpf, voidpf block) { engine_delete(block); }

z_stream new_stream() {
  z_stream s;
  memset(&s, 0, sizeof s);
  s.zalloc = z_alloc;
  s.zfree = z_free;
  return s;
}

// An engine block freed on every way out.
struct Block {
  unsigned char* bytes = nullptr;
  ~Block() { engine_delete(bytes); }
};

// The exec point's value becomes `count` bytes of `bytes`.
bool set_bytes(QBExecPoint& ep, const unsigned char* bytes, uint64_t count) {
  if (ep.ownsArray) ep.clear();
  if (count == 0) {
    ep.clear();
    return true;
  }
  return ep.copyString(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(count));
}

// Where the deflate data of a member starts, after the optional header fields; the
// header CRC, when present, must match the header's bytes.
QBGzipStatus skip_header(const unsigned char* p, uint64_t n, uint64_t& pos) {
  if (n < kHeaderSize || p[0] != 0x1F || p[1] != 0x8B || p[2] != 8 || (p[3] & kReservedFlags) != 0) {
    return QB_GZIP_NOT_GZIP;
  }
  const uint8_t flags = p[3];
  pos = kHeaderSize;
  if ((flags & kFlagExtra) != 0) {
    if (n - pos < 2) return QB_GZIP_NOT_GZIP;
    const uint64_t extra = static_cast<uint64_t>(p[pos]) | static_cast<uint64_t>(p[pos + 1]) << 8;
    pos += 2;
    if (extra > n - pos) return QB_GZIP_NOT_GZIP;
    pos += extra;
  }
  for (const uint8_t field : {kFlagName, kFlagComment}) {
    if ((flags & field) == 0) continue;
    const void* zero = memchr(p + pos, 0, static_cast<size_t>(n - pos));
    if (zero == nullptr) return QB_GZIP_NOT_GZIP;
    pos = static_cast<uint64_t>(static_cast<const unsigned char*>(zero) - p) + 1;
  }
  if ((flags & kFlagHeaderCrc) != 0) {
    if (n - pos < 2) return QB_GZIP_NOT_GZIP;
    const uint32_t crc = crc32(0, p, static_cast<uInt>(pos)) & 0xFFFF;
    if (crc != (static_cast<uint32_t>(p[pos]) | static_cast<uint32_t>(p[pos + 1]) << 8)) {
      return QB_GZIP_CORRUPT;
    }
    pos += 2;
  }
  if (n - pos < kTrailerSize) return QB_GZIP_NOT_GZIP;
  return QB_GZIP_OK;
}

}  // namespace

bool gzip_compress(const QBString& data, QBExecPoint& ep) {
  z_stream s = new_stream();
  if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return false;
  }
  const uint64_t capacity = static_cast<uint64_t>(deflateBound(&s, data.length)) + kHeaderSize + kTrailerSize;
  Block out;
  if (capacity <= QB_MAX_ALLOCATION) out.bytes = engine_alloc_array<unsigned char>(capacity);
  if (out.bytes == nullptr) {
    deflateEnd(&s);
    return false;
  }
  static const unsigned char kHeader[kHeaderSize] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};
  memcpy(out.bytes, kHeader, kHeaderSize);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.sptr));
  s.avail_in = data.length;
  s.next_out = out.bytes + kHeaderSize;
  s.avail_out = static_cast<uInt>(capacity - kHeaderSize - kTrailerSize);
  const int finished = deflate(&s, Z_FINISH);
  const uint64_t written = kHeaderSize + s.total_out;
  if (deflateEnd(&s) != Z_OK || finished != Z_STREAM_END) return false;
  write_le32(out.bytes + written, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.sptr), data.length)));
  write_le32(out.bytes + written + 4, data.length);
  return set_bytes(ep, out.bytes, written + kTrailerSize);
}

QBGzipStatus gzip_decompress(const QBString& data, QBExecPoint& ep) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data.sptr);
  const uint64_t n = data.length;
  uint64_t pos = 0;
  const QBGzipStatus header = skip_header(p, n, pos);
  if (header != QB_GZIP_OK) return header;
  const uint64_t body = n - pos - kTrailerSize;
  const uint32_t expected_crc = read_le32(p + n - kTrailerSize);
  const uint32_t expected_size = read_le32(p + n - 4);

  // The trailer's size is only believed as far as the data could expand to it; the
  // buffer grows with what inflating really gives, up to that size, and one byte
  // beyond it shows data that runs longer than the trailer says.
  uint64_t capacity = body * kMostExpansion + kMostExpansion;
  if (capacity > expected_size) capacity = expected_size;
  Block out;
  out.bytes = engine_alloc_array<unsigned char>(capacity + 1);
  if (out.bytes == nullptr) return QB_GZIP_NO_MEMORY;

  z_stream s = new_stream();
  if (inflateInit2(&s, -15) != Z_OK) return QB_GZIP_NO_MEMORY;
  s.next_in = const_cast<Bytef*>(p + pos);
  s.avail_in = static_cast<uInt>(body);
  QBGzipStatus status = QB_GZIP_OK;
  for (;;) {
    s.next_out = out.bytes + s.total_out;
    s.avail_out = static_cast<uInt>(capacity + 1 - s.total_out);
    const int result = inflate(&s, Z_NO_FLUSH);
    if (result == Z_STREAM_END) break;
    if (result == Z_MEM_ERROR) {
      status = QB_GZIP_NO_MEMORY;
      break;
    }
    if ((result != Z_OK && result != Z_BUF_ERROR) || (s.avail_out != 0 && s.avail_in == 0)) {
      status = QB_GZIP_CORRUPT;  // bad data, or the data ends before the stream does
      break;
    }
    if (s.avail_out != 0) continue;
    if (capacity >= expected_size) {
      status = QB_GZIP_CORRUPT;  // more than the trailer's size
      break;
    }
    capacity = capacity * 2 > expected_size ? expected_size : capacity * 2;
    void* grown = engine_realloc(out.bytes, static_cast<size_t>(capacity + 1));
    if (grown == nullptr) {
      status = QB_GZIP_NO_MEMORY;
      break;
    }
    out.bytes = static_cast<unsigned char*>(grown);
  }
  const uint64_t produced = s.total_out;
  const bool whole = s.avail_in == 0;  // the stream ends where the trailer starts
  inflateEnd(&s);
  if (status != QB_GZIP_OK) return status;
  if (!whole || produced != expected_size ||
      crc32(0, out.bytes, static_cast<uInt>(produced)) != expected_crc) {
    return QB_GZIP_CORRUPT;
  }
  return set_bytes(ep, out.bytes, produced) ? QB_GZIP_OK : QB_GZIP_NO_MEMORY;
}

QBParseResult QBCompress::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, data_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_COMPRESS_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBCompress::eval(QBExecPoint& ep) {
  if (data_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(QB_EE_COMPRESS_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  if (!gzip_compress(ep.getString(), ep)) {
    QBexecerrors.addExec(QB_EE_COMPRESS_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBDecompress::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, data_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_DECOMPRESS_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBDecompress::eval(QBExecPoint& ep) {
  if (data_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  const QBGzipStatus status = gzip_decompress(ep.getString(), ep);
  if (status != QB_GZIP_OK) {
    QBexecerrors.addExec(status == QB_GZIP_NOT_GZIP ? QB_EE_DECOMPRESS_NOT_GZIP : QB_EE_DECOMPRESS_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
