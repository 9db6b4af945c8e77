// QBPaintServices: what the paint-edit commands (flip, rotate, crop) ask of the paint
// tools, which lie above them. The paint layer installs one implementation in
// QBpaintservices; until then the commands change nothing.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"

class QBControl;

class QBPaintServices {
 public:
  QBPaintServices() = default;
  QBPaintServices(const QBPaintServices&) = delete;
  QBPaintServices& operator=(const QBPaintServices&) = delete;
  virtual ~QBPaintServices() = default;

  // The whole image becomes the paint selection under the select tool; false when
  // the control is no image or has nothing to edit.
  virtual bool selectAll(QBControl* image) = 0;
  // Mirror or turn the paint selection of the image being edited (all of it selected
  // first when nothing is); nothing without an image being edited.
  virtual void flipSelection(bool horizontal) = 0;
  virtual void rotateSelection(int32_t angle) = 0;
  // The image takes the rectangle (card coordinates, at least 1 x 1).
  virtual bool crop(QBControl* image, const QBRectangle& rect) = 0;
};

extern QBPaintServices* QBpaintservices;  // borrowed from the paint layer; null until installed
