// The text block: its attributes and its tag-13 record.
#include "controls/text/block.h"

#include <cstring>

#include "core/base/qbstring.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_services.h"
#include "objects/control/control_services.h"
#include "objects/control/globals.h"

namespace {

// Files up to "1.3" store the font itself; files before "2.0" always store a name
// after a back colour.
bool old_font_form(const char* version) { return version != nullptr && strncmp(version, "1.3", 3) <= 0; }
// The compare covers three characters, so "1.2" is before "2.0" while "2.0" itself and "2.5" are
// not. A null version counts as current here and in the font test above.
bool before_two(const char* version) { return version != nullptr && strncmp(version, "2.0", 3) < 0; }

// Replaces an owned text by a copy of another (null or empty: none).
bool replace_text(char*& slot, const char* text) {
  // The copy is made before the old text is released. A failed clone therefore leaves the slot as
  // it was, and text may even point into the slot's own string.
  char* copy = nullptr;
  if (text != nullptr && text[0] != '\0') {
    copy = util_clone_cstring(text);
    if (copy == nullptr) return false;
  }
  // With null or empty text the copy is still null here, so clearing a slot allocates nothing and
  // cannot fail. Callers that pass null rely on this and ignore the result.
  engine_delete(slot);
  slot = copy;
  return true;
}

// With a null on either side the pointers themselves are compared, so null equals only null and an
// empty string differs from it.
bool same_text(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return strcmp(a, b) == 0;
}

// The flags member is left out, so colours with the same three channels match whatever their flags
// are.
bool same_rgb(const QBColor& a, const QBColor& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

QBIOStatus read_color(QBColor& color, QBStream* stream) {
  QBIOStatus status = io_read_u16(color.red, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(color.green, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(color.blue, stream);
  // The record holds only three 16-bit channels, so the flags are set here rather than read, even
  // when a read failed.
  color.flags = QB_COLOR_ALL;
  return status;
}

// Writes red, green and blue in the order read_color takes them. A failed write skips the
// remaining channels, and its status is returned.
QBIOStatus write_color(const QBColor& color, QBStream* stream) {
  QBIOStatus status = io_write_u16(color.red, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(color.green, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(color.blue, stream);
  return status;
}

}  // namespace

// The four texts belong to this record alone, which is why copying is deleted and duplicate()
// clones each of them.
QBBlockAttributes::~QBBlockAttributes() {
  engine_delete(foreColorName);
  engine_delete(backColorName);
  engine_delete(linkText);
  engine_delete(imageSource);
}

QBBlock::~QBBlock() { delete attributes_; }

// The copy gets its own attribute record and texts. Its position in a list is not carried over, so
// the caller has to link it in.
QBBlock* QBBlock::duplicate() const {
  QBBlock* copy = new QBBlock;
  if (copy == nullptr) return nullptr;
  copy->offset_ = offset_;
  copy->length_ = length_;
  if (attributes_ != nullptr) {
    if (!copy->ensureAttributes()) {
      // Deleting the half-built copy also releases its attribute record and whichever texts were
      // already cloned.
      delete copy;
      return nullptr;
    }
    QBBlockAttributes& mine = *copy->attributes_;
    mine.foreColor = attributes_->foreColor;
    mine.backColor = attributes_->backColor;
    mine.fontIndex = attributes_->fontIndex;
    mine.shift = attributes_->shift;
    if (!replace_text(mine.foreColorName, attributes_->foreColorName) ||
        !replace_text(mine.backColorName, attributes_->backColorName) ||
        !replace_text(mine.linkText, attributes_->linkText) ||
        !replace_text(mine.imageSource, attributes_->imageSource)) {
      delete copy;
      return nullptr;
    }
  }
  // All flag bits are taken over, including visited and link-pressed, which save() masks out.
  copy->flags_ = flags_;
  return copy;
}

// Creates the record on first use but sets no flag. The caller stores its value and then sets the
// matching bit, since the getters dereference attributes_ on the strength of the bit alone.
bool QBBlock::ensureAttributes() {
  if (attributes_ == nullptr) attributes_ = new QBBlockAttributes;
  return attributes_ != nullptr;
}

// Call this after clearing a bit, never before, because the remaining bits decide whether the
// record goes. The tabs bit is outside the mask, so it does not keep a record alive.
void QBBlock::tidyAttributes() {
  if ((flags_ & QB_BLOCK_ATTRIBUTES) == 0) freeAttributes();
}

// Pointer and attribute bits are reset together, which keeps the rule that a set attribute bit
// implies a record. Bits outside the mask, such as visited, survive.
void QBBlock::freeAttributes() {
  delete attributes_;
  attributes_ = nullptr;
  flags_ &= ~uint32_t{QB_BLOCK_ATTRIBUTES};
}

// The flags come first and decide which fields follow, so every field must be consumed in exactly
// this order. For example, flags 0x4008 in a "2.0" file mean a font index (2 bytes), a fore colour
// (6), then offset and length (2 each), 12 bytes after the flags. An error returns at once and
// leaves the block partly filled.
QBIOStatus QBBlock::load(QBStream* stream, const char* version, QBObject* holder) {
  QBIOStatus status = io_read_u32(flags_, stream);
  if (status != QBIOStatus::kNormal) return status;
  flags_ &= ~uint32_t{QB_BLOCK_VISITED | QB_BLOCK_LINK_PRESSED};
  // The record must exist before the fields below are read straight into it.
  if ((flags_ & QB_BLOCK_ATTRIBUTES) != 0 && !ensureAttributes()) return QBIOStatus::kError;
  if ((flags_ & QB_BLOCK_FONT) != 0) {
    if (old_font_form(version)) {
      char* name = nullptr;
      uint16_t size = 0;
      uint16_t style = 0;
      status = io_read_string(name, stream, 2);
      if (status == QBIOStatus::kNormal) status = io_read_u16(size, stream);
      if (status == QBIOStatus::kNormal) status = io_read_u16(style, stream);
      uint16_t index = 0;
      QBObject* stack = holder != nullptr ? holder->getStack() : nullptr;
      // The font is added only when name, size and style were all read. A missing name is passed
      // as an empty string.
      const bool added = status == QBIOStatus::kNormal && QBcontrolservices != nullptr &&
                         QBcontrolservices->addFont(stack, name != nullptr ? name : "", size, style, index);
      // The name is only needed for the call above and is released on the failure path too, hence
      // before the status check.
      engine_delete(name);
      if (status != QBIOStatus::kNormal) return status;
      if (added) {
        attributes_->fontIndex = index;
      } else {
        // The stream is already past the font fields, so loading can go on without an own font.
        // The closing tidyAttributes() drops the record if this was the last attribute bit.
        flags_ &= ~uint32_t{QB_BLOCK_FONT};
      }
    } else {
      status = io_read_u16(attributes_->fontIndex, stream);
      if (status != QBIOStatus::kNormal) return status;
      // An index the stack's table does not hold names no font.
      const char* name = nullptr;
      uint16_t size = 0;
      uint16_t style = 0;
      QBFontMetrics* font = nullptr;
      // Without object services the index cannot be checked and is kept as read.
      if (QBobjectservices != nullptr &&
          !QBobjectservices->getFontEntry(holder, attributes_->fontIndex, name, size, style, font)) {
        flags_ &= ~uint32_t{QB_BLOCK_FONT};
        attributes_->fontIndex = 0;
      }
    }
  }
  if ((flags_ & QB_BLOCK_FORE_COLOR) != 0) {
    status = read_color(attributes_->foreColor, stream);
    // The name is nested under the colour: a name bit without its colour bit reads nothing, and
    // save() follows the same rule.
    if (status == QBIOStatus::kNormal && (flags_ & QB_BLOCK_FORE_NAME) != 0) {
      status = io_read_string(attributes_->foreColorName, stream, 2);
    }
    if (status != QBIOStatus::kNormal) return status;
  }
  if ((flags_ & QB_BLOCK_BACK_COLOR) != 0) {
    status = read_color(attributes_->backColor, stream);
    if (status != QBIOStatus::kNormal) return status;
    // Before "2.0" the name is in the stream even when its bit is clear. Skipping it would
    // misplace every later read.
    if (before_two(version) || (flags_ & QB_BLOCK_BACK_NAME) != 0) {
      status = io_read_string(attributes_->backColorName, stream, 2);
      if (status != QBIOStatus::kNormal) return status;
      // The bit is added so that getBackColorName() finds the name and save(), which writes it
      // only under the bit, keeps it.
      if (before_two(version) && attributes_->backColorName != nullptr) flags_ |= QB_BLOCK_BACK_NAME;
    }
  }
  if ((flags_ & QB_BLOCK_SHIFT) != 0) {
    status = io_read_i16(attributes_->shift, stream);
    if (status != QBIOStatus::kNormal) return status;
  }
  if ((flags_ & QB_BLOCK_LINK) != 0) {
    status = io_read_string(attributes_->linkText, stream, 2);
    if (status != QBIOStatus::kNormal) return status;
  }
  if ((flags_ & QB_BLOCK_IMAGE) != 0) {
    status = io_read_string(attributes_->imageSource, stream, 2);
    if (status != QBIOStatus::kNormal) return status;
  }
  // A stored name or text that is absent stays marked, so that the record is written
  // back as it was read.
  status = io_read_u16(offset_, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u16(length_, stream);
  if (status != QBIOStatus::kNormal) return status;
  // Needed because the font branch may have cleared the only attribute bit.
  tidyAttributes();
  return QBIOStatus::kNormal;
}

// Takes no version: the font always goes out as a table index and the back colour's name only
// under its bit, which is the layout load() expects from "2.0" on. Any change to the field order
// has to be made in both methods.
QBIOStatus QBBlock::save(QBStream* stream) const {
  QBIOStatus status = io_write_u8(QB_TAG_TEXT_BLOCK, stream);
  if (status == QBIOStatus::kNormal)
    status = io_write_u32(flags_ & ~uint32_t{QB_BLOCK_VISITED | QB_BLOCK_LINK_PRESSED}, stream);
  if (status != QBIOStatus::kNormal) return status;
  // No record means no attribute bits, so the flags just written announce no fields and offset and
  // length follow directly.
  if (attributes_ != nullptr) {
    const QBBlockAttributes& a = *attributes_;
    if ((flags_ & QB_BLOCK_FONT) != 0) status = io_write_u16(a.fontIndex, stream);
    if (status == QBIOStatus::kNormal && (flags_ & QB_BLOCK_FORE_COLOR) != 0) {
      status = write_color(a.foreColor, stream);
      if (status == QBIOStatus::kNormal && (flags_ & QB_BLOCK_FORE_NAME) != 0)
        status = io_write_string(a.foreColorName, stream, 2);
    }
    if (status == QBIOStatus::kNormal && (flags_ & QB_BLOCK_BACK_COLOR) != 0) {
      status = write_color(a.backColor, stream);
      if (status == QBIOStatus::kNormal && (flags_ & QB_BLOCK_BACK_NAME) != 0)
        status = io_write_string(a.backColorName, stream, 2);
    }
    if (status == QBIOStatus::kNormal && (flags_ & QB_BLOCK_SHIFT) != 0) status = io_write_i16(a.shift, stream);
    if (status == QBIOStatus::kNormal && (flags_ & QB_BLOCK_LINK) != 0) status = io_write_string(a.linkText, stream, 2);
    if (status == QBIOStatus::kNormal && (flags_ & QB_BLOCK_IMAGE) != 0)
      status = io_write_string(a.imageSource, stream, 2);
  }
  if (status == QBIOStatus::kNormal) status = io_write_u16(offset_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(length_, stream);
  return status;
}

// Leaves index untouched when it returns false.
bool QBBlock::getFontIndex(uint16_t& index) const {
  if ((flags_ & QB_BLOCK_FONT) == 0) return false;
  index = attributes_->fontIndex;
  return true;
}

// The pointer leads into the block's own record and is valid only until that record is freed, for
// instance by clearing the last attribute.
const QBColor* QBBlock::getForeColor() const {
  return (flags_ & QB_BLOCK_FORE_COLOR) != 0 ? &attributes_->foreColor : nullptr;
}

const QBColor* QBBlock::getBackColor() const {
  return (flags_ & QB_BLOCK_BACK_COLOR) != 0 ? &attributes_->backColor : nullptr;
}

// Null can also mean that the bit is set but the loaded record held no name.
const char* QBBlock::getForeColorName() const {
  return (flags_ & QB_BLOCK_FORE_NAME) != 0 ? attributes_->foreColorName : nullptr;
}

const char* QBBlock::getBackColorName() const {
  return (flags_ & QB_BLOCK_BACK_NAME) != 0 ? attributes_->backColorName : nullptr;
}

bool QBBlock::getShift(int16_t& shift) const {
  if ((flags_ & QB_BLOCK_SHIFT) == 0) return false;
  shift = attributes_->shift;
  return true;
}

const char* QBBlock::getLinkText() const { return (flags_ & QB_BLOCK_LINK) != 0 ? attributes_->linkText : nullptr; }

const char* QBBlock::getImageSource() const {
  return (flags_ & QB_BLOCK_IMAGE) != 0 ? attributes_->imageSource : nullptr;
}

bool QBBlock::setFontIndex(uint16_t index) {
  if (!ensureAttributes()) return false;
  attributes_->fontIndex = index;
  flags_ |= QB_BLOCK_FONT;
  return true;
}

// Returns true when there is nothing to move: no own font, or no services to look it up with.
bool QBBlock::changeStack(const QBObject* old_stack, QBObject* new_stack) {
  uint16_t index = 0;
  if (!getFontIndex(index) || QBobjectservices == nullptr || QBcontrolservices == nullptr) return true;
  const char* name = nullptr;
  uint16_t size = 0, style = 0;
  QBFontMetrics* font = nullptr;
  if (!QBobjectservices->getFontEntry(old_stack, index, name, size, style, font) || name == nullptr) {
    clearFont();
    return true;
  }
  // The entry's name, size and style are what carry over, not its number: entry 4 of the old table
  // may become entry 1 of the new one. The result lands in the local index first, so a failure
  // leaves the stored one alone.
  if (!QBcontrolservices->addFont(new_stack, name, size, style, index)) return false;
  attributes_->fontIndex = index;
  return true;
}

// The bit is cleared first so that tidyAttributes() can free the record if the font was the last
// attribute.
void QBBlock::clearFont() {
  flags_ &= ~uint32_t{QB_BLOCK_FONT};
  if (attributes_ != nullptr) attributes_->fontIndex = 0;
  tidyAttributes();
}

bool QBBlock::setForeColor(const QBColor* color, const char* name) {
  if (color == nullptr) {
    if (attributes_ != nullptr) replace_text(attributes_->foreColorName, nullptr);
    // Both bits go together, because a name is only stored behind its colour.
    flags_ &= ~uint32_t{QB_BLOCK_FORE_COLOR | QB_BLOCK_FORE_NAME};
    tidyAttributes();
    return true;
  }
  if (!ensureAttributes()) return false;
  // An image block keeps no colour names.
  if (!replace_text(attributes_->foreColorName, (flags_ & QB_BLOCK_IMAGE) != 0 ? nullptr : name)) return false;
  // Colour and bits change only after the name was cloned, the last step that can fail, so a
  // failure keeps the previous colour and name.
  attributes_->foreColor = *color;
  flags_ |= QB_BLOCK_FORE_COLOR;
  // The bit follows the text actually kept, so a null or empty name, or an image block, clears it.
  flags_ = attributes_->foreColorName != nullptr ? flags_ | QB_BLOCK_FORE_NAME : flags_ & ~uint32_t{QB_BLOCK_FORE_NAME};
  return true;
}

// Works like setForeColor() on the back colour's fields, with the same order of steps.
bool QBBlock::setBackColor(const QBColor* color, const char* name) {
  if (color == nullptr) {
    if (attributes_ != nullptr) replace_text(attributes_->backColorName, nullptr);
    flags_ &= ~uint32_t{QB_BLOCK_BACK_COLOR | QB_BLOCK_BACK_NAME};
    tidyAttributes();
    return true;
  }
  if (!ensureAttributes()) return false;
  // Cloning comes before any change to colour or bits, so that returning false leaves those as
  // they were.
  if (!replace_text(attributes_->backColorName, (flags_ & QB_BLOCK_IMAGE) != 0 ? nullptr : name)) return false;
  attributes_->backColor = *color;
  flags_ |= QB_BLOCK_BACK_COLOR;
  flags_ = attributes_->backColorName != nullptr ? flags_ | QB_BLOCK_BACK_NAME : flags_ & ~uint32_t{QB_BLOCK_BACK_NAME};
  return true;
}

bool QBBlock::setShift(int16_t shift) {
  // Zero is represented by the absence of the bit, so getShift() returns false after setShift(0)
  // and the record stores no shift field.
  if (shift == 0) {
    flags_ &= ~uint32_t{QB_BLOCK_SHIFT};
    if (attributes_ != nullptr) attributes_->shift = 0;
    tidyAttributes();
    return true;
  }
  if (!ensureAttributes()) return false;
  attributes_->shift = shift;
  flags_ |= QB_BLOCK_SHIFT;
  return true;
}

bool QBBlock::setLinkText(const char* text) {
  if (text == nullptr || text[0] == '\0') {
    if (attributes_ != nullptr) replace_text(attributes_->linkText, nullptr);
    flags_ &= ~uint32_t{QB_BLOCK_LINK};
    tidyAttributes();
    return true;
  }
  // The bit is set only once the new text is in place; a failed clone keeps the old link and its
  // bit.
  if (!ensureAttributes() || !replace_text(attributes_->linkText, text)) return false;
  flags_ |= QB_BLOCK_LINK;
  return true;
}

bool QBBlock::setImageSource(const char* source) {
  if (source == nullptr || source[0] == '\0') {
    if (attributes_ != nullptr) replace_text(attributes_->imageSource, nullptr);
    flags_ &= ~uint32_t{QB_BLOCK_IMAGE};
    tidyAttributes();
    return true;
  }
  // The source has to be cloned before the colour names below are dropped, since those steps
  // cannot be undone if memory runs out.
  if (!ensureAttributes() || !replace_text(attributes_->imageSource, source)) return false;
  flags_ |= QB_BLOCK_IMAGE;
  // An image block keeps no colour names.
  replace_text(attributes_->foreColorName, nullptr);
  replace_text(attributes_->backColorName, nullptr);
  // Only the names go; the colours and their bits stay.
  flags_ &= ~uint32_t{QB_BLOCK_FORE_NAME | QB_BLOCK_BACK_NAME};
  return true;
}

// The test is one-sided: an empty other block matches, but an empty block asking about a non-empty
// one still goes through the full comparison.
bool QBBlock::sameAttributes(const QBBlock& other) const {
  if ((flags_ & QB_BLOCK_IMAGE) != 0 || (other.flags_ & QB_BLOCK_IMAGE) != 0) return false;
  if (other.length_ == 0) return true;
  const uint32_t names = QB_BLOCK_FORE_NAME | QB_BLOCK_BACK_NAME;
  // All other bits must agree, visited and link-pressed included. With the name bits masked,
  // 0x4000 and 0x44000 both give 0x4000, so a named and an unnamed colour with equal channels
  // match.
  if ((flags_ & ~names) != (other.flags_ & ~names)) return false;
  if (attributes_ == nullptr || other.attributes_ == nullptr) return attributes_ == other.attributes_;
  const QBBlockAttributes& a = *attributes_;
  const QBBlockAttributes& b = *other.attributes_;
  // The flags are known to agree by now, so testing this block's bits is enough for both sides.
  if ((flags_ & QB_BLOCK_FONT) != 0 && a.fontIndex != b.fontIndex) return false;
  if ((flags_ & QB_BLOCK_FORE_COLOR) != 0 && !same_rgb(a.foreColor, b.foreColor)) return false;
  if ((flags_ & QB_BLOCK_BACK_COLOR) != 0 && !same_rgb(a.backColor, b.backColor)) return false;
  if ((flags_ & QB_BLOCK_SHIFT) != 0 && a.shift != b.shift) return false;
  // No bit test is needed: setLinkText() nulls the text when it clears the bit, and two null texts
  // compare equal.
  return same_text(a.linkText, b.linkText);
}
