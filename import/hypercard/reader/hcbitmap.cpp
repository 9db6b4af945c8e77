/*
 * Turns the byte-code of one bitmap plane into rows of 1-bit pixels. The entry point checks the
 * size, allocates the plane and runs a decoder over it, which reads one opcode at a time and
 * writes strictly forward until the plane is full, the input ends or an opcode is unknown. Some
 * opcodes emit whole rows; others emit runs of zeros and literal bytes that build a row up piece
 * by piece. A row completed by such runs then goes through the current XOR transform, which may
 * draw on finished rows above it.
 */
#include "import/hypercard/reader/hcbitmap.h"

#include <cstring>

#include "core/base/memory.h"
#include "import/hypercard/reader/hclog.h"

QBHcbitmap::~QBHcbitmap() { engine_delete(name); }

namespace {

// Each output bit the XOR of that input bit and every bit to its left (kBitXor), or
// of every second bit to its left (kPairXor).
struct XorTables {
  // 0x90 maps to 0xE0: the leftmost bit turns the output on and the second set bit turns it off
  // again.
  uint8_t bits[256];
  // 0x80 maps to 0xAA, because odd and even bit columns run as two separate chains.
  uint8_t pairs[256];
  XorTables() {
    for (unsigned v = 0; v < 256; v++) {
      unsigned all = 0, pair = 0;
      for (unsigned shift = 0; shift < 8; shift++) all ^= v >> shift;
      for (unsigned shift = 0; shift < 8; shift += 2) pair ^= v >> shift;
      bits[v] = static_cast<uint8_t>(all);
      pairs[v] = static_cast<uint8_t>(pair);
    }
  }
};
const XorTables kXor;

constexpr uint8_t kNoTransform = 0x89;
const uint8_t kGrayPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

class Decoder {
 public:
  Decoder(const uint8_t* data, uint64_t length, QBImageBuffer& plane, QBHcLog& log)
      : in_(data), length_(length), out_(plane.data), row_(plane.bytes_per_line),
        size_(static_cast<uint64_t>(plane.bytes_per_line) * plane.height), log_(log) {
    // The row pattern starts afresh for each plane, as opcode 0x83 overwrites its bytes during
    // decoding.
    memcpy(pattern_, kGrayPattern, sizeof pattern_);
  }

  void run() {
    // Every pass consumes at least one input byte, so opcodes that write nothing cannot keep the
    // loop running for ever. Input left over once the plane is full is ignored.
    while (pos_ < size_) {
      uint8_t op = 0;
      if (!next(op)) return;
      if (op >= 0x80 && op <= 0x8F) {
        if (!rowInstruction(op)) return;
        // A repeat count lasts until the next opcode from 0x80 to 0x8F, even one that makes no use
        // of it.
        repeat_ = 1;
      } else if (op < 0x80 || op >= 0xC0) {
        uint64_t zeros = 0, copied = 0;
        if (op < 0x80) {
          // Opcode 0x23, for example, stands for 3 zero bytes followed by 2 literal bytes.
          zeros = op & 0x0F;
          copied = op >> 4;
        } else if (op < 0xE0) {
          copied = static_cast<uint64_t>(op & 0x1F) * 8;
        } else {
          zeros = static_cast<uint64_t>(op & 0x1F) * 16;
        }
        if (!fill(0, zeros) || !copy(copied)) return;
        // An instruction that wrote nothing must not get here: at a row boundary it would
        // transform the finished row a second time, and at position 0 the row number would wrap
        // below zero.
        if (zeros + copied != 0 && pos_ % row_ == 0) transform(pos_ / row_ - 1);
      } else if (op >= 0xA0) {
        repeat_ = op & 0x1F;
      } else {
        unknown(op);
        return;
      }
    }
  }

 private:
  bool next(uint8_t& byte) {
    if (used_ >= length_) {
      log_.add("Error: bitmap data ends early at offset %llu line %llu", static_cast<unsigned long long>(used_),
               static_cast<unsigned long long>(pos_ / row_));
      return false;
    }
    byte = in_[used_++];
    return true;
  }

  void unknown(uint8_t op) {
    log_.add("Unknown BMAP opcode %x at offset %llu, line %llu", op, static_cast<unsigned long long>(used_),
             static_cast<unsigned long long>(pos_ / row_));
  }

  // Room for `count` more output bytes; an instruction that would pass the end of
  // the plane fills what is left and ends the decoding.
  bool room(uint64_t& count) {
    if (count <= size_ - pos_) return true;
    count = size_ - pos_;
    return false;
  }

  void ranOff() {
    log_.add("Error: ran off end of image at offset %llu line %llu", static_cast<unsigned long long>(used_),
             static_cast<unsigned long long>(pos_ / row_));
  }

  bool fill(uint8_t byte, uint64_t count) {
    const bool fits = room(count);
    memset(out_ + pos_, byte, static_cast<size_t>(count));
    pos_ += count;
    if (!fits) ranOff();
    return fits;
  }

  bool copy(uint64_t count) {
    const bool fits = room(count);
    const uint64_t available = length_ - used_;
    const uint64_t taken = count < available ? count : available;
    // The count is bounded first by the room in the plane and then by the input left, so neither
    // buffer is overrun.
    memcpy(out_ + pos_, in_ + used_, static_cast<size_t>(taken));
    pos_ += taken;
    used_ += taken;
    if (taken < count) {
      log_.add("Error: bitmap data ends early at offset %llu line %llu", static_cast<unsigned long long>(used_),
               static_cast<unsigned long long>(pos_ / row_));
      return false;
    }
    if (!fits) ranOff();
    return fits;
  }

  // A row copied from `back` rows above; what lies above the plane's first row is white.
  bool copyRowFrom(uint64_t back) {
    uint64_t count = row_;
    const bool fits = room(count);
    const uint64_t distance = back * row_;
    for (uint64_t i = 0; i < count; i++, pos_++) out_[pos_] = pos_ >= distance ? out_[pos_ - distance] : 0;
    if (!fits) ranOff();
    return fits;
  }

  bool rowInstruction(uint8_t op) {
    switch (op) {
      case 0x80: return copy(row_);
      case 0x81: return fill(0x00, repeat_ * row_);
      case 0x82: return fill(0xFF, repeat_ * row_);
      case 0x83: {
        uint8_t byte = 0;
        if (!next(byte)) return false;
        // The new byte stays in its slot for later 0x84 rows. With a repeat of 3 at slot 6, the
        // rows use slots 6, 7 and 0, and the next pattern row starts at slot 1.
        pattern_[patternIndex_] = byte;
        [[fallthrough]];
      }
      case 0x84:
        for (uint32_t i = 0; i < repeat_; i++) {
          if (!fill(pattern_[patternIndex_], row_)) return false;
          patternIndex_ = (patternIndex_ + 1) % 8;
        }
        return true;
      case 0x85:
      case 0x86:
        for (uint32_t i = 0; i < repeat_; i++) {
          if (!copyRowFrom(op == 0x85 ? 1 : 2)) return false;
        }
        return true;
      case 0x87: unknown(op); return false;
      // The choice holds for all following rows until another opcode from 0x88 to 0x8F; 0x89
      // matches no case in transform and so leaves rows unchanged.
      default: transform_ = op; return true;
    }
  }

  void runningXor(uint8_t* row, uint64_t step) {
    // Working in place makes the XOR cumulative: with a step of 1, the bytes 01 02 04 become 01 03
    // 07.
    for (uint64_t i = step; i < row_; i++) row[i] ^= row[i - step];
  }

  void bitXor(uint8_t* row, const uint8_t* table, unsigned carryShift) {
    uint8_t carry = 0;
    for (uint64_t i = 0; i < row_; i++) {
      row[i] = table[row[i] ^ carry];
      // The last one or two output bits move to the top of the next byte, so the chains run on
      // across bytes: 01 00 becomes 01 FF with the kBitXor-style table and a shift of 7.
      carry = static_cast<uint8_t>(row[i] << carryShift);
    }
  }

  void verticalXor(uint64_t r, uint64_t back) {
    if (r < back) return;
    uint8_t* row = out_ + r * row_;
    const uint8_t* above = row - back * row_;
    for (uint64_t i = 0; i < row_; i++) row[i] ^= above[i];
  }

  void transform(uint64_t r) {
    uint8_t* row = out_ + r * row_;
    // In the first row only the bit XOR of 0x8C, 0x8D and 0x8E takes effect.
    const bool first = r == 0;
    switch (transform_) {
      case 0x88: if (!first) runningXor(row, 2); break;
      case 0x8A: if (!first) verticalXor(r, 1); break;
      case 0x8B: if (!first) verticalXor(r, 2); break;
      case 0x8C: bitXor(row, kXor.bits, 7); break;
      case 0x8D:
        bitXor(row, kXor.bits, 7);
        if (!first) verticalXor(r, 1);
        break;
      case 0x8E:
        bitXor(row, kXor.pairs, 6);
        if (!first) verticalXor(r, 2);
        break;
      case 0x8F: if (!first) runningXor(row, 1); break;
      default: break;
    }
  }

  const uint8_t* in_;
  uint64_t length_;
  uint64_t used_ = 0;
  uint8_t* out_;
  uint64_t row_;
  uint64_t size_;
  uint64_t pos_ = 0;
  uint32_t repeat_ = 1;
  uint8_t transform_ = kNoTransform;
  uint8_t pattern_[8];
  uint32_t patternIndex_ = 0;
  QBHcLog& log_;
};

}  // namespace

QBHcPlane QBHcbitmap::decode(const uint8_t* data, uint64_t length, uint32_t width, uint32_t height, QBHcLog& log,
                             bool& failed) {
  // The side limit also keeps both sizes within the 16-bit arguments of imagebuffer_create. A
  // refused size returns null with `failed` untouched, which is how callers tell it from a lack of
  // memory.
  if (width == 0 || height == 0 || width % 32 != 0 || width > kHcMaxPlaneSide || height > kHcMaxPlaneSide) {
    log.add("Error: bitmap plane of %u x %u pixels is not converted", width, height);
    return nullptr;
  }
  QBHcPlane plane(imagebuffer_create(1, static_cast<uint16_t>(width), static_cast<uint16_t>(height), true, 0));
  if (plane == nullptr) {
    failed = true;
    return nullptr;
  }
  Decoder(data, length, *plane, log).run();
  return plane;
}
