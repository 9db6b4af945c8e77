/*
 * Turns GIF bytes into full-screen frames of 32-bit pixels, and one picture back into a GIF.
 * gif_decode walks the blocks: a control block leaves its settings in GifDecode, and readImage
 * takes them up for the next image, has GifReader unpack the LZW data into one shared index buffer
 * and composes the frame over what earlier ones left. One GifReader serves the whole file, so each
 * step must leave it where the next block starts. On the way out gif_encode first settles the
 * palette, the indexes and the transparent index, then GifWriter packs the indexes into codes.
 */
#include "media/formats/gif.h"

#include <bit>
#include <cstring>
#include <memory>

#include "core/graphics/color.h"
#include "media/pixels/dither.h"

namespace {

// Four entries more than 12-bit codes can name (0 to 4095), so a code from the stream indexes the
// tables without a range check.
constexpr uint32_t kTableSize = 4100;
constexpr uint32_t kMaxCodeWidth = 12;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kExtension = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kGraphicControl = 0xF9;
constexpr uint8_t kDisposeBackground = 2;
constexpr uint8_t kDisposePrevious = 3;

// The bits read ahead of the codes, lowest first.
struct GifBits {
  uint64_t bits;
  // At most 63: fill adds whole bytes and stops short of 64, which keeps its shifts below the
  // width of `bits`.
  uint32_t count;
};

// The part of a table entry that spelling its string walks, kept small so that the
// walk stays in the nearest cache.
struct GifLink {
  int16_t prefix;  // the entry before, or -1
  uint8_t last;
  // Kept per entry so that a new entry finds its last character without a walk down the chain.
  uint8_t first;
};

// The reader of one decode: the input and the LZW state.
class GifReader {
 public:
  GifReader(const uint8_t* data, uint64_t length) : at_(data), end_(data + length) {}

  bool byte(uint8_t& value) {
    if (at_ >= end_) return false;
    value = *at_++;
    return true;
  }
  bool u16(uint16_t& value) {
    if (end_ - at_ < 2) return false;
    value = static_cast<uint16_t>(at_[0] | (at_[1] << 8));
    at_ += 2;
    return true;
  }
  bool skip(uint64_t count) {
    // Compared with the bytes left, because at_ + count could lie beyond the end of the input.
    if (static_cast<uint64_t>(end_ - at_) < count) return false;
    at_ += count;
    return true;
  }
  // Passes over sub-blocks up to the zero size.
  bool skipSubBlocks() {
    uint8_t size = 0;
    while (byte(size) && size != 0) {
      if (!skip(size)) return false;
    }
    // When the data ends after a sub-block, `size` still holds that block's size and the result is
    // false. With no byte at all it is true, and the caller's next read meets the end.
    return size == 0;
  }
  const uint8_t* at() const { return at_; }
  uint64_t left() const { return static_cast<uint64_t>(end_ - at_); }

  // Decodes one image's LZW data of minimum code size `s` into `out` (`count`
  // positions of rows `width` long). False when decoding must end.
  bool decodeImage(uint32_t s, uint8_t* out, uint32_t width, uint32_t height, bool interlaced);

 private:
  // The next code from the bits, the end code when the data ends. The bits and the
  // output position are the decoder's locals: the output's stores could reach any
  // member, which would then be read again at every code.
  int32_t readCode(GifBits& in) {
    if (in.count < code_width_) {
      in = fill(in);
      // A last code cut off by the end of the data counts as the end code, so the image finishes
      // normally with what it has.
      if (in.count < code_width_) return end_code_;
    }
    // The next code is the lowest bits: at width 3 the byte 0x8C gives 4 first, then 1.
    const int32_t code = static_cast<int32_t>(in.bits & ((1u << code_width_) - 1));
    in.bits >>= code_width_;
    in.count -= code_width_;
    return code;
  }
  // The bits brought up to a code's width, fewer when the data ended first.
  [[gnu::noinline]] GifBits fill(GifBits in);
  // The string of the code into the output at `position`; false when its chain
  // does not end.
  bool writeString(int32_t code, uint64_t& position) {
    // Only an image that is not interlaced has pass 0; interlaced passes count from 1 to 4. The
    // member position_ is brought up to date just around writeChain, so nothing else may rely on
    // it during decoding.
    if (pass_ == 0 && lengths_exact_) {
      position = writeRun(code, position);
      return true;
    }
    position_ = position;
    const bool ok = writeChain(code);
    position = position_;
    return ok;
  }
  // The string straight into the rows (not interlaced, exact lengths); the position
  // after it.
  [[gnu::always_inline]] inline uint64_t writeRun(int32_t code, uint64_t position);
  // The string through a stack, character by character, for any row order.
  [[gnu::noinline]] bool writeChain(int32_t code);
  void putChar(uint8_t value);
  void resetTable();

  const uint8_t* at_;
  const uint8_t* end_;
  GifLink table_[kTableSize];
  uint16_t lengths_[kTableSize];  // of the string each entry's chain spells
  bool defined_[kTableSize];
  uint8_t stack_[kTableSize];
  // Bytes of the current sub-block still to be taken at at_.
  uint32_t block_left_ = 0;
  // Set at the zero size or at the end of the input. It also tells decodeImage that no bytes read
  // ahead have to go back.
  bool data_ended_ = false;
  uint32_t root_bits_ = 0;
  int32_t clear_ = 0;
  int32_t end_code_ = 0;
  int32_t next_free_ = 0;
  uint32_t code_width_ = 0;
  int32_t max_code_ = 0;
  // Every entry's length is that of its chain: false from an undefined code that
  // starts the data (its entry may be defined later under its successors) until the
  // next clear.
  bool lengths_exact_ = true;
  bool full_ = false;  // no entry is left undefined
  // Output.
  uint8_t* out_ = nullptr;
  uint64_t position_ = 0;
  uint64_t pixel_count_ = 0;
  uint32_t row_width_ = 0;
  uint32_t rows_ = 0;
  uint32_t column_ = 0;
  uint32_t row_ = 0;
  uint32_t pass_ = 0;
};

// Runs at the start of each image as well as at a clear code, so a stream without a leading clear
// code decodes too. With root_bits_ 2, entries 0 to 3 spell themselves, 4 is the clear code, 5 the
// end code, 6 the first free entry, and codes start 3 bits wide with 7 as the largest.
void GifReader::resetTable() {
  const int32_t roots = 1 << root_bits_;
  for (uint32_t i = 0; i < kTableSize; ++i) {
    GifLink& entry = table_[i];
    const bool root = static_cast<int32_t>(i) < roots;
    defined_[i] = root;
    entry.last = root ? static_cast<uint8_t>(i) : 0;
    entry.first = entry.last;
    lengths_[i] = 1;
    entry.prefix = -1;
  }
  lengths_exact_ = true;
  full_ = false;
  clear_ = roots;
  end_code_ = roots + 1;
  next_free_ = roots + 2;
  code_width_ = root_bits_ + 1;
  max_code_ = (1 << code_width_) - 1;
}

GifBits GifReader::fill(GifBits in) {
  // As many bytes of the sub-block as the buffer holds at once; those no code
  // reaches yet go back at the end code (decodeImage).
  uint32_t take = (63 - in.count) >> 3;
  // Eight bytes are loaded although at most 7 are taken, so the sub-block and the input must both
  // still hold 8. With 5 bits in hand `take` is (63 - 5) >> 3 = 7, which makes 61 bits, and the
  // mask drops the eighth byte.
  if (block_left_ >= 8 && end_ - at_ >= 8) {
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      memcpy(&word, at_, sizeof word);
    } else {
      for (uint32_t i = 0; i < 8; ++i) word |= uint64_t{at_[i]} << (i << 3);
    }
    in.bits |= (word & ((uint64_t{1} << (take << 3)) - 1)) << in.count;
  } else {
    if (take > block_left_) take = block_left_;
    const size_t left = static_cast<size_t>(end_ - at_);
    if (take > left) take = static_cast<uint32_t>(left);
    // Too little to complete a code: nothing is taken here, and the loop below carries on across
    // the size byte.
    if (in.count + (take << 3) < code_width_) take = 0;
    for (uint32_t i = 0; i < take; ++i) in.bits |= uint64_t{at_[i]} << (in.count + (i << 3));
  }
  at_ += take;
  block_left_ -= take;
  in.count += take << 3;
  // At the end of a sub-block, byte by byte into the next.
  while (in.count < code_width_) {
    // A new sub-block gives only as many bytes as the code needs, so fewer than 8 bits remain
    // after that code. Whole bytes found in the buffer at the end code therefore belong to the
    // sub-block at_ is in, and decodeImage can step back over them without crossing a size byte.
    if (block_left_ == 0) {
      uint8_t size = 0;
      if (data_ended_ || !byte(size) || size == 0) {
        data_ended_ = true;
        return in;
      }
      block_left_ = size;
    }
    uint8_t value = 0;
    if (!byte(value)) {
      data_ended_ = true;
      return in;
    }
    --block_left_;
    in.bits |= uint64_t{value} << in.count;
    in.count += 8;
  }
  return in;
}

void GifReader::putChar(uint8_t value) {
  if (position_ >= pixel_count_) return;
  out_[position_] = value;
  if (pass_ == 0) {
    ++position_;
    return;
  }
  if (++column_ < row_width_) {
    ++position_;
    return;
  }
  // An interlaced row is done: the next one of this pass, or the first of the next.
  column_ = 0;
  static constexpr uint32_t kStep[5] = {0, 8, 8, 4, 2};
  static constexpr uint32_t kStart[5] = {0, 0, 4, 2, 1};
  row_ += kStep[pass_];
  // With 10 rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. It is a loop because a
  // low image can have passes without a row: with one row, passes 2 to 4 are all empty.
  while (row_ >= rows_ && pass_ < 4) {
    ++pass_;
    row_ = kStart[pass_];
  }
  // After the last pass the position goes to the end, where the test at the top drops whatever
  // else the stream spells.
  position_ = row_ >= rows_ ? pixel_count_ : uint64_t{row_} * row_width_;
}

// A chain leads from the last character to the first, so the string is filled in backwards from
// its known end. This needs lengths_ to match the chain: too great a length would follow prefix -1
// out of the table, hence the test in writeString.
uint64_t GifReader::writeRun(int32_t code, uint64_t position) {
  const uint64_t room = pixel_count_ - position;
  // Once the image is full, codes are still read up to the end code, so that the reader gets past
  // the image's data.
  if (room == 0) return position;
  uint64_t length = lengths_[code];
  int32_t c = code;
  // With 3 positions left and a string of 5, two links are passed over and the other three
  // characters fill the image's end.
  if (length > room) {
    // What falls past the last row is dropped: the end of the string, the start of
    // its chain.
    for (uint64_t drop = length - room; drop > 0; --drop) c = table_[c].prefix;
    length = room;
  }
  uint8_t* const start = out_ + position;
  for (uint8_t* at = start + length; at != start;) {
    *--at = table_[c].last;
    c = table_[c].prefix;
  }
  return position + length;
}

// Pushes the characters last to first and pops them in reading order. A chain longer than the
// table must be a loop: if, with root_bits_ 2, the first code is the undefined 7 and 7 follows
// again, entry 7 becomes its own prefix.
bool GifReader::writeChain(int32_t code) {
  uint32_t depth = 0;
  for (int32_t c = code; c >= 0; c = table_[c].prefix) {
    if (depth == kTableSize) return false;
    stack_[depth++] = table_[c].last;
  }
  while (depth > 0) putChar(stack_[--depth]);
  return true;
}

// The first code after a reset only writes its string; each later one also adds an entry, the
// previous string plus one character, while there is room. `out` must hold width * height bytes,
// and positions no code reaches keep their old content.
bool GifReader::decodeImage(uint32_t s, uint8_t* out, uint32_t width, uint32_t height, bool interlaced) {
  root_bits_ = s;
  out_ = out;
  position_ = 0;
  pixel_count_ = uint64_t{width} * height;
  row_width_ = width;
  rows_ = height;
  column_ = 0;
  row_ = 0;
  pass_ = interlaced ? 1 : 0;
  block_left_ = 0;
  data_ended_ = false;
  resetTable();
  GifBits in{0, 0};
  uint64_t position = 0;
  int32_t previous = -1;
  for (;;) {
    const int32_t code = readCode(in);
    if (code == end_code_) {
      // The whole bytes read ahead return to the sub-block: the blocks after the
      // image are read from where its last code ended.
      if (!data_ended_) {
        // The rest of a partly used byte is dropped: with 21 bits in hand, two bytes go back.
        const uint32_t ahead = in.count >> 3;
        at_ -= ahead;
        block_left_ += ahead;
      }
      return true;
    }
    if (code == clear_) {
      resetTable();
      previous = -1;
      continue;
    }
    if (previous < 0) {
      if (!defined_[code]) lengths_exact_ = false;
      if (!writeString(code, position)) return false;
      previous = code;
      continue;
    }
    int32_t defined_entry;
    if (defined_[code]) {
      if (!writeString(code, position)) return false;
      if (full_) {
        // A full table only redefines its last entry, which no code of 12 bits and
        // no prefix reaches: nothing to do.
        previous = code;
        continue;
      }
      // Entries from here on may be taken already, since an undefined code below fills the entry
      // it names, wherever that lies. The search passes over them.
      int32_t entry = next_free_;
      while (entry < static_cast<int32_t>(kTableSize) && defined_[entry]) ++entry;
      if (entry >= static_cast<int32_t>(kTableSize)) {
        full_ = true;
        entry = kTableSize - 1;
      }
      next_free_ = entry;
      GifLink& e = table_[entry];
      defined_[entry] = true;
      e.prefix = static_cast<int16_t>(previous);
      e.first = table_[previous].first;
      // The previous string 1 2 followed by the string 3 4 makes the entry 1 2 3.
      e.last = table_[code].first;
      lengths_[entry] = static_cast<uint16_t>(lengths_[previous] + 1);
      defined_entry = entry;
    } else {
      // The code names the very entry that is due now, so its string must be the previous one plus
      // that one's own first character: 1 2 gives 1 2 1. The entry has to be complete before
      // writeString walks it.
      GifLink& e = table_[code];
      defined_[code] = true;
      e.prefix = static_cast<int16_t>(previous);
      e.first = table_[previous].first;
      e.last = table_[previous].first;
      lengths_[code] = static_cast<uint16_t>(lengths_[previous] + 1);
      if (!writeString(code, position)) return false;
      defined_entry = code;
    }
    // Codes widen as soon as the largest one of the present width is defined, since the next code
    // may name the entry after it: 3-bit codes become 4-bit ones once entry 7 is made. At 12 bits
    // they stay.
    if (defined_entry == max_code_ && code_width_ < kMaxCodeWidth) {
      ++code_width_;
      max_code_ = (1 << code_width_) - 1;
    }
    previous = code;
  }
}

// The length is tested first, so that a table cut short leaves both the reader and `table` as they
// were, and the reads in the loop cannot fail.
bool read_colors(GifReader& reader, uint32_t count, QBColorTable& table) {
  if (reader.left() < uint64_t{count} * 3) return false;
  table.count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t rgb[3] = {0, 0, 0};
    reader.byte(rgb[0]);
    reader.byte(rgb[1]);
    reader.byte(rgb[2]);
    table.add(rgb[0], rgb[1], rgb[2]);
  }
  return true;
}

void default_colors(uint32_t count, QBColorTable& table) {
  table.count = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t r, g, b;
    color_default_palette(i, r, g, b);
    table.add(r, g, b);
  }
}

// Neither this nor clear_rect_pixels clips: readImage has checked the rectangle against the
// screen.
void clear_rect_bits(QBImageBuffer& mask, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  for (uint32_t y = top; y < top + height; ++y)
    for (uint32_t x = left; x < left + width; ++x) image_set_bit(mask, x, y, false);
}

void clear_rect_pixels(QBImageBuffer& pixels, uint32_t left, uint32_t top, uint32_t width, uint32_t height) {
  for (uint32_t y = top; y < top + height; ++y) {
    uint32_t* row = image_row32(pixels, y);
    for (uint32_t x = left; x < left + width; ++x) row[x] = 0;
  }
}

// What lasts from one image block to the next: the settings of the latest control block, the
// colour tables and two running canvases, `background` for colours and `work_mask` for opacity.
// Finished frames own separate buffers, so later drawing does not change them.
struct GifDecode {
  GifDecode(QBDecodedImage& decoded, bool constant) : image(decoded), constant_mask(constant) {}
  QBDecodedImage& image;
  bool constant_mask;
  uint32_t screen_width = 0;
  uint32_t screen_height = 0;
  QBColorTable global;
  QBColorTable* colors = nullptr;  // the table in use: the global or a local one
  QBColorTable local;
  // Cleared after each finished image, while the index, disposal and delay below stay until
  // another control block replaces them.
  bool transparency = false;
  uint8_t transparent_index = 0;
  uint8_t disposal = 0;
  uint16_t delay = 1;
  uint8_t* indexes = nullptr;  // owned: one buffer for every frame
  QBImageBufferPtr work_mask;
  QBImageBufferPtr background;
  // Valid only while image.frames still holds the first frame.
  QBImageBuffer* first_mask = nullptr;  // borrowed from the first frame

  ~GifDecode() { engine_delete(indexes); }
  // False when decoding must stop with a failure (memory, size); `stop` when decoding
  // ends but keeps its frames.
  bool readImage(GifReader& reader, bool& stop);
};

// Reads an image block from just behind its separator, adds its frame and leaves the canvases as
// the next image needs them. A bad header, position or code size sets `stop` before anything is
// drawn.
bool GifDecode::readImage(GifReader& reader, bool& stop) {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  uint8_t packed = 0;
  if (!reader.u16(left) || !reader.u16(top) || !reader.u16(width) || !reader.u16(height) ||
      !reader.byte(packed)) {
    stop = true;
    return true;
  }
  // Positions count as signed, so 0x8000 and above are negative. The rectangle must lie wholly on
  // the screen, because the index buffer has just the screen's area and the drawing below does not
  // clip. The sums are made in 32 bits so that they cannot wrap.
  if ((left & 0x8000) != 0 || (top & 0x8000) != 0 || uint32_t{left} + width > screen_width ||
      uint32_t{top} + height > screen_height) {
    stop = true;
    return true;
  }
  if ((packed & 0x80) != 0) {
    if (!read_colors(reader, 1u << ((packed & 7) + 1), local)) {
      stop = true;
      return true;
    }
    colors = &local;
  }
  const bool interlaced = (packed & 0x40) != 0;
  uint8_t code_size = 0;
  // 11 is the limit because codes start one bit wider than this, and 12 bits is the widest.
  if (!reader.byte(code_size) || code_size < 1 || code_size > 11) {
    stop = true;
    return true;
  }
  const bool decoded = reader.decodeImage(code_size, indexes, width, height, interlaced);
  // The file ends here, but what was decoded of this image still becomes a frame.
  if (!decoded) stop = true;

  // The frame's mask from the work mask.
  QBImageBufferPtr frame_mask;
  QBImageBufferPtr saved_mask;
  const bool has_transparency = transparency;
  if (has_transparency) {
    if (work_mask == nullptr) {
      work_mask = image_make_buffer(1, screen_width, screen_height, 0);
      if (work_mask == nullptr) return false;
    }
    if (disposal == kDisposePrevious) {
      // Copied before this image's bits go in, as this is the state the next image has to start
      // from.
      saved_mask = image_copy_buffer(*work_mask);
      if (saved_mask == nullptr) return false;
    }
    // Inside the rectangle the bits come from this image alone; outside it they stay as earlier
    // images set them.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        image_set_bit(*work_mask, left + x, top + y, indexes[uint64_t{y} * width + x] != transparent_index);
    frame_mask = image_copy_buffer(*work_mask);
    if (frame_mask == nullptr) return false;
    // The frame has its own copy by now, so the work mask can be made ready for the next image.
    if (saved_mask != nullptr) {
      work_mask = std::move(saved_mask);
    } else if (disposal == kDisposeBackground) {
      clear_rect_bits(*work_mask, left, top, width, height);
    }
  }

  // Draws the frame's pixels at its rectangle, its opaque ones only with transparency.
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = colors->rgb(i);
  auto draw = [&](QBImageBuffer& canvas) {
    for (uint32_t y = 0; y < height; ++y) {
      uint32_t* row = image_row32(canvas, top + y) + left;
      const uint8_t* in = indexes + uint64_t{y} * width;
      if (!has_transparency) {
        for (uint32_t x = 0; x < width; ++x) row[x] = palette[in[x]];
        continue;
      }
      for (uint32_t x = 0; x < width; ++x) {
        if (in[x] != transparent_index) row[x] = palette[in[x]];
      }
    }
  };
  QBImageBufferPtr frame;
  if (image.frame_count == 0) {
    frame = image_make_buffer(32, screen_width, screen_height, 0);
    if (frame == nullptr) return false;
    draw(*frame);
  } else {
    // The background begins as the finished first frame and is made only when a second image
    // comes, so a still picture needs no extra canvas.
    if (background == nullptr) {
      background = image_copy_buffer(*image.frames[0].pixels);
      if (background == nullptr) return false;
    }
    QBImageBufferPtr before;
    // An opaque image with disposal 2 or 3 is drawn on the frame's copy alone and never touches
    // the background, so disposal 3 has nothing to restore. A transparent image is drawn on the
    // background first, which is why disposal 3 then needs `before`.
    if (has_transparency || (disposal != kDisposeBackground && disposal != kDisposePrevious)) {
      // The frame stays on the background: drawn there once, then copied.
      if (has_transparency && disposal == kDisposePrevious) {
        before = image_copy_buffer(*background);
        if (before == nullptr) return false;
      }
      draw(*background);
      frame = image_copy_buffer(*background);
      if (frame == nullptr) return false;
    } else {
      frame = image_copy_buffer(*background);
      if (frame == nullptr) return false;
      draw(*frame);
    }
    // This must follow the copy above: it changes the background to what the next frame starts
    // from.
    if (disposal == kDisposeBackground) {
      clear_rect_pixels(*background, left, top, width, height);
    } else if (disposal == kDisposePrevious) {
      if (before != nullptr) background = std::move(before);
    }
    // Replaces the mask just built. If the first frame has none, this one gets none either, and
    // the clearing below is skipped.
    if (constant_mask && has_transparency) {
      frame_mask = first_mask != nullptr ? image_copy_buffer(*first_mask) : nullptr;
      if (first_mask != nullptr && frame_mask == nullptr) return false;
    }
  }
  // Masked-out pixels become 0 in this frame only; the background keeps its colours for later
  // frames.
  if (frame_mask != nullptr) {
    for (uint32_t y = 0; y < screen_height; ++y) {
      uint32_t* row = image_row32(*frame, y);
      for (uint32_t x = 0; x < screen_width; ++x)
        if (!image_bit(*frame_mask, x, y)) row[x] = 0;
    }
  }
  if (!image.addFrame(std::move(frame), std::move(frame_mask), delay)) return false;
  if (image.frame_count == 1) first_mask = image.frames[0].mask;
  transparency = false;
  if (colors == &local) {
    // A local table holds for its own image only.
    colors = &global;
  }
  return true;
}

}  // namespace

// True does not promise a picture: a header cut short gives size 0 by 0, and a file without a
// usable image gives no frames and null pixels.
bool gif_decode(const uint8_t* data, uint64_t length, bool constant_mask, QBDecodedImage& image) {
  image.clearFrames();
  image.pixels.reset();
  image.mask.reset();
  image.alpha.reset();
  image.indexed = true;
  GifReader reader(data, length);
  GifDecode decode(image, constant_mask);
  uint16_t width = 0, height = 0;
  uint8_t packed = 0;
  // The six signature bytes are passed over unread, so telling the kind of file is up to the
  // caller. The background colour index and aspect ratio, the last two bytes, have no effect here.
  if (!reader.skip(6) || !reader.u16(width) || !reader.u16(height) || !reader.byte(packed) || !reader.skip(2)) {
    image.width = image.height = 0;
    return true;
  }
  if (!image_size_allowed(width, height)) return false;
  image.width = width;
  image.height = height;
  decode.screen_width = width;
  decode.screen_height = height;
  // The low three bits stand for 2 to 256 colours: 0 gives 2, 7 gives 256.
  const uint32_t count = 2u << (packed & 7);
  // After a table cut short the reader has not moved, so the block loop goes on from the table's
  // own bytes, with default colours.
  if ((packed & 0x80) == 0 || !read_colors(reader, count, decode.global)) default_colors(count, decode.global);
  decode.colors = &decode.global;
  const uint64_t area = uint64_t{width} * height;
  if (area != 0) {
    decode.indexes = engine_alloc_array<uint8_t>(area);
    if (decode.indexes == nullptr) return false;
    // Positions that a cut-off first image never reaches show colour 0.
    memset(decode.indexes, 0, static_cast<size_t>(area));
  }
  bool ok = true;
  bool stop = area == 0;
  uint8_t tag = 0;
  // A byte that is no known tag is passed over. One such byte is the zero size that closes an
  // image's sub-blocks, when decodeImage stopped at the end code just before it.
  while (ok && !stop && reader.byte(tag)) {
    if (tag == kTrailer) break;
    if (tag == kExtension) {
      uint8_t label = 0, size = 0;
      if (!reader.byte(label) || !reader.byte(size)) break;
      if (label == kGraphicControl && size == 4 && reader.left() >= 4) {
        uint8_t flags = 0, index = 0;
        uint16_t delay = 0;
        reader.byte(flags);
        reader.u16(delay);
        reader.byte(index);
        decode.transparency = (flags & 1) != 0;
        decode.transparent_index = index;
        // Flags of 0x09, for example, mean transparency with disposal 2.
        decode.disposal = static_cast<uint8_t>((flags >> 2) & 7);
        decode.delay = delay;
      } else if (!reader.skip(size)) {
        break;
      }
      if (!reader.skipSubBlocks()) break;
    } else if (tag == kImageSeparator) {
      ok = decode.readImage(reader, stop);
    }
  }
  if (!ok) {
    image.clearFrames();
    return false;
  }
  image.table = decode.global;
  if (decode.transparency && decode.transparent_index < image.table.count) {
    // An announced transparent colour that no image used leaves the table.
    QBColorTable& table = image.table;
    // With 4 colours and index 1, colours 2 and 3 move to 1 and 2, and the count becomes 3.
    for (uint32_t i = decode.transparent_index; i + 1 < table.count; ++i) table.colors[i] = table.colors[i + 1];
    --table.count;
  }
  if (image.frame_count != 0) {
    image.pixels = image_copy_buffer(*image.frames[0].pixels);
    if (image.pixels == nullptr) {
      image.clearFrames();
      return false;
    }
    if (image.frames[0].mask != nullptr) {
      image.mask = image_copy_buffer(*image.frames[0].mask);
      if (image.mask == nullptr) {
        image.clearFrames();
        image.pixels.reset();
        return false;
      }
    }
  }
  return true;
}

namespace {

// A prime above the number of codes: a free slot is left at all times, so the probing in compress
// ends, and any step below it can reach every slot.
constexpr int32_t kHashSize = 5003;
constexpr int32_t kMaxCodes = 4096;
// Has to stay below 256, as the size of a sub-block is written in one byte.
constexpr uint32_t kPacketSize = 254;

class GifWriter : public QBAllocated {
 public:
  explicit GifWriter(QBImageBytes& output) : output_(output) {}

  void compress(const QBImageBuffer& index, uint32_t code_size);

 private:
  void writeCode(int32_t code);
  void packetByte(uint8_t byte) {
    packet_[packet_length_++] = byte;
    if (packet_length_ == kPacketSize) flushPacket();
  }
  void flushPacket() {
    // An empty packet must not go out: its size 0 would end the image data.
    if (packet_length_ == 0) return;
    output_.appendByte(static_cast<uint8_t>(packet_length_));
    output_.append(packet_, packet_length_);
    packet_length_ = 0;
  }

  QBImageBytes& output_;
  uint8_t packet_[kPacketSize];
  uint32_t packet_length_ = 0;
  uint32_t accumulator_ = 0;
  uint32_t bit_count_ = 0;
  uint32_t width_ = 0;
  int32_t max_code_ = 0;
  int32_t next_free_ = 0;
  // Holds (character << 12) + prefix code, or -1 in an unused slot; codes_ has the string's code
  // at the same index.
  int32_t hash_[kHashSize];
  int32_t codes_[kHashSize];
};

void GifWriter::writeCode(int32_t code) {
  // At most 7 bits wait here and a code adds at most 12, so the 32 bits cannot overflow.
  accumulator_ |= static_cast<uint32_t>(code) << bit_count_;
  bit_count_ += width_;
  while (bit_count_ >= 8) {
    packetByte(static_cast<uint8_t>(accumulator_));
    accumulator_ >>= 8;
    bit_count_ -= 8;
  }
  // The reader makes each entry one code later than the writer, hence > here against == in
  // decodeImage. With code size 2, next_free_ can reach 8 after the second string code, so the
  // third is still 3 bits wide and the fourth has 4.
  if (next_free_ > max_code_) {
    ++width_;
    // next_free_ stops at 4096 and so never exceeds this limit, which keeps the width at 12.
    max_code_ = width_ == kMaxCodeWidth ? kMaxCodes : (1 << width_) - 1;
  }
}

// Extends the string `ent` pixel by pixel while the longer string is known; otherwise writes
// `ent`, gives the longer string a code and starts again from the pixel. Once 4096 codes are used
// the table stays as it is, without another clear code. Pixels must be below 1 << code_size, or
// they would read as clear, end or string codes.
void GifWriter::compress(const QBImageBuffer& index, uint32_t code_size) {
  const int32_t clear = 1 << code_size;
  const int32_t end = clear + 1;
  width_ = code_size + 1;
  max_code_ = (1 << width_) - 1;
  next_free_ = clear + 2;
  for (int32_t& slot : hash_) slot = -1;
  writeCode(clear);
  const uint64_t count = uint64_t{index.width} * index.height;
  int32_t ent = 0;
  for (uint64_t p = 0; p < count; ++p) {
    const int32_t c = static_cast<int32_t>(image_row32(index, static_cast<uint32_t>(p / index.width))[p % index.width] & 0xFF);
    if (p == 0) {
      ent = c;
      continue;
    }
    // `ent` is below 4096, so character and prefix keep separate bits: c 3 after code 5 gives key
    // 12293 and slot 48 ^ 5 = 53. The first slot is at most 4095.
    const int32_t key = (c << 12) + ent;
    int32_t i = (c << 4) ^ ent;
    if (hash_[i] == key) {
      ent = codes_[i];
      continue;
    }
    bool found = false;
    if (hash_[i] >= 0) {
      // From slot 53 the step is 4950, and 53 - 4950 + 5003 leads to slot 106. Slot 0 would give
      // 5003, a full circle back to itself, hence 1.
      const int32_t step = i == 0 ? 1 : kHashSize - i;
      do {
        i -= step;
        if (i < 0) i += kHashSize;
        if (hash_[i] == key) {
          ent = codes_[i];
          found = true;
          break;
        }
      } while (hash_[i] > 0);
    }
    if (found) continue;
    writeCode(ent);
    if (next_free_ < kMaxCodes) {
      codes_[i] = next_free_++;
      hash_[i] = key;
    }
    ent = c;
  }
  // The last string is still open, as no further pixel came to end it.
  if (count != 0) writeCode(ent);
  writeCode(end);
  if (bit_count_ > 0) {
    packetByte(static_cast<uint8_t>(accumulator_));
    accumulator_ = 0;
    bit_count_ = 0;
  }
  flushPacket();
}

}  // namespace

bool gif_encode(const QBGifSource& source, QBImageBytes& output) {
  const QBImageBuffer& input = *source.index;
  const uint32_t width = input.width;
  const uint32_t height = input.height;
  QBColorTable palette;
  const QBColorTable* table = source.table;
  QBImageBufferPtr mapped;
  if (table == nullptr) {
    // Only 255 colours, which leaves index 255 free for the transparent colour of a mask.
    for (uint32_t i = 0; i < 255; ++i) {
      uint8_t r, g, b;
      color_default_palette(i, r, g, b);
      palette.add(r, g, b);
    }
    table = &palette;
    if (!image_dither_to_table(input, palette, !source.dont_dither, mapped)) return false;
  } else {
    // A copy, because the mask steps below rewrite indexes and the caller's picture must not
    // change.
    mapped = image_copy_buffer(input);
    // For a picture without area a null copy is no failure; its file then gets no codes.
    if (mapped == nullptr && width != 0 && height != 0) return false;
  }
  uint8_t rgb[256][3] = {};
  for (uint32_t i = 0; i < table->count && i < 256; ++i) {
    rgb[i][0] = static_cast<uint8_t>(table->colors[i].red >> 8);
    rgb[i][1] = static_cast<uint8_t>(table->colors[i].green >> 8);
    rgb[i][2] = static_cast<uint8_t>(table->colors[i].blue >> 8);
  }
  uint32_t entries = table->count;
  int32_t transparent = -1;
  if (source.mask != nullptr) {
    // A table of 4 colours gets index 4 as the transparent one, and 5 entries make a file of 8
    // colours.
    if (entries < 256) {
      transparent = static_cast<int32_t>(entries++);
    } else {
      // No index is left: the least-used colour gives its index up, its pixels taking
      // the nearest of the others.
      uint64_t uses[256] = {};
      // Only opaque pixels count, since the others take the transparent index anyway. Among
      // equally rare colours the lowest index goes.
      for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
          if (image_bit(*source.mask, x, y)) ++uses[image_row32(*mapped, y)[x] & 0xFF];
      uint32_t least = 0;
      for (uint32_t i = 1; i < 256; ++i)
        if (uses[i] < uses[least]) least = i;
      QBColorTable others;
      uint8_t back[256];
      for (uint32_t i = 0; i < 256; ++i) {
        if (i == least) continue;
        // Leads from a place in `others` to the real index: with `least` 10, place 10 holds colour
        // 11.
        back[others.count] = static_cast<uint8_t>(i);
        others.add(rgb[i][0], rgb[i][1], rgb[i][2]);
      }
      const uint8_t nearest = back[image_nearest_color(others, image_rgb(rgb[least][0], rgb[least][1], rgb[least][2]))];
      // Must run before the masked pixels get their index: the transparent index is `least` here,
      // so this loop would turn them into `nearest`.
      for (uint32_t y = 0; y < height; ++y) {
        uint32_t* row = image_row32(*mapped, y);
        for (uint32_t x = 0; x < width; ++x)
          if ((row[x] & 0xFF) == least) row[x] = nearest;
      }
      transparent = static_cast<int32_t>(least);
    }
    // Only now may the colour be overwritten, as the search for the nearest one needed its old
    // value.
    rgb[transparent][0] = rgb[transparent][1] = rgb[transparent][2] = 255;
    for (uint32_t y = 0; y < height; ++y) {
      uint32_t* row = image_row32(*mapped, y);
      for (uint32_t x = 0; x < width; ++x)
        if (!image_bit(*source.mask, x, y)) row[x] = static_cast<uint32_t>(transparent);
    }
  }
  uint32_t bits = 1;
  while (bits < 8 && (1u << bits) < entries) ++bits;
  static constexpr uint8_t kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
  static constexpr uint8_t kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
  // The graphic control block that carries the transparent index belongs to version 89a.
  output.append(transparent >= 0 ? kGif89 : kGif87, 6);
  output.appendU16LE(static_cast<uint16_t>(width));
  output.appendU16LE(static_cast<uint16_t>(height));
  // With 8 bits this is 0xF7: a global table follows, 8 bits of colour resolution, 256 entries.
  output.appendByte(static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
  output.appendByte(0);
  output.appendByte(0);
  // The table is written at its full power of two; entries beyond those in use are black.
  for (uint32_t i = 0; i < (1u << bits); ++i) output.append(rgb[i], 3);
  if (transparent >= 0) {
    const uint8_t control[8] = {kExtension, kGraphicControl, 4, 1, 0, 0, static_cast<uint8_t>(transparent), 0};
    output.append(control, sizeof control);
  }
  output.appendByte(kImageSeparator);
  output.appendU16LE(0);
  output.appendU16LE(0);
  output.appendU16LE(static_cast<uint16_t>(width));
  output.appendU16LE(static_cast<uint16_t>(height));
  output.appendByte(0);
  // The format's smallest code size is 2, even for a picture of two colours.
  const uint32_t code_size = bits < 2 ? 2 : bits;
  output.appendByte(static_cast<uint8_t>(code_size));
  if (mapped != nullptr) {
    std::unique_ptr<GifWriter> writer(new GifWriter(output));
    if (writer == nullptr) return false;
    writer->compress(*mapped, code_size);
  }
  output.appendByte(0);
  output.appendByte(kTrailer);
  // The appends above are not tested one by one: a failure among them shows here.
  return !output.failed();
}
