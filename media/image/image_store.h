// The stored form of an image in the engine's own run-length layouts, chosen by the
// colour count: one 1-bit plane per colour for 1 to 8 colours, 4-bit pairs for 9 to
// 16, bytes for 17 to 256, big-endian 16-bit indexes past that (read only), 32-bit
// pixels without a table. The mask is a run-length coded 1-bit plane.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "media/pixels/image_bytes.h"
#include "media/pixels/colortable.h"
#include "media/pixels/image_pixels.h"

// Image flags of the stored form (the object flags word of an image).
enum QBImageFlag : uint32_t {
  QB_IMAGE_DONT_DITHER = 0x4000,
  QB_IMAGE_TRUECOLOR = 0x8000,     // the own form holds 32-bit pixels
  QB_IMAGE_FROM_FILE = 0x10000,    // the pixels come from the file name
  QB_IMAGE_GIF = 0x20000,
  QB_IMAGE_JPEG = 0x40000,
  QB_IMAGE_PNG = 0x60000,
  QB_IMAGE_WIDE_INDEX = 0x80000,   // version 1.4 files: indexes one unit wider
  QB_IMAGE_REPEAT_STORED = 0x100000,
  QB_IMAGE_PALINDROME = 0x200000,
  QB_IMAGE_PICT = 0x400000,
  QB_IMAGE_SIZE_STORED = 0x800000,
  QB_IMAGE_ALWAYS_BUFFER = 0x1000000,
  QB_IMAGE_CONSTANT_MASK = 0x2000000,
  QB_IMAGE_ANGLE_STORED = 0x4000000,
  QB_IMAGE_PIXEL_BYTES = 0x7,      // 4 once pixels have been stored
};
inline constexpr uint32_t QB_IMAGE_FORM_BITS = 0x460000;
inline constexpr uint32_t QB_IMAGE_STORED_BITS = 0x468000;

enum class QBImageForm : uint8_t { own, gif, jpeg, png, pict };
QBImageForm image_form(uint32_t flags);

inline constexpr uint16_t QB_MAX_PLANES = 8;

// The blocks of a stored image and its mask data, owned.
struct QBImageStore {
  QBImageStore() = default;
  QBImageStore(const QBImageStore&) = delete;
  QBImageStore& operator=(const QBImageStore&) = delete;
  ~QBImageStore() { clear(); }

  uint8_t* blocks[QB_MAX_PLANES] = {};  // owned
  uint32_t sizes[QB_MAX_PLANES] = {};
  uint16_t count = 0;
  uint8_t* mask = nullptr;  // owned
  uint32_t mask_size = 0;

  void clear();
  void clearMask();
  // Takes the bytes as block `count` (or as the mask); false when they are too many
  // for a 32-bit size. An empty output stores an empty block.
  bool takeBlock(QBImageBytes& bytes);
  bool takeMask(QBImageBytes& bytes);
  // Copies a block of bytes as the next block; false when memory ran out.
  bool copyBlock(const uint8_t* bytes, uint64_t length);
  bool copyFrom(const QBImageStore& source);
  uint64_t totalSize() const;
};

// Stores the pixels in the own form: `index` holds colour indexes of `table` (count 1
// to 256), or, with `truecolor`, 0x00RRGGBB words. A table of no colours stores no
// blocks. The mask, when given, becomes the mask data. False when memory ran out.
bool image_store_own(const QBImageBuffer& index, const QBColorTable* table, bool truecolor,
                     const QBImageBuffer* mask, QBImageStore& store);

// Decodes the own form of `width` x `height` pixels with `colors` (the colour count n
// of the image, `colors` holding n entries) into a 32-bit buffer and, with mask data,
// a 1-bit mask. `flags` gives 0x8000 and 0x80000. Null pixels when the form holds
// none (no blocks) or memory ran out (`failed` set then).
struct QBDecodedPixels {
  QBImageBufferPtr pixels;
  QBImageBufferPtr mask;
};
bool image_decode_own(const QBImageStore& store, const QBColor* colors, uint16_t count, uint32_t flags,
                      uint32_t width, uint32_t height, QBDecodedPixels& out);
