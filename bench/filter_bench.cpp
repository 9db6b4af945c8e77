// The benchmark of filter: 1,000,000 lines kept or dropped by a wildcard pattern of
// five stars, against grep with the same pattern as a regular expression over the
// same lines in a file, interleaved (engine, grep, engine, ...) five times; prints the
// median seconds of each and their ratio, and checks that both kept the same lines.
//   qb_filter_bench
// grep runs as a process of its own that reads the file and writes what it keeps to
// a file; the engine's time is the filter command alone over a global variable
// that holds a fresh copy of the lines each time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_timing.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/connect.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/dispatch/engine_services.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_services.h"

namespace {

constexpr int kRuns = 5;
// Five stars; as a regular expression: p.*a.*o.*h.*t$ (the whole line, any case
// written as it is).
constexpr const char* kRegex = "p.*a.*o.*h.*t$";

const char kScript[] = R"(
global gLines, gKept, gFile

on setUp
  put "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda" into tWords
  repeat with i = 1 to 1000000
    put "item" && i && word (i mod 11 + 1) of tWords && "of the list" & return after gLines
  end repeat
  put gLines into url ("binfile:" & gFile)
end setUp

on refill
  put gLines into gKept
end refill

on filterLines
  set the caseSensitive to true
  filter gKept with "*p*a*o*h*t"
end filterLines

on countKept
  return the number of lines of gKept
end countKept
)";

bool send(QBStack& stack, const char* message) {
  const QBMessageStatus status = stack.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString(message), nullptr, true, false);
  if (status != QBMessageStatus::kHandled) {
    const QBString errors = QBexecerrors.getText();
    fprintf(stderr, "%s: %d %.*s\n", message, static_cast<int>(status), static_cast<int>(errors.length), errors.sptr);
    return false;
  }
  return true;
}

// Runs grep over the file with its output to `out`; false when it does not run. A
// spawn, not a fork: a fork would leave the engine's pages shared, and its next
// writes would each pay for a copy.
bool run_grep(const std::string& file, const char* out, const char* count_flag) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  std::string grep = "grep";
  std::string e = "-e";
  std::string regex = kRegex;
  std::string flag = count_flag != nullptr ? count_flag : "";
  std::string path = file;
  argv.push_back(grep.data());
  if (count_flag != nullptr) argv.push_back(flag.data());
  argv.push_back(e.data());
  argv.push_back(regex.data());
  argv.push_back(path.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "grep", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  // 1: no line matched, which is still a run.
  return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

long grep_count(const std::string& file) {
  const std::string out = file + ".count";
  if (!run_grep(file, out.c_str(), "-c")) return -1;
  FILE* in = fopen(out.c_str(), "r");
  long count = -1;
  if (in != nullptr) {
    if (fscanf(in, "%ld", &count) != 1) count = -1;
    fclose(in);
  }
  remove(out.c_str());
  return count;
}

// The line count that countKept leaves as the result.
long engine_count(QBStack& stack) {
  if (!send(stack, "countKept") || QBresult == nullptr) return -1;
  const QBElement& value = QBresult->getValue();
  if (value.kind == QB_VALUE_NUMBER) return static_cast<long>(value.number);
  if (value.text == nullptr) return -1;
  return strtol(std::string(value.text, value.textLength).c_str(), nullptr, 10);
}

}  // namespace

int main() {
  engine_restore_reserves();
  engine_connect_layers();
  stack_connect_services();
  dispatch_connect_engine();
  QBVariable result(QBString::fromCString("result"));
  QBresult = &result;
  QBDisplay headless;
  QBscreen = &headless;
  QBnoui = true;
  const char* tmp = getenv("TMPDIR");
  const std::string file = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/qb_filter_bench." +
                           std::to_string(static_cast<long>(getpid()));
  // Not /dev/null: grep stops at its first match when nothing is written.
  const std::string kept_file = file + ".kept";
  int status = 0;
  {
    QBDispatch dispatcher;
    QBdispatcher = &dispatcher;
    auto* stack = new QBStack;
    stack->setName("bench");
    stack->setOwner(&dispatcher);
    QBStack::addMainStack(stack);
    QBdefaultstack = stack;
    const std::string setup = std::string("on preOpen\n  global gFile\n  put \"") + file + "\" into gFile\nend preOpen\n";
    const std::string script = setup + kScript;
    if (!stack->setScript(script.c_str()) || !stack->compileScript(true) || !send(*stack, "preOpen") ||
        !send(*stack, "setUp")) {
      fprintf(stderr, "the bench stack does not start\n");
      status = 1;
    } else {
      std::vector<double> engine_times;
      std::vector<double> grep_times;
      bool ok = true;
      for (int i = 0; i < kRuns && ok; ++i) {
        ok = send(*stack, "refill") && ok;
        engine_times.push_back(bench_seconds_of([&] { ok = send(*stack, "filterLines") && ok; }));
        grep_times.push_back(bench_seconds_of([&] { ok = run_grep(file, kept_file.c_str(), nullptr) && ok; }));
      }
      const long kept = ok ? engine_count(*stack) : -1;
      const long grepped = ok ? grep_count(file) : -1;
      if (!ok || kept < 0 || kept != grepped) {
        fprintf(stderr, "filter kept %ld lines, grep %ld\n", kept, grepped);
        status = 1;
      } else {
        const double e = bench_median(engine_times);
        const double g = bench_median(grep_times);
        printf("filter of 1,000,000 lines, five stars (%ld kept)   engine %9.4f s   grep %9.4f s   x %.2f\n", kept,
               e, g, g > 0 ? e / g : 0.0);
      }
    }
    remove(file.c_str());
    remove(kept_file.c_str());
    QBdefaultstack = nullptr;
    QBdispatcher = nullptr;
  }
  QBscreen = nullptr;
  QBresult = nullptr;
  engine_release_reserves();
  return status;
}
