// The colour and pattern slots of an object: the compact arrays, the property
// setters, allocation while open, and the lookup of what a slot draws with.
#include <bit>
#include <cstring>
#include <utility>

#include "core/base/error.h"
#include "core/display/display.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/display/look.h"
#include "core/values/numbers.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/patterns.h"

namespace {

// Keeps the colours and patterns of an object's slots in compact arrays: presence_mask_ tells
// which slots have an entry, and the number of set bits below a slot gives its index. Colour bits
// start at bit 0 and pattern bits at bit 8, so slot numbers have to stay below 8. The setters
// parse a text, make room through createColor or createPattern and remove the slot's other kind.
// Pixels and pixmaps are held while the object is open, from openColors to closeColors. Drawing
// enters at setDrawColor, which asks lookupColor, and that climbs the owners until something
// answers.
constexpr uint16_t kPatternBase = 8;
// Pattern numbers below this are the built-in patterns, the images from this id on.
constexpr uint32_t kBuiltinPatternOffset = 136;



// Fill styles of a drawing context.
constexpr uint16_t kFillSolid = 1;
constexpr uint16_t kFillTiled = 2;

// State bit of an opaque object whose back is drawn in its hilite colour.
constexpr uint32_t kStateHiliteBack = 0x40;

// Turns a slot number into an array index. With mask 0b1011 and bit 3 the masked value is 0b0011,
// so the index is 2.
uint16_t bits_below(uint16_t mask, uint16_t bit) {
  return static_cast<uint16_t>(std::popcount(static_cast<unsigned>(mask & ((1u << bit) - 1))));
}

// The display holds an open object's colours; a closed object keeps only the values.
QBDisplay* open_display(const QBObject& object) { return object.isOpen() ? QBscreen : nullptr; }

// Overwrites the pixel without freeing it, so a colour still held has to go through release_color
// first.
void allocate(const QBObject& object, QBDisplay* display, QBColor& color) {
  color.pixel = 0;
  if (object.getType() == QB_TYPE_IMAGE) {
    display->allocNearestColor(color, false);
  } else {
    display->allocColor(color, false);
  }
}

void release_color(QBDisplay* display, QBColor& color) {
  // The unallocated mark stops a second free of the same pixel. Without a display the entry is
  // just marked.
  if (display != nullptr && color.pixel != QB_PIXEL_UNALLOCATED) display->freeColor(color);
  color.pixel = QB_PIXEL_UNALLOCATED;
}

// Copies `count` elements around a gap at `gap` (insert) into `to`.
template <class To, class From>
void copy_with_gap(To& to, From& from, uint16_t count, uint16_t gap) {
  // Place `gap` of `to` is left for the caller to fill, so `to` needs room for count + 1 elements.
  for (uint16_t i = 0; i < gap; ++i) to[i] = std::move(from[i]);
  for (uint16_t i = gap; i < count; ++i) to[i + 1] = std::move(from[i]);
}

template <class T>
void close_gap(T& array, uint16_t count, uint16_t index) {
  // Runs upward so that an element is read before it is overwritten. With a count of 0 or 1
  // nothing moves.
  for (uint16_t i = index; i + 1 < count; ++i) array[i] = std::move(array[i + 1]);
}

}  // namespace

bool QBObject::getColorIndex(uint16_t slot, uint16_t& index) const {
  if (slot >= QB_SLOT_COUNT || (presence_mask_ & (1u << slot)) == 0) return false;
  index = bits_below(presence_mask_, slot);
  return true;
}

bool QBObject::getPatternIndex(uint16_t slot, uint16_t& index) const {
  if (slot >= QB_SLOT_COUNT || (presence_mask_ & (1u << (slot + kPatternBase))) == 0) return false;
  // The shift drops the colour bits. Colours in slots 0 and 1 with a pattern in slot 2 make mask
  // 0x0403, shifted 0x04, so the pattern's index is 0.
  index = bits_below(static_cast<uint16_t>(presence_mask_ >> kPatternBase), slot);
  return true;
}

bool QBObject::createColor(uint16_t slot, uint16_t& index) {
  if (slot >= QB_SLOT_COUNT) return false;
  if (getColorIndex(slot, index)) return true;
  const uint16_t at = bits_below(presence_mask_, slot);
  QBColor* colors = engine_alloc_array<QBColor>(color_count_ + 1u);
  QBOwnedArray<QBOwnedText> names;
  // Both arrays are obtained before a member changes, so a failed allocation leaves the object as
  // it was.
  if (colors == nullptr || !names.allocate(color_count_ + 1u)) {
    engine_delete(colors);
    return false;
  }
  copy_with_gap(colors, colors_, color_count_, at);
  copy_with_gap(names, color_names_, color_count_, at);
  colors[at] = QBColor{QB_PIXEL_UNALLOCATED, 0, 0, 0, QB_COLOR_ALL, 0};
  engine_delete(colors_);
  colors_ = colors;
  color_names_ = std::move(names);
  ++color_count_;
  presence_mask_ |= static_cast<uint16_t>(1u << slot);
  index = at;
  return true;
}

void QBObject::destroyColor(uint16_t slot, uint16_t index) {
  // Expects the index that belongs to the slot, taken before the mask changes. The pixel is not
  // freed here; removeColorSlot releases it first.
  if (slot >= QB_SLOT_COUNT || index >= color_count_) return;
  close_gap(colors_, color_count_, index);
  close_gap(color_names_, color_count_, index);
  // The last entry moved down or went: its place holds no name.
  color_names_[color_count_ - 1u].reset();
  if (--color_count_ == 0) {
    engine_delete(colors_);
    colors_ = nullptr;
    color_names_.reset();
  }
  presence_mask_ &= static_cast<uint16_t>(~(1u << slot));
}

bool QBObject::createPattern(uint16_t slot, uint16_t& index) {
  if (slot >= QB_SLOT_COUNT) return false;
  if (getPatternIndex(slot, index)) return true;
  const uint16_t at = bits_below(static_cast<uint16_t>(presence_mask_ >> kPatternBase), slot);
  uint32_t* ids = engine_alloc_array<uint32_t>(pattern_count_ + 1u);
  QBDrawable** pixmaps = engine_alloc_array<QBDrawable*>(pattern_count_ + 1u);
  if (ids == nullptr || pixmaps == nullptr) {
    engine_delete(ids);
    engine_delete(pixmaps);
    return false;
  }
  copy_with_gap(ids, pattern_ids_, pattern_count_, at);
  copy_with_gap(pixmaps, pattern_pixmaps_, pattern_count_, at);
  ids[at] = 0;
  // No pixmap yet: setPattern fetches one if the object is open, otherwise openColors does so
  // later.
  pixmaps[at] = nullptr;
  engine_delete(pattern_ids_);
  engine_delete(pattern_pixmaps_);
  pattern_ids_ = ids;
  pattern_pixmaps_ = pixmaps;
  ++pattern_count_;
  presence_mask_ |= static_cast<uint16_t>(1u << (slot + kPatternBase));
  index = at;
  return true;
}

void QBObject::destroyPattern(uint16_t slot, uint16_t index) {
  if (slot >= QB_SLOT_COUNT || index >= pattern_count_) return;
  close_gap(pattern_ids_, pattern_count_, index);
  close_gap(pattern_pixmaps_, pattern_count_, index);
  if (--pattern_count_ == 0) {
    engine_delete(pattern_ids_);
    engine_delete(pattern_pixmaps_);
    pattern_ids_ = nullptr;
    pattern_pixmaps_ = nullptr;
  }
  presence_mask_ &= static_cast<uint16_t>(~(1u << (slot + kPatternBase)));
}

void QBObject::removeColorSlot(uint16_t slot) {
  uint16_t index = 0;
  if (!getColorIndex(slot, index)) return;
  // Has to come before destroyColor closes the gap, since afterwards this index holds the next
  // entry or nothing.
  release_color(open_display(*this), colors_[index]);
  destroyColor(slot, index);
}

void QBObject::removePatternSlot(uint16_t slot) {
  uint16_t index = 0;
  if (!getPatternIndex(slot, index)) return;
  QBPatternlist::release(pattern_pixmaps_[index]);
  destroyPattern(slot, index);
}

bool QBObject::setColor(uint16_t slot, const QBString& text) {
  if (text.empty()) {
    removeColorSlot(slot);
    return true;
  }
  uint16_t index = 0;
  const bool present = getColorIndex(slot, index);
  // Parsed aside first: a text that is no colour leaves the slots as they were.
  QBColor parsed = present ? colors_[index] : QBColor{};
  char* parsed_name = nullptr;
  const bool parsed_ok = color_parse(text, parsed, parsed_name);
  // Takes over the parsed name before the result is tested, so that it is freed on the failing way
  // out too.
  QBOwnedText name(parsed_name);
  if (!parsed_ok) {
    QBexecerrors.add(QB_EE_BAD_COLOR, 0, 0, text);
    return false;
  }
  if (!createColor(slot, index)) return false;
  // A slot keeps a colour or a pattern, not both. This changes the pattern arrays and the pattern
  // bit, so `index` still fits the colour.
  removePatternSlot(slot);
  QBDisplay* display = open_display(*this);
  release_color(display, colors_[index]);
  color_names_[index] = std::move(name);
  colors_[index] = parsed;
  // `parsed` may have begun as a copy of the old entry and carry its pixel, which has just been
  // released.
  colors_[index].pixel = QB_PIXEL_UNALLOCATED;
  if (display != nullptr) allocate(*this, display, colors_[index]);
  return true;
}

bool QBObject::setColors(const QBString& text) {
  QBColor parsed[QB_SLOT_COUNT]{};
  char* parsed_names[QB_SLOT_COUNT]{};
  const bool parsed_ok = color_parse_list(text, parsed, parsed_names, QB_SLOT_COUNT);
  QBOwnedText names[QB_SLOT_COUNT];
  for (uint16_t slot = 0; slot < QB_SLOT_COUNT; ++slot) names[slot].reset(parsed_names[slot]);
  if (!parsed_ok) {
    QBexecerrors.add(QB_EE_BAD_COLORS, 0, 0, text);
    return false;
  }
  QBDisplay* display = open_display(*this);
  for (uint16_t slot = 0; slot < QB_SLOT_COUNT; ++slot) {
    // The pattern goes even where the list gives no colour, so setting the colours clears the
    // patterns too.
    removePatternSlot(slot);
    if (parsed[slot].flags == 0) {
      removeColorSlot(slot);
      continue;
    }
    uint16_t index = 0;
    if (!createColor(slot, index)) return false;
    release_color(display, colors_[index]);
    color_names_[index] = std::move(names[slot]);
    colors_[index] = parsed[slot];
    colors_[index].pixel = QB_PIXEL_UNALLOCATED;
    if (display != nullptr) allocate(*this, display, colors_[index]);
  }
  return true;
}

bool QBObject::setPattern(uint16_t slot, const QBString& text) {
  if (text.empty()) {
    removePatternSlot(slot);
    return true;
  }
  uint32_t number = 0;
  if (!util_parse_uint32(text, number)) {
    QBexecerrors.add(QB_EE_BAD_PATTERN, 0, 0, text);
    return false;
  }
  uint16_t index = 0;
  if (getPatternIndex(slot, index)) {
    QBPatternlist::release(pattern_pixmaps_[index]);
  } else if (!createPattern(slot, index)) {
    return false;
  }
  // Number 5 becomes id 141, while 136 and above are taken as they are.
  pattern_ids_[index] = number < kBuiltinPatternOffset ? number + kBuiltinPatternOffset : number;
  if (isOpen()) pattern_pixmaps_[index] = QBPatternlist::get(pattern_ids_[index], this);
  // Done last, so that a failure above keeps the colour. It can't be left out: lookupColor tries
  // the colour first, and it would hide the pattern.
  removeColorSlot(slot);
  return true;
}

bool QBObject::setPatterns(const QBString& text) {
  const char* cursor = text.sptr;
  uint32_t remaining = text.length;
  for (uint16_t slot = 0; slot < QB_SLOT_COUNT; ++slot) {
    QBString line;
    if (remaining != 0) {
      const char* end = static_cast<const char*>(memchr(cursor, '\n', remaining));
      const uint32_t length = end != nullptr ? static_cast<uint32_t>(end - cursor) : remaining;
      line = QBString(cursor, length);
      cursor += length;
      remaining -= length;
      if (end != nullptr) {
        ++cursor;
        --remaining;
      }
    }
    if (!setPattern(slot, line)) return false;
  }
  return true;
}

void QBObject::openColors() {
  if (QBscreen != nullptr) {
    // Relies on the pixels being unallocated, as closeColors leaves them, because allocate does
    // not free.
    for (uint16_t i = 0; i < color_count_; ++i) allocate(*this, QBscreen, colors_[i]);
  }
  for (uint16_t i = 0; i < pattern_count_; ++i) pattern_pixmaps_[i] = QBPatternlist::get(pattern_ids_[i], this);
}

void QBObject::closeColors() {
  for (uint16_t i = 0; i < color_count_; ++i) release_color(QBscreen, colors_[i]);
  for (uint16_t i = 0; i < pattern_count_; ++i) QBPatternlist::release(pattern_pixmaps_[i]);
}

void QBObject::freeColorStore() {
  // Pixels and pixmaps have to be given back while the arrays that hold them still exist.
  if (isOpen()) closeColors();
  engine_delete(colors_);
  color_names_.reset();
  engine_delete(pattern_ids_);
  engine_delete(pattern_pixmaps_);
  colors_ = nullptr;
  pattern_ids_ = nullptr;
  pattern_pixmaps_ = nullptr;
  color_count_ = 0;
  pattern_count_ = 0;
  presence_mask_ = 0;
}

// Returns true with `color` set, or false with `pixmap` and its tile origin set. An object tries
// its own colour, its own pattern and its state rules, then its owner. With no owner left, or at a
// depth of 1, the defaults answer.
bool QBObject::lookupColor(uint16_t slot, bool hilite, bool opaque_rule, QBColor& color, QBDrawable*& pixmap,
                           int16_t& origin_x, int16_t& origin_y, QBDrawContext& dc,
                           const QBObject* requester) const {
  if (dc.getDepth() > 1) {
    uint16_t index = 0;
    if (getColorIndex(slot, index) && colors_[index].pixel != QB_PIXEL_UNALLOCATED) {
      color = colors_[index];
      return true;
    }
    if (getPatternIndex(slot, index) && pattern_pixmaps_[index] != nullptr) {
      pixmap = pattern_pixmaps_[index];
      const bool stack = getType() == QB_TYPE_STACK;
      // The origin comes from the object that holds the pattern, so objects inheriting it tile in
      // line with each other.
      origin_x = stack ? 0 : rect_.x;
      origin_y = stack ? 0 : rect_.y;
      return false;
    }
    const bool disabled = (getFlags() & QB_FLAG_DISABLED) != 0;
    if (slot == QB_SLOT_FORE && disabled) {
      color = dc.getGray();
      return true;
    }
    if (QBlookandfeel != QB_LOOK_MOTIF && opaque_rule && (getFlags() & QB_FLAG_OPAQUE) != 0 && !disabled &&
        slot == QB_SLOT_BACK) {
      color = dc.getWhite();
      return true;
    }
    if (owner_ != nullptr) {
      // The owner is asked with the opaque rule off, so the white back is for the object first
      // asked. `requester` stays the same, since the default hilite colour depends on who started
      // the search.
      return owner_->lookupColor(slot, hilite, false, color, pixmap, origin_x, origin_y, dc, requester);
    }
  }
  // The defaults at the top of the owners, and on one-bit contexts.
  switch (slot) {
    case QB_SLOT_FORE:
    case QB_SLOT_BOTTOM:
      color = hilite ? dc.getWhite() : dc.getBlack();
      break;
    case QB_SLOT_TOP:
      color = hilite ? dc.getBlack() : dc.getWhite();
      break;
    case QB_SLOT_BACK:
      color = dc.getBackground();
      break;
    case QB_SLOT_HILITE:
      color = requester != nullptr && requester->getType() == QB_TYPE_BUTTON ? QBaccentcolor : QBhilitecolor;
      break;
    case QB_SLOT_FOCUS: {
      const QBColor* theme = QBscreen != nullptr ? QBscreen->getThemeColors() : nullptr;
      color = theme != nullptr ? theme[3] : QBaccentcolor;
      break;
    }
    default:
      color = dc.getBlack();
      break;
  }
  return true;
}

void QBObject::setDrawColor(QBDrawContext& dc, uint16_t slot, bool hilite, bool swap) const {
  // A remapped slot already is its pressed form: its defaults must not flip again.
  bool flip_defaults = hilite;
  if (hilite) {
    // TOP becomes BOTTOM, whose default is black; flipping that as well would give white, the
    // default of the unpressed TOP again.
    if (slot == QB_SLOT_BACK) {
      slot = QB_SLOT_HILITE;
      flip_defaults = false;
    } else if (slot == QB_SLOT_TOP) {
      slot = QB_SLOT_BOTTOM;
      flip_defaults = false;
    } else if (slot == QB_SLOT_BOTTOM) {
      slot = QB_SLOT_TOP;
      flip_defaults = false;
    }
  }
  QBColor color{};
  QBDrawable* pixmap = nullptr;
  int16_t x = 0;
  int16_t y = 0;
  if (!lookupColor(slot, flip_defaults, false, color, pixmap, x, y, dc, this)) {
    dc.setFillStyle(kFillTiled, pixmap, x, y);
    return;
  }
  // At this depth lookupColor answers with a colour, so `back_pixmap` stays unused. The slot
  // tested is the remapped one: a hilited back is now HILITE and is compared too.
  if (swap && dc.getDepth() <= 1 && slot != QB_SLOT_BACK) {
    // Against a back colour of the same pixel the drawing would vanish.
    const bool hilited_back = (getFlags() & QB_FLAG_OPAQUE) != 0 && (getState() & kStateHiliteBack) != 0;
    QBColor back{};
    QBDrawable* back_pixmap = nullptr;
    if (lookupColor(hilited_back ? QB_SLOT_HILITE : QB_SLOT_BACK, false, false, back, back_pixmap, x, y, dc,
                    this) &&
        back.pixel == color.pixel) {
      // Turns pixel 0 into 1 and 1 into 0.
      color.pixel ^= 1;
    }
  }
  dc.setForeground(color);
  dc.setFillStyle(kFillSolid, nullptr, 0, 0);
}
