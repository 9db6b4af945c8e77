// What the engine tells scripts of its host: the system's name and version, the
// machine's architecture, and a fresh temporary file name. Each text is owned by the
// caller (engine_delete); null when the system cannot tell it or memory ran out.
#pragma once

// The system's name: "Win32" on Windows, the kernel's name elsewhere ("Linux").
char* os_platform();
// The system's name and release ("NT 10.0", "Linux 6.1.0").
char* os_system_version();
// The machine's and the processor's architecture ("x86", "x86_64", ...).
char* os_machine();
char* os_processor();
// A path in the temporary folder, with "/" as separator, of a file that does not
// exist: the name was taken by creating the file, which is removed again.
char* os_temp_name();
