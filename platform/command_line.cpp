/*
 * Cuts a command line into words in place and composes the message for a failed start; the words
 * point into the line, which must outlive them.
 */
#include "platform/command_line.h"

#include <cstdio>

uint32_t w32_split_command_line(char* line, char** words, uint32_t max) {
  for (char* p = line; *p != '\0'; ++p) {
    // Quoted words are changed too: "a b\c" -d gives the words a b/c and -d.
    if (*p == '\\') *p = '/';
  }
  uint32_t count = 0;
  char* p = line;
  while (count < max) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    const bool quoted = *p == '"';
    if (quoted) ++p;
    words[count++] = p;
    while (*p != '\0' && (quoted ? *p != '"' : *p != ' ' && *p != '\t')) ++p;
    if (*p == '\0') break;
    *p++ = '\0';
  }
  return count;
}

void w32_startup_failure_text(int count, char* const* words, char* buffer, uint32_t size) {
  if (size == 0) return;
  const char* stack = nullptr;
  // Skips word 0 and takes the first word without a leading dash as the stack's name.
  for (int i = 1; i < count && stack == nullptr; ++i) {
    if (words[i][0] != '-') stack = words[i];
  }
  snprintf(buffer, size, stack == nullptr ? "Can't find Home or Tools stack." : "Can't find stack \"%s\".", stack);
}
