// The common object part of every stored record, and the named custom property sets
// (tag-24 records) that follow a class's own record.
#include <bit>
#include <cstring>

#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "core/values/variable.h"
#include "objects/base/object.h"

namespace {

// High bits of the part word; its low four bits are the pattern count.
constexpr uint16_t kPartPropertySets = 0x8000;
constexpr uint16_t kPartBorderWidth = 0x4000;
constexpr uint16_t kPartShadowOffset = 0x2000;
constexpr uint16_t kPartToolTip = 0x1000;
constexpr uint16_t kPartAltId = 0x800;
constexpr uint16_t kPartInk = 0x400;
constexpr uint16_t kPartCantSelect = 0x200;
constexpr uint16_t kPartLongScript = 0x100;
constexpr uint16_t kPartHideFocusBorder = 0x40;
constexpr uint16_t kPartPatternCount = 0x0F;


// A script of this many bytes or more does not fit a 2-byte length field.
constexpr size_t kLongScript = 65535;
// The most characters a 2-byte length field holds.
constexpr size_t kShortStringLimit = 65534;

// Bytes of the smallest colour entry: three components and an empty name field.
constexpr uint64_t kColorEntryBytes = 8;

// A null text counts as fitting. A text of 65,534 characters passes and one of 65,535 is refused.
bool fits_short(const char* text) { return text == nullptr || strlen(text) <= kShortStringLimit; }

// A string of a 2-byte field that does not fit is an error: saving a shortened name
// would lose data without a word.
QBIOStatus write_short_string(const char* text, QBStream* stream) {
  // The length is checked before anything is written, so a refused string adds no bytes of its own
  // to the stream.
  if (!fits_short(text)) return QBIOStatus::kError;
  return io_write_string(text, stream, 2);
}

// Files up to version 1.3 store the font itself rather than a font-table index.
bool old_font_form(const char* version) { return version != nullptr && strncmp(version, "1.3", 3) <= 0; }
// Files before 2.3 keep property sets as "set[key]" keys of the default set.
bool before_property_sets(const char* version) { return version != nullptr && strncmp(version, "2.3", 3) < 0; }

// Null means that the list is empty or holds named sets only; writeOptionalParts has to tell that
// case apart from a default set.
QBVariable* default_set(QBVariable* sets) {
  for (QBVariable* set = sets; set != nullptr; set = set->getNext()) {
    if (set->getName().length == 0) return set;
  }
  return nullptr;
}

}  // namespace

// Writes the fields in the fixed order in which readRecord takes them back. The first failing
// write ends the work with its status, and what was written before it stays in the stream.
QBIOStatus QBObject::writeRecord(QBStream* stream) {
  const size_t script_length = script_ != nullptr ? strlen(script_.get()) : 0;
  const bool has_script = (flags_ & QB_FLAG_SCRIPT) != 0;
  // A script goes into one of two places: up to 65,534 bytes it follows the flags with a 2-byte
  // length, from 65,535 bytes on it becomes the last optional part with a 4-byte length. The
  // choice is made here because the flags are written long before the part word.
  const bool long_script = has_script && script_length >= kLongScript;
  uint16_t part = pattern_count_ & kPartPatternCount;
  // The flag is cleared in this copy only, so the object keeps its script flag while the record
  // tells the reader that no short script follows.
  uint32_t flags = flags_;
  if (long_script) {
    part |= kPartLongScript;
    flags &= ~QB_FLAG_SCRIPT;
  }
  QBIOStatus status = io_write_u32(id_, stream);
  if (status == QBIOStatus::kNormal) status = write_short_string(name_.get(), stream);
  if (status == QBIOStatus::kNormal) status = io_write_u32(flags, stream);
  if (status == QBIOStatus::kNormal && (flags & QB_FLAG_TEXT_ATTRIBUTES) != 0) {
    status = io_write_u16(font_index_, stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(text_height_, stream);
  }
  if (status == QBIOStatus::kNormal && (flags & QB_FLAG_SCRIPT) != 0)
    status = io_write_string(script_.get(), stream, 2);
  if (status == QBIOStatus::kNormal) status = io_write_u16(presence_mask_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(color_count_, stream);
  // An entry takes three 2-byte components and a name with its 2-byte length, hence at least the 8
  // bytes of kColorEntryBytes.
  for (uint16_t i = 0; status == QBIOStatus::kNormal && i < color_count_; ++i) {
    status = io_write_u16(colors_[i].red, stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(colors_[i].green, stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(colors_[i].blue, stream);
    if (status == QBIOStatus::kNormal) status = write_short_string(color_names_[i].get(), stream);
  }
  if (status != QBIOStatus::kNormal) return status;
  // Only values that differ from their defaults get a bit and bytes in the record. The reader
  // leaves a field alone when its bit is clear, so a record has to be read into an object that
  // still has its defaults.
  if (props_ != nullptr) part |= kPartPropertySets;
  if (border_width_ != QB_DEFAULT_BORDER_WIDTH) part |= kPartBorderWidth;
  if (shadow_offset_ != QB_DEFAULT_SHADOW_OFFSET) part |= kPartShadowOffset;
  if (tooltip_ != nullptr) part |= kPartToolTip;
  if (alt_id_ != 0) part |= kPartAltId;
  if (ink_ != QB_INK_SRC_COPY) part |= kPartInk;
  if ((extra_flags_ & QB_EXTRA_CANT_SELECT) != 0) part |= kPartCantSelect;
  if ((extra_flags_ & QB_EXTRA_HIDE_FOCUS_BORDER) != 0) part |= kPartHideFocusBorder;
  status = io_write_u16(part, stream);
  // The ids have no count of their own: the reader takes it from the low four bits of the part
  // word just written.
  for (uint16_t i = 0; status == QBIOStatus::kNormal && i < pattern_count_; ++i)
    status = io_write_u32(pattern_ids_[i], stream);
  if (status != QBIOStatus::kNormal) return status;
  // A focused control is stored at its plain size, without the focus border.
  const int32_t border = focusBorderWidth();
  // The sum is done in signed 32 bits so that a control narrower than its borders gives a negative
  // number instead of wrapping. With a border of 2, x 10 and width 100 are stored as 12 and 96; a
  // width of 3 gives -1 and is stored as 0.
  const int32_t width = static_cast<int32_t>(rect_.width) - 2 * border;
  const int32_t height = static_cast<int32_t>(rect_.height) - 2 * border;
  status = io_write_i16(static_cast<int16_t>(rect_.x + border), stream);
  if (status == QBIOStatus::kNormal) status = io_write_i16(static_cast<int16_t>(rect_.y + border), stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(static_cast<uint16_t>(width > 0 ? width : 0), stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(static_cast<uint16_t>(height > 0 ? height : 0), stream);
  if (status != QBIOStatus::kNormal) return status;
  return writeOptionalParts(stream, part);
}

// Writes the parts named by the bits of the part word, which is already in the stream. No part
// carries a mark of its own, so the order here and in readOptionalParts must stay the same.
QBIOStatus QBObject::writeOptionalParts(QBStream* stream, uint16_t part) {
  QBIOStatus status = QBIOStatus::kNormal;
  if ((part & kPartPropertySets) != 0) {
    // The bit is set as soon as the object has any set, even if all of them are named. Something
    // must then stand in the default set's place, and a 4-byte zero does.
    QBVariable* set = default_set(props_);
    status = set != nullptr ? set->writeArray(stream) : io_write_u32(0, stream);
  }
  if (status == QBIOStatus::kNormal && (part & kPartBorderWidth) != 0) status = io_write_u8(border_width_, stream);
  if (status == QBIOStatus::kNormal && (part & kPartShadowOffset) != 0) status = io_write_i8(shadow_offset_, stream);
  if (status == QBIOStatus::kNormal && (part & kPartToolTip) != 0) status = write_short_string(tooltip_.get(), stream);
  if (status == QBIOStatus::kNormal && (part & kPartAltId) != 0) status = io_write_u16(alt_id_, stream);
  if (status == QBIOStatus::kNormal && (part & kPartInk) != 0) status = io_write_u8(ink_, stream);
  if (status == QBIOStatus::kNormal && (part & kPartLongScript) != 0)
    status = io_write_string(script_.get(), stream, 4);
  return status;
}

// Fills the object field by field, so a failure part way leaves the fields read so far in place.
// Counts are checked against the masks and the rest of the stream before memory is taken for them.
QBIOStatus QBObject::readRecord(QBStream* stream, const char* version, ColorForm form) {
  QBIOStatus status = io_read_u32(id_, stream);
  // Counted even when the id could not be read.
  ++QBobjecttreechanges;
  if (status == QBIOStatus::kNormal) status = io_read_string(name_, stream, 2);
  if (status == QBIOStatus::kNormal) status = io_read_u32(flags_, stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_FLAG_TEXT_ATTRIBUTES) != 0) {
    if (old_font_form(version)) {
      // The font itself: the stack enters it into its font table when it reads its
      // objects; the object keeps the text height.
      char* font = nullptr;
      // Size and style are read only to move the stream past them; their values are dropped.
      uint16_t size = 0;
      uint16_t style = 0;
      status = io_read_string(font, stream, 2);
      // Freed before the status is looked at, so that a failed read takes the same path.
      engine_delete(font);
      if (status == QBIOStatus::kNormal) status = io_read_u16(text_height_, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(size, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(style, stream);
    } else {
      status = io_read_u16(font_index_, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(text_height_, stream);
    }
  }
  // The writer clears this flag for a long script, which then arrives with the optional parts.
  if (status == QBIOStatus::kNormal && (flags_ & QB_FLAG_SCRIPT) != 0) status = io_read_string(script_, stream, 2);
  // Mask and count stay in locals until they have been compared, so a refused record does not
  // change the object's own mask or count.
  uint16_t presence = 0;
  uint16_t count = 0;
  if (status == QBIOStatus::kNormal) status = io_read_u16(presence, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(count, stream);
  if (status != QBIOStatus::kNormal) return status;
  // Colour entries are held compactly, one per colour slot that the mask names, so a
  // count that disagrees with the mask would leave slots pointing past the entries.
  const auto slots = static_cast<uint16_t>(std::popcount(static_cast<unsigned>(presence & 0xFFu)));
  // In the slots form the count must match the mask exactly; otherwise extra entries are accepted.
  // Two slots with a count of 3 are refused in the first case and read in the second, while a
  // count of 1 is refused in both.
  if (form == ColorForm::slots ? slots != count : slots > count) return QBIOStatus::kError;
  presence_mask_ = presence;
  if (count != 0) {
    // A count that the rest of the stream cannot hold is refused before anything is
    // allocated for it.
    if (!io_stream_holds(stream, count * kColorEntryBytes)) return QBIOStatus::kError;
    colors_ = engine_alloc_array<QBColor>(count);
    if (colors_ == nullptr || !color_names_.allocate(count)) {
      // Pointer and count go back to an empty state together, since color_count_ has not been set
      // yet.
      engine_delete(colors_);
      colors_ = nullptr;
      return QBIOStatus::kError;
    }
    // Every entry gets a defined value before the count is published, because the reading below
    // can stop half way and leave later entries untouched.
    for (uint16_t i = 0; i < count; ++i) colors_[i] = QBColor();
    color_count_ = count;
    for (uint16_t i = 0; status == QBIOStatus::kNormal && i < count; ++i) {
      // The pixel holds the entry's index until the object is opened.
      colors_[i].pixel = i;
      colors_[i].flags = QB_COLOR_ALL;
      status = io_read_u16(colors_[i].red, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(colors_[i].green, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(colors_[i].blue, stream);
      if (status == QBIOStatus::kNormal) status = io_read_string(color_names_[i], stream, 2);
    }
    if (status != QBIOStatus::kNormal) return status;
  }
  uint16_t part = 0;
  status = io_read_u16(part, stream);
  if (status != QBIOStatus::kNormal) return status;
  const uint16_t patterns = part & kPartPatternCount;
  // The high byte has eight bits, so a pattern count of 9 to 15 can never match and is refused
  // here.
  if (std::popcount(static_cast<unsigned>(presence >> 8)) != patterns) return QBIOStatus::kError;
  if (patterns != 0) {
    if (!io_stream_holds(stream, patterns * uint64_t{4})) return QBIOStatus::kError;
    pattern_ids_ = engine_alloc_array<uint32_t>(patterns);
    pattern_pixmaps_ = engine_alloc_array<QBDrawable*>(patterns);
    if (pattern_ids_ == nullptr || pattern_pixmaps_ == nullptr) {
      engine_delete(pattern_ids_);
      engine_delete(pattern_pixmaps_);
      pattern_ids_ = nullptr;
      pattern_pixmaps_ = nullptr;
      return QBIOStatus::kError;
    }
    // The record holds ids only. The pixmaps start as null, and ids that a short stream does not
    // deliver stay 0.
    for (uint16_t i = 0; i < patterns; ++i) {
      pattern_ids_[i] = 0;
      pattern_pixmaps_[i] = nullptr;
    }
    pattern_count_ = patterns;
    for (uint16_t i = 0; status == QBIOStatus::kNormal && i < patterns; ++i)
      status = io_read_u32(pattern_ids_[i], stream);
    if (status != QBIOStatus::kNormal) return status;
  }
  // This is the plain rectangle as the writer stored it; the focus border is not added back here.
  status = io_read_i16(rect_.x, stream);
  if (status == QBIOStatus::kNormal) status = io_read_i16(rect_.y, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(rect_.width, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(rect_.height, stream);
  if (status != QBIOStatus::kNormal) return status;
  return readOptionalParts(stream, part, version);
}

// Takes the parts in the order of writeOptionalParts, each only if its bit is set.
QBIOStatus QBObject::readOptionalParts(QBStream* stream, uint16_t part, const char* version) {
  QBIOStatus status = QBIOStatus::kNormal;
  if ((part & kPartPropertySets) != 0) {
    QBVariable* set = new QBVariable;
    if (set == nullptr) return QBIOStatus::kError;
    // The set is linked in before it is read, so the object already holds it if reading fails.
    set->setNext(props_);
    props_ = set;
    status = set->readArray(stream);
    // For these versions the array just read still mixes the keys of several sets, so it is split
    // at once; a failed split fails the record.
    if (status == QBIOStatus::kNormal && before_property_sets(version) && !set->splitSetKeys())
      status = QBIOStatus::kError;
  }
  if (status == QBIOStatus::kNormal && (part & kPartBorderWidth) != 0) status = io_read_u8(border_width_, stream);
  if (status == QBIOStatus::kNormal && (part & kPartShadowOffset) != 0) status = io_read_i8(shadow_offset_, stream);
  if (status == QBIOStatus::kNormal && (part & kPartToolTip) != 0) status = io_read_string(tooltip_, stream, 2);
  if (status == QBIOStatus::kNormal && (part & kPartAltId) != 0) status = io_read_u16(alt_id_, stream);
  if (status == QBIOStatus::kNormal && (part & kPartInk) != 0) status = io_read_u8(ink_, stream);
  if (status != QBIOStatus::kNormal) return status;
  // These two bits are the whole value: no bytes follow for them.
  if ((part & kPartCantSelect) != 0) extra_flags_ |= QB_EXTRA_CANT_SELECT;
  if ((part & kPartHideFocusBorder) != 0) extra_flags_ |= QB_EXTRA_HIDE_FOCUS_BORDER;
  if ((part & kPartLongScript) != 0) {
    char* script = nullptr;
    status = io_read_string(script, stream, 4);
    if (status != QBIOStatus::kNormal) return status;
    script_.reset(script);
    // Puts back the flag that writeRecord took out for a long script. Without it the next save
    // would take the object for one without a script and leave the text out.
    flags_ |= QB_FLAG_SCRIPT;
  }
  return QBIOStatus::kNormal;
}

// Writes each named set as a tag byte, the name and the array. The default set is skipped because
// writeOptionalParts has put it into the object's own record.
QBIOStatus QBObject::writePropertySets(QBStream* stream) {
  for (QBVariable* set = props_; set != nullptr; set = set->getNext()) {
    const QBString& name = set->getName();
    if (name.length == 0) continue;
    // Sets before this one are already in the stream when an overlong name stops the save.
    if (name.length > kShortStringLimit) return QBIOStatus::kError;
    QBIOStatus status = io_write_u8(QB_TAG_PROPERTY_SET, stream);
    if (status == QBIOStatus::kNormal) status = io_write_string(name.sptr, stream, 2);
    if (status == QBIOStatus::kNormal) status = set->writeArray(stream);
    if (status != QBIOStatus::kNormal) return status;
  }
  return QBIOStatus::kNormal;
}

// Reads sets until the stream ends or another tag appears; both are a normal end.
QBIOStatus QBObject::readPropertySets(QBStream* stream) {
  for (;;) {
    if (!io_stream_holds(stream, 1)) return QBIOStatus::kNormal;
    uint8_t tag = 0;
    QBIOStatus status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    // Another tag belongs to the next record, so the stream steps back one byte and the next
    // reader finds it again.
    if (tag != QB_TAG_PROPERTY_SET)
      return os_seek_cur(stream, -1) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
    char* name = nullptr;
    status = io_read_string(name, stream, 2);
    if (status != QBIOStatus::kNormal) return status;
    // A named set needs the default set before it (the writer never leaves it out),
    // and a set record always has a name.
    QBVariable* set = name != nullptr && name[0] != '\0' ? new QBVariable : nullptr;
    // ensureDefaultSet also guarantees that props_ is not null, which the walk to the end of the
    // list below relies on.
    if (set == nullptr || !set->copyName(QBString::fromCString(name)) || ensureDefaultSet() == nullptr) {
      engine_delete(name);
      delete set;
      return QBIOStatus::kError;
    }
    engine_delete(name);
    // Appending keeps the sets in their stored order, so saving again writes them in the same
    // order.
    QBVariable* last = props_;
    while (last->getNext() != nullptr) last = last->getNext();
    // Linked before its array is read, so a set cut short still belongs to the object.
    last->setNext(set);
    status = set->readArray(stream);
    if (status != QBIOStatus::kNormal) return status;
  }
}
