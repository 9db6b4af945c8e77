// md5Digest(value): the 16 raw bytes of the MD5 message digest of a value's bytes,
// and the digest engine it uses.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

struct QBMd5Context {
  uint32_t lengthLow = 0;   // bits hashed so far, low half
  uint32_t lengthHigh = 0;  // and high half
  uint32_t state[4] = {};
  unsigned char buffer[64] = {};  // a block not yet full
};

// The initial state and a zero length.
void md5_start(QBMd5Context& context);
// Hashes `length` more bytes (nothing for 0).
void md5_update(QBMd5Context& context, const unsigned char* bytes, uint64_t length);
// One 64-byte block through the compression function.
void md5_block(QBMd5Context& context, const unsigned char* block);
// Pads, hashes the bit length and writes the digest: state words A, B, C, D, each
// least significant byte first.
void md5_final(QBMd5Context& context, unsigned char digest[16]);

class QBMd5digest final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param value_;
};
