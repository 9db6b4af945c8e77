/*
 * Builds the NUL-separated buffers a file dialog starts from and formats the colour dialog's
 * reply. The text goes into builders the caller supplies, and the first append that fails ends the
 * function with false. An embedded NUL is a separator here, so lengths are carried explicitly.
 */
#include "platform/file_dialog.h"

#include <cstdio>
#include <cstring>

#include "core/base/bytebuilder.h"

namespace {

// The literal's implicit NUL, counted by sizeof, is the empty string that ends the list.
constexpr char kAllFiles[] = "All Files (*.*)\0*.*\0";

// Appends the text with every "/" turned into "\".
bool append_native(QBByteBuilder& out, const char* text, uint64_t length) {
  bool too_long = false;
  // Null counts as failure only when bytes were asked for; an empty text has nothing to write.
  char* at = out.append(length, '\0', too_long);
  if (at == nullptr && length != 0) return false;
  for (uint64_t i = 0; i < length; ++i) at[i] = text[i] == '/' ? '\\' : text[i];
  return true;
}

bool append_nul(QBByteBuilder& out) {
  bool too_long = false;
  return out.append(1, '\0', too_long) != nullptr;
}

}  // namespace

bool w32_file_dialog_filter(const char* types, uint32_t length, QBByteBuilder& filter) {
  bool too_long = false;
  if (length == 0) return filter.appendBytes(kAllFiles, sizeof kAllFiles, too_long);
  const bool parted = memchr(types, '\n', length) != nullptr || memchr(types, ',', length) != nullptr;
  // A plain "*.txt" goes in twice, as description and as pattern. "Text,*.txt" goes in once, its
  // comma becoming the NUL between the two. The extra byte of each copy ends its last string.
  const uint32_t copies = parted ? 1 : 2;
  for (uint32_t copy = 0; copy < copies; ++copy) {
    char* at = filter.append(uint64_t{length} + 1, '\0', too_long);
    if (at == nullptr) return false;
    for (uint32_t i = 0; i < length; ++i) at[i] = types[i] == '\n' || types[i] == ',' ? '\0' : types[i];
  }
  return append_nul(filter);
}

bool w32_file_dialog_start(const char* folder, const char* name, uint32_t room, QBByteBuilder& start_name,
                           QBByteBuilder& start_folder) {
  const bool has_folder = folder != nullptr && *folder != '\0';
  const bool has_name = name != nullptr && *name != '\0';
  if (has_folder && has_name) {
    const size_t folder_length = strlen(folder);
    if (!append_native(start_name, folder, folder_length)) return false;
    // has_folder guarantees at least one character, so the index cannot wrap.
    const char last = folder[folder_length - 1];
    if (last != '/' && last != '\\' && !append_native(start_name, "\\", 1)) return false;
    if (!append_native(start_name, name, strlen(name))) return false;
  } else {
    if (has_name && !append_native(start_name, name, strlen(name))) return false;
    if (has_folder && !append_native(start_folder, folder, strlen(folder))) return false;
  }
  if (!append_nul(start_folder)) return false;
  const uint64_t used = start_name.length();
  bool too_long = false;
  // The count covers the whole builder, so start_name must arrive empty. With room 260, 20 bytes
  // used add 240 NULs; 260 used still add one, the terminator.
  return start_name.append(used < room ? room - used : 1, '\0', too_long) != nullptr;
}

uint32_t w32_color_reply(uint8_t red, uint8_t green, uint8_t blue, char* text) {
  // The longest reply, "255,255,255", is 11 characters and a NUL, exactly 12 bytes.
  return static_cast<uint32_t>(snprintf(text, 12, "%d,%d,%d", red, green, blue));
}
