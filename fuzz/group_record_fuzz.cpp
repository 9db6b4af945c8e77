// The group record with its children's records, from its tag on. The first byte
// chooses the file version (bits 0-1: "1.0", "1.3", "2.2", "2.4") and whether a key
// text is set (bit 2), as for a protected stack; the rest is the tag and the record.
// What reads is copied, searched and counted, and its properties read, as a stack
// would use it.
#include <memory>

#include "core/stackfile/globals.h"
#include "core/stackfile/stackheader.h"
#include "core/values/execpoint.h"
#include "control_record.h"
#include "fuzz_support.h"
#include "objects/base/object_properties.h"
#include "objects/control/group.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  static const char* const versions[] = {"1.0", "1.3", "2.2", "2.4"};
  if ((data[0] & 4) != 0) QBfilekey = kFuzzFileKey;
  // Other tags have readers of their own, with targets of their own.
  std::unique_ptr<QBControl> control = fuzz_read_control(data, size, versions, nullptr, QB_TAG_GROUP);
  QBfilekey = nullptr;
  if (control == nullptr) return 0;
  fuzz_check(control->getType() == QB_TYPE_GROUP, "a group tag made another control");

  QBGroup& group = static_cast<QBGroup&>(*control);
  std::unique_ptr<QBControl> copy(group.clone(false, 0));
  uint16_t count = 0;
  group.count(QB_TYPE_ANY_CONTROL, nullptr, count);
  uint16_t index = count;
  fuzz_check(group.findNum(QB_TYPE_ANY_CONTROL, index) == nullptr, "a control past the count was found");
  index = count != 0 ? static_cast<uint16_t>(count - 1) : 0;
  fuzz_check(count == 0 || group.findNum(QB_TYPE_ANY_CONTROL, index) != nullptr, "the last control was not found");
  group.findId(QB_TYPE_IMAGE, 1, true);
  group.computeMinRect(false);
  for (uint16_t property : {uint16_t{QB_P_LABEL}, uint16_t{QB_P_RECT}, uint16_t{389}, uint16_t{454}, uint16_t{308},
                            uint16_t{QB_P_CUSTOM_PROPERTY_SETS}}) {
    QBExecPoint ep;
    group.getProperty(0, property, ep, QBString(), false);
    if (copy != nullptr) copy->getProperty(0, property, ep, QBString(), false);
  }
  return 0;
}
