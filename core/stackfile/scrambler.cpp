/*
 * Scrambles text reversibly without changing its length, and condenses a password into eight
 * printable characters. Encoding runs four rounds, each a substitution that depends on the
 * position followed by a swap of neighbouring bytes; decoding runs the rounds backwards with the
 * inverse tables. With a key, every byte value is substituted; without one, only printable
 * characters are, and they stay printable. The text and keyed functions are thin layers over
 * scramble_encode and scramble_decode. The digest shares the byte table but has no inverse here.
 */
#include "core/stackfile/scrambler.h"

#include <cstring>

#include "core/base/memory.h"

namespace {

// Everything below is fixed data of the engine: protected stacks saved by one build
// are read by every other, and digests of stack passwords are compared across runs.
// Changing any table or constant makes existing protected stacks unreadable and
// their passwords unusable. Never change them.

// Substitution of keyed mode: a permutation of the 256 byte values.
constexpr uint8_t kByteTable[256] = {
    0x3A, 0xEA, 0xC3, 0x24, 0x0D, 0xDA, 0xBB, 0x44, 0x88, 0x69, 0xA6, 0xCE, 0x7C, 0x8D, 0xA0, 0x8C,
    0x31, 0xC0, 0x0C, 0x78, 0xAC, 0x55, 0x5B, 0xFC, 0xA9, 0x45, 0x50, 0xE4, 0x4A, 0x75, 0xF6, 0xEC,
    0xAF, 0x7B, 0x4E, 0x8B, 0xD3, 0x1F, 0x65, 0xF4, 0xC4, 0xD6, 0x47, 0x98, 0x3D, 0x5E, 0xB1, 0x89,
    0xE7, 0x0A, 0xD0, 0x01, 0x04, 0xDD, 0xD5, 0x84, 0xA7, 0xB6, 0xD2, 0x09, 0x6F, 0x2A, 0x60, 0xC2,
    0x17, 0xEF, 0x8F, 0xF5, 0xDB, 0x2E, 0xC1, 0xBA, 0xF0, 0x7E, 0x90, 0x48, 0x05, 0x3C, 0x38, 0x46,
    0xBD, 0xF3, 0x76, 0x6C, 0x93, 0x0B, 0x25, 0x56, 0x43, 0x63, 0x2B, 0xD9, 0xE5, 0x27, 0xA3, 0xA5,
    0xB8, 0xE3, 0x9C, 0xA1, 0x14, 0x96, 0xAB, 0x5C, 0x7A, 0xA4, 0xA2, 0xE0, 0xED, 0x64, 0x53, 0x03,
    0x52, 0x20, 0xB7, 0xF9, 0x22, 0x58, 0x6E, 0xFB, 0xCA, 0x94, 0x6A, 0x6D, 0x28, 0x42, 0x15, 0x11,
    0xFF, 0xBC, 0xCC, 0x08, 0x1E, 0x1A, 0x4F, 0x4B, 0xD1, 0xE2, 0x18, 0x81, 0x41, 0xDC, 0xD4, 0x70,
    0xF8, 0x06, 0xE8, 0x0E, 0x12, 0x62, 0x1D, 0x0F, 0xB4, 0x99, 0x3B, 0x7D, 0x4D, 0x30, 0x9E, 0xCB,
    0x1C, 0x59, 0xC8, 0xDE, 0x21, 0x97, 0x34, 0xC7, 0xAD, 0x92, 0xFE, 0x8A, 0x23, 0xC6, 0x40, 0x10,
    0x68, 0x72, 0xCD, 0xFA, 0x02, 0xB3, 0xEB, 0x32, 0xEE, 0x26, 0x33, 0x73, 0xAA, 0xB2, 0x9B, 0x49,
    0x3E, 0x66, 0x29, 0x3F, 0xB0, 0x80, 0x2F, 0x67, 0xAE, 0x71, 0x9F, 0x74, 0x91, 0x37, 0xB5, 0x39,
    0x5A, 0x95, 0xE1, 0x87, 0xC9, 0x9A, 0x8E, 0x77, 0x36, 0x4C, 0xDF, 0x16, 0x2C, 0x57, 0x00, 0x79,
    0x82, 0x5F, 0x1B, 0x9D, 0xD7, 0xFD, 0x54, 0xA8, 0xE9, 0xBE, 0xBF, 0xE6, 0xC5, 0xCF, 0x2D, 0x7F,
    0xB9, 0xF1, 0x07, 0x51, 0xF2, 0x19, 0x83, 0x13, 0xF7, 0xD8, 0x35, 0x6B, 0x61, 0x5D, 0x86, 0x85,
};

// Substitution of keyless mode: a permutation of the 95 printable characters,
// counted from the blank.
constexpr uint8_t kTextTable[95] = {
    0x11, 0x35, 0x00, 0x19, 0x38, 0x01, 0x54, 0x36, 0x1B, 0x40, 0x5A, 0x0E, 0x41, 0x5D, 0x4D, 0x42,
    0x45, 0x50, 0x46, 0x2C, 0x03, 0x4A, 0x43, 0x0D, 0x3F, 0x2B, 0x27, 0x2F, 0x20, 0x0F, 0x10, 0x1E,
    0x5C, 0x17, 0x30, 0x33, 0x29, 0x04, 0x32, 0x18, 0x5B, 0x52, 0x2A, 0x3E, 0x2D, 0x59, 0x0B, 0x08,
    0x1F, 0x44, 0x55, 0x4C, 0x4F, 0x3A, 0x31, 0x4E, 0x16, 0x53, 0x48, 0x07, 0x2E, 0x37, 0x09, 0x05,
    0x4B, 0x3C, 0x3D, 0x0C, 0x12, 0x58, 0x0A, 0x5E, 0x14, 0x51, 0x22, 0x39, 0x06, 0x49, 0x1C, 0x34,
    0x25, 0x13, 0x23, 0x3B, 0x28, 0x26, 0x24, 0x56, 0x1D, 0x21, 0x47, 0x1A, 0x57, 0x02, 0x15,
};

// Sizes the per-round arrays below and drives both the encoding and the decoding loop, so all of
// them must change together.
constexpr int kRounds = 4;
// Per round: the distance of the swapped pairs, and the position-dependent shift
// fed into the substitution (position times a multiplier plus an addend).
constexpr uint32_t kSwapDistance[kRounds] = {3, 1, 7, 2};
// The multipliers are odd, so within a round the shift takes all 256 values before it repeats.
constexpr uint32_t kByteMultiplier[kRounds] = {0x3B, 0x95, 0x2F, 0xC7};
constexpr uint32_t kByteAddend[kRounds] = {0x5A, 0x1D, 0xE3, 0x81};
// None of these shares a factor with 95, so the shift runs through all 95 values before it
// repeats.
constexpr uint64_t kTextMultiplier[kRounds] = {17, 41, 29, 53};
constexpr uint64_t kTextAddend[kRounds] = {61, 7, 88, 34};

// The password digest: starting bytes, rounds over the key text and the password.
constexpr uint8_t kDigestSeed[8] = {0x84, 0x74, 0xD7, 0x48, 0xE0, 0xAC, 0xC7, 0x01};
constexpr int kDigestKeyRounds = 3;
constexpr int kDigestPasswordRounds = 5;

// N entries that are all below N and never repeat must cover each value once, which is what makes
// a table invertible. It is evaluated while compiling and costs nothing at run time.
template <size_t N>
constexpr bool is_permutation(const uint8_t (&table)[N]) {
  bool seen[N] = {};
  for (size_t i = 0; i < N; ++i) {
    // The range test comes first because the entry is then used as an index into `seen`.
    if (table[i] >= N || seen[table[i]]) return false;
    seen[table[i]] = true;
  }
  return true;
}
// Stops the build when an edit repeats or loses a value. Two entries exchanged by mistake still
// pass, although stacks already saved would no longer decode.
static_assert(is_permutation(kByteTable), "the keyed substitution must be reversible");
static_assert(is_permutation(kTextTable), "the keyless substitution must be reversible");

// Built while compiling by storing each index at the place its value names: kByteTable[0] is 0x3A,
// so the inverse holds 0 at 0x3A. N may be at most 256, as an index has to fit in a byte.
template <size_t N>
struct Inverse {
  uint8_t table[N] = {};
  constexpr explicit Inverse(const uint8_t (&forward)[N]) {
    for (size_t i = 0; i < N; ++i) table[forward[i]] = static_cast<uint8_t>(i);
  }
};
constexpr Inverse<256> kByteInverse(kByteTable);
constexpr Inverse<95> kTextInverse(kTextTable);

struct Key {
  uint8_t bytes[8] = {};
};

// Takes the first eight bytes of the key text, so later characters make no difference, and a
// shorter text is filled up with zeros. The text must not be null; the callers test that.
Key make_key(const char* text) {
  Key key;
  for (int i = 0; i < 8 && text[i] != '\0'; ++i) key.bytes[i] = static_cast<uint8_t>(text[i]);
  return key;
}

// Works modulo 256. At position 2 in round 0 it gives 2 * 0x3B + 0x5A = 0xD0.
uint8_t byte_shift(int round, uint64_t position) {
  return static_cast<uint8_t>((position & 0xFF) * kByteMultiplier[round] + kByteAddend[round]);
}

// Works modulo 95. At position 3 in round 0 it gives 3 * 17 + 61 = 112, reduced to 17. Reducing
// the position first keeps the product small for any length.
uint8_t text_shift(int round, uint64_t position) {
  return static_cast<uint8_t>((position % 95 * kTextMultiplier[round] + kTextAddend[round]) % 95);
}

// These 95 values, less 32, are exactly the indexes of kTextTable.
bool printable(uint8_t c) { return c >= 32 && c <= 126; }

// Swaps disjoint pairs d apart within blocks of 2d: applying it twice restores the
// buffer, so decoding runs the same pass.
void swap_pass(uint8_t* buffer, uint64_t n, uint64_t d) {
  // Bytes without a partner stay where they are. With n = 8 and d = 3 the pairs are 0-3, 1-4 and
  // 2-5, while 6 and 7 are left alone because 6 + 3 is past the end.
  for (uint64_t block = 0; block + d < n; block += 2 * d) {
    for (uint64_t j = 0; j < d && block + j + d < n; ++j) {
      const uint8_t held = buffer[block + j];
      buffer[block + j] = buffer[block + j + d];
      buffer[block + j + d] = held;
    }
  }
}

void encode_bytes(uint8_t* buffer, uint64_t n, const Key* key) {
  for (int round = 0; round < kRounds; ++round) {
    for (uint64_t i = 0; i < n; ++i) {
      uint8_t c = buffer[i];
      if (key != nullptr) {
        // The key byte used at a position moves on by one each round. The sum is meant to wrap at
        // 256, which the decoder undoes by subtracting modulo 256.
        c = static_cast<uint8_t>((c ^ key->bytes[(i + static_cast<uint64_t>(round)) & 7]) + byte_shift(round, i));
        buffer[i] = kByteTable[c];
      } else if (printable(c)) {
        // In round 0 at position 0, "A" is 65: 33 + 61 = 94, the table gives 21, and the result is
        // 53, "5". Other bytes keep their value here but are still moved by the swaps.
        buffer[i] = static_cast<uint8_t>(32 + kTextTable[(c - 32 + text_shift(round, i)) % 95]);
      }
    }
    swap_pass(buffer, n, kSwapDistance[round]);
  }
}

void decode_bytes(uint8_t* buffer, uint64_t n, const Key* key) {
  for (int round = kRounds - 1; round >= 0; --round) {
    // The swap is undone before the substitution, so that each byte is back at the position whose
    // shift was used to encode it.
    swap_pass(buffer, n, kSwapDistance[round]);
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t c = buffer[i];
      if (key != nullptr) {
        const uint8_t shifted = static_cast<uint8_t>(kByteInverse.table[c] - byte_shift(round, i));
        buffer[i] = static_cast<uint8_t>(shifted ^ key->bytes[(i + static_cast<uint64_t>(round)) & 7]);
      } else if (printable(c)) {
        const uint8_t x = kTextInverse.table[c - 32];
        // Adding 95 keeps the difference from going negative. The 53 from the encoding example
        // gives 21, then 94, then (94 + 95 - 61) % 95 = 33, which is "A" again.
        buffer[i] = static_cast<uint8_t>(32 + (x + 95 - text_shift(round, i)) % 95);
      }
    }
  }
}

// Input longer than eight bytes wraps round onto the same state. With no input the inner loop is
// skipped, but the closing pass of each round still runs.
void digest_mix(uint8_t (&state)[8], const uint8_t* bytes, uint32_t n, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (uint32_t j = 0; j < n; ++j) {
      const uint32_t k = j & 7;
      state[k] = kByteTable[static_cast<uint8_t>((state[k] ^ bytes[j]) + static_cast<uint32_t>(round) * 0x4Du + j)];
      // Carries each change into the neighbouring byte, which the next input byte then works on,
      // so the order of the input matters.
      state[(k + 1) & 7] ^= state[k];
    }
    for (uint32_t k = 0; k < 8; ++k) {
      // Runs in ascending order on purpose: from k = 1 on, each byte takes in the neighbour just
      // updated, while byte 0 takes in byte 7 from before the pass.
      state[k] = kByteTable[static_cast<uint8_t>(state[k] + state[(k + 7) & 7] + k)];
    }
  }
}

}  // namespace

char* scramble_encode(const char* text, uint32_t length, const char* key) {
  // The largest length is refused because the decoder's count includes the NUL and must fit in 32
  // bits too. A null text is accepted only with length 0 and gives an empty string.
  if (length == UINT32_MAX || (text == nullptr && length != 0)) return nullptr;
  char* out = static_cast<char*>(engine_malloc(static_cast<size_t>(length) + 1));
  if (out == nullptr) return nullptr;
  if (length != 0) memcpy(out, text, length);
  // The terminator lies outside the range encoded below, so it stays a NUL. The caller owns the
  // buffer and frees it with engine_delete.
  out[length] = '\0';
  if (key != nullptr) {
    const Key k = make_key(key);
    encode_bytes(reinterpret_cast<uint8_t*>(out), length, &k);
  } else {
    encode_bytes(reinterpret_cast<uint8_t*>(out), length, nullptr);
  }
  return out;
}

// `n` counts the terminator and must match the length encoded plus one, since the pairs swapped
// near the end depend on it.
void scramble_decode(char* buffer, const char* key, uint32_t n) {
  if (buffer == nullptr || n < 2) return;
  if (key != nullptr) {
    const Key k = make_key(key);
    decode_bytes(reinterpret_cast<uint8_t*>(buffer), n - 1, &k);
  } else {
    decode_bytes(reinterpret_cast<uint8_t*>(buffer), n - 1, nullptr);
  }
}

char* scramble_encode_text(const char* text) {
  const QBString t = QBString::fromCString(text);
  return scramble_encode(text, t.length, nullptr);
}

void scramble_decode_text(char* text) {
  if (text == nullptr) return;
  // Searching for the end works in keyless mode, because printable characters stay printable and
  // others keep their value, so no new zero byte can appear.
  const size_t n = strlen(text);
  if (n >= UINT32_MAX) return;
  scramble_decode(text, nullptr, static_cast<uint32_t>(n + 1));
}

// The result may contain zero bytes, so the caller has to keep the length. A null key would select
// keyless mode.
char* scramble_encode_keyed(const char* text, uint32_t length, const char* key) {
  return scramble_encode(text, length, key);
}

void scramble_decode_keyed(char* buffer, const char* key, uint32_t n) {
  scramble_decode(buffer, key, n);
}

char* scramble_password_digest(const QBString& password, const char* keytext) {
  char* digest = static_cast<char*>(engine_malloc(9));
  if (digest == nullptr) return nullptr;
  uint8_t state[8];
  memcpy(state, kDigestSeed, sizeof state);
  const QBString key = QBString::fromCString(keytext);
  // The key text goes in before the password and sets the state that the password is mixed into,
  // so the digest depends on both and on their order.
  digest_mix(state, reinterpret_cast<const uint8_t*>(key.sptr), key.length, kDigestKeyRounds);
  digest_mix(state, reinterpret_cast<const uint8_t*>(password.sptr), password.length,
             kDigestPasswordRounds);
  // Maps each byte to 33 to 126, printable and never a blank: 200 gives 33 + 12 = 45, a hyphen.
  for (int k = 0; k < 8; ++k) digest[k] = static_cast<char>(33 + state[k] % 94);
  digest[8] = '\0';
  return digest;
}
