// The colour palette: its grid of the display's palette entries, the pick by a
// click, selectedColor and its tag-17 record.
#include "controls/palette/colorpalette.h"

#include <cstdio>
#include <memory>

#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object_properties.h"

namespace {

// Border style handed to draw3DBorder for both the chosen cell and the control's outer border.
constexpr uint16_t kRaised = 0;

// The caller lends the buffer. Sixteen bytes hold the longest int32_t, -2147483648, with its sign
// and terminator, and an snprintf failure gives an empty text instead of a negative length.
QBString numberText(char (&digits)[16], int32_t value) {
  const int n = snprintf(digits, sizeof digits, "%d", value);
  return QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0));
}

// With no display the depth counts as 1, so callers still get a valid 2 x 1 grid.
uint16_t screenDepth() { return QBscreen != nullptr ? QBscreen->getDepth() : 1; }

// The palette entry's pixel.
uint32_t entryPixel(uint16_t index) {
  // Zeroed first, so that without a display the pixel returned is 0 and not garbage.
  QBColor color{};
  if (QBscreen != nullptr) QBscreen->getPaletteEntry(index, color);
  return color.pixel;
}

}  // namespace

// For depths 1, 2, 4 and 6 the cells number two to the power of the depth: depth 4 gives 4 x 4 =
// 16, depth 6 gives 8 x 8 = 64. Every other depth, 8 and 24 alike, gets 16 x 16 = 256. Neither
// count is ever 0, so callers may divide by them.
void QBColorPalette::gridFor(uint16_t depth, uint16_t& columns, uint16_t& rows) {
  switch (depth) {
    case 1: columns = 2; rows = 1; break;
    case 2: columns = 2; rows = 2; break;
    case 4: columns = 4; rows = 4; break;
    case 6: columns = 8; rows = 8; break;
    default: columns = 16; rows = 16; break;
  }
}

QBControl* QBColorPalette::clone(bool attach, uint16_t how) {
  bool ok = true;
  // The unique_ptr frees a copy whose base part failed. Attaching waits until the copy is known to
  // be good, and release then hands ownership to the caller.
  std::unique_ptr<QBColorPalette> copy(new QBColorPalette(*this, ok));
  if (copy == nullptr || !ok) return nullptr;
  if (attach) copy->attach(how);
  return copy.release();
}

QBIOStatus QBColorPalette::read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  std::unique_ptr<QBColorPalette> palette(new QBColorPalette);
  if (palette == nullptr) return QBIOStatus::kError;
  // The owner is set before loading. On a failed load the half-read palette is destroyed and the
  // control argument stays untouched.
  palette->setOwner(owner);
  const QBIOStatus status = palette->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  control = palette.release();
  return QBIOStatus::kNormal;
}

QBIOStatus QBColorPalette::load(QBStream* stream, const char* version) {
  const QBIOStatus status = readRecord(stream, version);
  return status != QBIOStatus::kNormal ? status : readPropertySets(stream);
}

QBIOStatus QBColorPalette::save(QBStream* stream) {
  // The tag is written here but not read by load, which starts at the object record; the reader is
  // picked by tag before that.
  QBIOStatus status = io_write_u8(QB_TAG_COLOR_PALETTE, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  return status;
}

QBEvalStatus QBColorPalette::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                         bool effective) {
  if (property != QB_P_SELECTED_COLOR) return QBControl::getProperty(part, property, ep, index, effective);
  // The selection is kept as a pixel, so the display has to turn it back into red, green and blue.
  // Channels are 16 bits wide and the script sees the high byte: 65535 becomes 255. With no
  // display the answer is 0,0,0.
  QBColor color{};
  color.pixel = selected_pixel_;
  if (QBscreen != nullptr) QBscreen->queryColor(color, false);
  char text[32];
  const int n = snprintf(text, sizeof text, "%d,%d,%d", color.red >> 8, color.green >> 8, color.blue >> 8);
  return qb_answer_text(ep, text, static_cast<uint32_t>(n > 0 ? n : 0));
}

QBEvalStatus QBColorPalette::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                         const QBString& index, bool effective) {
  if (property != QB_P_SELECTED_COLOR) return QBControl::setProperty(part, property, value, name, index, effective);
  // A number is turned into text in place, because the colour parser takes only text; an array
  // goes to it as empty text.
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
  const QBString text = value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  QBColor color{};
  char* color_name = nullptr;
  if (QBscreen == nullptr || !QBscreen->parseColor(text, color, color_name)) {
    QBexecerrors.add(QB_EE_SELECTED_COLOR, 0, 0, text);
    return QBEvalStatus::kError;
  }
  engine_delete(color_name);
  // The pixel is what the display allocates for the colour; the cell goes back.
  QBscreen->allocColor(color, false);
  QBscreen->freeColor(color);
  selected_pixel_ = color.pixel;
  // A closed control only remembers the pixel; the next draw looks it up among the entries.
  if (isOpen()) redraw(rect_, true);
  return QBEvalStatus::kOk;
}

bool QBColorPalette::mouseMove(int16_t x, int16_t y) {
  if ((flags_ & QB_FLAG_VISIBLE) == 0 && !QBshowinvisibles) return false;
  // While the control is being moved or resized, the base class handles the pointer and the
  // position below is not updated.
  if ((state_ & (QB_CSTATE_MOVING | QB_CSTATE_RESIZING)) != 0) return QBControl::mouseMove(x, y);
  // mouseDown gets no coordinates, so it works from the position remembered here.
  mousex_ = x;
  mousey_ = y;
  const uint16_t tool = currentTool();
  if (tool != QB_TOOL_BROWSE && tool != QB_TOOL_POINTER) return false;
  // With the button held, the palette goes on claiming moves outside its rectangle.
  return util_point_in_rect(rect_, x, y) || (QBscreen != nullptr && QBscreen->getMouseButton(0));
}

bool QBColorPalette::mouseDown(uint16_t button) {
  char digits[16];
  // One press at a time: the bit set here refuses further presses until mouseUp clears it.
  if ((state_ & QB_CSTATE_PRESSED) != 0) return false;
  if (button == 2 || button == 3) {
    state_ |= QB_CSTATE_PRESSED;
    sendMessageWithString("mouseDown"_qb, numberText(digits, button));
    return true;
  }
  if (button != 1) return false;
  const uint16_t tool = currentTool();
  if (tool == QB_TOOL_POINTER) {
    state_ |= QB_CSTATE_PRESSED;
    editMouseDown(true);
    return true;
  }
  if (tool != QB_TOOL_BROWSE) return false;
  state_ |= QB_CSTATE_PRESSED;
  uint16_t columns = 0;
  uint16_t rows = 0;
  gridFor(screenDepth(), columns, rows);
  // The size checks guard the divisions below against a zero height or width.
  if (rect_.width != 0 && rect_.height != 0 && util_point_in_rect(rect_, mousex_, mousey_)) {
    // Scales the offset in the rectangle to a cell, in 32 bits so that the product can't overflow
    // 16. In a 160 x 80 palette with a 16 x 16 grid, a click 45 across and 25 down gives column 45
    // * 16 / 160 = 4 and row 25 * 16 / 80 = 5, so entry 5 * 16 + 4 = 84.
    const int32_t row = (int32_t{mousey_} - rect_.y) * rows / rect_.height;
    const int32_t column = (int32_t{mousex_} - rect_.x) * columns / rect_.width;
    selected_pixel_ = entryPixel(static_cast<uint16_t>(row * columns + column));
    redraw(rect_, true);
  }
  // Sent after the selection has changed, so a handler that asks for selectedColor gets the new
  // one.
  sendMessageWithString(QBString(QB_MESSAGE_MOUSE_DOWN, 9), "1"_qb);
  return true;
}

bool QBColorPalette::mouseUp(uint16_t button) {
  char digits[16];
  // A release counts only after a press this control accepted. The bit is cleared before any
  // message goes out, and for whichever button is released.
  if ((state_ & QB_CSTATE_PRESSED) == 0) return false;
  state_ &= ~uint32_t{QB_CSTATE_PRESSED};
  if (button == 2 || button == 3) {
    sendMessageWithString("mouseUp"_qb, numberText(digits, button));
    return true;
  }
  if (button != 1) return false;
  switch (currentTool()) {
    case QB_TOOL_BROWSE: sendMessageWithString("mouseUp"_qb, "1"_qb); return true;
    case QB_TOOL_POINTER: editMouseUp(); return true;
    default: return false;
  }
}

void QBColorPalette::draw(QBDrawContext& dc, const QBRectangle& dirty) {
  (void)dirty;
  uint16_t columns = 0;
  uint16_t rows = 0;
  gridFor(dc.getDepth(), columns, rows);
  const QBRectangle inner = util_inset_rect(rect_, static_cast<int16_t>(border_width_));
  const int32_t left = inner.x;
  const int32_t top = inner.y;
  const int32_t width = inner.width;
  const int32_t height = inner.height;
  bool bevelled = false;
  QBRectangle chosen{};
  for (int32_t r = 0; r < rows; ++r) {
    // Each edge is computed from the whole height or width, not by adding up a rounded cell size,
    // so neighbours share an edge and the last cell ends exactly at the far side. With width 100
    // and 16 columns the first edges are 0, 6, 12, 18 and 25, and the last is 100.
    const int32_t y0 = top + height * r / rows;
    const int32_t y1 = top + height * (r + 1) / rows;
    for (int32_t c = 0; c < columns; ++c) {
      const int32_t x0 = left + width * c / columns;
      const int32_t x1 = left + width * (c + 1) / columns;
      QBColor entry{};
      if (QBscreen != nullptr) QBscreen->getPaletteEntry(static_cast<uint16_t>(r * columns + c), entry);
      const QBRectangle cell{static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<uint16_t>(x1 - x0),
                             static_cast<uint16_t>(y1 - y0)};
      dc.setForeground(entry);
      dc.fillRect(cell);
      // Several entries can have the same pixel; only the first match is marked.
      if (!bevelled && entry.pixel == selected_pixel_) {
        bevelled = true;
        chosen = cell;
      }
    }
  }
  // Drawn after all the cells, since a later neighbour's fill could otherwise paint over the
  // bevel.
  if (bevelled) draw3DBorder(dc, chosen, kRaised, border_width_);
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) {
    if ((flags_ & QB_FLAG_THREE_D) != 0) {
      draw3DBorder(dc, rect_, kRaised, border_width_);
    } else {
      drawBorder(dc, rect_, border_width_);
    }
  }
  // The handles come last so that they lie on top of cells and border.
  if ((state_ & QB_STATE_SELECTED) != 0) drawHandles(dc);
}
