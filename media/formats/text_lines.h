// Reading the text image formats (PBM/PGM/PPM headers, XBM, XPM) line by line over a
// file's bytes.
#pragma once

#include <cstdint>

class QBTextLines {
 public:
  QBTextLines(const uint8_t* data, uint64_t length) : at_(data), end_(data + length) {}
  // The next line without its line end (at most `limit` bytes; a longer line is cut
  // and its rest read as the next line). False at the end of the data.
  bool next(const char*& line, uint32_t& length, uint32_t limit);
  const uint8_t* at() const { return at_; }

 private:
  const uint8_t* at_;
  const uint8_t* end_;
};
