// The image layer's side of button icons: an icon is an image, told of its users.
#include <memory>

#include "controls/button/globals.h"
#include "controls/button/icon_services.h"
#include "core/graphics/imagebuffer.h"
#include "media/image/connect.h"
#include "media/image/image.h"

namespace {

// The button layer knows an image only as a QBControl, so users, sizes and drawing go through a
// dynamic_cast, and null or another kind of control is turned down.
class QBImageIcons : public QBIconServices {
 public:
  bool addUser(QBControl* image, QBListNode* user) override {
    auto* shown = dynamic_cast<QBImage*>(image);
    return shown != nullptr && shown->addUser(user);
  }
  void removeUser(QBControl* image, QBListNode* user) override {
    if (auto* shown = dynamic_cast<QBImage*>(image)) shown->removeUser(user);
  }
  // The size stays 0 by 0 when there are no pixels to show; otherwise it is that of the picture as
  // shown, turned or scaled.
  void shownSize(QBControl* image, uint16_t& width, uint16_t& height) override {
    width = height = 0;
    auto* shown = dynamic_cast<QBImage*>(image);
    if (shown == nullptr || !shown->makePixels()) return;
    const QBImageBuffer* pixels = shown->getShownPixels();
    if (pixels == nullptr) return;
    width = static_cast<uint16_t>(pixels->width);
    height = static_cast<uint16_t>(pixels->height);
  }
  void drawCentered(QBControl* image, QBDrawContext& dc, int32_t cx, int32_t cy) override {
    auto* shown = dynamic_cast<QBImage*>(image);
    if (shown != nullptr && shown->makePixels()) shown->drawCentered(dc, cx, cy);
  }
  // The caller receives an image that is already open and gives it back through deleteImage.
  QBControl* makeGifImage(const uint8_t* bytes, uint32_t length) override {
    std::unique_ptr<QBImage> image(new QBImage);
    if (image == nullptr || !image->setImageText(QBString(reinterpret_cast<const char*>(bytes), length))) {
      return nullptr;
    }
    image->open();
    return image.release();
  }
  void deleteImage(QBControl* image) override {
    if (image == nullptr) return;
    // Undoes the open of makeGifImage, so the pixels go while the image is still whole.
    image->close();
    delete image;
  }
};

QBImageIcons icon_services;

}  // namespace

void media_connect_icons() { QBiconservices = &icon_services; }
