// The words of a Windows command line (the text after the program's name), as the
// program entry hands them to the engine's start-up.
#pragma once

#include <cstdint>

// Splits line in place into at most max words and returns how many it found; words
// point into line. Backslashes become slashes first. Words are separated by blanks; a
// word that begins with a double quote ends at the next one (both quotes dropped; with
// no closing quote it takes the rest of the line), any other word at the next blank.
uint32_t w32_split_command_line(char* line, char** words, uint32_t max);

// The text of a failed start: "Can't find Home or Tools stack." without a stack word
// (any word not beginning with "-"), else "Can't find stack "<first such word>".".
// Cut to fit size bytes (terminated when size is not 0).
void w32_startup_failure_text(int count, char* const* words, char* buffer, uint32_t size);
