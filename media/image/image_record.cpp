// The image record: tag 14, the control record (a filename, GIF or PNG image stores no
// colours; a blend level other than 50 rides in the ink byte), then the file name or
// the blocks and mask data with the pixel size, the hot spot, the angle and the
// property sets.
#include <cstring>

#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "media/image/image.h"

namespace {

// The high bit marks an ink byte whose low seven bits hold a blend level: save() stores level 30
// as 0x9E, and load() turns that back into the blend ink and 30.
constexpr uint8_t kInkBlendBit = 0x80;
// save() drops these bits from the flags it writes for an image kept by filename; the flags in
// memory get them back once the control record is out.
constexpr uint32_t kFileFormBits = QB_IMAGE_TRUECOLOR | QB_IMAGE_GIF | QB_IMAGE_JPEG | QB_IMAGE_WIDE_INDEX | QB_IMAGE_PICT;
constexpr size_t kShortStringLimit = 65534;

// Reads a 32-bit size and that many bytes, then hands the buffer to the store as its mask or its
// next block. A mask of size zero leaves the store's mask alone. A plane of size zero still takes
// a slot, with a null pointer, so that plane numbers keep matching colour numbers.
QBIOStatus read_block(QBStream* stream, QBImageStore& store, bool mask) {
  uint32_t size = 0;
  QBIOStatus status = io_read_u32(size, stream);
  if (status != QBIOStatus::kNormal || (mask && size == 0)) return status;
  // The size comes from the file, so it is checked against the stream before any memory is
  // allocated for it.
  if (!io_stream_holds(stream, size)) return QBIOStatus::kError;
  uint8_t* block = size != 0 ? engine_alloc_array<uint8_t>(size) : nullptr;
  if (size != 0 && block == nullptr) return QBIOStatus::kError;
  uint32_t count = size;
  status = size != 0 ? io_read(block, 1, count, stream) : QBIOStatus::kNormal;
  // A short read counts as an error even when the call reports success. The store does not own the
  // block yet, so it has to be freed here.
  if (status != QBIOStatus::kNormal || count != size) {
    engine_delete(block);
    return status != QBIOStatus::kNormal ? status : QBIOStatus::kError;
  }
  if (mask) {
    store.clearMask();
    store.mask = block;
    store.mask_size = size;
    return QBIOStatus::kNormal;
  }
  // With no slot left the block never reaches the store, so this path frees it too.
  if (store.count >= QB_MAX_PLANES) {
    engine_delete(block);
    return QBIOStatus::kError;
  }
  store.blocks[store.count] = block;
  store.sizes[store.count] = size;
  ++store.count;
  return QBIOStatus::kNormal;
}

// An empty block is written as its size alone, which read_block takes back as no mask or as an
// empty plane.
QBIOStatus write_block(const uint8_t* bytes, uint32_t size, QBStream* stream) {
  QBIOStatus status = io_write_u32(size, stream);
  if (status == QBIOStatus::kNormal && size != 0) status = io_write(bytes, 1, size, stream);
  return status;
}

}  // namespace

// Sets control only on success. On failure the unique_ptr destroys the half-read image and control
// keeps the value it had.
QBIOStatus QBImage::readImageRecord(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  std::unique_ptr<QBImage> image(new QBImage);
  if (image == nullptr) return QBIOStatus::kError;
  image->setOwner(owner);
  const QBIOStatus status = image->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  control = image.release();
  return QBIOStatus::kNormal;
}

// Reads the fields in the order save() writes them. The flags and the colour count from the
// control record decide which optional fields follow, so a change to either function needs the
// same change in the other.
QBIOStatus QBImage::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version, ColorForm::table);
  if (status != QBIOStatus::kNormal) return status;
  if ((ink_ & kInkBlendBit) != 0) {
    blend_level_ = ink_ & 0x7F;
    // Seven bits can hold up to 127, so an ink byte of 0xFF gives 127 and is cut to 100.
    if (blend_level_ > 100) blend_level_ = 100;
    ink_ = QB_INK_BLEND;
  }
  // The control's rectangle supplies the pixel size unless the record carries its own, which
  // replaces it below.
  pixel_width_ = rect_.width;
  pixel_height_ = rect_.height;
  if ((flags_ & QB_IMAGE_FROM_FILE) != 0) {
    status = io_read_string(filename_, stream, 2);
    if (status != QBIOStatus::kNormal) return status;
  } else if (color_count_ != 0 || (flags_ & QB_IMAGE_STORED_BITS) != 0) {
    // One block holds the whole picture here; otherwise there is one block per colour, in table
    // order.
    if ((flags_ & QB_IMAGE_STORED_BITS) != 0 || color_count_ > QB_MAX_PLANES) {
      if ((flags_ & QB_IMAGE_REPEAT_STORED) != 0) {
        status = io_read_i16(repeat_count_, stream);
        if (status != QBIOStatus::kNormal) return status;
        repeat_set_ = true;
      }
      status = read_block(stream, store_, false);
      if (status != QBIOStatus::kNormal) return status;
    } else {
      // A plane that fails to read fails the record; the planes after it stay empty.
      for (uint16_t i = 0; i < color_count_; ++i) {
        status = read_block(stream, store_, false);
        if (status != QBIOStatus::kNormal) return status;
      }
    }
    // The mask's size is present even when there is no mask, so it must be read in either layout
    // to stay in step with the stream.
    status = read_block(stream, store_, true);
    if (status != QBIOStatus::kNormal) return status;
    if ((flags_ & QB_IMAGE_SIZE_STORED) != 0) {
      status = io_read_u16(pixel_width_, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(pixel_height_, stream);
      if (status != QBIOStatus::kNormal) return status;
    }
  }
  status = io_read_i16(xhot_, stream);
  if (status == QBIOStatus::kNormal) status = io_read_i16(yhot_, stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_IMAGE_ANGLE_STORED) != 0) status = io_read_u16(angle_, stream);
  if (status != QBIOStatus::kNormal) return status;
  // Only the first three characters count, so "1.4.2" matches too. The flag set here makes
  // image_decode_own read 8-bit indexes instead of 4-bit ones for 16 colours, and 16-bit instead
  // of 8-bit ones for 256.
  if (version != nullptr && strncmp(version, "1.4", 3) == 0 && store_.count == 1 && image_form(flags_) == QBImageForm::own &&
      (flags_ & QB_IMAGE_TRUECOLOR) == 0 && (color_count_ == 16 || color_count_ == 256)) {
    // Those files stored such tables' indexes one unit wider when no colour was black.
    bool black = false;
    for (uint16_t i = 0; i < color_count_; ++i)
      black |= colors_[i].red == 0 && colors_[i].green == 0 && colors_[i].blue == 0;
    if (!black) flags_ |= QB_IMAGE_WIDE_INDEX;
  }
  return readPropertySets(stream);
}

QBIOStatus QBImage::save(QBStream* stream) {
  // Runs before the form, sizes, colour count and blocks are looked at, since everything below
  // writes what the members hold at that point.
  if ((state_ & QB_ISTATE_EDITED) != 0) storePixels();
  const bool from_file = (flags_ & QB_IMAGE_FROM_FILE) != 0;
  // An overlong name is refused before the first byte is written, so this failure leaves no
  // partial record in the stream.
  if (from_file && filename_ != nullptr && strlen(filename_.get()) > kShortStringLimit) return QBIOStatus::kError;
  const QBImageForm form = image_form(flags_);
  // Set before the flags are copied below, so the bit outlasts the restore and the later test for
  // writing the size sees it.
  if (!from_file && form == QBImageForm::own && (rect_.width != pixel_width_ || rect_.height != pixel_height_)) {
    flags_ |= QB_IMAGE_SIZE_STORED;
  }
  // What the control record stores differently for an image, put back afterwards.
  const uint16_t count = color_count_;
  const uint8_t ink = ink_;
  const uint32_t flags = flags_;
  if (from_file || form == QBImageForm::gif || form == QBImageForm::png) {
    color_count_ = 0;
    presence_mask_ &= 0xFF00;
  }
  if (ink_ == QB_INK_BLEND && blend_level_ != QB_DEFAULT_BLEND_LEVEL) {
    ink_ = static_cast<uint8_t>(kInkBlendBit | blend_level_);
  }
  if (from_file) flags_ &= ~kFileFormBits;
  QBIOStatus status = io_write_u8(QB_TAG_IMAGE, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  // The values go back before the status is tested, so a failed write also leaves them restored.
  // The branches below then work from the real colour count and flags, not from the stored ones.
  color_count_ = count;
  ink_ = ink;
  flags_ = flags;
  if (status != QBIOStatus::kNormal) return status;
  if (from_file) {
    status = io_write_string(filename_.get(), stream, 2);
  } else if (color_count_ != 0 || (flags_ & QB_IMAGE_STORED_BITS) != 0) {
    if ((flags_ & QB_IMAGE_STORED_BITS) != 0 || color_count_ > QB_MAX_PLANES) {
      if ((flags_ & QB_IMAGE_REPEAT_STORED) != 0) status = io_write_i16(repeat_count_, stream);
      if (status == QBIOStatus::kNormal) {
        // A zero size stands in for a missing block, because load() expects one here.
        status = store_.count != 0 ? write_block(store_.blocks[0], store_.sizes[0], stream) : io_write_u32(0, stream);
      }
    } else {
      // Writes one entry per colour whatever the store holds: four colours with two planes give
      // two blocks and two zero sizes, and load() reads four.
      for (uint16_t i = 0; status == QBIOStatus::kNormal && i < color_count_; ++i) {
        status = i < store_.count ? write_block(store_.blocks[i], store_.sizes[i], stream) : io_write_u32(0, stream);
      }
    }
    if (status == QBIOStatus::kNormal) status = write_block(store_.mask, store_.mask_size, stream);
    if (status == QBIOStatus::kNormal && (flags_ & QB_IMAGE_SIZE_STORED) != 0) {
      status = io_write_u16(pixel_width_, stream);
      if (status == QBIOStatus::kNormal) status = io_write_u16(pixel_height_, stream);
    }
  }
  // Each write runs only if the one before it succeeded, so the first error is the one returned.
  if (status == QBIOStatus::kNormal) status = io_write_i16(xhot_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_i16(yhot_, stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_IMAGE_ANGLE_STORED) != 0) status = io_write_u16(angle_, stream);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  return status;
}
