// Point lists (one "x,y" per line, empty lines as separators): a list that reads
// without separators is written out and must read back to the same points.
#include "core/base/memory.h"
#include "core/graphics/geometry.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input = fuzz_text(data, size);

  QBPoint* points = nullptr;
  uint16_t count = 0;
  const bool whole = util_parse_points(points, count, fuzz_string(input));
  QBExecPoint ep;
  if (whole && util_format_points(points, count, ep)) {
    QBPoint* again = nullptr;
    uint16_t again_count = 0;
    fuzz_check(util_parse_points(again, again_count, ep.getString()) && again_count == count,
               "a point list does not read back");
    for (uint16_t i = 0; i < count; ++i) {
      fuzz_check(again[i].x == points[i].x && again[i].y == points[i].y, "a point reads back changed");
    }
    engine_delete(again);
  }
  engine_delete(points);
  return 0;
}
