// QBScrollbar: the control that shows a value between a start and an end value as a
// thumb in a track: an ordinary scrollbar, a scale or a progress bar. Every change
// by the user or a script goes through setValue, which sends its message
// ("scrollbarLineInc", "scrollbarDrag" ...). Fields own scrollbars of their own,
// which take no messages. Stored as a tag-15 record.
#pragma once

#include <cstdint>

#include "objects/control/control.h"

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
  ~QBScrollbar() override;

  static int read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  int load(QBStream* stream, const char* version);

  uint16_t getType() const override { return QB_TYPE_SCROLLBAR; }
  const char* getTypeName() const override { return "scrollbar"; }
  bool keyDown(const char* text, uint32_t key) override;
  int getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                  bool effective) override;
  int setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                  const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  int save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;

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
  // In looks other than Motif an ordinary scrollbar whose thumb covers the range is
  // disabled.
  void updateDisabled();
  void resetRange();
  bool isOrdinary() const { return (flags_ & (QB_SCROLLBAR_SCALE | QB_SCROLLBAR_PROGRESS)) == 0; }
  int setRangeEnd(bool start, const QBString& text);

  double thumb_position_ = 0;
  double thumb_size_ = 8192;
  double line_increment_ = 512;
  double page_increment_ = 8192;
  double start_value_ = 0;
  double end_value_ = QB_SCROLLBAR_DEFAULT_END;
  char* start_text_ = nullptr;  // owned: startValue as given
  char* end_text_ = nullptr;    // owned: endValue as given
  uint16_t format_width_ = 0;
  uint16_t format_decimals_ = 0;
  uint16_t format_forced_ = 0;
  uint16_t pressed_part_ = QB_SBPART_THUMB;
  bool arrow_held_ = false;
};
