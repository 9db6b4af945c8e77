// Geometry texts: window geometry strings against a few screen sizes, and the
// rectangle and point texts of properties.
#include "core/graphics/geometry_string.h"
#include "core/values/numbers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input = fuzz_text(data, size);
  const QBString text = fuzz_string(input);

  const uint16_t screens[][2] = {{1024, 768}, {0, 0}, {65535, 65535}};
  for (const auto& screen : screens) {
    QBRectangle rect{};
    geometry_string_parse(text, rect, screen[0], screen[1]);
  }
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  util_parse_rect(text, left, top, right, bottom);
  util_parse_point(text, left, top);
  return 0;
}
