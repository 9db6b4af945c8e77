// The scrollbar: its value, keys, properties and its tag-15 record.
#include "controls/scrollbar/scrollbar.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/display/look.h"
#include "core/script/propertyids.h"
#include "core/values/globals.h"
#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/object_properties.h"

namespace {

// Keeps a scrollbar's value inside its range, answers and changes its properties, moves it from
// the keyboard, and loads, saves and copies it. Keys pass from keyDown through step to setValue,
// and a new range, thumb size or position from a script ends there too; setValue clamps, redraws
// and sends the message. load and save must handle the same parts in the same order. They depend
// on two flags that setProperty raises: one for the four values, and one for the range texts and
// number format, which counts only when the first is set. In the stream the four values are 16-bit
// shares of the range; in memory they are doubles in the range's own units.
constexpr QBExecError kBadNumber = QB_EE_PROPERTY_NOT_A_NUMBER;
constexpr QBExecError kBadBoolean = QB_EE_NOT_A_BOOLEAN;

// X keysyms of the keys a scrollbar takes.
enum ScrollbarKey : uint32_t {
  kKeyHome = 0xFF50,
  kKeyLeft = 0xFF51,
  kKeyUp = 0xFF52,
  kKeyRight = 0xFF53,
  kKeyDown = 0xFF54,
  // Prior and Next are the X names for Page Up and Page Down.
  kKeyPrior = 0xFF55,
  kKeyNext = 0xFF56,
  kKeyEnd = 0xFF57,
};

// Stored values are 16-bit: saturated, and magnitudes for a range that runs down.
uint16_t stored_value(double value) {
  // The sign can go because load takes the direction back from the two range ends.
  value = std::fabs(value);
  // The negated test also catches a NaN, which is stored as 0; the cast below would be undefined
  // for it. Fractions are cut off, so 8191.875 is stored as 8191.
  if (!(value < 65535.0)) return value >= 65535.0 ? 65535 : 0;
  return static_cast<uint16_t>(value);
}

// A focus border drawn around the older records' rectangles.
int16_t shrink_size(uint16_t size, int32_t by) {
  // The subtraction is done in 32 bits so that a size smaller than the border stops at 0 instead
  // of wrapping to a huge one. Callers cast the result back to uint16_t.
  const int32_t left = int32_t{size} - by;
  return static_cast<int16_t>(left < 0 ? 0 : left);
}

// Compares only the first three characters, as text: "1.4" and "2.0.1" count as old, "2.1" does
// not. Without a version the rectangle is left alone.
bool old_rect_form(const char* version) { return version != nullptr && strncmp(version, "2.0", 3) <= 0; }

// A null text counts as no number, so load falls back to that end's default.
bool read_number(const char* text, double& value) {
  return text != nullptr && util_strtonum(QBString::fromCString(text), value, false);
}

}  // namespace

QBScrollbar::QBScrollbar() {
  rect_.width = 20;
  rect_.height = 20;
  // The horizontal flag is provisional: draw and save derive it again from the rectangle, and a
  // square one is not horizontal.
  flags_ |= QB_FLAG_TRAVERSAL_ON | QB_SCROLLBAR_HORIZONTAL;
}

// The press and drag fields are left out on purpose of the list, so a copy made during a press
// starts with nothing held. Failure is reported only by setting ok to false; the caller must pass
// it in as true.
QBScrollbar::QBScrollbar(const QBScrollbar& source, bool& ok)
    : QBControl(source, ok),
      thumb_position_(source.thumb_position_),
      thumb_size_(source.thumb_size_),
      line_increment_(source.line_increment_),
      page_increment_(source.page_increment_),
      start_value_(source.start_value_),
      end_value_(source.end_value_),
      format_width_(source.format_width_),
      format_decimals_(source.format_decimals_),
      format_forced_(source.format_forced_) {
  // The texts are owned, so each scrollbar needs its own copy.
  if (!util_clone_owned(start_text_, source.start_text_)) ok = false;
  if (!util_clone_owned(end_text_, source.end_text_)) ok = false;
}

QBControl* QBScrollbar::clone(bool attach, uint16_t how) {
  bool ok = true;
  std::unique_ptr<QBScrollbar> copy(new QBScrollbar(*this, ok));
  // A half-made copy is freed here, before attach could make it known elsewhere. On success the
  // caller owns the result.
  if (copy == nullptr || !ok) return nullptr;
  if (attach) copy->attach(how);
  return copy.release();
}

// Sets control only on success; after a failed load the new scrollbar is freed and the caller's
// pointer stays as it was.
QBIOStatus QBScrollbar::read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  std::unique_ptr<QBScrollbar> scrollbar(new QBScrollbar);
  if (scrollbar == nullptr) return QBIOStatus::kError;
  scrollbar->setOwner(owner);
  const QBIOStatus status = scrollbar->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  control = scrollbar.release();
  return QBIOStatus::kNormal;
}

// Reads the parts in the order save writes them after the tag byte. A failure returns at once and
// leaves the object partly filled, which is why read throws it away.
QBIOStatus QBScrollbar::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  if ((flags_ & QB_SCROLLBAR_VALUES) != 0) {
    uint16_t values[4] = {0, 0, 0, 0};
    for (uint16_t& value : values) {
      status = io_read_u16(value, stream);
      if (status != QBIOStatus::kNormal) return status;
    }
    // Without a stored range the ends are the default 0 and 65535, so the raw numbers already are
    // the values.
    thumb_position_ = values[0];
    thumb_size_ = values[1];
    line_increment_ = values[2];
    page_increment_ = values[3];
    if ((flags_ & QB_SCROLLBAR_RANGE) != 0) {
      status = io_read_string(start_text_, stream, 2);
      if (status == QBIOStatus::kNormal) status = io_read_string(end_text_, stream, 2);
      if (status == QBIOStatus::kNormal) status = io_read_u16(format_width_, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(format_decimals_, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(format_forced_, stream);
      if (status != QBIOStatus::kNormal) return status;
      // A stored end that is no number keeps its default.
      if (!read_number(start_text_.get(), start_value_)) start_value_ = 0;
      if (!read_number(end_text_.get(), end_value_)) end_value_ = QB_SCROLLBAR_DEFAULT_END;
      // The size of one stored step in range units. For a range of 0 to 100 it is about 0.001526,
      // so a stored 32768 becomes a position of about 50.
      const double h = (end_value_ - start_value_) / 65535.0;
      thumb_position_ = start_value_ + h * values[0];
      // The thumb size stays positive on a range that runs down, while the two increments take the
      // sign of h, so that adding one still moves towards the end value.
      thumb_size_ = std::fabs(h) * values[1];
      line_increment_ = h * values[2];
      page_increment_ = h * values[3];
    }
  }
  // Moves an old rectangle inside its focus border: the origin goes in by one border width, and
  // the size shrinks by two.
  if (old_rect_form(version) && (flags_ & QB_FLAG_TRAVERSAL_ON) != 0) {
    int32_t by = 2 * QB_FOCUS_BORDER_WIDTH;
    rect_.x = static_cast<int16_t>(rect_.x + QB_FOCUS_BORDER_WIDTH);
    rect_.y = static_cast<int16_t>(rect_.y + QB_FOCUS_BORDER_WIDTH);
    rect_.width = static_cast<uint16_t>(shrink_size(rect_.width, by));
    // The width tested here is already reduced but the height is not, so the order of these lines
    // decides which scales lose the 4 extra pixels.
    if (rect_.width > rect_.height && (flags_ & QB_SCROLLBAR_SHOW_VALUE) != 0) by += 4;
    rect_.height = static_cast<uint16_t>(shrink_size(rect_.height, by));
  }
  return readPropertySets(stream);
}

QBIOStatus QBScrollbar::save(QBStream* stream) {
  // The way it lies, as a draw sets it, so that a scrollbar saved before it was ever
  // drawn stores what it will show.
  setFlag(rect_.width > rect_.height, QB_SCROLLBAR_HORIZONTAL);
  // The tag goes first; load does not read it and starts at the record.
  QBIOStatus status = io_write_u8(QB_TAG_SCROLLBAR, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status != QBIOStatus::kNormal) return status;
  if ((flags_ & QB_SCROLLBAR_VALUES) != 0) {
    const double range = end_value_ - start_value_;
    // The inverse of the scaling in load. For 0 to 100, k is 655.35: position 50 gives 32767.5 and
    // is stored as 32767, so a value can come back slightly smaller. An empty range stores zeros
    // instead of dividing by zero.
    const double k = range != 0 ? 65535.0 / range : 0;
    const uint16_t values[4] = {stored_value(k * (thumb_position_ - start_value_)), stored_value(k * thumb_size_),
                                stored_value(k * line_increment_), stored_value(k * page_increment_)};
    for (uint16_t value : values) {
      status = io_write_u16(value, stream);
      if (status != QBIOStatus::kNormal) return status;
    }
    // The number format travels only with the range, so setting a format has to raise this flag
    // even when the range is the default one.
    if ((flags_ & QB_SCROLLBAR_RANGE) != 0) {
      status = io_write_string(start_text_.get(), stream, 2);
      if (status == QBIOStatus::kNormal) status = io_write_string(end_text_.get(), stream, 2);
      if (status == QBIOStatus::kNormal) status = io_write_u16(format_width_, stream);
      if (status == QBIOStatus::kNormal) status = io_write_u16(format_decimals_, stream);
      if (status == QBIOStatus::kNormal) status = io_write_u16(format_forced_, stream);
      if (status != QBIOStatus::kNormal) return status;
    }
  }
  return writePropertySets(stream);
}

void QBScrollbar::updateDisabled() {
  if (QBlookandfeel == QB_LOOK_MOTIF || !isOrdinary()) return;
  // Writes the flag both ways: a thumb exactly as long as the range disables the scrollbar, and
  // any other size enables it again.
  setFlag(thumb_size_ == std::fabs(end_value_ - start_value_), QB_FLAG_DISABLED);
}

// The position is stored without clamping and the start value is not touched, so the caller must
// pass numbers that fit together.
void QBScrollbar::setParams(double position, double thumbSize, double lineIncrement, double endValue) {
  thumb_position_ = position;
  thumb_size_ = thumbSize;
  page_increment_ = thumbSize;
  line_increment_ = lineIncrement;
  end_value_ = endValue;
  // Comes last because it compares the new thumb size with the new end.
  updateDisabled();
}

// Unlike setValue this neither clamps nor sends a message, so the caller has to supply a position
// within the range.
void QBScrollbar::setThumbPos(double position) {
  if (position == thumb_position_) return;
  thumb_position_ = position;
  if (isOpen()) redraw(rect_, false);
}

double QBScrollbar::progressFraction() const {
  const double range = end_value_ - start_value_;
  if (range == 0) return 0;
  // The signs cancel on a range that runs down: from 100 to 0, position 75 gives -25 / -100 =
  // 0.25.
  const double fraction = (thumb_position_ - start_value_) / range;
  return fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
}

// Clamps first, then stores, redraws and sends, so a handler that asks for the value already gets
// the new one. While the scrollbar is not open the value changes silently.
void QBScrollbar::setValue(double value, const char* message) {
  const double range = std::fabs(end_value_ - start_value_);
  // A thumb longer than the range would push the limits below past the start value.
  if (thumb_size_ > range) thumb_size_ = range;
  // An ordinary scrollbar's value marks the near edge of its thumb, so it must stop one thumb
  // short of the end: with 0 to 65535 and a thumb of 8192 the largest value is 57343. Scales and
  // progress bars reach the end itself.
  const double t = isOrdinary() ? thumb_size_ : 0;
  if (start_value_ < end_value_) {
    if (value < start_value_) value = start_value_;
    if (value + t > end_value_) value = end_value_ - t;
  } else {
    // A range that runs down has its limits swapped: from 100 to 0 with a thumb of 10, the value
    // stays between 100 and 10. An empty range also comes here and gives the start value.
    if (value > start_value_) value = start_value_;
    if (value - t < end_value_) value = end_value_ + t;
  }
  // A held arrow keeps sending its message at the limit, where the value no longer changes.
  const bool arrow = arrow_held_ && (pressed_part_ == QB_SBPART_LINE_DEC || pressed_part_ == QB_SBPART_LINE_INC);
  if (value == thumb_position_ && !arrow) return;
  const bool moved = value != thumb_position_;
  thumb_position_ = value;
  if (!isOpen()) return;
  if (moved && isVisible()) redraw(rect_, false);
  QBExecPoint ep;
  ep.setNumberFormatted(value, format_width_, format_decimals_, format_forced_);
  // Formatted once, so both messages carry the same value even if a handler of the first one moves
  // the scrollbar.
  const QBString text = ep.getString();
  const QBMessageStatus status = sendMessageWithString(QBString::fromCString(message), text);
  // The name test keeps an untaken "scrollbarDrag" from being sent twice.
  if ((status == QBMessageStatus::kPassed || status == QBMessageStatus::kNotHandled) && strcmp(message, "scrollbarDrag") != 0) {
    sendMessageWithString(QBString("scrollbarDrag", 13), text);
  }
}

void QBScrollbar::step(uint16_t part) {
  switch (part) {
    case QB_SBPART_BEGINNING: setValue(start_value_, "scrollbarBeginning"); break;
    // Asks for the full end value and leaves it to setValue to hold back the thumb of an ordinary
    // scrollbar.
    case QB_SBPART_END: setValue(end_value_, "scrollbarEnd"); break;
    case QB_SBPART_LINE_DEC: setValue(thumb_position_ - line_increment_, "scrollbarLineDec"); break;
    case QB_SBPART_LINE_INC: setValue(thumb_position_ + line_increment_, "scrollbarLineInc"); break;
    case QB_SBPART_PAGE_DEC: setValue(thumb_position_ - page_increment_, "scrollbarPageDec"); break;
    case QB_SBPART_PAGE_INC: setValue(thumb_position_ + page_increment_, "scrollbarPageInc"); break;
    default: break;
  }
}

bool QBScrollbar::keyDown(const char* text, uint32_t key) {
  // The control's own handling comes first and may use up the key. A scrollbar that takes no
  // messages skips it and goes straight to the step.
  if ((state_ & QB_STATE_NO_MESSAGES) == 0 && QBControl::keyDown(text, key)) return true;
  uint16_t part;
  switch (key) {
    case kKeyHome: part = QB_SBPART_BEGINNING; break;
    case kKeyLeft:
    case kKeyUp: part = QB_SBPART_LINE_DEC; break;
    case kKeyRight:
    case kKeyDown: part = QB_SBPART_LINE_INC; break;
    case kKeyPrior: part = QB_SBPART_PAGE_DEC; break;
    case kKeyNext: part = QB_SBPART_PAGE_INC; break;
    case kKeyEnd: part = QB_SBPART_END; break;
    default: return false;
  }
  step(part);
  // A key has no release of its own, so the message of a released button 1 follows, even if the
  // step changed nothing.
  sendMessageWithString(QBString("mouseUp", 7), QBString("1", 1));
  return true;
}

// Both ends go back together. With the texts gone, getProperty answers the defaults "0" and
// "65535".
void QBScrollbar::resetRange() {
  start_value_ = 0;
  end_value_ = QB_SCROLLBAR_DEFAULT_END;
  start_text_.reset();
  end_text_.reset();
  flags_ &= ~uint32_t{QB_SCROLLBAR_RANGE};
}

// An empty text resets both ends, not just the one named. A text that is no number, or a failed
// allocation, returns before anything has changed.
QBEvalStatus QBScrollbar::setRangeEnd(bool start, const QBString& text) {
  if (text.length == 0) {
    resetRange();
  } else {
    double value = 0;
    if (!util_strtonum(text, value, false)) {
      QBexecerrors.add(kBadNumber, 0, 0, text);
      return QBEvalStatus::kError;
    }
    // The length is widened first so that adding the terminator cannot overflow. The text is kept
    // beside the number so that the property gives back what was set, "1.50" rather than 1.5.
    char* copy = engine_alloc_array<char>(uint64_t{text.length} + 1);
    if (copy == nullptr) return QBEvalStatus::kError;
    memcpy(copy, text.sptr, text.length);
    copy[text.length] = '\0';
    (start ? start_text_ : end_text_).reset(copy);
    (start ? start_value_ : end_value_) = value;
    // The default range needs no record of its own, so the texts and the flag are dropped again.
    if (start_value_ == 0 && end_value_ == QB_SCROLLBAR_DEFAULT_END) {
      resetRange();
    } else {
      flags_ |= QB_SCROLLBAR_RANGE;
    }
  }
  updateDisabled();
  // The old position may lie outside the new range; if clamping moves it, an open scrollbar sends
  // "scrollbarDrag".
  setValue(thumb_position_, "scrollbarDrag");
  return QBEvalStatus::kOk;
}

QBEvalStatus QBScrollbar::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                      bool effective) {
  auto number = [&](double value) {
    ep.setNumberFormatted(value, format_width_, format_decimals_, format_forced_);
    return QBEvalStatus::kOk;
  };
  switch (property) {
    case QB_P_NUMBER_FORMAT:
      return util_format_number_format(ep, format_width_, format_decimals_, format_forced_) ? QBEvalStatus::kOk
                                                                                            : QBEvalStatus::kError;
    case QB_P_STYLE:
      // The scale flag is tested first; with neither flag set the style is an ordinary scrollbar.
      return qb_answer_text(ep, (flags_ & QB_SCROLLBAR_SCALE) != 0      ? "scale"
                                : (flags_ & QB_SCROLLBAR_PROGRESS) != 0 ? "progress"
                                                                        : "scrollbar");
    case QB_P_THUMB_SIZE: return number(thumb_size_);
    case QB_P_THUMB_POSITION: return number(thumb_position_);
    case QB_P_LINE_INCREMENT: return number(line_increment_);
    case QB_P_PAGE_INCREMENT: return number(page_increment_);
    case QB_P_ORIENTATION:
      // Taken from the rectangle, not the flag, so it is right even before the first draw. A
      // square counts as vertical.
      return qb_answer_text(ep, rect_.width > rect_.height ? "horizontal" : "vertical");
    case QB_P_START_VALUE: return qb_answer_text(ep, start_text_ != nullptr ? start_text_.get() : "0");
    case QB_P_END_VALUE: return qb_answer_text(ep, end_text_ != nullptr ? end_text_.get() : "65535");
    case QB_P_SHOW_VALUE: return qb_answer_boolean(ep, (flags_ & QB_SCROLLBAR_SHOW_VALUE) != 0);
    default:
      return QBControl::getProperty(part, property, ep, index, effective);
  }
}

QBEvalStatus QBScrollbar::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                      const QBString& index, bool effective) {
  double number = 0;
  auto read_value = [&]() {
    if (value.kind == QB_VALUE_NUMBER) {
      number = value.number;
      return true;
    }
    return value.getReal(number, 0, 0, kBadNumber);
  };
  QBEvalStatus result = QBEvalStatus::kOk;
  switch (property) {
    case QB_P_NUMBER_FORMAT: {
      // Parsed in a copy, so a bad format changes neither the given value nor the scrollbar.
      QBExecPoint format;
      format.copyFrom(value);
      if ((format.kind == QB_VALUE_NUMBER && !format.numberToString()) || !format.setNumberFormat()) {
        return QBEvalStatus::kError;
      }
      if (format.numberFormatWidth != format_width_ || format.numberFormatDecimals != format_decimals_ ||
          format.numberFormatForced != format_forced_) {
        format_width_ = format.numberFormatWidth;
        format_decimals_ = format.numberFormatDecimals;
        format_forced_ = format.numberFormatForced;
        // Without this flag save would leave the format out.
        flags_ |= QB_SCROLLBAR_RANGE;
      }
      break;
    }
    case QB_P_STYLE: {
      if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
      const QBString style = value.getString();
      // Any name other than the two below, even an unknown one, ends up as an ordinary scrollbar.
      flags_ &= ~uint32_t{QB_SCROLLBAR_SCALE | QB_SCROLLBAR_PROGRESS};
      if (util_equal_nocase(style, QBString("scale", 5))) {
        flags_ |= QB_SCROLLBAR_SCALE;
      } else {
        if (util_equal_nocase(style, QBString("progress", 8))) flags_ |= QB_SCROLLBAR_PROGRESS;
        flags_ &= ~uint32_t{QB_SCROLLBAR_SHOW_VALUE};
      }
      updateDisabled();
      break;
    }
    case QB_P_THUMB_SIZE:
      if (!read_value()) return QBEvalStatus::kError;
      if (number != thumb_size_) {
        thumb_size_ = number;
        updateDisabled();
        setValue(thumb_position_, "scrollbarDrag");
        page_increment_ = thumb_size_;
        line_increment_ = thumb_size_ / 16;
      }
      break;
    case QB_P_THUMB_POSITION:
      if (!read_value()) return QBEvalStatus::kError;
      setValue(number, "scrollbarDrag");
      break;
    case QB_P_LINE_INCREMENT:
    case QB_P_PAGE_INCREMENT:
      if (!read_value()) return QBEvalStatus::kError;
      // The sign given by the script is ignored; the increment takes the direction of the range,
      // so step can simply add or subtract it.
      number = start_value_ < end_value_ ? std::fabs(number) : -std::fabs(number);
      (property == QB_P_LINE_INCREMENT ? line_increment_ : page_increment_) = number;
      break;
    case QB_P_START_VALUE:
    case QB_P_END_VALUE:
      if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
      result = setRangeEnd(property == QB_P_START_VALUE, value.getString());
      if (result == QBEvalStatus::kError) return QBEvalStatus::kError;
      break;
    case QB_P_SHOW_VALUE: {
      bool on = false;
      if (!value.getBoolean(on, 0, 0, kBadBoolean)) return QBEvalStatus::kError;
      // Only a scale can show its value; on other styles the request succeeds but leaves the flag
      // off.
      setFlag(on && (flags_ & QB_SCROLLBAR_SCALE) != 0, QB_SCROLLBAR_SHOW_VALUE);
      break;
    }
    default:
      return QBControl::setProperty(part, property, value, name, index, effective);
  }
  // Reached only after a property of the scrollbar's own was accepted; from then on save writes
  // the four values.
  flags_ |= QB_SCROLLBAR_VALUES;
  // The position is left out because setValue has already redrawn for it.
  if (isOpen() && property != QB_P_THUMB_POSITION) redraw(rect_, false);
  return result;
}
