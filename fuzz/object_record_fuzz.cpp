// The common object part of a stored record and the property-set records after it.
// The first byte chooses the file version (bits 0-1: "1.3", "2.2", "2.4") and whether
// a key text is set (bit 2), as for a protected stack; the rest is the record. What
// reads is then duplicated and its properties read, as a stack would use it.
#include "core/stackfile/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "fuzz_support.h"
#include "objects/base/object.h"
#include "objects/base/object_properties.h"
#include "platform/stream.h"

namespace {

struct Duplicate : QBObject {
  Duplicate(const QBObject& source, bool& ok) : QBObject(source, ok) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  static const char* const versions[] = {"1.3", "2.2", "2.4", "2.4"};
  const char* version = versions[data[0] & 3];
  if ((data[0] & 4) != 0) QBfilekey = kFuzzFileKey;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data) + 1, static_cast<uint32_t>(size - 1));
  QBObject object;
  QBIOStatus status = object.readRecord(stream, version);
  if (status == QBIOStatus::kNormal) status = object.readPropertySets(stream);
  os_close_file(stream);
  QBfilekey = nullptr;
  if (status != QBIOStatus::kNormal) return 0;

  bool ok = false;
  Duplicate copy(object, ok);
  for (uint16_t property : {QB_P_COLORS, QB_P_PATTERNS, QB_P_RECT, QB_P_INK, QB_P_CUSTOM_KEYS,
                            QB_P_CUSTOM_PROPERTIES, QB_P_CUSTOM_PROPERTY_SETS, QB_P_SCRIPT}) {
    QBExecPoint ep;
    object.getProperty(0, property, ep, QBString(), true);
    copy.getProperty(0, property, ep, QBString(), false);
  }
  fuzz_check(!ok || copy.getColorCount() == object.getColorCount(), "a copy lost its colours");
  return 0;
}
