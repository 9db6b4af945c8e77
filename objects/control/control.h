// QBControl: the base of every object placed on a card or in a group (buttons,
// fields, scrollbars, graphics, images, players and groups). It adds to the object
// base the operations every control class answers in its own way (drawing, saving,
// cloning, lookup by number, name and id, per-card data, scrolling, flipping), the
// four text margins, the last mouse position, and what every control shares:
// keyboard focus, the browse-tool mouse messages ("mouseEnter", "mouseWithin",
// "mouseStillDown", "idle") and the pointer-tool editing of a control (handles,
// resizing, creating by dragging, "resizeControl", "new" and "delete" plus the type
// name). What it needs of its stack and card goes through QBcontrolservices
// (control_services.h). The control properties live in control_properties.cpp, the
// editing in control_editing.cpp, reading controls by tag in control_record.cpp.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/script/propertyids.h"
#include "core/stackfile/stackheader.h"
#include "objects/base/object.h"
#include "objects/base/tool_ids.h"
#include "platform/io_status.h"

class QBControl;
class QBDrawContext;
struct QBStream;

// A group or a background in lookups (the card level of backgrounds).
inline constexpr uint16_t QB_TYPE_BACKGROUND = 42;

// Flags of fields and groups (object flags word).
enum QBControlFlag : uint32_t {
  QB_FLAG_HSCROLLBAR = 0x400000,
  QB_FLAG_VSCROLLBAR = 0x800000,
};

// Run-time state bits of a control (object state word).
enum QBControlState : uint32_t {
  QB_CSTATE_INTERNAL = 0x1,          // shares the object base's no-messages bit
  QB_CSTATE_CREATING = 0x4,          // being dragged out by a creation tool
  QB_CSTATE_PRESSED = 0x20,          // a mouse button went down on it and is held
  QB_CSTATE_MOVING = 0x80,           // moving with the selection
  QB_CSTATE_RESIZE_LEFT = 0x100,
  QB_CSTATE_RESIZE_RIGHT = 0x200,
  QB_CSTATE_RESIZE_TOP = 0x400,
  QB_CSTATE_RESIZE_BOTTOM = 0x800,
  QB_CSTATE_RESIZING = 0xF00,
  QB_CSTATE_HSCROLLBAR_MOUSE = 0x4000,  // its own horizontal scrollbar holds the mouse
  QB_CSTATE_VSCROLLBAR_MOUSE = 0x8000,
  QB_CSTATE_DRAGGED = 0x40000000,    // dragged by the grab command
};

inline constexpr int16_t QB_DEFAULT_MARGIN = 4;
inline constexpr int16_t QB_FOCUS_BORDER_WIDTH = 2;
inline constexpr uint16_t QB_HANDLE_SIZE = 8;
inline constexpr uint16_t QB_MIN_CONTROL_SIZE = 8;
inline constexpr uint16_t QB_HANDLE_COUNT = 8;

// Per-card data of a control (a button's hilite, a field's text on one card). The
// classes that keep such data derive their records from it; a ring of them travels
// with a deleted card and comes back with it. Each record names the control it
// belongs to, so that every control of a card takes back its own records from the
// card's one ring (a card copy renames the records for the clones).
class QBCardData : public QBListNode {
 public:
  QBCardData(uint32_t card_id, const QBObject* owner) : cardId(card_id), control(owner) {}
  // A copy of the record (a class with data of its own copies that too); null when
  // memory ran out.
  virtual QBCardData* duplicate() const { return new QBCardData(cardId, control); }

  uint32_t cardId;
  // The control the record belongs to: compared, never followed.
  const QBObject* control;
};

// Deletes every record of the ring.
void qb_delete_card_data(QBCardData*& ring);

// Reads the rest of the record of one control class (its tag already read) into a
// new control owned by the caller, with readByTag's statuses. The layer that builds
// the class installs its reader (QBControl::setReader).
using QBControlReader = QBIOStatus (*)(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);

class QBControl : public QBObject {
 public:
  // The object defaults, the rectangle -1,-1,128,32 (not placed yet) and margins 4.
  QBControl();
  QBControl& operator=(const QBControl&) = delete;
  // Forgets itself as QBmouseovercontrol; the object base stops its moves.
  ~QBControl() override;

  // Reads the record of the control class of `tag` (its tag byte already read) into
  // a new control whose owner is `owner`. On success `control` is the new control,
  // which the caller owns. Otherwise kError and nothing left behind; a refusal of
  // the reader's own puts the reason into the result (QBresult, when there is one):
  // a class this engine does not build yet is refused, never skipped, and so is a
  // tag that starts no control record (isControlTag tells them apart).
  static QBIOStatus readByTag(uint8_t tag, QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  // Whether the tag starts the record of a control or group.
  static bool isControlTag(uint8_t tag);
  // Installs the reader of a control class's records (null: refused again).
  static void setReader(uint8_t tag, QBControlReader reader);
  // Installs what makes a fresh control of the type, and makes one (owned by the
  // caller; null when the class is not built or memory ran out).
  static void setMaker(uint16_t type, QBControl* (*maker)());
  static QBControl* make(uint16_t type);
  // kError with the reason as the result.
  static QBIOStatus refuseRecord(const char* reason);

  // Object operations.
  QBControl* asControl() override { return this; }
  void open() override;
  void close() override;
  void focusIn() override;
  void focusOut() override;
  bool keyDown(const char* text, uint32_t key) override;
  void redraw(const QBRectangle& rect, bool force) override;
  int16_t focusBorderWidth() const override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void select() override;
  void deselect() override;
  // Refused (error 346) without an owner, while a handler of it runs or in a
  // cantModify stack; else "delete" plus the type name and the control leaves its
  // card, group or stack (the caller keeps it).
  bool del() override;
  // cut: del, then the clipboard holds the control itself. copy: the clipboard holds
  // a clone. paste (of a clipboard control): a clone on the current card of the
  // default stack, only while that stack is open top-level and editable; in the same
  // stack the clone takes the held control's id over. Centred on the card when its
  // centre lies outside it.
  bool cut(bool clearFirst) override;
  void copy(bool clearFirst) override;
  QBObject* paste() override;

  // The operations of every control class, with the base's behaviour.

  // The base cannot draw: it logs the refusal.
  virtual void draw(QBDrawContext& dc, const QBRectangle& dirty);
  // The common object record (a class writes its tag first and its fields after).
  virtual QBIOStatus save(QBStream* stream);
  // True when the object is this control (a group: one of its children).
  virtual bool claimFocus(QBObject* object);
  // Shows or hides the default-button frame; only a button has one.
  virtual void setDefault(bool on) { (void)on; }
  // The base cannot clone: it logs the refusal and gives none.
  virtual QBControl* clone(bool attach, uint16_t how);
  // Lookups. A control of the type (or any control, 46) counts down `index`, and is
  // the answer when the index was 0; by name (the object-name rule) and by id (or
  // alt id with alsoAltId).
  virtual QBControl* findNum(uint16_t type, uint16_t& index);
  virtual QBControl* findName(uint16_t type, const QBString& name);
  virtual QBControl* findId(uint16_t type, uint32_t id, bool alsoAltId);
  // Adds the controls of the type up to `target` to count; true when the target was
  // reached.
  virtual bool count(uint16_t type, const QBObject* target, uint16_t& count);
  // Visible (or showInvisibles) and overlapping the rectangle.
  virtual bool hitTest(const QBRectangle& rect);
  virtual void installAccelerator(QBObject* stack) { (void)stack; }
  virtual void removeAccelerator(QBObject* stack) { (void)stack; }
  // Per-card data for the card: a ring of copies, or of the records taken out of the
  // control, each naming its control. None in the base.
  virtual QBCardData* getCardData(uint32_t card_id, bool copy);
  // The control takes out of the ring the records that name it, as its data for the
  // card of that id; the others stay in the ring. The base has no data to take.
  virtual void replaceCardData(QBCardData*& ring, uint32_t card_id);
  virtual void pruneCardData(QBObject* stack) { (void)stack; }
  // A control with its own font entry that now lies in another stack enters the font
  // into the new stack's table.
  virtual void changeStack(QBObject* old_stack);
  // Scrolling of the contents by a distance in pixels: nothing in the base.
  virtual void hScroll(int32_t delta);
  virtual void vScroll(int32_t delta, bool redraw);
  virtual void readScrollbars() {}
  virtual void layoutScrollbars() {}
  virtual void setScrollbars(bool position_only) { (void)position_only; }
  virtual void flipHorizontal() {}
  virtual void flipVertical() {}

  // Places a new or pasted control: how 3 centres an unplaced one on its card, how
  // 11 moves it 32 pixels right and down. In a group it joins the group; otherwise
  // it joins the stack's controls (with a new id when it has none) and the top of
  // its card. Then sendNew.
  void attach(uint16_t how);
  // "new" plus the type name; a group also gets "newBackground".
  void sendNew();
  // Draws the control clipped to its part of the dirty rectangle.
  void drawClipped(QBDrawContext& dc, const QBRectangle& dirty);
  // Drawing every control shares (control_drawing.cpp). The eight selection handles
  // in selectionHandleColor, stippled for lockLoc; none while the drag command runs.
  void drawHandles(QBDrawContext& dc) const;
  // The focus border: `width` nested rectangles inward from `rect` in the focus
  // colour (one pixel further in for the Macintosh looks); none in the Windows 95
  // look or with showFocusBorder false.
  void drawFocusBorder(QBDrawContext& dc, const QBRectangle& rect, uint16_t width) const;
  // A control in a group lets the group recompute its rectangle from its children
  // (redrawn with `open`); true when the group's rectangle changed, false outside a
  // group.
  bool updateGroupRect(bool open);

  bool isMovable() const { return (flags_ & QB_FLAG_LOCK_LOC) == 0; }

  // The mouse (control_mouse.cpp). mouseMove tells the card whether the control
  // takes the pointer; under the browse tool it sends "mouseMove" while inside or
  // pressed. mouseEnter makes this control QBmouseovercontrol ("mouseLeave" to the
  // previous one, "mouseEnter" to this one); mouseLeave lets go of it.
  bool mouseMove(int16_t x, int16_t y) override;
  void mouseEnter();
  void mouseLeave() override;
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  // "idle" (the engine's own text) runs the mouseWithin, mouseStillDown and idle
  // handlers that apply and queues the next tick; other messages go to the base.
  void timer(const char* name, QBParameter* params) override;

  // Pointer-tool editing. The eight handles, top-left to bottom-right by rows; the
  // edge bits of the one under the last mouse position (0 for lockLoc), which also
  // sets the grab offset; dragging the edges named by the state's edge bits.
  void handleRects(QBRectangle (&rects)[QB_HANDLE_COUNT]) const;
  uint32_t hitHandle();
  void resizeByHandle(int16_t x, int16_t y);
  // The press: "mouseDown" with 1 first (a handler that takes it ends the press),
  // then the handle under the mouse, or, with startMove, a move of the control while
  // the button stays down. The release: "moveControl" after a move, "new" plus the
  // type name after creating, "resizeControl" after resizing; then "mouseUp" with 1.
  void editMouseDown(bool startMove);
  void editMouseUp();
  // The press and release of a control whose mouse is only the tools': a press while
  // one is held is refused; buttons 2 and 3 send "mouseDown" with their number;
  // button 1 sends "mouseDown" with 1 in browse, is taken silently by help and starts
  // an edit press with the pointer; other tools leave it. The release sends "mouseUp"
  // with the button's number inside the rectangle and, with `releaseOutside`,
  // "mouseRelease" outside; help asks for help and the pointer ends the edit press.
  bool toolMouseDown(uint16_t button);
  bool toolMouseUp(uint16_t button, bool releaseOutside);
  // A new control dragged out from (x, y): 8 x 8 at the snapped point, grown by the
  // bottom-right handle.
  void createByDrag(int16_t x, int16_t y);
  // The grab command's drag: only while pressed; the end redraws and sends "mouseUp".
  void startDrag();
  void endDrag(uint16_t button);

  int16_t getMouseX() const { return mousex_; }
  int16_t getMouseY() const { return mousey_; }
  void setMousePosition(int16_t x, int16_t y) {
    mousex_ = x;
    mousey_ = y;
  }
  int16_t getLeftMargin() const { return left_margin_; }
  int16_t getRightMargin() const { return right_margin_; }
  int16_t getTopMargin() const { return top_margin_; }
  int16_t getBottomMargin() const { return bottom_margin_; }
  void setMargins(int16_t left, int16_t right, int16_t top, int16_t bottom) {
    left_margin_ = left;
    right_margin_ = right;
    top_margin_ = top;
    bottom_margin_ = bottom;
  }
  bool hasDefaultMargins() const {
    return left_margin_ == QB_DEFAULT_MARGIN && right_margin_ == QB_DEFAULT_MARGIN &&
           top_margin_ == QB_DEFAULT_MARGIN && bottom_margin_ == QB_DEFAULT_MARGIN;
  }

  // The tool in effect in the control's stack (browse without a stack layer).
  uint16_t currentTool();

 protected:
  // The object copy and the margins; a copy of a control focused in the Motif look
  // takes the rectangle without the focus border and is not focused.
  QBControl(const QBControl& source, bool& ok);

  // The state bits that pointer-tool editing sets.
  static constexpr uint32_t kEditBits = QB_CSTATE_CREATING | QB_CSTATE_MOVING | QB_CSTATE_RESIZING;

  int16_t mousex_ = 0;  // the last mouse position seen (window coordinates)
  int16_t mousey_ = 0;
  int16_t left_margin_ = QB_DEFAULT_MARGIN;
  int16_t right_margin_ = QB_DEFAULT_MARGIN;
  int16_t top_margin_ = QB_DEFAULT_MARGIN;
  int16_t bottom_margin_ = QB_DEFAULT_MARGIN;

 private:
  // Logs "Control: ERROR tried to <what> control id <id>".
  void logRefusal(const char* what) const;
  // Margin and tool-tip properties.
  QBEvalStatus setMarginProperty(uint16_t property, const QBString& text);
  QBEvalStatus setToolTip(const QBString& text);
  // Takes the rectangle and redraws the old and new area.
  void moveTo(const QBRectangle& rect);

};
