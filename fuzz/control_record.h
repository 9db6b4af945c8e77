// The control-record targets' common start: an input whose first byte chooses the
// file version and whose rest is a control's tag and record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class QBControl;
class QBObject;
struct QBStream;

// Reads the control the input holds: bits 0-1 of the first byte index `versions`,
// the rest is the tag and the record, read for a control of `owner` (null: of no
// stack). A tag other than `only_tag` (when it is not negative) fails, as if its
// record did not read. Checks that a failed read left no control and that the reader
// stayed within the data; null when nothing read (or the input is empty).
std::unique_ptr<QBControl> fuzz_read_control(const uint8_t* data, size_t size, const char* const (&versions)[4],
                                             QBObject* owner, int only_tag = -1);

// The same from the tag on, for a target that opened the stream and chose the version
// itself; the stream is closed.
std::unique_ptr<QBControl> fuzz_read_control_from(QBStream* stream, const char* version, QBObject* owner,
                                                  int only_tag = -1);
