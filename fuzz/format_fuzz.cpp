// The format function on outside templates: any escapes, flags, widths and
// precisions give a text or the function's error, with values of every kind.
#include <string>

#include "fuzz_support.h"
#include "script_values.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  fuzz_run_handler("on f\n"
                   "  put " + fuzz_bytes_expression(fuzz_text(data, size)) + " into tTemplate\n"
                   "  get format(tTemplate, 12, -3.75, \"text\", 1e300, 65, -2147483648, 2147483647, 0, \"\")\n"
                   "end f\n");
  return 0;
}
