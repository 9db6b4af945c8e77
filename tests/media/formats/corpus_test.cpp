// Real image files from the test suites of libpng (PngSuite), giflib and libjpeg-turbo,
// fetched by tools/fetch-image-corpora into .cache/image-corpora: every one decodes, or
// is refused exactly where the library itself refuses it, to the pixels of the
// libraries' own decodes. The tests skip where the corpora are missing.
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef QB_TEST_GIF
#include <gif_lib.h>
#endif

#include "media/formats/gif.h"
#include "media/formats/jpeg_codec.h"
#include "media/formats/png_codec.h"
#include "media/formats/readers.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Built from the source folder fixed at compile time, so the tests find the corpora from any
// working directory.
fs::path corpora() { return fs::path(QB_SOURCE_DIR) / ".cache" / "image-corpora"; }

// A file that cannot be opened gives an empty vector and no error, so callers notice it by a
// failed decode or a size that does not match.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With the error code, a folder that cannot be opened gives an empty list instead of an exception.
// The callers' minimum counts catch that where they have one. Sorting gives a stable order, which
// directory iteration does not promise.
std::vector<fs::path> files(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().extension() == extension) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

// Has to be a macro used in the test body itself: GTEST_SKIP returns from the function it stands
// in, so from a helper the test would go on.
#define QB_NEED_CORPUS(folder)                                                                     \
  if (!fs::exists(folder)) GTEST_SKIP() << "no " << (folder) << ": run tools/fetch-image-corpora"

// libpng's own decode into RGBA rows, with the transforms the engine asks for and no
// gamma correction. False where libpng refuses the file.
struct PngReference {
  // Meaningful only when `png_reference` returned true, since a refusal can come after the size or
  // some rows were stored.
  uint32_t width = 0, height = 0;
  Bytes rgba;
};

// A read position over bytes owned elsewhere. `at` never passes the size, which keeps the
// subtraction in the read callback from wrapping.
struct PngInput {
  const Bytes* bytes;
  size_t at;
};

bool png_reference(const Bytes& file, PngReference& out) {
  // No block over 32 MB, as in the engine: libpng gives a text chunk whatever room its
  // length claims.
  png_structp png = png_create_read_struct_2(
      PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {}, nullptr,
      [](png_structp, png_alloc_size_t size) -> png_voidp { return size <= (png_alloc_size_t{1} << 25) ? malloc(size) : nullptr; },
      [](png_structp, png_voidp block) { free(block); });
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  // Returns 0 on the direct call. A later libpng error, the callback's "short" included, jumps
  // back here with a nonzero value, so one branch frees the structures and reports the refusal.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  PngInput input{&file, 0};
  png_set_read_fn(png, &input, [](png_structp p, png_bytep data, png_size_t n) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(p));
    if (in->bytes->size() - in->at < n) png_error(p, "short");
    memcpy(data, in->bytes->data() + in->at, n);
    in->at += n;
  });
  // Limits belong to the verdict: a picture over 65535 pixels either way is refused here, and
  // `png_decode` has to agree.
  png_set_user_limits(png, 65535, 65535);
  png_set_chunk_malloc_max(png, png_alloc_size_t{1} << 24);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  // These requests must come before `png_read_update_info`, which applies them to the row layout.
  // Palettes, low-bit greys and transparency chunks are expanded, 16-bit samples cut to 8, greys
  // spread to RGB, and pictures without alpha get 0xFF as a fourth byte. So each pixel takes four
  // bytes, which the buffer size below relies on.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  out.rgba.assign(size_t{out.width} * out.height * 4, 0);
  rows.resize(out.height);
  // Points into `rgba`, so the buffer must not be resized between here and the end of the read.
  for (uint32_t y = 0; y < out.height; ++y) rows[y] = out.rgba.data() + size_t{y} * out.width * 4;
  png_read_image(png, rows.data());
  // Reads on to the end of the file, so an error libpng raises after the pixels counts as a
  // refusal too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

TEST(Corpus, PngFilesDecodeAsLibpngDecodesThem) {
  QB_NEED_CORPUS(corpora() / "png");
  uint32_t decoded = 0;
  for (const char* folder : {"pngsuite", "testpngs"}) {
    for (const fs::path& path : files(corpora() / "png" / folder, ".png")) {
      SCOPED_TRACE(path.filename().string());
      const Bytes file = read_file(path);
      PngReference reference;
      const bool expected = png_reference(file, reference);
      QBDecodedImage image;
      const bool got = png_decode(file.data(), file.size(), 0, image);
      // The verdicts must match before anything else is compared, so a false `got` below means
      // that both refused the file.
      ASSERT_EQ(got, expected);
      if (!got) continue;
      ++decoded;
      ASSERT_EQ(image.width, reference.width);
      ASSERT_EQ(image.height, reference.height);
      // The first pixel that differs, if any.
      int64_t bad = -1;
      // Both loops stop at the first difference. Its index counts row by row: in a picture 32
      // wide, 69 is x 5 in row 2.
      for (uint32_t y = 0; y < reference.height && bad < 0; ++y)
        for (uint32_t x = 0; x < reference.width && bad < 0; ++x) {
          const uint8_t* p = reference.rgba.data() + (size_t{y} * reference.width + x) * 4;
          // A missing mask means that the whole picture is opaque.
          const bool opaque = image.mask == nullptr || image_bit(*image.mask, x, y);
          // Any alpha other than 0 must count as opaque, and an alpha plane, if there is one, must
          // hold the exact value. Colours are compared for opaque pixels only, so what lies under
          // a fully transparent one is free.
          if (opaque != (p[3] != 0) || (image.alpha != nullptr && image_row8(*image.alpha, y)[x] != p[3]) ||
              (opaque && image_row32(*image.pixels, y)[x] != image_rgb(p[0], p[1], p[2])))
            bad = int64_t{y} * reference.width + x;
        }
      EXPECT_EQ(bad, -1) << "first differing pixel";
    }
  }
  // The loops also pass over empty folders; this minimum makes a partly fetched corpus fail.
  EXPECT_GT(decoded, 100u);
}

TEST(Corpus, GifFilesDecodeToGiflibsReferences) {
  QB_NEED_CORPUS(corpora() / "gif");
  uint32_t compared = 0;
  for (const fs::path& path : files(corpora() / "gif" / "pic", ".gif")) {
    SCOPED_TRACE(path.filename().string());
    const Bytes file = read_file(path);
    QBDecodedImage image;
    ASSERT_TRUE(gif_decode(file.data(), file.size(), false, image));
    ASSERT_GE(image.frame_count, 1u);
    // The reference has the picture's name in another folder. Where it is missing the bytes are
    // empty and the size check below passes the file over.
    const Bytes reference = read_file(corpora() / "gif" / "tests" / (path.stem().string() + ".rgb"));
    // The references draw every image of a file over the last, transparency aside:
    // a one-image file that covers the screen is the first frame exactly.
    if (image.frame_count != 1 || image.mask != nullptr ||
        reference.size() != size_t{image.width} * image.height * 3)
      continue;
    ++compared;
    for (uint32_t y = 0; y < image.height; ++y)
      for (uint32_t x = 0; x < image.width; ++x) {
        const uint8_t* p = reference.data() + (size_t{y} * image.width + x) * 3;
        ASSERT_EQ(image_row32(*image.pixels, y)[x], image_rgb(p[0], p[1], p[2])) << x << "," << y;
      }
  }
  // Guards against a run in which the conditions above skipped nearly all the files.
  EXPECT_GT(compared, 3u);
  // The interlaced picture is its non-interlaced twin.
  QBDecodedImage plain, interlaced;
  const Bytes a = read_file(corpora() / "gif" / "pic" / "treescap.gif");
  const Bytes b = read_file(corpora() / "gif" / "pic" / "treescap-interlaced.gif");
  ASSERT_TRUE(gif_decode(a.data(), a.size(), false, plain));
  ASSERT_TRUE(gif_decode(b.data(), b.size(), false, interlaced));
  ASSERT_EQ(plain.width, interlaced.width);
  // Interlacing changes the order in which rows are stored, not the picture, so the decoded planes
  // agree byte for byte.
  EXPECT_EQ(memcmp(plain.pixels->data, interlaced.pixels->data, imagebuffer_plane_size(*plain.pixels)), 0);
}

#ifdef QB_TEST_GIF
struct GifInput {
  const Bytes* bytes;
  size_t at;
};

// Every frame the engine makes shows its image's pixels where giflib reads them: in
// the image's rectangle each pixel that is not the transparent index is opaque and has
// its table's colour (what lies around and behind it depends on the disposal).
TEST(Corpus, GifFramesShowThePixelsGiflibReads) {
  QB_NEED_CORPUS(corpora() / "gif");
  uint32_t frames = 0;
  for (const fs::path& path : files(corpora() / "gif" / "pic", ".gif")) {
    SCOPED_TRACE(path.filename().string());
    const Bytes file = read_file(path);
    GifInput input{&file, 0};
    int error = 0;
    // At the end of the bytes this hands over what is left and returns the smaller count, which
    // giflib itself takes as a failed read; the PNG callback raises the error instead.
    GifFileType* gif = DGifOpen(&input, [](GifFileType* g, GifByteType* out, int n) {
      auto* in = static_cast<GifInput*>(g->UserData);
      const size_t count = std::min(static_cast<size_t>(n), in->bytes->size() - in->at);
      memcpy(out, in->bytes->data() + in->at, count);
      in->at += count;
      return static_cast<int>(count);
    }, &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    QBDecodedImage image;
    ASSERT_TRUE(gif_decode(file.data(), file.size(), false, image));
    // Also makes `image.frames[i]` below valid for each giflib image.
    ASSERT_EQ(image.frame_count, static_cast<uint32_t>(gif->ImageCount));
    for (int i = 0; i < gif->ImageCount; ++i, ++frames) {
      const SavedImage& saved = gif->SavedImages[i];
      const GifImageDesc& desc = saved.ImageDesc;
      // An image's own colour table takes the place of the file's shared one.
      const ColorMapObject* colors = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
      ASSERT_NE(colors, nullptr);
      GraphicsControlBlock control{};
      // Set beforehand because giflib leaves the block alone when an image has no control
      // extension. The zero from the initialiser would make index 0 transparent.
      control.TransparentColor = NO_TRANSPARENT_COLOR;
      DGifSavedExtensionToGCB(gif, i, &control);
      const QBDecodedFrame& frame = image.frames[i];
      for (int y = 0; y < desc.Height; ++y)
        for (int x = 0; x < desc.Width; ++x) {
          const int index = saved.RasterBits[y * desc.Width + x];
          // An index past the table has no colour to compare with.
          if (index == control.TransparentColor || index >= colors->ColorCount) continue;
          // Raster positions count from the image's corner, frame positions from the screen's: x 3
          // in an image at Left 10 is column 13.
          const auto fx = static_cast<uint32_t>(desc.Left + x), fy = static_cast<uint32_t>(desc.Top + y);
          const GifColorType& c = colors->Colors[index];
          ASSERT_TRUE(image_opaque(frame.mask, fx, fy)) << "frame " << i << " at " << fx << "," << fy;
          ASSERT_EQ(image_row32(*frame.pixels, fy)[fx], image_rgb(c.Red, c.Green, c.Blue))
              << "frame " << i << " at " << fx << "," << fy;
        }
    }
    DGifCloseFile(gif, &error);
  }
  EXPECT_GT(frames, 10u);
}
#endif

// `manager` must stay the first member: libjpeg hands back a pointer to it, which the error
// handler casts to the whole struct to reach `jump`.
struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
};

bool jpeg_reference(const Bytes& file, uint32_t& width, uint32_t& height, Bytes& rgb) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  // The standard handler would end the process; this one jumps back to the setjmp below, which
  // turns the error into a false result.
  error.manager.error_exit = [](j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); };
  error.manager.output_message = [](j_common_ptr) {};
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), file.size());
  jpeg_read_header(&info, TRUE);
  // Set after the header, which chooses a default, and before decompression starts, so that grey
  // files also come out with three bytes a pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = info.output_width;
  height = info.output_height;
  rgb.assign(size_t{width} * height * 3, 0);
  // `output_scanline` moves on with each row read, so it both ends the loop and picks the next
  // place in `rgb`.
  while (info.output_scanline < height) {
    JSAMPROW row = rgb.data() + size_t{info.output_scanline} * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

TEST(Corpus, JpegFilesDecodeAsLibjpegDecodesThemAndTheOtherTestImagesRead) {
  QB_NEED_CORPUS(corpora() / "jpeg");
  for (const fs::path& path : files(corpora() / "jpeg", ".jpg")) {
    SCOPED_TRACE(path.filename().string());
    const Bytes file = read_file(path);
    uint32_t width = 0, height = 0;
    Bytes rgb;
    const bool expected = jpeg_reference(file, width, height, rgb);
    QBDecodedImage image;
    ASSERT_EQ(jpeg_decode(file.data(), file.size(), image), expected);
    // With the equality above, this requires `jpeg_decode` to refuse the file as well, so the
    // refusing path is tested too.
    if (path.filename() == "testorig12.jpg") {
      EXPECT_FALSE(expected);
    }
    if (!expected) continue;
    ASSERT_EQ(image.width, width);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* p = rgb.data() + (size_t{y} * width + x) * 3;
        ASSERT_EQ(image_row32(*image.pixels, y)[x], image_rgb(p[0], p[1], p[2])) << x << "," << y;
      }
  }
  // No reference decode here: the bitmaps only have to be accepted.
  for (const fs::path& path : files(corpora() / "jpeg", ".bmp")) {
    SCOPED_TRACE(path.filename().string());
    const Bytes file = read_file(path);
    QBDecodedImage image;
    EXPECT_TRUE(bmp_read(file.data(), file.size(), image));
  }
  const Bytes ppm = read_file(corpora() / "jpeg" / "testorig.ppm");
  QBDecodedImage image;
  ASSERT_TRUE(pnm_read(ppm.data(), ppm.size(), false, image));
  // The size is written out since no second decoder supplies it.
  EXPECT_EQ(image.width, 227);
  EXPECT_EQ(image.height, 149);
}

}  // namespace
