// The paint tools' drag on an image (points relative to the image): the press, each
// move and the release; and the editing operations on the paint selection.
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"
#include "media/pixels/image_pixels.h"

class QBImage;

// False when the press is not taken (nothing editable, a click outside the image).
bool paint_begin(QBImage& image, uint16_t tool, uint16_t button, int16_t x, int16_t y);
void paint_drag(QBImage& image, int16_t x, int16_t y);
// True when the drag is over (a polygon goes on until a click on its last point).
bool paint_end(QBImage& image);
// A double click ends a polygon in progress: it is drawn. False when none runs.
bool paint_end_polygon(QBImage& image);

// The paint selection. selectAll makes the whole image the selection under the
// select tool (the tool before it remembered); endSelection drops it, a floating
// selection first left in the image.
bool paint_select_all(QBImage& image);
void paint_end_selection();
// The image holding the paint selection, or null.
QBImage* paint_selection_owner();
// Mirrors the selected pixels in place.
void paint_flip_selection(bool horizontal);
// Turns the selected pixels by the angle (1..359) about the selection's centre; the
// turned pixels float there, cut at the image's edges.
void paint_rotate_selection(int32_t angle);
// The image takes the rectangle (absolute, at least 1 x 1): its pixels that lie
// inside it stay where they are, the rest of it is white and transparent.
bool paint_crop(QBImage& image, const QBRectangle& rect);
// Copies of the pixels and mask of the paint selection (null when memory ran out)
// and its rectangle (relative to the image); false when the image holds no selection.
bool paint_selected_pixels(const QBImage& image, QBImageBufferPtr& pixels, QBImageBufferPtr& mask, QBRectangle& area);
// The clipboard is cleared and takes an image of the selected pixels, placed where
// they lie on the card. False without a selection.
bool paint_copy_selection();
// The selected pixels become transparent (floating ones go, leaving what lay under
// them); cut copies them first.
bool paint_delete_selection();
bool paint_cut_selection();
// Copies of the held image's pixels float as the selection of the image, centred on
// it, under the select tool (the tool before it remembered).
bool paint_paste_image(QBImage& image, QBImage& held);
// Undo of the last paint edit: the pixels before it and the pixels now are exchanged,
// so a second undo redoes it. False when there is none for the image.
bool paint_undo(QBImage& image);
// The pixels an undo would put back go.
void paint_free_undo(QBImage& image);
// The marching ants' step: the phase advances and the selection's outline is drawn
// again. False when the image holds no selection.
bool paint_ants_step(QBImage& image);
