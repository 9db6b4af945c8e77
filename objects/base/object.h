// QBObject: the base of every scriptable object (stacks, cards, groups, controls,
// clips and the dispatcher). It holds what every object shares (identity, owner,
// name, flags and state, rectangle, colours, patterns, script and its compiled
// handler list, custom property sets, tool tip), fixes the order of the virtual
// operations through which the engine talks to any object, and carries the handler
// lookup that every object inherits: the script is compiled at the first message
// that reaches it, and a message that the object does not handle, or passes, goes on
// to its owner. The stored record and the properties live in object_record.cpp,
// object_properties.cpp and object_custom.cpp.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/base/memory.h"
#include "core/base/ownedarray.h"
#include "core/base/qbstring.h"
#include "core/graphics/color.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/script/messagetarget.h"
#include "objects/base/globals.h"
#include "platform/io_status.h"

class QBControl;
class QBDrawContext;
class QBExecPoint;
class QBFieldText;
class QBFontMetrics;
class QBHandler;
class QBHandlerlist;
class QBInsertedScript;
class QBObject;
class QBParameter;
class QBVariable;
struct QBHandlerCache;
struct QBDrawable;
struct QBStream;
struct QBUndoRecord;
enum class QBEvalStatus : int;

// Object type codes.
enum QBObjectType : uint16_t {
  QB_TYPE_CONTROL = 0,  // the base and the dispatcher
  QB_TYPE_STACK = 39,
  QB_TYPE_AUDIOCLIP = 40,
  QB_TYPE_VIDEOCLIP = 41,
  QB_TYPE_CARD = 43,
  QB_TYPE_GROUP = 45,
  QB_TYPE_ANY_CONTROL = 46,  // in lookups: any control; the controls have the codes above it
  QB_TYPE_BUTTON = 47,
  QB_TYPE_SCROLLBAR = 49,
  QB_TYPE_PLAYER = 50,
  QB_TYPE_IMAGE = 51,
  QB_TYPE_GRAPHIC = 52,
  QB_TYPE_EPS = 53,
  QB_TYPE_MAGNIFIER = 54,
  QB_TYPE_COLORPALETTE = 55,
  QB_TYPE_FIELD = 56,
};

// Persistent flags every object shares (the other bits belong to the subclasses).
enum QBObjectFlag : uint32_t {
  QB_FLAG_TEXT_ATTRIBUTES = 0x8,  // the font index and text height are the object's own
  QB_FLAG_SCRIPT = 0x10,
  QB_FLAG_SHOW_BORDER = 0x20,
  QB_FLAG_OPAQUE = 0x40,
  QB_FLAG_SHADOW = 0x80,
  QB_FLAG_THREE_D = 0x100,
  QB_FLAG_TEXT_ALIGN = 0x600,     // two bits: 0 left, 0x200 center, 0x400 right, 0x600 justify
  QB_FLAG_VISIBLE = 0x800,
  QB_FLAG_DISABLED = 0x1000,
  QB_FLAG_TRAVERSAL_ON = 0x2000,
  QB_FLAG_LOCK_LOC = 0x8000000,
};
inline constexpr uint32_t QB_OBJECT_DEFAULT_FLAGS =
    QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D | QB_FLAG_VISIBLE;

// Run-time state bits, never stored.
enum QBObjectState : uint32_t {
  QB_STATE_NO_MESSAGES = 0x1,
  QB_STATE_SELECTED = 0x8,
  QB_STATE_FOCUSED = 0x10,
  QB_STATE_MENU_PRESS = 0x20,          // the mouse went down inside the open popup menu
  QB_STATE_PROPERTY_HANDLER = 0x1000,  // a getProp or setProp handler of the object runs
  QB_STATE_MENU_OPEN = 0x80000000,
};

// Extra flags (stored through the record's part word).
enum QBExtraFlag : uint8_t {
  QB_EXTRA_CANT_SELECT = 1,
  QB_EXTRA_HIDE_FOCUS_BORDER = 4,  // showFocusBorder false
};

// Script flags, noted when the script compiles.
enum QBScriptFlag : uint8_t {
  QB_SCRIPT_IDLE = 1,               // an "idle" message handler
  QB_SCRIPT_MOUSE_WITHIN = 2,       // a "mouseWithin" message handler
  QB_SCRIPT_MOUSE_STILL_DOWN = 4,   // a "mouseStillDown" message handler
  QB_SCRIPT_FAILED = 8,             // the script failed to compile
};

// The colour and pattern slots, in presence-mask order (patterns use bit slot + 8).
enum QBColorSlot : uint16_t {
  QB_SLOT_FORE = 0,
  QB_SLOT_BACK = 1,
  QB_SLOT_HILITE = 2,
  QB_SLOT_BORDER = 3,
  QB_SLOT_TOP = 4,
  QB_SLOT_BOTTOM = 5,
  QB_SLOT_SHADOW = 6,
  QB_SLOT_FOCUS = 7,
  QB_SLOT_COUNT = 8,
};

// The pixel word of a colour that the display has not allocated.
inline constexpr uint32_t QB_PIXEL_UNALLOCATED = 0xFFFFFFFF;

// Construction defaults that the record stores only when they differ.
inline constexpr uint8_t QB_DEFAULT_BORDER_WIDTH = 2;
inline constexpr int8_t QB_DEFAULT_SHADOW_OFFSET = 4;
inline constexpr uint8_t QB_INK_SRC_COPY = 3;
inline constexpr uint8_t QB_INK_COUNT = 26;

// The name and id properties answered by names().
enum QBNameProperty : uint16_t {
  QB_NAME = 152,
  QB_SHORT_NAME = 153,
  QB_ABBREVIATED_NAME = 154,
  QB_LONG_NAME = 155,
  QB_ID = 156,
  QB_SHORT_ID = 157,
  QB_ABBREVIATED_ID = 158,
  QB_LONG_ID = 159,
};

// Custom properties: 289 names the property directly, 290 through an expression.
enum QBCustomProperty : uint16_t {
  QB_CUSTOM_PROPERTY = 289,
  QB_CUSTOM_PROPERTY_EXPRESSION = 290,
};

// A list that refers to objects it does not own outright (the undo list, the
// clipboard, the selection). An object about to be destroyed tells every watcher
// first, so that each unlinks it before anything is freed and no list frees it again.
class QBObjectWatcher : public QBListNode {
 public:
  // Joins the ring QBobjectwatchers; leaves it on destruction.
  QBObjectWatcher();
  ~QBObjectWatcher() override;
  QBObjectWatcher(const QBObjectWatcher&) = delete;
  QBObjectWatcher& operator=(const QBObjectWatcher&) = delete;

  // The object is being destroyed: drop every reference to it without deleting it.
  virtual void objectDestroyed(QBObject* object) = 0;
};

// The engine's own message names. Timers and the mouseDown test match these very
// texts by address, so that a script that sends "idle" or "mouseDown" itself does not.
inline constexpr char QB_MESSAGE_IDLE[] = "idle";
inline constexpr char QB_MESSAGE_MOUSE_DOWN[] = "mouseDown";

class QBObject : public QBMessageTarget, public QBPendingTarget {
 public:
  // A lone ring element: id 0, no owner, name, script, colours, patterns or property
  // sets; flags showBorder, opaque, threeD and visible; border width 2, shadow offset
  // 4, ink srcCopy.
  QBObject() { ++QBobjecttreechanges; }
  QBObject& operator=(const QBObject&) = delete;
  // Closes until no open remains, tells the watchers, clears QBerrorobject when it is
  // this object, marks its inserted-script entries removed, frees everything it owns
  // and leaves its ring.
  ~QBObject() override;

  // The virtual operations, in slot order (the destructor and the image hooks of
  // QBListNode come first).
  virtual uint16_t getType() const { return QB_TYPE_CONTROL; }
  virtual const char* getTypeName() const { return "control"; }
  // The object as a control and as the text of a field, or null: chunks and card
  // lookups ask on every access, where a cast would search the class tree.
  virtual QBControl* asControl() { return nullptr; }
  virtual QBFieldText* fieldText() { return nullptr; }
  // Counts the opens; the first allocates the stored colours through the display.
  virtual void open();
  // Undoes one open; the last frees the colours, leaves the selection and may free
  // the compiled script.
  virtual void close();
  virtual void focusIn() {}
  // Whether the object may take the keyboard focus when tabbing forward (backward).
  virtual bool focusNext(bool fromStart);
  virtual bool focusPrevious(bool fromEnd);
  virtual void focusOut() {}
  // The key messages; true when a handler took the key.
  virtual bool keyDown(const char* text, uint32_t key);
  virtual bool keyUp(const char* text, uint32_t key);
  // The base takes the mouse only for a popup menu it has open (object_menu.cpp).
  virtual bool mouseMove(int16_t x, int16_t y);
  virtual void setMouseFocus(QBObject* control);
  virtual void mouseLeave() {}
  virtual bool mouseDown(uint16_t button);
  virtual bool mouseUp(uint16_t button);
  virtual bool doubleDown(uint16_t button);
  virtual bool doubleUp(uint16_t button);
  // The owner's answer; true without an owner.
  virtual bool isUnobscured(const QBRectangle& rect, QBObject* child);
  // The base cannot draw: it logs and refuses.
  virtual void redraw(const QBRectangle& rect, bool force);
  // A queued message for this object fell due: "idle" (the engine's own text) goes
  // to the idle handler and queues the next one; any other name is sent explicitly,
  // and one that no handler takes runs as a command of that name.
  virtual void timer(const char* name, QBParameter* params);
  virtual int16_t focusBorderWidth() const { return 0; }
  virtual void setRect(const QBRectangle& rect) { rect_ = rect; }
  // The property of that id into ep (kOk), or kError with QB_EE_NO_PROPERTY for an id
  // the object does not have. part selects the card for per-card answers (0: the
  // current one); index is the bracketed part of a custom property or a set name;
  // effective climbs the owners for what the object does not set itself and answers
  // the unshrunk rectangle. For a custom property ep holds its name on entry.
  virtual QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                   bool effective);
  // Sets the property from value (kOk), or kError after an error (QB_EE_CANNOT_SET: no
  // such property); a value that does not parse changes nothing. name is a custom
  // property's name.
  virtual QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                   const QBString& index, bool effective);
  virtual void select() { setState(true, QB_STATE_SELECTED); }
  virtual void deselect() { setState(false, QB_STATE_SELECTED); }
  // Editing operations of controls: the base logs and refuses.
  virtual bool cut(bool clearFirst);
  virtual void copy(bool clearFirst);
  virtual bool del();
  virtual QBObject* paste();
  virtual void undo(QBUndoRecord* record);
  virtual void freeUndo(QBUndoRecord* record) { (void)record; }
  // The stack the object belongs to: the owner's, QBdefaultstack without an owner (a
  // stack answers itself, with its own type).
  virtual QBObject* getStack();
  // Whether names of controls carry the HyperCard "card "/"bkgnd " prefix; a stack
  // answers its hcAddressing property.
  virtual bool getHcAddressing() const { return false; }
  // Runs the object's handler of that kind and name, if any; an unhandled or passed
  // message goes on to the owner when `pass` is set. visitBackgrounds tells a card to
  // offer the message to its background groups.
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override;
  // A call from a script: when the calling node's cache names a handler of this very
  // script and nothing comes before it (no front scripts, no tracing), the handler
  // runs at once and a pass goes on to the owner as handleMessage would send it;
  // otherwise the whole path. A class that changes handleMessage also overrides this
  // with the whole path (QBMessageTarget::receiveCall), and callFunction with its own
  // way (QBMessageTarget::callFunction takes receiveCall).
  QBMessageStatus receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                  QBHandlerCache* cache) override;
  // A function call from the object's script, with the short way above in its frame.
  QBEvalStatus callFunction(QBHandlerCall& call, QBExecPoint& ep) override;
  // Starts tracking the stack as the object's popup menu (the pointer and the keys
  // go to it); false while another popup menu is tracked.
  bool openMenu(QBObject* menu);
  // Closes a popup menu the object has open; nothing when it has none.
  virtual void closeMenu(bool first, bool second);

  // Sending messages (message.cpp).

  // Sends a message (kind 1) along the whole path: the front scripts, then the object
  // and its owners. 9 at once while messages are locked or handlers aborted, when the
  // object is deaf to messages or has no owner, and for a disabled object unless the
  // send is explicit (a script's send, a delayed message, "idle"). changeDefault makes
  // the object's stack the default stack and the object the target while it runs. A
  // send that is not explicit empties the result after a status other than 0 and
  // reports a failure itself (errorDialog, or the standard-error line without a user
  // interface).
  QBMessageStatus sendMessage(const QBString& name, QBParameter* params, bool changeDefault, bool explicitSend);
  // An explicit send with lockMessages cleared for its time and then put back.
  QBMessageStatus sendUnlocked(const QBString& name, QBParameter* params, bool changeDefault) override;
  // The engine's own sends with parameters built on the spot: changeDefault, not
  // explicit. Texts are referenced for the time of the send.
  QBMessageStatus sendMessageWithString(const QBString& name, const QBString& text);
  QBMessageStatus sendMessageWithString2(const QBString& name, const QBString& text) { return sendMessageWithString(name, text); }
  QBMessageStatus sendMessageWithTwoStrings(const QBString& name, const QBString& first, const QBString& second);
  QBMessageStatus sendMessageWithNumber(const QBString& name, int32_t value);
  QBMessageStatus sendMessageWithTwoNumbers(const QBString& name, int32_t first, int32_t second);
  // Four numbers, each taken as an unsigned 16-bit value.
  QBMessageStatus sendMessageWithRect(const QBString& name, int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Turns the pending errors into an "errorDialog" message posted to
  // QBerrordialogtarget or QBerrorobject, and empties the lists.
  void reportError();
  // Runs the text as the statements of a temporary handler of this object; true when
  // it ran without error (otherwise the execution errors are dropped, unless
  // keepErrors; a parse failure leaves the parse errors). The handler receives params
  // as its parameters.
  bool doText(const char* text, QBParameter* params = nullptr, bool keepErrors = false);
  // Runs the text of a message nobody took ("name pieces") as the built-in command
  // of its name, with the values that the sender computed for its pieces: a piece
  // whose parameter holds another text is written as param(n). True as doText.
  bool runAsCommand(const char* source, QBParameter* params);
  // Evaluates the text as one expression of a temporary handler of this object into
  // ep; false with "Error parsing expression\n" in ep when it does not parse or run.
  bool evalText(const char* text, QBExecPoint& ep);

  // The queue's side: due messages arrive with the interface locks of the event
  // that was interrupted saved and reset. A message a script sent (with its source
  // text) goes to the object's path; nobody handling it runs it as a command (runAsCommand).
  void pendingDue(const char* name, QBParameter* params, const char* source) override;
  bool appendLongId(QBExecPoint& ep) const override { return appendOwnForm(QB_LONG_ID, ep); }

  // Compiles the script when it is not compiled yet. False when it failed to compile
  // (now or before, until the text changes); with `report`, a failure adds a
  // parse-error line naming the object and sends "scriptParsingError" with the
  // parse errors to the object, which empties them.
  bool compileScript(bool report);

  // Whether a call made from this object's script lets a card offer it to its
  // background groups: the object is a card, or a control (no group) on a card.
  bool visitsBackgrounds() const override;

  // The name and id texts (property ids 152 to 159) into ep; false for any other id.
  // The long forms of a stack are its own (the file it came from, where it has one).
  bool names(uint16_t property, QBExecPoint& ep) const;
  // The same in the form every object has, whatever its class makes of it.
  bool plainNames(uint16_t property, QBExecPoint& ep) const;

  // Marks removed the first entry of the ring whose object is this object.
  void removeFromScripts(QBInsertedScript*& ring) const;

  // The object and every group around it are visible (the walk stops at the first
  // owner that is not a group).
  bool isVisible() const;

  // The stored record: the common object part and the named property sets that follow
  // a class's own record (object_record.cpp). Statuses of the stack-file primitives;
  // a string too long for its length field is an error, never cut. A read that fails
  // leaves an object that can only be destroyed.
  QBIOStatus writeRecord(QBStream* stream);
  // An image keeps its colour table as its colours: more colours than slots, the
  // slots naming the first ones (`table`).
  enum class ColorForm : uint8_t { slots, table };
  QBIOStatus readRecord(QBStream* stream, const char* version, ColorForm form = ColorForm::slots);
  QBIOStatus writePropertySets(QBStream* stream);
  QBIOStatus readPropertySets(QBStream* stream);

  // Sets the property from a text (card 0, no name or index, not effective).
  QBEvalStatus setPropertyText(uint16_t property, const QBString& text);
  // The properties property: an array of the properties of the object's type, owned
  // by ep; objects of other types leave ep alone.
  void propertyArray(QBExecPoint& ep);

  // False makes the object deaf to messages; true undoes it.
  void allowMessages(bool on) { setState(!on, QB_STATE_NO_MESSAGES); }
  void setAltId(uint16_t id) { alt_id_ = id; }
  // Gives the object text attributes of its own: an entry of its stack's font table
  // and a text height (0: from the size).
  void setOwnFont(uint16_t index, uint16_t textHeight) {
    font_index_ = index;
    text_height_ = textHeight;
    flags_ |= QB_FLAG_TEXT_ATTRIBUTES;
  }
  void setFlag(bool on, uint32_t mask) { flags_ = on ? flags_ | mask : flags_ & ~mask; }
  void setState(bool on, uint32_t mask) { state_ = on ? state_ | mask : state_ & ~mask; }
  uint32_t getFlags() const { return flags_; }
  uint32_t getState() const { return state_; }
  uint8_t getExtraFlags() const { return extra_flags_; }

  QBObject* getOwner() const { return owner_; }
  void setOwner(QBObject* owner) { owner_ = owner; }
  uint32_t getId() const { return id_; }
  void setId(uint32_t id) {
    id_ = id;
    ++QBobjecttreechanges;
  }
  // The ring edits of QBListNode, moving the change count of the object tree.
  QBListNode* appendTo(QBListNode*& head) {
    ++QBobjecttreechanges;
    return QBListNode::appendTo(head);
  }
  void prependTo(QBListNode*& head) {
    ++QBobjecttreechanges;
    QBListNode::prependTo(head);
  }
  void removeFrom(QBListNode*& head) {
    ++QBobjecttreechanges;
    QBListNode::removeFrom(head);
  }
  void moveToFront(QBListNode*& head) {
    ++QBobjecttreechanges;
    QBListNode::moveToFront(head);
  }
  void insertAfter(QBListNode* other) {
    ++QBobjecttreechanges;
    QBListNode::insertAfter(other);
  }
  void insertBefore(QBListNode* other) {
    ++QBobjecttreechanges;
    QBListNode::insertBefore(other);
  }
  const char* getName() const { return name_.get(); }
  // Copies the name (null or empty: unnamed); false when memory ran out.
  bool setName(const char* name);
  const char* getScript() const { return script_.get(); }
  // Copies the script text (null or empty: none) and drops the compiled script, so
  // that the next message compiles the new text. False when memory ran out or a
  // handler of the object is running (the old script then stays).
  bool setScript(const char* script);
  QBHandlerlist* getHandlerlist() const { return handlers_; }
  uint8_t getScriptFlags() const { return script_flags_; }
  // Handlers of this object now running.
  uint32_t getHandlerDepth() const { return handler_depth_; }
  const QBRectangle& getRect() const { return rect_; }
  const char* getToolTip() const { return tooltip_.get(); }
  uint16_t getAltId() const { return alt_id_; }
  uint8_t getBorderWidth() const { return border_width_; }
  int8_t getShadowOffset() const { return shadow_offset_; }
  uint8_t getInk() const { return ink_; }
  uint8_t getOpenCount() const { return open_count_; }
  bool isOpen() const { return open_count_ != 0; }
  uint16_t getFontIndex() const { return font_index_; }
  uint16_t getTextHeight() const { return text_height_; }
  // The custom property sets, linked through next; the first is the current set.
  QBVariable* getPropertySets() const { return props_; }

  // The ink names in ink-number order.
  static const char* const inknames[QB_INK_COUNT];

  // Colours, patterns, fonts and drawing (object_colors.cpp, object_drawing.cpp). A slot is present when its bit of the
  // presence mask is set (colour slot n: bit n, pattern slot n: bit n + 8); its element
  // in the compact arrays is the number of present slots of the same kind below it.
  bool getColorIndex(uint16_t slot, uint16_t& index) const;
  bool getPatternIndex(uint16_t slot, uint16_t& index) const;
  // Add a missing slot with black components and no name (colours) or id 0 and no
  // pixmap (patterns); false when memory ran out, nothing changed then.
  bool createColor(uint16_t slot, uint16_t& index);
  bool createPattern(uint16_t slot, uint16_t& index);
  // Remove a present slot. The caller frees the display colour or gives the pixmap
  // back first.
  void destroyColor(uint16_t slot, uint16_t index);
  void destroyPattern(uint16_t slot, uint16_t index);
  // The colour and pattern property setters: an empty text removes the slot. A text
  // that does not parse adds QB_EE_BAD_COLOR, QB_EE_BAD_COLORS (colour list) or
  // QB_EE_BAD_PATTERN with the text as token, answers false and changes nothing; a
  // pattern number below 136 is stored as the number plus 136. While the object is
  // open the display colours and the pattern pixmaps follow.
  bool setColor(uint16_t slot, const QBString& text);
  bool setColors(const QBString& text);
  bool setPattern(uint16_t slot, const QBString& text);
  bool setPatterns(const QBString& text);
  // The stored colours and patterns, read only.
  uint16_t getPresenceMask() const { return presence_mask_; }
  uint16_t getColorCount() const { return color_count_; }
  uint16_t getPatternCount() const { return pattern_count_; }
  const QBColor* getColors() const { return colors_; }
  // The name that colour index was given by, or null.
  const char* getColorName(uint16_t index) const { return color_names_[index].get(); }
  const uint32_t* getPatternIds() const { return pattern_ids_; }

  // The colour or pattern to draw a slot with, inherited from the owners where the
  // object has none, and the defaults at the top. True with `color` for a colour,
  // false with `pixmap` and its origin for a pattern. `requester` is the object that
  // draws (its type chooses the default hilite colour).
  bool lookupColor(uint16_t slot, bool hilite, bool opaque_rule, QBColor& color, QBDrawable*& pixmap,
                   int16_t& origin_x, int16_t& origin_y, QBDrawContext& dc, const QBObject* requester) const;
  // Selects the slot's colour or pattern into the context; with `hilite` the back,
  // top and bottom slots take their pressed forms. With `swap`, a colour that would
  // vanish against the back colour on a one-bit context is inverted.
  void setDrawColor(QBDrawContext& dc, uint16_t slot, bool hilite, bool swap) const;

  // The object's text attributes: its own font-table entry (flags 0x8), else the
  // first owner's with its own (an object without owner continues at the default
  // stack), else the engine defaults "helvetica", 14, plain. The text height is the
  // one stored with the attributes when it is not 0, else the size times 4 / 3.
  void getFontAttributes(const char*& name, uint16_t& text_height, uint16_t& size, uint16_t& style,
                         QBFontMetrics*& font) const;
  QBFontMetrics* getFont() const;

  // Shared drawing routines.
  void drawShadow(QBDrawContext& dc, const QBRectangle& rect, int16_t offset) const;
  void drawBorder(QBDrawContext& dc, const QBRectangle& rect, uint16_t count) const;
  void draw3DBorder(QBDrawContext& dc, const QBRectangle& rect, uint16_t style, uint16_t width) const;
  // Places the object against another rectangle: horizontal 1 left of it, 2 left
  // aligned, 3 centred, 4 right aligned, 5 right of it; vertical 6 above, 7 top
  // aligned, 8 centred, 9 bottom aligned, 10 below. Other modes keep that coordinate.
  void positionRect(const QBRectangle& other, uint16_t horizontal, uint16_t vertical);

 protected:
  // Allocates the stored colours and fetches the pattern pixmaps (first open), and
  // gives them back (last close).
  void openColors();
  void closeColors();
  // Duplicates source (the copy is never selected and has id 0 until its first open;
  // its owner is the source's, or QBdefaultstack's when none). ok is false when
  // memory ran out: the copy then lacks the parts it could not copy and should be
  // destroyed.
  QBObject(const QBObject& source, bool& ok);

  // Steps every object takes before its own path: compile, guard the machine stack,
  // and run the handler when the script has one. 9 when it has none.
  QBMessageStatus runHandler(uint16_t kind, const QBString& name, QBParameter* params);
  // Runs a handler of this object's script that was found for a call (traced: for
  // the debugger), naming the object in the error trail when it fails. This,
  // runCalled and machineStackExhausted are inline, in object_run.h.
  inline QBMessageStatus runFound(QBHandler& handler, QBParameter* params, bool traced);
  // A handler of this object's script that a call's cache named, run untraced as
  // runHandler would run it: the machine-stack guard, then the handler.
  inline QBMessageStatus runCalled(QBHandler& handler, QBParameter* params);
  // Adds the object's long id to the error trail, as each object a failure passes
  // through does. Out of line: it keeps an exec point off the frames of the calls.
  [[gnu::noinline]] void nameInErrorTrail();
  // Execution error 2 with this object as the one that failed: QBMessageStatus::kError.
  QBMessageStatus stackExhausted();
  // Whether the machine stack has grown past recursionLimit since start-up.
  static inline bool machineStackExhausted();
  // Runs a handler while the debugger traces a stack: the exec point carries the
  // object's long id for the trace messages, and a handler of the traced stack starts
  // the tracing, which ends with it. The debugger's own scripts, run while it holds a
  // script, are not traced.
  [[gnu::noinline]] QBMessageStatus runTraced(QBHandler& handler, QBExecPoint& ep, QBParameter* params);
  // Hands an unhandled or passed message on to `next`: a pass that nobody further
  // handles stays a pass.
  static QBMessageStatus passOn(QBObject* next, QBMessageStatus status, uint16_t kind, const QBString& name,
                    QBParameter* params, bool pass, bool visitBackgrounds);

  uint32_t id_ = 0;
  QBObject* owner_ = nullptr;            // borrowed: the containing object
  QBOwnedText name_;
  uint32_t flags_ = QB_OBJECT_DEFAULT_FLAGS;
  uint32_t state_ = 0;
  QBRectangle rect_;                     // includes the focus-border margin
  QBColor* colors_ = nullptr;            // owned, compact: one per present colour slot
  QBOwnedArray<QBOwnedText> color_names_;  // parallel to colors_ (at least color_count_); each name or null
  uint32_t* pattern_ids_ = nullptr;      // owned, compact: one per present pattern slot
  QBDrawable** pattern_pixmaps_ = nullptr;  // owned array parallel to pattern_ids_; the
                                            // pixmaps are borrowed from the pattern cache
  QBOwnedText script_;
  QBHandlerlist* handlers_ = nullptr;    // owned: the compiled script
  QBVariable* props_ = nullptr;          // owned list: the property sets, current first
  QBOwnedText tooltip_;
  // Counts past 255 without wrapping, so an object deep in recursion still counts as
  // running.
  uint32_t handler_depth_ = 0;
  uint16_t font_index_ = 0;              // into the stack's font table (flags 0x8)
  uint16_t text_height_ = 0;             // 0: derived from the text size
  uint16_t presence_mask_ = 0;           // bits 0-7 colour slots, 8-15 pattern slots
  uint16_t color_count_ = 0;
  uint16_t pattern_count_ = 0;
  uint16_t alt_id_ = 0;
  uint8_t script_flags_ = 0;
  uint8_t open_count_ = 0;
  uint8_t border_width_ = QB_DEFAULT_BORDER_WIDTH;
  int8_t shadow_offset_ = QB_DEFAULT_SHADOW_OFFSET;
  uint8_t ink_ = QB_INK_SRC_COPY;
  uint8_t extra_flags_ = 0;

 private:
  // Appends the text of property 152 to 159 to ep.
  bool appendNames(uint16_t property, QBExecPoint& ep) const;
  // " of " and the owner's long name or id (property 154 or 159); nothing for the
  // dispatcher at the top.
  bool appendOwnerNames(uint16_t property, QBExecPoint& ep) const;
  // appendNames, with a stack's long forms taken from its property.
  bool appendOwnForm(uint16_t property, QBExecPoint& ep) const;
  const char* typePrefix() const;
  // Logs "Object: ERROR tried to <what> <name>" for an operation the base refuses.
  void logRefusal(const char* what) const;
  // The parts of the record after the rectangle (object_record.cpp).
  QBIOStatus writeOptionalParts(QBStream* stream, uint16_t part);
  QBIOStatus readOptionalParts(QBStream* stream, uint16_t part, const char* version);
  // Remove a slot, freeing its display colour or giving its pixmap back when open.
  void removeColorSlot(uint16_t slot);
  void removePatternSlot(uint16_t slot);
  // Frees the colours, their names and the patterns (destruction).
  void freeColorStore();
  // Deletes every property set.
  void freePropertySets();

  // Properties (object_properties.cpp, object_custom.cpp).
  QBEvalStatus getColorProperty(uint16_t slot, uint16_t property, QBExecPoint& ep, const QBString& index,
                                bool effective);
  QBEvalStatus getPatternProperty(uint16_t slot, uint16_t property, QBExecPoint& ep, const QBString& index,
                                  bool effective);
  // The owner's effective answer for what this object does not set itself.
  QBEvalStatus inherited(uint16_t property, QBExecPoint& ep, const QBString& index, bool effective);
  QBEvalStatus setGeometry(uint16_t property, const QBString& text, QBRectangle& rect);
  QBEvalStatus setScriptProperty(const QBString& text);
  // A pixel property: the slot (made when missing) takes the pixel and the display's
  // components for it, and loses its name.
  QBEvalStatus setPixel(uint16_t slot, const QBString& text);
  // Custom properties and property sets.
  QBEvalStatus getCustom(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index, bool effective);
  QBEvalStatus setCustom(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                         const QBString& index, bool effective);
  // Offers a custom-property access to a getProp (kind 3) or setProp (kind 4)
  // handler; 9 when none may run.
  QBMessageStatus offerPropertyHandler(uint16_t kind, const QBString& name, const QBString& index, QBExecPoint* value);
  QBEvalStatus getSetProperty(uint16_t property, QBExecPoint& ep, const QBString& index);
  QBEvalStatus setSetProperty(uint16_t property, QBExecPoint& value, const QBString& index);
  // The set of that name (any case), or null.
  QBVariable* findPropertySet(const QBString& name) const;
  // The set of that name, made when missing (the default set first; a named set goes
  // after the first set). Null when memory ran out.
  QBVariable* ensurePropertySet(const QBString& name);
  // The default set, made (empty, current) when the object has no sets. Null when
  // memory ran out.
  QBVariable* ensureDefaultSet();
};

// An entry of the front-script or back-script ring: an object inserted in front of
// or behind every message path. A removed entry is skipped by every walk until the
// main loop purges it.
class QBInsertedScript : public QBListNode {
 public:
  explicit QBInsertedScript(QBObject* target) : object(target) {}

  // Offers the message to every entry of the ring that is not removed, with pass and
  // visitBackgrounds off; the first answer other than passed or not handled ends the
  // walk. The ring's head is re-read after every call. 9 for an empty ring.
  [[gnu::noinline]] static QBMessageStatus offer(QBInsertedScript*& ring, uint16_t kind, const QBString& name,
                                              QBParameter* params);
  // Deletes the removed entries.
  static void purge(QBInsertedScript*& ring);

  QBObject* object;  // borrowed
  bool removed = false;
};
