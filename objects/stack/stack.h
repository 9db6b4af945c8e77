// QBStack: the document of the engine. A stack owns its cards, every control and
// group placed in it (cards refer to them by id), its font table and, as a main
// stack, its substacks. On the message path it comes after the card: its own
// handlers, then the main stack for a substack, the library stacks, the home stack
// and the dispatcher. While open it has a window of the display, and it draws its
// current card into an off-screen pixmap (or straight into the window). The stored
// record lives in stack_record.cpp; opening, closing and going from card to card in
// stack_open.cpp; drawing and the window events in stack_window.cpp.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/graphics/color.h"
#include "objects/base/object.h"
#include "objects/base/object_index.h"
#include "platform/io_status.h"

// The platform cursor handle (core/display/display.h).
enum class QBCursor : uintptr_t;

class QBCard;
class QBClip;
class QBControl;
class QBExpression;
class QBExternals;
class QBFieldReference;
class QBGroup;
class QBShortcutTarget;
class QBFontMetrics;
class QBDrawContext;
struct QBDrawable;
struct QBStream;

// Stack flags (the object flags word).
enum QBStackFlag : uint32_t {
  QB_STACK_STYLE = 0x7,                   // 0 toplevel, 1 modeless, 2 palette, 3 modal
  QB_STACK_LINK_COLORS = 0x20,            // the stack has its own link-colour record
  QB_STACK_CANT_DELETE = 0x4000,
  QB_STACK_ALWAYS_BUFFER = 0x8000,
  QB_STACK_CANT_ABORT = 0x10000,
  QB_STACK_MENUBAR = 0x20000,             // a menubar name is stored
  QB_STACK_CANT_MODIFY = 0x40000,
  QB_STACK_DYNAMIC_PATHS = 0x80000,
  QB_STACK_WM_PLACE = 0x100000,
  QB_STACK_DECORATIONS = 0x200000,        // decorations set explicitly (else "default")
  QB_STACK_HC_ADDRESSING = 0x400000,
  QB_STACK_HC_STACK = 0x800000,
  QB_STACK_RESIZABLE = 0x1000000,         // the size limits are stored
  QB_STACK_TITLE = 0x2000000,             // a title (label) is stored
  QB_STACK_START_ICONIC = 0x4000000,
  QB_STACK_FORMAT_FOR_PRINTING = 0x8000000,
  QB_STACK_DESTROY_WINDOW = 0x10000000,
  QB_STACK_DESTROY_STACK = 0x20000000,
  QB_STACK_SAVE_COMPRESSED = 0x40000000,
  QB_STACK_STACK_FILES = 0x80000000,      // stackFiles are stored
};
inline constexpr uint32_t QB_STACK_DEFAULT_FLAGS = uint32_t{QB_FLAG_VISIBLE} | QB_STACK_RESIZABLE;

// Stack run-time state bits.
enum QBStackState : uint32_t {
  QB_STACK_FOCUSED = 0x10,                // the window has the keyboard focus
  QB_STACK_PLACED = 0x2000,               // the window position was set
  QB_STACK_NO_REDRAW = 0x4000,            // redraws are recorded, not drawn (opening, resizing)
  QB_STACK_OPENING = 0x8000,
  QB_STACK_SUSPENDED = 0x10000,           // "suspendStack" was sent, "resumeStack" is due
  QB_STACK_MARKED_ONLY = 0x20000,         // card navigation visits marked cards only
  QB_STACK_ICONIC = 0x40000,
  QB_STACK_DIRTY = 0x80000,               // the dirty rectangle holds a pending redraw
  QB_STACK_UNLOCKED = 0x100000,           // no password, or the passkey was given
  QB_STACK_FOREIGN_WINDOW = 0x200000,     // the window belongs to another program
  QB_STACK_CLOSING = 0x400000,
  QB_STACK_WINDOW_UPDATE = 0x800000,      // the window geometry is applied again at unlock
  QB_STACK_BEING_DESTROYED = 0x1000000,
  QB_STACK_PLATFORM_MOVING = 0x2000000,   // the window is moved by the engine: its reports are ignored
  QB_STACK_TITLE_PENDING = 0x4000000,     // the window title is refreshed when drawing is possible
  QB_STACK_EDIT_MENUS = 0x8000000,        // editMenus: the menu bar is being edited
  QB_STACK_MAC_CHARSET = 0x10000000,      // read from a Macintosh stack file
};

// Decorations bit 15: the low bits are a number for the platform.
inline constexpr uint16_t QB_DECORATIONS_NUMERIC = 0x8000;
inline constexpr uint16_t QB_DECORATIONS_SHAPE = 0x20;

// Window modes.
enum QBStackMode : uint16_t {
  QB_MODE_TOPLEVEL = 1,
  QB_MODE_LOCKED = 2,  // toplevel, cantModify
  QB_MODE_MODELESS = 3,
  QB_MODE_PALETTE = 4,
  QB_MODE_MODAL = 5,
  QB_MODE_PULLDOWN = 6,
  QB_MODE_POPUP = 7,
  QB_MODE_OPTION = 8,
  QB_MODE_CASCADE = 9,
  QB_MODE_COMBOBOX = 10,
  QB_MODE_TOOLTIP = 11,
  QB_MODE_SPLASH = 12,
  QB_MODE_ICONIC = 13,    // reported only
  QB_MODE_AS_STYLE = 14,  // asked for: the mode it is open in, else the one its style gives
};

// Ordinals that choose a card: this, first to tenth, last, next, previous, middle,
// any, by id, by number or name.
enum QBOrdinal : uint16_t {
  QB_ORDINAL_THIS = 9,
  QB_ORDINAL_FIRST = 10,
  QB_ORDINAL_TENTH = 19,
  QB_ORDINAL_LAST = 20,
  QB_ORDINAL_NEXT = 21,
  QB_ORDINAL_PREVIOUS = 22,
  QB_ORDINAL_MIDDLE = 23,
  QB_ORDINAL_ANY = 24,
  QB_ORDINAL_ID = 26,
  QB_ORDINAL_EXPRESSION = 27,
};

// The dispatcher's flag: a home-kind stack file has been read.
inline constexpr uint32_t QB_DISPATCH_HOME_LOADED = 0x8000;

// The size unit in which new stacks are measured.
inline constexpr int16_t QB_STACK_SIZE_UNIT = 8;

// One entry of the font table; objects of the stack refer to fonts by index.
struct QBStackFont {
  QBFontMetrics* font = nullptr;  // borrowed from the dispatcher's font list, null until first use
  char* name = nullptr;           // owned
  uint16_t size = 0;
  uint16_t style = 0;             // the packed text style
};

// One stackFiles pair: a stack name and the file that holds it.
struct QBStackFilePair {
  char* name = nullptr;  // owned
  char* path = nullptr;  // owned
};

// The stack's own link colours. The pixels belong to the stack that allocated them.
struct QBLinkColors : QBAllocated {
  QBLinkColors() = default;
  QBLinkColors(const QBLinkColors&) = delete;
  QBLinkColors& operator=(const QBLinkColors&) = delete;
  ~QBLinkColors();

  QBColor link;
  char* linkName = nullptr;     // owned
  QBColor hilite;
  char* hiliteName = nullptr;   // owned
  QBColor visited;
  char* visitedName = nullptr;  // owned
  uint8_t underline = 1;
};

class QBStack : public QBObject {
 public:
  // A card made from the template card and made current when the stack has none:
  // a stack is never without one. False when memory ran out.
  bool ensureCard();
  // A new stack: id counter 1001, flags visible and resizable, unlocked, rect
  // 0,0,256,256, size limits 32 x 32 to 65535 x 65535, nothing else.
  QBStack();
  // Copies the source's own data and tables, clones its controls and duplicates its
  // cards, each keeping its id (the first card becomes current). A copy without a
  // name is named "Stack <seconds>". Its colours and fonts are its own to allocate:
  // no display colour or resolved font of the source is taken over. Window, file
  // name, substacks and icon are not copied. ok is false when memory ran out; the
  // copy should then be destroyed.
  QBStack(const QBStack& source, bool& ok);
  QBStack& operator=(const QBStack&) = delete;
  // Deletes the substacks, the controls and the cards, frees the tables, and lets go
  // of every global that names the stack (the library stacks, the default stacks,
  // the list of main stacks).
  ~QBStack() override;

  uint16_t getType() const override { return QB_TYPE_STACK; }
  const char* getTypeName() const override { return "stack"; }
  QBObject* getStack() override { return this; }
  // A change of left or top marks the stack placed; the window follows when it has one.
  void setRect(const QBRectangle& rect) override;
  // Stacks redraw through their windows.
  void redraw(const QBRectangle& rect, bool force) override {
    (void)rect;
    (void)force;
  }
  // Opening is openWindow at the stack's own rectangle in the mode of its style.
  void open() override;
  // Sends "closeCard", "closeBackground" and "closeStack", closes the current card,
  // leaves the open stacks and hides the window (destroyed with destroyWindow).
  void close() override;
  // Own handlers (skipped while a dynamic path runs through this stack), then the
  // main stack for a substack, the library stacks newest first, the home stack and
  // the dispatcher.
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override;
  // A call whose cache names a handler of the stack's own script, with nothing before
  // it (no front scripts, no tracing, no dynamic path), runs that handler at once and
  // goes on as handleMessage goes on after it; otherwise the whole path.
  QBMessageStatus receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                  QBHandlerCache* cache) override;
  // A function call from the stack's script, with the short way above in its frame.
  QBEvalStatus callFunction(QBHandlerCall& call, QBExecPoint& ep) override;
  // Refused for the home stack, a stack without owner or one whose handler is
  // running; else the stack leaves its main stack's substacks (or the list of main
  // stacks) and the default stacks that name it; the object stays.
  bool del() override;
  // Editing (stack_edit.cpp). cut: del, then the clipboard holds the stack itself
  // (refused for the home stack). copy: the clipboard holds a copy. paste: a copy of
  // this clipboard stack named "Stack <seconds>" becomes a substack of the default
  // stack's main stack, centred on the default stack, and is opened.
  bool cut(bool clearFirst) override;
  void copy(bool clearFirst) override;
  QBObject* paste() override;
  // The substacks property set: one name a line (empty lines skipped). A substack
  // of that exact name stays (the very object), another stack of that name is
  // copied in; each is sent "mainStackChanged". The substacks no line names are
  // deleted. A name that gives no stack leaves execution error 558 with the last
  // such name, and the answer is false; the other lines still apply.
  bool setSubstacks(const char* text);
  // After a close: the main stack that is closed, not the home stack, has
  // destroyStack and no open substack is queued for deletion by the main loop.
  void checkDestroy();

  // Idle ticks (stack_idle.cpp). setIdleCallback: a native callback that runs before
  // each "idle" of the stack; the stack then counts as having an idle handler and
  // its first tick is queued. timer: "idle" reaches an open stack with the focus
  // under the browse tool; other messages go to the object base.
  void setIdleCallback(void (*callback)());

  // External libraries (stack_externals.cpp). loadExternals: once the window is made
  // (or at once without one), the libraries of the externals text, absolute paths or
  // paths inside the stack's folder (objects/stack/externals.h); nothing when they
  // are loaded already. unloadExternals: frees them (once a running external of
  // theirs returns) and forgets an idle callback. callExternal: the message offered
  // to their commands ("C") or functions ("F"): QBMessageStatus::kNotHandled when no entry
  // answers, else 1 handled, 7 passed or 0 error.
  void loadExternals();
  void unloadExternals();
  QBMessageStatus callExternal(uint16_t kind, const QBString& name, QBParameter* params);
  // The number of loaded libraries.
  uint16_t getExternalCount() const;
  void timer(const char* name, QBParameter* params) override;

  // The stored record (stack_record.cpp). The tag (3 or 22) has been read before
  // readRecord; a read that fails leaves a stack that can only be destroyed.
  // Statuses of the stack-file primitives (0 ok, 2 error).
  QBIOStatus writeRecord(QBStream* stream);
  QBIOStatus readRecord(QBStream* stream, const char* version, uint8_t tag);
  // The substack records after the main stack's; each one read is appended to the
  // substacks with this stack as owner. Stops, with 0, at a tag that is no stack's.
  QBIOStatus readSubstacks(QBStream* stream, const char* version);

  // Command-line script mode: the text becomes the stack's script and is compiled.
  // True when it holds at least one handler; else a line naming the failure goes to
  // standard error with the program path.
  bool runScriptFile(const char* text);
  // A script file loaded as a stack once the program runs: the text becomes the
  // stack's script, compiled with its parse errors reported. True when it holds a
  // handler.
  bool loadScriptFile(const char* text);

  // Small queries.
  uint16_t getMode() const;
  uint16_t getStyle() const { return flags_ & QB_STACK_STYLE; }
  bool getHcAddressing() const override { return (flags_ & QB_STACK_HC_ADDRESSING) != 0; }
  bool isHcStack() const { return (flags_ & QB_STACK_HC_STACK) != 0; }
  bool isUnlocked() const { return (state_ & QB_STACK_UNLOCKED) != 0; }
  bool isCantModify() const { return (flags_ & QB_STACK_CANT_MODIFY) != 0; }
  bool isIconic() const { return (state_ & QB_STACK_ICONIC) != 0; }
  // The tool in effect: the global tool in mode 1, else help (10) when that is the
  // global tool and browse (1) otherwise.
  uint16_t getTool() const;

  // Opening, closing and card navigation (stack_open.cpp).

  // Opens the window in the mode (QB_MODE_AS_STYLE: as open, else by the style)
  // placed against the reference rectangle, with "preOpenStack", "preOpenBackground",
  // "preOpenCard", "openStack", "openBackground" and "openCard" to the current card.
  // An open stack in that mode is only raised. False when a handler failed (the window
  // is then shown as far as it got and the stack stays open), or after the error when
  // memory ran out for the card of a stack without one (nothing changed). A modal window returns
  // once it is closed, or at once where no window event can come.
  bool openWindow(const QBRectangle& reference, uint16_t mode);
  // This closed stack takes over the window of the open stack `other`, with its
  // place, size and mode: "closeCard", "closeBackground" and "closeStack" go to the
  // other stack's current card first. The other stack stays open without a window,
  // for its owner to close. False, with nothing taken, when either stack cannot take
  // part or a handler closed the other stack or its window meanwhile.
  bool takeWindow(QBStack* other);
  // Makes the card current: "closeCard" and "closeBackground" (for the backgrounds
  // the new card does not share) to the old one, "preOpenBackground", "preOpenCard",
  // the redraw, "openBackground" and "openCard" to the new one. False when a handler
  // failed; true when done, nothing to do, or a handler went elsewhere meanwhile.
  // addToRecent enters the card in the history; dynamic makes it the dynamic-path
  // card of a stack with dynamicPaths.
  bool goCard(QBCard* card, bool addToRecent, bool dynamic);
  // The window was activated: the stack goes to the front, a suspended one gets
  // "resumeStack", and the card takes the focus and its idle ticks. focusOut: the
  // window lost it ("suspendStack").
  void focusIn() override;
  void focusOut() override;
  // Window events (stack_input.cpp), given to the current card while the stack is
  // open. A key the card does not take may still undo, cut, copy, paste or delete
  // the selected objects (the edit keys); mouseUp gives the card a move to the last
  // pointer position afterwards, so that the control under it is found again.
  bool keyDown(const char* text, uint32_t key) override;
  bool keyUp(const char* text, uint32_t key) override;
  bool mouseMove(int16_t x, int16_t y) override;
  void setMouseFocus(QBObject* control) override;
  void mouseLeave() override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  bool focusNext(bool fromStart) override;
  bool focusPrevious(bool fromEnd) override;
  // While the debugger holds a script of this stack, its window takes no focus or
  // pointer input.
  bool heldByDebugger() const;
  // Takes the card out of the stack (the caller owns it then): the stack first goes
  // away from it, and a stack left without cards gets a fresh one.
  void deleteCard(QBCard* card);
  // The card an ordinal chooses among those that pass the navigation filters (type
  // must be card); null when none.
  QBCard* cardByOrdinal(uint16_t ordinal, const QBString& text, uint16_t type);
  // The card "card n" names (as cardByOrdinal with that number as text): the nth of
  // those that pass the filters, null for 0 or past the last.
  QBCard* cardAt(uint16_t number);
  // The card "card id n" names: the one of that id or alt id (the current card
  // first), null when none is or it does not pass the filters.
  QBCard* cardWithId(uint32_t id);
  // The id a card id text gives: a whole number up to 4294967295; false otherwise.
  static bool parseCardId(const QBString& text, uint32_t& id);
  // Goes n times to the next card; 0 shows the current card now.
  void showCards(uint32_t n);
  void raiseWindow();
  // The pointer entered the window.
  void enterWindow();

  // Cursors (stack_cursor.cpp).

  // The cursor the tool in effect calls for (the global tool in a stack whose first
  // control is a magnifier): the arrow for the pointer, a paint tool's own, the plus
  // for the other editing tools; in browse the text cursor over editable text (the
  // dragging ones while the active field drags its selected text) and elsewhere the
  // defaultCursor, else the hand.
  QBCursor getToolCursor() const;
  // Shows the watch while the engine is busy, else a script's cursor, else `cursor`;
  // unless forced an unchanged cursor is not set again. Nothing without a window.
  void setCursor(QBCursor cursor, bool force);
  void resetCursor(bool force) { setCursor(getToolCursor(), force); }
  // The pointer came over editable text or left it (while open).
  void enterText();
  void leaveText();
  // While typing the pointer hides (only in the stack under the pointer).
  void setArrowCursor();
  // The cursor last given to the window.
  QBCursor getShownCursor() const { return cursor_; }

  // Windows and drawing (stack_window.cpp).

  // The window: none while the stack is not open or is iconified.
  QBDrawable* getWindow() const;
  // The pixmap, else the window, else the display's root window.
  QBDrawable* getDrawable() const;
  bool hasPixmap() const { return pixmap_ != nullptr && pixmap_ != window_; }
  // The off-screen pixmap the card is drawn into (the window itself without one).
  QBDrawable* getPixmap() const { return pixmap_; }
  // The stack has a window and there is a display to ask about it.
  bool hasDisplay() const;
  // The card area: 0, 0, width, height.
  QBRectangle cardRect() const;
  void addDirtyRect(const QBRectangle& rect);
  void clearDirtyRect() { setState(false, QB_STACK_DIRTY); }
  // Whether a redraw is due, and of what: the whole card when the window is to be
  // updated, else the dirty rectangle.
  bool getDirtyRect(QBRectangle& rect);
  // Draws the card for the rectangle into the pixmap (or the window).
  void drawRect(const QBRectangle& rect);
  // Copies a part of the pixmap to the window.
  void copyToWindow(const QBRectangle& rect);
  // Redraws the part now, or records it while the screen is locked.
  void updateRect(const QBRectangle& rect);
  // Makes the off-screen pixmap (drawn with `draw`); false when pixmaps are off, one
  // exists or the display could not make one (drawing then goes to the window).
  bool createPixmap(bool draw);
  void freePixmap();
  // The title bar: the label or the name, with the card number in a stack of several
  // cards and a star in an editable one.
  void updateTitle();
  // The platform resized the window (the rectangle has the new size): a new pixmap,
  // "resizeStack" with the new and old sizes, and the card redrawn.
  void windowResized(uint16_t old_width, uint16_t old_height);
  // The platform moved or sized the window: the rectangle follows it ("moveStack").
  void windowMoved();
  // The window was iconified or restored ("iconifyStack", "uniconifyStack").
  void iconify();
  void uniconify();
  // The window takes the stack's rectangle; clears the pending window update.
  void setWindowGeometry();
  // Gives the window the input focus (not while it opens, closes or is iconified).
  void takeFocus();
  // Only while open: the window takes the input focus, and with a control (or in a
  // cantModify stack) the current card gives it the keyboard focus (none: no control
  // has it).
  void setFocus(QBObject* control);

  // Background editing (stack_background.cpp). startBackgroundEdit, only while
  // open: the cards and controls are put aside and one scratch card, with the id of
  // the current card and a note for its script, holds the group's children directly,
  // so that the ordinary editing works on them; false when not open or memory ran
  // out. leaveEditBackground puts the scratch card's controls back into the group in
  // the card's layer order and the saved cards back; false when no background is
  // edited.
  // Every card change to another card, close, save, compact and cantModify change
  // leaves it first.
  bool startBackgroundEdit(QBGroup* group);
  bool leaveEditBackground();
  bool isEditingBackground() const { return edited_background_ != nullptr; }
  QBGroup* getEditedBackground() const { return edited_background_; }
  // The control ring and the current card outside background editing (the saved
  // ones while a background is edited).
  QBObject* getStackControls() const { return edited_background_ != nullptr ? saved_controls_ : controls_; }
  // Takes the group on the current card apart: its children go on the card in its
  // place, selected; a child whose id another control of the stack already has gets
  // a new one, reported on standard error. The group keeps the stack as owner and
  // goes to the front of QBungroupedgroups. False when the card does not hold it.
  bool ungroup(QBGroup* group);
  // The group that grouping fills: the last one ungroup kept in this stack, taken out
  // of QBungroupedgroups, else a new one made from templateGroup with a new id. Null
  // when memory ran out.
  QBGroup* groupToFill();
  // Takes each control out of its owner and the stack's list into the group, which
  // then joins `owner` (a card: on top; a group: as its last child). False when the
  // card could not take the group.
  bool fillGroup(QBGroup* group, QBControl* const* controls, uint16_t count, QBObject* owner);
  // Leaves background editing, prunes every control's per-card data, deletes the
  // card groups that no card holds, and compacts every substack.
  void compact();
  // Every control of the stack (and every group child) is deselected.
  void clearSelection();

  // Menus taller than the screen (stack_menu.cpp). Once a menu is fitted,
  // visibleHeight holds the whole height of its card area and scrollOffset (0 or
  // negative) how far its items are scrolled up; it scrolls while the window shows
  // less than the whole area or the items are scrolled.
  bool menuScrolls() const {
    return visible_height_ != 0 && (visible_height_ != rect_.height || scroll_offset_ != 0);
  }
  int16_t getScrollOffset() const { return scroll_offset_; }
  uint16_t getVisibleHeight() const { return visible_height_; }
  // The window of a menu mode is kept on the screen: a top above 8 moves to 8, a
  // pulldown menu passing 8 above the screen bottom is cut to end there, a menu
  // taller than the screen less 16 takes that height at 8, any other moves up. The
  // items keep their place on the screen when the top moves down.
  void fitMenuToScreen();
  // The pointer at (x, y) of a scrolling menu: over the top 8 or the bottom 16
  // pixels the menu scrolls one item at once and then every repeatRate (syncRate
  // beyond the window) milliseconds; true then. Elsewhere the scrolling stops.
  bool scrollZoneMove(int16_t x, int16_t y);
  // Every control moves down by amount (up when negative), redrawn with redraw.
  void scrollCard(int32_t amount, bool redraw);
  // The focused control of a scrolling menu is scrolled into view, clear of the
  // zones.
  void scrollToFocus();
  // The point the items of a menu see for the pointer at (x, y): over a scroll zone
  // (scrollZoneMove) one far from every item.
  void menuMoveOver(int16_t x, int16_t y, int16_t& to_x, int16_t& to_y);
  // The zones of a scrolling menu that are present: its background and an arrow.
  void drawScrollArrows(QBDrawContext& dc);

  // The menu bar (stack_menu.cpp). updateMenubar, while the stack is open with the
  // focus and menus are not locked: QBmenubar becomes the group its menubar names
  // (none without one, with editMenus in a document, modeless or modal window, or
  // under a tool other than browse while a defaultMenubar is set), and the menu bar
  // is rebuilt. rebuildMenubar: the defaultMenubar is the menu bar when unset, and
  // every menu of the group in use builds its items, so that their accelerators work
  // before they are first opened.
  void updateMenubar();
  static void rebuildMenubar();
  // The mnemonics of the stack's open buttons: a letter, kept in lower case, that
  // activates its button when the stack's controls do not take the key (a menu
  // stack's items: while the menu is open). addMnemonic is false when memory ran
  // out or the list is full; deleteMnemonic takes the button's first entry out;
  // findMnemonic answers the button of the first entry of the key.
  bool addMnemonic(QBShortcutTarget* button, uint8_t key);
  void deleteMnemonic(const QBShortcutTarget* button);
  QBShortcutTarget* findMnemonic(uint8_t key) const;
  // The first button of the key's entries that is visible and enabled is
  // activated; false when there is none.
  bool pressMnemonic(uint8_t key);
  // A stack named as a menu lends the accelerators of its current card's controls
  // to the stack of the button that names it, and takes them back.
  void registerMenuAccelerators(QBObject* stack);
  void unregisterMenuAccelerators(QBObject* stack);

  // Ids: the id field is the counter of the stack's objects.
  uint32_t newObjectId() { return ++id_; }

  // Cards, in card order (owned ring); the current card is borrowed from it.
  QBCard* getCards() const { return cards_; }
  QBCard* getCurrentCard() const { return current_card_; }
  void setCurrentCard(QBCard* card) { current_card_ = card; }
  // Appends the card to the ring with the stack as owner (the first card becomes
  // current); removeCard takes it out without deleting it (another card, or none,
  // becomes current).
  void appendCard(QBCard* card);
  void removeCard(QBCard* card);
  // A new card of the stack: it goes in after the current card (the only card of an
  // empty stack), the stack goes to it, and it is sent "newCard" (stack_edit.cpp).
  void addCard(QBCard* card);
  // The first card of the ring with the id, from an index while no object changed
  // since it was made.
  QBCard* findCardById(uint32_t id) const;
  // Whether the card is one of the ring's.
  bool holdsCard(const QBCard* card) const;
  // The first card as an object, for callers that only send it messages.
  QBObject* getFirstCard() const;

  // Every control and group placed in the stack (owned ring; a group owns its
  // children). addControl appends without changing the id and makes the stack the
  // owner; removeControl takes it out.
  QBObject* getControls() const { return controls_; }
  void addControl(QBObject* control);
  void removeControl(QBObject* control);
  // The control or group of that id (type 46: any control), asked of each control of
  // the ring in order; the children of groups are searched too, so that a control
  // placed in a background is found.
  // The answer comes from an index of the controls by id while no object changed
  // since it was made.
  QBObject* findControlById(uint16_t type, uint32_t id) const;

  // The clips (clip.h): audio clips (type 40) and video clips (type 41), each an
  // owned ring in file order. addClip appends to the ring of the clip's type with a
  // new id and the stack as owner; appendClip (reading) keeps the id; removeClip
  // takes it out without deleting it.
  QBClip* getClips(uint16_t type) const;
  void addClip(QBClip* clip);
  void appendClip(QBClip* clip);
  void removeClip(QBClip* clip);
  bool holdsClip(const QBClip* clip) const;
  // By id (exact) or by name, in the ring of the type (40 audio, else video).
  QBClip* findClipById(uint16_t type, uint32_t id) const;
  QBClip* findClipByName(uint16_t type, const QBString& name) const;
  // By ordinal code: 10-19 the nth clip, 20 last, 23 middle, 24 any, 26 by id, 27 a
  // number or a name; every other code gives none.
  QBClip* getClip(uint16_t code, uint16_t type, const QBString& text);

  // Card navigation filters: marked cards only, and a background (a group id, 0
  // none) that a card must hold. A card passes when it meets both.
  bool passesFilters(const QBCard* card) const;
  bool isMarkedOnly() const { return (state_ & QB_STACK_MARKED_ONLY) != 0; }
  void setMarkedOnly(bool on) { setState(on, QB_STACK_MARKED_ONLY); }
  void setBackgroundFilter(uint32_t group_id) { background_filter_ = group_id; }
  uint32_t getBackgroundFilter() const { return background_filter_; }

  // Lookups (stack_lookup.cpp). Each answers the object or null and adds no error;
  // only the stack lookups that go on to files read any.
  // The stack itself when the type is a stack's and the id is its id (or, allowed,
  // its alt id); when the text names it or its file name.
  QBStack* matchId(uint16_t type, uint32_t id, bool allowAltId);
  QBStack* matchName(uint16_t type, const QBString& name);
  // The first control of the ring (or a child of a group) with that type and name.
  QBObject* findControlByName(uint16_t type, const QBString& name) const;
  // A background (type must be 45) by ordinal code (9 this, 10-19 first to tenth,
  // 20 last, 21 next, 22 previous, 23 middle, 24 any, 26 id, 27 number or name),
  // counted as the current card counts its backgrounds.
  QBGroup* backgroundByOrdinal(uint16_t code, const QBString& text, uint16_t type);
  // An object of this stack, else of its family (the main stack and its substacks in
  // order), else of any loaded main stack's family. Id 0 gives none. By name, a text
  // that is a whole number is tried as an id first.
  QBObject* getObjectById(uint16_t type, uint32_t id);
  QBObject* getObjectByName(uint16_t type, const QBString& text);
  QBObject* findObjectInFamilyById(uint16_t type, uint32_t id);
  QBObject* findObjectInFamilyByName(uint16_t type, const QBString& name);
  // The same search over every loaded main stack's family (QBmainstacks).
  static QBObject* findObjectInMainStacksById(uint16_t type, uint32_t id);
  static QBObject* findObjectInMainStacksByName(uint16_t type, const QBString& name);
  // This stack when the name names it; else the main stack's substack of that name,
  // or the nth substack for a number (a substack asked for a number searches its
  // own substacks).
  QBStack* findSubstackByName(const QBString& name);
  // findSubstackByName, else the first loaded main stack whose family has one of
  // that name, else a stack that a main stack's stackFiles list under the name, else
  // the name read as a file: as given, then lower-cased with the characters a file
  // name cannot hold made "_", with ".qb" and then ".tav" appended.
  QBStack* findStackByName(const QBString& name);
  // The stack listed under the name in the stackFiles, read from its file: the stack
  // of that name in the file, or the file's main stack; null when none is listed or
  // the file cannot be read.
  QBStack* findInStackFiles(const QBString& name);
  // This stack when its alt id is the number, else the first substack of the main
  // stack with it; 0 gives none. findStackByAltId goes on to the loaded main stacks.
  QBStack* findSubstackByAltId(uint16_t altId);
  QBStack* findStackByAltId(uint16_t altId);
  static QBStack* findMainStackByName(const QBString& name);
  static QBStack* findMainStackByAltId(uint16_t altId);

  // Counting (always true): 39 the substacks (or the position of `object` among
  // them), 43 the cards that pass the filters (or the position of the card), 42 the
  // groups of the control ring (up to and including `object`), 40 and 41 the clips;
  // any other type the current card's count of its children at the level `subtype`.
  bool count(uint16_t type, uint16_t subtype, const QBObject* object, uint16_t& count);
  // Takes the card out of the ring and puts it back as card number `number` (0 and 1
  // first, past the end last); the current card stays current.
  void moveCard(QBCard* card, uint32_t number);
  // Whether the card of that id (the current card when none has it) holds the control.
  bool controlOnCard(uint32_t cardId, uint32_t controlId) const;
  // Find, mark and sort (stack_find.cpp, stack_sort.cpp). The walks go around the
  // ring with the current card moved to each card without messages, put it back on
  // every way out, and stop when a script changes the cards.
  // The find command: from the current card on (after the text found last while a
  // found box shows), the first card on which every word of the text is found, in
  // its fields or in the field the reference names there. The stack goes to it and
  // the result is emptied; when no card has the text the current card stays and the
  // result is "not found".
  void findText(QBExecPoint& ep, uint16_t mode, const QBString& text, QBFieldReference* field);
  // Every card on which each word of the text (split by the find mode) is found, in
  // its fields or in the field the reference names there, gets the mark. The found
  // box is cleared after each card and at the end.
  void markByFind(QBExecPoint& ep, uint16_t mode, const QBString& text, QBFieldReference* field, bool mark);
  // Without a condition every card gets the mark. With one, each card from the first
  // on whose condition evaluates to "true" (errors suppressed) gets it; a condition
  // that fails leaves the card alone.
  void markWhere(QBExecPoint& ep, QBExpression* condition, bool mark);
  // Sorts the cards by the key evaluated on each (errors suppressed, QBdefaultstack
  // this stack meanwhile), stable from the current card on: direction ascending or
  // descending, kind text, numeric, international or dateTime (a number of seconds).
  // A key that fails, and with markedOnly an unmarked card, sorts lowest. The stack
  // then goes to the new first card. False without a key, or after the error when
  // memory ran out (the order unchanged).
  bool sortCards(QBExecPoint& ep, uint16_t direction, uint16_t kind, QBExpression* key, bool markedOnly);

  // The file of the stackFiles pair with that name (any case), a relative path taken
  // in the folder of this stack's file; an owned copy, or null when none is listed.
  char* stackFilePath(const QBString& name) const;

  // Substacks of a main stack (owned ring, file order).
  QBStack* getSubstacks() const { return substacks_; }
  // Appends with this stack as owner; removeSubstack takes it out without deleting.
  void addSubstack(QBStack* stack);
  void removeSubstack(QBStack* stack);
  // The main stack: this one when it has no stack owner, else its owner.
  QBStack* getMainStack();

  // The font table.
  uint16_t getFontCount() const { return font_count_; }
  const QBStackFont* getFonts() const { return fonts_; }
  // The font of entry `index` (below getFontCount), resolved through the font list on
  // first use; null when memory ran out.
  QBFontMetrics* resolveFont(uint16_t index);
  // The index of the entry with that name (any case), size and style, added when
  // missing; false when memory ran out or the table is full.
  bool findOrAddFont(const char* name, uint16_t size, uint16_t style, uint16_t& index);
  // After the printer or the fonts changed: the table forgets the fonts it resolved,
  // and an open stack closes and reopens its current card (which formats its text
  // again with the fonts resolved anew) and redraws it.
  void refreshFonts();

  // stackFiles: one "name,path" pair per line. setStackFiles replaces the pairs
  // (lines without a comma and empty lines are skipped) and sets the stored flag when
  // there are any; false when memory ran out, the old pairs then stay. getStackFiles gives the lines, each ended by a line feed.
  bool setStackFiles(const char* text);
  bool getStackFiles(QBExecPoint& ep) const;
  uint16_t getStackFileCount() const { return stack_file_count_; }
  const QBStackFilePair* getStackFilePairs() const { return stack_files_; }

  // Texts (owned; null for none). The setters copy; false when memory ran out. A
  // title and a menubar set their flags, so that the record stores them.
  const char* getTitle() const { return title_.get(); }
  bool setTitle(const char* title);
  const char* getExternals() const { return externals_.get(); }
  bool setExternals(const char* text);
  const char* getMenubar() const { return menubar_.get(); }
  bool setMenubar(const char* name);
  const char* getFileName() const { return file_name_.get(); }
  // The copy is normalised ("/../", "/./" and "//" folded).
  bool setFileName(const char* name);
  // A stack made of a script file names itself by the script's path, but has no
  // stack file: saving it never writes over the script.
  const char* getScriptPath() const { return script_path_.get(); }
  bool setScriptPath(const char* path);
  const char* getKeyText() const { return key_text_.get(); }
  const char* getPasswordDigest() const { return password_digest_.get(); }
  // Sets the digest (8 characters, or null for no password) and the key text it was
  // made with.
  bool setPassword(const char* digest, const char* keytext);

  uint32_t getIconId() const { return icon_id_; }
  void setIconId(uint32_t id) { icon_id_ = id; }
  uint32_t getWindowShapeId() const { return window_shape_id_; }
  uint16_t getDecorations() const { return decorations_; }
  void setDecorations(uint16_t decorations, uint32_t shape_id);
  uint16_t getMinWidth() const { return min_width_; }
  uint16_t getMinHeight() const { return min_height_; }
  uint16_t getMaxWidth() const { return max_width_; }
  uint16_t getMaxHeight() const { return max_height_; }
  void setSizeLimits(uint16_t min_width, uint16_t min_height, uint16_t max_width, uint16_t max_height);
  // The stack's own link colours, or null (the defaults apply).
  const QBLinkColors* getLinkColors() const { return link_colors_; }
  // Takes ownership of the record (null drops the stack's own).
  void setLinkColors(QBLinkColors* colors);

  // Stack list and stack properties (stacklist.cpp, stack_properties.cpp).
  // The window mode the stack is open in (getMode reads it while the stack is open).
  void setMode(uint16_t mode) { mode_ = mode; }
  // The stack's own properties (window, lists, protection, main stack, link
  // colours); QB_EE_CANNOT_SET for what a stack cannot have; the rest is the object's.
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;

  // The list of main stacks (QBmainstacks): the home stack is the first once loaded.
  static QBStack* getHomeStack();
  static bool isMainStackListed(const QBObject* stack);
  // Appends to the list (the stack belongs to the list from then on) or takes out.
  static void addMainStack(QBStack* stack);
  static void removeMainStack(QBStack* stack);

 private:
  // A size limit of the window (minWidth and its kin) and the limit it pushes along.
  struct SizeLimit;
  static const SizeLimit* sizeLimit(uint16_t property);
  // The control of that type and id in the ring, groups searched too.
  static QBObject* findInRingById(QBObject* ring, uint16_t type, uint32_t id);
  // Whether control_ids_ (card_ids_) is current, made again first when that is
  // worth it.
  bool controlIndexReady() const;
  bool cardIndexReady() const;
  // handleMessage with the stack's own handler already found (null: looked up).
  QBMessageStatus handleFrom(QBHandler* found, uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                 bool visitBackgrounds);
  // Whether the compiled script holds a handler of any kind.
  bool hasHandlers() const;
  // Stack properties (stack_properties.cpp): the longer setters.
  QBEvalStatus setLinkProperty(uint16_t property, QBExecPoint& value);
  QBEvalStatus setDecorationsProperty(const QBString& text);
  QBEvalStatus setMainStackProperty(const QBString& text);

  // Menus (stack_menu.cpp): one step of automatic scrolling (the "internal" timer;
  // false for another timer), and the whole area shown again when the menu closes.
  bool menuScrollTimer(const char* name);
  void unscrollMenu();
  // Find (stack_find.cpp): whether every word is found on the card.
  bool findOnCard(QBExecPoint& ep, QBCard* card, uint16_t mode, const QBString* words, uint32_t count,
                  QBFieldReference* field, bool continuing);
  // Frees the font table, the stackFiles pairs and the link colours.
  void freeFonts();
  void freeStackFiles();
  // Copies the source's texts and tables, and its controls and cards (copy
  // constructor); false when memory ran out.
  bool copyTables(const QBStack& source);
  bool copyChildren(const QBStack& source);
  // The per-card data of a source card goes to its copy's clones.
  static bool copyCardData(QBCard& copy, QBCard& source);
  // Deletes every card, control and substack.
  void deleteChildren();
  // Makes the window for the mode and forgets it again (with the pixmap when that is
  // the window, and the title).
  void createWindow();
  void destroyWindow();
  // A card that passes the filters, walking from `from` (not included) forward or
  // backward; null when the walk comes back to `from` without one (from itself is
  // tried last).
  QBCard* nextPassing(QBCard* from, bool forward) const;
  // The nth card (1 based) that passes the filters, or null; without filters it is
  // read from the card index.
  QBCard* nthPassing(uint32_t n) const;
  // The cards in ring order, made again when the cards changed since; null when
  // memory ran out (the walk then answers).
  QBCard* const* cardIndex() const;
  // The number of cards, from the index when no filter is set; false otherwise.
  bool countFromIndex(uint16_t& count) const;
  // The rest of openWindow once the window exists and the locks are saved; false when
  // a handler failed.
  bool openMessages(QBCard* opened, bool visible);
  // Lets go of the default stacks and the library list that name this stack.
  void forgetGlobals();
  // Record parts (stack_record.cpp).
  QBIOStatus writeOwnFields(QBStream* stream);
  QBIOStatus readOwnFields(QBStream* stream, const char* version);
  QBIOStatus writeChildren(QBStream* stream);
  QBIOStatus readChildren(QBStream* stream, const char* version);

  QBStack* substacks_ = nullptr;        // owned ring
  QBCard* cards_ = nullptr;             // owned ring
  QBCard* current_card_ = nullptr;      // borrowed from cards_
  // Moves on with every card added, removed or moved, so that a walk over the cards
  // that runs scripts notices a change made by them.
  uint32_t card_changes_ = 0;
  // The card index: the cards of the ring in order, as they were when card_changes_
  // was index_changes_ (index_made_ clear: not made yet).
  mutable QBCard** card_index_ = nullptr;  // owned array of index_capacity_ entries
  mutable uint32_t index_capacity_ = 0;
  mutable uint32_t index_count_ = 0;
  mutable uint32_t index_changes_ = 0;
  mutable bool index_made_ = false;
  QBObject* controls_ = nullptr;        // owned ring of controls and groups
  // The controls of controls_ (and saved_controls_ while a background is edited) and
  // the children of their groups at any depth, in the order findInRingById visits them.
  mutable QBObjectIndex control_ids_;
  mutable QBObjectIndex card_ids_;  // the cards of cards_
  QBClip* audio_clips_ = nullptr;       // owned ring
  QBClip* video_clips_ = nullptr;       // owned ring
  // While a background is edited: the group, and the cards, current card and
  // controls put aside (cards_ is then the scratch card, controls_ the children).
  QBGroup* edited_background_ = nullptr;  // borrowed from saved_controls_
  QBCard* saved_cards_ = nullptr;         // owned ring
  QBCard* saved_card_ = nullptr;          // borrowed from saved_cards_
  QBObject* saved_controls_ = nullptr;    // owned ring
  uint32_t mode_ = 0;                   // window mode while open
  uint32_t background_filter_ = 0;      // id of the background navigation keeps to, 0 none
  QBOwnedText key_text_;
  QBOwnedText password_digest_;         // 8 characters, null without a password
  QBOwnedText title_;
  uint32_t icon_id_ = 0;
  uint32_t window_shape_id_ = 0;
  QBStackFont* fonts_ = nullptr;        // owned array of font_count_ entries
  uint16_t font_count_ = 0;
  uint16_t min_width_ = 32;
  uint16_t min_height_ = 32;
  uint16_t max_width_ = 65535;
  uint16_t max_height_ = 65535;
  uint16_t decorations_ = 0;
  QBStackFilePair* stack_files_ = nullptr;  // owned array of stack_file_count_ pairs
  uint16_t stack_file_count_ = 0;
  QBLinkColors* link_colors_ = nullptr;  // owned, or null
  QBOwnedText externals_;               // one external library file name per line
  QBOwnedText file_name_;
  QBOwnedText script_path_;
  QBOwnedText menubar_;                 // name of the menu bar group
  void (*idle_callback_)() = nullptr;   // borrowed from an external library
  QBExternals* loaded_externals_ = nullptr;  // owned (QBExternals::release), null when none loaded
  QBDrawable* window_ = nullptr;        // made by the display while the stack has a window
  QBDrawable* pixmap_ = nullptr;        // made by the display: the off-screen image of the
                                        // card area, or window_ when drawing goes to the window
  QBOwnedText window_title_;            // the title last given to the window
  QBCursor cursor_{};                   // the cursor last given to the window
  QBRectangle dirty_rect_{};            // still to be drawn while QB_STACK_DIRTY is set
  struct Mnemonic {
    uint8_t key;
    QBShortcutTarget* button;  // borrowed: the button takes its entry out when it closes
  };
  Mnemonic* mnemonics_ = nullptr;  // owned array of mnemonic_count_ entries
  uint16_t mnemonic_count_ = 0;
  // A scrolling menu (see menuScrolls).
  enum class ScrollDirection : uint8_t { kNone, kUp, kUpFast, kDown, kDownFast };
  uint16_t visible_height_ = 0;
  int16_t scroll_offset_ = 0;
  ScrollDirection scroll_direction_ = ScrollDirection::kNone;
};
