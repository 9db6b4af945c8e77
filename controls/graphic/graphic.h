// QBGraphic: the vector-shape control. A rectangle, rounded rectangle, polygon,
// freehand curve, oval or arc, regular polygon or line, with a pen, dashes, arrowheads
// at the ends of open shapes, markers at the vertices of polygons, a fill and a label.
// Shapes of points keep them in card coordinates; their rectangle follows the points
// (unless dontResize), and a new size scales the points from a copy remembered at the
// first resize, so that repeated resizes never gather rounding. Stored as a tag-18
// record. Properties in graphic_properties.cpp, drawing in graphic_draw.cpp, hit
// tests, the mouse and recording with the graphic tool in graphic_mouse.cpp.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/graphics/geometry.h"
#include "objects/control/control.h"
#include "platform/io_status.h"

// The style: the low three bits of the flags word.
inline constexpr uint32_t QB_GRAPHIC_RECTANGLE = 0;
inline constexpr uint32_t QB_GRAPHIC_ROUNDRECT = 1;
inline constexpr uint32_t QB_GRAPHIC_POLYGON = 2;
inline constexpr uint32_t QB_GRAPHIC_CURVE = 3;
inline constexpr uint32_t QB_GRAPHIC_OVAL = 4;
inline constexpr uint32_t QB_GRAPHIC_REGULAR = 5;
inline constexpr uint32_t QB_GRAPHIC_LINE = 6;
inline constexpr uint32_t QB_GRAPHIC_NONE = 7;  // draws nothing, hits nothing
inline constexpr uint32_t QB_GRAPHIC_STYLE_MASK = 0x7;

// The graphic's bits of the flags word (opaque, 0x40, means filled).
enum QBGraphicFlag : uint32_t {
  QB_GRAPHIC_ROUND_ENDS = 0x4000,
  QB_GRAPHIC_MARKER_DRAWN = 0x20000,
  QB_GRAPHIC_MARKER_FILLED = 0x40000,
  QB_GRAPHIC_DONT_RESIZE = 0x80000,
  QB_GRAPHIC_DASHES = 0x100000,  // the dash list is not empty: the record holds it
  QB_GRAPHIC_START_ARROW = 0x200000,
  QB_GRAPHIC_END_ARROW = 0x400000,
  QB_GRAPHIC_SHOW_NAME = 0x800000,
  QB_GRAPHIC_LABEL = 0x2000000,  // the record holds a label
};

// The state bit of a graphic whose points the graphic tool is recording.
inline constexpr uint32_t QB_GSTATE_RECORDING = 0x2000;

// The most sides a regular polygon takes (its vertices and the repeated first one
// stay within a display's points).
inline constexpr uint16_t QB_GRAPHIC_MAX_SIDES = 3499;

class QBGraphic : public QBControl {
 public:
  // An unfilled rectangle without border: lineSize 1, arcAngle 360, roundRadius 15,
  // arrowSize 3, polySides 4, markerLineSize 1, roundEnds, centred text.
  QBGraphic();
  QBGraphic& operator=(const QBGraphic&) = delete;
  ~QBGraphic() override;

  // The tag-18 reader (QBControl::setReader).
  static QBIOStatus read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  QBIOStatus load(QBStream* stream, const char* version);

  uint16_t getType() const override { return QB_TYPE_GRAPHIC; }
  const char* getTypeName() const override { return "graphic"; }
  bool mouseMove(int16_t x, int16_t y) override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  void setRect(const QBRectangle& rect) override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;
  bool hitTest(const QBRectangle& rect) override;
  void flipHorizontal() override;
  void flipVertical() override;

  uint32_t getStyle() const { return flags_ & QB_GRAPHIC_STYLE_MASK; }
  bool hasPointStyle() const {
    const uint32_t style = getStyle();
    return style == QB_GRAPHIC_POLYGON || style == QB_GRAPHIC_CURVE || style == QB_GRAPHIC_LINE;
  }
  const QBPoint* getPoints() const { return points_; }
  uint16_t getPointCount() const { return point_count_; }
  uint16_t getLineSize() const { return line_size_; }
  uint16_t getPolySides() const { return poly_sides_; }
  const char* getLabel() const { return label_.get(); }

  // The rectangle the points' bounding box gives, grown for the pen, arrows and
  // markers (and a polygon without markers widened to at least 8 x 8); the points'
  // rectangle inside a control rectangle, the reverse. Both are the rectangle itself
  // with dontResize.
  QBRectangle rectFromPointsRect(const QBRectangle& points_rect) const;
  QBRectangle pointsRectFromRect(const QBRectangle& rect) const;
  // Takes the rectangle the points give (point styles, not dontResize, some point).
  void fitRectToPoints();
  // Appends the first point when the last differs (polygons of more than one point).
  bool closePolygon();

 private:
  QBGraphic(const QBGraphic& source, bool& ok);

  // Geometry (graphic.cpp).
  // The bounding box of the points other than separators; false when there is none.
  bool pointsBox(QBRectangle& box) const;
  // How far the pen and arrows grow the points' box on each side.
  int32_t penGrowth() const;
  // The marker points' extent beyond a vertex, and the markers' pen margin.
  void markerExtents(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
  bool hasMarkers() const;
  // Makes normalisedPoints and its rectangle from the points; false when memory ran out.
  bool makeNormalised();
  void dropNormalised();
  void dropRegular();
  // The regular polygon's vertices for the drawing rectangle, made when missing;
  // false when memory ran out.
  bool makeRegular(const QBRectangle& area);
  // The rectangle the outline is drawn in (focus border, border and half the pen off).
  QBRectangle drawingRect() const;

  // Properties (graphic_properties.cpp).
  // Sets a flag from a boolean value; kError after a value that is not a boolean.
  // changed is false when the flag was already so.
  QBEvalStatus setBooleanFlag(QBExecPoint& value, uint32_t mask, bool& changed);
  QBEvalStatus setPointsText(const QBString& text, bool relative);
  QBEvalStatus setMarkerPointsText(const QBString& text);
  QBEvalStatus setDashesText(const QBString& text);
  QBEvalStatus setStyleWord(const QBString& word);
  // changed is false when the label was already that text.
  QBEvalStatus setLabelText(const QBString& text, bool& changed);

  // Drawing (graphic_draw.cpp).
  void drawFill(QBDrawContext& dc, const QBRectangle& area);
  void drawOutline(QBDrawContext& dc, const QBRectangle& area);
  void drawArrowhead(QBDrawContext& dc, const QBPoint& from, const QBPoint& tip) const;
  void drawMarkers(QBDrawContext& dc) const;
  void drawLabel(QBDrawContext& dc, const QBRectangle& area) const;
  // The arrow length for the pen and arrowSize.
  int32_t arrowLength() const;

  // Recording with the graphic tool (graphic_mouse.cpp).
  bool startRecording();
  void recordMove(int16_t x, int16_t y);
  void endRecording();

  uint16_t line_size_ = 1;
  int16_t angle_ = 0;        // of a regular polygon, 0..359
  int16_t start_angle_ = 0;  // of an oval's arc, 0..359, counter-clockwise from 3 o'clock
  int16_t arc_angle_ = 360;  // 0..360
  uint16_t round_radius_ = 15;
  uint16_t arrow_size_ = 3;
  uint16_t poly_sides_ = 4;  // 3..QB_GRAPHIC_MAX_SIDES
  uint16_t dash_count_ = 0;
  uint16_t regular_count_ = 0;  // poly_sides_ + 1 while cached
  uint16_t point_count_ = 0;
  uint16_t point_capacity_ = 0;  // the points buffer's size while recording
  uint16_t marker_count_ = 0;
  uint16_t marker_line_size_ = 1;
  QBOwnedBlock<uint8_t> dashes_;          // dash_count_ lengths, on first
  QBPoint* regular_points_ = nullptr;     // owned cache: the regular polygon's vertices
  QBPoint* points_ = nullptr;             // owned: point_count_ points in card coordinates
  QBPoint* marker_points_ = nullptr;      // owned: the marker shape around a vertex at (0, 0)
  QBPoint* normalised_points_ = nullptr;  // owned cache: point_count_ points less the
                                          // origin of normalised_rect_
  QBRectangle normalised_rect_;           // the points' rectangle when the copy was made
  QBOwnedText label_;                     // null when none
  QBPoint press_point_;                   // where the last press of a recording was
};

// Installs the readers of the graphic, EPS and colour palette records.
void graphics_connect_readers();
