// What the printing commands share: the print job of the default stack, and the
// window that the system's dialogs belong to.
#pragma once

struct QBDrawable;

// Starts (or joins) the print job named by the default stack's title, else its name:
// null when it did, else the result text.
const char* printing_start_job();
// The default stack's window, else the top stack's; none when neither is open.
QBDrawable* printing_owner_window();
// The printer dialog chose a printer: the fonts made for the old one go, and every
// open stack that formats for printing refreshes its fonts.
void printing_printer_changed();
