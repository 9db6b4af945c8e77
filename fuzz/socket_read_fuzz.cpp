// The rule by which a socket's read requests take received bytes: the peer's bytes
// are consumed request by request, and every request takes only bytes that are
// there, a delimiter read ending just after its delimiter.
#include <cstring>
#include <string>

#include "core/engine/socket.h"
#include "fuzz_support.h"

// Input: a flags byte (bit 0 open, bit 1 failed, bits 2-3 the request kind: count,
// until, to the end, anything), a count byte, a delimiter length byte, the delimiter,
// then the received bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size < 3) return 0;
  const bool open = (data[0] & 1) != 0;
  const bool failed = (data[0] & 2) != 0;
  const int kind = (data[0] >> 2) & 3;
  const uint32_t count = data[1];
  size_t until_length = data[2];
  if (until_length > size - 3) until_length = size - 3;
  const std::string until(reinterpret_cast<const char*>(data) + 3, until_length);
  std::string held(reinterpret_cast<const char*>(data) + 3 + until_length, size - 3 - until_length);

  const char* delimiter = kind == 1 ? until.data() : kind == 2 ? "\x04" : nullptr;
  const uint32_t delimiter_length = kind == 1 ? static_cast<uint32_t>(until.size()) : kind == 2 ? 1 : 0;
  const uint32_t wanted = kind == 0 ? count : 0;
  // The same request again and again, as queued reads of one kind would take the bytes.
  for (int pass = 0; pass < 64; ++pass) {
    const QBSocketReadCheck check =
        socket_read_check(held.data(), held.size(), wanted, delimiter, delimiter_length, open, failed);
    if (!check.complete) break;
    fuzz_check(check.bytes <= held.size(), "a read took bytes that were not there");
    if (check.eof) fuzz_check(!open, "an open socket reported the end of its stream");
    if (kind == 1 && !check.eof && delimiter_length != 0) {
      fuzz_check(check.bytes >= delimiter_length &&
                     memcmp(held.data() + check.bytes - delimiter_length, delimiter, delimiter_length) == 0,
                 "a delimiter read does not end with its delimiter");
      const std::string before = held.substr(0, check.bytes - 1);
      fuzz_check(before.find(until) == std::string::npos, "a delimiter read went past an earlier delimiter");
    }
    if (kind == 0 && wanted != 0 && !check.eof) fuzz_check(check.bytes == wanted, "a count read took another count");
    if (check.bytes == 0) break;
    held.erase(0, check.bytes);
  }
  return 0;
}
