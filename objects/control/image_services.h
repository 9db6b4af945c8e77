// QBImageServices: what the import and export commands ask of the image control,
// which lies above them. The image layer installs one implementation in
// QBimageservices (objects/control/globals.h); until then there are no images to
// make or export.
#pragma once

#include <cstdint>

class QBByteBuilder;
class QBControl;
class QBObject;
struct QBImageBuffer;

// The image file formats of exportBytes.
enum QBExportFormat : uint16_t { QB_EXPORT_PPM = 0, QB_EXPORT_GIF = 4, QB_EXPORT_JPEG = 5, QB_EXPORT_PNG = 7 };

class QBImageServices {
 public:
  QBImageServices() = default;
  QBImageServices(const QBImageServices&) = delete;
  QBImageServices& operator=(const QBImageServices&) = delete;
  virtual ~QBImageServices() = default;

  // A new empty image owned by `owner` (a card or a group), not yet placed; the
  // caller owns it. Null when memory ran out.
  virtual QBControl* newImage(QBObject* owner) = 0;
  // The bytes of an image file (and of a PBM mask, or none) become the image's
  // picture; false for bytes that are no image the engine reads.
  virtual bool importBytes(QBControl* image, const uint8_t* data, uint64_t length, const uint8_t* mask,
                           uint64_t mask_length) = 0;
  // The pixels (32-bit 0x00RRGGBB, a snapshot of the screen) become the image's
  // picture at their size; false when memory ran out.
  virtual bool takePixels(QBControl* image, const QBImageBuffer& pixels) = 0;
  // The image's picture as a file of the format (4 GIF, 5 JPEG, 7 PNG, any other
  // PPM) and, with `pbm`, its mask as PBM; false when it has no pixels or a coder
  // failed.
  virtual bool exportBytes(QBControl* image, uint16_t format, QBByteBuilder& output, QBByteBuilder* pbm) = 0;
  // A copy of the image's picture (32-bit 0x00RRGGBB words), owned by the caller
  // (imagebuffer_destroy); null when it has no pixels or memory ran out.
  virtual QBImageBuffer* copyPixels(QBControl* image) = 0;
};
