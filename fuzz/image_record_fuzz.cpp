// The image record, from its tag on; the first byte chooses the file version (bits
// 0-1: "1.4", "2.0", "2.2", "2.4"). An image that reads is written again, decodes its
// stored form and answers its pixel properties.
#include <memory>

#include "core/values/execpoint.h"
#include "control_record.h"
#include "fuzz_support.h"
#include "media/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  static const char* const versions[] = {"1.4", "2.0", "2.2", "2.4"};
  std::unique_ptr<QBControl> control = fuzz_read_control(data, size, versions, nullptr);
  if (control == nullptr || control->getType() != QB_TYPE_IMAGE) return 0;
  QBImage& image = static_cast<QBImage&>(*control);
  // Each pixel property decodes the whole stored form: a picture of millions of pixels
  // takes the same paths as a small one, only too slowly for the fuzzer's time limit.
  // A turned picture needs up to (width + height) squared pixels, and the shown one
  // the rectangle's: those are capped the same way.
  const uint64_t area = uint64_t{image.getPixelWidth()} * image.getPixelHeight();
  const uint64_t side = uint64_t{image.getPixelWidth()} + image.getPixelHeight();
  const uint64_t shown = uint64_t{image.getRect().width} * image.getRect().height;
  if (area > (uint64_t{1} << 20) || side * side > (uint64_t{1} << 22) || shown > (uint64_t{1} << 22)) return 0;
  for (uint16_t property : {uint16_t{410}, uint16_t{411}, uint16_t{409}, uint16_t{461}, uint16_t{452}, uint16_t{414},
                            uint16_t{131}, uint16_t{283}}) {
    QBExecPoint ep;
    image.getProperty(0, property, ep, QBString(), false);
  }
  std::unique_ptr<QBControl> copy(image.clone(false, 0));
  return 0;
}
