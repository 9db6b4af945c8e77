// Reading gzip members (decompress): any bytes give the data or an error, never a
// read outside the input; what the engine compresses reads back whole.
#include <string>

#include "core/values/execpoint.h"
#include "expressions/functions/compression.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input = fuzz_text(data, size);

  QBExecPoint ep;
  gzip_decompress(fuzz_string(input), ep);

  QBExecPoint packed;
  if (gzip_compress(fuzz_string(input), packed)) {
    QBExecPoint unpacked;
    const bool read = gzip_decompress(packed.getString(), unpacked) == QB_GZIP_OK;
    fuzz_check(read && std::string(unpacked.text != nullptr ? unpacked.text : "", unpacked.length) == input,
               "a compressed text does not read back");
  }
  return 0;
}
