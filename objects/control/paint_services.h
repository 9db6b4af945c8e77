// QBPaintServices: what the paint-edit commands (flip, rotate, crop) ask of the paint
// tools, which lie above them. The paint layer installs one implementation in
// QBpaintservices; until then the commands change nothing.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"

class QBControl;
enum class QBCursor : uintptr_t;
enum class QBRegion : uintptr_t;
class QBObject;
struct QBColor;
struct QBDrawable;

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
  // The image's mask and hot spot become the shape of the brush, eraser or spray
  // (by its tool number); false when the control is no image with pixels.
  virtual bool setToolShape(uint16_t tool, QBControl* image) = 0;
  // The brush, eraser and spray take the engine's own shapes again.
  virtual void resetToolShapes() = 0;
  // A display cursor of the image's pixels, mask and hot spot, which the caller frees
  // through the display; none when the control is no image with pixels.
  virtual QBCursor makeCursor(QBControl* image) = 0;
  // A display region of the opaque pixels of the image's mask, which the caller gives
  // to the display or frees through it; none when the control is no image with a mask.
  virtual QBRegion makeShapeRegion(QBControl* image) = 0;
  // The image holding the paint selection, or null.
  virtual QBControl* selectionOwner() = 0;
  // The image the paint tools last painted on while it stays open, or null.
  virtual QBControl* editedImage() = 0;
  // The paint selection into the clipboard (copy, cut) and out of the image (cut,
  // delete); false without a selection.
  virtual bool copySelection() = 0;
  virtual bool cutSelection() = 0;
  virtual bool deleteSelection() = 0;
  // A held image's pixels float as the paint selection of the image, centred on it;
  // any selection there was is dropped first.
  virtual bool pasteImage(QBControl* image, QBControl* held) = 0;
  // The dropper: the colour the stack's window shows at (x, y) becomes the pen
  // colour (the brush colour with control); nothing without a window.
  virtual void pickColor(QBObject* stack, int16_t x, int16_t y) = 0;
  // Drops the paint selection into its image.
  virtual void endSelection() = 0;
  // A display pixmap of the image's rectangle holding its picture, for the pattern
  // cache (which frees it through the display); no colour cells are taken. False
  // when the object is no image with pixels or no pixmap could be made.
  virtual bool makePattern(QBObject* image, QBDrawable*& pixmap, QBColor*& colors, uint16_t& count) = 0;
};

extern QBPaintServices* QBpaintservices;  // borrowed from the paint layer; null until installed
