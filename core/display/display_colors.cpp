// The display's colour, colormap, geometry-string and pixel members. They do the same
// on every platform, so they only hand the work to the shared colour, geometry and
// pixel functions, with the display's own screen size and colormap.
#include "core/display/display.h"
#include "core/values/execpoint.h"
#include "core/graphics/geometry_string.h"
#include "core/graphics/pixels.h"

namespace {

// Visual class of a palette display.
constexpr uint16_t kPaletteVisual = 3;

// The text becomes the exec point's value; on failure it is left empty.
bool set_text(QBExecPoint& ep, const char* text, uint32_t length) {
  if (ep.copyString(text, length)) return true;
  ep.clear();
  return false;
}

// As set_text, for an engine-allocated text, which is freed.
bool take_text(QBExecPoint& ep, char* text, uint32_t length) {
  bool ok = set_text(ep, text, length);
  engine_delete(text);
  return ok;
}

}  // namespace

bool QBDisplay::parseColor(const QBString& text, QBColor& color, char*& name) {
  return color_parse(text, color, name);
}

bool QBDisplay::parseColorName(const QBString& text, QBColor& color) { return color_parse_name(text, color); }

bool QBDisplay::parseColorList(const QBString& text, QBColor* colors, char** names, uint16_t count) {
  return color_parse_list(text, colors, names, count);
}

bool QBDisplay::readColormap() {
  if (colormap_size_ != 0 && (colormap_colors_ == nullptr || colormap_names_ == nullptr || cell_use_ == nullptr)) {
    return false;
  }
  if (!colormap_read_) {
    queryColors(colormap_colors_, colormap_size_);
    colormap_read_ = true;
  }
  return true;
}

bool QBDisplay::getColormap(QBExecPoint& ep) {
  static const char kFixed[] = "fixed";
  if (getVisualClass() != kPaletteVisual) return set_text(ep, kFixed, sizeof kFixed - 1);
  char* text = nullptr;
  uint32_t length = 0;
  if (!readColormap() || !color_colormap_text(colormap_colors_, colormap_names_, colormap_size_, text, length)) {
    ep.clear();
    return false;
  }
  return take_text(ep, text, length);
}

bool QBDisplay::setColormap(const QBString& text) {
  if (getVisualClass() != kPaletteVisual || !readColormap()) return false;
  for (uint16_t i = 0; i < colormap_size_; ++i) {
    engine_delete(colormap_names_[i]);
    colormap_names_[i] = nullptr;
    cell_use_[i] = 1;
  }
  if (!color_parse_list(text, colormap_colors_, colormap_names_, colormap_size_)) return false;
  installColormap();
  return true;
}

bool QBDisplay::colorNames(QBExecPoint& ep) {
  char* text = nullptr;
  uint32_t length = 0;
  if (!color_names_text(text, length)) {
    ep.clear();
    return false;
  }
  return take_text(ep, text, length);
}

uint32_t QBDisplay::getPixel(const QBImageBuffer& image, int32_t x, int32_t y) {
  return image_get_pixel(image, x, y);
}

bool QBDisplay::setPixel(QBImageBuffer& image, int32_t x, int32_t y, uint32_t value) {
  return image_set_pixel(image, x, y, value);
}

void QBDisplay::getChannelMasks(uint16_t& red_shift, uint16_t& green_shift, uint16_t& blue_shift,
                                uint16_t& red_bits, uint16_t& green_bits, uint16_t& blue_bits) const {
  red_shift = red_shift_;
  green_shift = green_shift_;
  blue_shift = blue_shift_;
  red_bits = red_bits_;
  green_bits = green_bits_;
  blue_bits = blue_bits_;
}

bool QBDisplay::parseGeometry(const QBString& text, QBRectangle& rect) {
  return geometry_string_parse(text, rect, getWidth(), getHeight());
}

bool QBDisplay::scaleImage(const QBImageBuffer& source, QBImageBuffer& destination) {
  return image_scale(source, destination);
}
