// The array record of stack files. The first byte chooses whether a key text is set
// (bit 0), as for a protected stack; the rest is the record. What reads is then
// walked and joined, as scripts would use it.
#include "core/stackfile/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "fuzz_support.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  if ((data[0] & 1) != 0) QBfilekey = kFuzzFileKey;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data) + 1, static_cast<uint32_t>(size - 1));
  QBVariable variable;
  const QBIOStatus status = variable.readArray(stream);
  os_close_file(stream);
  QBfilekey = nullptr;
  if (status != QBIOStatus::kNormal) return 0;

  QBExecPoint ep;
  variable.keysAsLines(ep);
  variable.extentsAsLines(ep);
  uint32_t cursor = 0;
  uint32_t seen = 0;
  for (QBElement* e = variable.nextElement(cursor, nullptr, false); e != nullptr;
       e = variable.nextElement(cursor, e, false)) {
    ++seen;
  }
  fuzz_check(seen == variable.getElementCount(), "the walk and the count of elements disagree");
  variable.combine('\n', ',');
  return 0;
}
