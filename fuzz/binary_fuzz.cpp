// binaryDecode and binaryEncode on outside formats and data: the first byte gives the
// length of the format, the rest is the data. Whatever the counts say, decoding reads
// only the data and encoding what it decoded stays inside its own output.
#include <string>

#include "fuzz_support.h"
#include "script_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  const std::string input = fuzz_text(data + 1, size - 1);
  const size_t split = data[0] < input.size() ? data[0] : input.size();
  fuzz_run_handler("on f\n"
                   "  put " + fuzz_bytes_expression(input.substr(0, split)) + " into tFormat\n"
                   "  put " + fuzz_bytes_expression(input.substr(split)) + " into tData\n"
                   "  get binaryDecode(tFormat, tData, a, b, c, d, e, f, g, h)\n"
                   "  get binaryEncode(tFormat, a, b, c, d, e, f, g, h)\n"
                   "end f\n");
  return 0;
}
