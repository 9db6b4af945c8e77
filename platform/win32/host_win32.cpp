// The host description on Windows: the system version, the processor and the
// temporary folder.
#include <cstdio>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "core/base/memory.h"
#include "platform/host.h"
#include "platform/text_copy.h"

namespace {

// Literals and local buffers are both returned through this, so each caller gets a block of its
// own.
char* copy_text(const char* text) { return platform_copy_text(text, strlen(text)); }

const char* architecture() {
  SYSTEM_INFO info;
  // The native call tells the machine's processor even to a 32-bit program on 64-bit Windows,
  // where GetSystemInfo would describe the emulated one.
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL: return "x86";
    case PROCESSOR_ARCHITECTURE_AMD64: return "x86_64";
    case PROCESSOR_ARCHITECTURE_ARM: return "ARM";
    case PROCESSOR_ARCHITECTURE_ARM64: return "ARM64";
    case PROCESSOR_ARCHITECTURE_IA64: return "IA64";
    default: return "unknown";
  }
}

}  // namespace

char* os_platform() { return copy_text("Win32"); }

char* os_system_version() {
  OSVERSIONINFOA info;
  memset(&info, 0, sizeof info);
  // The size must be set before the call, which uses it to tell which structure it was given and
  // fails otherwise.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return nullptr;
  const char* family = info.dwPlatformId == VER_PLATFORM_WIN32_NT        ? "NT"
                       : info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? "Windows"
                                                                          : "WIN32s";
  char text[64];
  // Major 5 and minor 1 on the NT family give "NT 5.1".
  snprintf(text, sizeof text, "%s %lu.%lu", family, static_cast<unsigned long>(info.dwMajorVersion),
           static_cast<unsigned long>(info.dwMinorVersion));
  return copy_text(text);
}

char* os_machine() { return copy_text(architecture()); }

char* os_processor() { return copy_text(architecture()); }

char* os_temp_name() {
  char folder[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  // On success the length excludes the terminator; when the buffer is too small it is the size
  // needed, which is larger than the buffer.
  if (length == 0 || length > sizeof folder) return nullptr;
  // GetTempFileName creates the file to take the name; it is removed again.
  char path[MAX_PATH + 1];
  // The 0 lets the system pick a number that gives an unused name; with another number it would
  // neither check the name nor create the file.
  if (GetTempFileNameA(folder, "qb", 0, path) == 0) return nullptr;
  DeleteFileA(path);
  for (char* p = path; *p != '\0'; ++p) {
    if (*p == '\\') *p = '/';
  }
  return copy_text(path);
}
