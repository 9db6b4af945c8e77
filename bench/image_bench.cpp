// The benchmark of the image code: decoding (into a whole picture in memory, as the
// engine does) and encoding a 4000 x 3000 PNG and JPEG,
// decoding a GIF of 100 frames and blending a 1024 x 768 picture at level 50, each
// next to the library alone doing the same work in this program (libpng, libjpeg,
// giflib; for the blend a plain loop of the same sums) and to ImageMagick's convert
// doing the same conversion as a process of its own, interleaved: engine, library,
// convert, engine, ... It prints the medians and the ratios engine / library (the
// glue's cost, which should stay within 1.2) and engine / convert (below 1).
//   qb_image_bench [runs]     (5 when not given)
#include <cstdio>  // before jpeglib.h, which uses FILE

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "media/formats/decoded_image.h"
#include "media/formats/gif.h"
#include "media/formats/jpeg_codec.h"
#include "media/formats/png_codec.h"
#include "media/formats/writers.h"
#include "media/pixels/blend.h"
#include "media/pixels/image_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;


[[noreturn]] void fail(const char* what) {
  fprintf(stderr, "qb_image_bench: %s\n", what);
  exit(1);
}

// Keeps the work from being optimised away.
volatile uint64_t sink = 0;

// A picture with smooth gradients and some texture, as a photograph has.
QBImageBufferPtr make_picture(uint32_t width, uint32_t height) {
  QBImageBufferPtr picture = image_make_buffer(32, width, height, 0);
  if (picture == nullptr) fail("no memory for the picture");
  // The seed is fixed, so two calls with the same size give the same pixels and the files do not
  // change from run to run.
  uint32_t noise = 12345;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t* row = image_row32(*picture, y);
    for (uint32_t x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps at 32 bits by definition, which this generator relies on. The
      // grain comes from the high bits because the low bits of such a sequence repeat after a
      // short period.
      noise = noise * 1103515245u + 12345u;
      const uint32_t grain = (noise >> 24) & 0x0F;
      // Each channel wraps instead of clamping: at x = 3999 of 4000 the ramp gives 254, and a
      // grain of 15 makes 269, which is stored as 13.
      row[x] = image_rgb((x * 255 / width + grain) & 0xFF, (y * 255 / height + grain) & 0xFF,
                         (((x + y) / 16) * 7 + grain) & 0xFF);
    }
  }
  return picture;
}

Bytes bytes_of(const QBImageBytes& bytes) { return Bytes(bytes.data(), bytes.data() + bytes.length()); }

void write_file(const std::string& path, const Bytes& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  // fclose is part of the test because buffered bytes may reach the disk only then, so a full disk
  // can show up there first.
  if (file == nullptr || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || fclose(file) != 0)
    fail("cannot write a file in the temporary folder");
}

// The RGBA rows the engine's PNG encoder writes, for libpng alone.
Bytes rgba_rows(const QBImageBuffer& picture) {
  Bytes rows(static_cast<size_t>(picture.width) * picture.height * 4);
  for (uint32_t y = 0; y < picture.height; ++y) {
    const uint32_t* in = image_row32(picture, y);
    uint8_t* out = rows.data() + static_cast<size_t>(y) * picture.width * 4;
    for (uint32_t x = 0; x < picture.width; ++x) {
      // A pixel holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. The shifts give
      // the file's byte order on any machine: 0x00102030 becomes 10 20 30 FF.
      out[4 * x] = static_cast<uint8_t>(in[x] >> 16);
      out[4 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
      out[4 * x + 2] = static_cast<uint8_t>(in[x]);
      out[4 * x + 3] = 0xFF;
    }
  }
  return rows;
}

// libpng alone.

struct PngReader {
  // Borrowed: the bytes must outlive the reader. The position after them never passes the end of
  // the data.
  const Bytes* data;
  size_t at;
};

void png_read_memory(png_structp png, png_bytep out, png_size_t count) {
  auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
  // A libpng read callback has no return value, so a short read is reported through png_error,
  // which does not return but jumps to the setjmp in libpng_decode.
  if (reader->at + count > reader->data->size()) png_error(png, "short");
  memcpy(out, reader->data->data() + reader->at, count);
  reader->at += count;
}

void png_write_memory(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

// libpng wants a flush callback beside a custom writer; given null it would fall back to its own,
// which takes the io pointer for a FILE.
void png_flush_nothing(png_structp) {}

uint64_t libpng_decode(const Bytes& file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngReader reader{&file, 0};
  Bytes picture;
  std::vector<png_bytep> rows;
  uint64_t sum = 0;
  // A libpng error comes back here with a nonzero value, skips the body and goes on to the destroy
  // call. The function then returns 0, since sum is set only after the last read.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &reader, png_read_memory);
    png_read_info(png, info);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Applies the transformations above to info. It has to come before the row size is asked for,
    // which would otherwise be that of the file's own format; with four 8-bit channels a row of
    // 4000 pixels takes 16,000 bytes.
    png_read_update_info(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    const uint32_t height = png_get_image_height(png, info);
    picture.resize(row_bytes * height);
    // The row pointers point into picture, so it must have its final size before this loop.
    for (uint32_t y = 0; y < height; ++y) rows.push_back(picture.data() + row_bytes * y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    sum = picture[0];
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return sum;
}

Bytes libpng_encode(const Bytes& rgba, uint32_t width, uint32_t height) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    // The encoded file grows in out through png_write_memory. No compression level or filter is
    // chosen, so libpng's defaults apply.
    png_set_write_fn(png, &out, png_write_memory, png_flush_nothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y) png_write_row(png, rgba.data() + static_cast<size_t>(y) * width * 4);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  return out;
}

// libjpeg alone.

uint64_t libjpeg_decode(const Bytes& file) {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  // Set before the create call, which can already report errors. The standard handler prints its
  // message and exits the process, so no setjmp is needed here.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  // Has to stand between reading the header, which picks a default output colour space, and
  // starting the decompression, which fixes the output size and components used below.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t row_bytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
  Bytes picture(row_bytes * cinfo.output_height);
  // jpeg_read_scanlines advances output_scanline itself, so the row address is worked out anew on
  // each turn. All rows must be read before jpeg_finish_decompress, which treats missing ones as
  // an error.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {picture.data() + row_bytes * cinfo.output_scanline};
    jpeg_read_scanlines(&cinfo, rows, 1);
  }
  const uint64_t sum = picture[0];
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return sum;
}

uint64_t libjpeg_encode(const Bytes& rgb, uint32_t width, uint32_t height, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer and size 0 libjpeg allocates the memory and enlarges it as needed. The
  // pointer and size are final only after jpeg_finish_compress, and the buffer is the caller's to
  // free.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so they come after it; they also set a quality, so the
  // wanted one must follow them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // JSAMPROW is not const, but the compressor only reads its input rows.
    JSAMPROW rows[1] = {const_cast<uint8_t*>(rgb.data()) + static_cast<size_t>(cinfo.next_scanline) * width * 3};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  free(out);
  return size;
}

// giflib alone: every frame decoded (not composed).

struct GifReader {
  const Bytes* data;
  size_t at;
};

int gif_read_memory(GifFileType* gif, GifByteType* out, int count) {
  auto* reader = static_cast<GifReader*>(gif->UserData);
  // At the end of the data this returns fewer bytes than asked, which giflib takes as a read
  // error. The position never exceeds the size, so the subtraction cannot wrap.
  const size_t n = std::min(static_cast<size_t>(count), reader->data->size() - reader->at);
  memcpy(out, reader->data->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

uint64_t giflib_decode(const Bytes& file) {
  GifReader reader{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, gif_read_memory, &error);
  if (gif == nullptr) fail("giflib refused the GIF");
  // DGifSlurp decodes all the frames into memory owned by gif, which DGifCloseFile frees; the
  // count is therefore taken first. A failed decode counts as 0 frames.
  const uint64_t frames = DGifSlurp(gif) == GIF_OK ? static_cast<uint64_t>(gif->ImageCount) : 0;
  DGifCloseFile(gif, &error);
  return frames;
}

// A GIF of `frames` copies of one picture's image block, each with a delay.
Bytes animated(const Bytes& still, uint32_t frames) {
  // A GIF starts with a 6-byte signature and a 7-byte screen descriptor. Bit 7 of byte 10 says
  // that a global colour table follows, and its low three bits give the size: 7 means 3 << 8 = 768
  // bytes, so the blocks start at 781.
  size_t at = 13;
  if ((still[10] & 0x80) != 0) at += 3u << ((still[10] & 7) + 1);
  size_t image = at;
  while (image < still.size() && still[image] != 0x2C) {
    // Extensions before the image: introducer, label, then sub-blocks.
    if (still[image] != 0x21) fail("the still GIF has an unexpected block");
    // Steps over introducer and label, then from one sub-block length to the next until the zero.
    // For a graphic control extension that is 2 bytes, then 4 + 1, then the terminator: 8 in all.
    image += 2;
    while (still[image] != 0) image += still[image] + 1u;
    ++image;
  }
  // Keeps only the header and the global colour table. Extensions found before the image are left
  // out, as each frame gets a control block of its own.
  Bytes out(still.begin(), still.begin() + static_cast<long>(at));
  // Graphic control extensions belong to version 89a, so the signature is set to it whatever the
  // still picture had.
  memcpy(out.data(), "GIF89a", 6);
  // Runs from the image separator up to, but without, the final trailer byte. This expects a still
  // with a single image and the trailer as its last byte.
  const Bytes block(still.begin() + static_cast<long>(image), still.end() - 1);
  // A graphic control extension: 4 bytes of data with no flags, a little-endian delay of 5
  // hundredths of a second and an unused transparent index, then the terminator.
  static constexpr uint8_t kControl[8] = {0x21, 0xF9, 4, 0, 5, 0, 0, 0};
  for (uint32_t i = 0; i < frames; ++i) {
    out.insert(out.end(), kControl, kControl + 8);
    out.insert(out.end(), block.begin(), block.end());
  }
  out.push_back(0x3B);
  return out;
}

// The functions capture the locals of main by reference, so a row must run while those are alive.
// An empty convert leaves out the last two columns.
struct Row {
  const char* name;
  std::function<void()> engine;
  std::function<void()> library;
  std::string convert;  // the command, run through the shell
};

// Taking turns within each run lets a slow spell of the machine fall on all the contenders alike.
// The convert time includes starting the shell and the process.
void run_row(const Row& row, int runs) {
  std::vector<double> e, l, c;
  for (int i = 0; i < runs; ++i) {
    e.push_back(bench_seconds_of(row.engine));
    l.push_back(bench_seconds_of(row.library));
    if (!row.convert.empty()) {
      c.push_back(bench_seconds_of([&] {
        if (std::system(row.convert.c_str()) != 0) fail("convert failed (is ImageMagick installed?)");
      }));
    }
  }
  const double me = bench_median(e), ml = bench_median(l);
  printf("%-12s %9.4f %9.4f %7.2f", row.name, me, ml, ml > 0 ? me / ml : 0.0);
  if (!c.empty()) {
    const double mc = bench_median(c);
    printf(" %9.4f %7.2f", mc, mc > 0 ? me / mc : 0.0);
  }
  printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, so the medians always have a value to
  // work on.
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  const char* tmp = getenv("TMPDIR");
  const std::string dir = std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/qb_image_bench";
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) fail("cannot make the temporary folder");

  // The files of every row, made once by the engine's coders.
  QBImageBufferPtr big = make_picture(4000, 3000);
  QBPngSource png_source;
  // A raw pointer into big, used again by the pngencode row, so big has to live until the rows
  // have run.
  png_source.pixels = big.get();
  png_source.screen_gamma = 2.2;
  QBImageBytes png_made, jpeg_made, ppm_made;
  if (!png_encode(png_source, png_made) || !jpeg_encode(*big, nullptr, 75, jpeg_made) ||
      !image_write_ppm(*big, ppm_made))
    fail("the engine could not encode the picture");
  const Bytes png = bytes_of(png_made), jpeg = bytes_of(jpeg_made);
  write_file(dir + "/big.png", png);
  write_file(dir + "/big.jpg", jpeg);
  write_file(dir + "/big.ppm", bytes_of(ppm_made));
  const Bytes rgba = rgba_rows(*big);
  Bytes rgb(static_cast<size_t>(big->width) * big->height * 3);
  // Drops the fourth byte of each pixel, because libjpeg_encode declares three components per
  // pixel.
  for (size_t i = 0, n = static_cast<size_t>(big->width) * big->height; i < n; ++i) memcpy(&rgb[i * 3], &rgba[i * 4], 3);

  QBImageBufferPtr frame = make_picture(320, 240);
  QBGifSource gif_source;
  gif_source.index = frame.get();
  QBImageBytes still;
  if (!gif_encode(gif_source, still)) fail("the engine could not encode the GIF");
  const Bytes gif = animated(bytes_of(still), 100);
  write_file(dir + "/frames.gif", gif);

  QBImageBufferPtr top = make_picture(1024, 768);
  QBImageBufferPtr under = make_picture(768, 1024);
  QBImageBufferPtr turned = image_make_buffer(32, 1024, 768, 0);
  // A quarter turn counterclockwise: the top left pixel comes from row 0, column 767 of under. Two
  // pictures made at the same size would be identical, so the turn is what makes the layers
  // differ.
  for (uint32_t y = 0; y < 768; ++y)
    for (uint32_t x = 0; x < 1024; ++x) image_row32(*turned, y)[x] = image_row32(*under, x)[767 - y];
  QBImageBufferPtr target = image_copy_buffer(*turned);
  QBImageBytes top_ppm, turned_ppm;
  image_write_ppm(*top, top_ppm);
  image_write_ppm(*turned, turned_ppm);
  write_file(dir + "/top.ppm", bytes_of(top_ppm));
  // Despite its name this file holds the turned picture, which has the same 1024 x 768 size as
  // top.
  write_file(dir + "/under.ppm", bytes_of(turned_ppm));
  const std::string quiet = " 2>/dev/null";
  // The opening quote is closed by each command after its extension, as in out + ".png'".
  const std::string out = " '" + dir + "/out";

  const std::vector<Row> rows = {
      {"pngdecode", [&] { QBDecodedImage d; sink = sink + png_decode(png.data(), png.size(), 0, d); },
       [&] { sink = sink + libpng_decode(png); },
       "convert '" + dir + "/big.png' ppm:/dev/null" + quiet},
      {"pngencode", [&] { QBImageBytes o; sink = sink + png_encode(png_source, o); },
       [&] { sink = sink + libpng_encode(rgba, 4000, 3000).size(); },
       "convert '" + dir + "/big.ppm'" + out + ".png'" + quiet},
      {"jpegdecode", [&] { QBDecodedImage d; sink = sink + jpeg_decode(jpeg.data(), jpeg.size(), d); },
       [&] { sink = sink + libjpeg_decode(jpeg); },
       "convert '" + dir + "/big.jpg' ppm:/dev/null" + quiet},
      {"jpegencode", [&] { QBImageBytes o; sink = sink + jpeg_encode(*big, nullptr, 75, o); },
       [&] { sink = sink + libjpeg_encode(rgb, 4000, 3000, 75); },
       "convert '" + dir + "/big.ppm' -quality 75" + out + ".jpg'" + quiet},
      {"gifdecode", [&] { QBDecodedImage d; sink = sink + gif_decode(gif.data(), gif.size(), false, d); },
       [&] { sink = sink + giflib_decode(gif); },
       "convert '" + dir + "/frames.gif' -coalesce ppm:/dev/null" + quiet},
      {"blend",
       [&] {
         image_blend(*top, nullptr, nullptr, 0, 0, 1024, 768, *target, 0, 0, image_blend_index(50));
         sink = sink + image_row32(*target, 0)[0];
       },
       [&] {
         // The same sums written out by hand: the bound of the table's indirect call.
         for (uint32_t y = 0; y < 768; ++y) {
           const uint32_t* s = image_row32(*top, y);
           // Reads turned, which stays unchanged, and writes to target, the buffer the engine
           // blends into in place.
           const uint32_t* d = image_row32(*turned, y);
           uint32_t* o = image_row32(*target, y);
           for (uint32_t x = 0; x < 1024; ++x) {
             // The weights add up to 256, so the shift divides by their sum and the result fits a
             // byte: 200 over 100 gives (25400 + 12900) >> 8 = 149.
             const uint32_t r = (((s[x] >> 16) & 0xFF) * 127 + ((d[x] >> 16) & 0xFF) * 129) >> 8;
             const uint32_t g = (((s[x] >> 8) & 0xFF) * 127 + ((d[x] >> 8) & 0xFF) * 129) >> 8;
             const uint32_t b = ((s[x] & 0xFF) * 127 + (d[x] & 0xFF) * 129) >> 8;
             o[x] = (r << 16) | (g << 8) | b;
           }
         }
         sink = sink + image_row32(*target, 0)[0];
       },
       "convert '" + dir + "/under.ppm' '" + dir + "/top.ppm' -compose blend -define compose:args=50 -composite" +
           out + ".ppm'" + quiet},
  };
  printf("%-12s %9s %9s %7s %9s %7s\n", "workload", "engine", "library", "ratio", "convert", "ratio");
  for (const Row& row : rows) run_row(row, runs);
  return std::system(("rm -rf '" + dir + "'").c_str()) == 0 ? 0 : 1;
}
