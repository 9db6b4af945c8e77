// What the system functions ask of the host: the free space of the current folder's
// drive, the drives, the special folders, the long, short and resolved forms of a
// path, and the output of a command line run by the system's shell. Texts are owned
// by the caller (engine allocator).
#pragma once

#include <cstdint>

class QBByteBuilder;

// Bytes free to this process on the drive of the current folder; false when the
// system cannot tell.
bool os_disk_space(double& bytes);
// The drives (on Windows "C:/" ...) or the mount points, one a line; false when they
// cannot be read or memory ran out.
bool os_volumes(QBByteBuilder& out);
// The folder of a name ("home", "desktop", "documents", "temporary", "preferences",
// "fonts" ...); null when the system has no such folder.
char* os_special_folder(const char* name);
// The full path with every link followed (long) or the system's short form of it;
// null when the file is not there.
char* os_long_file_path(const char* path);
char* os_short_file_path(const char* path);
// The target a link or shortcut file names; null when the file is no link.
char* os_resolve_alias(const char* path);

enum class QBShellStatus : uint8_t {
  Ran,         // the shell ran; its exit status is in `status`
  CantStart,   // no shell could be started
  TooLong,     // the output passed the 32-bit limit or memory ran out
};
// Runs the command line through the system's shell (/bin/sh -c, cmd.exe /c) with
// nothing on its input and collects its standard output until it ends.
QBShellStatus os_shell(const char* command, QBByteBuilder& out, int32_t& status);
