/*
 * Cuts a file's bytes into lines without copying: each line points into the data, and one cursor
 * remembers where the next begins.
 */
#include "media/formats/text_lines.h"

bool QBTextLines::next(const char*& line, uint32_t& length, uint32_t limit) {
  if (at_ >= end_) return false;
  const uint8_t* start = at_;
  while (at_ < end_ && *at_ != '\n' && static_cast<uint32_t>(at_ - start) < limit) ++at_;
  line = reinterpret_cast<const char*>(start);
  length = static_cast<uint32_t>(at_ - start);
  if (length > 0 && line[length - 1] == '\r') --length;
  // Also done when the line ended exactly at the limit, so no empty line follows it.
  if (at_ < end_ && *at_ == '\n') ++at_;
  return true;
}
