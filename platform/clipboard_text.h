// The system clipboard's text ends its lines with CR LF (or a lone CR, from older
// programs); the engine's text ends them with LF.
#pragma once

#include <cstddef>

// Turns every CR LF and every lone CR of the text into LF, in place; the new length.
size_t clipboard_text_to_engine(char* text, size_t length);
