// QBSoundData: sampled sound as an audio clip keeps it (the samples and the four
// numbers of the clip record), the readers of sound files that make it, the
// conversions to the order a sound device takes, and the loudness arithmetic.
#pragma once

#include <cstdint>

#include "core/base/memory.h"

// How the samples are stored.
enum class QBSoundFormat : uint16_t {
  SignedLinear = 0,  // signed, 16-bit samples big-endian
  MuLaw = 1,         // G.711 mu-law bytes
  Device = 2,        // 8-bit unsigned, 16-bit (and wider) little-endian
};

// The widest sample a clip holds; widths 3 and 4 play as 16 bits.
inline constexpr uint16_t kSoundMaxWidth = 4;

struct QBSoundData {
  QBOwnedBlock<uint8_t> data;  // owned: `size` bytes, null when size is 0
  uint32_t size = 0;
  QBSoundFormat format = QBSoundFormat::SignedLinear;
  uint16_t channels = 1;
  uint16_t width = 1;
  uint16_t rate = 8000;
  // A WAVE file whose samples are not PCM imports but cannot play. Not stored in the
  // record: a clip read from a stack file plays.
  bool playable = true;
};

// Reads a whole sound file: ".snd", AIFF, WAVE, or anything else as raw 8-bit data at
// 11000 Hz. False, with `sound` untouched, for an empty file, a header that the file
// cannot hold (a short ".snd", a chunk reaching past the end, a WAVE without "fmt " or
// "data", an AIFF without "SSND"), a width of 0 or above 4 bytes, channels other
// than 1 or 2, a rate of 0, and when memory ran out.
bool sound_read_file(const uint8_t* bytes, uint64_t length, QBSoundData& sound);

// The high byte of the 16-bit linear value of a G.711 mu-law byte.
uint8_t sound_mulaw_high_byte(uint8_t code);

// Whether the fields describe samples that can play: 1 or 2 channels, a width of 1
// to 4 bytes, a rate, a known format, and no WAVE coding other than PCM. A record
// read from a stack file may hold anything.
bool sound_can_play(const QBSoundData& sound);

// The samples in device order, as `open` plays them (false for samples that cannot
// play). `converted` is false when
// `sound` itself was changed in place (8-bit and 16-bit signed linear, which then is
// device order for good) or already was in device order; true when `out` holds a new
// copy (mu-law, widths 3 and 4 as 16 bits) and `sound` is as it was. False when
// memory ran out.
bool sound_to_device(QBSoundData& sound, QBSoundData& out, bool& converted);

// Seconds that the samples last: size / (rate x width x channels).
double sound_duration(const QBSoundData& sound);

// Loudness (0-100) and the device volume: a 32-bit word with the left channel in the
// low 16 bits and the right channel in the high 16 bits, 0xFFFF being full.
// What a script's number becomes: above 100 is 100, below 1 is 0.
uint16_t sound_clamp_loudness(int64_t value);
// The volume of a play: master (template) loudness x clip loudness x 0xFFFF / 10000
// on both channels.
uint32_t sound_play_volume(uint16_t master, uint16_t clip);
// The master volume that a loudness sets: loudness x 0xFFFF / 100 on both channels.
uint32_t sound_master_volume(uint16_t loudness);
// The loudness that a device volume reads as (its left channel).
uint16_t sound_volume_loudness(uint32_t volume);
