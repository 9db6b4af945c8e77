// The status of a stream read or write, and of the stack-file readers and writers
// built on them.
#pragma once

#include <cstdint>

enum class QBIOStatus : uint8_t {
  kNormal = 0,   // all done
  kError = 2,    // failed or refused
  kEof = 3,      // the data ended first
  kInterrupted,  // the interrupt key stopped a wait for a slow reader
};
