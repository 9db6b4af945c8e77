/*
 * Packs pictures into run-length coded blocks and unpacks them again. Truecolor becomes one block
 * of 32-bit words, a small colour table becomes a one-bit plane per colour, and a larger table
 * becomes one block of packed indexes; an optional mask is coded as a further bit plane.
 * image_store_own picks the layout from the colour count, and image_decode_own must arrive at the
 * same one from the flags, the count and the number of blocks. Between them sits QBImageStore,
 * which owns its blocks and mask and frees them when cleared.
 */
#include "media/image/image_store.h"

#include <cstring>

#include "media/pixels/rle.h"

namespace {

// Colour components are cut to their high byte, so 0xFFFF becomes 0xFF. An index past the table
// gives 0 instead of reading beyond its end.
uint32_t color_rgb(const QBColor* colors, uint16_t count, uint32_t index) {
  if (index >= count) return 0;
  return image_rgb(colors[index].red >> 8, colors[index].green >> 8, colors[index].blue >> 8);
}

// The unit of one stored index for n colours: 4, 8 or 16 bits.
uint32_t index_bits(uint16_t count, bool wide) {
  // The wide flag matters only at exactly 16 and 256 colours: 16 take 4 bits, or 8 when wide,
  // while 17 take 8 either way.
  if (count <= 16 && !(count == 16 && wide)) return 4;
  if (count <= 256 && !(count == 256 && wide)) return 8;
  return 16;
}

// Having no mask is a success that leaves out.mask null.
bool decode_mask(const QBImageStore& store, uint32_t width, uint32_t height, QBDecodedPixels& out) {
  if (store.mask == nullptr || store.mask_size == 0) return true;
  out.mask = image_make_buffer(1, width, height, 0);
  if (out.mask == nullptr) return false;
  image_rle_decode(store.mask, store.mask_size, out.mask->data, imagebuffer_plane_size(*out.mask));
  return true;
}

}  // namespace

QBImageForm image_form(uint32_t flags) {
  // The form bits are compared as a group, so a combination not listed here counts as pict.
  switch (flags & QB_IMAGE_FORM_BITS) {
    case QB_IMAGE_GIF: return QBImageForm::gif;
    case QB_IMAGE_JPEG: return QBImageForm::jpeg;
    case QB_IMAGE_PNG: return QBImageForm::png;
    case 0: return QBImageForm::own;
    default: return QBImageForm::pict;
  }
}

// Slots are nulled as they are freed, which leaves the store empty and ready for reuse.
void QBImageStore::clear() {
  for (uint16_t i = 0; i < count; ++i) {
    engine_delete(blocks[i]);
    blocks[i] = nullptr;
    sizes[i] = 0;
  }
  count = 0;
  clearMask();
}

void QBImageStore::clearMask() {
  engine_delete(mask);
  mask = nullptr;
  mask_size = 0;
}

// Takes over the buffer without copying. The length is read before release() gives the buffer up,
// and on false the bytes remain with the caller.
bool QBImageStore::takeBlock(QBImageBytes& bytes) {
  if (count >= QB_MAX_PLANES || bytes.failed() || bytes.length() > UINT32_MAX) return false;
  sizes[count] = static_cast<uint32_t>(bytes.length());
  blocks[count] = bytes.release();
  ++count;
  return true;
}

bool QBImageStore::takeMask(QBImageBytes& bytes) {
  if (bytes.failed() || bytes.length() > UINT32_MAX) return false;
  // The old mask is dropped only after the checks, so a refused mask leaves it in place.
  clearMask();
  mask_size = static_cast<uint32_t>(bytes.length());
  mask = bytes.release();
  return true;
}

bool QBImageStore::copyBlock(const uint8_t* bytes, uint64_t length) {
  QBImageBytes copy;
  return copy.append(bytes, length) && takeBlock(copy);
}

// Makes a deep copy. It clears this store first, so the source must be a different store; after a
// failure this one may hold only some of the blocks.
bool QBImageStore::copyFrom(const QBImageStore& source) {
  clear();
  for (uint16_t i = 0; i < source.count; ++i) {
    if (!copyBlock(source.blocks[i], source.sizes[i])) return false;
  }
  if (source.mask != nullptr) {
    QBImageBytes copy;
    if (!copy.append(source.mask, source.mask_size) || !takeMask(copy)) return false;
  }
  return true;
}

// Counts the blocks but not the mask, in 64 bits because the sum of several 32-bit sizes may not
// fit in 32.
uint64_t QBImageStore::totalSize() const {
  uint64_t total = 0;
  for (uint16_t i = 0; i < count; ++i) total += sizes[i];
  return total;
}

bool image_store_own(const QBImageBuffer& index, const QBColorTable* table, bool truecolor,
                     const QBImageBuffer* mask, QBImageStore& store) {
  store.clear();
  const uint32_t width = index.width;
  const uint32_t height = index.height;
  const uint16_t n = truecolor || table == nullptr ? 0 : table->count;
  // Without colours there is nothing to code, so the store stays empty and the call succeeds.
  if (!truecolor && n == 0) return true;
  if (truecolor) {
    // 32-bit rows hold no padding: every row is coded as one sequence.
    QBImageBytes out;
    if (height != 0 && !image_rle_encode32(image_row32(index, 0), uint64_t{width} * height, out)) return false;
    if (!store.takeBlock(out)) return false;
  } else if (n <= QB_MAX_PLANES) {
    QBImageBufferPtr plane = image_make_buffer(1, width, height, 0);
    if (plane == nullptr) return false;
    for (uint16_t k = 0; k < n; ++k) {
      // One buffer serves every colour. The loop below only sets bits, so those of the previous
      // colour must be wiped first.
      memset(plane->data, 0, static_cast<size_t>(imagebuffer_plane_size(*plane)));
      for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* row = image_row32(index, y);
        for (uint32_t x = 0; x < width; ++x) {
          // A pixel the mask hides is set in no plane and therefore decodes as black.
          if (row[x] == k && image_opaque(mask, x, y)) image_set_bit(*plane, x, y, true);
        }
      }
      QBImageBytes out;
      if (!image_rle_encode(plane->data, imagebuffer_plane_size(*plane), out) || !store.takeBlock(out)) return false;
    }
  } else {
    const uint32_t bits = index_bits(n, false);
    // Two indexes share a byte and an odd width rounds up, so a row of 5 pixels takes 3 bytes.
    const uint64_t row_bytes = bits == 4 ? (uint64_t{width} + 1) / 2 : width;
    const uint64_t size = row_bytes * height;
    uint8_t* packed = size != 0 ? engine_alloc_array<uint8_t>(size) : nullptr;
    if (packed == nullptr && size != 0) return false;
    for (uint32_t y = 0; y < height; ++y) {
      const uint32_t* row = image_row32(index, y);
      uint8_t* out = packed + y * row_bytes;
      if (bits == 4) {
        for (uint32_t x = 0; x < width; x += 2) {
          const uint32_t second = x + 1 < width ? row[x + 1] & 0xF : 0;
          // The left pixel goes in the low half: indexes 3 and 10 give 0xA3. In an odd row the
          // last high half is 0.
          out[x / 2] = static_cast<uint8_t>((row[x] & 0xF) | (second << 4));
        }
      } else {
        for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(row[x]);
      }
    }
    QBImageBytes out;
    const bool coded = image_rle_encode(packed, size, out);
    // Freed before the result is tested, so success and failure both release it.
    engine_delete(packed);
    if (!coded || !store.takeBlock(out)) return false;
  }
  if (mask != nullptr) {
    QBImageBytes out;
    if (!image_rle_encode(mask->data, imagebuffer_plane_size(*mask), out) || !store.takeMask(out)) return false;
  }
  return true;
}

// Truecolor is tested first. More than one block, or a colour count within the plane limit, then
// means planes; what remains is a single block of indexes. The pixels reach out only at the very
// end, so after a false result out.pixels is null.
bool image_decode_own(const QBImageStore& store, const QBColor* colors, uint16_t count, uint32_t flags,
                      uint32_t width, uint32_t height, QBDecodedPixels& out) {
  out.pixels.reset();
  out.mask.reset();
  // No pixels to decode into: an image of no area keeps none, as one with no stored planes.
  if (store.count == 0 || width == 0 || height == 0) return true;
  if (!image_size_allowed(width, height)) return false;
  QBImageBufferPtr pixels = image_make_buffer(32, width, height, 0);
  if (pixels == nullptr) return false;
  const uint64_t area = uint64_t{width} * height;
  if ((flags & QB_IMAGE_TRUECOLOR) != 0) {
    uint32_t* words = image_row32(*pixels, 0);
    image_rle_decode32(store.blocks[0], store.sizes[0], words, area);
    // Keeps only the low 24 bits of each word, so 0xFF123456 becomes 0x123456.
    for (uint64_t i = 0; i < area; ++i) words[i] &= 0xFFFFFF;
  } else if (store.count > 1 || (count >= 1 && count <= QB_MAX_PLANES)) {
    // One plane per colour, painted in its colour over black.
    QBImageBufferPtr plane = image_make_buffer(1, width, height, 0);
    if (plane == nullptr) return false;
    // Runs over the planes actually stored, so a colour without one paints nothing. Where planes
    // overlap, the later one wins.
    for (uint16_t k = 0; k < store.count; ++k) {
      memset(plane->data, 0, static_cast<size_t>(imagebuffer_plane_size(*plane)));
      image_rle_decode(store.blocks[k], store.sizes[k], plane->data, imagebuffer_plane_size(*plane));
      const uint32_t rgb = color_rgb(colors, count, k);
      for (uint32_t y = 0; y < height; ++y) {
        uint32_t* row = image_row32(*pixels, y);
        for (uint32_t x = 0; x < width; ++x) {
          if (image_bit(*plane, x, y)) row[x] = rgb;
        }
      }
    }
  } else {
    const uint32_t bits = index_bits(count, (flags & QB_IMAGE_WIDE_INDEX) != 0);
    // A row of 5 pixels takes 3 bytes at 4 bits, 5 at 8 bits and 10 at 16 bits.
    const uint64_t row_bytes = bits == 4 ? (uint64_t{width} + 1) / 2 : uint64_t{width} * (bits / 8);
    const uint64_t size = row_bytes * height;
    uint8_t* packed = engine_alloc_array<uint8_t>(size);
    if (packed == nullptr) return false;
    // Cleared first so that a block that decodes short leaves index 0 in the rest, not stray
    // memory.
    memset(packed, 0, static_cast<size_t>(size));
    image_rle_decode(store.blocks[0], store.sizes[0], packed, size);
    for (uint32_t y = 0; y < height; ++y) {
      const uint8_t* in = packed + y * row_bytes;
      uint32_t* row = image_row32(*pixels, y);
      for (uint32_t x = 0; x < width; ++x) {
        uint32_t index;
        if (bits == 4) {
          index = (x & 1) == 0 ? in[x / 2] & 0xF : in[x / 2] >> 4;
        } else if (bits == 8) {
          index = in[x];
        } else {
          // The high byte comes first: bytes 1 and 2 give index 258.
          index = (uint32_t{in[2 * x]} << 8) | in[2 * x + 1];
        }
        row[x] = color_rgb(colors, count, index);
      }
    }
    engine_delete(packed);
  }
  if (!decode_mask(store, width, height, out)) return false;
  out.pixels = std::move(pixels);
  return true;
}
