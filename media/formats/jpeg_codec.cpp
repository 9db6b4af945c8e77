/*
 * Reads and writes JPEG pictures through libjpeg, with memory at both ends instead of files.
 * jpeg_decode and jpeg_encode set up the callbacks, run_read and run_write make the library calls,
 * and the callers free what was made, whether or not it worked. A fatal library error jumps back
 * to the setjmp at the top of run_read or run_write, so whatever must be freed sits in JpegRead or
 * JpegWrite and not in locals. Rows pass directly between the library and the pixel words where
 * the layouts match, otherwise through a row of RGB bytes.
 */
#include "media/formats/jpeg_codec.h"

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>

#include <jpeglib.h>

namespace {

constexpr uint32_t kOutputBuffer = 4096;

// Where the library writes blue, green, red and a filler byte per pixel, a row of words
// 0x00RRGGBB of a little-endian machine is its output once the filler is cleared.
#if defined(JCS_EXTENSIONS)
constexpr bool kDirectRows = std::endian::native == std::endian::little;
constexpr J_COLOR_SPACE kDirectSpace = JCS_EXT_BGRX;
#else
constexpr bool kDirectRows = false;
constexpr J_COLOR_SPACE kDirectSpace = JCS_RGB;
#endif

struct JpegError {
  // Must stay the first member: error_exit casts the library's pointer to it back to the whole
  // JpegError.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// The library counts on this not returning. The jump runs no destructors, so run_read and
// run_write must not hold locals that own anything.
void error_exit(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void quiet_message(j_common_ptr) {}

// The memory source: the block once, then end-of-image markers, never the block again.
struct JpegSource {
  jpeg_source_mgr manager;
  const uint8_t* data;
  uint64_t length;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void init_source(j_decompress_ptr) {}

// A file cut short therefore meets an end marker instead of a read error, and the library can
// finish the picture from what it has. TRUE tells it that bytes are ready.
boolean fill_input(j_decompress_ptr info) {
  info->src->next_input_byte = kEndOfImage;
  info->src->bytes_in_buffer = 2;
  return TRUE;
}

void skip_input(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = info->src;
  // A skip may go past the end of the block: to skip 5 bytes with 3 left, the marker is loaded
  // once and its 2 bytes are skipped too. The next read then loads it again.
  while (static_cast<size_t>(count) > src->bytes_in_buffer) {
    count -= static_cast<long>(src->bytes_in_buffer);
    fill_input(info);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void term_source(j_decompress_ptr) {}

struct JpegRead {
  jpeg_decompress_struct info;
  JpegError error;
  JpegSource source;
  QBImageBuffer* pixels = nullptr;  // owned until handed over
  uint8_t* row = nullptr;           // owned
  bool created = false;
};

bool run_read(JpegRead& read) {
  // Reached a second time after an error. The members of `read` still hold their values then
  // because they live in the caller's frame; locals changed since the setjmp would not be
  // reliable.
  if (setjmp(read.error.jump) != 0) return false;
  jpeg_create_decompress(&read.info);
  // Set only after creation has succeeded, so that jpeg_decode does not destroy a struct that was
  // never set up.
  read.created = true;
  // Creation clears the struct except for `err`, so the source can be attached only now.
  read.info.src = &read.source.manager;
  jpeg_read_header(&read.info, TRUE);
  // Reading the header sets a default here, so the choice has to follow it, and it must come
  // before the calls that work out and start the output.
  read.info.out_color_space = kDirectRows ? kDirectSpace : JCS_RGB;
  jpeg_calc_output_dimensions(&read.info);
  // Refuses an oversized picture before its pixels are allocated or decompression starts.
  if (!image_size_allowed(read.info.output_width, read.info.output_height)) return false;
  jpeg_start_decompress(&read.info);
  const uint32_t width = read.info.output_width, height = read.info.output_height;
  // The loops below rely on this number of bytes per pixel; any other would misread or overrun the
  // rows.
  if (read.info.output_components != (kDirectRows ? 4 : 3) || width == 0 || height == 0) return false;
  // Every row is written before the pixels are handed over.
  read.pixels = imagebuffer_create(32, static_cast<uint16_t>(width), static_cast<uint16_t>(height), false, 0);
  if (read.pixels == nullptr) return false;
  if (kDirectRows) {
    while (read.info.output_scanline < height) {
      const uint32_t y = read.info.output_scanline;
      JSAMPROW row = reinterpret_cast<JSAMPROW>(image_row32(*read.pixels, y));
      if (jpeg_read_scanlines(&read.info, &row, 1) != 1) return false;
      uint32_t* out = image_row32(*read.pixels, y);
      for (uint32_t x = 0; x < width; ++x) out[x] &= 0xFFFFFFu;
    }
    jpeg_finish_decompress(&read.info);
    return true;
  }
  read.row = engine_alloc_array<uint8_t>(uint64_t{width} * 3);
  if (read.row == nullptr) return false;
  while (read.info.output_scanline < height) {
    const uint32_t y = read.info.output_scanline;
    JSAMPROW row = read.row;
    if (jpeg_read_scanlines(&read.info, &row, 1) != 1) return false;
    uint32_t* out = image_row32(*read.pixels, y);
    for (uint32_t x = 0; x < width; ++x) out[x] = image_rgb(read.row[3 * x], read.row[3 * x + 1], read.row[3 * x + 2]);
  }
  jpeg_finish_decompress(&read.info);
  return true;
}

}  // namespace

// On failure `pixels` is left empty, while width and height keep the values they had.
bool jpeg_decode(const uint8_t* data, uint64_t length, QBDecodedImage& image) {
  image.pixels.reset();
  image.mask.reset();
  image.alpha.reset();
  image.indexed = false;
  JpegRead read;
  read.info.err = jpeg_std_error(&read.error.manager);
  read.error.manager.error_exit = error_exit;
  read.error.manager.output_message = quiet_message;
  read.source.manager.init_source = init_source;
  read.source.manager.fill_input_buffer = fill_input;
  read.source.manager.skip_input_data = skip_input;
  read.source.manager.resync_to_restart = jpeg_resync_to_restart;
  read.source.manager.term_source = term_source;
  read.source.manager.next_input_byte = data;
  read.source.manager.bytes_in_buffer = static_cast<size_t>(length);
  read.source.data = data;
  read.source.length = length;
  const bool ok = run_read(read);
  if (read.created) jpeg_destroy_decompress(&read.info);
  engine_delete(read.row);
  if (!ok) {
    imagebuffer_destroy(read.pixels);
    return false;
  }
  image.width = read.pixels->width;
  image.height = read.pixels->height;
  image.pixels.reset(read.pixels);
  return true;
}

namespace {

struct JpegDestination {
  // Must stay first, since the callbacks cast the library's pointer to the whole JpegDestination.
  jpeg_destination_mgr manager;
  QBImageBytes* output;
  JOCTET buffer[kOutputBuffer];
};

void init_destination(j_compress_ptr info) {
  JpegDestination* dest = reinterpret_cast<JpegDestination*>(info->dest);
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = kOutputBuffer;
}

// A buffer that could not take the bytes ends the compression through the library's
// own error exit.
void write_failed(j_compress_ptr info) {
  info->err->msg_code = 0;
  // Does not come back: it jumps to run_write, so the callers need no return after write_failed.
  info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
}

// The library calls this when the buffer is full and expects all of it to be written, whatever
// free_in_buffer says at that moment.
boolean empty_output(j_compress_ptr info) {
  JpegDestination* dest = reinterpret_cast<JpegDestination*>(info->dest);
  if (!dest->output->append(dest->buffer, kOutputBuffer)) write_failed(info);
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = kOutputBuffer;
  return TRUE;
}

void term_destination(j_compress_ptr info) {
  JpegDestination* dest = reinterpret_cast<JpegDestination*>(info->dest);
  // The last part is seldom a full buffer: with 1000 bytes free, 3096 are written.
  const size_t produced = kOutputBuffer - dest->manager.free_in_buffer;
  if (!dest->output->append(dest->buffer, produced)) write_failed(info);
}

struct JpegWrite {
  jpeg_compress_struct info;
  JpegError error;
  JpegDestination destination;
  uint8_t* row = nullptr;  // owned
  bool created = false;
};

bool run_write(JpegWrite& write, const QBImageBuffer& pixels, const QBColorTable* table, uint16_t quality) {
  if (setjmp(write.error.jump) != 0) return false;
  jpeg_create_compress(&write.info);
  write.created = true;
  write.info.dest = &write.destination.manager;
  write.info.image_width = pixels.width;
  write.info.image_height = pixels.height;
  // Words of colour (not indexes) go to the library as they are, as on reading.
  const bool direct = kDirectRows && table == nullptr;
  write.info.input_components = direct ? 4 : 3;
  write.info.in_color_space = direct ? kDirectSpace : JCS_RGB;
  // Chooses the file's colour space from in_color_space, so the input format must be set before.
  // It also sets a quality of its own, so jpeg_set_quality comes after.
  jpeg_set_defaults(&write.info);
  jpeg_set_quality(&write.info, quality > 100 ? 100 : quality, TRUE);
  if (direct) {
    jpeg_start_compress(&write.info, TRUE);
    for (uint32_t y = 0; y < pixels.height; ++y) {
      // The library's row type is not const, but compression only reads the pixels.
      JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(image_row32(pixels, y)));
      jpeg_write_scanlines(&write.info, &row, 1);
    }
    jpeg_finish_compress(&write.info);
    return true;
  }
  write.row = engine_alloc_array<uint8_t>(uint64_t{pixels.width} * 3);
  if (write.row == nullptr) return false;
  jpeg_start_compress(&write.info, TRUE);
  for (uint32_t y = 0; y < pixels.height; ++y) {
    const uint32_t* in = image_row32(pixels, y);
    for (uint32_t x = 0; x < pixels.width; ++x) {
      // With a table the word's low byte is an index. Without one the word is itself 0x00RRGGBB,
      // which comes here only where direct rows are not available.
      const uint32_t rgb = table != nullptr ? table->rgb(in[x] & 0xFF) : in[x];
      write.row[3 * x] = static_cast<uint8_t>(rgb >> 16);
      write.row[3 * x + 1] = static_cast<uint8_t>(rgb >> 8);
      write.row[3 * x + 2] = static_cast<uint8_t>(rgb);
    }
    JSAMPROW row = write.row;
    jpeg_write_scanlines(&write.info, &row, 1);
  }
  jpeg_finish_compress(&write.info);
  return true;
}

}  // namespace

// On failure `output` may already hold the beginning of a file, as each full buffer is appended at
// once.
bool jpeg_encode(const QBImageBuffer& pixels, const QBColorTable* table, uint16_t quality, QBImageBytes& output) {
  if (pixels.width == 0 || pixels.height == 0) return false;
  void* room = engine_malloc(sizeof(JpegWrite));
  if (room == nullptr) return false;
  JpegWrite* write = new (room) JpegWrite;
  write->info.err = jpeg_std_error(&write->error.manager);
  write->error.manager.error_exit = error_exit;
  write->error.manager.output_message = quiet_message;
  write->destination.manager.init_destination = init_destination;
  write->destination.manager.empty_output_buffer = empty_output;
  write->destination.manager.term_destination = term_destination;
  write->destination.output = &output;
  const bool ok = run_write(*write, pixels, table, quality);
  if (write->created) jpeg_destroy_compress(&write->info);
  engine_delete(write->row);
  // The object was built by placement new, so its destructor is called by hand before its memory
  // is released.
  write->~JpegWrite();
  engine_delete(write);
  return ok && !output.failed();
}
