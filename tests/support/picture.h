// Pictures of what a display drew, for tests that check pixels: a drawable (or an
// image) is written to PNG and compared pixel by pixel with a stored PNG of
// tests/pictures/. When they differ the picture that was got is written beside the
// build (its path is in the failure message) so that it can be looked at; with
// QB_UPDATE_PICTURES=1 in the environment the stored picture is (re)made instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/display.h"

// An image of 8-bit red, green and blue pixels, rows top first.
struct QBPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t at(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The pixels of a depth-32 (0x00RRGGBB) or depth-1 image (set bits black).
QBPicture picture_from_image(const QBImageBuffer& image);
// The whole of a drawable, read back through the display's getImage.
QBPicture picture_of(QBDisplay& display, QBDrawable* drawable);
bool picture_write_png(const QBPicture& picture, const std::string& path);
bool picture_read_png(const std::string& path, QBPicture& picture);

// Compares the drawable's pixels with tests/pictures/<name>.png.
::testing::AssertionResult picture_matches(QBDisplay& display, QBDrawable* drawable, const std::string& name);
::testing::AssertionResult picture_matches(const QBPicture& got, const std::string& name);
