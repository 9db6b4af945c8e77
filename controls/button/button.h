// QBButton: the push button, check box, radio button and menu button. One class
// covers every style: the style bits of the flags word choose the shape and how the
// hilite follows the mouse, the look (QBlookandfeel) how it is drawn and when a check
// box or radio button changes. A button keeps its hilite per card (or one shared
// hilite) as tag-9 records behind its tag-8 record, a label, icons (images of its
// stack, shown by state), a radio family, a mnemonic, an accelerator key and the text
// and mode of its menu. The properties are in button_properties.cpp, the record in
// button_record.cpp, the mouse, keys and focus in button_input.cpp and the drawing in
// button_draw.cpp.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "objects/base/objecthandle.h"
#include "objects/control/control.h"
#include "objects/control/menuselection.h"
#include "objects/stack/stacklist.h"
#include "platform/io_status.h"

class QBCard;
class QBField;
class QBStack;

// Button bits of the flags word (the low three bits are the style).
enum QBButtonFlag : uint32_t {
  QB_BUTTON_STYLE = 0x7,
  QB_BUTTON_AUTO_ARM = 0x4000,
  QB_BUTTON_AUTO_HILITE = 0x8000,
  QB_BUTTON_SHARED_HILITE = 0x10000,
  QB_BUTTON_SHOW_ICON = 0x20000,
  QB_BUTTON_SHOW_NAME = 0x40000,
  QB_BUTTON_DEFAULT = 0x80000,
  QB_BUTTON_SHOW_HILITE = 0x100000,
  QB_BUTTON_HAS_LABEL = 0x200000,         // the record holds a label
  QB_BUTTON_DEFAULT_MARGINS = 0x400000,   // the record holds no margins: all four are 4
  QB_BUTTON_HAS_TEXT = 0x800000,          // the record holds a menu text
  QB_BUTTON_HAS_LABEL_WIDTH = 0x1000000,  // the record holds labelWidth
  QB_BUTTON_HAS_ICONS = 0x2000000,        // the record holds icon ids
  QB_BUTTON_HAS_MENU_LINES = 0x4000000,   // the record holds menuLines
  QB_BUTTON_ARM_FILL = 0x10000000,
  QB_BUTTON_ARM_BORDER = 0x20000000,
  QB_BUTTON_HILITE_FILL = 0x40000000,
  QB_BUTTON_HILITE_BORDER = 0x80000000,
};

// The styles (low three bits of the flags word).
enum QBButtonStyle : uint32_t {
  QB_BSTYLE_STANDARD = 0,  // transparent, opaque, shadow or standard by the base bits
  QB_BSTYLE_ROUNDRECT = 1,
  QB_BSTYLE_PLAIN = 2,     // read as style 0
  QB_BSTYLE_CHECKBOX = 3,
  QB_BSTYLE_RADIO = 4,
  QB_BSTYLE_MENU = 5,
  QB_BSTYLE_OVAL = 6,
  QB_BSTYLE_RECTANGLE = 7,
};

// Run-time state bits of a button (object state word; never stored).
enum QBButtonState : uint32_t {
  QB_BSTATE_PRESSED = 0x20,
  QB_BSTATE_HILITED = 0x40,
  QB_BSTATE_ARMED = 0x2000,
  QB_BSTATE_MENU_OPEN = 0x4000,
  QB_BSTATE_DEFAULT_FRAME = 0x10000,  // the default frame is shown: the rectangle includes it
  QB_BSTATE_PART_PRESS = 0x20000,     // the press belongs to the combo box field or a list's scrollbar
  QB_BSTATE_LIST_SCROLLS = 0x40000,
  QB_BSTATE_PASSING_PICK = 0x80000,   // a pick climbs the cascade through this button
  QB_BSTATE_MIXED = 0x100000,         // the third hilite state
  QB_BSTATE_PULLDOWN_CLICK = 0x200000,
  QB_BSTATE_VISITED = 0x400000,
};

// The kinds of menu a button shows (menuMode).
enum QBMenuMode : uint8_t {
  QB_MENU_NONE = 0,
  QB_MENU_TABBED = 1,
  QB_MENU_PULLDOWN = 6,
  QB_MENU_POPUP = 7,
  QB_MENU_OPTION = 8,
  QB_MENU_CASCADE = 9,
  QB_MENU_COMBOBOX = 10,
};

// A button's hilite on one card: 0 off, 1 on, 2 mixed. Stored as a tag-9 record.
class QBButtonHilite : public QBCardData {
 public:
  QBButtonHilite(uint32_t card_id, const QBObject* owner) : QBCardData(card_id, owner) {}
  QBCardData* duplicate() const override;
  // The record after its tag byte: the card id and the hilite byte.
  QBIOStatus load(QBStream* stream);
  QBIOStatus save(QBStream* stream) const;

  uint8_t hilite = 0;
};

// The slots of a button's icons, in record order.
enum QBIconSlot : uint8_t {
  QB_ICON_ARMED = 0,
  QB_ICON_DISABLED = 1,
  QB_ICON_HILITED = 2,
  QB_ICON_PLAIN = 3,
  QB_ICON_VISITED = 4,
  QB_ICON_SLOTS = 5,
};

class QBButton : public QBControl, public QBShortcutTarget, public QBMenuSelection {
 public:
  // A standard push button: centred label, traversalOn, autoHilite, sharedHilite,
  // showName, armBorder, hiliteFill and hiliteBorder; menuHistory 1, menuLines 5,
  // menuMouseButton 1.
  QBButton();
  QBButton& operator=(const QBButton&) = delete;
  // Leaves the user list of its icon, drops its accelerators and mnemonic entries,
  // frees its texts and hilite records.
  ~QBButton() override;

  // The tag-8 record after its tag, with its hilite records (a reader of the control
  // tags); load reads into this button.
  static QBIOStatus read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control);
  QBIOStatus load(QBStream* stream, const char* version);
  // Installs the reader of tag-8 records and the maker of new buttons.
  static void connectReader();
  // The radio marks of the "Macintosh" look (QBradioimages): made when the look
  // becomes "Macintosh", freed when it changes to another look (connectLook installs
  // that) and at the engine's reset.
  static void allocImages();
  static void freeImages();
  static void connectLook();
  // Installs what the object base's popup menus ask of menu stacks (connectReader
  // does it too).
  static void connectPopupMenus();

  uint16_t getType() const override { return QB_TYPE_BUTTON; }
  const char* getTypeName() const override { return "button"; }
  void imageChanged() override;
  void imageDeleted(QBImage* image) override;
  void open() override;
  void close() override;
  void focusIn() override;
  bool focusNext(bool fromStart) override;
  bool focusPrevious(bool fromEnd) override;
  void focusOut() override;
  bool keyDown(const char* text, uint32_t key) override;
  // The combo box's entry takes the key when there is one; an open menu gets what
  // the button does not take.
  bool keyUp(const char* text, uint32_t key) override;
  bool mouseMove(int16_t x, int16_t y) override;
  void mouseLeave() override;
  bool mouseDown(uint16_t button) override;
  bool mouseUp(uint16_t button) override;
  // Under the browse tool a double click in the combo box's entry is the entry's.
  bool doubleDown(uint16_t button) override;
  bool doubleUp(uint16_t button) override;
  int16_t focusBorderWidth() const override;
  void setRect(const QBRectangle& rect) override;
  QBEvalStatus getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                           bool effective) override;
  QBEvalStatus setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                           const QBString& index, bool effective) override;
  void draw(QBDrawContext& dc, const QBRectangle& dirty) override;
  QBIOStatus save(QBStream* stream) override;
  QBControl* clone(bool attach, uint16_t how) override;
  // A pulldown menu button also counts as a menu (48).
  QBControl* findNum(uint16_t type, uint16_t& index) override;
  QBControl* findName(uint16_t type, const QBString& name) override;
  bool count(uint16_t type, const QBObject* target, uint16_t& count) override;
  // A tabbed button is hit only on its tab row.
  bool hitTest(const QBRectangle& rect) override;
  void installAccelerator(QBObject* stack) override;
  void removeAccelerator(QBObject* stack) override;
  QBCardData* getCardData(uint32_t card_id, bool copy) override;
  void replaceCardData(QBCardData*& ring, uint32_t card_id) override;
  void pruneCardData(QBObject* stack) override;
  void changeStack(QBObject* old_stack) override;

  // QBShortcutTarget: an accelerator or mnemonic clicks the button.
  void activateShortcut(bool radioGroup, uint32_t key) override { activate(radioGroup, key); }
  QBObject* shortcutStack() override { return getStack(); }

  // The keyboard click: a disabled button does nothing; a menu button opens its menu
  // with Alt or picks the accelerator's item with Control; otherwise the hilite
  // changes as a click would change it, "mouseUp" 1 is sent and any popup menu of
  // the dispatcher closes.
  void activate(bool radioGroup, uint32_t key);
  // The hilite of a card (0 the current card; any card with sharedHilite): 0, 1 or 2.
  uint8_t getHilite(uint32_t card_id);
  // Stores the hilite of a card; the state bits follow for the current card. True
  // when the state word changed.
  bool setCardHilite(uint32_t card_id, uint8_t value);
  // setCardHilite, then the icon follows and the button is redrawn when it changed.
  void setHilite(uint32_t card_id, uint8_t value);
  uint16_t getFamily() const { return family_; }
  // Shows or hides the default-button frame (the rectangle grows or shrinks by it).
  void setDefault(bool on) override;
  // Unhilites the other buttons of the family on the current card.
  void resetFamily();
  // Chooses the icon shown by the state (disabled, armed, hilited, visited, plain).
  void reopenIcon();
  // menuHistory: clamped to the menu's lines; a change of an unpressed button sends
  // "menuPick" with the new and the old line.
  void setMenuHistory(uint32_t n);
  uint32_t getMenuHistory() const { return menu_history_; }
  uint8_t getMenuMode() const { return menu_mode_; }
  const char* getLabel() const { return label_.get(); }
  const char* getText() const { return text_.get(); }
  uint32_t getIconId(QBIconSlot slot) const { return icons_ != nullptr ? icons_->ids[slot] : 0; }
  QBControl* getShownIcon() const { return icons_ != nullptr ? icons_->shown : nullptr; }
  uint16_t getAcceleratorKey() const { return accelerator_key_; }
  uint8_t getAcceleratorModifiers() const { return accelerator_modifiers_; }
  uint8_t getMnemonic() const { return mnemonic_; }
  uint32_t style() const { return flags_ & QB_BUTTON_STYLE; }

  // The text of line menuHistory as start and end offsets into the text (both the
  // start of the text when it has fewer lines).
  void getMenuLine(uint32_t& start, uint32_t& end) const;
  // The values of selectedText, selectedLine and selectedChunk for the button.
  bool getSelectedText(QBExecPoint& ep) override;
  bool getSelectedLine(QBExecPoint& ep) override;
  bool getSelectedChunk(QBExecPoint& ep) override;
  // An option menu takes line menuHistory as its label: true when the label changed.
  bool updateMenuLabel();

  // For an importer building a button that is not open: the radio family, the menu
  // mode, labelWidth, the menu text (menuHistory kept; false when memory ran out) and
  // menuHistory taken as it is (no "menuPick", the line not clamped to the text).
  void setFamily(uint16_t family) { family_ = family; }
  void setMenuMode(uint8_t mode) { menu_mode_ = mode; }
  void setLabelWidth(uint16_t width);
  bool setMenuText(const QBString& text);
  void setMenuLine(uint32_t line) { menu_history_ = line; }
  // For an importer that gives each card its hilite in turn: the hilite record of a
  // card (0: the shared one) holds `value`. Unless the first record is the card's, a
  // new one is put first without the walk over the other cards' records: the caller
  // knows that none of them is the card's. False when memory ran out.
  bool keepHilite(uint32_t card_id, uint8_t value);
  // The plain icon is `id` and the other icons none (0: no icon at all); false when
  // memory ran out.
  bool setPlainIcon(uint32_t id);
  // The number of lines of the menu text (a final line feed adds none).
  uint32_t menuLineCount() const;

  // Menus (button_menu.cpp). findMenu makes sure the menu stack exists (built from the
  // text, or the stack menuName names): true when there is one. openMenu shows it,
  // closeMenu closes it (release: the menu gives up its focus; disarm: the button
  // disarms), freeMenu lets it go (a built one only with a text or when forced).
  bool findMenu();
  using QBControl::openMenu;
  bool openMenu(bool grab);
  // The menu mode becomes popup (a menu built for another mode is let go).
  void setPopUp();
  void closeMenu(bool release, bool disarm) override;
  void freeMenu(bool force);
  // Delivers a choice: "menuPick" with the text, or, for an item of a cascade, its
  // path queued for the top menu button.
  void sendMenuPick(const QBString& text);
  QBStack* getMenuStack() const { return menu_stack_; }

  // The key-symbol names: the code of a name (0 when it names none), the name of a
  // code (null when none).
  static uint32_t keysymOfName(const QBString& name);
  static const char* nameOfKeysym(uint32_t key);

 private:
  // One cascade level while a text menu is built.
  struct MenuLevel {
    QBButton* parent = nullptr;   // borrowed: level 0 the menu button, else the cascade item
    QBListNode* items = nullptr;  // owned ring of item buttons until the level's stack takes it
    uint16_t family = 1;
    int32_t width = 0;
    int32_t parentWidth = 0;  // the room the parent's name needs beside its arrow
  };

  struct Icons : QBAllocated {
    QBControl* shown = nullptr;  // borrowed: the image shown, a user of it while set
    uint32_t ids[QB_ICON_SLOTS] = {0, 0, 0, 0, 0};
  };

  QBButton(const QBButton& source, bool& ok);

  bool isHilited() const { return (state_ & QB_BSTATE_HILITED) != 0; }
  bool isTabbed() const { return style() == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_TABBED; }
  bool isCheckOrRadio() const { return style() == QB_BSTYLE_CHECKBOX || style() == QB_BSTYLE_RADIO; }
  // The card whose hilite the state mirrors, and its id (0 when there is none).
  QBCard* currentCard();
  uint32_t currentCardId();
  // The record of that id, made when missing, moved to the head; null when memory ran out.
  QBButtonHilite* hiliteRecord(uint32_t id);
  // The state bits take the value of the current card's record.
  void mirrorHilite();
  // The current card's record takes the hilited bit.
  void storeHilite();
  // The frame of the default button: 1 in Windows 95, else 4.
  static int16_t defaultFrameWidth();
  // The rectangle grows by n on every side (shrinks for negative n).
  void growRect(int16_t n);
  // The shown image leaves; the icon record stays.
  void closeIcon();
  void freeIcons();
  // Sets one icon id from a number or an image name; keeps the record and flags right.
  QBEvalStatus setIcon(QBIconSlot slot, const QBString& text);
  // The mnemonic's letter goes to (or leaves) the button's stack and, for a menu
  // button, the stack list.
  void registerMnemonic();
  void unregisterMnemonic();
  // A texts setter: empty clears; false when memory ran out.
  static bool replaceText(QBOwnedText& slot, const QBString& text);
  // Property helpers.
  void setStyle(const QBString& word);
  void setMenuModeWord(const QBString& word);
  QBEvalStatus setAcceleratorKeyText(const QBString& text);
  QBEvalStatus setAcceleratorModifiersText(const QBString& text);
  QBEvalStatus setTextProperty(const QBString& text);
  QBEvalStatus setLabelProperty(const QBString& text);
  void setDefaultFlag(bool on);
  bool formattedWidth(QBExecPoint& ep);
  bool formattedHeight(QBExecPoint& ep);
  // The text shown as the label: the label, else the name (may be null).
  const char* shownLabel() const { return label_ != nullptr ? label_.get() : name_.get(); }
  // The button's number among the buttons of its layer on the current card.
  uint16_t buttonNumber();
  // The 2.0 repairs of an old record.
  void repairOldRecord();
  // A release's hilite change under the browse tool (autoHilite, families, arming).
  void releaseHilite(bool inside);

  // Menus (button_menu.cpp).
  // The stack named as the menu is being deleted: an open menu on it ends without a
  // choice and the button forgets it.
  struct MenuWatch : QBObjectWatcher {
    explicit MenuWatch(QBButton& owner) : button(owner) {}
    void objectDestroyed(QBObject* object) override { button.menuStackDeleted(object); }
    QBButton& button;  // back-pointer: the button owns this watch
  };
  void menuStackDeleted(QBObject* stack);
  bool buildItemMenu();
  // Combo boxes, and option menus in "Windows 95": one list field of the lines.
  bool buildListMenu();
  bool wantsListMenu() const;
  bool finishLevel(MenuLevel& level, bool check_items);
  void deliverChoice(char* chosen, uint32_t number, uint16_t button, bool from_keys);
  void chooseFromMenu(uint16_t button);
  void menuMove(int16_t x, int16_t y);
  bool menuRelease(uint16_t button);
  bool menuKey(const char* text, uint32_t key);
  // A press on the tab row at x: true when it picked another tab.
  bool pressTab(int16_t x);
  // The entry field of a combo box (button_combo.cpp): made when the button becomes a
  // combo box and on its first open, placed over the button left of its arrow,
  // deleted (its text kept as the label) when the button stops being one or closes.
  bool isCombo() const { return style() == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_COMBOBOX; }
  void createComboField();
  void deleteComboField();
  void placeComboField();
  // The label takes the entry's text; the entry shows the label.
  void labelFromField();
  void labelToField();
  bool inComboField(int16_t x, int16_t y) const;
  bool isMenuButton() const { return menu_name_ != nullptr || menu_stack_ != nullptr || style() == QB_BSTYLE_MENU; }

  // Drawing (button_draw.cpp). The tab row is the font's ascent + 8 high.
  int32_t tabRowHeight() const;
  bool hasOwnSlot(uint16_t slot) const;
  void drawFocusBorder(QBDrawContext& dc, const QBRectangle& rect, int32_t width) const;
  void drawOwnHandles(QBDrawContext& dc);
  void drawNativeFrame(QBDrawContext& dc, const QBRectangle& box, bool inverted) const;
  void drawCascadeArrow(QBDrawContext& dc, const QBRectangle& box, int32_t cy) const;
  void drawMenuFrame(QBDrawContext& dc, const QBRectangle& box);
  void drawDownArrow(QBDrawContext& dc, const QBRectangle& square) const;
  void drawArrowPair(QBDrawContext& dc, const QBRectangle& square) const;
  void drawTabs(QBDrawContext& dc, const QBRectangle& box);
  void drawMark(QBDrawContext& dc, const QBRectangle& box, int32_t cy);

  QBButtonHilite* hilites_ = nullptr;  // owned ring; the head is the record last used
  QBStack* menu_stack_ = nullptr;      // owned when built from the text, else borrowed
  QBField* combo_field_ = nullptr;     // owned: the entry of a combo box
  MenuWatch* menu_watch_ = nullptr;    // owned while a named menu stack is held
  bool owns_menu_ = false;
  Icons* icons_ = nullptr;             // owned; exists exactly when an id is not 0
  QBOwnedText label_;
  QBOwnedText menu_name_;
  QBOwnedText text_;                   // the menu text
  QBOwnedText accelerator_text_;
  uint32_t menu_history_ = 1;          // from 1; lines are counted in 32 bits
  uint16_t menu_lines_ = 5;
  uint16_t accelerator_key_ = 0;       // a character below 256, else a key symbol
  uint16_t label_width_ = 0;
  uint16_t family_ = 0;
  uint8_t menu_depth_ = 0;             // the menu depth when this menu opened
  uint8_t menu_mouse_button_ = 1;
  uint8_t menu_mode_ = QB_MENU_NONE;
  uint8_t accelerator_modifiers_ = 0;  // 1 shift, 2 control, 4 alt
  uint8_t mnemonic_ = 0;               // position from 1 in the label (or name)
  uint8_t mnemonic_key_ = 0;           // the letter registered with the stack, 0 none
  bool mnemonic_listed_ = false;       // the letter is registered with the stack list too
  QBObjectHandle mnemonic_stack_{nullptr};  // the stack that holds the letter's entry
};
