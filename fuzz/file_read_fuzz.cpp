// Reading a file with the read command: the input's first bytes choose the form of
// the read and its delimiter, the rest is the file, read through the engine's open
// files from start to end (mapped, as a read-only file is). Reads that keep every
// byte (characters, a delimiter other than the line end, the rest at once) must give
// back the file exactly; every other form takes no more than the file holds.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/script/handlerlist.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "fuzz_support.h"
#include "objects/base/object.h"
#include "platform/os.h"

namespace {

// What the pieces read, joined, are.
enum class Joined {
  kFile,    // the file's bytes (in text mode no more bytes than it holds)
  kAtMost,  // no more bytes than the file holds
  kNumbers  // the values of binary units
};

struct Form {
  const char* read;  // after "read from file F"; %c stands for the delimiter's code
  Joined joined;
};

const Form kForms[] = {
    {"for 1 line", Joined::kAtMost},  {"until return", Joined::kAtMost}, {"for 2 lines", Joined::kAtMost},
    {"for 7 chars", Joined::kFile},   {"for 1 char", Joined::kFile},     {"until numToChar(%c)", Joined::kFile},
    {"until empty", Joined::kFile},   {"for 3 words", Joined::kAtMost},  {"for 2 items", Joined::kAtMost},
    {"for 3 uint1", Joined::kNumbers}, {"for 2 int2", Joined::kNumbers}, {"for 1 real8", Joined::kNumbers},
    {"for 2 uint4", Joined::kNumbers}, {"until \"ab\"", Joined::kFile},
};
constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

// Passes at the most: every form takes at least one byte a pass while bytes are left,
// so files no longer than this are read to their end.
constexpr int kPasses = 70000;

std::string file_path() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("qb_file_read_fuzz_" + std::to_string(os_process_id()))).string();
  return path;
}

bool write_file(const std::string& path, const char* bytes, size_t length) {
  FILE* out = fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = fwrite(bytes, 1, length, out) == length;
  return fclose(out) == 0 && written;
}

std::string global_text(const char* name) {
  QBVariable* variable = QBHandlerlist::findGlobal(QBString::fromCString(name));
  if (variable == nullptr) return std::string();
  QBExecPoint ep;
  variable->fetch(ep, false);
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return std::string(ep.text != nullptr ? ep.text : "", ep.length);
}

}  // namespace

// Input: the form (byte 0, modulo the forms; bit 7 opens the file in text mode), the
// delimiter's code (byte 1), then the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size < 2) return 0;
  const Form& form = kForms[(data[0] & 0x7f) % kFormCount];
  const bool text_mode = (data[0] & 0x80) != 0;
  const std::string path = file_path();
  const char* bytes = reinterpret_cast<const char*>(data) + 2;
  const size_t length = size - 2;
  if (!write_file(path, bytes, length)) return 0;

  std::string read = form.read;
  if (const size_t at = read.find("%c"); at != std::string::npos) read.replace(at, 2, std::to_string(data[1]));
  const std::string name = "\"" + path + "\"";
  const std::string script = "on trial\n  global gOut\n  put empty into gOut\n  open file " + name +
                             (text_mode ? " for read\n" : " for binary read\n") + "  repeat " +
                             std::to_string(kPasses) + "\n    read from file " + name + " " + read +
                             "\n    if it is empty then exit repeat\n    put it after gOut\n  end repeat\n"
                             "  close file " + name + "\nend trial\n";
  QBObject owner;
  QBObject object;
  object.setOwner(&owner);
  if (object.setScript(script.c_str()) && object.compileScript(false) &&
      object.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("trial"), nullptr, true, false) ==
          QBMessageStatus::kHandled) {
    const std::string out = global_text("gOut");
    // A line feed as the delimiter reads lines: CR LF ends one, and its LF is dropped.
    const bool lines = form.read[0] == 'u' && strstr(form.read, "%c") != nullptr && data[1] == '\n';
    if (form.joined == Joined::kFile && !text_mode && !lines && length <= kPasses) {
      fuzz_check(out == std::string(bytes, length), "the pieces read are not the file's bytes");
    } else if (form.joined != Joined::kNumbers) {
      fuzz_check(out.size() <= length, "the pieces read hold more bytes than the file");
    }
  }
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  return 0;
}
