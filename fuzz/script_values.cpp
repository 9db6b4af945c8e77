/*
 * Turns bytes into a script expression, and runs the handler "f" of a script on a bare object. The
 * expression can stand in the script text given to the runner. The runner sets engine globals for
 * one call and clears the display, stack bases and abort flag after it.
 */
#include "script_values.h"

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "platform/globals.h"

std::string fuzz_bytes_expression(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text = "base64Decode(\"";
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes make 24 bits, read as four 6-bit digits.
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    text += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
  }
  // One byte left gives two digits and two pads: "A" becomes "QQ==".
  if (i + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    text += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    text += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
  }
  return text + "\")";
}

void fuzz_run_handler(const std::string& script) {
  QBnofiles = true;
  static QBDisplay display;
  QBscreen = &display;
  const char base = 0;
  object_record_stack_base(&base);
  QBObject owner;
  QBObject object;
  object.setOwner(&owner);
  if (object.setScript(script.c_str()) && object.compileScript(false)) {
    object.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("f"), nullptr, true, false);
  }
  QBabortall = false;
  // base ends with this call, so no recorded address of it may remain.
  QBstackbase = nullptr;
  QBparsestackbase = nullptr;
  QBscreen = nullptr;
}
