// QBField: the control that holds styled text, one text per card (or one text that
// every card shares), with its own optional scrollbars, margins, tab stops and a
// label. Chunk expressions reach its text through QBFieldText (field_text.cpp), the
// find command through QBTextFinder and the sort command through QBFieldSorter
// (field_find.cpp); its properties live in field_properties.cpp and its stored
// record (tag 10, then its per-card texts and scrollbars) in field_record.cpp.
//
// Offsets of the text count from 0 over the paragraphs joined by line feeds. The
// insertion point and the selection are offsets too: the selection runs from its
// anchor to the caret. Editing by keys is in field_keys.cpp, the mouse, the caret
// and typing a text in field_mouse.cpp.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "objects/control/control.h"
#include "objects/control/fieldsort.h"
#include "objects/control/fieldtext.h"
#include "objects/control/group.h"
#include "objects/stack/stack_find.h"
#include "platform/io_status.h"

class QBCard;
class QBDisplay;
class QBFieldCardData;
class QBFontMetrics;
class QBParagraph;
class QBScrollbar;
class QBVariable;
struct QBTextLayout;

// Field bits of the object flags word.
inline constexpr uint32_t QB_FIELD_VGRID = 0x1;
inline constexpr uint32_t QB_FIELD_HGRID = 0x2;
inline constexpr uint32_t QB_FIELD_AUTO_TAB = 0x4000;
inline constexpr uint32_t QB_FIELD_DONT_SEARCH = 0x8000;
inline constexpr uint32_t QB_FIELD_DONT_WRAP = 0x10000;
inline constexpr uint32_t QB_FIELD_FIXED_HEIGHT = 0x20000;
inline constexpr uint32_t QB_FIELD_LOCK_TEXT = 0x40000;
inline constexpr uint32_t QB_FIELD_SHOW_LINES = 0x80000;
inline constexpr uint32_t QB_FIELD_SHARED_TEXT = 0x100000;
inline constexpr uint32_t QB_FIELD_LIST = 0x200000;
inline constexpr uint32_t QB_FIELD_MULTIPLE_HILITES = 0x1000000;
inline constexpr uint32_t QB_FIELD_NONCONTIGUOUS = 0x2000000;
inline constexpr uint32_t QB_FIELD_TAB_STOPS = 0x4000000;
inline constexpr uint32_t QB_FIELD_NO_AUTO_HILITE = 0x10000000;
inline constexpr uint32_t QB_FIELD_TOGGLE_HILITES = 0x20000000;
inline constexpr uint32_t QB_FIELD_THREED_HILITE = 0x40000000;
inline constexpr uint32_t QB_FIELD_AUTO_ARM = 0x80000000;

// The properties that answer where a range of the text lies.
enum QBFieldFormattedProperty : uint16_t {
  QB_FP_FORMATTED_LEFT = 450,
  QB_FP_FORMATTED_TOP = 451,
  QB_FP_FORMATTED_WIDTH = 452,
  QB_FP_FORMATTED_HEIGHT = 453,
  QB_FP_FORMATTED_RECT = 454,
};

inline constexpr int16_t QB_FIELD_MARGIN = 8;
inline constexpr int16_t QB_FIELD_WIDE_MARGIN = 14;

class QBField : public QBControl, public QBFieldText, public QBFieldSorter, public QBTextFinder {
 public:
  // The object defaults plus traversalOn and fixedLineHeight, margins 8, no text.
  QBField();
  QBField& operator=(const QBField&) = delete;
  ~QBField() override;

  // The reader of tag-10 records that the control layer calls.
  static QBIOStatus read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  QBIOStatus load(QBStream* stream, const char* version);

  uint16_t getType() const override { return QB_TYPE_FIELD; }
  const char* getTypeName() const override { return "field"; }
  QBFieldText* fieldText() override { return this; }
  void open() override;
  void close() override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;
  QBCardData* getCardData(uint32_t card_id, bool copy) override;
  void replaceCardData(QBCardData*& ring, uint32_t card_id) override;
  void pruneCardData(QBObject* stack) override;
  // After a move to another stack only the first text stays (the other cards' are
  // not there), as the text of the new card unless shared; its blocks' fonts move
  // into the new stack's font table.
  void changeStack(QBObject* old_stack) override;
  void setRect(const QBRectangle& rect) override;
  // Scrolling is clamped to the text; the own scrollbars follow.
  void hScroll(int32_t delta) override;
  void vScroll(int32_t delta, bool redraw) override;
  void readScrollbars() override;
  void layoutScrollbars() override;
  void setScrollbars(bool position_only) override;
  // The keyboard focus: the field becomes the active field with its caret shown
  // ("openField", or "focusIn" when locked or a list); on leaving, "closeField"
  // when the text changed meanwhile, else "exitField" ("focusOut" when locked).
  void focusIn() override;
  void focusOut() override;
  // A key through the key tables (standard or emacs) into an editing action; true
  // when the key was taken.
  bool keyDown(const char* text, uint32_t key) override;
  // Undoes its own text edits (deleted, put back, typed), each turning into its redo.
  void undo(QBUndoRecord* record) override;
  // The mouse: clicks place the caret or select, double clicks select words, drags
  // extend the selection or move the selected text, links answer "linkClicked",
  // list fields hilite lines.
  bool mouseMove(int16_t x, int16_t y) override;
  void mouseLeave() override;
  // The stack's count of editable texts under the pointer: raised while the pointer
  // is over this field's editable text, lowered when it leaves.
  void trackTextCursor(int16_t x, int16_t y);
  void dropTextCursor();
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  // "internal" blinks the caret, "internal2" scrolls while selecting outside.
  void timer(const char* name, QBParameter* params) override;

  // QBFieldText. A card id of 0 is the current card; with sharedText every card
  // reads the shared text. Offsets are clamped into the text and put in order.
  void getText(uint32_t cardId, QBExecPoint& ep) override;
  void getRangeText(QBExecPoint& ep, uint32_t start, uint32_t end) override;
  void setTextRange(uint32_t cardId, uint32_t start, uint32_t end, const QBString& text) override;
  uint32_t countChars() override;
  const QBVariable* textVariable(uint32_t cardId) override;
  bool getTextAttribute(uint32_t cardId, uint16_t property, QBExecPoint& ep, bool effective, uint32_t start,
                        uint32_t end) override;
  bool setTextAttribute(uint32_t cardId, uint16_t property, const QBString& value, uint32_t start,
                        uint32_t end) override;
  void setSelection(uint32_t start, uint32_t end, bool scroll) override;
  void cutTextRange(uint32_t cardId, uint32_t start, uint32_t end) override;
  void copyTextRange(uint32_t cardId, uint32_t start, uint32_t end) override;
  bool getSelectionRange(bool lines, uint32_t& start, uint32_t& end) override;
  bool getFoundRange(bool wholeLine, uint32_t& start, uint32_t& end) override;
  bool findRangeAtLoc(bool wholeLine, bool word, bool atClick, uint32_t& start, uint32_t& end) override;
  void unselect(bool dropActive) override;

  // The action a key code has in a key table for the modifier column (0 none,
  // 1 Control, 2 Alt, 3 both); 0 (insert) for a code the table does not hold.
  static uint8_t lookupKey(bool emacs, uint32_t key, uint32_t column);
  // Types the text as a user would: under 32 characters each goes by "keyDown" and
  // "keyUp" (a character that a handler takes is left out); the rest is inserted
  // at the insertion point.
  void typeText(const QBString& text) override;
  // Replaces the selection with the text, which becomes selected (a paste).
  void pasteText(const QBString& text) override;
  // The insertion point and the other end of the selection.
  uint32_t getCaret() const { return caret_; }
  uint32_t getAnchor() const { return anchor_; }

  // QBFieldSorter.
  bool sortText(QBExecPoint& ep, uint32_t cardId, uint16_t chunk, uint16_t direction, uint16_t kind,
                QBExpression* key) override;
  // QBTextFinder.
  bool findText(QBExecPoint& ep, uint32_t cardId, uint16_t mode, const QBString& word, bool continuing) override;
  void clearFound() override;
  void centerFound() override;

  // Replaces the card's text: mode 0 a paragraph per line, mode 1 the formattedText
  // form (a blank line ends a paragraph, other line ends are spaces). False when
  // memory ran out (the text is then unchanged).
  bool setText(uint32_t cardId, const QBString& text, uint16_t mode);
  // The htmlText of the card's text, and the text read from htmlText (a title
  // element becomes the label). False when memory ran out.
  bool exportHtml(uint32_t cardId, QBExecPoint& ep);
  bool importHtml(uint32_t cardId, const QBString& html);
  // Replaces the card's paragraphs by the ring, which the field takes over.
  void setParagraphs(uint32_t cardId, QBParagraph* ring);
  // For an importer that gives each card its texts in turn: the card's text record
  // (0: the shared text) is the first one, found at once. Unless the first record is
  // the card's already, a new empty one is put first without the walk over the other
  // cards' records that would prove it new: the caller knows that none of them is the
  // card's. False when memory ran out.
  bool addCardText(uint32_t cardId);
  // The card's paragraphs (made when the card has none yet); null only when memory
  // ran out.
  QBParagraph* paragraphsOf(uint32_t cardId);
  // The number (from 1) of the first hilited line of a list field; 0 when none.
  uint32_t getFirstHilitedLine();
  // The text of line n (from 1) of the shared text, empty past the last line.
  bool getLineText(uint32_t n, QBExecPoint& ep);
  // The field becomes the list of a button's menu: a locked list that hilites the
  // line under the pointer, with a vertical scrollbar when asked, no border width,
  // top and bottom margins 6, holding the text; its text height is the button's,
  // whose menu stack holds it. False when memory ran out.
  bool setupListMenu(const QBString& text, bool scrollbar);
  // The field becomes the entry of a combo box: it belongs to the button's owner
  // under the button's id and name, holds one line of text with no border width and
  // small top margins. False when memory ran out.
  bool setupComboText(QBObject* owner, uint32_t id, const char* name, const QBString& text);
  // The hilite of a list moves one line down (up), as the arrow keys move it.
  void stepListLine(bool forward);
  // Where the text lies (field_layout.cpp). The rectangle inside the border less
  // the scrollbars, and the width and height the text is laid out in.
  QBRectangle textRect() const;
  int32_t visibleWidth() const;
  int32_t visibleHeight() const;
  // Lays out the paragraphs on display that are not laid out yet for the field's
  // width, font and tabs, and sums their heights; the paragraphs, or null when memory
  // ran out.
  QBParagraph* layoutText();
  // formattedText: the wrapped lines joined by line feeds, two between paragraphs;
  // empty when the field is not open. False when memory ran out.
  bool getFormattedText(QBExecPoint& ep);
  // formattedWidth and formattedHeight of the whole text; 0 when not open.
  int32_t formattedWidth();
  int32_t formattedHeight();
  // pageHeights: one line per page of the visible height; empty when not open.
  bool getPageHeights(QBExecPoint& ep);
  // formattedLeft, Top, Width, Height and Rect of [start, end) of the text on display.
  bool getFormattedAttribute(uint16_t property, QBExecPoint& ep, uint32_t start, uint32_t end);
  int32_t getTextHeight() const { return text_height_; }
  int32_t getTextWidth() const { return text_width_; }
  const char* getLabel() const { return label_.get(); }
  QBScrollbar* getVScrollbar() const { return vscrollbar_; }
  QBScrollbar* getHScrollbar() const { return hscrollbar_; }
  uint16_t getTabCount() const { return tab_count_; }
  const uint16_t* getTabStops() const { return tab_stops_; }

 private:
  QBField(const QBField& source, bool& ok);

  // Editing (field_keys.cpp).
  void runAction(uint8_t action, const char* text, uint32_t key);
  void insertTyped(const char* text);
  void deleteChars(uint8_t action);
  bool deleteSelection(bool force);
  void killToLineEnd();
  void tabAction(const char* text);
  void focusAction(uint8_t action);
  void returnAction();
  void moveCaret(uint8_t action);
  void moveListLine(uint8_t action);
  void centerCaret();
  void wheelScroll(uint8_t action);
  void copySelection(bool cut);
  // The text [start, end) replaced, the selection kept as offsets.
  void replaceRange(uint32_t start, uint32_t end, const QBString& text);
  // The selection from anchor to caret (equal: the insertion point).
  void placeSelection(uint32_t anchor, uint32_t caret);
  bool hasRange() const { return has_selection_ && anchor_ != caret_; }
  QBCard* currentCard() const;
  // Where an offset is drawn (the caret): x, the top and the height of its line;
  // and the offset nearest a point. False when the text is not laid out.
  bool caretPoint(uint32_t offset, int32_t& x, int32_t& top, int32_t& height);
  uint32_t offsetAtPoint(int32_t x, int32_t y);
  void showCaret(bool scroll, bool recordGoal);
  // The selection inverted on the lines it covers, or the caret as a line.
  void drawSelection(QBDrawContext& dc, QBParagraph* ring, const QBRectangle& text_rect);
  // The caret's next blink, where a user can see the screen.
  void queueBlink();
  void scrollIntoView(int32_t top, int32_t height, int32_t x);
  void selectionChanged();
  // Mouse helpers (field_mouse.cpp).
  void startSelection(int16_t x, int16_t y, bool words);
  void extendSelection(int16_t x, int16_t y);
  void endSelection();
  void hiliteListLine(uint32_t line, bool extend, bool toggle);
  uint32_t lineAtPoint(int32_t y, bool& below);
  bool linkAt(int16_t x, int16_t y, uint32_t& start, uint32_t& end, QBExecPoint& text);
  void dropText(int16_t x, int16_t y);
  // The blocks of [start, end) are marked visited (a clicked link).
  void markVisited(uint32_t start, uint32_t end);

  // The card id that applies to a request: 0 with sharedText, else the named card or
  // the current card of the field's stack.
  uint32_t textId(uint32_t cardId);
  // The record of that id (made when missing with `make`); null when there is none
  // (or memory ran out).
  QBFieldCardData* record(uint32_t id, bool make);
  // The paragraph that holds the offset and the offset within it; the offset is
  // clamped to the text's end.
  QBParagraph* locate(QBParagraph* ring, uint32_t& offset);
  // Characters of a ring, one line end per paragraph but the last.
  static uint32_t ringLength(const QBParagraph* ring);
  // Inserts the text at the offset of the paragraph: line feeds make paragraphs, a
  // line that does not fit goes on in a new paragraph. False when memory ran out.
  bool insertInto(QBParagraph* paragraph, uint32_t offset, const QBString& text);
  void deleteFrom(QBParagraph*& ring, QBParagraph* paragraph, uint32_t start, uint32_t count);
  // Text attributes of a range (field_text.cpp).
  bool getFontAttribute(QBParagraph* ring, uint16_t property, QBExecPoint& ep, bool effective, uint32_t start,
                        uint32_t end);
  bool getColorAttribute(QBParagraph* ring, uint16_t property, QBExecPoint& ep, uint32_t start, uint32_t end);
  // Calls f(paragraph, from, to) for the part of [start, end) in each paragraph.
  template <class F>
  void eachPart(QBParagraph* ring, uint32_t start, uint32_t end, F&& f);
  void redrawText();
  // Layout (field_layout.cpp).
  void invalidateLayout();
  // Whether the card on display has a text record.
  bool hasShownText();
  QBTextLayout makeLayout() const;
  int32_t borderWidth() const;
  int32_t shadowSize() const;
  int32_t vbarWidth() const;
  int32_t hbarHeight() const;
  int32_t maxVScroll() const;
  int32_t maxHScroll() const;
  // Where the text's left edge and its first paragraph's top lie on the card.
  int32_t textOriginX() const;
  int32_t textOriginY() const;
  // The paragraph that holds the offset, the offset within it and its top on the card.
  QBParagraph* locateShown(QBParagraph* ring, uint32_t offset, uint32_t& within, int64_t& top);
  // The top of a line from its paragraph's top, and its height.
  int64_t lineTop(const QBParagraph& paragraph, uint32_t line) const;
  int32_t lineHeight(const QBParagraph& paragraph, uint32_t line) const;
  QBEvalStatus setTabStops(const QBString& text);
  void setHilitedLines(const QBString& text, bool& ok);

  QBFieldCardData* texts_ = nullptr;   // owned ring: the per-card texts (id 0: shared)
  QBScrollbar* vscrollbar_ = nullptr;  // owned
  QBScrollbar* hscrollbar_ = nullptr;  // owned
  uint16_t* tab_stops_ = nullptr;      // owned, tab_count_ strictly increasing stops
  uint16_t tab_count_ = 0;
  QBOwnedText label_;
  int16_t first_indent_ = 0;
  uint16_t scrollbar_width_ = QB_DEFAULT_SCROLLBAR_WIDTH;
  int32_t hscroll_ = 0;
  int32_t vscroll_ = 0;
  uint32_t found_start_ = 0;
  uint32_t found_length_ = 0;  // 0: no found box
  uint32_t selection_start_ = 0;
  uint32_t selection_end_ = 0;
  bool has_selection_ = false;
  uint32_t anchor_ = 0;  // the fixed end of the selection
  uint32_t caret_ = 0;   // the insertion point: the moving end
  uint32_t list_anchor_ = 0;  // the line a Shift-click of a list field extends from
  uint32_t edit_state_ = 0;   // QBFieldEditState bits
  int32_t goal_x_ = 0;        // the column vertical caret moves keep
  bool caret_drawn_ = false;
  bool link_pressed_ = false;  // a press went down on a link
  // What the lines of the last layout were laid out for.
  struct LayoutKey {
    const QBDisplay* display = nullptr;
    const QBFontMetrics* font = nullptr;
    int32_t width = 0;
    uint32_t flags = 0;
    int16_t left = 0;
    int16_t right = 0;
    int16_t indent = 0;
    int16_t spare = 0;
  };
  LayoutKey layout_key_;
  // The text of one card joined into a variable for chunks to read: which record and
  // which count of paragraph edits it was made from.
  QBVariable* text_copy_ = nullptr;  // owned
  const QBFieldCardData* copy_record_ = nullptr;
  const QBParagraph* copy_ring_ = nullptr;
  uint64_t copy_edits_ = 0;
  uint64_t layout_stamp_ = 0;  // the stamp of the lines of the paragraphs on display
  int32_t text_height_ = 0;    // of the last layout
  int32_t text_width_ = 0;
  uint16_t fixed_height_ = 0;  // every line's height with fixedLineHeight, else 0
  uint16_t line_ascent_ = 0;
  uint16_t line_descent_ = 0;
};

// Installs the readers of field, scrollbar, graphic, EPS and palette records, and the
// makers of new fields, scrollbars, graphics and EPS objects, into the control layer.
void controls_connect_readers();
