// QBScrollbar: the control that shows a value between a start and an end value as a
// thumb in a track: an ordinary scrollbar, a scale or a progress bar. Every change
// by the user or a script goes through setValue, which sends its message
// ("scrollbarLineInc", "scrollbarDrag" ...). Fields own scrollbars of their own,
// which take no messages. Stored as a tag-15 record.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "objects/control/control.h"
#include "platform/io_status.h"

inline constexpr uint32_t QB_SCROLLBAR_HORIZONTAL = 0x1;
inline constexpr uint32_t QB_SCROLLBAR_VALUES = 0x4000;  // the record stores the four values
inline constexpr uint32_t QB_SCROLLBAR_SCALE = 0x8000;
inline constexpr uint32_t QB_SCROLLBAR_RANGE = 0x10000;  // the record stores the range texts and the number format
inline constexpr uint32_t QB_SCROLLBAR_SHOW_VALUE = 0x20000;
inline constexpr uint32_t QB_SCROLLBAR_PROGRESS = 0x40000;

// The parts of a scrollbar a press can hit.
enum QBScrollbarPart : uint16_t {
  QB_SBPART_THUMB = 0,
  QB_SBPART_BEGINNING = 1,
  QB_SBPART_END = 2,
  QB_SBPART_LINE_DEC = 3,
  QB_SBPART_LINE_INC = 4,
  QB_SBPART_PAGE_DEC = 5,
  QB_SBPART_PAGE_INC = 6,
};

inline constexpr double QB_SCROLLBAR_DEFAULT_END = 65535.0;

class QBScrollbar : public QBControl {
 public:
  // 20 x 20, traversalOn, horizontal, thumbSize and pageIncrement 8192, lineIncrement
  // 512, range 0 to 65535.
  QBScrollbar();
  QBScrollbar& operator=(const QBScrollbar&) = delete;

  static QBIOStatus read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  QBIOStatus load(QBStream* stream, const char* version);

  uint16_t getType() const override { return QB_TYPE_SCROLLBAR; }
  const char* getTypeName() const override { return "scrollbar"; }
  bool keyDown(const char* text, uint32_t key) override;
  // The press finds the part under the pointer: the ends with Shift, the arrows, the
  // track before or after the thumb (stepped by the repeat timer, "internal" then
  // "internal2") or the thumb (dragged); the middle button drags the thumb to the
  // point. An own scrollbar of a field or group makes its owner follow each step.
  bool mouseDown(uint16_t button) override;
  bool mouseMove(int16_t x, int16_t y) override;
  bool mouseUp(uint16_t button) override;
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  void timer(const char* name, QBParameter* params) override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;

  // The border an owning field gives its scrollbar.
  void setBorder(uint8_t width) { border_width_ = width; }
  double getThumbPos() const { return thumb_position_; }
  double getThumbSize() const { return thumb_size_; }
  double getLineIncrement() const { return line_increment_; }
  double getPageIncrement() const { return page_increment_; }
  double getStartValue() const { return start_value_; }
  double getEndValue() const { return end_value_; }
  // Sets the four at once (the thumb size is also the page increment); no drawing,
  // no message.
  void setParams(double position, double thumbSize, double lineIncrement, double endValue);
  void setThumbPos(double position);
  // The one way the user and scripts change the value: clamped into the range (less
  // the thumb of an ordinary scrollbar), then, when it changed (or an arrow is held)
  // and the scrollbar is open, the message with the value in the number format; a
  // message other than "scrollbarDrag" that nobody takes is followed by
  // "scrollbarDrag".
  void setValue(double value, const char* message);
  // The part a press would hold (the keys and the repeat timer step by it).
  void step(uint16_t part);
  // The fraction of the range a progress bar fills: (position - start) / (end -
  // start), 0 to 1, 0 for an empty range.
  double progressFraction() const;

 private:
  QBScrollbar(const QBScrollbar& source, bool& ok);

  // Where the parts lie (scrollbar_draw.cpp): the track, the arrows' length along
  // it, and the thumb's start and length (and, on a scale, its thickness).
  struct Geometry {
    QBRectangle track;
    int32_t start = 0;
    int32_t length = 0;
    int32_t thickness = 0;
    int32_t arrows = 0;
    int32_t thumb_start = 0;
    int32_t thumb_length = 0;
    int32_t thumb_thickness = 0;
    bool horizontal = false;
    bool has_thumb = false;
  };
  Geometry geometry() const;
  QBRectangle thumbRect(const Geometry& g) const;
  uint16_t partAt(int16_t x, int16_t y, const Geometry& g) const;
  void drawArrow(QBDrawContext& dc, const QBRectangle& box, bool forward, bool horizontal, bool pressed) const;
  void drawScale(QBDrawContext& dc, const Geometry& g);
  // An own scrollbar takes no messages; its field or group follows it.
  bool isOwnScrollbar() const { return (state_ & QB_STATE_NO_MESSAGES) != 0; }
  void followOwner();
  bool isScale() const { return (flags_ & QB_SCROLLBAR_SCALE) != 0; }
  bool isProgress() const { return (flags_ & QB_SCROLLBAR_PROGRESS) != 0; }
  bool isDisabled() const { return (flags_ & QB_FLAG_DISABLED) != 0; }
  // In looks other than Motif an ordinary scrollbar whose thumb covers the range is
  // disabled.
  void updateDisabled();
  void resetRange();
  bool isOrdinary() const { return (flags_ & (QB_SCROLLBAR_SCALE | QB_SCROLLBAR_PROGRESS)) == 0; }
  QBEvalStatus setRangeEnd(bool start, const QBString& text);

  double thumb_position_ = 0;
  double thumb_size_ = 8192;
  double line_increment_ = 512;
  double page_increment_ = 8192;
  double start_value_ = 0;
  double end_value_ = QB_SCROLLBAR_DEFAULT_END;
  QBOwnedText start_text_;      // startValue as given
  QBOwnedText end_text_;        // endValue as given
  uint16_t format_width_ = 0;
  uint16_t format_decimals_ = 0;
  uint16_t format_forced_ = 0;
  uint16_t pressed_part_ = QB_SBPART_THUMB;
  bool arrow_held_ = false;
  double drag_start_value_ = 0;  // the value when the thumb drag began
  int16_t drag_x_ = 0;           // where the press was
  int16_t drag_y_ = 0;
};
