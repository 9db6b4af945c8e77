// The records of the movie objects: the video clip (tag 21) and the player (tag 23).
// The first byte chooses the file version ("1.3", "2.0", "2.4", "2.4" by bits 0-1);
// the rest is a tag and its record. What reads is copied and has its properties read
// as scripts would.
#include <memory>

#include "core/stackfile/iohelpers.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"
#include "objects/control/control.h"
#include "objects/stack/clip.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"

namespace {

void read_properties(QBObject& object) {
  // size to mediaTypes, and formattedWidth and formattedHeight.
  for (uint16_t property = 283; property <= 335; ++property) {
    if (property == 295) continue;  // the properties array
    QBExecPoint ep;
    object.getProperty(0, property, ep, QBString(), false);
  }
  for (uint16_t property : {uint16_t{452}, uint16_t{453}, uint16_t{461}}) {
    QBExecPoint ep;
    object.getProperty(0, property, ep, QBString(), false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  static const char* const versions[] = {"1.3", "2.0", "2.4", "2.4"};
  const char* version = versions[data[0] & 3];
  QBStack stack;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data) + 1, static_cast<uint32_t>(size - 1));
  uint8_t tag = 0;
  QBIOStatus status = io_read_u8(tag, stream);
  QBObject* read = nullptr;
  if (status == QBIOStatus::kNormal && QBClip::isClipTag(tag)) {
    QBClip* clip = nullptr;
    status = QBClip::readByTag(tag, stream, version, &stack, clip);
    read = clip;
  } else if (status == QBIOStatus::kNormal && tag == QB_TAG_PLAYER) {
    QBControl* control = nullptr;
    status = QBControl::readByTag(tag, stream, version, &stack, control);
    read = control;
  }
  const uint64_t position = os_tell(stream);
  const uint64_t length = os_file_size(stream);
  os_close_file(stream);
  std::unique_ptr<QBObject> object(read);
  fuzz_check(status == QBIOStatus::kNormal || object == nullptr, "a failed read left an object");
  fuzz_check(position <= length, "the reader went past the data");
  if (object == nullptr) return 0;
  read_properties(*object);
  if (auto* clip = dynamic_cast<QBClip*>(object.get())) {
    std::unique_ptr<QBClip> copy(clip->duplicate());
    if (copy != nullptr) read_properties(*copy);
  }
  return 0;
}
