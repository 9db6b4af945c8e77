// QBObject: the base of every scriptable object (stacks, cards, groups, controls,
// clips and the dispatcher). It holds what every object shares for its script (its
// identity, owner, name, flags and state, script text and the compiled handler
// list) and the handler lookup that every object inherits: the script is compiled at
// the first message that reaches it, and a message that the object does not handle,
// or passes, goes on to its owner.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/base/qbstring.h"
#include "core/graphics/color.h"
#include "core/graphics/geometry.h"

struct QBDrawable;
class QBDrawContext;
class QBExecPoint;
class QBFontMetrics;
class QBHandlerlist;
class QBInsertedScript;
class QBParameter;

// What sending or handling a message answers.
enum QBMessageStatus : int {
  QB_MESSAGE_ERROR = 0,        // a handler failed; the error lists hold why
  QB_MESSAGE_HANDLED = 1,
  QB_MESSAGE_PASSED = 7,       // a handler ran and ended with "pass"
  QB_MESSAGE_NOT_HANDLED = 9,  // no handler of that name on the path
};

// Object type codes.
enum QBObjectType : uint16_t {
  QB_TYPE_CONTROL = 0,  // the base and the dispatcher
  QB_TYPE_STACK = 39,
  QB_TYPE_AUDIOCLIP = 40,
  QB_TYPE_VIDEOCLIP = 41,
  QB_TYPE_CARD = 43,
  QB_TYPE_GROUP = 45,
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

// Persistent flags every object shares.
enum QBObjectFlag : uint32_t {
  QB_FLAG_TEXT_ATTRIBUTES = 0x8,
  QB_FLAG_SCRIPT = 0x10,
  QB_FLAG_SHOW_BORDER = 0x20,
  QB_FLAG_OPAQUE = 0x40,
  QB_FLAG_SHADOW = 0x80,
  QB_FLAG_THREE_D = 0x100,
  QB_FLAG_VISIBLE = 0x800,
  QB_FLAG_DISABLED = 0x1000,
  QB_FLAG_TRAVERSAL_ON = 0x2000,
  QB_FLAG_LOCK_LOC = 0x8000000,
};

// The colour and pattern slots of an object, in slot order.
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

// Run-time state bits.
enum QBObjectState : uint32_t {
  QB_STATE_NO_MESSAGES = 0x1,
  QB_STATE_SELECTED = 0x8,
};

// Script flags, noted when the script compiles.
enum QBScriptFlag : uint8_t {
  QB_SCRIPT_IDLE = 1,               // an "idle" message handler
  QB_SCRIPT_MOUSE_WITHIN = 2,       // a "mouseWithin" message handler
  QB_SCRIPT_MOUSE_STILL_DOWN = 4,   // a "mouseStillDown" message handler
  QB_SCRIPT_FAILED = 8,             // the script failed to compile
};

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

class QBObject : public QBListNode {
 public:
  // A lone ring element without owner, name or script; flags showBorder, opaque,
  // threeD and visible.
  QBObject() = default;
  QBObject(const QBObject&) = delete;
  QBObject& operator=(const QBObject&) = delete;
  // Clears QBerrorobject when it is this object, marks its inserted-script entries
  // removed and frees the compiled script, name, script text, colours and patterns.
  ~QBObject() override;

  virtual uint16_t getType() const { return QB_TYPE_CONTROL; }
  virtual const char* getTypeName() const { return "control"; }

  // Runs the object's handler of that kind and name, if any; an unhandled or passed
  // message goes on to the owner when `pass` is set. visitBackgrounds tells a card to
  // offer the message to its background groups.
  virtual int handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                            bool visitBackgrounds);

  // Compiles the script when it is not compiled yet. False when it failed to compile
  // (now or before, until the text changes); with `report`, a failure adds a
  // parse-error line naming the object.
  bool compileScript(bool report);

  // Whether a call made from this object's script lets a card offer it to its
  // background groups: the object is a card, or a control (no group) on a card.
  bool visitsBackgrounds() const;

  // The name and id texts (property ids 152 to 159) into ep; false for any other id.
  bool names(uint16_t property, QBExecPoint& ep) const;

  // Marks removed the first entry of the ring whose object is this object.
  void removeFromScripts(QBInsertedScript*& ring) const;

  // False makes the object deaf to messages; true undoes it.
  void allowMessages(bool on) { setState(!on, QB_STATE_NO_MESSAGES); }
  void setFlag(bool on, uint32_t mask) { flags_ = on ? flags_ | mask : flags_ & ~mask; }
  void setState(bool on, uint32_t mask) { state_ = on ? state_ | mask : state_ & ~mask; }
  uint32_t getFlags() const { return flags_; }
  uint32_t getState() const { return state_; }

  QBObject* getOwner() const { return owner_; }
  void setOwner(QBObject* owner) { owner_ = owner; }
  uint32_t getId() const { return id_; }
  void setId(uint32_t id) { id_ = id; }
  const char* getName() const { return name_; }
  // Copies the name (null or empty: unnamed); false when memory ran out.
  bool setName(const char* name);
  const char* getScript() const { return script_; }
  // Copies the script text (null or empty: none) and drops the compiled script, so
  // that the next message compiles the new text. False when memory ran out or a
  // handler of the object is running (the old script then stays).
  bool setScript(const char* script);
  QBHandlerlist* getHandlerlist() const { return handlers_; }
  const QBRectangle& getRect() const { return rect_; }
  bool isOpen() const { return open_count_ != 0; }
  uint8_t getScriptFlags() const { return script_flags_; }
  // Handlers of this object now running.
  uint32_t getHandlerDepth() const { return handler_depth_; }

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
  // that does not parse adds execution error 342 (colour), 343 (colour list) or 358
  // (pattern) with the text as token, answers false and changes nothing; a pattern
  // number below 136 is stored as the number plus 136. While the object is open the
  // display colours and the pattern pixmaps follow.
  bool setColor(uint16_t slot, const QBString& text);
  bool setColors(const QBString& text);
  bool setPattern(uint16_t slot, const QBString& text);
  bool setPatterns(const QBString& text);
  // The stored colours and patterns, read only.
  uint16_t getPresenceMask() const { return presence_mask_; }
  uint16_t getColorCount() const { return color_count_; }
  uint16_t getPatternCount() const { return pattern_count_; }
  const QBColor* getColors() const { return colors_; }
  const char* const* getColorNames() const { return color_names_; }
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

  // Steps every object takes before its own path: compile, guard the machine stack,
  // and run the handler when the script has one. 9 when it has none.
  int runHandler(uint16_t kind, const QBString& name, QBParameter* params);
  // Hands an unhandled or passed message on to `next`: a pass that nobody further
  // handles stays a pass.
  static int passOn(QBObject* next, int status, uint16_t kind, const QBString& name,
                    QBParameter* params, bool pass, bool visitBackgrounds);

 private:
  // Appends the text of property 152 to 159 to ep.
  bool appendNames(uint16_t property, QBExecPoint& ep) const;
  // Remove a slot, freeing its display colour or giving its pixmap back when open.
  void removeColorSlot(uint16_t slot);
  void removePatternSlot(uint16_t slot);
  // Frees the colours, their names and the patterns (destruction).
  void freeColorStore();

  uint32_t id_ = 0;
  QBObject* owner_ = nullptr;            // borrowed: the containing object
  char* name_ = nullptr;                 // owned
  uint32_t flags_ = QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE | QB_FLAG_THREE_D | QB_FLAG_VISIBLE;
  uint32_t state_ = 0;
  char* script_ = nullptr;               // owned
  QBHandlerlist* handlers_ = nullptr;    // owned: the compiled script
  // Counts past 255 without wrapping, so an object deep in recursion still counts as
  // running.
  uint32_t handler_depth_ = 0;
  uint8_t script_flags_ = 0;

 protected:
  QBRectangle rect_{};
  // Colours and patterns: compact arrays, one element per present slot.
  QBColor* colors_ = nullptr;               // owned
  char** color_names_ = nullptr;            // owned with each name; null where set by numbers
  uint32_t* pattern_ids_ = nullptr;         // owned: image ids of the patterns
  QBDrawable** pattern_pixmaps_ = nullptr;  // owned array; the pixmaps are the pattern cache's, held while open
  uint16_t presence_mask_ = 0;
  uint16_t color_count_ = 0;
  uint16_t pattern_count_ = 0;
  uint16_t font_index_ = 0;   // entry of the stack's font table; valid with flags 0x8
  uint16_t text_height_ = 0;  // 0: derived from the text size; valid with flags 0x8
  uint8_t open_count_ = 0;
};

// An entry of the front-script or back-script ring: an object inserted in front of
// or behind every message path. A removed entry is skipped by every walk until the
// main loop purges it.
class QBInsertedScript : public QBListNode {
 public:
  explicit QBInsertedScript(QBObject* object) : object(object) {}

  // Offers the message to every entry of the ring that is not removed, with pass and
  // visitBackgrounds off; the first answer other than passed or not handled ends the
  // walk. The ring's head is re-read after every call. 9 for an empty ring.
  static int offer(QBInsertedScript*& ring, uint16_t kind, const QBString& name,
                   QBParameter* params);
  // Deletes the removed entries.
  static void purge(QBInsertedScript*& ring);

  QBObject* object;  // borrowed
  bool removed = false;
};
