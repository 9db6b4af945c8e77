// The stack properties: its window settings (decorations, style, size limits), its
// lists (cards, backgrounds, substacks, stackFiles), its protection (password and
// passkey), its place among the main stacks and its link colours. What a stack
// cannot have (a border, a tool tip, a lock) is refused; the rest is the object's.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/idtable.h"
#include "core/display/color_text.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/expression.h"
#include "core/script/handlercall.h"
#include "core/script/propertyids.h"
#include "core/stackfile/scrambler.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "objects/base/object_properties.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/externals.h"
#include "objects/base/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/control/group.h"
#include "objects/stack/stacklist.h"
#include "objects/stack/window_shape.h"

namespace {

// Decoration bits and the words that add them, in the order they read back.
struct DecorationWord {
  // A set compares this word without regard to case, and a read writes it back as spelled here.
  const char* word;
  // Each word but the first also adds the title bit: "close" adds 0x11, which is 0x10 | 0x1, so a
  // stack set to "close" reads back as "title,close".
  uint16_t adds;  // the bits a set adds
  uint16_t bit;   // the bit a read looks at
};
// The row order is the order of the words in a read. Bits that two rows add are or'ed together, so
// "menu,close" gives 0x3 | 0x11 = 0x13 and reads back as "title,menu,close".
constexpr DecorationWord kDecorationWords[] = {
    {"title", 0x1, 0x1}, {"menu", 0x3, 0x2}, {"minimize", 0x5, 0x4}, {"maximize", 0x9, 0x8}, {"close", 0x11, 0x10},
};
// These three repeat bits of the table above for the properties that touch a single decoration; a
// change to the table must be made here too.
constexpr uint16_t kDecorationTitle = 0x1;
constexpr uint16_t kDecorationZoom = 0x8;
constexpr uint16_t kDecorationClose = 0x10;

// The key text of every stack this engine protects: the digest of a password is
// made with it, and it is stored with the stack.
constexpr char kEngineKeyText[] = "qbKeyText";
// What a locked stack shows of its password.
constexpr char kHiddenDigest[] = "aaaaaaaa";

// Set while a properties array is applied to a stack: the password and passkey it
// holds are a digest or the hidden form, never a password, so they are not applied.
bool applying_property_array = false;

// The link colours a stack without its own uses.
const QBLinkColors& default_link_colors() { return QBdefaultlinkcolors; }

using EngineText = std::unique_ptr<char, void (*)(void*)>;

// Takes over a text from the engine's allocator, so that every early return frees it. A null text
// is allowed: a unique_ptr runs no deleter on null, and callers test for null afterwards.
EngineText owned(char* text) { return EngineText(text, engine_delete); }

// Records the error together with the offending text and returns kError, so that a caller can
// report and leave in one return statement.
QBEvalStatus fail_with(QBExecError code, const QBString& token) {
  QBexecerrors.add(code, 0, 0, token);
  return QBEvalStatus::kError;
}

// The same for errors that have no text worth showing, such as a refused property.
QBEvalStatus fail(QBExecError code) {
  QBexecerrors.addExec(code, 0, 0);
  return QBEvalStatus::kError;
}

// Formats with %u so that values above the signed range stay positive. The longest, 4294967295,
// takes 10 digits and a terminator, well within the 16 bytes.
QBEvalStatus answer_unsigned(QBExecPoint& ep, uint32_t value) {
  char text[16];
  const int n = snprintf(text, sizeof text, "%u", value);
  return qb_answer_text(ep, text, static_cast<uint32_t>(n));
}

// The value as a text (an array has none); false when memory ran out.
bool text_of(QBExecPoint& value, QBString& text) {
  // A number is turned into its text inside the value itself, so the caller's value changes its
  // kind here.
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return false;
  // An array becomes an empty text, so each property treats it as it treats empty: a name becomes
  // "Untitled", while a size limit or a boolean goes on to its parser.
  text = value.kind == QB_VALUE_ARRAY ? QBString() : value.getString();
  return true;
}

// A size limit: an integer of the 16-bit range, rounded.
bool parse_limit(const QBString& text, uint16_t& value) {
  double number = 0;
  if (!util_strtonum(text, number, false)) return false;
  // Rounding comes before the range test, so 99.6 becomes 100, and 65535.4 is still accepted as
  // 65535.
  number = std::round(number);
  // The test is written as a negated "inside the range" so that a NaN, which fails every
  // comparison, is refused as well.
  if (!(number >= INT16_MIN && number <= UINT16_MAX)) return false;
  // The step through int32_t gives negative numbers a defined result, which a direct cast from
  // double to uint16_t would not. So -1 is stored as 65535 and reads back as 65535.
  value = static_cast<uint16_t>(static_cast<int32_t>(number));
  return true;
}

// One line per object of a ring with its short name or id.
template <class T>
QBEvalStatus ring_lines(QBExecPoint& ep, T* ring, uint16_t property, bool (*wanted)(const QBObject*)) {
  // The answer is emptied before the null test, so a stack without such objects answers an empty
  // text and not what the value held before.
  ep.clear();
  if (ring == nullptr) return QBEvalStatus::kOk;
  // Kept apart from the position in the ring: when the filter skips the first elements, the first
  // line written must still get no line feed before it.
  bool first = true;
  T* element = ring;
  // The ring is circular and has no null end, so the walk stops when it is back at its start.
  // Testing at the bottom lets a ring of one element give its one line.
  do {
    if (wanted == nullptr || wanted(element)) {
      QBExecPoint line;
      if (!element->names(property, line) || !ep.appendWithSeparator(line.getString(), QB_SEPARATOR_LF, first)) {
        return QBEvalStatus::kError;
      }
      first = false;
    }
    element = qb_next(element);
  } while (element != ring);
  return QBEvalStatus::kOk;
}

// Frees the display colours of a link-colour record.
void free_link_pixels(QBLinkColors& colors) {
  // Without a display there is nothing to give the colours back to, and the record is left as it
  // is.
  if (QBscreen == nullptr) return;
  for (QBColor* color : {&colors.link, &colors.hilite, &colors.visited}) {
    if (color->pixel != QB_PIXEL_UNALLOCATED) QBscreen->freeColor(*color);
    // Marking the colour as unallocated makes a second call harmless: it finds nothing left to
    // free.
    color->pixel = QB_PIXEL_UNALLOCATED;
  }
}

// A flag property: a boolean text sets or clears the mask in the flags.
QBEvalStatus set_flag(const QBString& text, uint32_t& flags, uint32_t mask, bool& changed) {
  // Reset before parsing, because callers test it to decide whether the window has to follow, one
  // of them before it returns the status.
  changed = false;
  if (!util_parse_flag(text, flags, mask, changed)) return fail_with(QB_EE_NOT_A_BOOLEAN, text);
  return QBEvalStatus::kOk;
}

// The properties that are one bit of the stack's flags; the read-only ones are set with
// more to do than the bit, or not at all.
struct FlagProperty {
  uint16_t id;  // the property
  uint32_t mask;
  // True when setProperty may simply set or clear the bit. False sends a set on to the switch
  // there, where cantModify has its own case and QB_P_HC_STACK goes to the object's handler.
  bool plainSet;
};
constexpr FlagProperty kFlagProperties[] = {
    {QB_P_SAVE_COMPRESSED, QB_STACK_SAVE_COMPRESSED, true},
    {QB_P_CANT_ABORT, QB_STACK_CANT_ABORT, true},
    {QB_P_CANT_DELETE, QB_STACK_CANT_DELETE, true},
    {QB_P_CANT_MODIFY, QB_STACK_CANT_MODIFY, false},
    {QB_P_RESIZABLE, QB_STACK_RESIZABLE, true},
    {QB_P_START_UP_ICONIC, QB_STACK_START_ICONIC, true},
    {QB_P_DESTROY_STACK, QB_STACK_DESTROY_STACK, true},
    {QB_P_DESTROY_WINDOW, QB_STACK_DESTROY_WINDOW, true},
    {QB_P_ALWAYS_BUFFER, QB_STACK_ALWAYS_BUFFER, true},
    {QB_P_WINDOW_MANAGER_PLACE, QB_STACK_WM_PLACE, true},
    {QB_P_HC_ADDRESSING, QB_STACK_HC_ADDRESSING, true},
    {QB_P_HC_STACK, QB_STACK_HC_STACK, false},
    {QB_P_DYNAMIC_PATHS, QB_STACK_DYNAMIC_PATHS, true},
    {QB_P_FORMAT_FOR_PRINTING, QB_STACK_FORMAT_FOR_PRINTING, true},
};

// Built at compile time from the rows above; find gives null for a property that is not a flag,
// and both getProperty and setProperty rely on that to go on with their other cases.
constexpr QBIdTable kFlagTable(kFlagProperties);
const FlagProperty* flag_property(uint16_t property) { return kFlagTable.find(property); }

}  // namespace

// A minimum above its maximum raises the maximum, a maximum below its minimum lowers
// the minimum.
struct QBStack::SizeLimit {
  uint16_t id;  // the property
  // Members are named by pointer, so one constant table serves all stacks; the value is reached as
  // this->*limit.
  uint16_t QBStack::*limit;
  uint16_t QBStack::*other;  // the maximum of a minimum, the minimum of a maximum
  bool minimum;
};

const QBStack::SizeLimit* QBStack::sizeLimit(uint16_t property) {
  static constexpr SizeLimit kLimits[] = {
      {QB_P_MIN_WIDTH, &QBStack::min_width_, &QBStack::max_width_, true},
      {QB_P_MIN_HEIGHT, &QBStack::min_height_, &QBStack::max_height_, true},
      {QB_P_MAX_WIDTH, &QBStack::max_width_, &QBStack::min_width_, false},
      {QB_P_MAX_HEIGHT, &QBStack::max_height_, &QBStack::min_height_, false},
  };
  static constexpr QBIdTable kLimitTable(kLimits);
  return kLimitTable.find(property);
}

// Flags and size limits are answered from their tables first, so a case in the switch for a
// property in either table would never be reached. What the switch does not know goes to the
// object's own getProperty.
QBEvalStatus QBStack::getProperty(uint32_t part, uint16_t property, QBExecPoint& ep, const QBString& index,
                                  bool effective) {
  if (const FlagProperty* flag = flag_property(property)) {
    return qb_answer_boolean(ep, (flags_ & flag->mask) != 0);
  }
  if (const SizeLimit* size = sizeLimit(property)) {
    ep.setInt(this->*size->limit);
    return QBEvalStatus::kOk;
  }
  switch (property) {
    // One line per pair in the form name,path. A missing name or path is written as empty, but the
    // comma stays, so each line keeps its two fields.
    case QB_P_STACK_FILES:
      ep.clear();
      for (uint16_t i = 0; i < stack_file_count_; ++i) {
        const QBStackFilePair& pair = stack_files_[i];
        if (!ep.appendWithSeparator(QBString::fromCString(pair.name != nullptr ? pair.name : ""), QB_SEPARATOR_LF,
                                    i == 0) ||
            !ep.appendWithSeparator(","_qb, QB_SEPARATOR_NONE, false) ||
            !ep.appendWithSeparator(QBString::fromCString(pair.path != nullptr ? pair.path : ""), QB_SEPARATOR_NONE,
                                    false)) {
          return QBEvalStatus::kError;
        }
      }
      return QBEvalStatus::kOk;
    case QB_P_EDIT_BACKGROUND:
      return qb_answer_boolean(ep, isEditingBackground());
    case QB_P_LOCK_SCREEN:
      // The lock is a count shared by the whole engine, so every stack gives the same answer.
      return qb_answer_boolean(ep, QBlockscreen != 0);
    case QB_P_EDIT_MENUS:
      return qb_answer_boolean(ep, (state_ & QB_STACK_EDIT_MENUS) != 0);
    case QB_P_LINK_COLOR:
    case QB_P_LINK_HILITE_COLOR:
    case QB_P_LINK_VISITED_COLOR:
    case QB_P_UNDERLINE_LINKS: {
      // Without own colours a plain read answers empty, which tells the script that nothing is set
      // here; only an effective read shows the defaults that are really used.
      const QBLinkColors* colors = link_colors_ != nullptr ? link_colors_ : (effective ? &default_link_colors() : nullptr);
      if (colors == nullptr) {
        ep.clear();
        return QBEvalStatus::kOk;
      }
      switch (property) {
        case QB_P_LINK_COLOR:
          return util_format_color(ep, colors->linkName, colors->link) ? QBEvalStatus::kOk : QBEvalStatus::kError;
        case QB_P_LINK_HILITE_COLOR:
          return util_format_color(ep, colors->hiliteName, colors->hilite) ? QBEvalStatus::kOk : QBEvalStatus::kError;
        case QB_P_LINK_VISITED_COLOR:
          return util_format_color(ep, colors->visitedName, colors->visited) ? QBEvalStatus::kOk : QBEvalStatus::kError;
        default: return qb_answer_boolean(ep, colors->underline != 0);
      }
    }
    case QB_LONG_NAME:
    case QB_LONG_ID: {
      // The first of these that exists names the stack: its file, then its script path, then, for
      // an open main stack, its name. Any other stack is left to plainNames. Both properties give
      // the same form.
      const char* named = file_name_ != nullptr     ? file_name_.get()
                          : script_path_ != nullptr ? script_path_.get()
                          : isOpen() && isMainStackListed(this) ? name_.get()
                                                                : nullptr;
      if (named == nullptr) return plainNames(QB_LONG_NAME, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
      // The 9 extra bytes are the 7 of stack, space and opening quote, the closing quote, and the
      // terminator. A name of 3 characters takes 12 bytes.
      EngineText text = owned(static_cast<char*>(engine_malloc(strlen(named) + 9)));
      if (text == nullptr) return QBEvalStatus::kError;
      snprintf(text.get(), strlen(named) + 9, "stack \"%s\"", named);
      return qb_answer_text(ep, text.get());
    }
    // The place among the owner's substacks, counted from 1: the third in the ring answers 3. A
    // main stack, or a stack without an owner, answers 0.
    case QB_P_NUMBER: {
      uint32_t number = 0;
      if (owner_ != nullptr && !isMainStackListed(this) && owner_->getType() == QB_TYPE_STACK) {
        const QBStack* ring = static_cast<QBStack*>(owner_)->substacks_;
        const QBStack* sub = ring;
        for (uint32_t place = 1; sub != nullptr; ++place) {
          if (sub == this) {
            number = place;
            break;
          }
          sub = qb_next(sub);
          // Back at the start without a match; without this test the walk round the ring would
          // never end.
          if (sub == ring) break;
        }
      }
      return answer_unsigned(ep, number);
    }
    case QB_P_LAYER:
      // Unlike the properties below, the layer can be read, as a constant 0, though a set is
      // refused.
      ep.setInt(0);
      return QBEvalStatus::kOk;
    case QB_P_SHOW_BORDER:
    case QB_P_LOCK_LOC:
    case QB_P_DISABLED:
    case QB_P_ENABLED:
    case QB_P_OPAQUE:
    case QB_P_SHADOW:
    case QB_P_THREE_D:
    case QB_P_BORDER_WIDTH:
    case QB_P_TOOL_TIP:
      return fail(QB_EE_CANNOT_SET);
    case QB_P_FILE_NAME:
      // A substack has its main stack's file as its effective file, so the question goes up
      // through the owners until a main stack, or a stack without an owner, answers with its own.
      if (effective && owner_ != nullptr && !isMainStackListed(this)) {
        return owner_->getProperty(0, QB_P_FILE_NAME, ep, index, true);
      }
      return qb_answer_text(ep, file_name_.get());
    case QB_P_CLOSE_BOX:
    case QB_P_DRAGGABLE:
    case QB_P_ZOOM_BOX: {
      const uint16_t bit = property == QB_P_CLOSE_BOX ? kDecorationClose : property == QB_P_ZOOM_BOX ? kDecorationZoom : kDecorationTitle;
      // The bits count only while the stack has decorations of its own. With "default" decorations
      // all three properties read false, whatever bits are left over.
      return qb_answer_boolean(ep, (flags_ & QB_STACK_DECORATIONS) != 0 && (decorations_ & bit) != 0);
    }
    case QB_P_ICONIC:
      return qb_answer_boolean(ep, (state_ & QB_STACK_ICONIC) != 0);
    case QB_P_MAIN_STACK:
      return qb_answer_text(ep, getMainStack()->getName());
    case QB_P_SUBSTACKS:
      return ring_lines(ep, substacks_, QB_SHORT_NAME, nullptr);
    case QB_P_BACKGROUND_IDS:
    case QB_P_BACKGROUND_NAMES:
      // The filter keeps only background groups, since the ring of the stack's controls may hold
      // others as well.
      return ring_lines(ep, getStackControls(), property == QB_P_BACKGROUND_IDS ? QB_SHORT_ID : QB_SHORT_NAME,
                        &QBCard::isBackgroundGroup);
    case QB_P_RECENT_CARDS:
      ep.clear();
      return QBrecentcards.getRecentCards(this, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_RECENT_NAMES:
      ep.clear();
      return QBrecentcards.getRecentNames(this, ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    case QB_P_CARD_IDS:
    case QB_P_CARD_NAMES:
      // Must come before cards_ is read: the ring is only walked once the stack is known to have a
      // card.
      if (!ensureCard()) return QBEvalStatus::kError;
      return ring_lines(ep, cards_, property == QB_P_CARD_IDS ? QB_SHORT_ID : QB_SHORT_NAME, nullptr);
    case QB_P_EXTERNALS:
      return qb_answer_text(ep, externals_.get());
    case QB_P_EXTERNAL_PACKAGES:
    case QB_P_EXTERNAL_COMMANDS:
    case QB_P_EXTERNAL_FUNCTIONS:
      ep.clear();
      // No externals loaded is not an error; the list is just empty.
      if (loaded_externals_ == nullptr) return QBEvalStatus::kOk;
      if (property == QB_P_EXTERNAL_PACKAGES) {
        return loaded_externals_->listLibraries(ep) ? QBEvalStatus::kOk : QBEvalStatus::kError;
      }
      return loaded_externals_->listEntries(ep, property == QB_P_EXTERNAL_COMMANDS ? "C" : "F") ? QBEvalStatus::kOk
                                                                                                : QBEvalStatus::kError;
    case QB_P_PASSWORD:
    case QB_P_PASSKEY:
      // A locked stack never shows its digest.
      if (password_digest_ == nullptr) {
        ep.clear();
        return QBEvalStatus::kOk;
      }
      // A script can tell three cases apart: empty means no password, the digest means an unlocked
      // stack, and the fixed text means a locked one.
      return qb_answer_text(ep, isUnlocked() ? password_digest_.get() : kHiddenDigest);
    case QB_P_MODE:
      ep.setInt(getMode());
      return QBEvalStatus::kOk;
    case QB_P_DECORATIONS: {
      if ((flags_ & QB_STACK_DECORATIONS) == 0) {
        return qb_answer_text(ep, "default");
      }
      // Decorations set as a number read back as that number, without the marker bit that records
      // how they were set. This must be tested before the words, or the number's bits would be
      // read as words.
      if ((decorations_ & QB_DECORATIONS_NUMERIC) != 0) {
        ep.setInt(decorations_ & ~QB_DECORATIONS_NUMERIC);
        return QBEvalStatus::kOk;
      }
      ep.clear();
      bool first = true;
      for (const DecorationWord& word : kDecorationWords) {
        if ((decorations_ & word.bit) == 0) continue;
        if (!ep.appendWithSeparator(QBString::fromCString(word.word), QB_SEPARATOR_COMMA, first)) {
          return QBEvalStatus::kError;
        }
        first = false;
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_SIZE:
      // The size and the free size are fixed answers; nothing is measured.
      return qb_answer_text(ep, "10000");
    case QB_P_FREE_SIZE:
      return qb_answer_text(ep, "0");
    case QB_P_OWNER:
      // A main stack can have an owner too, since setMainStackProperty gives it the home stack
      // when there is one. It is tested here so that a main stack still answers empty.
      if (owner_ == nullptr || isMainStackListed(this)) {
        ep.clear();
        return QBEvalStatus::kOk;
      }
      return owner_->getProperty(0, QB_LONG_ID, ep, QBString(), false);
    case QB_P_MENUBAR:
      return qb_answer_text(ep, menubar_.get());
    case QB_P_CHAR_SET:
      return qb_answer_text(ep, (state_ & QB_STACK_MAC_CHARSET) != 0 ? "Macintosh" : "ISO");
    case QB_P_WINDOW_SHAPE:
      return answer_unsigned(ep, window_shape_id_);
    case QB_P_STYLE: {
      // Indexed by the style number, so the order must match the numbers that setProperty stores
      // for its style words. A number above 3 reads as "toplevel".
      static const char* const kStyles[] = {"toplevel", "modeless", "palette", "modal"};
      const uint16_t style = getStyle();
      return qb_answer_text(ep, style < 4 ? kStyles[style] : kStyles[0]);
    }
    case QB_P_ICON:
      return answer_unsigned(ep, icon_id_);
    case QB_P_LABEL:
      return qb_answer_text(ep, title_.get());
    default:
      return QBObject::getProperty(part, property, ep, index, effective);
  }
}

// Plain flags and size limits are handled before the switch, as in getProperty. Most cases turn
// the value into text first and store the new setting before touching the window, which they do
// only when the stack is open; a closed stack just keeps the setting.
QBEvalStatus QBStack::setProperty(uint32_t part, uint16_t property, QBExecPoint& value, const QBString& name,
                                  const QBString& index, bool effective) {
  QBString text;
  bool changed = false;
  if (const FlagProperty* flag = flag_property(property); flag != nullptr && flag->plainSet) {
    if (!text_of(value, text)) return QBEvalStatus::kError;
    return set_flag(text, flags_, flag->mask, changed);
  }
  if (const SizeLimit* size = sizeLimit(property)) {
    if (!text_of(value, text)) return QBEvalStatus::kError;
    uint16_t limit = 0;
    if (!parse_limit(text, limit)) return fail_with(QB_EE_SIZE_NOT_A_NUMBER, text);
    this->*size->limit = limit;
    uint16_t& other = this->*size->other;
    // Keeps the minimum at or below the maximum by moving the other limit and not refusing the new
    // one. With a maximum width of 400, a minimum of 500 makes both 500; a maximum of 300 under a
    // minimum of 350 makes both 300.
    if (size->minimum ? other < limit : other > limit) other = limit;
    return QBEvalStatus::kOk;
  }
  switch (property) {
    case QB_P_STACK_FILES: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      // The setter gets a copy of its own as a plain char pointer, and the copy is freed when this
      // case returns. A copy that could not be made is an error.
      EngineText copy = owned(util_clone_text(text));
      return copy != nullptr && setStackFiles(copy.get()) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    }
    case QB_P_EDIT_BACKGROUND: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      bool edit = false;
      // Editing a background needs an open window, so a closed stack fails here, without an error
      // entry of its own, just like a text that is not a boolean.
      if (!util_parse_boolean(text, edit) || !isOpen()) return QBEvalStatus::kError;
      if (!edit) {
        leaveEditBackground();
      } else if (!isEditingBackground()) {
        QBGroup* group = nullptr;
        if (current_card_ != nullptr) {
          group = static_cast<QBGroup*>(current_card_->findChild(QB_FIND_FIRST, QBString(), QB_TYPE_GROUP, 0));
        }
        // The current card's first group is preferred; only when it has none is the stack's first
        // background taken. With neither, no editing starts and the set still succeeds.
        if (group == nullptr) group = backgroundByOrdinal(QB_ORDINAL_FIRST, QBString(), QB_TYPE_GROUP);
        if (group != nullptr) startBackgroundEdit(group);
      }
      updateTitle();
      return QBEvalStatus::kOk;
    }
    case QB_P_LOCK_SCREEN: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      bool lock = false;
      if (!util_parse_boolean(text, lock)) return fail_with(QB_EE_NOT_A_BOOLEAN, text);
      if (lock) {
        // Locks nest, so each lock needs its own unlock. The count stops at its maximum, because
        // wrapping round to 0 would unlock the screen.
        if (QBlockscreen != UINT16_MAX) ++QBlockscreen;
      } else if (QBlockscreen != 0 && --QBlockscreen == 0) {
        // What the lock held back is drawn now.
        if (auto* stack = dynamic_cast<QBStack*>(QBdefaultstack)) stack->showCards(0);
        QBstacks.redrawAll(false);
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_EDIT_MENUS: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      const QBEvalStatus status = set_flag(text, state_, QB_STACK_EDIT_MENUS, changed);
      // The window is rebuilt only when the bit really changed, so setting the same value again
      // costs nothing.
      if (changed && isOpen()) {
        setWindowGeometry();
        updateMenubar();
      }
      return status;
    }
    case QB_P_LINK_COLOR:
    case QB_P_LINK_HILITE_COLOR:
    case QB_P_LINK_VISITED_COLOR:
    case QB_P_UNDERLINE_LINKS:
      return setLinkProperty(property, value);
    case QB_NAME: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      // A stack's name never holds a comma (it separates the stackFiles pairs).
      QBExecPoint named;
      named.object = this;
      if (text.length == 0) {
        // An empty name is replaced, so the object's setter is never handed an empty text from
        // here.
        if (!named.copyString("Untitled", 8)) return QBEvalStatus::kError;
      } else {
        // The length is widened before 1 is added; in 32 bits the largest length would wrap to 0
        // and the buffer would be far too small.
        EngineText copy = owned(static_cast<char*>(engine_malloc(uint64_t{text.length} + 1)));
        if (copy == nullptr) return QBEvalStatus::kError;
        // One character replaces one character, so the length stays the same: "a,b" becomes "a_b".
        for (uint32_t i = 0; i < text.length; ++i) copy.get()[i] = text.sptr[i] == ',' ? '_' : text.sptr[i];
        if (!named.copyString(copy.get(), text.length)) return QBEvalStatus::kError;
      }
      const QBEvalStatus result = QBObject::setProperty(part, QB_NAME, named, name, index, effective);
      // An open window shows the new name.
      if (result == QBEvalStatus::kOk) updateTitle();
      return result;
    }
    case QB_ID: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      uint32_t id = 0;
      // The number can only grow. With id_ at 1005, a set to 1003 is refused, a set to 1005
      // succeeds silently, and a set to 1010 stores it and sends idChanged with "1005" and "1010".
      if (!util_parse_uint32(text, id) || id < id_) return fail_with(QB_EE_ID_BELOW_COUNTER, text);
      if (id == id_) return QBEvalStatus::kOk;
      char old_text[16];
      char new_text[16];
      snprintf(old_text, sizeof old_text, "%u", id_);
      snprintf(new_text, sizeof new_text, "%u", id);
      // Both texts are made before this line, since the old number is gone after it.
      id_ = id;
      sendMessageWithTwoStrings(QBString::fromCString("idChanged"), QBString::fromCString(old_text),
                                QBString::fromCString(new_text));
      return QBEvalStatus::kOk;
    }
    case QB_P_SHOW_BORDER:
    case QB_P_LOCK_LOC:
    case QB_P_DISABLED:
    case QB_P_ENABLED:
    case QB_P_OPAQUE:
    case QB_P_SHADOW:
    case QB_P_THREE_D:
    case QB_P_BORDER_WIDTH:
    case QB_P_TOOL_TIP:
    case QB_P_LAYER:
      return fail(QB_EE_CANNOT_SET);
    case QB_P_FILE_NAME: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      EngineText copy = owned(util_clone_text(text));
      return copy != nullptr && setFileName(copy.get()) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    }
    case QB_P_CANT_MODIFY: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      if (set_flag(text, flags_, QB_STACK_CANT_MODIFY, changed) == QBEvalStatus::kError) return QBEvalStatus::kError;
      if (!changed || !isOpen()) return QBEvalStatus::kOk;
      if (!isUnlocked()) {
        // The bit was really flipped when this point is reached, as the unchanged case has
        // returned, so flipping it once more restores the old value.
        flags_ ^= QB_STACK_CANT_MODIFY;
        return fail(QB_EE_SCRIPT_LOCKED);
      }
      // Only modes 1 and 2 follow the flag, 2 for a stack that cannot be modified and 1 for one
      // that can; a stack in another mode keeps it.
      if (mode_ == 1 || mode_ == 2) mode_ = isCantModify() ? 2 : 1;
      leaveEditBackground();
      updateTitle();
      focusOut();
      resetCursor(true);
      QBstacks.top(this);
      return QBEvalStatus::kOk;
    }
    case QB_P_CLOSE_BOX:
    case QB_P_DRAGGABLE:
    case QB_P_ZOOM_BOX: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      bool on = false;
      if (!util_parse_boolean(text, on)) return fail_with(QB_EE_NOT_A_BOOLEAN, text);
      flags_ |= QB_STACK_DECORATIONS;
      decorations_ |= kDecorationTitle;
      if (property != QB_P_DRAGGABLE) {
        const uint16_t bit = property == QB_P_CLOSE_BOX ? kDecorationClose : kDecorationZoom;
        // From 0x11 (title and close), closeBox false leaves 0x1 and the decorations read "title";
        // zoomBox true on 0x1 gives 0x9 and they read "title,maximize".
        decorations_ = static_cast<uint16_t>(on ? decorations_ | bit : decorations_ & ~bit);
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_ICONIC: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      // The bit is set before the window changes, so the window event that follows
      // finds it set and sends nothing; the iconified stacks are counted from the bit.
      if (set_flag(text, state_, QB_STACK_ICONIC, changed) == QBEvalStatus::kError) return QBEvalStatus::kError;
      if (changed && isOpen() && hasDisplay()) {
        if (isIconic()) {
          QBscreen->iconifyWindow(window_);
        } else {
          QBscreen->uniconifyWindow(window_);
        }
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_MAIN_STACK:
      if (!text_of(value, text)) return QBEvalStatus::kError;
      return setMainStackProperty(text);
    case QB_P_EXTERNALS: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      EngineText copy = owned(util_clone_text(text));
      return copy != nullptr && setExternals(copy.get()) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    }
    case QB_P_PASSWORD: {
      if (applying_property_array) return QBEvalStatus::kOk;
      if (!text_of(value, text)) return QBEvalStatus::kError;
      // A stack that has a password must be unlocked before the password can be changed or
      // removed, so this comes before any digest is made.
      if (password_digest_ != nullptr && !isUnlocked()) return fail(QB_EE_SCRIPT_LOCKED);
      EngineText digest = owned(text.length != 0 ? scramble_password_digest(text, kEngineKeyText) : nullptr);
      // An empty password has no digest and hands setPassword a null. This test keeps a digest
      // that failed from being taken for that case.
      if (text.length != 0 && digest == nullptr) return QBEvalStatus::kError;
      return setPassword(digest.get(), kEngineKeyText) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    }
    case QB_P_PASSKEY: {
      if (applying_property_array) return QBEvalStatus::kOk;
      if (!text_of(value, text)) return QBEvalStatus::kError;
      if (password_digest_ != nullptr) {
        // The digest is made with the key text stored in the stack, not with the engine's
        // constant, because the stored digest can only match one made with the same key text.
        EngineText digest = owned(scramble_password_digest(text, key_text_.get()));
        if (digest == nullptr) return QBEvalStatus::kError;
        if (strcmp(digest.get(), password_digest_.get()) != 0) return fail_with(QB_EE_WRONG_PASSKEY, text);
      }
      setState(true, QB_STACK_UNLOCKED);
      return QBEvalStatus::kOk;
    }
    case QB_P_DECORATIONS:
      if (!text_of(value, text)) return QBEvalStatus::kError;
      return setDecorationsProperty(text);
    case QB_P_MENUBAR: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      // A name that differs only in case counts as the same menu bar, and a missing one as empty,
      // so neither rebuilds the window.
      if (util_equal_nocase(text, QBString::fromCString(menubar_ != nullptr ? menubar_.get() : ""))) {
        return QBEvalStatus::kOk;
      }
      EngineText copy = owned(util_clone_text(text));
      if (copy == nullptr || !setMenubar(copy.get())) return QBEvalStatus::kError;
      if (isOpen()) {
        setWindowGeometry();
        updateMenubar();
        // The card is redrawn after the geometry and the menu bar have been brought up to date,
        // and only if there is one.
        if (current_card_ != nullptr) updateRect(cardRect());
      }
      return QBEvalStatus::kOk;
    }
    case QB_P_WINDOW_SHAPE: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      uint32_t shape = 0;
      if (!util_parse_uint32(text, shape)) return fail_with(QB_EE_STACK_NOT_A_NUMBER, text);
      window_shape_id_ = shape;
      if (shape != 0) {
        // A shape replaces all other decorations, so title, close and the rest are dropped.
        decorations_ = QB_DECORATIONS_SHAPE;
        flags_ |= QB_STACK_DECORATIONS;
      } else {
        decorations_ = static_cast<uint16_t>(decorations_ & ~QB_DECORATIONS_SHAPE);
        // Shape 0 goes back to the default decorations: with this flag clear, a read answers
        // "default" whatever bits remain.
        flags_ &= ~QB_STACK_DECORATIONS;
      }
      if (isOpen()) stack_update_window_shape(*this, window_);
      return QBEvalStatus::kOk;
    }
    case QB_P_STYLE: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      struct StyleWord {
        const char* word;
        uint32_t style;
      };
      // Several words share one number, so a read may give another word than was set: "dialog"
      // reads back as "modal" and "shadow" as "palette".
      static const StyleWord kWords[] = {{"modal", 3},   {"dialog", 3}, {"movable", 3},  {"modeless", 1},
                                         {"palette", 2}, {"shadow", 2}, {"roundrect", 2}};
      // A word not in the list, "toplevel" included, keeps 0 and makes a toplevel stack; no error
      // is given.
      uint32_t style = 0;
      for (const StyleWord& word : kWords) {
        if (util_equal_nocase(text, QBString::fromCString(word.word))) {
          style = word.style;
          break;
        }
      }
      // The number is or'ed in without a shift, so the style mask must cover the values 0 to 3,
      // and the old style has to be cleared first.
      flags_ = (flags_ & ~uint32_t{QB_STACK_STYLE}) | style;
      return QBEvalStatus::kOk;
    }
    case QB_P_ICON: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      uint32_t icon = 0;
      if (!util_parse_uint32(text, icon)) return fail_with(QB_EE_STACK_NOT_A_NUMBER, text);
      icon_id_ = icon;
      return QBEvalStatus::kOk;
    }
    case QB_P_LABEL: {
      if (!text_of(value, text)) return QBEvalStatus::kError;
      EngineText copy = owned(util_clone_text(text));
      return copy != nullptr && setTitle(copy.get()) ? QBEvalStatus::kOk : QBEvalStatus::kError;
    }
    case QB_P_PROPERTIES: {
      // While the flag is up, the password and passkey cases answer success without doing
      // anything, so an array that holds them can be applied without an error from either.
      QBSavedGlobal<bool> applying(applying_property_array, true);
      return QBObject::setProperty(part, property, value, name, index, effective);
    }
    default:
      return QBObject::setProperty(part, property, value, name, index, effective);
  }
}

// Sets one of the four link properties. They share one record, which exists only when the stack
// differs from the defaults, so setting the first one has to make it.
QBEvalStatus QBStack::setLinkProperty(uint16_t property, QBExecPoint& value) {
  QBString text;
  if (!text_of(value, text)) return QBEvalStatus::kError;
  if (text.length == 0) {
    // An empty text for any of the four drops the whole record, so clearing linkColor also loses
    // the stack's own hilite, visited and underline settings. The display colours are freed while
    // the record can still be reached.
    if (link_colors_ != nullptr) free_link_pixels(*link_colors_);
    setLinkColors(nullptr);
    return QBEvalStatus::kOk;
  }
  bool underline = false;
  // Parsed before a record is made, so a bad boolean leaves nothing to undo.
  if (property == QB_P_UNDERLINE_LINKS && !util_parse_boolean(text, underline)) {
    return fail_with(QB_EE_GLOBAL_NOT_A_BOOLEAN, text);
  }
  // A stack that has no colours of its own starts from the defaults; the record is
  // made aside, so that a colour that does not parse leaves the stack as it was.
  QBLinkColors* colors = link_colors_;
  QBLinkColors* made = nullptr;
  if (colors == nullptr) {
    made = new QBLinkColors;
    if (made == nullptr) return QBEvalStatus::kError;
    const QBLinkColors& defaults = default_link_colors();
    made->link = defaults.link;
    made->hilite = defaults.hilite;
    made->visited = defaults.visited;
    made->underline = defaults.underline;
    for (QBColor* color : {&made->link, &made->hilite, &made->visited}) {
      // The pixel copied from the defaults belongs to them. The record must get one of its own, or
      // free_link_pixels would later free a colour the defaults still use.
      color->pixel = 0;
      if (QBscreen != nullptr) {
        QBscreen->allocColor(*color, false);
      } else {
        color->pixel = QB_PIXEL_UNALLOCATED;
      }
    }
    colors = made;
  }
  bool ok = true;
  switch (property) {
    case QB_P_LINK_COLOR: ok = util_set_color(colors->link, colors->linkName, value, 0, 0); break;
    case QB_P_LINK_HILITE_COLOR: ok = util_set_color(colors->hilite, colors->hiliteName, value, 0, 0); break;
    case QB_P_LINK_VISITED_COLOR: ok = util_set_color(colors->visited, colors->visitedName, value, 0, 0); break;
    // Only underlineLinks is left here, and it cannot fail since its boolean was parsed above.
    default: colors->underline = underline ? 1 : 0; break;
  }
  if (!ok) {
    // Only a record made in this call is thrown away; one the stack already had stays in place.
    if (made != nullptr) {
      free_link_pixels(*made);
      delete made;
    }
    return QBEvalStatus::kError;
  }
  // The stack gets the new record only now, after its colour was accepted.
  if (made != nullptr) setLinkColors(made);
  return QBEvalStatus::kOk;
}

// Takes three forms: "default", a number, or words separated by commas. An empty text is none of
// these: it gives decorations of the stack's own with no bits, which read back as empty.
QBEvalStatus QBStack::setDecorationsProperty(const QBString& text) {
  decorations_ = 0;
  if (util_equal_nocase(text, "default"_qb)) {
    flags_ &= ~QB_STACK_DECORATIONS;
  } else {
    flags_ |= QB_STACK_DECORATIONS;
    double number = 0;
    if (text.length != 0 && util_strtonum(text, number, false)) {
      // The fraction is cut off. Casting a double outside the 64-bit range is undefined, so very
      // large numbers, and a NaN, become 0.
      const int64_t whole = std::fabs(number) < 9e15 ? static_cast<int64_t>(number) : 0;
      // Only the low 15 bits are kept, next to the marker that tells getProperty to answer a
      // number. So 5.9 is stored as 5, 32773 also as 5, and -1 as 32767.
      decorations_ = static_cast<uint16_t>(QB_DECORATIONS_NUMERIC | (static_cast<uint64_t>(whole) & 0x7FFF));
    } else {
      uint32_t at = 0;
      while (at <= text.length) {
        uint32_t end = at;
        while (end < text.length && text.sptr[end] != ',') ++end;
        const QBString item(text.sptr + at, end - at);
        // Empty items are passed over, so "title,,close" and a comma at the end are accepted.
        if (item.length != 0) {
          const DecorationWord* found = nullptr;
          for (const DecorationWord& word : kDecorationWords) {
            if (util_equal_nocase(item, QBString::fromCString(word.word))) found = &word;
          }
          if (found == nullptr) return fail_with(QB_EE_BAD_DECORATION, text);
          // Each word adds to the ones before it: "title, close" gives 0x1, then 0x1 | 0x11 =
          // 0x11.
          decorations_ |= found->adds;
        }
        if (end >= text.length) break;
        // Steps over the comma, and the loop that follows over blanks. Blanks before a comma are
        // not removed, so "title ,close" does not match a word.
        at = end + 1;
        while (at < text.length && (text.sptr[at] == ' ' || text.sptr[at] == '\t')) ++at;
      }
    }
  }
  return QBEvalStatus::kOk;
}

// Moves this stack to the main stacks or under another one. It works in order: find the named
// stack, refuse what is not possible, take this stack out of its old place, put it in the new one,
// and send mainStackChanged.
QBEvalStatus QBStack::setMainStackProperty(const QBString& text) {
  // The named stack among the main stacks and their substacks.
  QBStack* named = nullptr;
  if (QBmainstacks != nullptr) {
    QBStack* main = QBmainstacks;
    do {
      // Names are compared without regard to case, and a main stack is tried before its substacks.
      // The first match ends the search.
      if (util_equal_nocase(QBString::fromCString(main->name_ != nullptr ? main->name_.get() : ""), text)) named = main;
      for (QBStack* sub = main->substacks_; named == nullptr && sub != nullptr;) {
        if (util_equal_nocase(QBString::fromCString(sub->name_ != nullptr ? sub->name_.get() : ""), text)) named = sub;
        sub = qb_next(sub);
        if (sub == main->substacks_) break;
      }
      main = qb_next(main);
    } while (named == nullptr && main != QBmainstacks);
  }
  // This stack need not be in the lists searched above, so its own name is tried last; naming
  // itself is the way to ask to become a main stack.
  if (named == nullptr && util_equal_nocase(QBString::fromCString(name_ != nullptr ? name_.get() : ""), text)) named = this;
  if (named == nullptr) return fail_with(QB_EE_NO_SUCH_STACK, text);
  // Only a listed main stack can take substacks; naming a substack is refused.
  if (named != this && !isMainStackListed(named)) return fail_with(QB_EE_NOT_AN_OPEN_MAIN_STACK, text);
  // The home stack never moves, and a stack with substacks cannot go under another, which would
  // make a second level. It may still name itself.
  if (owner_ == nullptr || this == getHomeStack() || (substacks_ != nullptr && named != this)) {
    return fail_with(QB_EE_CANT_CHANGE_MAIN_STACK, text);
  }
  QBStack* home = getHomeStack();
  // Kept as a fallback owner for a new main stack when there is no home stack; for a former
  // substack it becomes the owner of its old main stack.
  QBObject* main_owner = owner_;
  // The stack must leave its old ring before it joins another, as it has only one link to the next
  // element. A main stack that names itself is taken out and added again.
  if (isMainStackListed(this)) {
    removeMainStack(this);
  } else if (owner_->getType() == QB_TYPE_STACK) {
    QBStack* main = static_cast<QBStack*>(owner_);
    main_owner = main->getOwner();
    main->removeSubstack(this);
  }
  if (named == this) {
    addMainStack(this);
    setOwner(home != nullptr && home != this ? home : main_owner);
  } else {
    named->addSubstack(this);
  }
  // Sent last, so a handler that asks for the main stack already finds the new one.
  sendMessage(QBString::fromCString("mainStackChanged"), nullptr, true, false);
  return QBEvalStatus::kOk;
}
