// Small sound files built byte by byte: ".snd", AIFF and WAVE with the fields that
// the readers look at, for the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>

namespace sound_files {

inline void be(std::string& s, uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void le(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A ".snd" header of `offset` (24 by default: the samples follow at once).
inline std::string snd(uint32_t encoding, uint32_t rate, uint32_t channels, const std::string& samples,
                       uint32_t offset = 24) {
  std::string s = ".snd";
  be(s, offset, 4);
  be(s, samples.size(), 4);
  be(s, encoding, 4);
  be(s, rate, 4);
  be(s, channels, 4);
  return s + samples;
}

// A chunk with its id and length (big-endian for AIFF, little-endian for WAVE).
inline std::string chunk(const char* id, const std::string& body, bool big, uint64_t length = UINT64_MAX) {
  std::string s(id, 4);
  (big ? be : le)(s, length == UINT64_MAX ? body.size() : length, 4);
  return s + body;
}

// The 80-bit extended form of a whole rate.
inline std::string extended(uint32_t rate) {
  std::string s;
  if (rate == 0) return std::string(10, '\0');
  int exponent = 31;
  uint64_t mantissa = rate;
  while ((mantissa & 0x80000000u) == 0) {
    mantissa <<= 1;
    --exponent;
  }
  be(s, 16383 + static_cast<uint64_t>(exponent), 2);
  be(s, mantissa << 32, 8);
  return s;
}

inline std::string aiff_comm(int16_t channels, int16_t bits, uint32_t rate) {
  std::string body;
  be(body, static_cast<uint16_t>(channels), 2);
  be(body, 0, 4);
  be(body, static_cast<uint16_t>(bits), 2);
  return chunk("COMM", body + extended(rate), true);
}
inline std::string aiff_ssnd(const std::string& samples) {
  return chunk("SSND", std::string(8, '\0') + samples, true);
}
inline std::string aiff(const std::string& chunks) {
  std::string s = "FORM";
  be(s, chunks.size() + 4, 4);
  return s + "AIFF" + chunks;
}

inline std::string wave_fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extra = 0) {
  std::string body;
  le(body, tag, 2);
  le(body, channels, 2);
  le(body, rate, 4);
  le(body, uint64_t{rate} * channels * (bits / 8u), 4);
  le(body, channels * (bits / 8u), 2);
  le(body, bits, 2);
  return chunk("fmt ", body + std::string(extra, '\0'), false);
}
inline std::string wave(const std::string& chunks) {
  std::string s = "RIFF";
  le(s, chunks.size() + 4, 4);
  return s + "WAVE" + chunks;
}

}  // namespace sound_files
