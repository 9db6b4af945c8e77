// The sound file readers (".snd", AIFF, WAVE, raw): what reads holds the size it
// claims within the fields' ranges, and turning it into device order keeps inside
// its samples.
#include "fuzz_support.h"
#include "media/audio/sound_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  QBSoundData sound;
  if (!sound_read_file(data, size, sound)) return 0;
  fuzz_check(sound.size <= size, "more samples than the file holds");
  fuzz_check((sound.size == 0) == (sound.data == nullptr), "samples without a size");
  fuzz_check(sound.channels >= 1 && sound.channels <= 2, "channels out of range");
  fuzz_check(sound.width >= 1 && sound.width <= kSoundMaxWidth, "width out of range");
  fuzz_check(sound.rate != 0, "no rate");
  QBSoundData device;
  bool converted = false;
  if (!sound_to_device(sound, device, converted)) return 0;
  const QBSoundData& played = converted ? device : sound;
  fuzz_check(played.format == QBSoundFormat::Device && played.width <= 2, "not in device order");
  fuzz_check(played.size <= sound.size, "conversion grew the samples");
  return 0;
}
