// The stack record and the substack records after it. The first byte chooses the
// file version (bits 0-1: "1.0", "2.2", "2.4") and whether the file was written on a
// Macintosh (bit 2); the rest starts with the record's tag (3 or 22). What reads is
// then asked for its tables, as the stack properties would, and destroyed.
#include "core/stackfile/globals.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size < 2) return 0;
  static const char* const versions[] = {"1.0", "2.2", "2.4", "2.4"};
  const char* version = versions[data[0] & 3];
  QBmacfile = (data[0] & 4) != 0;
  const uint8_t tag = data[1];
  if (tag != 3 && tag != 22) return 0;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data) + 2, static_cast<uint32_t>(size - 2));
  QBStack stack;
  QBIOStatus status = stack.readRecord(stream, version, tag);
  if (status == QBIOStatus::kNormal) status = stack.readSubstacks(stream, version);
  os_close_file(stream);
  QBmacfile = false;
  fuzz_check(QBfilekey == nullptr, "the file key outlived the record");
  if (status != QBIOStatus::kNormal) return 0;
  QBExecPoint files;
  stack.getStackFiles(files);
  for (uint16_t i = 0; i < stack.getFontCount(); ++i) {
    fuzz_check(stack.getFonts()[i].font == nullptr, "a font entry came with a resolved font");
  }
  return 0;
}
