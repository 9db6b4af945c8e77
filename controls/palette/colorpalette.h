// QBColorPalette: the control that shows the display's palette as a grid of cells,
// as many as the screen's depth gives entries (up to 256), and lets a click pick
// one: selectedColor. The selection is not stored; the record is the object record
// and the property sets (tag 17).
#pragma once

#include <cstdint>

#include "objects/control/control.h"
#include "platform/io_status.h"

class QBColorPalette : public QBControl {
 public:
  QBColorPalette() = default;
  QBColorPalette& operator=(const QBColorPalette&) = delete;

  static QBIOStatus read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  QBIOStatus load(QBStream* stream, const char* version);

  uint16_t getType() const override { return QB_TYPE_COLORPALETTE; }
  const char* getTypeName() const override { return "colorPalette"; }
  bool mouseMove(int16_t x, int16_t y) override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;

  // Columns and rows of the grid for a screen depth.
  static void gridFor(uint16_t depth, uint16_t& columns, uint16_t& rows);
  uint32_t getSelectedPixel() const { return selected_pixel_; }

 private:
  // A copy has no selection.
  QBColorPalette(const QBColorPalette& source, bool& ok) : QBControl(source, ok) {}

  uint32_t selected_pixel_ = 0;  // a display pixel (palette index on a palette screen)
};
