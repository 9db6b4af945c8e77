// What the Windows program's entry needs of the system (Windows only: the Linux
// program takes its words as they come): its own words, rebuilt from
// the system's command line, and the report of a failed start.
#pragma once

#include <cstdint>

// Fills words (at most max) with the program's path in the engine's form and the
// words of its command line (split by w32_split_command_line); the count. The texts
// live as long as the program.
int os_program_words(char** words, int max);
// Shows text in the "Initialization Error" box, or writes it to standard error after
// that title when nobody can dismiss a box (no user interface).
void os_report_startup_failure(const char* text, bool headless);
