// The button's tag-8 record with its tag-9 hilite records, and the repairs of the
// older forms ("2.3" icons, "2.0" rectangles and menus).
#include <cstring>
#include <memory>

#include "controls/button/button.h"
#include "core/stackfile/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/stackfile/stackheader.h"
#include "platform/stream.h"

namespace {

// One below 65535, the highest value a 2-byte field can hold.
constexpr size_t kShortStringLimit = 65534;

// Only the first three characters count, so "2.3.1" is still the old form and "2.4" is not. A null
// version is taken as the new form.
bool icons_in_old_form(const char* version) { return version != nullptr && strncmp(version, "2.3", 3) <= 0; }
bool old_rect_form(const char* version) { return version != nullptr && strncmp(version, "2.0", 3) <= 0; }

// A string of a 2-byte field that does not fit is an error rather than cut short.
QBIOStatus write_short_string(const char* text, QBStream* stream) {
  // Null skips the length check and goes on to io_write_string; a text of exactly 65534 bytes
  // still passes.
  if (text != nullptr && strlen(text) > kShortStringLimit) return QBIOStatus::kError;
  return io_write_string(text, stream, 2);
}

// The rectangle less n on every side, never below no size.
QBRectangle shrunk(const QBRectangle& rect, int16_t n) {
  QBRectangle r = rect;
  r.x = static_cast<int16_t>(r.x + n);
  r.y = static_cast<int16_t>(r.y + n);
  // Worked out in 32 bits so that a negative result shows: a width of 6 less 4 on both sides gives
  // -2 and becomes 0, where 16 unsigned bits would wrap to 65534.
  const int32_t w = int32_t{r.width} - 2 * n;
  const int32_t h = int32_t{r.height} - 2 * n;
  r.width = static_cast<uint16_t>(w < 0 ? 0 : w);
  r.height = static_cast<uint16_t>(h < 0 ? 0 : h);
  return r;
}

}  // namespace

// The tag byte is already consumed by the loop in QBButton::load, so reading starts at the card
// id, although save writes the tag itself.
QBIOStatus QBButtonHilite::load(QBStream* stream) {
  QBIOStatus status = io_read_u32(cardId, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u8(hilite, stream);
  return status;
}

QBIOStatus QBButtonHilite::save(QBStream* stream) const {
  QBIOStatus status = io_write_u8(QB_TAG_BUTTON_HILITE, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u32(cardId, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u8(hilite, stream);
  return status;
}

void QBButton::connectReader() {
  QBControl::setReader(QB_TAG_BUTTON, QBButton::read);
  QBControl::setMaker(QB_TYPE_BUTTON, [] { return static_cast<QBControl*>(new QBButton); });
  connectPopupMenus();
  connectLook();
}

QBIOStatus QBButton::read(QBStream* stream, const char* version, QBObject* owner, QBControl*& control) {
  // Held by a unique_ptr so that a failed load frees the half-read button; control is set only on
  // success, and the caller then owns the button.
  std::unique_ptr<QBButton> button(new QBButton);
  if (button == nullptr) return QBIOStatus::kError;
  button->setOwner(owner);
  const QBIOStatus status = button->load(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  control = button.release();
  return QBIOStatus::kNormal;
}

// The fields have no marks of their own: flags and modes already read decide which ones follow, so
// order and conditions must match save exactly.
QBIOStatus QBButton::load(QBStream* stream, const char* version) {
  QBIOStatus status = readRecord(stream, version);
  if (status != QBIOStatus::kNormal) return status;
  if (icons_in_old_form(version)) {
    // In the old form the first id is present whatever the flag says, and the flag only announces
    // the second. Afterwards the flag is set again by its present meaning, that icons_ exists: two
    // zero ids clear it, one nonzero id sets it.
    uint32_t icon = 0;
    uint32_t hilited = 0;
    status = io_read_u32(icon, stream);
    if (status == QBIOStatus::kNormal && (flags_ & QB_BUTTON_HAS_ICONS) != 0) status = io_read_u32(hilited, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (icon != 0 || hilited != 0) {
      icons_ = new Icons;
      if (icons_ == nullptr) return QBIOStatus::kError;
      icons_->ids[QB_ICON_PLAIN] = icon;
      icons_->ids[QB_ICON_HILITED] = hilited;
      flags_ |= QB_BUTTON_HAS_ICONS;
    } else {
      flags_ &= ~uint32_t{QB_BUTTON_HAS_ICONS};
    }
  } else if ((flags_ & QB_BUTTON_HAS_ICONS) != 0) {
    icons_ = new Icons;
    if (icons_ == nullptr) return QBIOStatus::kError;
    // The array's length is part of the file format: changing it changes how many ids are read
    // here and written by save.
    for (uint32_t& id : icons_->ids) {
      status = io_read_u32(id, stream);
      if (status != QBIOStatus::kNormal) return status;
    }
  }
  if ((flags_ & QB_BUTTON_HAS_LABEL) != 0) {
    status = io_read_string(label_, stream, 2);
    if (status != QBIOStatus::kNormal) return status;
  }
  if ((flags_ & QB_BUTTON_HAS_LABEL_WIDTH) != 0) {
    status = io_read_u16(label_width_, stream);
    if (status != QBIOStatus::kNormal) return status;
  }
  // This flag works the other way round: when it is set, no margins are stored. The order is left,
  // right, top, bottom.
  if ((flags_ & QB_BUTTON_DEFAULT_MARGINS) == 0) {
    int16_t margins[4] = {0, 0, 0, 0};
    for (int16_t& margin : margins) {
      status = io_read_i16(margin, stream);
      if (status != QBIOStatus::kNormal) return status;
    }
    setMargins(margins[0], margins[1], margins[2], margins[3]);
    if (hasDefaultMargins()) flags_ |= QB_BUTTON_DEFAULT_MARGINS;
  }
  status = io_read_string(menu_name_, stream, 2);
  if (status == QBIOStatus::kNormal && (flags_ & QB_BUTTON_HAS_TEXT) != 0) status = io_read_string(text_, stream, 2);
  uint8_t packed = 0;
  if (status == QBIOStatus::kNormal) status = io_read_u8(packed, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u8(menu_mode_, stream);
  if (status != QBIOStatus::kNormal) return status;
  // Two 4-bit values share the byte: 0x23 gives mouse button 3 and family 2.
  menu_mouse_button_ = packed & 0x0F;
  family_ = packed >> 4;
  if ((menu_mode_ == QB_MENU_OPTION || menu_mode_ == QB_MENU_TABBED) && (menu_name_ != nullptr || text_ != nullptr)) {
    uint16_t history = 0;
    status = io_read_u16(history, stream);
    if (status != QBIOStatus::kNormal) return status;
    // A stored choice past the menu's lines would index beyond them.
    const uint32_t lines = menuLineCount();
    // A stored 0 becomes 1, and 9 in a menu of 5 lines becomes 5. With no lines there is no upper
    // limit to apply.
    menu_history_ = history < 1 ? 1 : history;
    if (lines != 0 && menu_history_ > lines) menu_history_ = lines;
  }
  if ((flags_ & QB_BUTTON_HAS_MENU_LINES) != 0) {
    status = io_read_u16(menu_lines_, stream);
    if (status != QBIOStatus::kNormal) return status;
  }
  status = io_read_string(accelerator_text_, stream, 2);
  if (status == QBIOStatus::kNormal) status = io_read_u16(accelerator_key_, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u8(accelerator_modifiers_, stream);
  if (status == QBIOStatus::kNormal) status = io_read_u8(mnemonic_, stream);
  if (status != QBIOStatus::kNormal) return status;
  // The key code is a character of the file's own set, as its strings are.
  if (QBmacfile && accelerator_key_ > 0 && accelerator_key_ < 256) {
    char c = static_cast<char>(accelerator_key_);
    io_mac_to_iso(&c, 1);
    // Going through unsigned char avoids sign extension: 0xE4 becomes 228, where a signed char
    // would give 65508.
    accelerator_key_ = static_cast<unsigned char>(c);
  }
  // Has to wait until the menu name and mode are read, since the repair depends on both.
  if (old_rect_form(version)) repairOldRecord();
  status = readPropertySets(stream);
  if (status != QBIOStatus::kNormal) return status;
  for (;;) {
    uint8_t tag = 0;
    status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    // The hilite records carry no count; the first other tag ends them and is stepped back over,
    // so that the next reader finds it.
    if (tag != QB_TAG_BUTTON_HILITE)
      return os_seek_cur(stream, -1) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
    std::unique_ptr<QBButtonHilite> record(new QBButtonHilite(0, this));
    if (record == nullptr) return QBIOStatus::kError;
    status = record->load(stream);
    if (status != QBIOStatus::kNormal) return status;
    // appendTo changes the head through a base class pointer, hence the local copy and the cast
    // back. The ring takes over the record, which was released only after it loaded in full.
    QBListNode* ring = hilites_;
    record.release()->appendTo(ring);
    hilites_ = static_cast<QBButtonHilite*>(ring);
  }
}

void QBButton::repairOldRecord() {
  // The rectangle goes first because it depends on the flags as stored, which the steps below
  // change. A default button of 100 x 30 becomes 92 x 22, moved in by 4; the focus border is not
  // taken off as well.
  if ((flags_ & QB_BUTTON_DEFAULT) != 0) {
    rect_ = shrunk(rect_, 4);
  } else if ((flags_ & QB_FLAG_TRAVERSAL_ON) != 0 && (flags_ & QB_BUTTON_AUTO_ARM) == 0) {
    rect_ = shrunk(rect_, QB_FOCUS_BORDER_WIDTH);
  }
  if (menu_name_ != nullptr) {
    // The old style bits are cleared first, or they would mix with the menu style.
    flags_ = (flags_ & ~uint32_t{QB_BUTTON_STYLE}) | QB_BSTYLE_MENU | QB_FLAG_OPAQUE;
    if (menu_mode_ != QB_MENU_CASCADE) flags_ &= ~uint32_t{QB_BUTTON_AUTO_ARM};
  }
  if ((flags_ & QB_BUTTON_AUTO_ARM) != 0) flags_ |= QB_FLAG_TRAVERSAL_ON | QB_FLAG_OPAQUE;
}

QBIOStatus QBButton::save(QBStream* stream) {
  labelFromField();
  // Margins of 4 all round are not stored, so a record reads back as written.
  setFlag(hasDefaultMargins(), QB_BUTTON_DEFAULT_MARGINS);
  // load trusts this flag to tell whether ids follow, so it is taken from the pointer before the
  // record is written.
  setFlag(icons_ != nullptr, QB_BUTTON_HAS_ICONS);
  // The object record holds the design rectangle, without the frame and focus border.
  QBIOStatus status = io_write_u8(QB_TAG_BUTTON, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status != QBIOStatus::kNormal) return status;
  if (icons_ != nullptr) {
    for (uint32_t id : icons_->ids) {
      status = io_write_u32(id, stream);
      if (status != QBIOStatus::kNormal) return status;
    }
  }
  // load goes by QB_BUTTON_HAS_LABEL instead of the pointer, so the two have to agree here.
  if (label_ != nullptr) status = write_short_string(label_.get(), stream);
  if (status == QBIOStatus::kNormal && label_width_ != 0) status = io_write_u16(label_width_, stream);
  if (status == QBIOStatus::kNormal && (flags_ & QB_BUTTON_DEFAULT_MARGINS) == 0) {
    for (int16_t margin : {left_margin_, right_margin_, top_margin_, bottom_margin_}) {
      if (status == QBIOStatus::kNormal) status = io_write_i16(margin, stream);
    }
  }
  // Written even when null, because load reads this field unconditionally.
  if (status == QBIOStatus::kNormal) status = write_short_string(menu_name_.get(), stream);
  if (status == QBIOStatus::kNormal && text_ != nullptr) status = write_short_string(text_.get(), stream);
  // The masks keep each value within its 4 bits, so a large mouse button cannot spill into the
  // family.
  const auto packed = static_cast<uint8_t>(((family_ & 0x0F) << 4) | (menu_mouse_button_ & 0x0F));
  if (status == QBIOStatus::kNormal) status = io_write_u8(packed, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u8(menu_mode_, stream);
  if (status == QBIOStatus::kNormal && (menu_mode_ == QB_MENU_OPTION || menu_mode_ == QB_MENU_TABBED) &&
      (menu_name_ != nullptr || text_ != nullptr)) {
    // Capped instead of cut: 70000 is stored as 65535, where a bare cast would leave 4464.
    status = io_write_u16(static_cast<uint16_t>(menu_history_ > UINT16_MAX ? UINT16_MAX : menu_history_), stream);
  }
  if (status == QBIOStatus::kNormal && (flags_ & QB_BUTTON_HAS_MENU_LINES) != 0)
    status = io_write_u16(menu_lines_, stream);
  if (status == QBIOStatus::kNormal) status = write_short_string(accelerator_text_.get(), stream);
  if (status == QBIOStatus::kNormal) status = io_write_u16(accelerator_key_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u8(accelerator_modifiers_, stream);
  if (status == QBIOStatus::kNormal) status = io_write_u8(mnemonic_, stream);
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  if (status != QBIOStatus::kNormal || hilites_ == nullptr) return status;
  const QBButtonHilite* record = hilites_;
  // The list is a ring, so the walk ends on coming back to the head. The test comes last because
  // the first record is the head itself; an empty ring has already returned above.
  do {
    status = record->save(stream);
    record = qb_next(record);
  } while (status == QBIOStatus::kNormal && record != hilites_);
  return status;
}
