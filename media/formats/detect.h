// What an image file holds, by its first bytes.
#pragma once

#include <cstdint>

enum class QBImageFileKind : uint8_t {
  unknown,      // nothing the engine reads
  short_file,   // fewer than 32 bytes
  bad_gif,      // "GIF" with a version other than 87a and 89a
  gif,
  png,
  jpeg,
  pict,         // a version-2 picture (from `pict_offset` on)
  bmp,
  xbm,
  xpm,
  pnm,
};

struct QBImageFileInfo {
  QBImageFileKind kind = QBImageFileKind::unknown;
  uint64_t pict_offset = 0;  // 512 when the picture has a file header
  uint16_t pict_width = 0;   // the picture frame's size
  uint16_t pict_height = 0;
};

QBImageFileInfo image_detect(const uint8_t* data, uint64_t length);

// The picture frame of a version-2 QuickDraw picture at `data` (its first bytes, at
// least 14): false when it is no such picture or its frame has no area.
bool image_pict_frame(const uint8_t* data, uint64_t length, uint16_t& width, uint16_t& height);
