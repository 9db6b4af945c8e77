/*
 * Tells an image's format from its leading bytes, without decoding it. Signatures are tried in
 * turn, and PICT comes last because its marker lies behind a frame rectangle and perhaps a
 * 512-byte header. For PICT the result also carries the frame's size and the offset where the
 * picture starts.
 */
#include "media/formats/detect.h"

#include <cstring>

namespace {

constexpr uint64_t kProbe = 32;
constexpr uint64_t kPictHeader = 512;

bool begins(const uint8_t* data, uint64_t length, const char* prefix) {
  const size_t n = strlen(prefix);
  return length >= n && memcmp(data, prefix, n) == 0;
}

}  // namespace

bool image_pict_frame(const uint8_t* data, uint64_t length, uint16_t& width, uint16_t& height) {
  if (length < 14 || data[10] != 0x00 || data[11] != 0x11 || data[12] != 0x02 || data[13] != 0xFF) return false;
  // Edges are signed: left -10 and right 90 give a width of 100. The widest span, 65535, still
  // fits the unsigned result.
  auto be16 = [&](uint32_t at) { return static_cast<int16_t>((data[at] << 8) | data[at + 1]); };
  const int32_t top = be16(2), left = be16(4), bottom = be16(6), right = be16(8);
  if (right <= left || bottom <= top) return false;
  width = static_cast<uint16_t>(right - left);
  height = static_cast<uint16_t>(bottom - top);
  return true;
}

QBImageFileInfo image_detect(const uint8_t* data, uint64_t length) {
  QBImageFileInfo info;
  // From here on the fixed-index reads below need no length checks of their own.
  if (length < kProbe) {
    info.kind = QBImageFileKind::short_file;
    return info;
  }
  if (begins(data, length, "GIF")) {
    // Other GIF versions get their own kind instead of falling through to the later tests.
    info.kind = begins(data, length, "GIF87a") || begins(data, length, "GIF89a") ? QBImageFileKind::gif
                                                                                  : QBImageFileKind::bad_gif;
  } else if (data[0] == 0x89 && begins(data + 1, length - 1, "PNG")) {
    info.kind = QBImageFileKind::png;
  } else if (data[0] == 0xFF && data[1] == 0xD8) {
    info.kind = QBImageFileKind::jpeg;
  } else if (begins(data, length, "BM")) {
    info.kind = QBImageFileKind::bmp;
  } else if (begins(data, length, "#define")) {
    info.kind = QBImageFileKind::xbm;
  } else if (begins(data, length, "/* XPM */")) {
    info.kind = QBImageFileKind::xpm;
  } else if (data[0] == 'P' && data[1] >= '1' && data[1] <= '6') {
    info.kind = QBImageFileKind::pnm;
  } else {
    static constexpr uint8_t kZeros[8] = {};
    uint64_t offset = 0;
    // Eight zero bytes suggest the blank header, so the frame is looked for at 512. That needs at
    // least 544 bytes; with fewer, the kind keeps its default.
    if (memcmp(data, kZeros, sizeof kZeros) == 0) {
      if (length < kPictHeader + kProbe) return info;
      offset = kPictHeader;
    }
    if (image_pict_frame(data + offset, length - offset, info.pict_width, info.pict_height)) {
      info.kind = QBImageFileKind::pict;
      info.pict_offset = offset;
    }
  }
  return info;
}
