// Small text operations shared by the whole engine.
#pragma once

#include <cstdint>

#include "core/qbstring.h"

// Appends `text` to the NUL-terminated list buffer (null stands for the empty list),
// preceded by a line feed (line) or a comma (item) unless `first`. `length` is the
// buffer's text length and is kept up to date. False when memory ran out; the list
// is then unchanged.
bool util_add_line(char*& list, uint32_t& length, const QBString& text, bool first);
bool util_add_item(char*& list, uint32_t& length, const QBString& text, bool first);
