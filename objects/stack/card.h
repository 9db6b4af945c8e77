// QBCard: one card of a stack. The stack owns every control; a card holds a ring of
// references (QBObjref) to the controls and groups placed on it, in layer order (the
// first is layer 1, the bottom; the last is the top layer). A group shared by several
// cards is a background: each of those cards refers to it, and on the message path a
// card offers a message to its backgrounds, top layer first, after its own script and
// before its stack. A deleted card (or one held in the clipboard) is detached: it owns
// the controls its references point to. The stored record is in card_record.cpp.
#pragma once

#include <cstdint>

#include "objects/base/object.h"
#include "objects/base/objref.h"
#include "platform/io_status.h"

class QBCardData;
class QBControl;
class QBStack;
class QBDrawContext;
struct QBStream;

// Card flags (the object flags word).
enum QBCardFlag : uint32_t {
  QB_CARD_CANT_DELETE = 0x4000,
  QB_CARD_MARKED = 0x8000,
  QB_CARD_DONT_SEARCH = 0x10000,
};

// Card run-time state bits (the object state word).
enum QBCardState : uint32_t {
  QB_CARD_BAND_SELECT = 0x0f00,   // a rubber-band selection is in progress (set together)
  QB_CARD_DETACHED = 0x4000,      // removed from its stack or a clipboard copy: owns its
                                  // controls, and its references are never re-resolved
  QB_CARD_MOUSE_INSIDE = 0x8000,  // the pointer is inside the card
};

// How findChild chooses: an ordinal (first to tenth, last, middle, any), an id, or a
// number or name.
enum QBFindHow : uint16_t {
  QB_FIND_FIRST = 10,
  QB_FIND_TENTH = 19,
  QB_FIND_LAST = 20,
  QB_FIND_MIDDLE = 23,
  QB_FIND_ANY = 24,
  QB_FIND_ID = 26,
  QB_FIND_EXPRESSION = 27,
};

class QBCard : public QBObject {
 public:

  // The object defaults less showBorder; no children, focus, mouse or default button.
  QBCard();
  // The object copy and one reference per source reference with the same control id,
  // in the same order, nothing cached. ok is false when memory ran out: the copy then
  // lacks references and should be destroyed.
  QBCard(const QBCard& source, bool& ok);
  QBCard& operator=(const QBCard&) = delete;
  // Closes until no open remains and deletes every reference; a detached card also
  // deletes the controls behind them, except background groups (the stack keeps
  // those).
  ~QBCard() override;

  uint16_t getType() const override { return QB_TYPE_CARD; }
  const char* getTypeName() const override { return "card"; }
  // Resolves the references, opens the object, and makes itself the owner of each
  // child and opens it; the focus, mouse and default pointers start afresh.
  void open() override;
  // Nothing when not open; else the object close, each child closed, and the
  // references forget their controls once the last open is undone.
  void close() override;
  // The card's own handlers, then (when passing and asked to) its background groups
  // top layer first with their own handlers only, then the stack. A message that a
  // handler passed and nobody else took comes back as passed.
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override;
  // A call whose cache names a handler of the card's own script, with nothing before
  // it (no front scripts, no tracing), runs that handler at once and goes on as
  // handleMessage goes on after it; otherwise the whole path.
  QBMessageStatus receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                  QBHandlerCache* cache) override;
  // A function call from the card's script, with the short way above in its frame.
  QBEvalStatus callFunction(QBHandlerCall& call, QBExecPoint& ep) override;
  // The card properties (card_properties.cpp): number and layer, cantDelete, mark,
  // dontSearch, showPict, defaultButton, the group and background lists and the
  // formatted rectangle. Locking, visibility, the tool tip and traversal are refused
  // (QB_EE_CANNOT_SET) and so is setting the rectangle; the rest is the object's.
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  // Drawing (card_draw.cpp): the background fill of the dirty rectangle, every child
  // from the bottom layer up clipped to it, then the border and a rubber band.
  void draw(QBDrawContext& dc, const QBRectangle& dirty);
  void drawBorder(QBDrawContext& dc, const QBRectangle& dirty);
  // A copy of the template image over the whole card, on top and added to the
  // stack, takes the mouse (painting on a bare card, pasting paint); null when none
  // could be made.
  QBControl* newPaintImage();
  // The card is drawn by its stack: that part of the stack's window is drawn again.
  void redraw(const QBRectangle& rect, bool force) override;

  // The rectangle the visible children cover; a card without any gives an empty one
  // at its centre.
  QBRectangle formattedRect();

  // The stored record (card_record.cpp). save writes the tag, the object record, the
  // property sets and one reference record per child, bottom layer first. load reads
  // what follows the tag; it stops at the first tag that is no reference's and leaves
  // the stream on that byte. Statuses of the stack-file primitives (0 ok, 2 error); a
  // read that fails leaves a card that can only be destroyed.
  QBIOStatus save(QBStream* stream);
  QBIOStatus load(QBStream* stream, const char* version);

  // The references, in layer order (owned ring; null when none).
  QBObjref* getChildren() const { return children_; }
  // Number of references.
  uint16_t getChildCount() const;
  // Unless detached or without children: every reference looks its control up
  // again; one whose control no longer exists is dropped.
  void resolveReferences();
  // Unless detached: every reference forgets its cached control.
  void clearReferences();
  // Each reference caches what resolving it gives now (after a background changed).
  void rebindReferences();

  // Puts the control on top. An open card becomes its owner and opens it. Null when
  // memory ran out (nothing changed then).
  QBObjref* addControl(QBObject* control);
  // Puts a reference holding the id on top, with nothing cached (the control is
  // looked up when the card next needs it). Null when memory ran out.
  QBObjref* addReference(uint32_t id);
  // Takes the control's reference out and deletes it; the focus and mouse pointers
  // let go of it. An open card closes the control and gives it to its stack. False
  // when the card has no reference to it.
  bool removeControl(QBObject* control);
  // The reference that holds the id takes the new one.
  void replaceControl(uint32_t old_id, uint32_t new_id);
  // The reference to the control (cached pointer or id), or null.
  QBObjref* findReference(const QBObject* control) const;
  // The reference that holds the id, or null.
  QBObjref* findChildId(uint32_t id) const;
  // Whether a reference holds the id.
  bool hasChildId(uint32_t id) const;
  // False when markedOnly and the card is unmarked; true for id 0; else hasChildId.
  bool hasControl(uint32_t id, bool markedOnly) const;
  // The focus and mouse pointers at `old_ref` move to `new_ref` (null: none).
  void forgetReference(const QBObjref* old_ref, QBObjref* new_ref);

  // Sends the message to the card once for each background group it holds that
  // `other` (when given) does not, bottom layer first, with the group's id as the
  // parameter ("openBackground", "closeBackground" on going from card to card).
  // False as soon as a send fails.
  bool sendToBackgrounds(const QBString& message, const QBCard* other);

  // Input (card_input.cpp). The keyboard focus: focusIn gives it back to the child
  // that had it, or tabs forward from the start; focusNext and focusPrevious tab
  // through the children that accept it ("focusIn" to the card when tabbing forward
  // finds none); focusOut takes it from the focused child. Keys go to the focused
  // child under the browse tool. The mouse goes to the child found from the top
  // layer down under the pointer, which holds it from a press to the release; a
  // press on the bare card acts by tool (the browse messages, a new control from the
  // tool's template dragged out, the pointer's rubber band). "idle" sends
  // "mouseStillDown" while a button is held on the bare card and the card's "idle".
  void focusIn() override;
  bool focusNext(bool fromStart) override;
  bool focusPrevious(bool fromEnd) override;
  void focusOut() override;
  bool keyDown(const char* text, uint32_t key) override;
  bool keyUp(const char* text, uint32_t key) override;
  bool mouseMove(int16_t x, int16_t y) override;
  void setMouseFocus(QBObject* control) override;
  void mouseLeave() override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  void timer(const char* name, QBParameter* params) override;
  bool isMouseGrabbed() const { return mouse_grabbed_; }

  // The keyboard focus (card_input.cpp): the child that holds the object (the
  // control itself, or a group containing it) takes the focus; the child that had it
  // gets focusOut first. Nothing for a card without children; when no child holds
  // the object, no child has the focus afterwards.
  void setFocus(QBObject* object);

  // Lookups (card_lookup.cpp). The level chooses the children that take part: 0 all,
  // QB_TYPE_BACKGROUND the background groups with their controls, QB_TYPE_CARD the
  // controls on the card and the card groups; for groups every group child. In a
  // stack with hcAddressing a lookup without level means the background for fields
  // and the card for every other type (always in findChild, with hcRule in
  // countChildren).
  // countChildren: the number of controls of the type, up to the target when it is
  // found (true) or in all (false).
  bool countChildren(uint16_t type, uint16_t level, const QBObject* target, uint16_t& count, bool hcRule);
  // The control of the type that `how` and `value` choose, or null. A control found
  // while its stack owns it answers as a child of this card.
  QBControl* findChild(uint16_t how, const QBString& value, uint16_t type, uint16_t level);

  // Editing (card_edit.cpp).

  // Refused with execution error 346 without an owner, while a handler of the card
  // or of one of its children runs, in a cantModify stack or for a cantDelete card.
  // Otherwise "closeCard" and "deleteCard" are sent, the card leaves its stack and
  // becomes detached: it takes its controls and card groups out of the stack (the
  // backgrounds stay there) and their data for this card into its saved data.
  bool del() override;
  // del, then the clipboard holds the card itself.
  bool cut(bool clearFirst) override;
  // The clipboard holds an unplaced copy of the card with its controls.
  void copy(bool clearFirst) override;
  // A placed copy with controls in the default stack; none when it is cantModify.
  QBObject* paste() override;
  // A copy of the card owned by the default stack. With controls, each control and
  // card group is cloned (a background of the same stack is shared, one of another
  // stack cloned); unplaced, the copy is detached and owns the clones. Placed, the
  // copy and its clones get ids of the stack (a detached card of the same stack
  // hands its own ids over) and the copy goes in after the current card. Without
  // controls, a placed copy shows the backgrounds of the current card. Null when
  // memory ran out or there is no stack to place it in.
  QBCard* duplicate(bool placeIt, bool withControls);
  // The source's per-card data becomes this card's saved data: a copy of the
  // source's saved records, or else of each child's data for the source's id.
  // False when memory ran out.
  bool copyCardData(QBCard& source);
  // Each child takes back its data for this card's id from the saved data (what is
  // left over is deleted). With oldStack, each child also moves its font entry from
  // that stack to its own.
  void restoreCardData(QBObject* oldStack);
  QBCardData* getSavedCardData() const { return saved_card_data_; }
  // The saved records of the control (and of its children, for a group) name its
  // copy instead.
  void renameCardData(QBControl* from, QBControl* to);
  // Moves a child to a layer (1 the bottom; past the top means the top). Only on an
  // open card; with relayerGroupedControls a control may move into or out of a
  // group, without it a grouped control stays where it is. False when nothing moved.
  bool relayer(QBControl* control, uint16_t layer);
  // Each child registers (or drops) its accelerator keys with the stack.
  void installAccelerators(QBObject* stack);
  void removeAccelerators(QBObject* stack);
  // A detached card lets go of references to a control destroyed elsewhere.
  void forgetControl(const QBObject* control);

  // Finding text (card_find.cpp): the card's fields, counted at all levels, are
  // searched in turn for the word until one finds it (fields of groups that are not
  // searched are skipped); continuing starts at the field showing the found text,
  // after that text. False at once for a card with dontSearch.
  bool findInFields(QBExecPoint& ep, const QBString& word, uint16_t mode, bool continuing);

  // The card itself when it is what the type and name or id ask for.
  QBCard* matchName(uint16_t type, const QBString& name);
  QBCard* matchId(uint16_t type, uint32_t id, bool alsoAltId);

  bool isDetached() const { return (state_ & QB_CARD_DETACHED) != 0; }
  bool isMarked() const { return (flags_ & QB_CARD_MARKED) != 0; }
  void setMarked(bool on) { setFlag(on, QB_CARD_MARKED); }
  // The rectangle becomes 0, 0, width, height.
  void setRect(uint16_t width, uint16_t height);
  using QBObject::setRect;

  // The references holding the keyboard focus, the one before it and the mouse.
  QBObjref* getFocusedChild() const { return focused_child_; }
  QBObjref* getPreviousFocus() const { return previous_focus_; }
  QBObjref* getMouseChild() const { return mouse_child_; }
  QBObject* getDefaultButton() const { return default_button_; }
  // The button that Return activates: the default button, else the declared one.
  QBObject* returnButton() const { return default_button_ != nullptr ? default_button_ : declared_default_; }
  // A button that closes is neither the default nor the declared one any longer.
  void forgetButton(const QBObject* button) {
    if (default_button_ == button) default_button_ = nullptr;
    if (declared_default_ == button) declared_default_ = nullptr;
  }
  QBObject* getDeclaredDefault() const { return declared_default_; }
  void setDefaultButton(QBObject* button) { default_button_ = button; }
  // A button that stops being a default button lets go of the card.
  void clearDefaultButton(const QBObject* button) {
    if (default_button_ == button) default_button_ = nullptr;
  }

  // Whether the object is a background group (a group without the card-group flag).
  static bool isBackgroundGroup(const QBObject* object);

 private:
  // A paint tool's press on a card without images: a new image over the whole card
  // takes it (false when the card has an image already).
  bool paintOnNewImage(uint16_t button);
  // The three-pixel frame of a menu in the Macintosh looks.
  void drawMenuFrame(QBDrawContext& dc);
  // The dashed rectangle of the rubber band (QBbandrect).
  void drawBand(QBDrawContext& dc);
  // handleMessage with the card's own handler already found (null: looked up).
  QBMessageStatus handleFrom(QBHandler* found, uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                 bool visitBackgrounds);
  // Unlinks the reference and deletes it; the change count moves on.
  void deleteReference(QBObjref* ref);
  // Appends a reference to the ring; the change count moves on.
  void appendReference(QBObjref* ref);
  // The control behind the reference: the cached one for a detached card, else
  // looked up when not cached.
  QBObject* childControl(QBObjref* ref) const;
  // The level a lookup without one means in a stack with hcAddressing.
  uint16_t effectiveLevel(uint16_t type, uint16_t level) const;
  // The child's control when it takes part in a lookup at the level; a closed one
  // gets the card as owner.
  QBControl* takingPart(QBObjref* ref, uint16_t type, uint16_t level);
  // One line per group child (backgrounds only, or every group): its short id or
  // short name.
  bool groupList(bool backgroundsOnly, bool ids, QBExecPoint& ep);
  // The reference at that layer counted from the bottom (0 the first), or null.
  QBObjref* referenceAt(uint32_t position) const;
  // The reference that many layers below the top one, or null past the bottom.
  QBObjref* referenceFromTop(uint32_t position) const;
  // How many layers the reference (one of the children) lies below the top one.
  uint32_t positionFromTop(const QBObjref* ref) const;

  // Input helpers (card_input.cpp). The release of a press that a handler let go
  // of, delivered with messages locked; the children a band catches or lets go.
  void replayRelease(uint16_t button, QBObject* child, bool twice);
  void bandSelect(QBControl* control, const QBRectangle& old_band, const QBRectangle& new_band, QBRectangle& area);
  // A copy of the tool's template on top of the card, dragged out from the pointer.
  bool createByTool(uint16_t tool);
  // The child takes the keyboard focus from the one that had it; false when a
  // handler of the old one's focusOut moved the focus elsewhere.
  bool moveFocusTo(QBObjref* taker);
  // After the focus moved: the declared default button shows its frame exactly when
  // no other button acts as the default.
  void updateDefault();
  // Queues the card's next "idle".
  void rearmIdle();

  // Editing helpers (card_edit.cpp).
  bool anyChildRunning();
  // The clone of one child for a copy of this card (duplicate), or null.
  bool duplicateChild(QBCard& copy, QBObjref* source_ref, QBObjref* copy_ref, QBStack& target, bool place,
                      bool same_stack);
  // Deletes every reference (a copy that starts afresh).
  void dropReferences();
  // A new reference to the control just after (or before) `beside`; without it at
  // the top (after) or the bottom. Null when memory ran out.
  QBObjref* placeReference(QBObject* control, QBObjref* beside, bool after);

  QBObjref* children_ = nullptr;         // owned ring, layer order
  QBObjref* focused_child_ = nullptr;    // borrowed from children_: has the keyboard focus
  QBObjref* previous_focus_ = nullptr;   // borrowed from children_: focused before the last change
  QBObjref* mouse_child_ = nullptr;      // borrowed from children_: receives the mouse events
  QBObject* default_button_ = nullptr;   // borrowed: the button acting as default now
  QBObject* declared_default_ = nullptr;  // borrowed: the declared default button
  // Moves on with every reference added or dropped, so that a walk over the ring
  // that runs handlers notices a change made by them.
  uint32_t changes_ = 0;
  bool mouse_grabbed_ = false;           // a press inside the card is held
  // Owned ring: the per-card data of the children while the card is deleted or held
  // in the clipboard.
  QBCardData* saved_card_data_ = nullptr;
};
