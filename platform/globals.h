// The engine state of the platform layer. reset_platform_globals puts it back to its
// start-up values.
#pragma once

#include <cstdint>

extern bool QBusemmap;              // read-only files may be memory-mapped (cleared by -m/-mmap)
extern bool QBlowresolutiontimers;  // the lowResolutionTimers property: no 1 ms clock re-basing
extern bool QBnofiles;              // file and process access is disabled (secureMode)
// The serialControlString: how a serial port is set up when it is opened. Owned; null
// until set, which reads as kSerialControlDefault.
extern char* QBserialcontrolstring;
inline constexpr char kSerialControlDefault[] = "baud=9600 parity=N data=8 stop=1";
// Why the last os_open_file of a serial port failed in setting the port up ("SetCommState
// error", "SetCommTimeouts error"); null after any other outcome of an open.
extern const char* QBopenfailure;

// The stream layer's test seams (stream.h).
extern uint64_t QBwriteallowance;    // bytes os_write_file may still write; UINT64_MAX: no limit
extern uint64_t QBhandoffallowance;  // bytes the system may still take from a stream; the same
extern bool QBfailnextflush;         // the next flush of a file reports failure
extern bool QBfailnextclose;         // the next close of a file reports failure

// The sound output's volume (platform/sound.h): left in the low 16 bits, right in the
// high 16 bits; full at start.
extern uint32_t QBsoundvolume;

void reset_platform_globals();
