// QBGroup: a control (type 45, "group") that holds other controls, nested groups
// included. A group placed on several cards is a background: each of those cards
// refers to it and offers it messages after its own script; a group on one card
// only (backgroundBehavior false) is a card group. The group has no message path of
// its own: its handlers run as any object's and an unhandled message goes on to its
// owner. Groups are stored as a bracketed record, tag 5 ... tag 6, holding their
// children's records (group_record.cpp); the properties are in
// group_properties.cpp.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "objects/control/control.h"
#include "platform/io_status.h"

// Group flags (object flags word).
enum QBGroupFlag : uint32_t {
  QB_GROUP_RADIO_BEHAVIOR = 0x4000,
  QB_GROUP_TAB_GROUP = 0x8000,
  QB_GROUP_CANT_DELETE = 0x10000,
  QB_GROUP_DONT_SEARCH = 0x20000,
  QB_GROUP_SHOW_NAME = 0x40000,
  QB_GROUP_MARGINS = 0x80000,      // the margins differ from the default (stored)
  QB_GROUP_LABEL = 0x200000,       // a label is stored
  QB_GROUP_CARD_GROUP = 0x1000000,  // backgroundBehavior false
};

inline constexpr uint16_t QB_DEFAULT_SCROLLBAR_WIDTH = 20;
// Groups nest at most this deep in a record: a deeper one is refused, so that a
// damaged file cannot run the reader (or anything that walks the tree) out of
// machine stack.
inline constexpr uint16_t QB_MAX_GROUP_DEPTH = 64;

class QBGroup : public QBControl {
 public:
  // A transparent, borderless card group with radio behaviour and traversalOn; no
  // children, margins 4.
  QBGroup();
  // The control copy, the label, a clone of every child (owned by the copy), the
  // contents rectangle, the scroll offsets and the scrollbar width. ok is false when
  // memory ran out or a child could not be cloned: the copy then lacks those parts
  // and should be destroyed.
  QBGroup(const QBGroup& source, bool& ok);
  QBGroup& operator=(const QBGroup&) = delete;
  // Frees the label, deletes every child and lets go of QBmenubar and
  // QBdefaultmenubar when they name the group.
  ~QBGroup() override;

  uint16_t getType() const override { return QB_TYPE_GROUP; }
  const char* getTypeName() const override { return "group"; }
  // The control's open and close, then each child's.
  void open() override;
  void close() override;
  // False when invisible (without showInvisibles) or the rectangle is not inside the
  // contents; false when a visible child above `child` overlaps it; else the owner's.
  bool isUnobscured(const QBRectangle& rect, QBObject* child) override;
  // Refused (error 346) for cantDelete or while a handler of a child runs; else the
  // control's delete, the whole card redrawn.
  bool del() override;
  // A group that keeps its right and bottom edges (or is being resized) scrolls its
  // contents instead; any other change moves the children along.
  void setRect(const QBRectangle& rect) override;

  // The group record: tag 5, the object record, label, margins, property sets, the
  // children's records and tag 6. The contents are stored unscrolled.
  QBIOStatus save(QBStream* stream) override;
  // The group record after its tag. Each child is read with the group as owner and
  // appended; a child that fails is deleted and its status ends the record. Reading
  // stops at tag 6, or, stepping back one byte, at a tag that starts no control.
  QBIOStatus load(QBStream* stream, const char* version);

  bool claimFocus(QBObject* object) override;
  // A copy; with attach it is placed (attach with how) and announced.
  QBControl* clone(bool attach, uint16_t how) override;
  // The group itself counts (45 or 46), then its children in layer order.
  QBControl* findNum(uint16_t type, uint16_t& index) override;
  QBControl* findName(uint16_t type, const QBString& name) override;
  // The children are searched only with alsoAltId or for images (type 51), so that
  // icons kept in a group are found.
  QBControl* findId(uint16_t type, uint32_t id, bool alsoAltId) override;
  // The child control of the type that `how` and `value` choose (an ordinal 10-19,
  // 20 last, 23 middle, 24 any; 26 an id; 27 a number or a name), or null; the group
  // itself does not take part (group_lookup.cpp).
  QBControl* findChild(uint16_t how, const QBString& value, uint16_t type);
  // Type 43 counts the cards of the stack that hold the group up to the target.
  bool count(uint16_t type, const QBObject* target, uint16_t& count) override;
  // The group's rectangle, and a child that the rectangle hits (an empty group is hit
  // anywhere in its rectangle).
  bool hitTest(const QBRectangle& rect) override;
  // Nothing for a closed or hidden group; else the fill of an opaque group, the
  // children clipped to the contents and the frame (group_draw.cpp).
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  void installAccelerator(QBObject* stack) override;
  void removeAccelerator(QBObject* stack) override;
  // A ring of each child's per-card data for the card (null when none has any).
  QBCardData* getCardData(uint32_t card_id, bool copy) override;
  void replaceCardData(QBCardData*& ring, uint32_t card_id) override;
  void pruneCardData(QBObject* stack) override;
  void changeStack(QBObject* old_stack) override;
  // The offset grows by delta, clamped to the contents beyond the contents
  // rectangle; the children move the other way. An open group redraws and sends
  // "scrollbarDrag" with the new offset.
  void hScroll(int32_t delta) override;
  void vScroll(int32_t delta, bool redraw) override;

  // Keyboard focus inside the group (group_input.cpp): the group keeps a focused
  // child and the child to focus again. A focused tab group declines one Tab step.
  bool focusNext(bool fromStart) override;
  bool focusPrevious(bool fromEnd) override;
  void focusIn() override;
  void focusOut() override;
  // Keys go to the focused child; in a tab group the arrow keys move the focus among
  // the children (wrapping around) and Tab makes the card tab on.
  bool keyDown(const char* text, uint32_t key) override;
  bool keyUp(const char* text, uint32_t key) override;
  // The mouse goes to the child under the pointer (hit-tested from the top down);
  // under the pointer tool a press edits the whole group, unless
  // selectGroupedControls lets it reach a child.
  bool mouseMove(int16_t x, int16_t y) override;
  void mouseLeave() override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;

  // The group properties (group_properties.cpp), else the control's. An open group
  // redraws what a change touched.
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  // Every child gets the same property (enabled, disabled).
  void setChildrenProperty(uint16_t property, const QBString& text);

  // The children in layer order (owned ring, first = lowest).
  QBControl* getChildren() const { return children_; }
  // Appends the control on top (the group becomes its owner) and recomputes the
  // contents rectangle; an open group opens it and redraws.
  void addControl(QBControl* control);
  // The same, just above `after` (one of the children), or first when it is null.
  void insertControl(QBControl* control, QBControl* after);
  // Unlinks the control (the caller owns it then; its owner becomes the group's
  // stack); an open group closes it. The group always lets go of it: a focus or
  // mouse pointer left at a control that is no child would dangle.
  void removeControl(QBControl* control);
  // Hands the whole children ring to the caller (the group keeps none and lets go
  // of its focus and mouse pointers); the children keep the group as owner until
  // the caller gives them another.
  QBControl* takeChildren();
  // The ring becomes the children (each gets the group as owner); the group must
  // have none. The contents rectangle is left for the caller to recompute.
  void adoptChildren(QBControl* ring);
  // The focus, mouse and active pointers let go of the control.
  void forgetChild(QBControl* control);
  QBControl* getFocusedChild() const { return focused_child_; }
  QBControl* getMouseChild() const { return mouse_child_; }

  // The label (null when none).
  const char* getLabel() const { return label_.get(); }
  const QBRectangle& getMinRect() const { return min_rect_; }
  int32_t getHScroll() const { return hscroll_; }
  int32_t getVScroll() const { return vscroll_; }
  uint16_t getScrollbarWidth() const { return scrollbar_width_; }
  bool isBackground() const { return (flags_ & QB_GROUP_CARD_GROUP) == 0; }

  // Geometry. unionChildren: the contents rectangle encloses the visible children,
  // starting at the top-left inside the margins. computeMinRect adds the margins
  // and the border, and a group that is not lockLoc takes it as its rectangle; true
  // when the rectangle changed.
  void unionChildren();
  bool computeMinRect(bool force);
  // The rectangle less the border (showBorder).
  QBRectangle contentsRect() const;

 private:
  // The record reader at a nesting depth.
  QBIOStatus loadRecord(QBStream* stream, const char* version, uint16_t depth);
  // Moves every child and the contents rectangle, without drawing or messages.
  void shiftContents(int32_t dx, int32_t dy);
  bool isRunning() const;
  // The clipboard lets go of what it holds of the fields inside the group.
  void forgetFieldsInClipboard();
  void scrollBy(int32_t delta, bool horizontal, bool redraw);
  // Focus and mouse steps (group_input.cpp).
  bool mayTakeFocus() const;
  bool moveFocus(QBControl* start, bool forward, bool from);
  void leaveMouseChild();
  bool forwardsMouse();
  // The border, or with showName the frame broken by the name, and the handles of a
  // selected group.
  void drawFrame(QBDrawContext& dc);
  // A text equal to the label changes nothing; an empty one removes it.
  QBEvalStatus setLabel(const QBString& text);

  QBControl* children_ = nullptr;        // owned ring, layer order
  QBControl* focused_child_ = nullptr;   // borrowed from children_: has the keyboard focus
  QBControl* previous_focus_ = nullptr;  // borrowed: focused again when the group regains the focus
  QBControl* active_child_ = nullptr;    // borrowed: being activated by a key or a click
  QBControl* mouse_child_ = nullptr;     // borrowed: under the pointer
  int32_t hscroll_ = 0;
  int32_t vscroll_ = 0;
  uint16_t scrollbar_width_ = QB_DEFAULT_SCROLLBAR_WIDTH;
  bool mouse_pressed_ = false;           // a press went to mouse_child_ and is held
  QBOwnedText label_;
  QBRectangle min_rect_;                 // encloses the visible children, before margins
};
