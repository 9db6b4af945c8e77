// Colour texts through the screen.
#include "core/display/color_text.h"

#include <cstdio>
#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/values/execpoint.h"


// Works on local copies of the colour and name, so that a rejected text leaves the caller's pair
// untouched.
bool util_set_color(QBColor& color, char*& name, QBExecPoint& ep, uint32_t line, uint32_t column) {
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  const QBString text =
      ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.getString() : QBString();
  QBColor parsed = color;
  char* parsed_name = nullptr;
  if (QBscreen == nullptr || !QBscreen->parseColor(text, parsed, parsed_name)) {
    // A parse that fails may already have handed over a name, which would leak here.
    engine_delete(parsed_name);
    QBexecerrors.add(QB_EE_NOT_A_COLOR, line, column, text);
    return false;
  }
  QBscreen->freeColor(color);
  // Clears the pixel value that may have come along with the copy of the old colour.
  parsed.pixel = 0;
  QBscreen->allocColor(parsed, false);
  color = parsed;
  engine_delete(name);
  name = parsed_name;
  return true;
}

bool util_format_color(QBExecPoint& ep, const char* name, const QBColor& color) {
  if (name != nullptr) {
    if (ep.copyString(name, static_cast<uint32_t>(strlen(name)))) return true;
    ep.clear();
    return false;
  }
  char text[24];
  // The high byte of a 16-bit channel is its 8-bit value: 65535 gives 255.
  const int n = snprintf(text, sizeof text, "%d,%d,%d", color.red >> 8, color.green >> 8, color.blue >> 8);
  if (ep.copyString(text, static_cast<uint32_t>(n))) return true;
  ep.clear();
  return false;
}

void util_mask_shift_width(uint32_t mask, uint16_t& shift, uint16_t& width) {
  shift = 0;
  width = 0;
  // Handled first, since the search for a set bit would never end on an empty mask.
  if (mask == 0) {
    shift = 32;
    return;
  }
  while ((mask & (uint32_t{1} << shift)) == 0) ++shift;
  // Stops at the first clear bit: 0xF800 gives shift 11 and width 5, and of a mask with gaps only
  // the lowest run counts.
  for (uint16_t bit = shift; bit < 32 && (mask & (uint32_t{1} << bit)) != 0; ++bit) ++width;
}
