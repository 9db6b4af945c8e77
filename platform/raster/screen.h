// The program's screen with a user interface, for start-up to make (QBmakescreen): on
// Linux the drawing display with its windows in memory, on Windows the same drawing
// shown in the system's windows.
#pragma once

class QBDisplay;

// A new display, owned by the caller; null when memory ran out.
QBDisplay* platform_make_screen();

// The program's printer, for start-up to make (QBmakeprinter), owned by the caller:
// on Windows the system's printers; null where the program has none (Linux).
QBDisplay* platform_make_printer();
