// The EPS object's two readers of outside data. The first byte chooses: bit 0 clear,
// the rest is a PostScript file imported (its DOS header, preview section, bounding
// box and page comments scanned); set, bits 1-2 choose the file version ("1.3",
// "2.0", "2.4", "2.4") and the rest is the tag and a tag-19 record. What reads is
// copied, written again, scaled and has its properties read, as scripts would.
#include <memory>

#include "controls/eps/eps.h"
#include "core/values/execpoint.h"
#include "control_record.h"
#include "fuzz_support.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"

namespace {

void exercise(QBEPS& eps) {
  fuzz_check(eps.getPostScriptLength() == 0 || eps.getPostScript() != nullptr, "a program counted but not held");
  for (uint16_t i = 0; i < eps.getPageCount(); ++i) {
    fuzz_check(eps.getPageOffsets() != nullptr && eps.getPageOffsets()[i] <= eps.getPostScriptLength(),
               "a page past the program");
  }
  std::unique_ptr<QBControl> copy(eps.clone(false, 0));
  // postScript to pageCount: the program, angle, prolog, scales, bounding box, offsets
  // and extents, and the pages.
  for (uint16_t property = 343; property <= 358; ++property) {
    QBExecPoint ep;
    eps.getProperty(0, property, ep, QBString(), false);
  }
  const QBRectangle rect = eps.getRect();
  eps.setRect(QBRectangle{rect.x, rect.y, static_cast<uint16_t>(rect.width / 3 + 1), 5});
  eps.fitScale();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  QBStack stack;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data) + 1, static_cast<uint32_t>(size - 1));
  if ((data[0] & 1) == 0) {
    QBEPS eps;
    eps.setOwner(&stack);
    const bool imported = eps.import("fuzz/picture.eps", stream);
    os_close_file(stream);
    if (imported) exercise(eps);
    return 0;
  }
  static const char* const versions[] = {"1.3", "2.0", "2.4", "2.4"};
  std::unique_ptr<QBControl> control = fuzz_read_control_from(stream, versions[(data[0] >> 1) & 3], &stack);
  if (auto* eps = dynamic_cast<QBEPS*>(control.get())) exercise(*eps);
  return 0;
}
