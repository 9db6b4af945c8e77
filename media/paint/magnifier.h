// QBMagnifier: the control (type 54, record tag 16, the type name of every control)
// that shows a part of the magnified image eight times enlarged on the card of the
// "Magnify" palette, and hands the presses and moves over it to the image as if they
// were made on the image itself. At most one image is magnified at a time.
#pragma once

#include <cstdint>

#include "objects/control/control.h"
#include "platform/io_status.h"

class QBImage;
class QBStack;

// The dropper: the colour the stack's window shows at (x, y) becomes the pen colour
// (the brush colour with control); nothing without a window.
void paint_pick_color(QBStack& stack, int16_t x, int16_t y);

class QBMagnifier : public QBControl {
 public:
  QBMagnifier() = default;
  QBMagnifier(const QBMagnifier& source, bool& ok) : QBControl(source, ok) {}
  ~QBMagnifier() override;

  uint16_t getType() const override { return QB_TYPE_MAGNIFIER; }
  // Becomes the magnifier control; its stack draws straight into its window.
  void open() override;
  // A magnified image stops being magnified (the window stays).
  void close() override;
  bool focusNext(bool fromStart) override;
  bool focusPrevious(bool fromEnd) override;
  // The point, mapped to the image (x / 8 + area left, y / 8 + area top), is the
  // image's mouse position; a paint drag of the image goes on there.
  bool mouseMove(int16_t x, int16_t y) override;
  void mouseLeave() override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  void setRect(const QBRectangle& rect) override { QBObject::setRect(rect); }
  // The magnified area, read from the image's window, each pixel 8 x 8.
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;

  // The record after its tag (the common object record), and its reader.
  static QBIOStatus readMagnifierRecord(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  static void connectReader();

 private:
  bool cursor_set_ = false;  // the pointer has been over it since it entered
  int16_t point_x_ = 0;      // the last point, mapped onto the image's card
  int16_t point_y_ = 0;
};

// Opens the magnifier on the point of the image (relative to it): the "Magnify" stack
// takes its sizes from the image and opens as a palette. False without that stack.
bool magnify_open(QBImage& image, int16_t x, int16_t y);
// The image stops being magnified; with `close_window` the palette closes.
void magnify_close(QBImage& image, bool close_window);
// The magnified image, or null; the area shown (relative to the image).
QBImage* magnify_image();
QBRectangle magnify_area();
// The striped frame around the magnified area, drawn by the image.
void magnify_draw_frame(QBImage& image, QBDrawContext& dc);
// The magnifier's timer to the image: the frame's stripes move, or the magnifier
// closes when the tool paints no more.
void magnify_step(QBImage& image);
// The changed area of the image (card coordinates) is shown again enlarged.
void magnify_show_change(QBImage& image, const QBRectangle& area);
// The magnified area moves by the offset, kept inside the image (a drag of the frame).
void magnify_move(QBImage& image, int16_t dx, int16_t dy);
// Whether the point (relative to the image) lies on the band of 8 pixels around the
// magnified area.
bool magnify_on_frame(const QBImage& image, int16_t x, int16_t y);

// The timer of the magnifier's frame (matched by address).
inline constexpr char QB_MESSAGE_MAGNIFY[] = "internal2";
