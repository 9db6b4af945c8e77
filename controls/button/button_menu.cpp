// A button's menu: the menu stack built from the text (one item button per line,
// cascades in stacks of their own) or named by menuName, opening and closing it,
// choosing with the mouse and the keys, delivering the choice as "menuPick" (a
// cascade's path queued for the top button), tabbed buttons and the accelerators of
// pulldown items.
#include <cstdio>
#include <cstring>
#include <memory>

#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "controls/button/menustack.h"
#include "controls/button/menutext.h"
#include "controls/field/field.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/display/modifiers.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/graphics/geometry.h"
#include "core/script/handlercall.h"
#include "expressions/base/globals.h"
#include "platform/os.h"
#include "objects/base/globals.h"
#include "objects/base/objecthandle.h"
#include "objects/base/popup_menu.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

constexpr uint32_t kItemFlags = 0x20156947;
constexpr uint32_t kDisabledItemFlags = 0x20157947;
// finishLevel recognises a separator by comparing its flags with exactly this value, so no other
// bit may be set on a separator before the level is laid out.
constexpr uint32_t kSeparatorFlags = 0x1927;
// Deepest cascade level. buildItemMenu keeps kMaxLevel + 1 entries, 0 to 30, and deeper lines join
// the last one.
constexpr uint32_t kMaxLevel = 30;
// Width added, along with a second left margin, to menus in which some item carries a mark.
constexpr int32_t kMarkRoom = 13;

constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyEnter = 0xFF8D;
constexpr uint32_t kKeyEscape = 0xFF1B;
constexpr uint32_t kKeyUp = 0xFF52;
constexpr uint32_t kKeyDown = 0xFF54;
constexpr uint32_t kKeyLeft = 0xFF51;
constexpr uint32_t kKeyRight = 0xFF53;

// Gives 0 without a screen or a font, so a menu can still be built, only narrower.
int32_t text_width(QBFontMetrics* font, const char* text, uint32_t length) {
  return QBscreen != nullptr && font != nullptr ? static_cast<int32_t>(QBscreen->textWidth(font, text, length)) : 0;
}

// Takes off the first node until the ring is empty, and leaves the caller's pointer null, so a
// second call does nothing.
void delete_ring(QBListNode*& ring) {
  while (ring != nullptr) {
    QBListNode* first = ring;
    first->removeFrom(ring);
    delete first;
  }
}

}  // namespace

// Finds the menu when it is first needed and keeps it in menu_stack_, so later calls return at
// once. A stack named by menu_name_ goes before the text, and it is borrowed: owns_menu_ stays
// false and freeMenu will not delete it.
bool QBButton::findMenu() {
  if (menu_stack_ != nullptr) return true;
  if (menu_name_ != nullptr) {
    auto* own = dynamic_cast<QBStack*>(getStack());
    QBStack* named = own != nullptr ? own->findStackByName(QBString::fromCString(menu_name_.get())) : nullptr;
    owns_menu_ = false;
    if (named == nullptr) return false;
    // The button hears of the stack's deletion; without that it keeps no menu.
    if (menu_watch_ == nullptr) menu_watch_ = new MenuWatch(*this);
    if (menu_watch_ == nullptr) return false;
    menu_stack_ = named;
    return true;
  }
  // Only a menu button with text and without tabs builds a menu of its own. A tabbed button uses
  // the same text for its tabs.
  if (style() != QB_BSTYLE_MENU || text_ == nullptr || isTabbed()) return false;
  return wantsListMenu() ? buildListMenu() : buildItemMenu();
}

// Decides between one scrolling list field and a stack of item buttons. An option menu is a list
// only in the Windows 95 look.
bool QBButton::wantsListMenu() const {
  return menu_mode_ == QB_MENU_COMBOBOX || (menu_mode_ == QB_MENU_OPTION && QBlookandfeel == QB_LOOK_WINDOWS_95);
}

// Builds a menu stack that holds a single list field with the whole text, one line per choice, as
// wide as the button.
bool QBButton::buildListMenu() {
  const char* text = text_.get();
  uint32_t length = static_cast<uint32_t>(strlen(text));
  // A final line feed does not make an empty last choice: "a\nb\n" is shown as two lines.
  if (length > 0 && text[length - 1] == '\n') --length;
  const uint32_t lines = menuLineCount();
  if (lines == 0) return false;
  const char* font_name = nullptr;
  uint16_t text_height = 0;
  uint16_t size = 0;
  uint16_t font_style = 0;
  QBFontMetrics* font = getFont();
  getFontAttributes(font_name, text_height, size, font_style, font);
  const bool scrolls = lines > menu_lines_;
  std::unique_ptr<QBField> list(new QBField);
  if (list == nullptr || !list->setupListMenu(QBString(text, length), scrolls)) return false;
  setState(scrolls, QB_BSTATE_LIST_SCROLLS);
  // Sizes in 64 bits: a long text is cut to what a window can be.
  const uint64_t shown = scrolls ? menu_lines_ : lines;
  // Five lines of 14 give 74. The field then loses the inset on both sides, which with an inset of
  // 1 leaves it 72 high.
  uint64_t height = shown * text_height + 4;
  if (height > INT16_MAX) height = INT16_MAX;
  const uint16_t inset = QBlookandfeel == QB_LOOK_MOTIF ? 2 : 1;
  const int32_t width = rect_.width;
  const uint64_t frame = 2u * inset;
  list->setRect(QBRectangle{static_cast<int16_t>(inset), static_cast<int16_t>(inset),
                            static_cast<uint16_t>(width > 2 * inset ? width - 2 * inset : 0),
                            static_cast<uint16_t>(height > frame ? height - frame : 0)});
  std::unique_ptr<QBStack> stack(new QBStack);
  if (stack == nullptr) return false;
  stack->setOwner(this);
  QBListNode* ring = nullptr;
  // The field passes from the unique_ptr to the ring, which is handed to menu_build_stack with the
  // stack.
  list.release()->appendTo(ring);
  if (!menu_build_stack(*stack, ring, rect_.width, static_cast<uint16_t>(height))) return false;
  // The members are set only once the stack is complete, so a failure above leaves the button
  // without a menu and the unique_ptr deletes the stack.
  menu_stack_ = stack.release();
  owns_menu_ = true;
  return true;
}

// Lays out the items of one level from top to bottom, puts them in a stack and hangs it on the
// level's parent: on this button for the top level, otherwise on the item that opens the cascade.
bool QBButton::finishLevel(MenuLevel& level, bool check_items) {
  // level.width is the widest item text. With 80 and margins of 4 the items are 88 wide; in a menu
  // with marks they get 4 + 13 more, so 105.
  int32_t width = level.width + left_margin_ + right_margin_;
  if (check_items) width += left_margin_ + kMarkRoom;
  if (QBlookandfeel == QB_LOOK_MACINTOSH && menu_mode_ == QB_MENU_OPTION && level.parent == this) {
    // An option menu in the Macintosh look is not narrower than the button less its height and 12:
    // a button 120 by 22 gives at least 86.
    const int32_t least = int32_t{rect_.width} - rect_.height - 12;
    if (width < least) width = least;
  }
  const int32_t inset = QBlookandfeel == QB_LOOK_MACINTOSH ? 1 : 2;
  int32_t running = inset;
  if (QBListNode* node = level.items) {
    do {
      auto* item = static_cast<QBButton*>(node);
      QBRectangle r = item->getRect();
      r.x = static_cast<int16_t>(inset);
      r.width = static_cast<uint16_t>(width < 0 ? 0 : width);
      if ((item->flags_ & QB_BUTTON_STYLE) == QB_BSTYLE_RECTANGLE && item->flags_ == kSeparatorFlags) {
        // A separator is 2 high and takes 6, with 2 clear above and below: at running 40 it lies
        // at 42 and the next item starts at 46.
        r.y = static_cast<int16_t>(running + 2);
        running += 6;
      } else {
        r.y = static_cast<int16_t>(running);
        running += r.height;
      }
      item->rect_ = r;
      node = node->next();
    } while (node != level.items);
  }
  std::unique_ptr<QBStack> stack(new QBStack);
  if (stack == nullptr) return false;
  stack->setOwner(level.parent);
  QBListNode* ring = level.items;
  // The level gives up its items before the stack is built, so the clean-up in buildItemMenu
  // cannot delete them a second time if this fails.
  level.items = nullptr;
  if (!menu_build_stack(*stack, ring, static_cast<uint16_t>(width + 2 * inset), static_cast<uint16_t>(running + inset))) {
    return false;
  }
  if (level.parent == this) {
    menu_stack_ = stack.release();
    owns_menu_ = true;
    return true;
  }
  QBButton* parent = level.parent;
  parent->menu_stack_ = stack.release();
  parent->owns_menu_ = true;
  // An item becomes a menu button only now that it has a submenu, whatever style its own line gave
  // it.
  parent->menu_mode_ = QB_MENU_CASCADE;
  parent->flags_ = (parent->flags_ & ~uint32_t{QB_BUTTON_STYLE}) | QB_BSTYLE_MENU;
  if (check_items) parent->left_margin_ = static_cast<int16_t>(parent->left_margin_ + left_margin_ + kMarkRoom);
  return true;
}

// Reads the text line by line, with one MenuLevel for each depth still open. A deeper line opens a
// level under the last item; a shallower one first finishes the levels below it, so a submenu is
// complete before its parent's level goes on.
bool QBButton::buildItemMenu() {
  const char* text = text_.get();
  const uint32_t length = static_cast<uint32_t>(strlen(text));
  const bool check_items = menu_has_marks(text, length);
  uint32_t base = (flags_ & QB_FLAG_DISABLED) != 0 ? kDisabledItemFlags : kItemFlags;
  if (check_items) base = (base & ~uint32_t{0x4}) | 0x3;
  QBFontMetrics* font = getFont();
  const char* font_name = nullptr;
  uint16_t text_height = 0;
  uint16_t size = 0;
  uint16_t font_style = 0;
  getFontAttributes(font_name, text_height, size, font_style, font);
  // As long as the whole text, so the name of any single line fits, and the one buffer serves
  // every line.
  char* name = engine_alloc_array<char>(uint64_t{length} + 1);
  if (name == nullptr) return false;
  MenuLevel levels[kMaxLevel + 1];
  uint32_t current = 0;
  levels[0].parent = this;
  bool ok = true;
  const bool mac = QBlookandfeel == QB_LOOK_MACINTOSH;
  uint32_t start = 0;
  while (ok && start < length) {
    const char* feed = static_cast<const char*>(memchr(text + start, '\n', length - start));
    const uint32_t end = feed != nullptr ? static_cast<uint32_t>(feed - text) : length;
    QBMenuLine line;
    menu_parse_line(text + start, end - start, menu_mode_, line, name);
    // Steps over the line feed. After a last line without one, start is length + 1 and the loop
    // ends.
    start = end + 1;
    // One level deeper at most per line, and never past the last level.
    if (line.level > current && current < kMaxLevel && levels[current].items != nullptr) {
      MenuLevel& next = levels[current + 1];
      next = MenuLevel{};
      // The items form a ring, so the one before the first is the last added: the item this deeper
      // line belongs under.
      next.parent = static_cast<QBButton*>(levels[current].items->prev());
      ++current;
    }
    while (ok && line.level < current) {
      ok = finishLevel(levels[current], check_items);
      // Read before the step up: the width the parent item needs for its name widens the level
      // that contains it.
      const int32_t room = levels[current].parentWidth;
      --current;
      if (levels[current].width < room) levels[current].width = room;
    }
    if (!ok) break;
    auto* item = new QBButton;
    if (item == nullptr) {
      ok = false;
      break;
    }
    char* item_name = util_clone_text(QBString(name, line.nameLength));
    if (line.nameLength != 0 && item_name == nullptr) {
      delete item;
      ok = false;
      break;
    }
    item->name_.reset(item_name);
    MenuLevel& level = levels[current];
    if (line.separator) {
      item->flags_ = kSeparatorFlags;
      item->rect_.height = 2;
      // A separator also ends a radio group: the radio items after it get the next family number.
      ++level.family;
    } else {
      item->flags_ = base | (line.disabled ? uint32_t{QB_FLAG_DISABLED} : 0);
      item->rect_.height = static_cast<uint16_t>(text_height + 4);
      if (line.mark == QBMenuMark::radio_on || line.mark == QBMenuMark::radio_off) {
        item->flags_ = (item->flags_ & ~uint32_t{QB_BUTTON_STYLE}) | QB_BSTYLE_RADIO;
        item->family_ = level.family;
      }
      if (line.mark == QBMenuMark::checked || line.mark == QBMenuMark::radio_on) item->setCardHilite(0, 1);
      // The mnemonic is kept in 8 bits, and a larger value is stored as 0 rather than cut to a
      // wrong number.
      item->mnemonic_ = static_cast<uint8_t>(line.mnemonic > UINT8_MAX ? 0 : line.mnemonic);
      int32_t width = text_width(font, name, line.nameLength);
      if (line.accelerator != 0) {
        const unsigned char key = static_cast<unsigned char>(line.accelerator);
        // The key is stored in lower case while the label keeps the letter as written: 'S' (83) is
        // stored as 115 and shown as "Ctrl+S".
        item->accelerator_key_ = static_cast<uint16_t>(key >= 'A' && key <= 'Z' ? key + 32 : key);
        char label[16];
        const int n = snprintf(label, sizeof label, mac ? "Cmd+%c" : "Ctrl+%c", line.accelerator);
        item->accelerator_text_.reset(util_clone_text(QBString(label, static_cast<uint32_t>(n > 0 ? n : 0))));
        // The item is still appended below, so the clean-up after the loop finds it in the ring
        // and deletes it.
        if (item->accelerator_text_ == nullptr) ok = false;
        width += text_width(font, label, static_cast<uint32_t>(n > 0 ? n : 0)) + 8;
        // Registered under the top button, not the item, so freeMenu can drop every accelerator of
        // the menu with one call.
        QBstacks.addAccelerator(this, getStack(), item->accelerator_key_, QB_MOD_CONTROL);
      }
      if (width > level.width) level.width = width;
    }
    // Done once, at the first item of a cascade, when the parent's name is known and its level is
    // still open to be widened.
    if (current > 0 && level.items == nullptr) {
      // The parent needs room for its own name and the cascade arrow.
      const char* parent_name = level.parent->name_.get();
      level.parentWidth =
          parent_name != nullptr ? text_width(font, parent_name, static_cast<uint32_t>(strlen(parent_name))) + 16 : 16;
    }
    item->appendTo(level.items);
  }
  // The text is used up: the levels still open are finished from the deepest to the top, and
  // finishing level 0 sets menu_stack_.
  while (ok) {
    ok = finishLevel(levels[current], check_items);
    if (current == 0) break;
    const int32_t room = levels[current].parentWidth;
    --current;
    if (levels[current].width < room) levels[current].width = room;
  }
  engine_delete(name);
  if (!ok) {
    // These are the items not yet given to a stack. Cascades already finished hang on their parent
    // items.
    for (MenuLevel& level : levels) delete_ring(level.items);
    freeMenu(true);
    return false;
  }
  return menu_stack_ != nullptr;
}

// Lets the menu go, so that the next findMenu looks it up or builds it anew. An open menu is left
// alone.
void QBButton::freeMenu(bool force) {
  if (menu_stack_ == nullptr || (state_ & QB_BSTATE_MENU_OPEN) != 0) return;
  if (!owns_menu_) {
    // A named stack is not the button's to delete. Only the accelerators and the watch that tie
    // the two together go.
    menu_stack_->unregisterMenuAccelerators(getStack());
    delete menu_watch_;
    menu_watch_ = nullptr;
    menu_stack_ = nullptr;
    return;
  }
  // A cascade item's stack came from the top button's text, and the item has no text to build it
  // from again, so it is given up only when forced.
  if (text_ == nullptr && !force) return;
  QBstacks.deleteAccelerator(this, nullptr);
  // Dropping the accelerators took the button's own key along with the items' keys, so an open
  // button registers it again.
  if (accelerator_key_ != 0 && isOpen()) {
    QBstacks.addAccelerator(this, getStack(), accelerator_key_, accelerator_modifiers_);
  }
  QBStack* stack = menu_stack_;
  // The members are cleared before the delete, so whatever the deletion calls back finds a button
  // without a menu.
  menu_stack_ = nullptr;
  owns_menu_ = false;
  delete stack;
}

// Answers the deletion of a borrowed stack. A stack the button owns goes through freeMenu instead,
// which has cleared menu_stack_ by then.
void QBButton::menuStackDeleted(QBObject* stack) {
  if (menu_stack_ != stack || owns_menu_) return;
  // The watch stays: it is not deleted while the walk of the watchers stands on it.
  menu_stack_ = nullptr;
  if ((state_ & QB_BSTATE_MENU_OPEN) == 0) return;
  // The menu went while it was open: the grab and the depth it took are given back.
  if (QBscreen != nullptr) QBscreen->ungrabPointer();
  if (QBmenuowner == this) QBmenuowner = nullptr;
  state_ &= ~(uint32_t{QB_BSTATE_MENU_OPEN} | QB_BSTATE_PULLDOWN_CLICK | QB_BSTATE_ARMED);
  // closeMenu cannot do this part, as it returns early without a menu_stack_.
  if (QBmenudepth > 0) --QBmenudepth;
  reopenIcon();
  redraw(rect_, false);
}

void QBButton::setPopUp() {
  if (menu_mode_ == QB_MENU_POPUP) return;
  // The old menu goes first, because the mode decides in wantsListMenu what kind of menu the text
  // becomes.
  freeMenu(false);
  menu_mode_ = QB_MENU_POPUP;
}

// Opening and closing.

bool QBButton::openMenu(bool grab) {
  // Opening marks the button, counts the depth, takes the pointer, works out the place on the
  // screen and opens the stack's window there. False means that no menu came up.
  if (!isOpen()) return false;
  auto* own = dynamic_cast<QBStack*>(getStack());
  if (own == nullptr) return false;
  // A button that itself sits in a menu, and a cascade item, leave the focus where it is.
  if ((flags_ & QB_FLAG_TRAVERSAL_ON) != 0 && (state_ & QB_STATE_FOCUSED) == 0 && own->getMode() < QB_MODE_PULLDOWN &&
      menu_mode_ != QB_MENU_CASCADE) {
    own->setFocus(this);
  }
  if (!findMenu()) return false;
  state_ |= QB_BSTATE_MENU_OPEN | QB_BSTATE_ARMED;
  reopenIcon();
  ++QBmenudepth;
  // menuRelease compares this with QBmenudepth to see whether a deeper menu is open.
  menu_depth_ = QBmenudepth;
  QBStack* place = menu_mode_ == QB_MENU_POPUP && QBmousestack != nullptr ? QBmousestack : own;
  // An auto-arm cascade leaves the pointer with the menu above it. closeMenu tests the same
  // condition before it ungrabs, and the two must stay alike.
  if (grab && !(menu_mode_ == QB_MENU_CASCADE && (flags_ & QB_BUTTON_AUTO_ARM) != 0)) {
    if (QBscreen != nullptr && place->getWindow() != nullptr) QBscreen->grabPointer(place->getWindow());
    QBmenuowner = this;
  }
  const QBRectangle& at = own->getRect();
  // From stack to screen coordinates: a button at x 20 in a stack at 300 is anchored at 320.
  QBRectangle anchor{static_cast<int16_t>(rect_.x + at.x), static_cast<int16_t>(rect_.y + at.y), rect_.width,
                     rect_.height};
  uint8_t mode = menu_mode_ == QB_MENU_NONE ? uint8_t{QB_MENU_PULLDOWN} : menu_mode_;
  // A list opens below the button, as a combo box's does.
  const bool list = menu_list(*menu_stack_) != nullptr;
  if (list) mode = QB_MENU_COMBOBOX;
  if (mode == QB_MENU_OPTION) {
    // The menu belongs to the part right of the label: of a width of 200 with a label of 60, it
    // gets 140.
    anchor.x = static_cast<int16_t>(anchor.x + label_width_);
    anchor.width = static_cast<uint16_t>(anchor.width > label_width_ ? anchor.width - label_width_ : 0);
  }
  if (mode == QB_MENU_OPTION) {
    // The chosen item lies over the button; the opening keeps the menu on the
    // screen from there.
    const int32_t offset = menu_set_position(*menu_stack_, menu_history_, static_cast<int16_t>(rect_.height / 2));
    QBRectangle r = menu_stack_->getRect();
    r.x = anchor.x;
    // Puts the middle of the chosen item on the middle of the button: with the anchor at 400, a
    // height of 22 and an offset of 30, the menu starts at 400 + 11 - 30 = 381.
    r.y = static_cast<int16_t>(anchor.y + rect_.height / 2 - offset);
    menu_stack_->setRect(r);
  }
  // Opening the window can run handlers that delete the button or the menu, so both are checked
  // before any member is used again.
  QBObjectHandle self(this);
  QBObjectHandle menu(menu_stack_);
  menu_stack_->openWindow(anchor, mode);
  if (self.get() == nullptr) return false;
  if (menu.get() == nullptr || menu_stack_ == nullptr) return false;
  // Opened without a press, as from the keyboard, the menu starts with its first item focused;
  // under the mouse the pointer chooses.
  if ((state_ & QB_BSTATE_PRESSED) == 0) menu_focus_item(*menu_stack_, 1);
  // Where and when the menu opened lets menuRelease tell the end of the opening click from a
  // choice.
  QBmenuopenx = getMouseX();
  QBmenuopeny = getMouseY();
  QBmenuopentime = os_seconds();
  redraw(rect_, false);
  return true;
}

void QBButton::closeMenu(bool release, bool disarm) {
  if ((state_ & QB_STATE_MENU_OPEN) != 0) {
    QBControl::closeMenu(release, disarm);
    return;
  }
  if ((state_ & QB_BSTATE_MENU_OPEN) == 0 || menu_stack_ == nullptr) return;
  if (!(menu_mode_ == QB_MENU_CASCADE && (flags_ & QB_BUTTON_AUTO_ARM) != 0)) {
    if (QBscreen != nullptr) QBscreen->ungrabPointer();
    if (QBmenuowner == this) QBmenuowner = nullptr;
  }
  // Cleared before the submenus and the stack are closed, so a call that comes back here returns
  // at the test above and the depth is counted down once.
  state_ &= ~(uint32_t{QB_BSTATE_MENU_OPEN} | QB_BSTATE_PULLDOWN_CLICK);
  if (disarm) {
    state_ &= ~uint32_t{QB_BSTATE_ARMED};
    reopenIcon();
  }
  redraw(rect_, false);
  // An open submenu of the menu's items goes too.
  if (QBCard* card = menu_stack_->getCurrentCard()) {
    // The card's children form a ring as well, and each item with an open submenu closes it by the
    // same call, down through all levels.
    for (QBObjref* ref = card->getChildren(); ref != nullptr;) {
      auto* item = dynamic_cast<QBButton*>(ref->getControl());
      if (item != nullptr && (item->state_ & QB_BSTATE_MENU_OPEN) != 0) item->closeMenu(release, disarm);
      ref = qb_next(ref);
      if (ref == card->getChildren()) break;
    }
  }
  menu_stack_->close();
  if (QBmenudepth > 0) --QBmenudepth;
}

// Delivering the choice.

void QBButton::sendMenuPick(const QBString& text) {
  // Only a cascade item without menu name or text comes in here; other buttons send the message
  // themselves at the end.
  if (menu_name_ == nullptr && text_ == nullptr && menu_mode_ == QB_MENU_CASCADE) {
    // The pick climbs the cascade to the top menu button as a path.
    char* path = util_clone_text(text);
    if (path == nullptr && text.length != 0) return;
    QBButton* item = this;
    QBButton* top = nullptr;
    for (;;) {
      // One step up: the item's stack is owned by the button that opens it, as finishLevel set it.
      // Picking C under B under A gives "B|C" and then "A|B|C".
      QBObject* owner = item->getOwner();
      QBObject* stack = owner != nullptr ? owner->getStack() : nullptr;
      auto* holder = stack != nullptr ? dynamic_cast<QBButton*>(stack->getOwner()) : nullptr;
      if (holder == nullptr) break;
      const char* name = item->name_ != nullptr ? item->name_.get() : "";
      const size_t joined = strlen(name) + 1 + (path != nullptr ? strlen(path) : 0) + 1;
      char* longer = engine_alloc_array<char>(joined);
      if (longer == nullptr) {
        engine_delete(path);
        return;
      }
      snprintf(longer, joined, "%s|%s", name, path != nullptr ? path : "");
      engine_delete(path);
      path = longer;
      // Keeps the holder's own deliverChoice quiet, so the same pick is not announced at each
      // level.
      holder->state_ |= QB_BSTATE_PASSING_PICK;
      top = holder;
      // The climb ends at the first holder that is no cascade or has a text of its own: the button
      // the menu was built for.
      if (holder->menu_mode_ != QB_MENU_CASCADE || holder->text_ != nullptr) break;
      item = holder;
    }
    if (top != nullptr) {
      // The top item's own name opens the path: the path starts below the top button.
      char* message = util_clone_cstring("menuPick");
      if (message != nullptr) QBpending.postMessage(top, message, path != nullptr ? path : "", nullptr);
      engine_delete(path);
      return;
    }
    // No menu button was found above, so the pick is sent from this one like any other.
    engine_delete(path);
  }
  QBObjectHandle self(this);
  const QBMessageStatus status = sendMessageWithString(QBString("menuPick", 8), text);
  // When no handler took menuPick, or one passed it on, mouseUp follows, so a script that only
  // knows clicks still hears of the choice.
  if (self.get() != nullptr && (status == QBMessageStatus::kNotHandled || status == QBMessageStatus::kPassed)) {
    char digits[8];
    const int n = snprintf(digits, sizeof digits, "%u", unsigned{menu_mouse_button_});
    sendMessageWithString(QBString("mouseUp", 7), QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0)));
  }
}

// Takes over chosen and deletes it. Null means that nothing was picked and sends mouseRelease; a
// number of 0 leaves the remembered choice as it was.
void QBButton::deliverChoice(char* chosen, uint32_t number, uint16_t button, bool from_keys) {
  QBObjectHandle self(this);
  if (number != 0 && menu_stack_ != nullptr && owns_menu_) menu_history_ = number;
  char digits[8];
  const int n = snprintf(digits, sizeof digits, "%u", unsigned{button});
  const QBString which(digits, static_cast<uint32_t>(n > 0 ? n : 0));
  if ((state_ & QB_BSTATE_PASSING_PICK) == 0) {
    if (chosen != nullptr) {
      if (style() == QB_BSTYLE_MENU && (menu_mode_ == QB_MENU_OPTION || menu_mode_ == QB_MENU_COMBOBOX)) {
        // Option menus and combo boxes show the choice as their label, set before the message so
        // that a handler already reads the new one.
        replaceText(label_, QBString::fromCString(chosen));
        setFlag(label_ != nullptr, QB_BUTTON_HAS_LABEL);
        labelToField();
        if (from_keys) {
          const QBMessageStatus status = sendMessageWithString(QBString("menuPick", 8), QBString::fromCString(chosen));
          if (self.get() != nullptr && (status == QBMessageStatus::kNotHandled || status == QBMessageStatus::kPassed)) {
            sendMessageWithString(QBString("mouseUp", 7), which);
          }
        } else {
          sendMenuPick(QBString::fromCString(chosen));
        }
      } else {
        sendMenuPick(QBString::fromCString(chosen));
      }
    } else {
      sendMessageWithString(QBString("mouseRelease", 12), which);
    }
  }
  // Released before the test below, so the text is not lost when a handler has deleted the button.
  engine_delete(chosen);
  if (self.get() == nullptr) return;
  // The mark holds for one pick; left on, it would silence the next choice.
  state_ &= ~uint32_t{QB_BSTATE_PASSING_PICK};
  redraw(rect_, true);
  // A button closed by a handler lets its menu go.
  if (!isOpen()) freeMenu(true);
}

// The order matters: the choice is read from the open menu, the menu closes, and only then do
// handlers run.
void QBButton::chooseFromMenu(uint16_t button) {
  if (menu_stack_ == nullptr) return;
  // The choice is read while the menu's card still shows its items.
  char* chosen = nullptr;
  uint32_t number = 0;
  // A list keeps its hilite while the pointer is away: a release there is no choice.
  auto* own = dynamic_cast<QBStack*>(getStack());
  const QBRectangle& at = own != nullptr ? own->getRect() : rect_;
  // The mouse position is relative to the button's stack, so the stack's corner is added to
  // compare it with the menu's place on the screen.
  const bool over_menu = util_point_in_rect(menu_stack_->getRect(), static_cast<int16_t>(at.x + getMouseX()),
                                            static_cast<int16_t>(at.y + getMouseY()));
  if (over_menu || menu_list(*menu_stack_) == nullptr) menu_choice(*menu_stack_, button, chosen, number);
  closeMenu(true, true);
  deliverChoice(chosen, number, button, false);
}

// The mouse and keys with the menu open.

void QBButton::menuMove(int16_t x, int16_t y) {
  setMousePosition(x, y);
  if (menu_stack_ == nullptr) return;
  auto* own = dynamic_cast<QBStack*>(getStack());
  if (own == nullptr) return;
  const QBRectangle& from = own->getRect();
  const QBRectangle& to = menu_stack_->getRect();
  // Goes through the screen into the menu's own coordinates: x 50 in a stack at 300 is 30 in a
  // menu at 320.
  menu_track(*menu_stack_, static_cast<int16_t>(x + from.x - to.x), static_cast<int16_t>(y + from.y - to.y));
}

// Decides what a release means while the menu is open: the end of a press on the scrollbar, the
// end of the click that opened the menu, which leaves it open, or a choice.
bool QBButton::menuRelease(uint16_t button) {
  state_ &= ~uint32_t{QB_BSTATE_PRESSED};
  if ((state_ & QB_BSTATE_PART_PRESS) != 0) {
    state_ &= ~uint32_t{QB_BSTATE_PART_PRESS};
    if (menu_stack_ != nullptr) menu_stack_->mouseUp(button);
    return true;
  }
  // A submenu is open below this menu, and the release is left to it.
  if (QBmenudepth > menu_depth_) return true;
  const bool inside = util_point_in_rect(rect_, getMouseX(), getMouseY());
  switch (menu_mode_) {
    case QB_MENU_OPTION:
    case QB_MENU_COMBOBOX:
      // A release within a quarter of a second belongs to the opening click, so the list stays up
      // for a second click.
      if (os_seconds() - QBmenuopentime < 0.25) return true;
      break;
    case QB_MENU_PULLDOWN:
    case QB_MENU_NONE:
      if (inside) {
        // The first release on the button itself leaves a pulldown open and moves to its first
        // item; the second closes it and counts as a plain click, with mouseUp and no pick.
        if ((state_ & QB_BSTATE_PULLDOWN_CLICK) == 0) {
          state_ |= QB_BSTATE_PULLDOWN_CLICK;
          menu_focus_item(*menu_stack_, 1);
          return true;
        }
        closeMenu(true, true);
        state_ |= QB_BSTATE_VISITED;
        char digits[8];
        const int n = snprintf(digits, sizeof digits, "%u", unsigned{button});
        sendMessageWithString(QBString("mouseUp", 7), QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0)));
        return true;
      }
      break;
    case QB_MENU_POPUP: {
      const int32_t dx = int32_t{getMouseX()} - QBmenuopenx;
      const int32_t dy = int32_t{getMouseY()} - QBmenuopeny;
      // A pointer that moved less than QBdoubledelta both ways is still on the opening click. With
      // a delta of 4, a move of 3 keeps the popup open and a move of 4 lets the release choose.
      if (dx < QBdoubledelta && dx > -int32_t{QBdoubledelta} && dy < QBdoubledelta && dy > -int32_t{QBdoubledelta}) {
        return true;
      }
      break;
    }
    default:
      break;
  }
  chooseFromMenu(button);
  return true;
}

bool QBButton::menuKey(const char* text, uint32_t key) {
  if (menu_stack_ == nullptr) return false;
  switch (key) {
    case kKeySpace:
    case kKeyReturn:
    case kKeyEnter: {
      char* chosen = nullptr;
      uint32_t number = 0;
      // As in chooseFromMenu, the choice is read before closing and delivered after.
      menu_key_choice(*menu_stack_, text, key, chosen, number);
      closeMenu(false, true);
      deliverChoice(chosen, number, menu_mouse_button_, true);
      return true;
    }
    case kKeyEscape:
      closeMenu(true, true);
      return true;
    case kKeyUp:
    case kKeyDown:
      // A list moves its hilite itself.
      if (QBField* list = menu_list(*menu_stack_)) {
        list->stepListLine(key == kKeyDown);
      } else {
        menu_step_focus(*menu_stack_, key == kKeyDown);
      }
      return true;
    case kKeyLeft:
    case kKeyRight:
      // Left steps back out of a cascade, which stays armed as the current item of the menu above.
      // In any other case the arrows are not taken.
      return menu_mode_ == QB_MENU_CASCADE && key == kKeyLeft ? (closeMenu(true, false), true) : false;
    default:
      break;
  }
  // A letter picks the item whose mnemonic it is.
  if (text == nullptr || text[0] == '\0') return true;
  QBButton* item = menu_find_mnemonic(*menu_stack_, static_cast<unsigned char>(text[0]));
  if (item == nullptr) return true;
  QBObjectHandle self(this);
  closeMenu(true, true);
  if (self.get() == nullptr) return true;
  // The items of a named stack have scripts of their own, so the item is clicked. Items built from
  // the text stand only for lines, and the button gets menuPick with the name.
  if (!owns_menu_) {
    item->activate(false, key);
    return true;
  }
  menu_history_ = menu_item_number(*menu_stack_, item);
  const char* name = item->getName();
  const QBMessageStatus status = sendMessageWithString(QBString("menuPick", 8), QBString::fromCString(name != nullptr ? name : ""));
  if (self.get() != nullptr && (status == QBMessageStatus::kNotHandled || status == QBMessageStatus::kPassed)) {
    char digits[8];
    const int n = snprintf(digits, sizeof digits, "%u", unsigned{menu_mouse_button_});
    sendMessageWithString(QBString("mouseUp", 7), QBString(digits, static_cast<uint32_t>(n > 0 ? n : 0)));
  }
  return true;
}

// Tabbed buttons.

bool QBButton::pressTab(int16_t x) {
  // Walks the tabs from left to right, adding up their widths until one reaches past x. True means
  // that the tab was changed.
  if (text_ == nullptr) return false;
  QBFontMetrics* font = getFont();
  const bool mac = QBlookandfeel == QB_LOOK_MACINTOSH;
  const int32_t row = tabRowHeight();
  int32_t right = rect_.x + 2;
  uint32_t number = 0;
  const char* line = text_.get();
  while (line[0] != '\0') {
    ++number;
    const char* feed = strchr(line, '\n');
    const uint32_t length = feed != nullptr ? static_cast<uint32_t>(feed - line) : static_cast<uint32_t>(strlen(line));
    const bool disabled = line[0] == '(';
    // A leading "(" marks a disabled tab and is not drawn, so it is left out of the width.
    const uint32_t shown = disabled ? length - 1 : length;
    const int32_t width = text_width(font, disabled ? line + 1 : line, shown);
    // The Macintosh look adds two row heights to a tab, the others 16: a text of 40 with rows of
    // 20 takes 82 or 56. In the second case, with the button at x 10, the first tab ends at 68, so
    // x 67 hits it and x 68 the next.
    right += mac ? width + 2 + 2 * row : width + 16;
    if (right > x) {
      // The tab already in front and a disabled one change nothing and send nothing.
      if (number == menu_history_ || disabled) return false;
      uint32_t old_start = 0;
      uint32_t old_end = 0;
      // Finds the old tab's line, so it has to come before menu_history_ moves to the new one.
      getMenuLine(old_start, old_end);
      // The handler may change the text: the two lines are sent as copies.
      const QBOwnedText lines(util_clone_cstring(text_.get()));
      if (lines == nullptr) return false;
      menu_history_ = number;
      // An offset holds in the copy as well as in the text, while a pointer into text_ might not
      // outlive the handler.
      const uint32_t start = static_cast<uint32_t>(line - text_.get());
      QBObjectHandle self(this);
      {
        // The lock count is raised while the handler runs, so its changes and the new tab show
        // together in the redraw below. The handler gets the new tab's name first and the old
        // one's second.
        QBSavedGlobal<uint16_t> locked(QBlockscreen, static_cast<uint16_t>(QBlockscreen + 1));
        sendMessageWithTwoStrings(QBString("menuPick", 8), QBString(lines.get() + start, length),
                                  QBString(lines.get() + old_start, old_end - old_start));
      }
      if (self.get() != nullptr) redraw(rect_, true);
      QBstacks.redrawAll(false);
      return true;
    }
    // The press lies right of the last tab.
    if (feed == nullptr) break;
    line = feed + 1;
  }
  return false;
}
