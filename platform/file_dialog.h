// The rules of the system's file dialogs that need no system: the filter list built
// from a types text, the name and folder a dialog starts with, and the reply of the
// colour dialog.
#pragma once

#include <cstdint>

class QBByteBuilder;

// The filter list of the dialog: strings each ending in NUL, in pairs of description
// and pattern, the list ending with an empty string. An empty types text gives
// "All Files (*.*)" with "*.*"; a text with neither line feed nor comma is both the
// description and the pattern; otherwise each line feed and comma ends a string.
// False when memory ran out.
bool w32_file_dialog_filter(const char* types, uint32_t length, QBByteBuilder& filter);

// What the dialog starts with, both in native form (backslashes) and NUL-ended: with
// a folder and a name the name is the folder, a "\" unless it ends in one, and the
// name, and no folder is given; otherwise the name (or nothing) and the folder. The
// name is padded with NULs to at least `room` bytes, the room the dialog writes the
// chosen path into. False when memory ran out.
bool w32_file_dialog_start(const char* folder, const char* name, uint32_t room, QBByteBuilder& start_name,
                           QBByteBuilder& start_folder);

// The colour dialog's reply, "red,green,blue" with each 0-255; `text` holds at least 12
// bytes. Its length.
uint32_t w32_color_reply(uint8_t red, uint8_t green, uint8_t blue, char* text);
