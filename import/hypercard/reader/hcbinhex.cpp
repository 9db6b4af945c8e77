// The BinHex 4.0 container: six-bit characters between colons, then a run-length
// code (0x90), then a header with the name and the lengths of the two forks.
#include <cstring>

#include "core/base/bytebuilder.h"
#include "core/base/memory.h"
#include "import/hypercard/reader/hcbinhex.h"
#include "import/hypercard/reader/hcbytes.h"
#include "import/hypercard/reader/hcstack.h"

namespace {

constexpr char kAlphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
constexpr uint8_t kRunMark = 0x90;
constexpr uint8_t kNotInAlphabet = 0xFF;

struct SixBits {
  uint8_t value[256];
  // Marks every byte as outside the alphabet, then gives the 64 characters their positions, 0 to
  // 63, which can never equal the 0xFF mark.
  SixBits() {
    memset(value, kNotInAlphabet, sizeof value);
    for (uint8_t i = 0; kAlphabet[i] != '\0'; i++) value[static_cast<uint8_t>(kAlphabet[i])] = i;
  }
};
const SixBits kSixBits;

}  // namespace

bool hc_binhex_character(uint8_t c) { return kSixBits.value[c] != kNotInAlphabet; }

// `start` must lie past the opening colon, since the first colon met ends the loop. A bad
// character also ends it, but what was decoded so far is still used; false means memory ran out or
// the header is incomplete.
bool QBHcstack::decodeBinHex(const uint8_t* bytes, uint64_t length, uint64_t start) {
  // Six-bit characters to bytes, and the run-length code undone as the bytes come.
  QBByteBuilder out;
  bool tooLong = false;
  uint32_t bits = 0;
  unsigned held = 0;
  bool inRun = false;
  uint8_t last = 0;
  for (uint64_t i = start; i < length; i++) {
    const uint8_t c = bytes[i];
    if (c == '\r' || c == '\n') continue;
    if (c == ':') break;
    const uint8_t value = kSixBits.value[c];
    if (value == kNotInAlphabet) {
      log.add("Error: the BinHex data holds a character %u that it cannot hold at offset %llu", c,
              static_cast<unsigned long long>(i));
      break;
    }
    // `held` counts the bits not yet written out. Four characters give three bytes: it goes 6, 12
    // to 4, 10 to 2, 8 to 0. Older bits left above are cut off by the cast to a byte.
    bits = (bits << 6 | value) & 0xFFFFFF;
    held += 6;
    if (held < 8) continue;
    held -= 8;
    const uint8_t byte = static_cast<uint8_t>(bits >> held);
    if (inRun) {
      inRun = false;
      // A zero count stands for a literal 0x90, which a following run may then repeat.
      if (byte == 0) {
        last = kRunMark;
        if (!out.appendBytes(reinterpret_cast<const char*>(&last), 1, tooLong)) return false;
      } else if (byte > 1 && out.append(byte - 1, static_cast<char>(last), tooLong) == nullptr) {
        return false;
      }
    } else if (byte == kRunMark) {
      inRun = true;
    } else {
      last = byte;
      if (!out.appendBytes(reinterpret_cast<const char*>(&byte), 1, tooLong)) return false;
    }
  }
  QBHcBytes data{reinterpret_cast<const uint8_t*>(out.text()), out.length()};
  const uint64_t nameLength = data.u8(0);
  // Before this field come the length byte, the name, a version byte, type, creator and flags. For
  // a name of 8 bytes the lengths sit at 20 and 24, and the forks start at 30, after the header's
  // two checksum bytes.
  const uint64_t dataLength = data.u32(nameLength + 12);
  const uint64_t resourceLength = data.u32(nameLength + 16);
  const uint64_t forkStart = nameLength + 22;
  if (data.bad || !data.holds(forkStart, 0)) {
    log.add("Error: the BinHex data is too short for its header");
    return false;
  }
  const char* name = out.text() + 1;
  // The name ends at its first zero byte, if it has one; an empty name leaves containerName as it
  // was.
  const void* nul = memchr(name, 0, nameLength);
  const uint32_t shown = static_cast<uint32_t>(nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - name) : nameLength);
  if (shown != 0 && !keepText(QBString(name, shown), containerName)) return false;
  // The forks, moved to the start of a block of their own.
  const uint64_t rest = data.size - forkStart;
  // At least one byte is requested, so that null can only mean memory ran out.
  auto* forks = static_cast<uint8_t*>(engine_malloc(rest == 0 ? 1 : static_cast<size_t>(rest)));
  if (forks == nullptr) return false;
  memcpy(forks, data.data + forkStart, static_cast<size_t>(rest));
  // The coded text read from a stream is owned too, and nothing points into it from now on.
  owned_.reset(forks);
  dataFork_ = forks;
  dataLength_ = dataLength;
  if (dataLength > rest) {
    log.add("Error: the data fork of %llu bytes runs past the end of the BinHex data",
            static_cast<unsigned long long>(dataLength));
    dataLength_ = rest;
  }
  // Two checksum bytes separate the forks. With 100 bytes left and a data fork of 60, the resource
  // fork starts at 62 and can hold 38. A data fork cut to `rest` puts this start past the end, so
  // no resource fork is set.
  const uint64_t resourceStart = dataLength_ + 2;
  if (resourceLength != 0 && resourceStart < rest) {
    resourceFork_ = forks + resourceStart;
    resourceLength_ = resourceLength;
    // The subtraction cannot wrap, because resourceStart is below `rest` here.
    if (resourceLength > rest - resourceStart) {
      log.add("Error: the resource fork of %llu bytes runs past the end of the BinHex data",
              static_cast<unsigned long long>(resourceLength));
      resourceLength_ = rest - resourceStart;
    }
  } else if (resourceLength != 0) {
    log.add("Error: the resource fork of %llu bytes runs past the end of the BinHex data",
            static_cast<unsigned long long>(resourceLength));
  }
  return true;
}
