// Number texts: the general text-to-number conversion, the integer field scanner
// and its whole-text wrappers, and the numberFormat pattern.
#include <cstdio>

#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input = fuzz_text(data, size);
  const QBString text = fuzz_string(input);

  // Both settings of the last argument run on the same text. Neither result is checked, because a
  // text that is no number is an ordinary input here.
  double number = 0;
  util_strtonum(text, number, false);
  util_strtonum(text, number, true);

  // Field after field, the way property values with several numbers are read.
  for (char delimiter : {',', '\0'}) {
    // Each delimiter starts again from the whole text. The last two arguments of util_strtol
    // follow the delimiter: true, false for the comma and false, true for NUL.
    const char* cursor = input.data();
    uint32_t remaining = text.length;
    bool ok = true;
    while (remaining > 0 && ok) {
      const uint32_t before = remaining;
      util_strtol(cursor, remaining, delimiter, ok, delimiter == ',', delimiter == '\0');
      fuzz_check(remaining <= before, "the field scanner moved backwards");
      // The scanner moves cursor forward and lowers remaining by the same amount, so their sum
      // stays at the end of the input.
      fuzz_check(cursor + remaining == input.data() + input.size(), "cursor and remaining disagree");
      // A call that consumed nothing would scan the same field again without end.
      if (remaining == before) break;
    }
  }

  uint16_t u16 = 0;
  int16_t a = 0, b = 0, c = 0, d = 0;
  uint32_t u32 = 0;
  util_parse_uint16(text, u16);
  util_parse_int16(text, a);
  util_parse_uint32(text, u32);
  util_parse_point(text, a, b);
  util_parse_rect(text, a, b, c, d);
  int32_t i32 = 0;
  if (util_parse_int32(text, i32)) {
    // The longest text, "-2147483648", takes 11 characters and a NUL.
    char written[16];
    snprintf(written, sizeof written, "%d", i32);
    int32_t again = 0;
    fuzz_check(util_parse_int32(QBString::fromCString(written), again) && again == i32,
               "a 32-bit integer does not read back");
  }

  uint16_t width = 0, decimals = 0, forced = 0;
  if (util_parse_number_format(text, width, decimals, forced)) {
    QBExecPoint ep;
    // The three parsed numbers are compared, not the texts, since one format may be spelled in
    // more than one way.
    if (util_format_number_format(ep, width, decimals, forced)) {
      uint16_t w = 0, dd = 0, f = 0;
      fuzz_check(util_parse_number_format(ep.getString(), w, dd, f) && w == width && dd == decimals &&
                     f == forced,
                 "a numberFormat pattern does not read back");
    }
  }
  return 0;
}
