// Texts, fonts and text styles of a HyperCard stack in the engine's terms.
#pragma once

#include <cstdint>

#include "core/base/qbstring.h"

// The stored Mac text as an engine text (a NUL-terminated engine block): carriage
// returns become line feeds, the Mac signs for not-equal, less-or-equal and
// greater-or-equal become "<>", "<=" and ">=", the Mac not-sign a backslash, and
// every other byte goes through the Mac Roman table. Null for an empty text; `failed`
// is set when memory ran out.
char* hcimport_mac_to_iso(const QBString& text, bool& failed);
// Whether a stored byte takes two characters once converted.
bool hcimport_widens(uint8_t byte);

// The engine font for a Mac font name: "courier", "helvetica" or "times".
const char* hcimport_font_name(const QBString& name);

// The engine text style of a HyperCard style word (0xFFFF: plain).
uint16_t hcimport_text_style(uint16_t style);
inline constexpr uint16_t kHcPlainStyle = 0x55;
