// Start-up from the command line and the environment, the main loop and shutdown.
#include "core/engine/startup.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/random.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/graphics/geometry.h"
#include "core/engine/engine_services.h"
#include "core/engine/openfiles.h"
#include "core/engine/pending.h"
#include "core/engine/sockettable.h"
#include "core/script/globals.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "platform/check_timer.h"
#include "platform/files.h"
#include "platform/globals.h"
#include "platform/os.h"

namespace {

constexpr char kProduct[] = "Quillbox";
constexpr char kVersion[] = "2.4.2";
constexpr char kIndent[] = "          ";
// Mixed into the start-up seed so that it differs from a plain clock reading.
constexpr uint32_t kSeedSalt = 0x2F6B1C5Du;
constexpr double kMainLoopWait = 60.0;

const char* program() { return QBcmdname != nullptr ? QBcmdname : "qb"; }

void print_usage() {
  static const char* const kLines[] = {
      "[-f[iles] (disable access to files and processes)",
      "[-g[eometry] ={+-}<xoffset>{+-}<yoffset>]",
      "[-i[nput] fd] read commands from fd (0 is stdin) or named pipe",
      "[-m[map]] (don't memory map files)",
      "[-n[opixmaps]] (draw direct to screen)",
      "[-p[ointerfocus]] (use active focus)",
      "[-s[haredoff]] (don't use shared memory server extension)",
      "[+s[haredon]] (use shared memory server extension)",
      "[-u[i]] (don't create graphical user interface)",
      "[-v[isualid] n] (use visual id n as listed from xdpyinfo)",
      "[-w[indowid] n] (watch window id n for commands)",
      "[stackname(s) | argument(s)]",
  };
  fprintf(stderr, "%s %s\n", kProduct, kVersion);
  fprintf(stderr, "%sUsage: %s [-d[isplay] displayname] \n", kIndent, program());
  for (const char* line : kLines) fprintf(stderr, "%s%s\n", kIndent, line);
}

bool is_option(const char* word, const char* brief, const char* full) {
  return strcmp(word, brief) == 0 || strcmp(word, full) == 0;
}

// The value word after an option, or null when there is none or it starts with "-".
const char* option_value(int& index, int count, char** args, bool dashAllowed) {
  if (index + 1 >= count) return nullptr;
  const char* value = args[index + 1];
  if (value == nullptr || (!dashAllowed && value[0] == '-')) return nullptr;
  ++index;
  return value;
}

// A whole unsigned 32-bit number; anything else (trailing text, too large) is refused.
bool parse_uint32_word(const char* word, uint32_t& value) {
  return word != nullptr && word[0] != '\0' && util_parse_uint32(QBString::fromCString(word), value);
}

bool option_error(const char* format) {
  fprintf(stderr, format, program());
  return false;
}

// Reads the options and stack words from args[first] on.
bool parse_options(int first, int count, char** args) {
  for (int i = first; i < count; ++i) {
    const char* word = args[i];
    if (word == nullptr || word[0] == '\0') continue;
    if (is_option(word, "-d", "-display")) {
      QBdisplayname = option_value(i, count, args, false);
      if (QBdisplayname == nullptr) return option_error("%s: bad display name\n");
    } else if (is_option(word, "-f", "-files")) {
      QBnofiles = true;
    } else if (is_option(word, "-g", "-geometry")) {
      QBgeometry = option_value(i, count, args, true);
      if (QBgeometry == nullptr) return option_error("%s: bad geometry\n");
    } else if (is_option(word, "-i", "-input")) {
      const char* value = option_value(i, count, args, false);
      if (value == nullptr) return option_error("%s: missing input file descriptor/name\n");
      int32_t fd = -1;
      if (!util_parse_int32(QBString::fromCString(value), fd)) fd = os_open_descriptor(value);
      if (fd == -1) {
        fprintf(stderr, "%s: bad input file descriptor/name %s\n", program(), value);
        return false;
      }
      QBinputfd = fd;
    } else if (is_option(word, "-m", "-mmap")) {
      QBusemmap = false;
    } else if (is_option(word, "-n", "-nopixmaps")) {
      QBnopixmaps = true;
    } else if (is_option(word, "-p", "-pointerfocus")) {
      QBpointerfocus = true;
    } else if (is_option(word, "-s", "-sharedoff")) {
      QBsharedoff = true;
    } else if (is_option(word, "+s", "+sharedon")) {
      QBsharedon = true;
    } else if (is_option(word, "-u", "-ui")) {
      QBnoui = true;
      QBnouiasked = true;
    } else if (is_option(word, "-v", "-visualed")) {
      if (!parse_uint32_word(option_value(i, count, args, false), QBvisualid)) {
        return option_error("%s: bad visual id\n");
      }
    } else if (is_option(word, "-w", "-windowid")) {
      if (!parse_uint32_word(option_value(i, count, args, false), QBwindowid)) {
        return option_error("%s: bad window id\n");
      }
    } else if (strcmp(word, "-h") == 0 && QBnarguments == 0) {
      print_usage();
      QBusageasked = true;
      return false;
    } else if (!engine_add_stack_argument(word)) {
      return false;
    }
  }
  return true;
}

// A global made by start-up: an own copy of its name, linked at the head of the
// globals. Null when memory ran out.
QBVariable* make_global(const QBString& name, const QBString& value) {
  std::unique_ptr<QBVariable> made(new QBVariable);
  if (made == nullptr || !made->copyName(name)) return nullptr;
  if (value.length != 0 && !made->setString(value)) return nullptr;
  made->setNext(QBglobals);
  QBglobals = made.release();
  return QBglobals;
}

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }

// Every entry whose name starts with an upper-case letter becomes "$NAME".
bool make_environment_globals(char** environment) {
  if (environment == nullptr) return true;
  for (char** entry = environment; *entry != nullptr; ++entry) {
    const char* text = *entry;
    if (!is_upper_letter(text[0])) continue;
    const char* equals = strchr(text, '=');
    const size_t name_length = equals != nullptr ? static_cast<size_t>(equals - text) : strlen(text);
    const char* value = equals != nullptr ? equals + 1 : "";
    if (name_length > UINT32_MAX - 2) continue;
    std::unique_ptr<char, void (*)(void*)> name(static_cast<char*>(engine_malloc(name_length + 2)), engine_delete);
    if (name == nullptr) return false;
    name.get()[0] = '$';
    memcpy(name.get() + 1, text, name_length);
    name.get()[name_length + 1] = '\0';
    if (make_global(QBString(name.get(), static_cast<uint32_t>(name_length + 1)), QBString::fromCString(value)) ==
        nullptr) {
      return false;
    }
    if (name_length == 9 && memcmp(text, "QBNOFILES", 9) == 0 && value[0] != '0') QBnofiles = true;
  }
  return true;
}

// The variables start-up owns outside the globals (never freed: they live as long as
// the process).
bool make_result_variables() {
  QBresult = new QBVariable(QBString::fromCString("result"));
  QBurlresult = new QBVariable(QBString::fromCString("urlresult"));
  return QBresult != nullptr && QBurlresult != nullptr;
}

}  // namespace

bool engine_byte_order() {
  const uint16_t probe = 1;
  uint8_t first = 0;
  memcpy(&first, &probe, 1);
  return first == 1;
}

void engine_set_idle_callback(QBIdleCallback callback) { QBidlecallback = callback; }

void engine_set_idle_interval(uint32_t milliseconds) { QBidleinterval = milliseconds; }

bool engine_add_stack_argument(const char* word) {
  char name[16];
  snprintf(name, sizeof name, "$%u", static_cast<unsigned>(QBnarguments));
  if (make_global(QBString::fromCString(name), QBString::fromCString(word)) == nullptr) return false;
  ++QBnarguments;
  const size_t bytes = (static_cast<size_t>(QBnstartupstacks) + 1) * sizeof(const char*);
  auto* grown = static_cast<const char**>(engine_realloc(QBstartupstacks, bytes));
  if (grown == nullptr) return false;
  QBstartupstacks = grown;
  QBstartupstacks[QBnstartupstacks++] = word;
  return true;
}

void engine_seed_utilities() {
  util_fill_sine_table();
  // A clock outside the 64-bit range (or before 1970) counts as 0 rather than
  // overflowing the conversion.
  double now = os_seconds();
  uint64_t seconds = now >= 0.0 && now < 1.8e19 ? static_cast<uint64_t>(now) : 0;
  uint32_t seed = static_cast<uint32_t>(seconds) + os_process_id() + kSeedSalt;
  QBrandomseed = static_cast<int32_t>(seed);
  util_srand48();
}

bool engine_startup(int count, char** args, char** environment, const QBExternalEntry* externals) {
  char base = 0;
  if (QBengineservices != nullptr) QBengineservices->recordHost(&base, externals);
  engine_restore_reserves();
  QBcmdname = count > 0 && args[0] != nullptr ? args[0] : "qb";
  if (count > QB_MAX_ARGUMENTS) {
    // Words beyond what the engine keeps are refused rather than dropped.
    fprintf(stderr, "%s: too many arguments (at most %d)\n", program(), QB_MAX_ARGUMENTS - 1);
    print_usage();
    return false;
  }
  if (!parse_options(1, count, args)) return false;
  if (!make_result_variables()) return false;
  os_startup();
  engine_seed_utilities();
  if (!io_open_standard_streams()) return false;
  QBmsg = make_global(QBString::fromCString("msg"), QBString());
  QBeach = make_global(QBString::fromCString("each"), QBString());
  if (QBmsg == nullptr || QBeach == nullptr) return false;
  if (!make_environment_globals(environment)) return false;
  if (QBengineservices == nullptr || !QBengineservices->makeTemplates()) return false;

  const char* first = QBnstartupstacks != 0 ? QBstartupstacks[0] : nullptr;
  if (!QBengineservices->startFirstStack(first)) return false;
  for (uint16_t i = 1; i < QBnstartupstacks && !QBquit; ++i) QBengineservices->openStack(QBstartupstacks[i]);
  engine_delete(QBstartupstacks);
  QBstartupstacks = nullptr;
  QBnstartupstacks = 0;
  QBexecerrors.clear();
  if (QBscreen != nullptr) {
    QBscreen->expose();
    QBscreen->setStatus("ready");
  }
  return true;
}

QBMessageStatus engine_main_loop() {
  while (!QBquit) {
    // The loop runs while something can still happen: a pending message (a
    // script's "send ... in", a timer), an open socket, or open stacks whose windows
    // someone can act on. Windows nobody sees (no display, or the drawing display in
    // memory) never keep it by themselves. A child process only keeps a command that
    // waits for it, never the loop: those left running end with the program.
    const bool windows_wait = QBengineservices != nullptr && QBscreen != nullptr && QBscreen->hasUserInterface() &&
                              QBengineservices->hasOpenStacks();
    const bool nothing_to_wait_for = QBnsockets == 0 && QBpending.count() == 0 && !windows_wait;
    if (QBwindowid == 0 && nothing_to_wait_for) {
      const QBMessageStatus status =
          QBengineservices != nullptr ? QBengineservices->sendShutDown() : QBMessageStatus::kNotHandled;
      QBquit = true;
      return status;
    }
    if (QBidlecallback != nullptr) {
      QBpending.wait(QBidleinterval / 1000.0, true, false);
      QBidlecallback();
    } else {
      QBpending.wait(kMainLoopWait, true, true);
    }
    engine_restore_reserves();
    os_set_check_timer(0);
    QBengineservices->endPass();
  }
  return QBMessageStatus::kHandled;
}

int32_t engine_shutdown(QBMessageStatus loopResult) {
  (void)loopResult;
  if (QBengineservices != nullptr) QBengineservices->shutdown();
  io_close_all_open_files();
  io_close_all_sockets();
  io_close_all_processes();
  return QBexitcode;
}
