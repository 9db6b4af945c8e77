// Files and folders by path: what saving and finding stack files and the local URLs
// need of the operating system. Paths use "/" as their separator on every platform.
#pragma once

#include <cstdint>

class QBByteBuilder;

// True when the path names a file (`file` set) or a folder (`file` clear).
bool os_exists(const char* path, bool file);
// True for a folder and for a file without owner write permission.
bool os_is_read_only(const char* path);
bool os_delete_file(const char* path);
// Makes a folder (its parent must exist) and removes an empty one. True on success.
bool os_create_folder(const char* path);
bool os_delete_folder(const char* path);
// Makes `name` an alias of the file `target`: a symbolic link, on Windows a shell
// shortcut. True on success.
bool os_create_alias(const char* target, const char* name);
// Renames a file; a file of the new name must not exist. True on success.
bool os_rename(const char* from, const char* to);
// Renames `from` over `to` in one step, replacing a file of that name: the name gives
// the old file or the new one, never neither, and the change is on the disk when it
// returns true.
bool os_replace_file(const char* from, const char* to);
// The file that `path` names once every symbolic link on the way is followed, owned by
// the caller (engine allocator): a copy of the path when it is no link (always on
// Windows) or its target does not exist; null when memory ran out.
char* os_link_target(const char* path);
// Gives the file `to` the permission bits and the owner and group of the file `from`,
// as far as the process may change them. True when the permission bits were set.
bool os_copy_file_info(const char* from, const char* to);

// The current folder with "/" separators, owned by the caller (engine allocator);
// null when it cannot be read or memory ran out.
char* os_get_current_folder();
bool os_set_current_folder(const char* path);

// Appends the current folder's files (`files` set) or folders to `out`, one line
// each in the order the folder gives them, lines separated by line feeds. "." is
// left out; ".." is listed like any folder. The plain form gives the name; the
// detailed form the line "NAME,SIZE,,CREATED,MODIFIED,ACCESSED,0,0,0,MODE," with
// the URL-encoded name, the size in bytes, the three times in seconds since 1970
// and the permission bits in three octal digits. A folder that cannot be read adds
// nothing. False only when memory ran out or the text grew past the 32-bit limit.
bool os_list_files(bool files, bool detailed, QBByteBuilder& out);

// Calls `each` with the name (no folder) of every file in `folder`, in the order the
// folder gives them; a folder that cannot be read gives none.
void os_each_file(const char* folder, void (*each)(const char* name, void* context), void* context);

// Sets the file-creation mask and returns the one before.
uint32_t os_set_umask(uint32_t mask);
// Applies permission bits (0777 form); false on failure.
bool os_set_permissions(const char* path, uint32_t bits);

// Statuses of reading and writing a file whole for a URL.
enum class QBUrlFileStatus : uint8_t { kOk, kCantOpen, kReadError, kWriteError };

// Reads the whole file as bytes. On success `bytes` is a new NUL-terminated buffer
// owned by the caller (engine allocator; null for an empty file) of `length` bytes.
// Refused (can't open) while file access is disabled.
QBUrlFileStatus os_read_url_file(const char* path, char*& bytes, uint32_t& length);
// Opens or creates the file, writes the bytes and cuts the file after them. Refused
// (can't open) while file access is disabled.
QBUrlFileStatus os_write_url_file(const char* path, const char* bytes, uint32_t length);

// Opens a file or named pipe for reading commands from (the -input option); the
// descriptor, or -1 when it cannot be opened. Never blocks waiting for a writer.
int32_t os_open_descriptor(const char* name);
