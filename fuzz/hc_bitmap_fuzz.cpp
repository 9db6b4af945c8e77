// One plane of a HyperCard bitmap: the first byte gives the width in units of 32
// pixels (1 to 16), the second the height (1 to 256), the rest is the byte-code. The
// plane must come back with the size asked for, whatever the code does.
#include "fuzz_support.h"
#include "import/hypercard/reader/hcbitmap.h"
#include "import/hypercard/reader/hclog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size < 2) return 0;
  const uint32_t width = (data[0] % 16 + 1) * 32;
  const uint32_t height = static_cast<uint32_t>(data[1]) + 1;
  QBHcLog log;
  bool failed = false;
  QBHcPlane plane = QBHcbitmap::decode(data + 2, size - 2, width, height, log, failed);
  fuzz_check(plane != nullptr || failed, "a plane of a fitting size was not made");
  if (plane != nullptr) fuzz_check(plane->width == width && plane->height == height, "the plane has another size");
  return 0;
}
