// The button properties, the key-symbol names of acceleratorKey and the menu-text
// values (menuHistory, the selected line); everything else is the control's.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "controls/button/button.h"
#include "controls/button/globals.h"
#include "controls/button/icon_services.h"
#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/errorcodes.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/display/display.h"
#include "core/display/font.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/propertyids.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "objects/base/object_properties.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

// Added to the width of a check box or radio button that shows no icon, and the least height
// formattedHeight answers for one.
constexpr uint32_t kMarkRoom = 13;  // a check or radio mark, beside the left margin
// Extra width of an option menu, 18 in all, added by formattedWidth on top of the label and its
// margins.
constexpr uint32_t kOptionRoom = 12 + 6;
// The bits the style setter clears: the style, showBorder, opaque, shadow, textAlign.
constexpr uint32_t kStyleBits = 0x6E7;

// The key-symbol names in table order (a read gives the first name of a code).
struct KeyName {
  // Matched without regard to case when a script sets acceleratorKey, and handed back as written
  // here on a read.
  const char* name;
  // Wider than the 16 bits kept in accelerator_key_: the help row needs all of 0x1004FF6A here,
  // but is stored as 0xFF6A.
  uint32_t key;
};
// Several codes have two names. Either is accepted on a write, but the row order decides the
// answer: 0xFFC8 reads back as f11, not l1, while 0xFFDE reads back as r13, because that row
// stands before f33. Reordering rows changes what scripts read.
constexpr KeyName kKeyNames[] = {
    {"f1", 0xFFBE},  {"f2", 0xFFBF},  {"f3", 0xFFC0},  {"f4", 0xFFC1},  {"f5", 0xFFC2},  {"f6", 0xFFC3},
    {"f7", 0xFFC4},  {"f8", 0xFFC5},  {"f9", 0xFFC6},  {"f10", 0xFFC7}, {"f11", 0xFFC8}, {"l1", 0xFFC8},
    {"f12", 0xFFC9}, {"l2", 0xFFC9},  {"f13", 0xFFCA}, {"l3", 0xFFCA},  {"f14", 0xFFCB}, {"l4", 0xFFCB},
    {"f15", 0xFFCC}, {"l5", 0xFFCC},  {"f16", 0xFFCD}, {"l6", 0xFFCD},  {"f17", 0xFFCE}, {"l7", 0xFFCE},
    {"f18", 0xFFCF}, {"l8", 0xFFCF},  {"f19", 0xFFD0}, {"l9", 0xFFD0},  {"f20", 0xFFD1}, {"l10", 0xFFD1},
    {"f21", 0xFFD2}, {"r1", 0xFFD2},  {"f22", 0xFFD3}, {"r2", 0xFFD3},  {"f23", 0xFFD4}, {"r3", 0xFFD4},
    {"f24", 0xFFD5}, {"r4", 0xFFD5},  {"f25", 0xFFD6}, {"r5", 0xFFD6},  {"f26", 0xFFD7}, {"r6", 0xFFD7},
    {"f27", 0xFFD8}, {"r7", 0xFFD8},  {"f28", 0xFFD9}, {"r8", 0xFFD9},  {"f29", 0xFFDA}, {"r9", 0xFFDA},
    {"f30", 0xFFDB}, {"r10", 0xFFDB}, {"f31", 0xFFDC}, {"r11", 0xFFDC}, {"f32", 0xFFDD}, {"r12", 0xFFDD},
    {"r13", 0xFFDE}, {"f33", 0xFFDE}, {"f34", 0xFFDF}, {"r14", 0xFFDF}, {"f35", 0xFFE0}, {"r15", 0xFFE0},
    {"backspace", 0xFF08}, {"tab", 0xFF09}, {"linefeed", 0xFF0A}, {"clear", 0xFF0B}, {"return", 0xFF0D},
    {"pause", 0xFF13}, {"scroll_lock", 0xFF14}, {"sys_req", 0xFF15}, {"escape", 0xFF1B}, {"delete", 0xFFFF},
    {"home", 0xFF50}, {"left", 0xFF51}, {"up", 0xFF52}, {"right", 0xFF53}, {"down", 0xFF54}, {"end", 0xFF57},
    {"page_up", 0xFF55}, {"page_down", 0xFF56}, {"begin", 0xFF58}, {"select", 0xFF60}, {"print", 0xFF61},
    {"execute", 0xFF62}, {"insert", 0xFF63}, {"undo", 0xFF65}, {"redo", 0xFF66}, {"menu", 0xFF67},
    {"find", 0xFF68}, {"cancel", 0xFF69}, {"break", 0xFF6B}, {"mode_switch", 0xFF7E}, {"script_switch", 0xFF7E},
    {"num_lock", 0xFF7F}, {"help", 0x1004FF6A}, {"kp_space", 0xFF80}, {"kp_tab", 0xFF89}, {"kp_enter", 0xFF8D},
    {"kp_f1", 0xFF91}, {"kp_f2", 0xFF92}, {"kp_f3", 0xFF93}, {"kp_f4", 0xFF94}, {"kp_begin", 0xFF9D},
    {"kp_home", 0xFF95}, {"kp_left", 0xFF96}, {"kp_up", 0xFF97}, {"kp_right", 0xFF98}, {"kp_down", 0xFF99},
    {"kp_end", 0xFF9C}, {"kp_insert", 0xFF9E}, {"kp_delete", 0xFF9F}, {"kp_page_up", 0xFF9A},
    {"kp_page_down", 0xFF9B}, {"kp_equal", 0xFFBD}, {"kp_multiply", 0xFFAA}, {"kp_add", 0xFFAB},
    {"kp_separator", 0xFFAC}, {"kp_subtract", 0xFFAD}, {"kp_decimal", 0xFFAE}, {"kp_divide", 0xFFAF},
    {"kp_0", 0xFFB0}, {"kp_1", 0xFFB1}, {"kp_2", 0xFFB2}, {"kp_3", 0xFFB3}, {"kp_4", 0xFFB4},
    {"kp_5", 0xFFB5}, {"kp_6", 0xFFB6}, {"kp_7", 0xFFB7}, {"kp_8", 0xFFB8}, {"kp_9", 0xFFB9},
};
static_assert(sizeof kKeyNames / sizeof kKeyNames[0] == 128, "the key-name table has 128 rows");

// Flags a boolean property sets in the flags word.
struct FlagProperty {
  uint16_t property;
  uint32_t flag;
};
// getProperty and setProperty both look here before their switches, so a property listed in this
// table never reaches a case label of its own.
constexpr FlagProperty kFlagProperties[] = {
    {QB_P_AUTO_ARM, QB_BUTTON_AUTO_ARM},         {QB_P_AUTO_HILITE, QB_BUTTON_AUTO_HILITE},
    {QB_P_ARM_BORDER, QB_BUTTON_ARM_BORDER},     {QB_P_ARM_FILL, QB_BUTTON_ARM_FILL},
    {QB_P_HILITE_BORDER, QB_BUTTON_HILITE_BORDER}, {QB_P_HILITE_FILL, QB_BUTTON_HILITE_FILL},
    {QB_P_SHARED_HILITE, QB_BUTTON_SHARED_HILITE}, {QB_P_SHOW_HILITE, QB_BUTTON_SHOW_HILITE},
    {QB_P_SHOW_ICON, QB_BUTTON_SHOW_ICON},       {QB_P_SHOW_NAME, QB_BUTTON_SHOW_NAME},
};

// Gives a pointer into the static table, or null for a property that is not a plain flag; callers
// use the null to fall through to their switch.
const FlagProperty* flag_property(uint16_t property) {
  for (const FlagProperty& row : kFlagProperties) {
    if (row.property == property) return &row;
  }
  return nullptr;
}

// A null pointer becomes the empty string, so an unset text can be compared like any other.
QBString text_of(const char* text) { return text != nullptr ? QBString::fromCString(text) : QBString(); }

// An unset (null) text equals an empty one, so setting empty over unset counts as no change. The
// length test also keeps memcmp away from a null pointer.
bool same_text(const char* held, const QBString& text) {
  const uint32_t length = held != nullptr ? static_cast<uint32_t>(strlen(held)) : 0;
  return length == text.length && (length == 0 || memcmp(held, text.sptr, length) == 0);
}

// Blanks around an item are not part of it.
QBString trimmed(QBString item) {
  // Only the pointer and length of the local copy move; the characters stay untouched. An item
  // made up of blanks alone ends with length 0.
  while (item.length > 0 && (item.sptr[0] == ' ' || item.sptr[0] == '\t')) {
    ++item.sptr;
    --item.length;
  }
  while (item.length > 0 && (item.sptr[item.length - 1] == ' ' || item.sptr[item.length - 1] == '\t')) --item.length;
  return item;
}

}  // namespace

// Zero means that no row matched. No row has the code 0, so the caller can tell the two apart.
uint32_t QBButton::keysymOfName(const QBString& name) {
  for (const KeyName& row : kKeyNames) {
    if (util_equal_nocase(name, QBString::fromCString(row.name))) return row.key;
  }
  return 0;
}

// The first matching row wins, by its full code or its low 16 bits: 0xFF6A finds the help row,
// whose full code is 0x1004FF6A. Null means the code has no name.
const char* QBButton::nameOfKeysym(uint32_t key) {
  for (const KeyName& row : kKeyNames) {
    // The stored code keeps 16 bits: the vendor Help key reads back by its low part.
    if (row.key == key || (row.key & 0xFFFF) == key) return row.name;
  }
  return nullptr;
}

// Empty text is held as null, never as an empty string, and the callers derive their HAS_TEXT and
// HAS_LABEL flags from that. The copy is made before the slot is reset, so when cloning fails the
// old value survives and false is returned.
bool QBButton::replaceText(QBOwnedText& slot, const QBString& text) {
  char* copy = nullptr;
  if (text.length != 0) {
    copy = util_clone_text(text);
    if (copy == nullptr) return false;
  }
  slot.reset(copy);
  return true;
}

// Menu lines.

uint32_t QBButton::menuLineCount() const {
  const char* p = text_.get();
  // Unset and empty text both have no lines, which setMenuHistory treats as a case of its own.
  if (p == nullptr || p[0] == '\0') return 0;
  uint32_t count = 1;
  // A feed at the very end opens no further line, but an empty line in the middle counts: "a\nb\n"
  // has 2 lines and "a\n\nb" has 3.
  while ((p = strchr(p, '\n')) != nullptr) {
    ++p;
    if (*p != '\0') ++count;
  }
  return count;
}

// Gives the byte offsets of the line numbered menu_history_ (from 1), with end just past its last
// character and the feed left out. For "Red\nGreen\nBlue" and history 2 the answer is 4 and 9.
// Unset text or a line beyond the last gives 0 and 0, so callers read start == end as nothing to
// show.
void QBButton::getMenuLine(uint32_t& start, uint32_t& end) const {
  start = end = 0;
  const char* text = text_.get();
  if (text == nullptr) return;
  const char* line = text;
  for (uint32_t n = 1; n < menu_history_; ++n) {
    const char* feed = strchr(line, '\n');
    // A final feed ends the text here just as in menuLineCount, so the two agree on which line is
    // the last.
    if (feed == nullptr || feed[1] == '\0') return;
    line = feed + 1;
  }
  const char* feed = strchr(line, '\n');
  start = static_cast<uint32_t>(line - text);
  end = feed != nullptr ? static_cast<uint32_t>(feed - text) : static_cast<uint32_t>(strlen(text));
}

// Copies the selected line into the label, for option and combobox menus only; in other modes the
// label is left alone. Returns whether the label's text came out different, which setTextProperty
// uses to decide on a redraw.
bool QBButton::updateMenuLabel() {
  if (style() != QB_BSTYLE_MENU || (menu_mode_ != QB_MENU_OPTION && menu_mode_ != QB_MENU_COMBOBOX)) return false;
  // Releasing the label leaves label_ null, so it stays unset if no line is found below. The old
  // text lives on in this local for the comparison and is freed on return.
  const QBOwnedText old(label_.release());
  if (text_ != nullptr) {
    uint32_t start = 0;
    uint32_t end = 0;
    getMenuLine(start, end);
    if (end == start) menu_history_ = 1;
    if (end > start) label_.reset(util_clone_text(QBString(text_.get() + start, end - start)));
  }
  setFlag(label_ != nullptr, QB_BUTTON_HAS_LABEL);
  // Compared by content, because a new copy of the same line has a different address.
  const bool changed = !same_text(old.get(), text_of(label_.get()));
  labelToField();
  // The mnemonic is registered again only for a label that differs, so picking the same line
  // leaves the registration as it was.
  if (changed) {
    unregisterMnemonic();
    registerMnemonic();
  }
  return changed;
}

// Clamps n to the existing lines, tells the script with menuPick if the line changed, then brings
// label and screen into step. With three lines, 7 becomes 3 and 0 becomes 1; with no lines the
// history is 1.
void QBButton::setMenuHistory(uint32_t n) {
  const uint32_t lines = menuLineCount();
  if (n < 1) n = 1;
  if (lines == 0) {
    n = 1;
  } else if (n > lines) {
    n = lines;
  }
  // The old line's offsets must be taken before menu_history_ changes, since getMenuLine reads
  // that field.
  const uint32_t old = menu_history_;
  uint32_t old_start = 0;
  uint32_t old_end = 0;
  getMenuLine(old_start, old_end);
  menu_history_ = n;
  // While the button is pressed the new line is taken over without a menuPick message.
  if (n != old && (state_ & QB_BSTATE_PRESSED) == 0) {
    uint32_t start = 0;
    uint32_t end = 0;
    getMenuLine(start, end);
    // The handler may change the text: the two lines are sent as copies.
    const QBOwnedText lines_copy(text_ != nullptr ? util_clone_cstring(text_.get()) : nullptr);
    // With no text both offsets pairs are 0 and the message carries two empty strings. If text
    // exists but its copy failed, no message goes out, as the offsets would index nothing.
    if (text_ == nullptr || lines_copy != nullptr) {
      const char* base = lines_copy != nullptr ? lines_copy.get() : "";
      sendMessageWithTwoStrings(QBString("menuPick", 8), QBString(base + start, end - start),
                                QBString(base + old_start, old_end - old_start));
    }
  }
  // The menuPick handler may have shortened the text, so the history is clamped again. The test
  // for zero lines keeps it from dropping to 0, as lines count from 1.
  if (menu_history_ > menuLineCount() && menuLineCount() != 0) menu_history_ = menuLineCount();
  updateMenuLabel();
  // Compared with the value from before the message, so the redraw follows the final line,
  // including any change the handler made.
  if (menu_history_ != old && isOpen()) redraw(rect_, true);
}

bool QBButton::getSelectedText(QBExecPoint& ep) {
  // A combo box answers its label rather than a line of the text, and the label is first refreshed
  // from the field.
  if (isCombo()) {
    labelFromField();
    return qb_answer_text(ep, shownLabel()) == QBEvalStatus::kOk;
  }
  uint32_t start = 0;
  uint32_t end = 0;
  getMenuLine(start, end);
  // With unset text both offsets are 0, so the empty literal is copied with length 0 and no null
  // pointer is offset.
  return ep.copyString(text_ != nullptr ? text_.get() + start : "", end - start);
}

uint16_t QBButton::buttonNumber() {
  QBCard* card = currentCard();
  if (card == nullptr) return 0;
  // A button owned by a group is counted with the background type, one owned by anything else with
  // the card type. Without a current card the number is 0.
  const bool background = owner_ != nullptr && owner_->getType() == QB_TYPE_GROUP;
  uint16_t count = 0;
  card->countChildren(QB_TYPE_BUTTON, background ? QB_TYPE_BACKGROUND : uint16_t{QB_TYPE_CARD}, this, count, false);
  return count;
}

bool QBButton::getSelectedLine(QBExecPoint& ep) {
  char buffer[64];
  // The longest result, with a ten-digit line and a five-digit button number, takes 31 characters
  // and fits the buffer.
  const int n = snprintf(buffer, sizeof buffer, "line %u of button %u", menu_history_, unsigned{buttonNumber()});
  return ep.copyString(buffer, static_cast<uint32_t>(n > 0 ? n : 0));
}

bool QBButton::getSelectedChunk(QBExecPoint& ep) {
  uint32_t start = 0;
  uint32_t end = 0;
  getMenuLine(start, end);
  char buffer[80];
  // Offsets from 0 with an open end become character positions from 1 with both ends included:
  // only start needs the added 1, so offsets 4 and 9 give "char 5 to 9". When no line is found the
  // answer is "char 1 to 0".
  const int n = snprintf(buffer, sizeof buffer, "char %u to %u of button %u", start + 1, end, unsigned{buttonNumber()});
  return ep.copyString(buffer, static_cast<uint32_t>(n > 0 ? n : 0));
}

// Sizes.

bool QBButton::formattedWidth(QBExecPoint& ep) {
  QBFontMetrics* font = getFont();
  const char* text = shownLabel();
  uint32_t width = 0;
  // An empty label adds nothing, not even its margins; the icon, mark or menu room below can still
  // make up a width.
  if (text != nullptr && text[0] != '\0') {
    uint32_t widest = 0;
    // Each line of the label is measured; the widest counts.
    const char* line = text;
    for (;;) {
      const char* feed = strchr(line, '\n');
      const uint32_t length = feed != nullptr ? static_cast<uint32_t>(feed - line) : static_cast<uint32_t>(strlen(line));
      // Without a screen or a font the line measures 0, so the answer falls back to the margins
      // and the additions below.
      const uint32_t w = QBscreen != nullptr && font != nullptr ? QBscreen->textWidth(font, line, length) : 0;
      if (w > widest) widest = w;
      if (feed == nullptr) break;
      line = feed + 1;
    }
    width = widest + static_cast<uint32_t>(left_margin_ + right_margin_);
  }
  // The icon is reopened first, so the size asked for is that of the image now due. Its width
  // competes with the label's and the larger one counts; the two are not added.
  if ((flags_ & QB_BUTTON_SHOW_ICON) != 0 && icons_ != nullptr) {
    reopenIcon();
    if (icons_->shown != nullptr && QBiconservices != nullptr) {
      uint16_t w = 0;
      uint16_t h = 0;
      QBiconservices->shownSize(icons_->shown, w, h);
      if (w > width) width = w;
    }
  } else if (isCheckOrRadio()) {
    // The mark sits beside the text, so its room is added, with the left margin counted once more.
    // A widest line of 50 with margins of 4 and 4 gives 58, then 4 + 13 more makes 75.
    width += static_cast<uint32_t>(left_margin_) + kMarkRoom;
  }
  if (style() == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_OPTION) width += kOptionRoom;
  // A cascade item gets extra room as wide as the button is high, so its answer changes with the
  // current height.
  if (style() == QB_BSTYLE_MENU && menu_mode_ == QB_MENU_CASCADE) width += rect_.height;
  ep.setInt(static_cast<int32_t>(width));
  return true;
}

bool QBButton::formattedHeight(QBExecPoint& ep) {
  QBFontMetrics* font = getFont();
  // Starts from one line of the font plus the vertical margins; a missing font counts as 0. An
  // ascent of 11, a descent of 3 and margins of 4 and 4 give 22, which an icon 32 high raises to
  // 32.
  uint32_t height = (font != nullptr ? font->ascent + font->descent : 0) +
                    static_cast<uint32_t>(top_margin_ + bottom_margin_);
  if ((flags_ & QB_BUTTON_SHOW_ICON) != 0 && icons_ != nullptr) {
    reopenIcon();
    if (icons_->shown != nullptr && QBiconservices != nullptr) {
      uint16_t w = 0;
      uint16_t h = 0;
      QBiconservices->shownSize(icons_->shown, w, h);
      if (h > height) height = h;
    }
  } else if (isCheckOrRadio() && height < kMarkRoom) {
    // The mark stands beside the text, so it only sets a lower bound here and is not added to the
    // height.
    height = kMarkRoom;
  }
  ep.setInt(static_cast<int32_t>(height));
  return true;
}

// Getting.

QBEvalStatus QBButton::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                   bool effective) {
  // Plain flags are answered from the table; the switch takes the values that need a word, a
  // number or some work, and what it doesn't know goes on to QBControl.
  if (const FlagProperty* row = flag_property(property)) {
    return qb_answer_boolean(ep, (flags_ & row->flag) != 0);
  }
  switch (property) {
    case QB_P_STYLE: {
      const char* word = "standard";
      switch (style()) {
        case QB_BSTYLE_ROUNDRECT: word = "roundrect"; break;
        case QB_BSTYLE_CHECKBOX: word = "checkbox"; break;
        case QB_BSTYLE_RADIO: word = "radiobutton"; break;
        case QB_BSTYLE_MENU: {
          const QBObject* stack = getStack();
          // The same style has two names: stacks with getHcAddressing on read it as popup, others
          // as menu. setStyle accepts both.
          word = stack != nullptr && stack->getHcAddressing() ? "popup" : "menu";
          break;
        }
        case QB_BSTYLE_OVAL: word = "oval"; break;
        case QB_BSTYLE_RECTANGLE: word = "rectangle"; break;
        default:
          // These four have no style code of their own here and are told apart by their flags. The
          // first test that fits wins, so an opaque button with both a shadow and a border answers
          // shadow.
          word = (flags_ & QB_FLAG_OPAQUE) == 0        ? "transparent"
                 : (flags_ & QB_FLAG_SHADOW) != 0      ? "shadow"
                 : (flags_ & QB_FLAG_SHOW_BORDER) != 0 ? "standard"
                                                       : "opaque";
          break;
      }
      return qb_answer_text(ep, word);
    }
    case QB_P_ARMED: return qb_answer_boolean(ep, (state_ & QB_BSTATE_ARMED) != 0);
    case QB_P_VISITED:
      return qb_answer_boolean(ep, (state_ & QB_BSTATE_VISITED) != 0);
    case QB_P_DEFAULT:
      return qb_answer_boolean(ep, (flags_ & QB_BUTTON_DEFAULT) != 0);
    case QB_P_HILITE: {
      // The value is asked for the given part and has three states: 2 is mixed, 1 is true and
      // anything else false.
      const uint8_t value = getHilite(part);
      if (value == 2) return qb_answer_text(ep, "mixed");
      return qb_answer_boolean(ep, value == 1);
    }
    case QB_P_MENU_MOUSE_BUTTON: ep.setInt(menu_mouse_button_); return QBEvalStatus::kOk;
    case QB_P_MENU_HISTORY: ep.setInt(static_cast<int32_t>(menu_history_)); return QBEvalStatus::kOk;
    case QB_P_MENU_LINES: ep.setInt(menu_lines_); return QBEvalStatus::kOk;
    case QB_P_MENU_MODE: {
      const char* word = "";
      switch (menu_mode_) {
        case QB_MENU_TABBED: word = "tabbed"; break;
        case QB_MENU_PULLDOWN: word = "pulldown"; break;
        case QB_MENU_POPUP: word = "popup"; break;
        case QB_MENU_OPTION: word = "option"; break;
        case QB_MENU_CASCADE: word = "cascade"; break;
        case QB_MENU_COMBOBOX: word = "combobox"; break;
        default: break;
      }
      return qb_answer_text(ep, word);
    }
    case QB_P_MENU_NAME: return qb_answer_text(ep, menu_name_.get());
    case QB_P_ACCELERATOR_TEXT: return qb_answer_text(ep, accelerator_text_.get());
    case QB_P_ACCELERATOR_KEY: {
      if (accelerator_key_ == 0) return qb_answer_text(ep, "");
      // Codes below 256 are single characters and are answered as such; larger ones are key
      // symbols and are answered by name.
      if (accelerator_key_ < 256) {
        const char c = static_cast<char>(accelerator_key_);
        return qb_answer_text(ep, &c, 1);
      }
      return qb_answer_text(ep, nameOfKeysym(accelerator_key_));
    }
    case QB_P_ACCELERATOR_MODIFIERS: {
      static constexpr const char* kWords[3] = {"shift", "control", "alt"};
      // The longest list, "shift,control,alt", has 17 characters, so the buffer holds it with its
      // terminator.
      char buffer[24] = "";
      size_t length = 0;
      for (unsigned bit = 0; bit < 3; ++bit) {
        // Bits 0, 1 and 2 stand for the words in array order, matching the 1, 2 and 4 set by
        // setAcceleratorModifiersText. A value of 5 gives "shift,alt".
        if ((accelerator_modifiers_ & (1u << bit)) == 0) continue;
        const int n = snprintf(buffer + length, sizeof buffer - length, "%s%s", length != 0 ? "," : "", kWords[bit]);
        if (n > 0) length += static_cast<size_t>(n);
      }
      return qb_answer_text(ep, buffer, static_cast<uint32_t>(length));
    }
    case QB_P_MNEMONIC: ep.setInt(mnemonic_); return QBEvalStatus::kOk;
    case QB_P_LABEL:
      labelFromField();
      // An unset label is answered with the button's name if the effective value is asked for or a
      // combo field exists; otherwise the read shows that it is unset.
      return qb_answer_text(ep, (effective || combo_field_ != nullptr) && label_ == nullptr ? name_.get()
                                                                                             : label_.get());
    case QB_P_LABEL_WIDTH: ep.setInt(label_width_); return QBEvalStatus::kOk;
    case QB_P_FAMILY: ep.setInt(family_); return QBEvalStatus::kOk;
    case QB_P_FORMATTED_WIDTH: return formattedWidth(ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_FORMATTED_HEIGHT: return formattedHeight(ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_TEXT: return qb_answer_text(ep, text_.get());
    default:
      // The icon properties form one unbroken range, and the distance from the first is the slot
      // number. The property ids and QBIconSlot must therefore keep the same order.
      if (property >= QB_P_ARMED_ICON && property <= QB_P_VISITED_ICON) {
        ep.setNumberFormatted(getIconId(static_cast<QBIconSlot>(property - QB_P_ARMED_ICON)), 0, 0, 0);
        return QBEvalStatus::kOk;
      }
      return QBControl::getProperty(part, property, ep, index, effective);
  }
}

// Setting.

void QBButton::setStyle(const QBString& word) {
  // The combo field goes first, whatever the new style is; only the menu branch below creates it
  // again, if the mode still calls for it.
  deleteComboField();
  // Old style bits must go before a preset is added with OR, or bits of the previous style would
  // mix into the new one.
  flags_ &= ~kStyleBits;
  auto is = [&word](const char* name) { return util_equal_nocase(word, QBString::fromCString(name)); };
  if (is("popup") || is("menu")) {
    flags_ |= 0x20000265;
    if (menu_mode_ == QB_MENU_COMBOBOX) createComboField();
  } else if (is("checkbox")) {
    flags_ |= QB_BSTYLE_CHECKBOX;
  } else if (is("radiobutton")) {
    flags_ |= QB_BSTYLE_RADIO;
    // A radio button also loses its shared hilite, the only style here to clear a flag outside the
    // cleared mask; choosing another style later doesn't bring it back.
    flags_ &= ~uint32_t{QB_BUTTON_SHARED_HILITE};
  } else if (is("roundrect")) {
    flags_ |= 0x40000261;
  } else if (is("oval")) {
    flags_ |= 0x40000006;
  } else if (is("transparent")) {
    flags_ |= 0x200;
  } else if (is("shadow")) {
    flags_ |= 0xE00002E0;
  } else if (is("opaque")) {
    flags_ |= 0x60000240;
  } else if (is("rectangle")) {
    flags_ |= 0xE0000267;
  } else {
    // Every other word lands here, "standard" as well as an unknown or empty one, so a wrong style
    // name raises no error.
    flags_ |= 0xE0000260;
  }
}

void QBButton::setMenuModeWord(const QBString& word) {
  static constexpr struct {
    const char* word;
    uint8_t mode;
  } kModes[] = {{"pulldown", QB_MENU_PULLDOWN}, {"popup", QB_MENU_POPUP},       {"option", QB_MENU_OPTION},
                {"cascade", QB_MENU_CASCADE},   {"combobox", QB_MENU_COMBOBOX}, {"tabbed", QB_MENU_TABBED}};
  // A word not in the table leaves this value in place, so an unknown mode switches the menu mode
  // off without an error.
  uint8_t mode = QB_MENU_NONE;
  for (const auto& row : kModes) {
    if (util_equal_nocase(word, QBString::fromCString(row.word))) mode = row.mode;
  }
  menu_mode_ = mode;
  // setProperty has already removed the earlier combo field or menu when it gets here, so a new
  // field doesn't meet an old one.
  if (isCombo()) createComboField();
}

// A single character stands for itself, and longer text is looked up as a key name: "F5" gives
// 0xFFC2. A name not found falls back to its first character, so "foo" gives the code of f.
QBEvalStatus QBButton::setAcceleratorKeyText(const QBString& text) {
  // Read as unsigned, so characters above 127 stay in the range 128 to 255 that getProperty
  // answers as one character.
  uint32_t key = text.length != 0 ? static_cast<unsigned char>(text.sptr[0]) : 0;
  if (text.length > 1) {
    const uint32_t named = keysymOfName(text);
    if (named != 0) key = named;
  }
  const bool was = accelerator_key_ != 0;
  accelerator_key_ = static_cast<uint16_t>(key);
  // Clearing the key withdraws the accelerator even from a closed button, whereas a new key is
  // only entered while the button is open.
  if (accelerator_key_ == 0) {
    if (was) QBstacks.deleteAccelerator(this, nullptr);
  } else if (isOpen()) {
    QBstacks.changeAccelerator(this, accelerator_key_, accelerator_modifiers_);
  }
  return QBEvalStatus::kOk;
}

// The list is gathered in a local, so a bad item reports an error and leaves the old modifiers in
// force. "shift, alt" gives 1 | 4 = 5, and empty text clears them all.
QBEvalStatus QBButton::setAcceleratorModifiersText(const QBString& text) {
  uint8_t modifiers = 0;
  uint32_t start = 0;
  // The test includes start == length so that an empty item after a last comma is looked at too:
  // "shift," ends in an error.
  while (start <= text.length && text.length != 0) {
    uint32_t end = start;
    while (end < text.length && text.sptr[end] != ',') ++end;
    const QBString item = trimmed(QBString(text.sptr + start, end - start));
    auto is = [&item](const char* name) { return util_equal_nocase(item, QBString::fromCString(name)); };
    if (is("shift")) {
      modifiers |= 1;
    } else if (is("command") || is("control")) {
      // command and control share a bit, as do alt and option below, so a value set as command
      // reads back as control.
      modifiers |= 2;
    } else if (is("alt") || is("option")) {
      modifiers |= 4;
    } else {
      QBexecerrors.add(QB_EE_ACCELERATORMODIFIERS_BAD, 0, 0, text);
      return QBEvalStatus::kError;
    }
    start = end + 1;
  }
  accelerator_modifiers_ = modifiers;
  // Changed modifiers matter to the stacks only if a key is set and the button is open; the key's
  // current value is sent along with them.
  if (accelerator_key_ != 0 && isOpen()) QBstacks.changeAccelerator(this, accelerator_key_, accelerator_modifiers_);
  return QBEvalStatus::kOk;
}

// Takes an image id or, if the text is no number, the name of an image looked up from the button's
// stack. An unknown name gives 0, which means no icon in this slot.
QBEvalStatus QBButton::setIcon(QBIconSlot slot, const QBString& text) {
  uint32_t id = 0;
  double number = 0;
  if (util_strtonum(text, number, false)) {
    // The range is tested before the cast, as converting a double that doesn't fit is undefined in
    // C++. Negative or too large numbers become 0.
    id = number >= 0 && number <= 4294967295.0 ? static_cast<uint32_t>(number) : 0;
  } else if (auto* stack = dynamic_cast<QBStack*>(getStack())) {
    const QBObject* image = stack->getObjectByName(QB_TYPE_IMAGE, text);
    id = image != nullptr ? image->getId() : 0;
  }
  if (icons_ == nullptr) {
    // Clearing a slot of a button that has no icons needs no record, so none is allocated.
    if (id == 0) return QBEvalStatus::kOk;
    icons_ = new Icons;
    if (icons_ == nullptr) return QBEvalStatus::kError;
  }
  icons_->ids[slot] = id;
  bool any = false;
  for (uint32_t each : icons_->ids) any = any || each != 0;
  // Once the last slot is cleared the whole record goes, so a button without icons is again one
  // with icons_ null.
  if (!any) {
    freeIcons();
    return QBEvalStatus::kOk;
  }
  // Setting a slot also turns showIcon on, even if a script had switched it off.
  flags_ |= QB_BUTTON_HAS_ICONS | QB_BUTTON_SHOW_ICON;
  // A changed id of the slot shown takes a new image.
  closeIcon();
  reopenIcon();
  return QBEvalStatus::kOk;
}

QBEvalStatus QBButton::setTextProperty(const QBString& text) {
  // Setting the same text again changes nothing: the built menu and the chosen line both stay.
  if (same_text(text_.get(), text)) return QBEvalStatus::kOk;
  freeMenu(false);
  if (!replaceText(text_, text)) return QBEvalStatus::kError;
  setFlag(text_ != nullptr, QB_BUTTON_HAS_TEXT);
  // The choice returns to the first line before updateMenuLabel runs, since that reads
  // menu_history_ to find the new label. No menuPick is sent on this path.
  menu_history_ = 1;
  const bool changed = updateMenuLabel();
  if (isOpen() && (changed || isTabbed())) redraw(rect_, true);
  return QBEvalStatus::kOk;
}

// Stores the width and its flag without a redraw; the property setter does the same and then
// redraws the whole button.
void QBButton::setLabelWidth(uint16_t width) {
  label_width_ = width;
  setFlag(width != 0, QB_BUTTON_HAS_LABEL_WIDTH);
}

// Replaces only the text and its flag. Unlike setTextProperty it leaves the chosen line and the
// label as they are and draws nothing, so those are up to the caller.
bool QBButton::setMenuText(const QBString& text) {
  freeMenu(false);
  if (!replaceText(text_, text)) return false;
  setFlag(text_ != nullptr, QB_BUTTON_HAS_TEXT);
  return true;
}

// An unchanged label returns early; a new one goes to the combo field and renews the mnemonic.
// Drawing is left to setProperty.
QBEvalStatus QBButton::setLabelProperty(const QBString& text) {
  if (same_text(label_.get(), text)) return QBEvalStatus::kOk;
  if (!replaceText(label_, text)) return QBEvalStatus::kError;
  setFlag(label_ != nullptr, QB_BUTTON_HAS_LABEL);
  labelToField();
  unregisterMnemonic();
  registerMnemonic();
  return QBEvalStatus::kOk;
}

void QBButton::setDefaultFlag(bool on) {
  const bool was = (flags_ & QB_BUTTON_DEFAULT) != 0;
  setFlag(on, QB_BUTTON_DEFAULT);
  // A closed button only records the flag; the frame, the rectangle and the card are touched only
  // while it is open.
  if (was == on || !isOpen()) return;
  QBCard* card = currentCard();
  // The flag is the wish and this state bit tells whether the frame is already counted in the
  // rectangle. Testing it keeps the rectangle from growing or shrinking twice.
  const bool shown = (state_ & QB_BSTATE_DEFAULT_FRAME) != 0;
  if (on && !shown) {
    if (card != nullptr) {
      auto* old = dynamic_cast<QBButton*>(card->getDefaultButton());
      // The card holds one default button, so the former one gives up its place before this one
      // takes it.
      if (old != nullptr && old != this) old->setDefault(false);
      card->setDefaultButton(this);
    }
    state_ |= QB_BSTATE_DEFAULT_FRAME;
    growRect(defaultFrameWidth());
  } else if (!on && shown) {
    if (card != nullptr) card->clearDefaultButton(this);
    // The rectangle with the frame is kept, as the redraw must also cover the strip that shrinking
    // gives up.
    const QBRectangle old = rect_;
    state_ &= ~uint32_t{QB_BSTATE_DEFAULT_FRAME};
    growRect(static_cast<int16_t>(-defaultFrameWidth()));
    redraw(old, true);
  }
}

// A case that breaks goes on to the redraw at the end; one that returns either needs no drawing or
// has seen to it itself. Keep that in mind when adding a property.
QBEvalStatus QBButton::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                   const QBString& index, bool effective) {
  auto text = [&value]() {
    // A number is turned into text inside value itself. An array, or a number that can't be
    // converted, reads as empty text.
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBString();
    return value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  };
  auto boolean = [&value](bool& on) { return value.getBoolean(on, 0, 0, QB_EE_NOT_A_BOOLEAN); };
  auto number = [&value](uint16_t& n, QBExecError code) { return value.getUInt16(n, 0, 0, code); };
  bool redraw_whole = false;
  if (const FlagProperty* row = flag_property(property)) {
    bool on = false;
    if (!boolean(on)) return QBEvalStatus::kError;
    setFlag(on, row->flag);
    // Reopening makes the shown image follow the new setting; the other flags need no more than
    // the redraw.
    if (row->flag == QB_BUTTON_SHOW_ICON) reopenIcon();
  } else {
    switch (property) {
      case QB_P_STYLE:
        setStyle(text());
        redraw_whole = true;
        break;
      case QB_P_ARMED:
      case QB_P_VISITED: {
        bool on = false;
        if (!boolean(on)) return QBEvalStatus::kError;
        setState(on, property == QB_P_ARMED ? QB_BSTATE_ARMED : QB_BSTATE_VISITED);
        reopenIcon();
        break;
      }
      case QB_P_HILITE: {
        const QBString word = text();
        // 2 stands for mixed and is kept unless the word is something else, which must then be a
        // boolean.
        uint8_t hilite = 2;
        if (!util_equal_nocase(word, QBString("mixed", 5))) {
          bool on = false;
          if (!boolean(on)) return QBEvalStatus::kError;
          hilite = on ? 1 : 0;
        }
        const bool changed = setCardHilite(part, hilite);
        // The family is reset only when the hilite really changed and the button is now hilited;
        // switching it off leaves the family alone.
        if (changed && isHilited()) resetFamily();
        reopenIcon();
        break;
      }
      case QB_P_MENU_MOUSE_BUTTON: {
        uint16_t n = 0;
        if (!number(n, QB_EE_MENUMOUSEBUTTON_BAD)) return QBEvalStatus::kError;
        // Clamped to fit the byte: 300 becomes 255 rather than wrapping to 44.
        menu_mouse_button_ = static_cast<uint8_t>(n > UINT8_MAX ? UINT8_MAX : n);
        return QBEvalStatus::kOk;
      }
      case QB_P_MENU_HISTORY: {
        int32_t n = 0;
        if (!value.getInt32(n, 0, 0, QB_EE_MENUHISTORY_NOT_A_NUMBER)) return QBEvalStatus::kError;
        // Raised to 1 before the cast, since a negative number would turn into a huge unsigned
        // one. setMenuHistory sets the upper limit and redraws by itself.
        setMenuHistory(n < 1 ? 1 : static_cast<uint32_t>(n));
        return QBEvalStatus::kOk;
      }
      case QB_P_MENU_LINES: {
        // Empty text restores the default of 5 lines and clears the flag that marks the number as
        // set.
        if (text().length == 0) {
          menu_lines_ = 5;
          flags_ &= ~uint32_t{QB_BUTTON_HAS_MENU_LINES};
          return QBEvalStatus::kOk;
        }
        uint16_t n = 0;
        if (!number(n, QB_EE_MENULINES_NOT_A_NUMBER)) return QBEvalStatus::kError;
        menu_lines_ = n;
        flags_ |= QB_BUTTON_HAS_MENU_LINES;
        freeMenu(false);
        return QBEvalStatus::kOk;
      }
      case QB_P_MENU_MODE:
        // The old mode's field or menu is taken down while menu_mode_ still holds the old mode.
        if (combo_field_ != nullptr) {
          deleteComboField();
        } else {
          freeMenu(true);
        }
        setMenuModeWord(text());
        break;
      case QB_P_MENU_NAME:
        freeMenu(false);
        if (!replaceText(menu_name_, text())) return QBEvalStatus::kError;
        // The named menu's accelerators work in this button's stack.
        if (menu_name_ != nullptr && isOpen() && findMenu()) menu_stack_->registerMenuAccelerators(getStack());
        return QBEvalStatus::kOk;
      case QB_P_ACCELERATOR_TEXT:
        if (!replaceText(accelerator_text_, text())) return QBEvalStatus::kError;
        break;
      case QB_P_ACCELERATOR_KEY:
        return setAcceleratorKeyText(text());
      case QB_P_ACCELERATOR_MODIFIERS:
        return setAcceleratorModifiersText(text());
      case QB_P_MNEMONIC: {
        uint16_t n = 0;
        if (!number(n, QB_EE_MNEMONIC_NOT_A_NUMBER)) return QBEvalStatus::kError;
        // The old mnemonic is still in place when the registration is withdrawn, and the new one
        // is when it is made again.
        unregisterMnemonic();
        mnemonic_ = static_cast<uint8_t>(n > UINT8_MAX ? UINT8_MAX : n);
        registerMnemonic();
        break;
      }
      case QB_P_DEFAULT: {
        bool on = false;
        if (!boolean(on)) return QBEvalStatus::kError;
        setDefaultFlag(on);
        break;
      }
      case QB_P_LABEL:
        if (setLabelProperty(text()) == QBEvalStatus::kError) return QBEvalStatus::kError;
        break;
      case QB_P_LABEL_WIDTH: {
        uint16_t n = 0;
        if (!number(n, QB_EE_BAD_MARGIN)) return QBEvalStatus::kError;
        label_width_ = n;
        setFlag(n != 0, QB_BUTTON_HAS_LABEL_WIDTH);
        redraw_whole = true;
        break;
      }
      case QB_P_FAMILY: {
        uint16_t n = 0;
        if (!number(n, QB_EE_FAMILY_NOT_A_NUMBER)) return QBEvalStatus::kError;
        family_ = n;
        return QBEvalStatus::kOk;
      }
      case QB_P_TEXT:
        return setTextProperty(text());
      case QB_P_NAME: {
        // The name can stand in for an unset label, so the mnemonic is registered again once the
        // control has handled the name. The control's result is passed on, even an error.
        const QBEvalStatus result = QBControl::setProperty(part, property, value, name, index, effective);
        unregisterMnemonic();
        registerMnemonic();
        return result;
      }
      case QB_P_DISABLED:
      case QB_P_ENABLED:
      case QB_P_TEXT_FONT:
      case QB_P_TEXT_HEIGHT:
      case QB_P_TEXT_SIZE:
      case QB_P_TEXT_STYLE: {
        const QBEvalStatus result = QBControl::setProperty(part, property, value, name, index, effective);
        // On an error the icon and the menu stay as they were; otherwise both are renewed, as they
        // may depend on the font or the enabled state.
        if (result == QBEvalStatus::kError) return QBEvalStatus::kError;
        reopenIcon();
        freeMenu(false);
        if (isOpen()) redraw(rect_, false);
        return result;
      }
      default:
        if (property >= QB_P_ARMED_ICON && property <= QB_P_VISITED_ICON) {
          if (setIcon(static_cast<QBIconSlot>(property - QB_P_ARMED_ICON), text()) == QBEvalStatus::kError) {
            return QBEvalStatus::kError;
          }
          break;
        }
        return QBControl::setProperty(part, property, value, name, index, effective);
    }
  }
  // Reached by the flag properties and by the cases that break. Style and label width ask for a
  // whole redraw, the rest do not.
  if (isOpen()) redraw(rect_, redraw_whole);
  return QBEvalStatus::kOk;
}
