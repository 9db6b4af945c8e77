#include "expressions/functions/md5digest.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"

namespace {

// The shift of each step, by round, and the sine-derived constants.
constexpr uint32_t kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
constexpr uint32_t kConstants[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t rotate_left(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

void put_le32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

void md5_start(QBMd5Context& context) {
  context.lengthLow = 0;
  context.lengthHigh = 0;
  context.state[0] = 0x67452301;
  context.state[1] = 0xefcdab89;
  context.state[2] = 0x98badcfe;
  context.state[3] = 0x10325476;
}

void md5_block(QBMd5Context& context, const unsigned char* block) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) {
    words[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 3]) << 24;
  }
  uint32_t a = context.state[0];
  uint32_t b = context.state[1];
  uint32_t c = context.state[2];
  uint32_t d = context.state[3];
  for (uint32_t i = 0; i < 64; ++i) {
    const uint32_t round = i / 16;
    uint32_t f;
    uint32_t g;
    switch (round) {
      case 0: f = (b & c) | (~b & d); g = i; break;
      case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
    }
    const uint32_t sum = a + f + kConstants[i] + words[g];
    a = d;
    d = c;
    c = b;
    b = b + rotate_left(sum, kShifts[round][i % 4]);
  }
  context.state[0] += a;
  context.state[1] += b;
  context.state[2] += c;
  context.state[3] += d;
}

void md5_update(QBMd5Context& context, const unsigned char* bytes, uint64_t length) {
  if (length == 0) return;
  uint32_t used = (context.lengthLow >> 3) & 63;
  const uint64_t bits = (static_cast<uint64_t>(context.lengthHigh) << 32 | context.lengthLow) + (length << 3);
  context.lengthLow = static_cast<uint32_t>(bits);
  context.lengthHigh = static_cast<uint32_t>(bits >> 32);
  if (used != 0) {
    const uint64_t take = length < 64 - used ? length : 64 - used;
    memcpy(context.buffer + used, bytes, static_cast<size_t>(take));
    bytes += take;
    length -= take;
    used += static_cast<uint32_t>(take);
    if (used < 64) return;
    md5_block(context, context.buffer);
  }
  for (; length >= 64; bytes += 64, length -= 64) md5_block(context, bytes);
  if (length > 0) memcpy(context.buffer, bytes, static_cast<size_t>(length));
}

void md5_final(QBMd5Context& context, unsigned char digest[16]) {
  unsigned char length[8];
  put_le32(length, context.lengthLow);
  put_le32(length + 4, context.lengthHigh);
  const uint32_t used = (context.lengthLow >> 3) & 63;
  static const unsigned char kPadding[64] = {0x80};
  md5_update(context, kPadding, used < 56 ? 56 - used : 120 - used);
  md5_update(context, length, 8);
  for (int i = 0; i < 4; ++i) put_le32(digest + 4 * i, context.state[i]);
}

int QBMd5digest::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (!get1Param(sp, value_, the)) return parseFailed(sp, QB_PE_MD5DIGEST_PARAMS);
  return QB_PARSE_OK;
}

int QBMd5digest::eval(QBExecPoint& ep) {
  unsigned char digest[16];
  bool ok = value_->eval(ep) && operand_text(ep);
  if (ok) {
    QBMd5Context context;
    md5_start(context);
    md5_update(context, reinterpret_cast<const unsigned char*>(ep.text), ep.length);
    md5_final(context, digest);
    if (ep.ownsArray) ep.clear();
    ok = ep.copyString(reinterpret_cast<const char*>(digest), sizeof digest);
  }
  if (!ok) {
    QBexecerrors.addExec(QB_EE_MD5DIGEST_PARAM, line_, column_);
    return 0;
  }
  return 1;
}
