// Base64 and URL decoding of script values, and the normalising of paths: any bytes
// decode without reading past the value; what the encoders write decodes back.
#include <cstring>
#include <string>

#include "core/values/encoding.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"

namespace {

bool set(QBExecPoint& ep, const std::string& bytes) {
  return ep.copyString(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string text(const QBExecPoint& ep) { return std::string(ep.text != nullptr ? ep.text : "", ep.length); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input = fuzz_text(data, size);

  QBExecPoint ep;
  if (set(ep, input) && util_base64_decode(ep)) fuzz_check(ep.length <= input.size(), "base64 grew");
  if (set(ep, input) && util_url_decode(ep)) fuzz_check(ep.length <= input.size(), "URL decoding grew");

  if (set(ep, input) && util_base64_encode(ep)) {
    util_base64_decode(ep);
    fuzz_check(text(ep) == input, "base64 does not read back");
  }
  // Line feeds become CR LF, and a decoded CR is dropped: only texts without CR
  // come back whole.
  if (input.find('\r') == std::string::npos && set(ep, input) && util_url_encode(ep)) {
    util_url_decode(ep);
    fuzz_check(text(ep) == input, "URL encoding does not read back");
  }

  std::string path(input.c_str());
  const size_t before = path.size();
  util_fix_path(path.data());
  fuzz_check(strlen(path.c_str()) <= before, "a fixed path grew");
  return 0;
}
