// Colour texts: one colour (numbers, palette index, hexadecimal form or name) and
// the colour lists of the colormap; a list the engine writes reads back.
#include "core/base/memory.h"
#include "core/graphics/color.h"
#include "fuzz_support.h"

namespace {

constexpr uint16_t kCells = 16;

void free_names(char** names) {
  for (uint16_t i = 0; i < kCells; ++i) {
    engine_delete(names[i]);
    names[i] = nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input = fuzz_text(data, size);
  const QBString text = fuzz_string(input);

  QBColor color;
  char* name = nullptr;
  color_parse(text, color, name);
  engine_delete(name);
  color_parse_name(text, color);

  QBColor colors[kCells];
  char* names[kCells] = {};
  if (color_parse_list(text, colors, names, kCells)) {
    char* written = nullptr;
    uint32_t length = 0;
    if (color_colormap_text(colors, names, kCells, written, length)) {
      QBColor again[kCells];
      char* again_names[kCells] = {};
      fuzz_check(color_parse_list(QBString(written, length), again, again_names, kCells),
                 "a colormap text does not read back");
      free_names(again_names);
      engine_delete(written);
    }
  }
  free_names(names);
  return 0;
}
