/*
 * Looks up the stack's shape image and hands its region to the display. Without an image or paint
 * services the region stays none and is still set, so the window does not keep an earlier shape.
 */
#include "objects/stack/window_shape.h"

#include "core/display/display.h"
#include "core/display/globals.h"
#include "objects/control/control.h"
#include "objects/control/paint_services.h"
#include "objects/stack/stack.h"

void stack_update_window_shape(QBStack& stack, QBDrawable* window) {
  if (QBscreen == nullptr || window == nullptr) return;
  QBRegion region = QBRegion::none;
  if (stack.getWindowShapeId() != 0 && QBpaintservices != nullptr) {
    auto* image = dynamic_cast<QBControl*>(stack.findControlById(QB_TYPE_IMAGE, stack.getWindowShapeId()));
    if (image != nullptr) region = QBpaintservices->makeShapeRegion(image);
  }
  QBscreen->setWindowShape(window, region);
}
