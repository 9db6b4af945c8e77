// The graphic's properties: numbers give QB_EE_BAD_NUMBERS and booleans
// QB_EE_NOT_A_BOOLEAN, leaving the graphic as it was; a set that can move the points'
// rectangle refits it, and an open graphic redraws what it covered before and after.
#include <algorithm>
#include <cstring>

#include "controls/graphic/graphic.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/base/growarray.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/object_properties.h"

namespace {

// Answers and sets the graphic's own properties by their ids and passes other ids on to QBControl.
// setProperty converts the value and stores it, through helpers for flags and texts, and most
// cases then share one ending: an error returns, an unchanged flag or label stops, and otherwise
// the rectangle is refitted where asked and the screen brought up to date. The helpers leave rect_
// alone and rely on that ending. Caches go when their source changes: the regular polygon's
// vertices with the pen, sides, angle or style, the normalised points with a new list.
constexpr QBExecError kBadNumber = QB_EE_BAD_NUMBERS;
constexpr QBExecError kBadBoolean = QB_EE_NOT_A_BOOLEAN;
// A dash length is stored in one byte, and this is the largest that fits.
constexpr uint8_t kMaxDash = 255;

struct StyleName {
  const char* word;
  uint32_t style;
};
// Read in both directions, by getProperty and setStyleWord. The words arc and text are not here
// because they are variants of the oval and the rectangle.
constexpr StyleName kStyleNames[] = {
    {"rectangle", QB_GRAPHIC_RECTANGLE}, {"roundrect", QB_GRAPHIC_ROUNDRECT}, {"polygon", QB_GRAPHIC_POLYGON},
    {"curve", QB_GRAPHIC_CURVE},         {"oval", QB_GRAPHIC_OVAL},           {"regular", QB_GRAPHIC_REGULAR},
    {"line", QB_GRAPHIC_LINE},
};

// An angle taken mod 360 into 0..359.
int16_t normalisedAngle(int32_t degrees) {
  // The remainder keeps the sign of the dividend in C++, so -90 stays -90 and is then raised to
  // 270, while 450 gives 90 directly.
  int32_t angle = degrees % 360;
  if (angle < 0) angle += 360;
  return static_cast<int16_t>(angle);
}

bool sameRect(const QBRectangle& a, const QBRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Points texts of more lines holding something than a point list can count.
bool tooManyPoints(const QBString& text) {
  uint64_t lines = 0;
  bool filled = false;
  for (uint32_t i = 0; i < text.length; ++i) {
    if (text.sptr[i] == '\n') {
      if (filled) ++lines;
      filled = false;
    } else {
      filled = true;
    }
  }
  // The last line need not end in a newline, so it is counted here.
  if (filled) ++lines;
  return lines > UINT16_MAX;
}

// Appends the first point to a list whose last point differs; false when memory ran out.
bool closeRing(QBPoint*& points, uint16_t& count) {
  // A list already at the largest 16-bit count has no room for one more point and is left as it
  // is, which is not an error.
  if (count < 2 || count == UINT16_MAX) return true;
  // Taken by value before the array grows, because growing may move it.
  const QBPoint first = points[0];
  const QBPoint last = points[count - 1];
  if (first.x == last.x && first.y == last.y) return true;
  if (!util_grow_array(points, count, uint32_t{count} + 1)) return false;
  // Three points (0,0), (10,0), (10,10) become four, ending in (0,0). A second call finds the ends
  // equal and adds nothing.
  points[count++] = first;
  return true;
}

}  // namespace

QBEvalStatus QBGraphic::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                    bool effective) {
  switch (property) {
    case QB_P_PEN_WIDTH:
    case QB_P_PEN_HEIGHT:
    case QB_P_LINE_SIZE: ep.setInt(line_size_); return QBEvalStatus::kOk;
    case QB_P_OPAQUE:
    case QB_P_FILLED: return qb_answer_boolean(ep, (flags_ & QB_FLAG_OPAQUE) != 0);
    case QB_P_POLY_SIDES: ep.setInt(poly_sides_); return QBEvalStatus::kOk;
    case QB_P_ROUND_ENDS: return qb_answer_boolean(ep, (flags_ & QB_GRAPHIC_ROUND_ENDS) != 0);
    // An oval answers the start of its arc here and other styles answer the turn of the regular
    // polygon, the same choice setProperty makes.
    case QB_P_ANGLE: ep.setInt(getStyle() == QB_GRAPHIC_OVAL ? start_angle_ : angle_); return QBEvalStatus::kOk;
    case QB_P_STYLE: {
      const uint32_t style = getStyle();
      // There is no style number for text: a rectangle with a pen of 0 that shows its name is
      // reported so, which is what setStyleWord makes of the word.
      if (style == QB_GRAPHIC_RECTANGLE && line_size_ == 0 && (flags_ & QB_GRAPHIC_SHOW_NAME) != 0) {
        return qb_answer_text(ep, "text");
      }
      for (const StyleName& name : kStyleNames) {
        if (name.style == style) return qb_answer_text(ep, name.word);
      }
      // The style that draws nothing has no word in the table, so the answer is empty.
      ep.clear();
      return QBEvalStatus::kOk;
    }
    case QB_P_SHOW_NAME: return qb_answer_boolean(ep, (flags_ & QB_GRAPHIC_SHOW_NAME) != 0);
    case QB_P_LABEL:
    case QB_P_TEXT: {
      // The name stands in for a missing label just when the effective value is asked for.
      // Otherwise a missing label answers empty.
      const char* text = label_ != nullptr ? label_.get() : (effective && name_ != nullptr ? name_.get() : "");
      return qb_answer_text(ep, text);
    }
    case QB_P_DONT_RESIZE: return qb_answer_boolean(ep, (flags_ & QB_GRAPHIC_DONT_RESIZE) != 0);
    case QB_P_POINTS: return util_format_points(points_, point_count_, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_RELATIVE_POINTS: {
      if (point_count_ == 0) {
        ep.clear();
        return QBEvalStatus::kOk;
      }
      // Works on a copy, since the graphic's own points must stay in card coordinates.
      QBOwnedBlock<QBPoint> relative(engine_alloc_array<QBPoint>(point_count_));
      if (relative == nullptr) return QBEvalStatus::kError;
      memcpy(relative.get(), points_, sizeof(QBPoint) * point_count_);
      // Measured from the corner of the points' rectangle, not of the control, so the room for
      // pen, arrows and markers is left out. With that corner at (40,60), a point at (50,75) is
      // answered as 10,15.
      const QBRectangle origin = pointsRectFromRect(rect_);
      util_translate_points(relative.get(), point_count_, -int32_t{origin.x}, -int32_t{origin.y});
      return util_format_points(relative.get(), point_count_, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    }
    case QB_P_START_ANGLE: ep.setInt(start_angle_); return QBEvalStatus::kOk;
    case QB_P_ARC_ANGLE: ep.setInt(arc_angle_); return QBEvalStatus::kOk;
    case QB_P_ROUND_HEIGHT: ep.setInt(round_radius_); return QBEvalStatus::kOk;
    case QB_P_ARROW_SIZE: ep.setInt(arrow_size_); return QBEvalStatus::kOk;
    case QB_P_MARKER_DRAWN: return qb_answer_boolean(ep, (flags_ & QB_GRAPHIC_MARKER_DRAWN) != 0);
    case QB_P_MARKER_FILLED: return qb_answer_boolean(ep, (flags_ & QB_GRAPHIC_MARKER_FILLED) != 0);
    case QB_P_MARKER_LINE_SIZE: ep.setInt(marker_line_size_); return QBEvalStatus::kOk;
    case QB_P_MARKER_POINTS:
      return util_format_points(marker_points_, marker_count_, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_DASHES: {
      ep.clear();
      const uint8_t* lengths = dashes_.get();
      for (uint16_t i = 0; i < dash_count_; ++i) {
        if (!ep.appendUInt16(lengths[i], QB_SEPARATOR_COMMA, i == 0)) return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_START_ARROW: return qb_answer_boolean(ep, (flags_ & QB_GRAPHIC_START_ARROW) != 0);
    case QB_P_END_ARROW: return qb_answer_boolean(ep, (flags_ & QB_GRAPHIC_END_ARROW) != 0);
    default: return QBControl::getProperty(part, property, ep, index, effective);
  }
}

QBEvalStatus QBGraphic::setBooleanFlag(QBExecPoint& value, uint32_t mask, bool& changed) {
  bool on = false;
  if (!value.getBoolean(on, 0, 0, kBadBoolean)) return QBEvalStatus::kError;
  // Compared before setFlag overwrites the old state. setProperty skips refitting and redrawing
  // when this is false.
  changed = ((flags_ & mask) != 0) != on;
  setFlag(on, mask);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBGraphic::setPointsText(const QBString& text, bool relative) {
  if (tooManyPoints(text)) {
    QBexecerrors.add(kBadNumber, 0, 0, QBString());
    return QBEvalStatus::kError;
  }
  // Taken before the new points are read, so that relative ones are placed from the corner the old
  // shape had. With a corner at (40,60), 10,15 becomes the point (50,75).
  const QBRectangle origin = pointsRectFromRect(rect_);
  // The normalised copy was made from the old points and has their count, so it must not outlive
  // them.
  dropNormalised();
  // A text that does not parse keeps what the parser made of it.
  util_parse_points(points_, point_count_, text);
  // The new list has no spare places, unlike a buffer made for recording.
  point_capacity_ = point_count_;
  if (relative) util_translate_points(points_, point_count_, origin.x, origin.y);
  // A filled shape has its outline closed too, so the first point is repeated at the end. This
  // comes after the move, so that the copy is in card coordinates.
  if ((flags_ & QB_FLAG_OPAQUE) != 0 && !closePolygon()) return QBEvalStatus::kError;
  return QBEvalStatus::kOk;
}

QBEvalStatus QBGraphic::setMarkerPointsText(const QBString& text) {
  // An empty text turns the markers off but keeps their shape, so that setting markerDrawn brings
  // them back.
  if (text.length == 0) {
    flags_ &= ~uint32_t{QB_GRAPHIC_MARKER_DRAWN};
    return QBEvalStatus::kOk;
  }
  if (tooManyPoints(text)) {
    QBexecerrors.add(kBadNumber, 0, 0, QBString());
    return QBEvalStatus::kError;
  }
  util_parse_points(marker_points_, marker_count_, text);
  // Giving a shape also turns the markers on, with no need to set markerDrawn as well.
  flags_ |= QB_GRAPHIC_MARKER_DRAWN;
  if ((flags_ & QB_GRAPHIC_MARKER_FILLED) != 0 && !closeRing(marker_points_, marker_count_)) {
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBGraphic::setDashesText(const QBString& text) {
  // The lengths are gathered here first, so a bad number further on returns with the old dashes
  // untouched.
  uint8_t lengths[256];
  uint32_t count = 0;
  bool solid = false;
  const char* cursor = text.sptr;
  uint32_t remaining = text.length;
  while (remaining > 0) {
    bool ok = false;
    const int32_t length = util_strtol(cursor, remaining, ',', ok, false, false);
    // More than 256 lengths is an error like a bad number, and the test comes before the write
    // below, so the buffer cannot overflow.
    if (!ok || length > kMaxDash || count == sizeof lengths) {
      QBexecerrors.add(kBadNumber, 0, 0, text);
      return QBEvalStatus::kError;
    }
    // A length below one pixel leaves no dashes to draw: the line is solid.
    if (length < 1) solid = true;
    lengths[count++] = static_cast<uint8_t>(length < 0 ? 0 : length);
  }
  // One length below 1 makes the whole line solid: 4,2 is kept as two lengths, while 4,0 leaves
  // none. The rest of the text is still read, so a bad number after it is reported.
  if (solid) count = 0;
  uint8_t* copy = nullptr;
  if (count != 0) {
    // Allocated before the old list is let go, so running out of memory keeps the old dashes.
    copy = engine_alloc_array<uint8_t>(count);
    if (copy == nullptr) return QBEvalStatus::kError;
    memcpy(copy, lengths, count);
  }
  dashes_.reset(copy);
  dash_count_ = static_cast<uint16_t>(count);
  // The flag must agree with the list, because it tells whether the record holds dashes.
  setFlag(count != 0, QB_GRAPHIC_DASHES);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBGraphic::setStyleWord(const QBString& word) {
  // Clears the old style first, so a word that matches nothing below leaves a rectangle.
  flags_ &= ~QB_GRAPHIC_STYLE_MASK;
  uint32_t style = QB_GRAPHIC_RECTANGLE;
  if (util_equal_nocase(word, "arc"_qb)) {
    style = QB_GRAPHIC_OVAL;
    // An arc is an oval with a quarter turn. getProperty then answers oval for it, not arc.
    arc_angle_ = 90;
  } else if (util_equal_nocase(word, "text"_qb)) {
    // Text is a rectangle with no outline that shows its label or name.
    line_size_ = 0;
    flags_ |= QB_GRAPHIC_SHOW_NAME;
  } else {
    for (const StyleName& name : kStyleNames) {
      if (util_equal_nocase(word, QBString::fromCString(name.word))) style = name.style;
    }
  }
  flags_ |= style;
  dropRegular();
  return QBEvalStatus::kOk;
}

QBEvalStatus QBGraphic::setLabelText(const QBString& text, bool& changed) {
  changed = false;
  // The lengths are compared first, so memcmp does not read past the end of the shorter text.
  if (label_ != nullptr && strlen(label_.get()) == text.length && memcmp(label_.get(), text.sptr, text.length) == 0) {
    return QBEvalStatus::kOk;
  }
  // No label and an empty text mean the same, so nothing has changed.
  if (label_ == nullptr && text.length == 0) return QBEvalStatus::kOk;
  char* copy = nullptr;
  if (text.length != 0) {
    copy = util_clone_text(text);
    if (copy == nullptr) return QBEvalStatus::kError;
  }
  // Frees the old label. An empty text leaves null here, and the flag is cleared with it, so that
  // the record holds no label.
  label_.reset(copy);
  setFlag(label_ != nullptr, QB_GRAPHIC_LABEL);
  changed = true;
  return QBEvalStatus::kOk;
}

QBEvalStatus QBGraphic::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                    const QBString& index, bool effective) {
  // Kept from before the change, to tell whether the rectangle moved and to redraw the place it
  // left.
  const QBRectangle old = rect_;
  bool refit = false;
  QBEvalStatus status = QBEvalStatus::kOk;
  bool changed = true;  // a boolean or label left as it was draws nothing
  // Reads into a local first, so a value that is not a number leaves the field alone.
  auto number16 = [&](uint16_t& field) {
    uint16_t v = 0;
    if (!value.getUInt16(v, 0, 0, kBadNumber)) return QBEvalStatus::kError;
    field = v;
    return QBEvalStatus::kOk;
  };
  auto number32 = [&](int32_t& v) {
    return value.getInt32(v, 0, 0, kBadNumber) ? QBEvalStatus::kOk : QBEvalStatus::kError;
  };
  // A number is turned into its text first, and an array counts as an empty text.
  auto text = [&]() {
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBString();
    return value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  };
  switch (property) {
    case QB_P_PEN_WIDTH:
    case QB_P_PEN_HEIGHT:
    case QB_P_LINE_SIZE:
      status = number16(line_size_);
      refit = true;
      // The regular polygon is fitted into a rectangle that leaves out half the pen, so a new pen
      // size makes the cached vertices wrong.
      dropRegular();
      break;
    case QB_P_OPAQUE:
    case QB_P_FILLED:
      status = setBooleanFlag(value, QB_FLAG_OPAQUE, changed);
      // Filling a shape closes it, so its first point may be added to the list here. Turning the
      // fill off does not take that point away again.
      if (status == QBEvalStatus::kOk && changed && (flags_ & QB_FLAG_OPAQUE) != 0 && !closePolygon()) {
        return QBEvalStatus::kError;
      }
      refit = true;
      break;
    case QB_P_POLY_SIDES: {
      int32_t sides = 0;
      status = number32(sides);
      if (status == QBEvalStatus::kOk) {
        // Out of range values are moved to the nearest limit, not refused: 2 sides become 3 and
        // 5000 become 3499.
        poly_sides_ = static_cast<uint16_t>(std::clamp<int32_t>(sides, 3, QB_GRAPHIC_MAX_SIDES));
      }
      dropRegular();
      break;
    }
    case QB_P_ROUND_ENDS: status = setBooleanFlag(value, QB_GRAPHIC_ROUND_ENDS, changed); break;
    case QB_P_ANGLE:
    case QB_P_START_ANGLE: {
      int32_t degrees = 0;
      status = number32(degrees);
      if (status == QBEvalStatus::kError) break;
      if (property == QB_P_START_ANGLE || getStyle() == QB_GRAPHIC_OVAL) {
        start_angle_ = normalisedAngle(degrees);
      } else {
        angle_ = normalisedAngle(degrees);
      }
      dropRegular();
      break;
    }
    case QB_P_ARC_ANGLE: {
      int32_t degrees = 0;
      status = number32(degrees);
      // Limited, not wrapped as the other angles are: 400 gives a full 360 here, where a start
      // angle of 400 gives 40.
      if (status == QBEvalStatus::kOk) arc_angle_ = static_cast<int16_t>(std::clamp<int32_t>(degrees, 0, 360));
      break;
    }
    case QB_P_STYLE:
      status = setStyleWord(text());
      // Asked after the style is set, so it is the new style that decides. Styles without points
      // keep the rectangle they have.
      refit = hasPointStyle();
      break;
    case QB_P_SHOW_NAME: status = setBooleanFlag(value, QB_GRAPHIC_SHOW_NAME, changed); break;
    case QB_P_LABEL:
    case QB_P_TEXT: status = setLabelText(text(), changed); break;
    case QB_P_DONT_RESIZE: status = setBooleanFlag(value, QB_GRAPHIC_DONT_RESIZE, changed); break;
    case QB_P_POINTS:
    case QB_P_RELATIVE_POINTS:
      // The text is read as offsets just for relativePoints. Both properties replace the same
      // list.
      status = setPointsText(text(), property == QB_P_RELATIVE_POINTS);
      refit = true;
      break;
    case QB_P_ROUND_HEIGHT: status = number16(round_radius_); break;
    case QB_P_ARROW_SIZE:
      status = number16(arrow_size_);
      refit = true;
      break;
    case QB_P_MARKER_DRAWN:
      status = setBooleanFlag(value, QB_GRAPHIC_MARKER_DRAWN, changed);
      refit = true;
      break;
    case QB_P_MARKER_FILLED:
      status = setBooleanFlag(value, QB_GRAPHIC_MARKER_FILLED, changed);
      if (status == QBEvalStatus::kOk && changed && (flags_ & QB_GRAPHIC_MARKER_FILLED) != 0 &&
          !closeRing(marker_points_, marker_count_)) {
        return QBEvalStatus::kError;
      }
      break;
    case QB_P_MARKER_LINE_SIZE:
      status = number16(marker_line_size_);
      refit = true;
      break;
    case QB_P_MARKER_POINTS:
      status = setMarkerPointsText(text());
      refit = true;
      break;
    case QB_P_DASHES: status = setDashesText(text()); break;
    case QB_P_START_ARROW:
      status = setBooleanFlag(value, QB_GRAPHIC_START_ARROW, changed);
      refit = true;
      break;
    case QB_P_END_ARROW:
      status = setBooleanFlag(value, QB_GRAPHIC_END_ARROW, changed);
      refit = true;
      break;
    default: return QBControl::setProperty(part, property, value, name, index, effective);
  }
  // Comes before the refit, so a value that was refused does not move the rectangle even though
  // its case has set refit.
  if (status == QBEvalStatus::kError) return QBEvalStatus::kError;
  if (!changed) return QBEvalStatus::kOk;
  if (refit) fitRectToPoints();
  // The group is told just when the rectangle has really changed. When the call answers true, the
  // graphic's own redraw is skipped.
  if (!sameRect(old, rect_) && updateGroupRect(isOpen())) return QBEvalStatus::kOk;
  // The union covers the place the graphic left as well as the one it now takes. A graphic that is
  // not open has nothing on the screen to bring up to date.
  if (isOpen()) redraw(util_union_rects(old, rect_), true);
  return QBEvalStatus::kOk;
}
