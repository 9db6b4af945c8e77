// The shapes of the brush, the eraser and the spray: the images the brush, eraser and
// spray properties chose, or the engine's own when none was chosen.
#pragma once

#include <cstdint>

#include "core/display/display.h"
#include "media/paint/paint_state.h"

class QBImage;

// The shape of the tool (brush, eraser or spray), made when first asked for; null when
// memory ran out.
const QBToolShape* tool_shape(QBPaintState& ps, uint16_t tool);
// The image's mask (opaque where it has no mask) and hot spot become the tool's
// shape. False when it has no pixels or memory ran out.
bool set_tool_shape(QBPaintState& ps, uint16_t tool, QBImage& image);
// The brush, eraser and spray take the engine's own shapes again.
void reset_tool_shapes(QBPaintState& ps);
// A display cursor of the image's pixels and mask with its hot spot, for the caller to
// free through the display; none without pixels or a display, or when memory ran out.
QBCursor image_make_cursor(QBImage& image);
// A display region of the opaque pixels of the image's mask, owned by the caller
// (through the display); none without a mask.
QBRegion image_make_shape_region(QBImage& image);
