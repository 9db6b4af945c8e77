/*
 * Turns stored Mac text, font names and style words into the engine's forms. The text conversion
 * counts its output first and then fills one block of that size, so the counting test and the
 * writing switch must agree on which bytes grow. Fonts and styles are plain mappings with a
 * fallback.
 */
#include "import/hypercard/reader/hctext.h"

#include <cstring>

#include "core/base/memory.h"
#include "core/stackfile/iohelpers.h"

namespace {

constexpr uint8_t kMacNotEqual = 0xAD;
constexpr uint8_t kMacLessEqual = 0xB2;
constexpr uint8_t kMacGreaterEqual = 0xB3;
constexpr uint8_t kMacNotSign = 0xC2;

}  // namespace

bool hcimport_widens(uint8_t byte) {
  return byte == kMacNotEqual || byte == kMacLessEqual || byte == kMacGreaterEqual;
}

char* hcimport_mac_to_iso(const QBString& text, bool& failed) {
  if (text.length == 0) return nullptr;
  // Counted in 64 bits, since each widening byte adds one and a 32-bit count could wrap: "a",
  // 0xAD, "b" needs 4 characters.
  uint64_t length = text.length;
  for (uint32_t i = 0; i < text.length; i++) {
    if (hcimport_widens(static_cast<uint8_t>(text.sptr[i]))) length++;
  }
  if (length >= UINT32_MAX) {
    failed = true;
    return nullptr;
  }
  char* out = static_cast<char*>(engine_malloc(static_cast<size_t>(length) + 1));
  if (out == nullptr) {
    failed = true;
    return nullptr;
  }
  char* to = out;
  for (uint32_t i = 0; i < text.length; i++) {
    const uint8_t byte = static_cast<uint8_t>(text.sptr[i]);
    switch (byte) {
      case '\r': *to++ = '\n'; break;
      case kMacNotEqual: *to++ = '<'; *to++ = '>'; break;
      case kMacLessEqual: *to++ = '<'; *to++ = '='; break;
      case kMacGreaterEqual: *to++ = '>'; *to++ = '='; break;
      case kMacNotSign: *to++ = '\\'; break;
      default:
        *to = static_cast<char>(byte);
        io_mac_to_iso(to, 1);
        to++;
        break;
    }
  }
  *to = '\0';
  return out;
}

const char* hcimport_font_name(const QBString& name) {
  struct Entry {
    const char* mac;
    const char* engine;
  };
  static const Entry kFonts[] = {
      {"Courier", "courier"}, {"Monaco", "courier"},   {"Chicago", "helvetica"},
      {"Geneva", "helvetica"}, {"Helvetica", "helvetica"}, {"New York", "times"},
      {"Times", "times"},      {"Palatino", "times"},
  };
  for (const Entry& entry : kFonts) {
    // The length is compared first, so memcmp stays within both texts. Case counts: "monaco"
    // misses its entry and gets "helvetica".
    if (name.length == strlen(entry.mac) && memcmp(name.sptr, entry.mac, name.length) == 0) return entry.engine;
  }
  return "helvetica";
}

uint16_t hcimport_text_style(uint16_t style) {
  constexpr uint16_t kHcBold = 0x100, kHcItalic = 0x200, kHcUnderline = 0x400, kHcGroup = 0x8000;
  // Tested first because 0xFFFF has all the style bits set and would otherwise come out as 0x5157.
  if (style == 0xFFFF) return kHcPlainStyle;
  uint16_t result = (style & kHcBold) != 0 ? 0x57 : kHcPlainStyle;
  // Each style adds a bit of its own, so the sums never carry: bold italic, 0x300, gives 0x57 +
  // 0x100 = 0x157.
  if ((style & kHcItalic) != 0) result += 0x100;
  if ((style & kHcUnderline) != 0) result += 0x1000;
  if ((style & kHcGroup) != 0) result += 0x4000;
  return result;
}
