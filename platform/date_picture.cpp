/*
 * Rewrites two foreign date notations into one %-picture dialect. Each converter walks its input
 * once from left to right and sends every piece through dates_put, which advances the shared count
 * and drops what no longer fits, keeping a byte for the NUL. Truncation is not reported. The
 * terminator is written once, after the walk, at that count.
 */
#include "platform/date_picture.h"

#include "platform/dates_tm.h"

namespace {

// The run length less one picks the column: "MMM" gives kMonth[2], "%b". Null tells the caller to
// write nothing, as for "yyy" or "ddddd". Every letter but M and d falls to the year row, so the
// caller must pass only M, d or y.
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
        dates_put(buffer, size, used, literal);
      }
      ++p;
      continue;
    }
    if (c != 'M' && c != 'd' && c != 'y') {
      const char literal[2] = {c, '\0'};
      dates_put(buffer, size, used, literal);
      ++p;
      continue;
    }
    uint32_t run = 0;
    while (p[run] == c) ++run;
    p += run;
    if (const char* picture = run_picture(c, run)) dates_put(buffer, size, used, picture);
  }
  buffer[used] = '\0';
}

void dates_convert_library_picture(const char* picture, char* buffer, uint32_t size) {
  if (size == 0) return;
  uint32_t used = 0;
  for (const char* p = picture; *p != '\0'; ++p) {
    if (*p != '%') {
      const char literal[2] = {*p, '\0'};
      dates_put(buffer, size, used, literal);
      continue;
    }
    ++p;
    // Skips one flag at most. The letter then has the flag at p[-1], or the "%" itself when there
    // was none, which is what the m and d cases test.
    if (*p == '#' || *p == '-' || *p == '_' || *p == '0' || *p == 'E' || *p == 'O') ++p;
    switch (*p) {
      case 'm': dates_put(buffer, size, used, p[-1] == '-' || p[-1] == '#' ? "%#m" : "%m"); break;
      case 'd': dates_put(buffer, size, used, p[-1] == '-' || p[-1] == '#' ? "%#d" : "%d"); break;
      case 'e': dates_put(buffer, size, used, "%#d"); break;
      case 'y': dates_put(buffer, size, used, "%y"); break;
      case 'Y': dates_put(buffer, size, used, "%Y"); break;
      case 'b': case 'h': dates_put(buffer, size, used, "%b"); break;
      case 'B': dates_put(buffer, size, used, "%B"); break;
      case 'a': dates_put(buffer, size, used, "%a"); break;
      case 'A': dates_put(buffer, size, used, "%A"); break;
      case 'D': dates_put(buffer, size, used, "%m/%d/%y"); break;
      case 'F': dates_put(buffer, size, used, "%Y-%m-%d"); break;
      // The picture ended inside a directive, so p stands on the NUL. Stepping back lets the
      // loop's ++p reach the NUL again and stop rather than read past it.
      case '\0': --p; break;
      default: break;  // time and zone directives have no place in a date
    }
  }
  buffer[used] = '\0';
}
