/*
 * Turns the bytes of a sound file into samples with their format, and later into what a sound
 * device takes. sound_read_file picks a reader by the leading tags; the reader only fills a
 * Header, and the shared checks and the copying of the samples follow in one place.
 * sound_to_device changes signed 8- and 16-bit samples in place and builds a new block for the
 * others that need converting. The rest is arithmetic on sizes and volumes.
 */
#include "media/audio/sound_data.h"

#include <cmath>
#include <cstring>

#include "core/base/byte_order.h"
#include "core/values/numbers.h"

namespace {

bool tag_is(const uint8_t* p, const char* tag) { return memcmp(p, tag, 4) == 0; }

// What a header says, before the samples are copied out.
struct Header {
  uint64_t offset = 0;  // where the samples start in the file
  uint64_t size = 0;
  QBSoundFormat format = QBSoundFormat::SignedLinear;
  uint64_t channels = 1;
  uint64_t width = 1;
  uint64_t rate = 8000;
  bool playable = true;
};

constexpr uint64_t kSndHeader = 24;
constexpr uint64_t kChunkHeader = 8;
constexpr uint64_t kFirstChunk = 12;
constexpr uint64_t kAiffComm = 18;  // channels, frames, bits, the 10-byte rate
constexpr uint64_t kWaveFmt = 16;
constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveExtensible = 0xFFFE;
constexpr uint64_t kRawRate = 11000;

// Samples run from the header's offset to the end of the file, so a 1000-byte file with offset 24
// holds 976 bytes; an offset equal to the length gives an empty sound.
bool read_snd(const uint8_t* bytes, uint64_t length, Header& header) {
  if (length < kSndHeader) return false;
  header.offset = read_be32(bytes + 4);
  if (header.offset > length) return false;
  header.size = length - header.offset;
  switch (read_be32(bytes + 12)) {
    case 0: case 1: header.width = 1; header.format = QBSoundFormat::MuLaw; break;
    case 2: header.width = 1; break;
    case 3: header.width = 2; break;
    case 4: header.width = 3; break;
    case 5: header.width = 4; break;
    default: break;
  }
  header.rate = read_be32(bytes + 16) & 0xFFFF;
  header.channels = read_be32(bytes + 20);
  return true;
}

// The body of the chunk at `at` (its id and length there): false when the header or
// the body reaches past the end.
bool chunk_at(uint64_t at, uint64_t length, uint64_t chunk_length, uint64_t& body) {
  // Ruling out at > length first keeps the unsigned subtraction from wrapping.
  if (at > length || length - at < kChunkHeader) return false;
  body = at + kChunkHeader;
  return chunk_length <= length - body;
}

bool read_aiff(const uint8_t* bytes, uint64_t length, Header& header) {
  uint64_t at = kFirstChunk;
  for (;;) {
    if (at > length || length - at < kChunkHeader) return false;  // no "SSND"
    const uint64_t chunk_length = read_be32(bytes + at + 4);
    uint64_t body = 0;
    if (!chunk_at(at, length, chunk_length, body)) return false;
    if (tag_is(bytes + at, "COMM")) {
      if (chunk_length < kAiffComm) return false;
      header.channels = static_cast<uint16_t>(read_be16(bytes + body));
      const int16_t bits = static_cast<int16_t>(read_be16(bytes + body + 6));
      // Bits become whole bytes: 16 gives 2. Fewer than 8, or a negative count, gives 0, which
      // sound_read_file refuses.
      header.width = bits > 0 ? static_cast<uint64_t>(bits) / 8 : 0;
      const double rate = util_ieee_extended_to_double(bytes + body + 8);
      // The negated test makes a NaN rate fail too; the upper bound keeps the value within 32 bits
      // before the cast.
      if (!(rate >= 1) || rate >= 4294967296.0) return false;
      header.rate = static_cast<uint64_t>(rate) & 0xFFFF;
    } else if (tag_is(bytes + at, "SSND")) {
      if (chunk_length < 8) return false;
      header.offset = body + 8;
      header.size = chunk_length - 8;
      return true;
    }
    // AIFF pads an odd chunk with a byte its length leaves out: a body at 20 of length 19 puts the
    // next chunk at 40.
    at = body + chunk_length + (chunk_length & 1);
  }
}

// The next chunk named `tag` from `at` on, chunks following one another without
// padding.
bool find_wave_chunk(const uint8_t* bytes, uint64_t length, uint64_t& at, const char* tag, uint64_t& body,
                     uint64_t& chunk_length) {
  // Each pass moves at least the 8 header bytes forward, so the loop ends even on chunks of length
  // 0. On success `at` still points at the found chunk's header.
  for (;;) {
    if (at > length || length - at < kChunkHeader) return false;
    chunk_length = read_le32(bytes + at + 4);
    if (!chunk_at(at, length, chunk_length, body)) return false;
    if (tag_is(bytes + at, tag)) return true;
    at = body + chunk_length;
  }
}

bool read_wave(const uint8_t* bytes, uint64_t length, Header& header) {
  uint64_t at = kFirstChunk;
  uint64_t body = 0;
  uint64_t chunk_length = 0;
  if (!find_wave_chunk(bytes, length, at, "fmt ", body, chunk_length) || chunk_length < kWaveFmt) return false;
  const uint16_t tag = read_le16(bytes + body);
  // Other codings still import, with playable false, and sound_can_play refuses them later.
  header.playable = tag == kWavePcm || tag == kWaveExtensible;
  header.channels = read_le16(bytes + body + 2);
  header.rate = read_le32(bytes + body + 4) & 0xFFFF;
  header.width = read_le16(bytes + body + 14) / 8u;
  at = body + chunk_length;
  if (!find_wave_chunk(bytes, length, at, "data", body, chunk_length)) return false;
  header.offset = body;
  header.size = chunk_length;
  header.format = QBSoundFormat::Device;
  return true;
}

}  // namespace

bool sound_read_file(const uint8_t* bytes, uint64_t length, QBSoundData& sound) {
  if (bytes == nullptr || length == 0 || length > UINT32_MAX) return false;
  Header header;
  bool read = true;
  if (length >= 4 && tag_is(bytes, ".snd")) {
    read = read_snd(bytes, length, header);
  } else if (length >= kFirstChunk && tag_is(bytes, "FORM") && tag_is(bytes + 8, "AIFF")) {
    read = read_aiff(bytes, length, header);
  } else if (length >= kFirstChunk && tag_is(bytes, "RIFF") && tag_is(bytes + 8, "WAVE")) {
    read = read_wave(bytes, length, header);
  } else {
    // No known tag: the whole file is samples, signed, one byte, one channel. A known tag with a
    // bad header is refused instead of landing here.
    header.size = length;
    header.rate = kRawRate;
  }
  if (!read || header.width == 0 || header.width > kSoundMaxWidth || header.channels < 1 || header.channels > 2 ||
      header.rate == 0) {
    return false;
  }
  QBOwnedBlock<uint8_t> data;
  if (header.size != 0) {
    data.reset(engine_alloc_array<uint8_t>(header.size));
    if (data == nullptr) return false;
    memcpy(data.get(), bytes + header.offset, header.size);
  }
  // Written only after the checks and the allocation have passed, which leaves the caller's sound
  // untouched on failure.
  sound.data = std::move(data);
  sound.size = static_cast<uint32_t>(header.size);
  sound.format = header.format;
  sound.channels = static_cast<uint16_t>(header.channels);
  sound.width = static_cast<uint16_t>(header.width);
  sound.rate = static_cast<uint16_t>(header.rate);
  sound.playable = header.playable;
  return true;
}

// The code is stored inverted: in u, bit 7 is the sign, the next three bits the shift and the low
// four the step, with 0x84 as bias. 0xFF gives 0; 0x80 gives 252 << 7 = 32256, less 132 is 32124,
// high byte 125; 0x00 gives -32124, high byte 130, which is -126 signed.
uint8_t sound_mulaw_high_byte(uint8_t code) {
  const int u = ~code & 0xFF;
  int t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  const int value = (u & 0x80) != 0 ? 0x84 - t : t - 0x84;
  return static_cast<uint8_t>((value >> 8) & 0xFF);
}

bool sound_can_play(const QBSoundData& sound) {
  return sound.playable && sound.channels >= 1 && sound.channels <= 2 && sound.width >= 1 &&
         sound.width <= kSoundMaxWidth && sound.rate != 0 &&
         static_cast<uint16_t>(sound.format) <= static_cast<uint16_t>(QBSoundFormat::Device);
}

bool sound_to_device(QBSoundData& sound, QBSoundData& out, bool& converted) {
  converted = false;
  if (!sound_can_play(sound)) return false;
  if (sound.format == QBSoundFormat::Device && sound.width <= 2) return true;
  uint8_t* samples = sound.data.get();
  if (sound.format == QBSoundFormat::SignedLinear && sound.width <= 2) {
    if (sound.width == 1) {
      // Moves signed to unsigned, wrapping in 8 bits: -128 becomes 0, 0 becomes 128, 127 becomes
      // 255.
      for (uint32_t i = 0; i < sound.size; ++i) samples[i] = static_cast<uint8_t>(samples[i] + 128);
    } else {
      for (uint32_t i = 0; i + 1 < sound.size; i += 2) {
        const uint8_t high = samples[i];
        samples[i] = samples[i + 1];
        samples[i + 1] = high;
      }
    }
    sound.format = QBSoundFormat::Device;
    return true;
  }
  // A new copy: mu-law bytes as 8-bit samples, wider samples as 16 bits.
  const bool mulaw = sound.format == QBSoundFormat::MuLaw;
  const uint64_t width = mulaw ? 1 : sound.width;
  // Whole samples only: 13 bytes at width 3 give 4 samples and 8 output bytes, and the last byte
  // is dropped.
  const uint64_t count = sound.size / width;
  const uint64_t size = mulaw ? count : count * 2;
  QBOwnedBlock<uint8_t> data;
  if (size != 0) {
    data.reset(engine_alloc_array<uint8_t>(size));
    if (data == nullptr) return false;
  }
  uint8_t* to = data.get();
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* from = samples + i * width;
    if (mulaw) {
      to[i] = static_cast<uint8_t>(sound_mulaw_high_byte(from[0]) + 128);
    } else if (sound.format == QBSoundFormat::SignedLinear) {
      // Big-endian: the two bytes of most weight come first.
      to[2 * i] = from[1];
      to[2 * i + 1] = from[0];
    } else {
      // Little-endian: they come last.
      to[2 * i] = from[width - 2];
      to[2 * i + 1] = from[width - 1];
    }
  }
  out.data = std::move(data);
  out.size = static_cast<uint32_t>(size);
  out.format = QBSoundFormat::Device;
  out.channels = sound.channels;
  out.width = mulaw ? 1 : 2;
  out.rate = sound.rate;
  out.playable = sound.playable;
  converted = true;
  return true;
}

double sound_duration(const QBSoundData& sound) {
  const double frame = static_cast<double>(uint64_t{sound.rate} * sound.width * sound.channels);
  return frame > 0 ? static_cast<double>(sound.size) / frame : 0;
}

uint16_t sound_clamp_loudness(int64_t value) {
  if (value > 100) return 100;
  if (value < 1) return 0;
  return static_cast<uint16_t>(value);
}

uint32_t sound_play_volume(uint16_t master, uint16_t clip) {
  // 50 and 100 give 5000 x 65535 / 10000 = 32767, so 0x7FFF7FFF. The 64-bit product has room for
  // any 16-bit arguments, and the mask keeps one channel out of the other's half.
  const uint32_t half = static_cast<uint32_t>(uint64_t{master} * clip * 0xFFFF / 10000) & 0xFFFF;
  return half | (half << 16);
}

uint32_t sound_master_volume(uint16_t loudness) {
  const uint32_t half = (uint32_t{loudness} * 0xFFFF / 100) & 0xFFFF;
  return half | (half << 16);
}

uint16_t sound_volume_loudness(uint32_t volume) {
  const uint32_t left = volume & 0xFFFF;
  // Adding 1 makes up for the rounding down in sound_master_volume: 50 is set as 32767, 32767 x
  // 100 / 65536 is 49, and it reads as 50.
  return left == 0xFFFF ? 100 : static_cast<uint16_t>(left * 100 / 65536 + 1);
}
