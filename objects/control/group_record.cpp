// The group record: tag 5, the common object record, the label and margins when
// they are stored, the property sets, the children's records and tag 6.
#include <cstring>
#include <memory>

#include "core/stackfile/iohelpers.h"
#include "objects/control/group.h"

namespace {

// The most characters a 2-byte length field holds.
constexpr size_t kShortStringLimit = 65534;

}  // namespace

QBIOStatus QBGroup::save(QBStream* stream) {
  // What the flags say is stored must agree with what is there.
  setFlag(label_ != nullptr, QB_GROUP_LABEL);
  setFlag(!hasDefaultMargins(), QB_GROUP_MARGINS);
  // A label too long for its field is an error, never cut.
  if (label_ != nullptr && strlen(label_.get()) > kShortStringLimit) return QBIOStatus::kError;
  // The children are stored at their unscrolled places.
  const int32_t dx = hscroll_;
  const int32_t dy = vscroll_;
  shiftContents(dx, dy);
  QBIOStatus status = io_write_u8(QB_TAG_GROUP, stream);
  if (status == QBIOStatus::kNormal) status = writeRecord(stream);
  if (status == QBIOStatus::kNormal && label_ != nullptr) status = io_write_string(label_.get(), stream, 2);
  if (status == QBIOStatus::kNormal && (flags_ & QB_GROUP_MARGINS) != 0) {
    status = io_write_u16(static_cast<uint16_t>(left_margin_), stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(static_cast<uint16_t>(right_margin_), stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(static_cast<uint16_t>(top_margin_), stream);
    if (status == QBIOStatus::kNormal) status = io_write_u16(static_cast<uint16_t>(bottom_margin_), stream);
  }
  if (status == QBIOStatus::kNormal) status = writePropertySets(stream);
  if (status == QBIOStatus::kNormal && children_ != nullptr) {
    QBControl* child = children_;
    do {
      status = child->save(stream);
      child = qb_next(child);
    } while (status == QBIOStatus::kNormal && child != children_);
  }
  if (status == QBIOStatus::kNormal) status = io_write_u8(QB_TAG_GROUP_END, stream);
  shiftContents(-dx, -dy);
  return status;
}

QBIOStatus QBGroup::load(QBStream* stream, const char* version) { return loadRecord(stream, version, 0); }

QBIOStatus QBGroup::loadRecord(QBStream* stream, const char* version, uint16_t depth) {
  QBIOStatus status = readRecord(stream, version);
  if (status == QBIOStatus::kNormal && (flags_ & QB_GROUP_LABEL) != 0) status = io_read_string(label_, stream, 2);
  if (status != QBIOStatus::kNormal) return status;
  if (label_ == nullptr) flags_ &= ~QB_GROUP_LABEL;
  if ((flags_ & QB_GROUP_MARGINS) != 0) {
    uint16_t margins[4] = {0, 0, 0, 0};
    for (uint16_t& margin : margins) {
      status = io_read_u16(margin, stream);
      if (status != QBIOStatus::kNormal) return status;
    }
    setMargins(static_cast<int16_t>(margins[0]), static_cast<int16_t>(margins[1]), static_cast<int16_t>(margins[2]),
               static_cast<int16_t>(margins[3]));
    if (hasDefaultMargins()) flags_ &= ~QB_GROUP_MARGINS;
  }
  status = readPropertySets(stream);
  if (status != QBIOStatus::kNormal) return status;
  for (;;) {
    // A group always ends with a tag: a record cut before it is damaged.
    uint8_t tag = 0;
    status = io_read_u8(tag, stream);
    if (status != QBIOStatus::kNormal) return status;
    if (tag == QB_TAG_GROUP_END) break;
    if (!isControlTag(tag))
      return os_seek_cur(stream, -1) == QBIOStatus::kNormal ? QBIOStatus::kNormal : QBIOStatus::kError;
    QBControl* child = nullptr;
    if (tag == QB_TAG_GROUP) {
      if (depth + 1 >= QB_MAX_GROUP_DEPTH) return refuseRecord("groups nested too deeply");
      std::unique_ptr<QBGroup> group(new QBGroup);
      if (group == nullptr) return QBIOStatus::kError;
      group->setOwner(this);
      status = group->loadRecord(stream, version, static_cast<uint16_t>(depth + 1));
      if (status != QBIOStatus::kNormal) return status;
      child = group.release();
    } else {
      status = readByTag(tag, stream, version, this, child);
      if (status != QBIOStatus::kNormal) return status;
    }
    QBListNode* head = children_;
    child->appendTo(head);
    children_ = static_cast<QBControl*>(head);
  }
  // Files of the first version drew every group with a frame: one that fits its
  // contents exactly was a plain grouping and loses it.
  if (version != nullptr && strncmp(version, "1.0", 3) == 0) {
    const QBRectangle rect = rect_;
    const uint32_t lock = flags_ & QB_FLAG_LOCK_LOC;
    flags_ |= QB_FLAG_LOCK_LOC;
    computeMinRect(false);
    flags_ = (flags_ & ~QB_FLAG_LOCK_LOC) | lock;
    rect_ = rect;
    if (rect.x == min_rect_.x && rect.y == min_rect_.y && rect.width == min_rect_.width &&
        rect.height == min_rect_.height) {
      flags_ &= ~(QB_FLAG_SHOW_BORDER | QB_FLAG_OPAQUE);
    }
  }
  return QBIOStatus::kNormal;
}
