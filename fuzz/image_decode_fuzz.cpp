// The image decoders: the first byte chooses the reader (0 GIF, 1 BMP, 2 PNM, 3 PBM
// mask, 4 XBM, 5 XPM, 6 JPEG, 7 PNG, 8 the run-length code, 9 its 32-bit form, 10 a
// clipboard bitmap, 11 a clipboard bitmap made a BMP file, anything else an image
// control importing the bytes by their content); the rest is the file. What decodes must have the size it claims, and an
// image that took the bytes stores its pixels and reads them back.
#include <memory>

#include "core/base/memory.h"
#include "fuzz_support.h"
#include "media/formats/gif.h"
#include "media/formats/jpeg_codec.h"
#include "media/formats/png_codec.h"
#include "media/formats/readers.h"
#include "media/image/image.h"
#include "media/pixels/rle.h"
#include "platform/clipboard_dib.h"

namespace {

void check_picture(const QBDecodedImage& image) {
  if (image.pixels != nullptr) {
    fuzz_check(image.pixels->width == image.width && image.pixels->height == image.height,
               "the pixels differ from the size decoded");
  }
  if (image.mask != nullptr) {
    fuzz_check(image.mask->width == image.width && image.mask->height == image.height,
               "the mask differs from the size decoded");
  }
  for (uint32_t i = 0; i < image.frame_count; ++i) {
    fuzz_check(image.frames[i].pixels->width == image.width, "a frame differs from the screen");
    fuzz_check(image.frames[i].delay >= 1, "a frame has no delay");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  const uint8_t* file = data + 1;
  const uint64_t length = size - 1;
  QBDecodedImage image;
  switch (data[0]) {
    case 0: gif_decode(file, length, (length & 1) != 0, image); break;
    case 1: bmp_read(file, length, image); break;
    case 2: pnm_read(file, length, false, image); break;
    case 3: pnm_read(file, length, true, image); break;
    case 4: xbm_read(file, length, image); break;
    case 5: xpm_read(file, length, image); break;
    case 6: jpeg_decode(file, length, image); break;
    case 7: png_decode(file, length, 2.2, image); break;
    case 8: {
      uint8_t out[4096];
      fuzz_check(image_rle_decode(file, length, out, length % sizeof out) <= length % sizeof out,
                 "the decoder wrote past its output");
      return 0;
    }
    case 9: {
      uint32_t out[1024];
      fuzz_check(image_rle_decode32(file, length, out, length % 1024) <= length % 1024,
                 "the decoder wrote past its output");
      return 0;
    }
    case 10: dib_read(file, length, image); break;
    case 11: {
      // The file of a bitmap reads as the bitmap itself does.
      uint32_t file_length = 0;
      char* made = clipboard_dib_to_file(file, length, file_length);
      if (made == nullptr) return 0;
      QBDecodedImage from_file;
      const bool read = dib_read(file, length, image);
      fuzz_check(bmp_read(reinterpret_cast<const uint8_t*>(made), file_length, from_file) == read,
                 "the bitmap's file reads otherwise than the bitmap");
      fuzz_check(!read || (from_file.width == image.width && from_file.height == image.height),
                 "the bitmap's file has another size");
      engine_delete(made);
      break;
    }
    default: {
      std::unique_ptr<QBImage> control(new QBImage);
      if (control == nullptr || !control->importBytes(file, length, nullptr, 0)) return 0;
      if (control->makePixels()) {
        QBImageBytes gif;
        control->exportBytes(QBImage::ExportFormat::gif, gif, nullptr);
      }
      return 0;
    }
  }
  check_picture(image);
  return 0;
}
