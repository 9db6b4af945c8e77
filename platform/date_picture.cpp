#include "platform/date_picture.h"

namespace {

void put(char* buffer, uint32_t size, uint32_t& used, const char* text) {
  for (; *text != '\0' && used + 1 < size; ++text) buffer[used++] = *text;
}

const char* run_picture(char c, uint32_t run) {
  static const char* const kMonth[] = {"%#m", "%m", "%b", "%B"};
  static const char* const kDay[] = {"%#d", "%d", "%a", "%A"};
  static const char* const kYear[] = {"%#y", "%y", nullptr, "%Y"};
  if (run < 1 || run > 4) return nullptr;
  return (c == 'M' ? kMonth : c == 'd' ? kDay : kYear)[run - 1];
}

}  // namespace

void dates_convert_system_picture(const char* system, char* buffer, uint32_t size) {
  if (size == 0) return;
  uint32_t used = 0;
  for (const char* p = system; *p != '\0';) {
    const char c = *p;
    if (c == '\'') {
      const char* end = p + 1;
      while (*end != '\0' && *end != '\'') ++end;
      if (*end == '\0') break;
      for (++p; p < end; ++p) {
        const char literal[2] = {*p, '\0'};
        put(buffer, size, used, literal);
      }
      ++p;
      continue;
    }
    if (c != 'M' && c != 'd' && c != 'y') {
      const char literal[2] = {c, '\0'};
      put(buffer, size, used, literal);
      ++p;
      continue;
    }
    uint32_t run = 0;
    while (p[run] == c) ++run;
    p += run;
    if (const char* picture = run_picture(c, run)) put(buffer, size, used, picture);
  }
  buffer[used] = '\0';
}
