// The engine's side of the benchmark: compiles one workload's script into an object
// (owned by a root object, as a control on a card would be; or the first card of a
// stack whose second card holds the workload's target script), sends it the message
// "bench", and prints the time the handler took and the allocations each unit of
// work (a loop pass or a handler call) added (bench/allocation_count.h).
//   qb_engine_bench WORKLOAD [N]     one run; prints: seconds allocations-per-unit
//   qb_engine_bench --list           the workloads with their default N
// bench/run calls it once per measured run, interleaved with the other languages.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "allocation_count.h"
#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/functions/md5digest.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"
#include "platform/os.h"

namespace {

// One workload: a script whose handler "bench" does the work for a size n (the
// script's "%N" is replaced by n), the units of work that size makes, and the
// result the handler must return.
struct Workload {
  const char* name;
  uint64_t defaultSize;
  const char* script;
  uint64_t (*units)(uint64_t n);
  std::string (*expected)(uint64_t n);
  // The script of the second card the workload sends to, or null.
  const char* target = nullptr;
};

uint64_t same(uint64_t n) { return n; }
uint64_t lines_of(uint64_t n) { return n * 10000; }

// Calls of fib for fib(n): 2 fib(n + 1) - 1.
uint64_t fib_calls(uint64_t n) {
  uint64_t a = 0, b = 1;  // fib(0), fib(1)
  for (uint64_t i = 0; i < n + 1; ++i) {
    const uint64_t c = a + b;
    a = b;
    b = c;
  }
  return 2 * a - 1;
}

std::string none(uint64_t) { return std::string(); }
// The days 1 to 28 of the convert workload, i mod 28 + 1 for i = 1 to n.
std::string day_sum(uint64_t n) {
  uint64_t sum = 0;
  for (uint64_t i = 1; i <= n; ++i) sum += i % 28 + 1;
  return std::to_string(sum);
}
std::string twice_sum(uint64_t n) { return std::to_string(n * (n + 1)); }
std::string odd_sum(uint64_t n) { return std::to_string(n * (n + 1) + n); }
std::string count(uint64_t n) { return std::to_string(n); }
std::string line_count(uint64_t n) { return std::to_string(n * 10000); }
std::string byte_count(uint64_t n) { return std::to_string(n * 1000000); }
std::string fib_value(uint64_t n) {
  uint64_t a = 0, b = 1;
  for (uint64_t i = 0; i < n; ++i) {
    const uint64_t c = a + b;
    a = b;
    b = c;
  }
  return std::to_string(a);
}
std::string branch_sum(uint64_t n) {
  uint64_t sum = 0;
  for (uint64_t i = 1; i <= n; ++i) {
    sum += i % 3 == 0 ? 1 : i % 5 == 0 ? 2 : 3;
    sum += i % 4 == 0 ? 4 : i % 4 == 1 ? 5 : 6;
  }
  return std::to_string(sum);
}
std::string xs(uint64_t n) { return std::string(n, 'x'); }
std::string sum_to(uint64_t n) { return std::to_string(n * (n + 1) / 2); }
std::string thrice(uint64_t n) { return std::to_string(3 * n); }
std::string five_times(uint64_t n) { return std::to_string(5 * n); }
// "abcdefgh" doubled until it has n characters, each "cde" replaced by "x".
std::string replaced_length(uint64_t n) {
  uint64_t length = 8;
  while (length < n) length *= 2;
  return std::to_string(length / 8 * 6);
}
// The same text with each "a" replaced by "bc".
std::string replaced_in_length(uint64_t n) {
  uint64_t length = 8;
  while (length < n) length *= 2;
  return std::to_string(length / 8 * 9);
}

// The text of the codec workloads: the lines "i * i of the text" for i = 1 to 1000,
// doubled up to n characters and cut to n.
std::string codec_text(uint64_t n) {
  std::string block;
  for (uint64_t i = 1; i <= 1000; ++i) block += std::to_string(i * i) + " of the text\n";
  std::string text = block;
  while (text.size() < n) text += text;
  return text.substr(0, n);
}
std::string codec_length(uint64_t n) { return std::to_string(codec_text(n).size()); }
std::string codec_md5(uint64_t n) {
  const std::string text = codec_text(n);
  QBMd5Context context;
  md5_start(context);
  md5_update(context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  unsigned char digest[16];
  md5_final(context, digest);
  std::string hex;
  for (unsigned char c : digest) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}
// The base64 workloads over the codec text: the encoding in lines of 72 characters
// and a line feed, and the text decoded back from it.
std::string base64_length(uint64_t n) {
  const uint64_t characters = (n + 2) / 3 * 4;
  return std::to_string(characters + characters / 72);
}
// The format workload adds up the lengths of format("%d %s %5.2f", i, "item", i / 4)
// for i = 1 to n and returns that sum and the last text.
std::string formatted(uint64_t n) {
  uint64_t sum = 0;
  char last[64] = "";
  for (uint64_t i = 1; i <= n; ++i) {
    const int length = snprintf(last, sizeof last, "%llu %s %5.2f", static_cast<unsigned long long>(i),
                                "item", static_cast<double>(i) / 4);
    sum += static_cast<uint64_t>(length);
  }
  return std::to_string(sum) + "," + last;
}
// The offset workload finds "needle" at 999,991 in a text of 1,000,000 characters, n times.
std::string needle_sum(uint64_t n) { return std::to_string(n * 999991); }
// The sort workloads build n lines of (i * 7919) mod n, every number below n once.
std::string sorted_text(uint64_t n) {
  std::vector<std::string> lines;
  for (uint64_t i = 1; i <= n; ++i) lines.push_back("w" + std::to_string(i * 7919 % n));
  std::sort(lines.begin(), lines.end());
  return n < 3 ? std::string() : lines[2] + "," + lines[n - 1];
}
std::string sorted_numbers(uint64_t n) {
  return n < 3 ? std::string() : "2," + std::to_string(n - 1);
}
// The numbers 1 to n joined by commas.
std::string joined_length(uint64_t n) {
  uint64_t chars = n - 1;
  for (uint64_t i = 1; i <= n; ++i) chars += std::to_string(i).size();
  return std::to_string(chars);
}

const Workload kWorkloads[] = {
    {"if", 1000000,
     "on bench\n  get 0\n  repeat with i = 1 to %N\n    if i * 2 + 1 < 0 then exit repeat\n"
     "  end repeat\n  return it\nend bench\n",
     same, none},
    {"get", 1000000,
     "on bench\n  get 0\n  repeat with i = 1 to %N\n    get it + i * 2\n  end repeat\n"
     "  return it\nend bench\n",
     same, twice_sum},
    {"sum", 3000000,
     "on bench\n  get 0\n  repeat with i = 1 to %N\n    get it + i * 2 + 1\n  end repeat\n"
     "  return it\nend bench\n",
     same, odd_sum},
    {"fib", 27,
     "function fib n\n  if n < 2 then return n\n  return fib(n - 1) + fib(n - 2)\nend fib\n"
     "on bench\n  return fib(%N)\nend bench\n",
     fib_calls, fib_value},
    {"call", 1000000,
     "on noop x\nend noop\n"
     "on bench\n  repeat with i = 1 to %N\n    noop i\n  end repeat\n  return i\nend bench\n",
     same, count},
    {"callref", 1000000,
     "on bump @x\n  put x + 1 into x\nend bump\n"
     "on bench\n  get 0\n  repeat %N\n    bump it\n  end repeat\n  return it\nend bench\n",
     same, count},
    // A message with one parameter to another object, each resolved and sent anew.
    {"send", 100000,
     "on bench\n  repeat with i = 1 to %N\n    send \"noop\" && i to card 2\n  end repeat\n"
     "  return i\nend bench\n",
     same, count, "on noop x\nend noop\n"},
    {"branch", 1000000,
     "on bench\n  get 0\n  repeat with i = 1 to %N\n"
     "    if i mod 3 = 0 then\n      get it + 1\n    else\n"
     "      if i mod 5 = 0 then\n        get it + 2\n      else\n        get it + 3\n"
     "      end if\n    end if\n"
     "    switch i mod 4\n    case 0\n      get it + 4\n      break\n"
     "    case 1\n      get it + 5\n      break\n    default\n      get it + 6\n"
     "    end switch\n  end repeat\n  return it\nend bench\n",
     same, branch_sum},
    {"concat", 200000,
     "on bench\n  get empty\n  repeat %N\n    get it & \"x\"\n  end repeat\n"
     "  return it\nend bench\n",
     same, xs},
    {"put", 100000,
     "on bench\n  put empty into v\n  repeat %N\n    put \"x\" after v\n  end repeat\n"
     "  return the number of chars in v\nend bench\n",
     same, count},
    {"add", 1000000,
     "on bench\n  put 0 into x\n  repeat %N\n    add 1 to x\n  end repeat\n  return x\nend bench\n",
     same, count},
    // The chunk walks build their text first, then read chunk 1, 2, ... n of it: each
    // read goes on from the position the last one left in the unchanged text.
    {"line", 10000,
     "on bench\n  put empty into v\n  repeat with i = 1 to %N\n    put i & return after v\n"
     "  end repeat\n  get 0\n  repeat with i = 1 to %N\n    get it + line i of v\n"
     "  end repeat\n  return it\nend bench\n",
     same, sum_to},
    {"eachline", 100000,
     "on bench\n  put empty into v\n  repeat with i = 1 to %N\n"
     "    put \"w\" & i && \"x y\" & return after v\n  end repeat\n  get 0\n"
     "  repeat for each line l in v\n    get it + the number of words in l\n  end repeat\n"
     "  return it\nend bench\n",
     same, thrice},
    {"item", 10000,
     "on bench\n  put empty into v\n  repeat with i = 1 to %N\n    put i & comma after v\n"
     "  end repeat\n  get 0\n  repeat with i = 1 to %N\n    get it + item i of v\n"
     "  end repeat\n  return it\nend bench\n",
     same, sum_to},
    // Files of n MB (lines of 99 bytes and a line feed) in the temporary folder ("%F"):
    // written in 1 MB writes, read back by lines and in one read.
    {"writefile", 100,
     "on bench\n  put empty into b\n  repeat with i = 1 to 10000\n    put \"%L\" & numToChar(10) after b\n  end repeat\n"
     "  open file \"%F\" for binary write\n  repeat %N\n    write b to file \"%F\"\n  end repeat\n"
     "  close file \"%F\"\n  return %N\nend bench\n",
     same, count},
    {"readlines", 100,
     "on bench\n  open file \"%F\" for binary read\n  put 0 into c\n  repeat forever\n"
     "    read from file \"%F\" for 1 line\n    if it is empty then exit repeat\n    add 1 to c\n"
     "  end repeat\n  close file \"%F\"\n  return c\nend bench\n",
     lines_of, line_count},
    {"readall", 100,
     "on bench\n  open file \"%F\" for binary read\n  read from file \"%F\" until empty\n"
     "  close file \"%F\"\n  return the number of chars in it\nend bench\n",
     same, byte_count},
    {"word", 10000,
     "on bench\n  put empty into v\n  repeat with i = 1 to %N\n    put i & space after v\n"
     "  end repeat\n  get 0\n  repeat with i = 1 to %N\n    get it + word i of v\n"
     "  end repeat\n  return it\nend bench\n",
     same, sum_to},
    // The pattern functions: one replaceText over a text of n characters doubled up
    // from "abcdefgh", and n matchText calls that store two groups.
    {"replace", 1000000,
     "on bench\n  put \"abcdefgh\" into v\n  repeat while the number of chars in v < %N\n"
     "    put v after v\n  end repeat\n"
     "  return the number of chars in replaceText(v, \"c(d)e\", \"x\")\nend bench\n",
     same, replaced_length},
    // The replace command over the same kind of text, each "a" replaced by "bc".
    {"replacein", 10000000,
     "on bench\n  put \"abcdefgh\" into v\n  repeat while the number of chars in v < %N\n"
     "    put v after v\n  end repeat\n  replace \"a\" with \"bc\" in v\n"
     "  return the number of chars in v\nend bench\n",
     same, replaced_in_length},
    {"match", 100000,
     "on bench\n  put 0 into c\n  repeat with i = 1 to %N\n"
     "    if matchText(\"key\" & i & \"=value\", \"^(\\w+)=(\\w+)$\", k, v) then\n"
     "      add the number of chars in v to c\n    end if\n  end repeat\n  return c\nend bench\n",
     same, five_times},
    // The codecs over a text of n characters (codec_text): a gzip member made and read
    // back, and the MD5 digest in hexadecimal.
    {"gzip", 10000000,
     "on bench\n  repeat with i = 1 to 1000\n    put i * i && \"of the text\" & return after v\n"
     "  end repeat\n  repeat while the number of chars in v < %N\n    put v after v\n  end repeat\n"
     "  put char 1 to %N of v into v\n  return the number of chars in decompress(compress(v))\nend bench\n",
     same, codec_length},
    {"md5", 10000000,
     "on bench\n  repeat with i = 1 to 1000\n    put i * i && \"of the text\" & return after v\n"
     "  end repeat\n  repeat while the number of chars in v < %N\n    put v after v\n  end repeat\n"
     "  put char 1 to %N of v into v\n  get binaryDecode(\"H*\", md5Digest(v), h)\n  return h\nend bench\n",
     same, codec_md5},
    {"b64enc", 10000000,
     "on bench\n  repeat with i = 1 to 1000\n    put i * i && \"of the text\" & return after v\n"
     "  end repeat\n  repeat while the number of chars in v < %N\n    put v after v\n  end repeat\n"
     "  put char 1 to %N of v into v\n  return the number of chars in base64Encode(v)\nend bench\n",
     same, base64_length},
    {"b64dec", 10000000,
     "on bench\n  repeat with i = 1 to 1000\n    put i * i && \"of the text\" & return after v\n"
     "  end repeat\n  repeat while the number of chars in v < %N\n    put v after v\n  end repeat\n"
     "  put char 1 to %N of v into v\n  return the number of chars in base64Decode(base64Encode(v))\n"
     "end bench\n",
     same, codec_length},
    {"format", 100000,
     "on bench\n  put 0 into c\n  repeat with i = 1 to %N\n"
     "    put format(\"%d %s %5.2f\", i, \"item\", i / 4) into f\n"
     "    add the number of chars in f to c\n  end repeat\n  return c & comma & f\nend bench\n",
     same, formatted},
    // A text of 1,000,000 characters (the codec text with "needle" and four more at its
    // end) searched for "needle" n times, matching case as the other languages do.
    {"offset", 1000,
     "on bench\n  repeat with i = 1 to 1000\n    put i * i && \"of the text\" & return after v\n"
     "  end repeat\n  repeat while the number of chars in v < 1000000\n    put v after v\n  end repeat\n"
     "  put char 1 to 999990 of v & \"needletail\" into v\n  set the caseSensitive to true\n"
     "  get 0\n  repeat %N\n    get it + offset(\"needle\", v)\n  end repeat\n  return it\nend bench\n",
     same, needle_sum},
    // The sorts build n lines of numbers in a scrambled order, sort them and read
    // two of them back.
    {"sortlines", 100000,
     "on bench\n  put empty into v\n  repeat with i = 1 to %N\n"
     "    put \"w\" & (i * 7919) mod %N & return after v\n  end repeat\n"
     "  sort lines of v\n  return line 3 of v & comma & line %N of v\nend bench\n",
     same, sorted_text},
    {"sortnumeric", 100000,
     "on bench\n  put empty into v\n  repeat with i = 1 to %N\n"
     "    put (i * 7919) mod %N & return after v\n  end repeat\n"
     "  sort lines of v numeric\n  return line 3 of v & comma & line %N of v\nend bench\n",
     same, sorted_numbers},
    // Splits "1,2,...,n" into an array of n elements and combines it again (keys in
    // text order).
    {"splitcombine", 100000,
     "on bench\n  put empty into v\n  repeat with i = 1 to %N\n    put i & comma after v\n"
     "  end repeat\n  split v by comma\n  combine v with comma\n"
     "  return the number of chars in v\nend bench\n",
     same, joined_length},
    // n dates read and written: a short date to seconds, then to date items.
    {"convert", 100000,
     "on bench\n  put 0 into c\n  repeat with i = 1 to %N\n    put \"12/\" & (i mod 28 + 1) & \"/2002\" into t\n"
     "    convert t to seconds\n    convert t to dateItems\n    add item 3 of t to c\n  end repeat\n"
     "  return c\nend bench\n",
     same, day_sum},
};

// The file workloads: n MB of 10,000 lines each.
constexpr uint64_t kLinesPerMb = 10000;
constexpr size_t kLineBytes = 99;

std::string text_of(const QBString& s) { return std::string(s.sptr != nullptr ? s.sptr : "", s.length); }

std::string value_text(QBVariable& variable) {
  QBExecPoint ep;
  variable.fetch(ep, false);
  if (ep.kind == QB_VALUE_NUMBER) ep.numberToString();
  return std::string(ep.text != nullptr ? ep.text : "", ep.length);
}

// The file of the file workloads, one per run.
std::string bench_file() {
  static const std::string path = [] {
    const char* dir = getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/qb_bench_" +
           std::to_string(os_process_id()) + ".txt";
  }();
  return path;
}

void replace_all(std::string& text, const char* mark, const std::string& by) {
  for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size())) {
    text.replace(at, strlen(mark), by);
  }
}

std::string script_for(const Workload& work, uint64_t n) {
  std::string script = work.script;
  replace_all(script, "%N", std::to_string(n));
  replace_all(script, "%F", bench_file());
  replace_all(script, "%L", std::string(kLineBytes, 'x'));
  return script;
}

// The reading workloads read a file of n MB, written before the timing.
bool prepare_file(const Workload& work, uint64_t n) {
  if (strcmp(work.name, "readlines") != 0 && strcmp(work.name, "readall") != 0) return true;
  FILE* out = fopen(bench_file().c_str(), "wb");
  if (out == nullptr) return false;
  std::string block;
  for (uint64_t i = 0; i < kLinesPerMb; ++i) block += std::string(kLineBytes, 'x') + "\n";
  bool ok = true;
  for (uint64_t i = 0; i < n && ok; ++i) ok = fwrite(block.data(), 1, block.size(), out) == block.size();
  return fclose(out) == 0 && ok;
}

struct Run {
  double seconds = 0;
  uint64_t allocations = 0;
};

// Compiles the workload for size n into a fresh object and sends it "bench": false
// after an error (reported).
bool run_once(const Workload& work, uint64_t n, Run& out) {
  const std::string script = script_for(work, n);
  QBObject root;
  QBObject plain;
  QBObject* object = &plain;
  QBStack* stack = nullptr;  // owned here: the stack of a workload with a target
  if (work.target != nullptr) {
    stack = new QBStack;
    stack->setOwner(&root);
    auto* first = new QBCard;
    auto* second = new QBCard;
    first->setId(stack->newObjectId());
    second->setId(stack->newObjectId());
    stack->appendCard(first);
    stack->appendCard(second);
    if (!second->setScript(work.target)) return false;
    QBdefaultstack = stack;
    object = first;
  } else {
    plain.setOwner(&root);
  }
  std::unique_ptr<QBStack> stack_holder(stack);
  QBObject& holder = *object;
  if (!holder.setScript(script.c_str()) || !holder.compileScript(true)) {
    fprintf(stderr, "%s: the script does not compile: %s\n", work.name,
            text_of(QBparseerrors.getText()).c_str());
    return false;
  }
  QBVariable result(QBString::fromCString("result"));
  QBresult = &result;
  QBparseerrors.clear();
  QBexecerrors.clear();
  // The first message makes the frames and buffers each call depth keeps; the second,
  // timed and counted, runs in the steady state.
  QBMessageStatus status = holder.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("bench"), nullptr,
                                    true, false);
  // The peers write their file anew: so does the timed run, not over the first run's.
  if (strcmp(work.name, "writefile") == 0) remove(bench_file().c_str());
  const uint64_t before = bench_allocations();
  const auto start = std::chrono::steady_clock::now();
  if (status == QBMessageStatus::kHandled) {
    status = holder.handleMessage(QB_HANDLER_MESSAGE, QBString::fromCString("bench"), nullptr, true,
                                  false);
  }
  const auto end = std::chrono::steady_clock::now();
  out.allocations = bench_allocations() - before;
  out.seconds = std::chrono::duration<double>(end - start).count();
  const std::string got = value_text(result);
  QBresult = nullptr;
  QBdefaultstack = nullptr;
  if (status != QBMessageStatus::kHandled) {
    fprintf(stderr, "%s: the handler failed (%d): %s\n", work.name, static_cast<int>(status),
            text_of(QBexecerrors.getText()).c_str());
    return false;
  }
  const std::string expected = work.expected(n);
  if (!expected.empty() && got != expected) {
    fprintf(stderr, "%s: the result is %s, not %s\n", work.name, got.substr(0, 40).c_str(),
            expected.substr(0, 40).c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--list") == 0) {
    for (const Workload& work : kWorkloads) {
      printf("%s %llu\n", work.name, static_cast<unsigned long long>(work.defaultSize));
    }
    return 0;
  }
  const Workload* work = nullptr;
  if (argc >= 2) {
    for (const Workload& w : kWorkloads) {
      if (strcmp(argv[1], w.name) == 0) work = &w;
    }
  }
  uint64_t n = work != nullptr ? work->defaultSize : 0;
  if (argc == 3) {
    char* end = nullptr;
    n = strtoull(argv[2], &end, 10);
    if (end == argv[2] || *end != '\0') n = 0;
  }
  // The checked sums must stay exact integers; fib's own recursion stays shallow.
  const uint64_t most = work != nullptr && strcmp(work->name, "fib") == 0 ? 32 : 10000000;
  if (work == nullptr || argc > 3 || n < 3 || n > most) {
    fprintf(stderr, "usage: %s WORKLOAD [N from 3 up]   or   %s --list\n", argv[0], argv[0]);
    return 2;
  }
  engine_restore_reserves();
  // A small run first: what the full run allocates beyond it, per unit of work added,
  // is what the loop pass or handler call itself costs.
  Run small, full;
  const uint64_t base = 2;
  const bool ran = prepare_file(*work, base) && run_once(*work, base, small) && prepare_file(*work, n) &&
                   run_once(*work, n, full);
  remove(bench_file().c_str());
  if (!ran) return 1;
  const uint64_t units = work->units(n) - work->units(base);
  const uint64_t added = full.allocations > small.allocations ? full.allocations - small.allocations : 0;
  printf("%.4f %.6f\n", full.seconds, static_cast<double>(added) / static_cast<double>(units));
  engine_release_reserves();
  return 0;
}
