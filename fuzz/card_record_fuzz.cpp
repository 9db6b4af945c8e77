// The card record: its tag, the object record, the property sets and the reference
// records. The first byte chooses the file version (bits 0-1: "1.3", "2.2",
// "2.4") and whether a key text is set (bit 2), as for a protected stack; the rest is
// the record. A card that reads is copied and placed in a stack, whose missing
// controls it then lets go of.
#include "core/stackfile/globals.h"
#include "core/stackfile/iohelpers.h"
#include "fuzz_support.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  static const char* const versions[] = {"1.3", "2.2", "2.4", "2.4"};
  const char* version = versions[data[0] & 3];
  if ((data[0] & 4) != 0) QBfilekey = kFuzzFileKey;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data) + 1, static_cast<uint32_t>(size - 1));
  uint8_t tag = 0;
  QBCard* card = nullptr;
  QBIOStatus status = io_read_u8(tag, stream);
  if (status == QBIOStatus::kNormal && tag == QB_TAG_CARD) {
    card = new QBCard;
    status = card != nullptr ? card->load(stream, version) : QBIOStatus::kError;
  } else {
    status = QBIOStatus::kError;
  }
  uint8_t next = 0;
  if (status == QBIOStatus::kNormal) {
    // The reader stops on the first byte of the next record, which is no reference.
    fuzz_check(io_read_u8(next, stream) == QBIOStatus::kNormal && next != QB_TAG_OBJECT_REFERENCE,
               "the card record did not stop at the next record");
  }
  os_close_file(stream);
  QBfilekey = nullptr;
  if (status != QBIOStatus::kNormal) {
    delete card;
    return 0;
  }
  bool ok = false;
  QBCard copy(*card, ok);
  fuzz_check(!ok || copy.getChildCount() == card->getChildCount(), "a copy lost references");
  QBStack stack;
  stack.appendCard(card);
  card->resolveReferences();
  fuzz_check(card->getChildren() == nullptr, "a reference to no control survived");
  return 0;
}
