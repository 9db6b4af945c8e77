/*
 * Turns a drawable's contents into 0x00RRGGBB pixels and compares them with a PNG on disk. A
 * drawable passes through picture_of, which finds its size and fetches the image, and
 * picture_from_image, which unifies the pixel formats; picture_matches then loads the stored PNG
 * and stops at the first difference. Reading and writing use libpng, which reports errors by
 * jumping back to setjmp, so both functions create their file and row buffer before that point.
 */
#include "support/picture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// unique_ptr calls this only for a non-null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Nothing here creates directories, so the folder must exist before a picture is written.
std::string stored_path(const std::string& name) { return std::string(QB_TEST_PICTURES_DIR) + "/" + name + ".png"; }

std::string got_path(const std::string& name) { return std::string(QB_TEST_PICTURES_OUT) + "/" + name + ".png"; }

}  // namespace

QBPicture picture_from_image(const QBImageBuffer& image) {
  QBPicture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
  for (uint32_t y = 0; y < image.height; ++y) {
    // Rows start bytes_per_line apart, which can be more than the pixels need when rows are
    // padded.
    const uint8_t* row = image.data + static_cast<size_t>(y) * image.bytes_per_line;
    for (uint32_t x = 0; x < image.width; ++x) {
      uint32_t value = 0;
      if (image.bits_per_pixel == 1) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        value = ((row[x / 8] >> (7 - x % 8)) & 1) != 0 ? 0x000000 : 0xFFFFFF;
      } else if (image.bits_per_pixel == 32) {
        memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
        // The top byte holds no colour and would otherwise make equal pixels compare as different.
        value &= 0xFFFFFF;
      } else if (image.bits_per_pixel == 8) {
        // Repeats the gray level in all three components: 0x80 becomes 0x808080.
        value = row[x] * 0x010101u;
      }
      picture.pixels[static_cast<size_t>(y) * image.width + x] = value;
    }
  }
  return picture;
}

QBPicture picture_of(QBDisplay& display, QBDrawable* drawable) {
  uint16_t width = 0;
  uint16_t height = 0;
  uint16_t depth = 0;
  QBRectangle rect{};
  // A pixmap has no window geometry, so its size is asked for second. A drawable that answers
  // neither gives an empty 0 x 0 picture.
  if (display.getWindowGeometry(drawable, rect)) {
    width = rect.width;
    height = rect.height;
  } else if (!display.getPixmapGeometry(drawable, width, height, depth)) {
    return QBPicture{};
  }
  QBImageBuffer* image = display.getImage(drawable, 0, 0, width, height);
  if (image == nullptr) return QBPicture{};
  // The pixels are copied out before the image is destroyed.
  QBPicture picture = picture_from_image(*image);
  display.destroyImage(image);
  return picture;
}

bool picture_write_png(const QBPicture& picture, const std::string& path) {
  File file(fopen(path.c_str(), "wb"));
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Made before setjmp, so that an error jump does not skip its destructor.
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < picture.height; ++y) {
    for (uint32_t x = 0; x < picture.width; ++x) {
      const uint32_t value = picture.at(x, y);
      // 0x00112233 is stored as the bytes 11, 22, 33.
      row[x * 3] = static_cast<uint8_t>(value >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(value >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(value);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// On false `picture` may be partly filled, since an error can strike after its size is set; use it
// only on true.
bool picture_read_png(const std::string& path, QBPicture& picture) {
  File file(fopen(path.c_str(), "rb"));
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<uint8_t> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // Together these bring 16-bit, palette, gray and alpha files to 8-bit RGB, the three bytes per
  // pixel that the loop below expects.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_palette_to_rgb(png);
  png_set_gray_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  // Must follow the conversions and precede png_get_rowbytes, which then gives the converted row
  // size.
  png_read_update_info(png, info);
  picture.width = png_get_image_width(png, info);
  picture.height = png_get_image_height(png, info);
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
  row.resize(png_get_rowbytes(png, info));
  for (uint32_t y = 0; y < picture.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (uint32_t x = 0; x < picture.width; ++x) {
      picture.pixels[static_cast<size_t>(y) * picture.width + x] =
          (static_cast<uint32_t>(row[x * 3]) << 16) | (static_cast<uint32_t>(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

::testing::AssertionResult picture_matches(const QBPicture& got, const std::string& name) {
  const char* update = getenv("QB_UPDATE_PICTURES");
  // Only the exact value "1" replaces the stored picture; nothing is compared then.
  if (update != nullptr && strcmp(update, "1") == 0) {
    if (!picture_write_png(got, stored_path(name))) {
      return ::testing::AssertionFailure() << "cannot write " << stored_path(name);
    }
    return ::testing::AssertionSuccess();
  }
  QBPicture stored;
  std::string difference;
  if (!picture_read_png(stored_path(name), stored)) {
    // Sizes are checked before pixels because at() does no range check and the loop uses one x,y
    // for both pictures.
    difference = "no stored picture " + stored_path(name);
  } else if (stored.width != got.width || stored.height != got.height) {
    difference = "size " + std::to_string(got.width) + " x " + std::to_string(got.height) + ", stored " +
                 std::to_string(stored.width) + " x " + std::to_string(stored.height);
  } else {
    // The break below leaves only the inner loop; the test of `difference` ends this one.
    for (uint32_t y = 0; y < got.height && difference.empty(); ++y) {
      for (uint32_t x = 0; x < got.width; ++x) {
        if (got.at(x, y) != stored.at(x, y)) {
          // The longest text, with ten-digit coordinates and eight-digit values, is 56 characters.
          char text[96];
          snprintf(text, sizeof text, "pixel %u,%u is %06X, stored %06X", x, y, got.at(x, y), stored.at(x, y));
          difference = text;
          break;
        }
      }
    }
  }
  if (difference.empty()) return ::testing::AssertionSuccess();
  const std::string path = got_path(name);
  const bool written = picture_write_png(got, path);
  return ::testing::AssertionFailure() << name << ": " << difference << "; "
                                       << (written ? "got " + path : "cannot write " + path);
}

::testing::AssertionResult picture_matches(QBDisplay& display, QBDrawable* drawable, const std::string& name) {
  // A drawable that cannot be read arrives as an empty picture and is compared like any other.
  return picture_matches(picture_of(display, drawable), name);
}
