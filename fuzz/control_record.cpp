/*
 * Reads one control from an in-memory stream and hands it to the caller, who owns it. The first
 * function only opens the stream and picks the version, so an input starting with byte 6 uses
 * versions[2]; the second does the reading and the checks.
 */
#include "control_record.h"

#include "core/stackfile/iohelpers.h"
#include "fuzz_support.h"
#include "objects/control/control.h"
#include "platform/stream.h"

std::unique_ptr<QBControl> fuzz_read_control(const uint8_t* data, size_t size, const char* const (&versions)[4],
                                             QBObject* owner, int only_tag) {
  if (size == 0) return nullptr;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data) + 1, static_cast<uint32_t>(size - 1));
  return fuzz_read_control_from(stream, versions[data[0] & 3], owner, only_tag);
}

std::unique_ptr<QBControl> fuzz_read_control_from(QBStream* stream, const char* version, QBObject* owner,
                                                  int only_tag) {
  uint8_t tag = 0;
  QBIOStatus status = io_read_u8(tag, stream);
  QBControl* read = nullptr;
  if (status == QBIOStatus::kNormal && only_tag >= 0 && tag != only_tag) status = QBIOStatus::kError;
  if (status == QBIOStatus::kNormal) status = QBControl::readByTag(tag, stream, version, owner, read);
  // Both numbers have to be taken before the stream is closed, though they are checked only after
  // the control has an owner.
  const uint64_t position = os_tell(stream);
  const uint64_t length = os_file_size(stream);
  os_close_file(stream);
  std::unique_ptr<QBControl> control(read);
  fuzz_check(status == QBIOStatus::kNormal || control == nullptr, "a failed read left a control");
  fuzz_check(position <= length, "the reader went past the data");
  return control;
}
