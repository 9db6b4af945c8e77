// Shared libraries of native code: the external libraries that stacks name. Only an
// absolute path is loaded, so that no name ever reaches the system's own search for
// libraries (the program's folder, the search path, the current folder).
#pragma once

struct QBLibrary;  // a loaded library: the system's handle

// Whether the path names a file from the root ("/x" on Linux; "C:/x" or "//server/x"
// on Windows, with either slash).
bool os_path_is_absolute(const char* path);
// Loads the library at the absolute path (separators "/"), resolving all its symbols
// now; null when the path is not absolute or the file is missing or no library. The
// caller frees it with os_free_library.
QBLibrary* os_load_library(const char* path);
// The address of the exported function of that name, or null.
using QBLibraryFunction = void (*)();
QBLibraryFunction os_library_function(QBLibrary* library, const char* name);
void os_free_library(QBLibrary* library);
