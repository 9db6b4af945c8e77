// The text attributes of a property value: the first byte chooses the property
// (textAlign to textStyle), the rest is the value. What parses must format to a text
// that parses back to the same stored form (but for a slant it does not name).
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"
#include "objects/base/textstyle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  const uint16_t property = static_cast<uint16_t>(QB_PROP_TEXT_ALIGN + data[0] % 5);
  const std::string text = fuzz_text(data + 1, size - 1);
  uint32_t flags = 0x960;
  char* font = nullptr;
  uint16_t height = 0;
  uint16_t size_value = 0;
  QBTextStyle style = QB_STYLE_PLAIN;
  if (textattr_parse(property, fuzz_string(text), flags, font, height, size_value, style)) {
    QBExecPoint ep;
    if (textattr_format(property, ep, flags, font, height, size_value, style)) {
      if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
      const std::string formatted(ep.text != nullptr ? ep.text : "", ep.length);
      uint32_t flags2 = 0x960;
      char* font2 = nullptr;
      uint16_t height2 = 0;
      uint16_t size2 = 0;
      QBTextStyle style2 = QB_STYLE_PLAIN;
      const bool again = textattr_parse(property, fuzz_string(formatted), flags2, font2, height2, size2, style2);
      fuzz_check(again, "a formatted text attribute does not parse");
      // The text names one slant: italic wins over oblique.
      const QBTextStyle shown =
          (style & QB_STYLE_ITALIC) != 0 ? static_cast<QBTextStyle>(style & ~QB_STYLE_OBLIQUE) : style;
      fuzz_check(flags2 == flags && height2 == height && size2 == size_value && style2 == shown,
                 "a formatted text attribute parses to another value");
      engine_delete(font2);
    }
  }
  engine_delete(font);
  QBexecerrors.clear();
  return 0;
}
