/*
 * Defines the platform layer's shared state and restores it on reset. Apart from kStartUseMmap,
 * start-up values are written both at the definition and in the reset, so a new default must
 * change in both.
 */
#include "platform/globals.h"

#include "platform/stream.h"

namespace {

// Start-up values.
constexpr bool kStartUseMmap = true;

}  // namespace

bool QBusemmap = kStartUseMmap;
bool QBlowresolutiontimers = false;
bool QBnofiles = false;
char* QBserialcontrolstring = nullptr;
const char* QBopenfailure = nullptr;
uint64_t QBwriteallowance = UINT64_MAX;
uint64_t QBhandoffallowance = UINT64_MAX;
bool QBfailnextflush = false;
bool QBfailnextclose = false;
uint32_t QBsoundvolume = 0xFFFFFFFF;

void reset_platform_globals() {
  QBusemmap = kStartUseMmap;
  QBlowresolutiontimers = false;
  QBnofiles = false;
  // This global owns its text, so it is freed before the pointer is cleared.
  engine_delete(QBserialcontrolstring);
  QBserialcontrolstring = nullptr;
  QBopenfailure = nullptr;
  QBwriteallowance = UINT64_MAX;
  QBhandoffallowance = UINT64_MAX;
  QBfailnextflush = false;
  QBfailnextclose = false;
  QBsoundvolume = 0xFFFFFFFF;
  stream_release_spare_buffer();
}
