/*
 * Computes the MD5 digest of a value's text and leaves its 16 bytes in the exec point. The engine
 * works on a context that must go through md5_start, then md5_update as often as needed, then
 * md5_final. md5_update cuts the input into 64-byte blocks for md5_block, keeping a partial block
 * in the context's buffer between calls. The bit count in the context also tells how full that
 * buffer is, so the two must change together.
 */
#include "expressions/functions/md5digest.h"

#include <bit>
#include <cstring>

#include "core/base/byte_order.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"

namespace {

// n has to lie between 1 and 31, since a shift by 32 is undefined for 32-bit words; the steps use
// 4 to 23.
uint32_t rotate_left(uint32_t x, uint32_t n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void md5_start(QBMd5Context& context) {
  context.lengthLow = 0;
  context.lengthHigh = 0;
  context.state[0] = 0x67452301;
  context.state[1] = 0xefcdab89;
  context.state[2] = 0x98badcfe;
  context.state[3] = 0x10325476;
}

namespace {

// The four round functions, each step adding the function of three words, a message
// word and the step's sine-derived constant, rotated, to the fourth.
inline uint32_t md5_f(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
// Picks bit by bit: where z has a 1 the result takes x, elsewhere y. md5_f does the same with x
// choosing between y and z.
inline uint32_t md5_g(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t md5_h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t md5_i(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

template <uint32_t (*F)(uint32_t, uint32_t, uint32_t), uint32_t kShift>
inline void md5_step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word, uint32_t constant) {
  a = b + rotate_left(a + F(b, c, d) + word + constant, kShift);
}

}  // namespace

// The 64 steps written out, so that every shift and word index is a constant.
void md5_block(QBMd5Context& context, const unsigned char* block) {
  uint32_t w[16];
  // The message words are little-endian, so such a machine can copy the block as it lies; memcpy
  // also lifts any need for the block to be aligned.
  if constexpr (std::endian::native == std::endian::little) {
    memcpy(w, block, sizeof w);
  } else {
    for (int i = 0; i < 16; ++i) {
      w[i] = read_le32(block + 4 * i);
    }
  }
  uint32_t a = context.state[0];
  uint32_t b = context.state[1];
  uint32_t c = context.state[2];
  uint32_t d = context.state[3];

  // Instead of moving values between the words, each step names them in a rotated order, so the
  // word just written is the next step's b.
  md5_step<md5_f, 7>(a, b, c, d, w[0], 0xd76aa478);
  md5_step<md5_f, 12>(d, a, b, c, w[1], 0xe8c7b756);
  md5_step<md5_f, 17>(c, d, a, b, w[2], 0x242070db);
  md5_step<md5_f, 22>(b, c, d, a, w[3], 0xc1bdceee);
  md5_step<md5_f, 7>(a, b, c, d, w[4], 0xf57c0faf);
  md5_step<md5_f, 12>(d, a, b, c, w[5], 0x4787c62a);
  md5_step<md5_f, 17>(c, d, a, b, w[6], 0xa8304613);
  md5_step<md5_f, 22>(b, c, d, a, w[7], 0xfd469501);
  md5_step<md5_f, 7>(a, b, c, d, w[8], 0x698098d8);
  md5_step<md5_f, 12>(d, a, b, c, w[9], 0x8b44f7af);
  md5_step<md5_f, 17>(c, d, a, b, w[10], 0xffff5bb1);
  md5_step<md5_f, 22>(b, c, d, a, w[11], 0x895cd7be);
  md5_step<md5_f, 7>(a, b, c, d, w[12], 0x6b901122);
  md5_step<md5_f, 12>(d, a, b, c, w[13], 0xfd987193);
  md5_step<md5_f, 17>(c, d, a, b, w[14], 0xa679438e);
  md5_step<md5_f, 22>(b, c, d, a, w[15], 0x49b40821);

  // Word order per round: here the index advances by 5 from 1, in the next round by 3 from 5, in
  // the last by 7 from 0, each modulo 16, so every round uses each word once.
  md5_step<md5_g, 5>(a, b, c, d, w[1], 0xf61e2562);
  md5_step<md5_g, 9>(d, a, b, c, w[6], 0xc040b340);
  md5_step<md5_g, 14>(c, d, a, b, w[11], 0x265e5a51);
  md5_step<md5_g, 20>(b, c, d, a, w[0], 0xe9b6c7aa);
  md5_step<md5_g, 5>(a, b, c, d, w[5], 0xd62f105d);
  md5_step<md5_g, 9>(d, a, b, c, w[10], 0x02441453);
  md5_step<md5_g, 14>(c, d, a, b, w[15], 0xd8a1e681);
  md5_step<md5_g, 20>(b, c, d, a, w[4], 0xe7d3fbc8);
  md5_step<md5_g, 5>(a, b, c, d, w[9], 0x21e1cde6);
  md5_step<md5_g, 9>(d, a, b, c, w[14], 0xc33707d6);
  md5_step<md5_g, 14>(c, d, a, b, w[3], 0xf4d50d87);
  md5_step<md5_g, 20>(b, c, d, a, w[8], 0x455a14ed);
  md5_step<md5_g, 5>(a, b, c, d, w[13], 0xa9e3e905);
  md5_step<md5_g, 9>(d, a, b, c, w[2], 0xfcefa3f8);
  md5_step<md5_g, 14>(c, d, a, b, w[7], 0x676f02d9);
  md5_step<md5_g, 20>(b, c, d, a, w[12], 0x8d2a4c8a);

  md5_step<md5_h, 4>(a, b, c, d, w[5], 0xfffa3942);
  md5_step<md5_h, 11>(d, a, b, c, w[8], 0x8771f681);
  md5_step<md5_h, 16>(c, d, a, b, w[11], 0x6d9d6122);
  md5_step<md5_h, 23>(b, c, d, a, w[14], 0xfde5380c);
  md5_step<md5_h, 4>(a, b, c, d, w[1], 0xa4beea44);
  md5_step<md5_h, 11>(d, a, b, c, w[4], 0x4bdecfa9);
  md5_step<md5_h, 16>(c, d, a, b, w[7], 0xf6bb4b60);
  md5_step<md5_h, 23>(b, c, d, a, w[10], 0xbebfbc70);
  md5_step<md5_h, 4>(a, b, c, d, w[13], 0x289b7ec6);
  md5_step<md5_h, 11>(d, a, b, c, w[0], 0xeaa127fa);
  md5_step<md5_h, 16>(c, d, a, b, w[3], 0xd4ef3085);
  md5_step<md5_h, 23>(b, c, d, a, w[6], 0x04881d05);
  md5_step<md5_h, 4>(a, b, c, d, w[9], 0xd9d4d039);
  md5_step<md5_h, 11>(d, a, b, c, w[12], 0xe6db99e5);
  md5_step<md5_h, 16>(c, d, a, b, w[15], 0x1fa27cf8);
  md5_step<md5_h, 23>(b, c, d, a, w[2], 0xc4ac5665);

  md5_step<md5_i, 6>(a, b, c, d, w[0], 0xf4292244);
  md5_step<md5_i, 10>(d, a, b, c, w[7], 0x432aff97);
  md5_step<md5_i, 15>(c, d, a, b, w[14], 0xab9423a7);
  md5_step<md5_i, 21>(b, c, d, a, w[5], 0xfc93a039);
  md5_step<md5_i, 6>(a, b, c, d, w[12], 0x655b59c3);
  md5_step<md5_i, 10>(d, a, b, c, w[3], 0x8f0ccc92);
  md5_step<md5_i, 15>(c, d, a, b, w[10], 0xffeff47d);
  md5_step<md5_i, 21>(b, c, d, a, w[1], 0x85845dd1);
  md5_step<md5_i, 6>(a, b, c, d, w[8], 0x6fa87e4f);
  md5_step<md5_i, 10>(d, a, b, c, w[15], 0xfe2ce6e0);
  md5_step<md5_i, 15>(c, d, a, b, w[6], 0xa3014314);
  md5_step<md5_i, 21>(b, c, d, a, w[13], 0x4e0811a1);
  md5_step<md5_i, 6>(a, b, c, d, w[4], 0xf7537e82);
  md5_step<md5_i, 10>(d, a, b, c, w[11], 0xbd3af235);
  md5_step<md5_i, 15>(c, d, a, b, w[2], 0x2ad7d2bb);
  md5_step<md5_i, 21>(b, c, d, a, w[9], 0xeb86d391);

  // Adding in the words from before the block chains it to the blocks already hashed; the steps
  // alone could be run backwards.
  context.state[0] += a;
  context.state[1] += b;
  context.state[2] += c;
  context.state[3] += d;
}

void md5_update(QBMd5Context& context, const unsigned char* bytes, uint64_t length) {
  if (length == 0) return;
  // Taken before the length grows, as it finds where the last call stopped: 24 bits are 3 bytes,
  // so new bytes go to buffer + 3.
  uint32_t used = (context.lengthLow >> 3) & 63;
  const uint64_t bits = (static_cast<uint64_t>(context.lengthHigh) << 32 | context.lengthLow) + (length << 3);
  context.lengthLow = static_cast<uint32_t>(bits);
  context.lengthHigh = static_cast<uint32_t>(bits >> 32);
  if (used != 0) {
    // With 60 bytes held and 100 arriving, 4 complete the buffer, the loop below hashes 64
    // straight from the input and the last 32 wait in the buffer.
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
  // The length is saved first because md5_update counts the padding too.
  write_le32(length, context.lengthLow);
  write_le32(length + 4, context.lengthHigh);
  const uint32_t used = (context.lengthLow >> 3) & 63;
  static const unsigned char kPadding[64] = {0x80};
  // Fills up to 56 bytes modulo 64, leaving 8 for the length: 3 held bytes take 53 more, while 60
  // take 60 and run into a second block. The extremes are 55 held, which take just the byte 0x80,
  // and 56, which take all 64 bytes of kPadding.
  md5_update(context, kPadding, used < 56 ? 56 - used : 120 - used);
  md5_update(context, length, 8);
  for (int i = 0; i < 4; ++i) write_le32(digest + 4 * i, context.state[i]);
}

QBParseResult QBMd5digest::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, value_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_MD5DIGEST_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBMd5digest::eval(QBExecPoint& ep) {
  unsigned char digest[16];
  bool ok = value_->eval(ep) != QBEvalStatus::kError && operand_text(ep);
  if (ok) {
    QBMd5Context context;
    md5_start(context);
    md5_update(context, reinterpret_cast<const unsigned char*>(ep.text), ep.length);
    md5_final(context, digest);
    if (ep.ownsArray) ep.clear();
    // The digest is raw and may hold zero bytes, so its size is given. It comes from a local
    // array, since the exec point holds the input until the hashing ends.
    ok = ep.copyString(reinterpret_cast<const char*>(digest), sizeof digest);
  }
  if (!ok) {
    QBexecerrors.addExec(QB_EE_MD5DIGEST_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
