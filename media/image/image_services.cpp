// The image layer's side of import and export: new images, their pictures from file
// bytes or the screen's pixels, and their pictures as file bytes.
#include "core/base/bytebuilder.h"
#include "core/graphics/imagebuffer.h"
#include "media/formats/decoded_image.h"
#include "media/image/connect.h"
#include "media/image/image.h"
#include "media/pixels/image_bytes.h"
#include "media/pixels/image_pixels.h"
#include "objects/control/globals.h"
#include "objects/control/image_services.h"

namespace {

// Returns false for bytes whose encoding failed, without touching the output. The too_long result
// is not examined; success rests on the return value of appendBytes.
bool copy_out(const QBImageBytes& bytes, QBByteBuilder& output) {
  bool too_long = false;
  return !bytes.failed() &&
         output.appendBytes(reinterpret_cast<const char*>(bytes.data()), bytes.length(), too_long);
}

// Bridges the control layer's interface to QBImage. Controls arrive as QBControl pointers and go
// through dynamic_cast, so a null pointer or a control of another type yields false or null.
class QBImageMaker : public QBImageServices {
 public:
  QBControl* newImage(QBObject* owner) override {
    auto* image = new QBImage;
    if (image != nullptr) image->setOwner(owner);
    return image;
  }
  bool importBytes(QBControl* image, const uint8_t* data, uint64_t length, const uint8_t* mask,
                   uint64_t mask_length) override {
    auto* target = dynamic_cast<QBImage*>(image);
    return target != nullptr && target->importBytes(data, length, mask, mask_length);
  }
  bool takePixels(QBControl* image, const QBImageBuffer& pixels) override {
    auto* target = dynamic_cast<QBImage*>(image);
    if (target == nullptr) return false;
    QBDecodedImage picture;
    picture.width = pixels.width;
    picture.height = pixels.height;
    // The caller's buffer is const and stays with the caller, so the image is given a copy.
    picture.pixels = image_copy_buffer(pixels);
    return picture.pixels != nullptr && target->takePixels(picture);
  }
  // A mask is requested only if pbm is given. The picture is appended before the mask, so after a
  // false result output may already hold the picture.
  bool exportBytes(QBControl* image, uint16_t format, QBByteBuilder& output, QBByteBuilder* pbm) override {
    auto* source = dynamic_cast<QBImage*>(image);
    if (source == nullptr) return false;
    // A format number that matches none of the three tests below is exported as ppm.
    QBImage::ExportFormat as = QBImage::ExportFormat::ppm;
    if (format == static_cast<uint16_t>(QBImage::ExportFormat::gif)) as = QBImage::ExportFormat::gif;
    if (format == static_cast<uint16_t>(QBImage::ExportFormat::jpeg)) as = QBImage::ExportFormat::jpeg;
    if (format == static_cast<uint16_t>(QBImage::ExportFormat::png)) as = QBImage::ExportFormat::png;
    QBImageBytes bytes;
    QBImageBytes mask;
    return source->exportBytes(as, bytes, pbm != nullptr ? &mask : nullptr) && copy_out(bytes, output) &&
           (pbm == nullptr || copy_out(mask, *pbm));
  }
  // makePixels() has to succeed before getPixels() is asked for the buffer. The result is a
  // separate copy, released to the caller, who must free it.
  QBImageBuffer* copyPixels(QBControl* image) override {
    auto* source = dynamic_cast<QBImage*>(image);
    if (source == nullptr || !source->makePixels() || source->getPixels() == nullptr) return nullptr;
    return image_copy_buffer(*source->getPixels()).release();
  }
};

// Holds no data of its own, so one instance serves all images.
QBImageMaker image_maker;

}  // namespace

// Stores the address of a file-level object, which stays valid while the program runs; callers
// must not delete it.
void media_connect_image_services() { QBimageservices = &image_maker; }
