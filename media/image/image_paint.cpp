// What the paint tools need of an image: editable pixels, their exchange (crop, the
// undo of a paint edit) and the redraw after a change.
#include "media/image/image.h"

#include "core/graphics/geometry.h"

bool QBImage::makeEditable() {
  if (pixels_ == nullptr && !makePixels()) {
    if (rect_.width == 0 || rect_.height == 0) return false;
    // Nothing to show yet: a white, transparent picture of the rectangle's size.
    QBImageBufferPtr pixels = image_make_buffer(32, rect_.width, rect_.height, 0xFF);
    QBImageBufferPtr mask = image_make_buffer(1, rect_.width, rect_.height, 0);
    if (pixels == nullptr || mask == nullptr) return false;
    freeData();
    pixels_ = std::move(pixels);
    mask_ = std::move(mask);
    pixel_width_ = rect_.width;
    pixel_height_ = rect_.height;
  }
  if (mask_ == nullptr) {
    mask_ = image_make_buffer(1, pixels_->width, pixels_->height, 0xFF);
    if (mask_ == nullptr) return false;
  }
  // Painting removes partial transparency.
  alpha_.reset();
  frames_.reset();
  return true;
}

void QBImage::exchangeEditable(QBImageBufferPtr& pixels, QBImageBufferPtr& mask) {
  pixels_.swap(pixels);
  mask_.swap(mask);
  alpha_.reset();
  if (pixels_ != nullptr) {
    pixel_width_ = pixels_->width;
    pixel_height_ = pixels_->height;
    rect_.width = pixel_width_;
    rect_.height = pixel_height_;
  }
}

void QBImage::paintChanged(const QBRectangle& area) {
  freeData();
  state_ |= QB_ISTATE_EDITED;
  freePixmaps();
  shown_pixels_.reset();
  shown_mask_.reset();
  shown_alpha_.reset();
  notifyUsers();
  QBRectangle dirty = area;
  dirty.x = static_cast<int16_t>(dirty.x + rect_.x);
  dirty.y = static_cast<int16_t>(dirty.y + rect_.y);
  redraw(util_intersect_rects(dirty, rect_), false);
  if (isMagnified() && paintHooks.changed != nullptr) paintHooks.changed(*this, util_intersect_rects(dirty, rect_));
}
