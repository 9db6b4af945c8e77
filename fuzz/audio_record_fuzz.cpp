// The audio clip record (tag 20): the first byte chooses the file version ("1.3",
// "2.0", "2.4", "2.4" by bits 0-1); the rest is the record with its tag. What reads
// answers its properties, copies, and turns its samples into device order as a play
// would (a record may hold any format, width, channel count or rate).
#include <memory>

#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"
#include "media/audio/audioclip.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  static const char* const versions[] = {"1.3", "2.0", "2.4", "2.4"};
  QBStack stack;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data) + 1, static_cast<uint32_t>(size - 1));
  QBClip* read = nullptr;
  uint8_t tag = 0;
  QBIOStatus status = io_read_u8(tag, stream);
  if (status == QBIOStatus::kNormal && tag == QB_TAG_AUDIO_CLIP) {
    status = QBClip::readByTag(tag, stream, versions[data[0] & 3], &stack, read);
  }
  const uint64_t position = os_tell(stream);
  const uint64_t length = os_file_size(stream);
  os_close_file(stream);
  std::unique_ptr<QBClip> clip(read);
  fuzz_check(status == QBIOStatus::kNormal || clip == nullptr, "a failed read left a clip");
  fuzz_check(position <= length, "the reader went past the data");
  if (clip == nullptr) return 0;
  auto* audio = static_cast<QBAudioClip*>(clip.get());
  fuzz_check(audio->stored().size <= length, "more samples than the record holds");
  for (uint16_t property : {uint16_t{35}, uint16_t{36}, uint16_t{283}}) {
    QBExecPoint ep;
    audio->getProperty(0, property, ep, QBString(), false);
  }
  std::unique_ptr<QBClip> copy(clip->duplicate());
  auto* played = static_cast<QBAudioClip*>(copy != nullptr ? copy.get() : clip.get());
  const uint32_t stored = played->stored().size;
  if (played->convertForPlaying()) {
    fuzz_check(played->current().format == QBSoundFormat::Device && played->current().width <= 2,
               "not in device order");
    fuzz_check(played->stored().size == stored, "the clip as stored changed");
  }
  return 0;
}
