/*
 * Decodes and encodes PNG files held in memory through libpng. For a decode, run_read has the
 * library fill either palette indexes or 32-bit words, and png_decode then turns them into pixels,
 * a mask and an alpha image; png_encode has run_write send rows to the output bytes. A library
 * error does not return: it jumps back to the setjmp in run_read or run_write. Whatever must be
 * freed therefore hangs on a PngRead or PngWrite that the caller owns and releases after success
 * and failure alike.
 */
#include "media/formats/png_codec.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// 16 MiB (1 << 24 = 16,777,216 bytes); the limit for a single library block below is derived from
// it.
constexpr png_alloc_size_t kChunkLimit = png_alloc_size_t{1} << 24;

struct PngInput {
  const uint8_t* data;
  uint64_t length;
  // Never passes length, so the subtraction in read_bytes cannot wrap.
  uint64_t at;
};

void read_bytes(png_structp png, png_bytep out, png_size_t count) {
  PngInput* input = static_cast<PngInput*>(png_get_io_ptr(png));
  // Compares with what is left instead of adding count to the position, which could overflow.
  // png_error does not come back, so the copy is reached only with enough bytes.
  if (input->length - input->at < count) png_error(png, "data ends early");
  memcpy(out, input->data + input->at, count);
  input->at += count;
}

void quiet_warning(png_structp, png_const_charp) {}

// The library's own memory comes from the engine's allocator, and no block of it may
// pass what a chunk is allowed: the library itself gives a text chunk the room its
// length claims, a gigabyte for a file of a few bytes.
constexpr png_alloc_size_t kLibraryBlockLimit = 2 * kChunkLimit;

// The library takes a null result as an allocation failure, so an oversized request ends like a
// lack of memory.
png_voidp library_malloc(png_structp, png_alloc_size_t size) {
  return size <= kLibraryBlockLimit ? engine_malloc(static_cast<size_t>(size)) : nullptr;
}

void library_free(png_structp, png_voidp block) { engine_delete(block); }

// The library expects its error handler not to return. The jump makes setjmp yield 1, and run_read
// or run_write then answers false.
void error_exit(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// What the decode keeps across the library's jumps: plain data only.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* rows = nullptr;        // owned: the decoded rows of a palette image
  QBImageBuffer* pixels = nullptr;  // owned until handed over: the rows of every other image
  // One pointer per row, into rows or into pixels, so the library writes each row where it is to
  // stay.
  png_bytep* pointers = nullptr;  // owned
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t row_bytes = 0;
  bool palette = false;
  QBColorTable table;
  // Indexed by palette entry; entries the file gives no alpha for stay false, that is opaque.
  bool transparent[256] = {};
  bool any_transparent = false;
  bool opaque = false;  // no alpha in the file: the words need no pass
};

// Works for a read that stopped at any point, because every pointer starts out null. Whoever takes
// over pixels must null the field first, or the buffer is destroyed here while in use.
void free_read(PngRead& read) {
  png_destroy_read_struct(&read.png, read.info != nullptr ? &read.info : nullptr, nullptr);
  engine_delete(read.rows);
  engine_delete(read.pointers);
  imagebuffer_destroy(read.pixels);
  read.pixels = nullptr;
  read.rows = nullptr;
  read.pointers = nullptr;
}

// The library's part; false after a library error. No object with a destructor lives
// here, so the jump back leaves nothing behind.
bool run_read(PngRead& read, PngInput& input, double screen_gamma) {
  // Set before the library calls that can fail, and valid only while this function runs. Results
  // go into read rather than locals, since a local changed after setjmp has no dependable value
  // after the jump.
  if (setjmp(png_jmpbuf(read.png)) != 0) return false;
  png_set_read_fn(read.png, &input, read_bytes);
  // Larger pictures are refused anyway: the library then never makes rows for them.
  png_set_user_limits(read.png, UINT16_MAX, UINT16_MAX);
  // A chunk that claims a gigabyte is not given one.
  png_set_chunk_malloc_max(read.png, kChunkLimit);
  // Reads up to the image data, so the size, palette, transparency and gamma can be asked for
  // before the transformations are chosen.
  png_read_info(read.png, read.info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color_type = 0, interlace = 0;
  png_get_IHDR(read.png, read.info, &width, &height, &depth, &color_type, &interlace, nullptr, nullptr);
  // Comes before any row memory is allocated.
  if (!image_size_allowed(width, height)) return false;
  read.width = width;
  read.height = height;
  // A palette whose alphas are only 0 and 255 stays a palette; partial alphas go the
  // way of colour with alpha.
  bool partial_alpha = false;
  // Belongs to the library. It stays null with a count of 0 when there is no transparency chunk,
  // and the count may be smaller than the palette, so each use checks the index against it. Alphas
  // {0, 255} keep the palette; {0, 128} do not.
  png_bytep trans = nullptr;
  int trans_count = 0;
  if (color_type == PNG_COLOR_TYPE_PALETTE && png_get_valid(read.png, read.info, PNG_INFO_tRNS) != 0) {
    png_get_tRNS(read.png, read.info, &trans, &trans_count, nullptr);
    for (int i = 0; i < trans_count; ++i) partial_alpha |= trans[i] != 0 && trans[i] != 255;
  }
  // About 1 / 2.2, used for a file that states no gamma.
  double file_gamma = 0.45;
  if (png_get_gAMA(read.png, read.info, &file_gamma) == 0) file_gamma = 0.45;
  if (screen_gamma > 0) png_set_gamma(read.png, screen_gamma, file_gamma);
  read.palette = color_type == PNG_COLOR_TYPE_PALETTE && !partial_alpha;
  if (read.palette) {
    // Spreads indexes of 1, 2 or 4 bits to a byte each: 10 pixels of 4 bits take 5 bytes in the
    // file and 10 here.
    png_set_packing(read.png);
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(read.png, read.info, &palette, &count);
    read.table.count = 0;
    for (int i = 0; i < count && i < 256; ++i) {
      read.table.add(palette[i].red, palette[i].green, palette[i].blue);
      if (i < trans_count && trans[i] == 0) {
        read.transparent[i] = true;
        read.any_transparent = true;
      }
    }
  } else {
    // Palette and grey samples of any depth become 8-bit red, green and blue, and a transparency
    // chunk becomes an alpha channel. With the filler below every such picture has 4 bytes a
    // pixel.
    png_set_expand(read.png);
    png_set_strip_16(read.png);
    png_set_gray_to_rgb(read.png);
    // Each pixel read as the word alpha << 24 | 0x00RRGGBB of this machine; a picture
    // without alpha gets a filler of 0, which makes the words its pixels as they are.
    read.opaque = (color_type & PNG_COLOR_MASK_ALPHA) == 0 && png_get_valid(read.png, read.info, PNG_INFO_tRNS) == 0;
    const png_uint_32 filler = read.opaque ? 0x00 : 0xFF;
    // For red 0x12, green 0x34, blue 0x56 and alpha 0xFF, little-endian needs the bytes 56 34 12
    // FF and big-endian FF 12 34 56 to load the word 0xFF123456.
    if constexpr (std::endian::native == std::endian::little) {
      png_set_bgr(read.png);
      png_set_filler(read.png, filler, PNG_FILLER_AFTER);
    } else {
      png_set_swap_alpha(read.png);
      png_set_filler(read.png, filler, PNG_FILLER_BEFORE);
    }
  }
  // Has to precede png_read_update_info. The passes of an interlaced picture return to the same
  // rows, which is why all rows are in memory at once.
  png_set_interlace_handling(read.png);
  // Brings the info up to date with the transformations, so the row size read next is that of the
  // output and not of the file.
  png_read_update_info(read.png, read.info);
  read.row_bytes = static_cast<uint32_t>(png_get_rowbytes(read.png, read.info));
  const uint64_t expected = read.palette ? width : uint64_t{width} * 4;
  // The row memory is laid out for exactly this size (width 5: 5 bytes of indexes or 20 of words);
  // a longer row would be written past its end.
  if (read.row_bytes != expected) png_error(read.png, "unexpected row layout");
  read.pointers = engine_alloc_array<png_bytep>(height);
  if (read.palette) {
    read.rows = engine_alloc_array<uint8_t>(uint64_t{read.row_bytes} * height);
  } else {
    // The words go straight into the pixels (every row is written).
    read.pixels = imagebuffer_create(32, static_cast<uint16_t>(width), static_cast<uint16_t>(height), false, 0);
  }
  // Just one of rows and pixels is ever allocated, so only both being null means failure.
  if ((read.rows == nullptr && read.pixels == nullptr) || read.pointers == nullptr)
    png_error(read.png, "out of memory");
  for (uint32_t y = 0; y < height; ++y) {
    read.pointers[y] = read.palette ? read.rows + uint64_t{y} * read.row_bytes
                                    : reinterpret_cast<png_bytep>(image_row32(*read.pixels, y));
  }
  png_read_image(read.png, read.pointers);
  // Reads on to the end chunk, so a file cut off after its image data is refused too.
  png_read_end(read.png, nullptr);
  return true;
}

}  // namespace

// Pixels, mask and alpha are dropped first and set again only when all has succeeded, so a failure
// leaves none from an earlier decode.
bool png_decode(const uint8_t* data, uint64_t length, double screen_gamma, QBDecodedImage& image) {
  image.pixels.reset();
  image.mask.reset();
  image.alpha.reset();
  image.indexed = false;
  PngRead read;
  PngInput input{data, length, 0};
  read.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, error_exit, quiet_warning, nullptr,
                                      library_malloc, library_free);
  if (read.png != nullptr) read.info = png_create_info_struct(read.png);
  if (read.png == nullptr || read.info == nullptr || !run_read(read, input, screen_gamma) ||
      read.width == 0 || read.height == 0) {
    free_read(read);
    return false;
  }
  const uint32_t width = read.width, height = read.height;
  QBImageBufferPtr pixels;
  if (read.palette) {
    // The decoded rows hold one-byte indexes, so the colours need a buffer of their own.
    pixels = image_make_buffer(32, width, height, 0);
  } else {
    pixels.reset(read.pixels);
    // The smart pointer owns the buffer now; without this free_read would destroy it as well.
    read.pixels = nullptr;
  }
  QBImageBufferPtr mask;
  QBImageBufferPtr alpha;
  bool ok = pixels != nullptr;
  if (ok && read.palette) {
    if (read.any_transparent) {
      // Starts fully opaque, so only transparent pixels need a write. It is made when the palette
      // has a transparent entry, even if no pixel uses it.
      mask = image_make_buffer(1, width, height, 0xFF);
      ok = mask != nullptr;
    }
    for (uint32_t y = 0; ok && y < height; ++y) {
      const uint8_t* in = read.pointers[y];
      uint32_t* out = image_row32(*pixels, y);
      for (uint32_t x = 0; x < width; ++x) {
        // True only when any_transparent is set, so the mask exists here.
        if (read.transparent[in[x]]) {
          image_set_bit(*mask, x, y, false);
          out[x] = 0;
        } else {
          out[x] = read.table.rgb(in[x]);
        }
      }
    }
    image.table = read.table;
    image.indexed = true;
  } else if (ok && !read.opaque) {
    // One pass takes the alpha byte off the opaque words up to the first word that is
    // not opaque; only a picture with such a word needs a second pass from there.
    const uint64_t total = uint64_t{width} * height;
    // The value total means that no such word was found. In a picture 4 wide, a first hit at x 1,
    // y 2 gives 9, which the second pass turns back into row 9 / 4 = 2 and column 9 % 4 = 1.
    uint64_t first = total;
    bool partial = false;
    for (uint32_t y = 0; y < height; ++y) {
      uint32_t* row = image_row32(*pixels, y);
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t a = row[x] >> 24;
        // Once a word that is not opaque has been met, later opaque words keep their alpha byte
        // for the second pass to read.
        if (a == 255 && first == total) {
          row[x] &= 0xFFFFFFu;
          continue;
        }
        if (first == total) first = uint64_t{y} * width + x;
        partial |= a != 0 && a != 255;
      }
    }
    if (first < total) {
      mask = image_make_buffer(1, width, height, 0xFF);
      if (partial) alpha = image_make_buffer(8, width, height, 0xFF);
      ok = mask != nullptr && (!partial || alpha != nullptr);
    }
    // Pixels before first need no visit: their words are already stripped, and the 0xFF fill marks
    // them opaque in the mask and alpha.
    for (uint64_t at = first; ok && at < total; ++at) {
      const auto y = static_cast<uint32_t>(at / width), x = static_cast<uint32_t>(at % width);
      uint32_t& word = image_row32(*pixels, y)[x];
      const auto a = static_cast<uint8_t>(word >> 24);
      word &= 0xFFFFFFu;
      // Any alpha from 1 to 255 counts as opaque in the mask; the exact value is kept only in the
      // alpha image.
      image_set_bit(*mask, x, y, a != 0);
      if (alpha != nullptr) image_row8(*alpha, y)[x] = a;
    }
  }
  // Not earlier, because the palette pass reads the rows through read.pointers.
  free_read(read);
  if (!ok) return false;
  // Fits, as the library was limited to UINT16_MAX in both directions.
  image.width = static_cast<uint16_t>(width);
  image.height = static_cast<uint16_t>(height);
  image.pixels = std::move(pixels);
  image.mask = std::move(mask);
  image.alpha = std::move(alpha);
  return true;
}

namespace {

void write_bytes(png_structp png, png_bytep data, png_size_t count) {
  QBImageBytes* output = static_cast<QBImageBytes*>(png_get_io_ptr(png));
  if (!output->append(data, count)) png_error(png, "pnglib write error");
}

// The output is memory, so nothing needs flushing. With a null pointer instead, the library would
// use its stdio flush and take the output object for a FILE.
void flush_nothing(png_structp) {}

struct PngWrite {
  png_structp png = nullptr;
  png_infop info = nullptr;
  uint8_t* row = nullptr;  // owned: one row being written
};

bool run_write(PngWrite& write, const QBPngSource& source, QBImageBytes& output) {
  if (setjmp(png_jmpbuf(write.png)) != 0) return false;
  const QBImageBuffer& pixels = *source.pixels;
  const uint32_t width = pixels.width, height = pixels.height;
  // An alpha image forces RGBA, since the palette written here has only entries of alpha 0 or 255.
  const bool palette = source.table != nullptr && source.alpha == nullptr;
  png_set_write_fn(write.png, &output, write_bytes, flush_nothing);
  png_set_IHDR(write.png, write.info, width, height, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The file stores the inverse of the screen gamma: 2.2 is written as about 0.4545.
  png_set_gAMA(write.png, write.info, 1.0 / source.screen_gamma);
  uint32_t count = 0;
  if (palette) {
    png_color colors[256];
    count = source.table->count;
    for (uint32_t i = 0; i < count; ++i) {
      // Keeps the high byte of the table's component: 0xABCD becomes 0xAB.
      colors[i].red = static_cast<png_byte>(source.table->colors[i].red >> 8);
      colors[i].green = static_cast<png_byte>(source.table->colors[i].green >> 8);
      colors[i].blue = static_cast<png_byte>(source.table->colors[i].blue >> 8);
    }
    uint32_t entries = count;
    // Masked pixels need an index of their own. A table of 5 colours gets a sixth entry, index 5,
    // with alpha 0, and pixels outside the mask are written as 5. A table of 256 has no free
    // index, so its pixels keep theirs.
    if (source.mask != nullptr && count < 256) {
      colors[entries++] = png_color{255, 255, 255};
      png_byte alphas[256];
      for (uint32_t i = 0; i < entries; ++i) alphas[i] = i == count ? 0 : 255;
      png_set_PLTE(write.png, write.info, colors, static_cast<int>(entries));
      png_set_tRNS(write.png, write.info, alphas, static_cast<int>(entries), nullptr);
    } else {
      png_set_PLTE(write.png, write.info, colors, static_cast<int>(entries == 0 ? 1 : entries));
    }
  }
  // Writes the chunks that precede the image data, so palette, transparency and gamma must be set
  // by now.
  png_write_info(write.png, write.info);
  // Enough for either layout; a palette row uses only the first width bytes. Held in write so that
  // png_encode can free it after a jump.
  write.row = engine_alloc_array<uint8_t>(uint64_t{width} * 4);
  if (write.row == nullptr) png_error(write.png, "out of memory");
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* in = image_row32(pixels, y);
    for (uint32_t x = 0; x < width; ++x) {
      const bool opaque = image_opaque(source.mask, x, y);
      if (palette) {
        write.row[x] = static_cast<uint8_t>(opaque || count >= 256 ? in[x] & 0xFF : count);
        continue;
      }
      const uint32_t rgb = source.table != nullptr ? source.table->rgb(in[x] & 0xFF) : in[x];
      uint8_t* p = write.row + 4 * x;
      p[0] = static_cast<uint8_t>(rgb >> 16);
      p[1] = static_cast<uint8_t>(rgb >> 8);
      p[2] = static_cast<uint8_t>(rgb);
      // An alpha image takes precedence over the mask.
      p[3] = source.alpha != nullptr ? image_row8(*source.alpha, y)[x] : opaque ? 0xFF : 0;
    }
    png_write_row(write.png, write.row);
  }
  png_write_end(write.png, nullptr);
  return true;
}

}  // namespace

bool png_encode(const QBPngSource& source, QBImageBytes& output) {
  if (source.pixels == nullptr || source.pixels->width == 0 || source.pixels->height == 0) return false;
  PngWrite write;
  write.png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, error_exit, quiet_warning, nullptr,
                                        library_malloc, library_free);
  if (write.png != nullptr) write.info = png_create_info_struct(write.png);
  const bool ok = write.png != nullptr && write.info != nullptr && run_write(write, source, output);
  png_destroy_write_struct(&write.png, write.info != nullptr ? &write.info : nullptr);
  engine_delete(write.row);
  // After a failure the output may still hold the part of the file appended before it.
  return ok && !output.failed();
}
