// The object-reference records that follow a card record: tag 7 and a big-endian
// id, as many as the data holds. Every id read must be the four bytes after its tag.
#include "fuzz_support.h"
#include "objects/base/objref.h"
#include "platform/stream.h"
#include "core/stackfile/iohelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  QBStream* stream = os_open_memory_stream(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  size_t at = 0;
  for (;;) {
    uint8_t tag = 0;
    if (io_read_u8(tag, stream) != QBIOStatus::kNormal || tag != QB_TAG_OBJECT_REFERENCE) break;
    QBObjref ref;
    ref.setId(1);
    const QBIOStatus status = ref.load(stream);
    if (status != QBIOStatus::kNormal) {
      fuzz_check(ref.getId() == 1, "a refused record changed the reference");
      break;
    }
    fuzz_check(at + 5 <= size, "a record was read past the data");
    const uint32_t expected = (static_cast<uint32_t>(data[at + 1]) << 24) | (static_cast<uint32_t>(data[at + 2]) << 16) |
                              (static_cast<uint32_t>(data[at + 3]) << 8) | data[at + 4];
    fuzz_check(ref.getId() == expected, "the id is not the big-endian word after the tag");
    at += 5;
  }
  os_close_file(stream);
  return 0;
}
