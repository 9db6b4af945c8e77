// QBHcLog: the import log of a HyperCard import, a text of lines that grows as
// lines are added (the value of hcImportStat once the import ends).
#pragma once

#include <cstdint>

#include "core/base/memory.h"

class QBHcLog {
 public:
  // Appends one line formatted as printf does; a line that memory cannot hold is
  // dropped and counted (`lost`).
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // The log text (NUL-terminated; null while empty) and its lines.
  const char* text() const { return text_.get(); }
  uint32_t length() const { return length_; }
  uint32_t lines() const { return lines_; }
  uint32_t lost() const { return lost_; }
  // Hands the text to the caller (an engine block) and empties the log.
  char* release();

 private:
  QBOwnedText text_;
  uint32_t length_ = 0;
  uint32_t lines_ = 0;
  uint32_t lost_ = 0;
};
