// Reading a control record by its tag: the stack and group readers call this for
// every child record.
#include <cstdio>
#include <memory>

#include "core/script/globals.h"
#include "core/stackfile/iohelpers.h"
#include "core/values/variable.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"

namespace {

// The class of a control tag, for the refusal of classes not built yet.
const char* tag_class(uint8_t tag) {
  // A null name means that the tag starts no control. The group tag is not listed because its
  // callers test for it first.
  switch (tag) {
    case QB_TAG_BUTTON: return "button";
    case QB_TAG_FIELD: return "field";
    case QB_TAG_IMAGE: return "image";
    case QB_TAG_SCROLLBAR: return "scrollbar";
    case QB_TAG_MAGNIFIER: return "magnifier";
    case QB_TAG_COLOR_PALETTE: return "color palette";
    case QB_TAG_GRAPHIC: return "graphic";
    case QB_TAG_EPS: return "EPS object";
    case QB_TAG_PLAYER: return "player";
    default: return nullptr;
  }
}

}  // namespace

QBIOStatus QBControl::refuseRecord(const char* reason) {
  // The error status goes back even when there is no result variable to hold the reason.
  if (QBresult != nullptr) QBresult->setString(QBString::fromCString(reason));
  return QBIOStatus::kError;
}

bool QBControl::isControlTag(uint8_t tag) { return tag == QB_TAG_GROUP || tag_class(tag) != nullptr; }

// The table has 256 entries, one for each value of a byte, so the tag needs no range test.
// setMaker takes a 16-bit type and does need one.
void QBControl::setReader(uint8_t tag, QBControlReader reader) { QBcontrolreaders[tag] = reader; }

void QBControl::setMaker(uint16_t type, QBControl* (*maker)()) {
  // A type of 64 or more is dropped without a word, and make answers null for it.
  if (type < QB_CONTROL_MAKER_COUNT) QBcontrolmakers[type] = maker;
}

QBControl* QBControl::make(uint16_t type) {
  if (type >= QB_CONTROL_MAKER_COUNT || QBcontrolmakers[type] == nullptr) return nullptr;
  return QBcontrolmakers[type]();
}

QBIOStatus QBControl::readByTag(uint8_t tag, QBStream* stream, const char* version, QBObject* owner,
                                QBControl*& control) {
  control = nullptr;
  if (tag == QB_TAG_GROUP) {
    // The group is held here until its record is read whole, so a failed load deletes it and
    // control stays null.
    std::unique_ptr<QBGroup> group(new QBGroup);
    if (group == nullptr) return QBIOStatus::kError;
    group->setOwner(owner);
    const QBIOStatus status = group->load(stream, version);
    if (status != QBIOStatus::kNormal) return status;
    control = group.release();
    return QBIOStatus::kNormal;
  }
  const char* name = tag_class(tag);
  // This test comes before the table, so a reader installed for a tag without a name is not
  // reached.
  if (name == nullptr) return refuseRecord("unknown control record");
  if (QBcontrolreaders[tag] != nullptr) return QBcontrolreaders[tag](stream, version, owner, control);
  // The longest name, "color palette", makes a reason of 36 characters, which fits.
  char reason[64];
  snprintf(reason, sizeof reason, "can't read %s records yet", name);
  return refuseRecord(reason);
}
