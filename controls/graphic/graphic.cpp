// The graphic: construction and copies, its tag-18 record, and the geometry of its
// points (the rectangle they give, resizing by the remembered copy, flips, closing).
#include "controls/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/base/growarray.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/graphics/geometry.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"

namespace {

constexpr uint32_t kCenterText = 0x200;
constexpr int32_t kMinPolygonSize = 8;
constexpr double kPi = 3.14159265358979323846;

// Negative sizes become 0 and anything above 65535 stays at 65535, so an oversized result is cut
// off and never wraps round to a small one.
uint16_t clampSize(int64_t value) { return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX)); }

// A coordinate of a point: inside 16 bits and never the separator's x.
int16_t pointCoordinate(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN + 1, INT16_MAX));
}

QBRectangle makeRect(int64_t x, int64_t y, int64_t width, int64_t height) {
  QBRectangle rect;
  rect.x = qb_to_coord(x);
  rect.y = qb_to_coord(y);
  rect.width = clampSize(width);
  rect.height = clampSize(height);
  return rect;
}

// Files of "1.4" and before, and those before "1.4".
bool versionAtMost14(const char* version) { return version != nullptr && strncmp(version, "1.4", 3) <= 0; }
// Both tests look at the first three characters only, so "1.4.1" counts as "1.4". A null version
// passes neither test and is treated as newer.
bool versionBefore14(const char* version) { return version != nullptr && strncmp(version, "1.4", 3) < 0; }

// An owned copy of `count` elements, or null for none; `ok` turns false when memory ran out.
template <class T>
T* copyArray(const T* source, uint32_t count, bool& ok) {
  // An empty source also yields null but leaves `ok` alone, so a caller must look at `ok`, not at
  // the pointer, to learn of a failure.
  if (source == nullptr || count == 0) return nullptr;
  T* copy = engine_alloc_array<T>(count);
  if (copy == nullptr) {
    ok = false;
    return nullptr;
  }
  memcpy(copy, source, sizeof(T) * count);
  return copy;
}

// Frees the old array first, so afterwards `points` is null or holds `count` elements. The caller
// has already read the count from the stream. If a read fails midway, the partly filled array
// stays in `points` and still belongs to the caller.
QBIOStatus readPoints(QBStream* stream, QBPoint*& points, uint16_t count) {
  engine_delete(points);
  points = nullptr;
  if (count == 0) return QBIOStatus::kNormal;
  // Each point is four bytes of the stream: a count the stream cannot hold is damage.
  if (!io_stream_holds(stream, uint64_t{count} * 4)) return QBIOStatus::kError;
  points = engine_alloc_array<QBPoint>(count);
  if (points == nullptr) return QBIOStatus::kError;
  for (uint16_t i = 0; i < count; ++i) {
    QBIOStatus status = io_read_i16(points[i].x, stream);
    if (status == QBIOStatus::kNormal) status = io_read_i16(points[i].y, stream);
    if (status != QBIOStatus::kNormal) return status;
  }
  return QBIOStatus::kNormal;
}

// Unlike readPoints, this writes the count itself, then x and y of each point. With no points just
// the zero count goes out, and `points` may be null.
QBIOStatus writePoints(QBStream* stream, const QBPoint* points, uint16_t count) {
  QBIOStatus status = io_write_u16(count, stream);
  for (uint16_t i = 0; status == QBIOStatus::kNormal && i < count; ++i) {
    status = io_write_i16(points[i].x, stream);
    if (status == QBIOStatus::kNormal) status = io_write_i16(points[i].y, stream);
  }
  return status;
}

}  // namespace

QBGraphic::QBGraphic() {
  flags_ &= ~uint32_t{QB_FLAG_TRAVERSAL_ON | QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE};
  flags_ |= kCenterText | QB_GRAPHIC_ROUND_ENDS;
}

// A constructor can't return a failure, so the caller must check `ok` before using the copy. The
// capacity is taken from the source's point count, not its capacity, because copyArray allocates
// exactly that many. The normalised and regular points aren't copied; they are derived data that
// makeNormalised and makeRegular build again on demand.
QBGraphic::QBGraphic(const QBGraphic& source, bool& ok)
    : QBControl(source, ok),
      line_size_(source.line_size_),
      angle_(source.angle_),
      start_angle_(source.start_angle_),
      arc_angle_(source.arc_angle_),
      round_radius_(source.round_radius_),
      arrow_size_(source.arrow_size_),
      poly_sides_(source.poly_sides_),
      dash_count_(source.dash_count_),
      point_count_(source.point_count_),
      point_capacity_(source.point_count_),
      marker_count_(source.marker_count_),
      marker_line_size_(source.marker_line_size_) {
  dashes_.reset(copyArray(source.dashes_.get(), dash_count_, ok));
  points_ = copyArray(source.points_, point_count_, ok);
  marker_points_ = copyArray(source.marker_points_, marker_count_, ok);
  if (!util_clone_owned(label_, source.label_)) ok = false;
  // A null array must go with a count of zero, because the loops over dashes, points and markers
  // trust the count and don't test the pointer.
  if (dashes_ == nullptr) dash_count_ = 0;
  if (points_ == nullptr) point_count_ = point_capacity_ = 0;
  if (marker_points_ == nullptr) marker_count_ = 0;
  // What is being recorded or dragged stays with the source.
  state_ &= ~uint32_t{QB_GSTATE_RECORDING};
}

// These four arrays are raw pointers owned by the graphic. The dashes and the label sit in smart
// pointers and free themselves.
QBGraphic::~QBGraphic() {
  engine_delete(regular_points_);
  engine_delete(points_);
  engine_delete(marker_points_);
  engine_delete(normalised_points_);
}

QBControl* QBGraphic::clone(bool attach, uint16_t how) {
  bool ok = true;
  std::unique_ptr<QBGraphic> copy(new QBGraphic(*this, ok));
  // When part of the copying failed, the unique_ptr destroys the incomplete copy on return.
  // Attaching waits until after this test, so an incomplete copy is never attached.
  if (copy == nullptr || !ok) return nullptr;
  if (attach) copy->attach(how);
  return copy.release();
}

// The record.

QBIOStatus QBGraphic::read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  std::unique_ptr<QBGraphic> graphic(new QBGraphic);
  if (graphic == nullptr) return QBIOStatus::kError;
  graphic->setOwner(owner);
  const QBIOStatus status = graphic->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  // `control` is set only once the whole record has loaded. On any earlier return it keeps its old
  // value and the unique_ptr destroys the graphic.
  control = graphic.release();
  return QBIOStatus::kNormal;
}

// Reads the fields in exactly the order save writes them: common record, angle, line size, the
// part that depends on the style, dashes, label, property sets. The common record has to come
// first, since the style and flags decide which of the later parts exist. A change here needs the
// same change in save.
QBIOStatus QBGraphic::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  uint16_t value = 0;
  if (status == QBIOStatus::kNormal) status = io_read_u16(value, stream);
  if (status != QBIOStatus::kNormal) return status;
  // The angle travels as an unsigned 16-bit value and the cast restores its sign: save writes -90
  // as 65446, which becomes -90 again here.
  angle_ = static_cast<int16_t>(value);
  status = io_read_u16(line_size_, stream);
  if (status != QBIOStatus::kNormal) return status;
  switch (getStyle()) {
    case QB_GRAPHIC_ROUNDRECT:
      status = io_read_u16(round_radius_, stream);
      break;
    case QB_GRAPHIC_POLYGON:
    case QB_GRAPHIC_CURVE:
    case QB_GRAPHIC_LINE:
      if (getStyle() == QB_GRAPHIC_POLYGON) {
        status = io_read_u16(marker_line_size_, stream);
        if (status == QBIOStatus::kNormal) status = io_read_u16(marker_count_, stream);
        if (status == QBIOStatus::kNormal) status = readPoints(stream, marker_points_, marker_count_);
        // Leave at once, because the next read assigns `status` and would hide the error.
        if (status != QBIOStatus::kNormal) return status;
      }
      status = io_read_u16(arrow_size_, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(point_count_, stream);
      if (status == QBIOStatus::kNormal) status = readPoints(stream, points_, point_count_);
      if (status != QBIOStatus::kNormal) return status;
      // readPoints allocates exactly the count, so there is no spare room and closePolygon must
      // grow the array before it appends.
      point_capacity_ = point_count_;
      // The stored arrow size is still read above to keep the stream in step, then replaced by 3
      // for these older files.
      if (versionAtMost14(version)) arrow_size_ = 3;
      break;
    case QB_GRAPHIC_OVAL:
      status = io_read_u16(value, stream);
      if (status == QBIOStatus::kNormal) {
        start_angle_ = static_cast<int16_t>(value);
        status = io_read_u16(value, stream);
        arc_angle_ = static_cast<int16_t>(value);
      }
      break;
    case QB_GRAPHIC_REGULAR:
      status = io_read_u16(poly_sides_, stream);
      // Fewer than three sides would divide by zero, and more than the display's
      // points would not fit its polygon call.
      poly_sides_ = std::clamp<uint16_t>(poly_sides_, 3, QB_GRAPHIC_MAX_SIDES);
      break;
    default:
      break;
  }
  if (status != QBIOStatus::kNormal) return status;
  // Files before "1.4" carry a dash count whether or not the flag is set; later ones carry it only
  // with the flag. The branches below then make the flag agree with the count that was found.
  if ((flags_ & QB_GRAPHIC_DASHES) != 0 || versionBefore14(version)) {
    status = io_read_u16(dash_count_, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (dash_count_ != 0) {
      if (!io_stream_holds(stream, dash_count_)) return QBIOStatus::kError;
      dashes_.reset(engine_alloc_array<uint8_t>(dash_count_));
      uint8_t* lengths = dashes_.get();
      if (lengths == nullptr) return QBIOStatus::kError;
      for (uint16_t i = 0; i < dash_count_ && status == QBIOStatus::kNormal; ++i)
        status = io_read_u8(lengths[i], stream);
      if (status != QBIOStatus::kNormal) return status;
      flags_ |= QB_GRAPHIC_DASHES;
    } else {
      flags_ &= ~uint32_t{QB_GRAPHIC_DASHES};
    }
  }
  if ((flags_ & QB_GRAPHIC_LABEL) != 0) {
    status = io_read_string(label_, stream, 2);
    if (status != QBIOStatus::kNormal) return status;
    // Keeps the flag and the pointer in agreement when the read gave no label.
    if (label_ == nullptr) flags_ &= ~uint32_t{QB_GRAPHIC_LABEL};
  }
  return readPropertySets(stream);
}

QBIOStatus QBGraphic::save(QBStream* stream) {
  // Both flags are brought up to date before writeRecord, because load relies on them to know
  // whether dashes and a label follow. Saving can therefore change the graphic's own flags.
  setFlag(dash_count_ != 0, QB_GRAPHIC_DASHES);
  setFlag(label_ != nullptr, QB_GRAPHIC_LABEL);
  QBIOStatus status = io_write_u8(QB_TAG_GRAPHIC, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(static_cast<uint16_t>(angle_), stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(line_size_, stream);
  if (status != QBIOStatus::kNormal) return status;
  switch (getStyle()) {
    case QB_GRAPHIC_ROUNDRECT:
      status = io_write_u16(round_radius_, stream);
      break;
    case QB_GRAPHIC_POLYGON:
    case QB_GRAPHIC_CURVE:
    case QB_GRAPHIC_LINE:
      if (getStyle() == QB_GRAPHIC_POLYGON) {
        status = io_write_u16(marker_line_size_, stream);
        if (status == QBIOStatus::kNormal) status = writePoints(stream, marker_points_, marker_count_);
      }
      if (status == QBIOStatus::kNormal) status = io_write_u16(arrow_size_, stream);
      if (status == QBIOStatus::kNormal) status = writePoints(stream, points_, point_count_);
      break;
    case QB_GRAPHIC_OVAL:
      status = io_write_u16(static_cast<uint16_t>(start_angle_), stream);
      if (status == QBIOStatus::kNormal) status = io_write_u16(static_cast<uint16_t>(arc_angle_), stream);
      break;
    case QB_GRAPHIC_REGULAR:
      status = io_write_u16(poly_sides_, stream);
      break;
    default:
      break;
  }
  if (status == QBIOStatus::kNormal && dash_count_ != 0) {
    status = io_write_u16(dash_count_, stream);
    const uint8_t* lengths = dashes_.get();
    for (uint16_t i = 0; status == QBIOStatus::kNormal && i < dash_count_; ++i) {
      // The cast keeps the bit pattern: a length of 200 is written as -56, the same byte, and load
      // reads it back unsigned as 200.
      status = io_write_i8(static_cast<int8_t>(lengths[i]), stream);
    }
  }
  if (status == QBIOStatus::kNormal && label_ != nullptr) status = io_write_string(label_.get(), stream, 2);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  return status;
}

// Geometry.

bool QBGraphic::pointsBox(QBRectangle& box) const {
  // The extremes start inverted so that the first real point replaces all four.
  int32_t left = INT32_MAX;
  int32_t top = INT32_MAX;
  int32_t right = INT32_MIN;
  int32_t bottom = INT32_MIN;
  for (uint16_t i = 0; i < point_count_; ++i) {
    const QBPoint& p = points_[i];
    if (p.x == QB_POINT_SEPARATOR) continue;
    left = std::min<int32_t>(left, p.x);
    top = std::min<int32_t>(top, p.y);
    right = std::max<int32_t>(right, p.x);
    bottom = std::max<int32_t>(bottom, p.y);
  }
  // Still inverted means there were no points or only separators; `box` is then left untouched. A
  // single point does count and gives a box of size 0 by 0.
  if (left > right) return false;
  box = makeRect(left, top, int64_t{right} - left, int64_t{bottom} - top);
  return true;
}

// With line size 4 and arrow size 3 this gives 4 * 11 / 8 = 5, plus 3 plus 2, so 10.
int32_t QBGraphic::arrowLength() const {
  // Both sizes are 16 bits, so their product needs 64.
  const int64_t length = (int64_t{line_size_} * (int64_t{arrow_size_} + 8)) / 8 + arrow_size_ + 2;
  // The cap leaves room for penGrowth to add to this length in 32 bits.
  return static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX / 4));
}

// Gives the margin on each side between the box of the points and the graphic's rectangle.
// rectFromPointsRect adds it and pointsRectFromRect takes it off, so both must use the same value.
// Pen 4 gives 3 for a rectangle, round rectangle or oval and 4 for other styles; with an arrowhead
// of size 3 the latter grows by 6 + 5 - 2 to 13.
int32_t QBGraphic::penGrowth() const {
  const int32_t pen = line_size_;
  if (pen == 0) return 0;
  const uint32_t style = getStyle();
  if (style == QB_GRAPHIC_RECTANGLE || style == QB_GRAPHIC_ROUNDRECT || style == QB_GRAPHIC_OVAL) return pen / 2 + 1;
  int32_t growth = static_cast<int32_t>((pen / 2) * 1.5) + 1;
  if ((flags_ & (QB_GRAPHIC_START_ARROW | QB_GRAPHIC_END_ARROW)) != 0) {
    // Without arrowheads to make room for, the rectangle never shrinks below the pen's.
    growth += std::max<int32_t>(0, 2 * int32_t{arrow_size_} + arrowLength() / 2 - 2);
  }
  return growth;
}

bool QBGraphic::hasMarkers() const {
  return getStyle() == QB_GRAPHIC_POLYGON && (flags_ & QB_GRAPHIC_MARKER_DRAWN) != 0 && marker_count_ != 0;
}

// Marker points are offsets from a vertex, and the results are how far a marker reaches from it in
// each direction. Starting at 0 keeps a marker that lies wholly on one side from giving a negative
// reach. With x from -5 to 3 and a marker line size of 2, left is 5 + 2 = 7 and right is 3 + 2 =
// 5.
void QBGraphic::markerExtents(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
  left = top = right = bottom = 0;
  for (uint16_t i = 0; i < marker_count_; ++i) {
    const QBPoint& p = marker_points_[i];
    if (p.x == QB_POINT_SEPARATOR) continue;
    left = std::max<int32_t>(left, -int32_t{p.x});
    top = std::max<int32_t>(top, -int32_t{p.y});
    right = std::max<int32_t>(right, p.x);
    bottom = std::max<int32_t>(bottom, p.y);
  }
  const int32_t pen = marker_line_size_ / 2 + 1;
  left += pen;
  top += pen;
  right += pen;
  bottom += pen;
}

// Goes from the box of the points to the rectangle around pen, arrows and markers;
// pointsRectFromRect goes the other way. With the don't-resize flag the argument is ignored and
// the current rectangle stands.
QBRectangle QBGraphic::rectFromPointsRect(const QBRectangle& points_rect) const {
  if ((flags_ & QB_GRAPHIC_DONT_RESIZE) != 0) return rect_;
  int64_t x = points_rect.x;
  int64_t y = points_rect.y;
  int64_t width = points_rect.width;
  int64_t height = points_rect.height;
  if (hasMarkers()) {
    int32_t left, top, right, bottom;
    markerExtents(left, top, right, bottom);
    x -= left;
    y -= top;
    width += int64_t{left} + right;
    height += int64_t{top} + bottom;
  } else if (getStyle() == QB_GRAPHIC_POLYGON) {
    // Widens a thin polygon about its middle: 2 wide at x 10 becomes 8 wide at 10 + 1 - 4 = 7, and
    // the centre stays at 11.
    if (width < kMinPolygonSize) {
      x = x + width / 2 - kMinPolygonSize / 2;
      width = kMinPolygonSize;
    }
    if (height < kMinPolygonSize) {
      y = y + height / 2 - kMinPolygonSize / 2;
      height = kMinPolygonSize;
    }
  }
  const int64_t growth = penGrowth();
  return makeRect(x - growth, y - growth, width + 2 * growth, height + 2 * growth);
}

// Takes off the margins that rectFromPointsRect adds, but doesn't undo its minimum polygon size. A
// width of 100 with a margin of 4 gives 92, while a width of 6 would give -2 and is held at 1.
// With the don't-resize flag the rectangle comes back as it is, even with a zero side.
QBRectangle QBGraphic::pointsRectFromRect(const QBRectangle& rect) const {
  if ((flags_ & QB_GRAPHIC_DONT_RESIZE) != 0) return rect;
  int64_t left = penGrowth();
  int64_t top = left;
  int64_t right = left;
  int64_t bottom = left;
  if (hasMarkers()) {
    int32_t ml, mt, mr, mb;
    markerExtents(ml, mt, mr, mb);
    left += ml;
    top += mt;
    right += mr;
    bottom += mb;
  }
  return makeRect(rect.x + left, rect.y + top, std::max<int64_t>(1, int64_t{rect.width} - left - right),
                  std::max<int64_t>(1, int64_t{rect.height} - top - bottom));
}

void QBGraphic::fitRectToPoints() {
  if (!hasPointStyle() || (flags_ & QB_GRAPHIC_DONT_RESIZE) != 0) return;
  QBRectangle box;
  if (!pointsBox(box)) return;
  // Assigned directly because setRect would move or scale the points to suit the new rectangle,
  // while here the points are what counts.
  rect_ = rectFromPointsRect(box);
  dropRegular();
}

// Needed whenever the number of points changes, since the remembered copy has no count of its own
// and is indexed by point_count_.
void QBGraphic::dropNormalised() {
  engine_delete(normalised_points_);
  normalised_points_ = nullptr;
}

void QBGraphic::dropRegular() {
  engine_delete(regular_points_);
  regular_points_ = nullptr;
  regular_count_ = 0;
}

// Remembers the points relative to the top left of their rectangle, along with that rectangle.
// setRect scales from this copy each time, so rounding doesn't build up over a series of resizes.
// It must run while rect_ still matches points_.
bool QBGraphic::makeNormalised() {
  if (point_count_ == 0) return false;
  QBPoint* copy = engine_alloc_array<QBPoint>(point_count_);
  if (copy == nullptr) return false;
  // The remembered rectangle is at least 1 x 1, so scaling never divides by zero and
  // a straight line keeps its extent along the other axis.
  normalised_rect_ = pointsRectFromRect(rect_);
  for (uint16_t i = 0; i < point_count_; ++i) {
    copy[i] = points_[i];
    if (copy[i].x == QB_POINT_SEPARATOR) continue;
    copy[i].x = pointCoordinate(int64_t{copy[i].x} - normalised_rect_.x);
    copy[i].y = pointCoordinate(int64_t{copy[i].y} - normalised_rect_.y);
  }
  // The old copy is freed only now, after the new one is complete, so a failed allocation leaves
  // it in place.
  engine_delete(normalised_points_);
  normalised_points_ = copy;
  return true;
}

void QBGraphic::setRect(const QBRectangle& rect) {
  if (point_count_ != 0) {
    // A pure move shifts the points and needs no scaling. The remembered copy stays valid because
    // its points are relative and only its rectangle's width and height are used for scaling.
    if (rect.width == rect_.width && rect.height == rect_.height) {
      util_translate_points(points_, point_count_, int32_t{rect.x} - rect_.x, int32_t{rect.y} - rect_.y);
    } else if (normalised_points_ != nullptr || makeNormalised()) {
      const QBRectangle target = pointsRectFromRect(rect);
      const QBRectangle& from = normalised_rect_;
      for (uint16_t i = 0; i < point_count_; ++i) {
        const QBPoint& n = normalised_points_[i];
        QBPoint& p = points_[i];
        if (n.x == QB_POINT_SEPARATOR) {
          p = n;
          continue;
        }
        // A remembered x of 50 in a width of 100, scaled to a width of 200 at x 10, becomes 50 *
        // 200 / 100 + 10 = 110. Multiplying before dividing keeps the precision, and 64 bits hold
        // the product. A zero extent can't be scaled, so that coordinate is left alone.
        if (from.width != 0) p.x = pointCoordinate(int64_t{n.x} * target.width / from.width + target.x);
        if (from.height != 0) p.y = pointCoordinate(int64_t{n.y} * target.height / from.height + target.y);
      }
    }
  }
  // Set last, because the comparison, the translation and makeNormalised above all need the old
  // rectangle.
  rect_ = rect;
  dropRegular();
}

// Mirrors the remembered copy and leaves points_ as they are; setRect carries the flip over when
// it next scales. In a width of 100 an x of 30 becomes 70, and a second flip brings back 30.
void QBGraphic::flipHorizontal() {
  if (point_count_ == 0 || (normalised_points_ == nullptr && !makeNormalised())) return;
  for (uint16_t i = 0; i < point_count_; ++i) {
    QBPoint& n = normalised_points_[i];
    if (n.x != QB_POINT_SEPARATOR) n.x = pointCoordinate(int64_t{normalised_rect_.width} - n.x);
  }
}

void QBGraphic::flipVertical() {
  if (point_count_ == 0 || (normalised_points_ == nullptr && !makeNormalised())) return;
  for (uint16_t i = 0; i < point_count_; ++i) {
    QBPoint& n = normalised_points_[i];
    // A separator is recognised by its x alone, so its y is left alone as well.
    if (n.x != QB_POINT_SEPARATOR) n.y = pointCoordinate(int64_t{normalised_rect_.height} - n.y);
  }
}

// Returns false only when memory runs out. A graphic that isn't a polygon, has fewer than two
// points, is already closed or has no room left in its 16-bit count is left unchanged and gives
// true.
bool QBGraphic::closePolygon() {
  if (getStyle() != QB_GRAPHIC_POLYGON || point_count_ < 2 || point_count_ == UINT16_MAX) return true;
  // Copied by value, since growing the array below may move it and a reference would then dangle.
  const QBPoint first = points_[0];
  const QBPoint last = points_[point_count_ - 1];
  if (first.x == last.x && first.y == last.y) return true;
  if (point_capacity_ <= point_count_) {
    if (!util_grow_array(points_, point_capacity_, uint32_t{point_count_} + 1)) return false;
    point_capacity_ = static_cast<uint16_t>(point_count_ + 1);
  }
  points_[point_count_++] = first;
  // The remembered copy is now one point short, and setRect would read past its end.
  dropNormalised();
  return true;
}

// Builds the vertices once and keeps them. While they exist `area` is ignored, so whatever changes
// the rectangle, angle or number of sides has to call dropRegular first.
bool QBGraphic::makeRegular(const QBRectangle& area) {
  if (regular_points_ != nullptr) return true;
  const uint16_t sides = std::clamp<uint16_t>(poly_sides_, 3, QB_GRAPHIC_MAX_SIDES);
  QBPoint* vertices = engine_alloc_array<QBPoint>(uint32_t{sides} + 1);
  if (vertices == nullptr) return false;
  const int32_t half_width = area.width / 2;
  const int32_t half_height = area.height / 2;
  const int64_t cx = int64_t{area.x} + half_width;
  const int64_t cy = int64_t{area.y} + half_height;
  const double start = angle_ * kPi / 180;
  for (uint16_t i = 0; i < sides; ++i) {
    const double a = start + 2 * kPi * i / sides;
    // Truncating the offset before adding the centre rounds both sides towards the middle alike.
    // For four sides, angle 0 and a 100 by 100 area at the origin, the first vertex is (50 + 49,
    // 50) = (99, 50).
    vertices[i].x = pointCoordinate(static_cast<int64_t>(std::trunc((half_width - 1) * std::cos(a))) + cx);
    vertices[i].y = pointCoordinate(static_cast<int64_t>(std::trunc((half_height - 1) * std::sin(a))) + cy);
  }
  // The first vertex is repeated to close the outline, hence the extra element allocated and the
  // count of sides + 1.
  vertices[sides] = vertices[0];
  regular_points_ = vertices;
  regular_count_ = static_cast<uint16_t>(sides + 1);
  return true;
}

QBRectangle QBGraphic::drawingRect() const {
  QBRectangle area = util_inset_rect(rect_, focusBorderWidth());
  if ((flags_ & QB_FLAG_SHOW_BORDER) != 0) area = util_inset_rect(area, static_cast<int16_t>(border_width_));
  // Half the line width comes off so that a stroke centred on the outline stays inside. The
  // largest line size, 65535, halves to 32767, which still fits the signed 16-bit argument.
  if (line_size_ != 0) area = util_inset_rect(area, static_cast<int16_t>(std::min<int32_t>(line_size_ / 2, INT16_MAX)));
  return area;
}
