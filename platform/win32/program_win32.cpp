// The Windows program's words and its start-up failure report: see platform/program.h.
#include <cstdio>
#include <cstring>
#include <memory>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/command_line.h"
#include "platform/program.h"

int os_program_words(char** words, int max) {
  if (max < 1) return 0;
  static char path[MAX_PATH + 1];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  path[length < MAX_PATH ? length : MAX_PATH] = '\0';
  for (char* p = path; *p != '\0'; ++p) {
    if (*p == '\\') *p = '/';
  }
  words[0] = path;
  // The command line begins with the program as it was started: quoted or a word.
  const char* line = GetCommandLineA();
  if (*line == '"') {
    const char* end = strchr(line + 1, '"');
    line = end != nullptr ? end + 1 : line + strlen(line);
  } else {
    while (*line != '\0' && *line != ' ' && *line != '\t') ++line;
  }
  static std::unique_ptr<char[]> rest;
  const size_t size = strlen(line) + 1;
  rest.reset(new (std::nothrow) char[size]);
  if (rest == nullptr) return 1;
  memcpy(rest.get(), line, size);
  return 1 + static_cast<int>(w32_split_command_line(rest.get(), words + 1, static_cast<uint32_t>(max - 1)));
}

void os_report_startup_failure(const char* text, bool headless) {
  if (headless) {
    fprintf(stderr, "Initialization Error: %s\n", text);
    fflush(stderr);
    return;
  }
  MessageBoxA(nullptr, text, "Initialization Error", MB_OK);
}
