// Path separators and normalising, base64 and URL encoding.
#include "core/values/encoding.h"

#include <cstdint>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/urlbytes.h"
#include "core/values/execpoint.h"

namespace {

// The value as text: a number is formatted, an array or no value is the empty text.
bool prepare_text(QBExecPoint& ep) {
  // Formatting the number is the one step that can fail here; the other kinds end up as a text, if
  // need be an empty one.
  if (ep.kind == QB_VALUE_NUMBER) return ep.numberToString();
  if (ep.kind != QB_VALUE_STRING && ep.kind != QB_VALUE_BOTH) ep.clear();
  return true;
}

// The new text becomes the exec point's own buffer; the old buffer goes.
void adopt_buffer(QBExecPoint& ep, char* bytes, uint32_t size, uint32_t length) {
  // The source text may lie in the old buffer, so the encoders call this only once their output is
  // complete.
  engine_delete(ep.buffer);
  ep.buffer = bytes;
  ep.bufferSize = size;
  ep.text = bytes;
  ep.length = length;
  ep.kind = QB_VALUE_STRING;
}

// One pass looks at each character once, so a swapped one is not swapped back, and a second call
// restores the path.
void swap_separators(char* path) {
  for (char* p = path; *p != '\0'; ++p) {
    if (*p == '/') {
      *p = '\\';
    } else if (*p == '\\') {
      *p = '/';
    }
  }
}

// Moves the NUL-terminated text at `from` down to `to`.
void pull_down(char* to, const char* from) { memmove(to, from, strlen(from) + 1); }

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 72 characters are 18 groups of four, that is 54 source bytes. The line counter grows by four, so
// this must stay a multiple of four to be met exactly.
constexpr uint32_t kBase64Line = 72;

// Gives -1 for a character outside the alphabet, "=" included, which the decoder takes as "skip
// it".
int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// A character that is no hex digit counts as 0, so "%4g" decodes to 0x40.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

void util_path_to_engine(char* path) { swap_separators(path); }

void util_path_to_native(char* path) { swap_separators(path); }

// Each rewrite only shortens the text, so it works in the caller's array without a size. The
// patterns need the slash after the dots, which is why a trailing "/.." is not matched.
void util_fix_path(char* path) {
  char* p = path;
  while (*p != '\0') {
    if (p[0] == '/' && p[1] == '.' && p[2] == '.' && p[3] == '/') {
      char* back = p;
      while (back > path) {
        --back;
        if (*back == '/') break;
      }
      // In "/a/b/../c" the walk back stops at the slash before "b", and "/c" is pulled down there.
      // With "/../x" there is nothing to walk over, so the ".." is dropped and "/x" remains.
      if (*back == '/') {
        pull_down(back, p + 3);
      } else {
        // The first component of a relative path: it goes with its "/../".
        pull_down(back, p + 4);
      }
      // Go on from the joint, since the text pulled down may form a new pattern with what stands
      // there, as in "/a/b/../../c".
      p = back;
    } else if (p[0] == '/' && p[1] == '.' && p[2] == '/') {
      pull_down(p, p + 2);
    } else if (p[0] == '/' && p[1] == '/' && p != path) {
      pull_down(p, p + 1);
    } else {
      ++p;
    }
  }
}

bool util_base64_encode(QBExecPoint& ep) {
  if (!prepare_text(ep)) return false;
  const uint64_t n = ep.length;
  // Three bytes, or a shorter rest, give four characters: 100 bytes make 34 groups, 136
  // characters, and one line feed, 137 in all.
  const uint64_t characters = (n + 2) / 3 * 4;
  const uint64_t length = characters + characters / kBase64Line;
  // Keeps the size, one more for the closing zero byte, within 32 bits.
  if (length >= UINT32_MAX) return false;
  const uint32_t size = static_cast<uint32_t>(length) + 1;
  char* out = static_cast<char*>(engine_malloc(size));
  if (out == nullptr) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(ep.text);
  uint32_t written = 0;
  uint32_t line = 0;
  // Missing bytes of the last group count as zero and their characters become "=": "Ma" gives
  // "TWE=". The 64-bit index cannot wrap at the last step.
  for (uint64_t i = 0; i < n; i += 3) {
    const uint64_t rest = n - i;
    const uint32_t b0 = in[i];
    const uint32_t b1 = rest > 1 ? in[i + 1] : 0;
    const uint32_t b2 = rest > 2 ? in[i + 2] : 0;
    const uint32_t bits = (b0 << 16) | (b1 << 8) | b2;
    out[written++] = kBase64[(bits >> 18) & 0x3F];
    out[written++] = kBase64[(bits >> 12) & 0x3F];
    out[written++] = rest > 1 ? kBase64[(bits >> 6) & 0x3F] : '=';
    out[written++] = rest > 2 ? kBase64[bits & 0x3F] : '=';
    line += 4;
    // A full last line gets its line feed too, which is what the length computed above counts on.
    if (line == kBase64Line) {
      out[written++] = '\n';
      line = 0;
    }
  }
  out[written] = '\0';
  adopt_buffer(ep, out, size, written);
  return true;
}

bool util_base64_decode(QBExecPoint& ep) {
  if (!prepare_text(ep)) return false;
  if (ep.length == 0) {
    ep.clear();
    return true;
  }
  // Decoding writes over its own input, so the text must first be in the point's own buffer.
  if (!ep.grabString()) return false;
  char* bytes = ep.buffer;
  const uint32_t n = ep.length;
  uint32_t read = 0;
  uint32_t written = 0;
  for (;;) {
    uint32_t slots[4] = {0, 0, 0, 0};
    uint32_t padded = 0;
    for (uint32_t k = 0; k < 4 && padded == 0; ++k) {
      for (;;) {
        // The end of the text, "=" and a zero byte all close the group. "TWE=" stops at the fourth
        // slot with padded 1 and yields two bytes; "QQ==" stops at the third with padded 2 and
        // yields one.
        if (read >= n || bytes[read] == '=' || bytes[read] == '\0') {
          padded = 4 - k;
          if (read < n) ++read;
          break;
        }
        const int value = base64_value(static_cast<unsigned char>(bytes[read++]));
        if (value >= 0) {
          slots[k] = static_cast<uint32_t>(value);
          break;
        }
      }
    }
    // One character carries only six bits, less than a byte, so a group of none or one gives
    // nothing.
    if (padded >= 3) break;
    const uint32_t bits = (slots[0] << 18) | (slots[1] << 12) | (slots[2] << 6) | slots[3];
    // Output never passes input: four characters read give at most three bytes.
    bytes[written++] = static_cast<char>((bits >> 16) & 0xFF);
    if (padded < 2) bytes[written++] = static_cast<char>((bits >> 8) & 0xFF);
    if (padded < 1) bytes[written++] = static_cast<char>(bits & 0xFF);
    if (padded != 0) break;
  }
  ep.length = written;
  ep.kind = QB_VALUE_STRING;
  return true;
}

// Measures first and writes second, so qb_url_width and qb_url_put must agree on each byte or the
// block would be the wrong size.
bool util_url_encode(QBExecPoint& ep) {
  if (!prepare_text(ep)) return false;
  const auto* in = reinterpret_cast<const unsigned char*>(ep.text);
  const uint32_t n = ep.length;
  uint64_t length = 0;
  for (uint32_t i = 0; i < n; ++i) length += qb_url_width(in[i]);
  if (length >= UINT32_MAX) return false;
  const uint32_t size = static_cast<uint32_t>(length) + 1;
  char* out = static_cast<char*>(engine_malloc(size));
  if (out == nullptr) return false;
  uint32_t written = 0;
  for (uint32_t i = 0; i < n; ++i) written += qb_url_put(in[i], out + written);
  out[written] = '\0';
  adopt_buffer(ep, out, size, written);
  return true;
}

// No step writes more bytes than it reads, so the result can grow over the source in the same
// buffer.
bool util_url_decode(QBExecPoint& ep) {
  if (!prepare_text(ep)) return false;
  if (ep.length == 0) {
    ep.clear();
    return true;
  }
  if (!ep.grabString()) return false;
  char* bytes = ep.buffer;
  const uint32_t n = ep.length;
  uint32_t written = 0;
  for (uint32_t read = 0; read < n; ++read) {
    const char c = bytes[read];
    if (c == '+') {
      bytes[written++] = ' ';
    } else if (c == '%' && n - read > 2) {
      const char decoded = static_cast<char>((hex_value(bytes[read + 1]) << 4) | hex_value(bytes[read + 2]));
      read += 2;
      // Dropping it turns the "%0D%0A" that the encoder writes for a line feed back into a single
      // line feed.
      if (decoded != '\r') bytes[written++] = decoded;
    } else if (c == '\r') {
      bytes[written++] = '\n';
      if (read + 1 < n && bytes[read + 1] == '\n') ++read;
    } else {
      bytes[written++] = c;
    }
  }
  ep.length = written;
  ep.kind = QB_VALUE_STRING;
  return true;
}
