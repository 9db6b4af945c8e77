// The memory a compiled script takes, per statement of each kind. For every kind the
// program compiles a handler of n copies of one statement line into a fresh object
// and takes the peak of the heap in use from before the script was set to after it
// was compiled (the script text the object keeps included); the same for a handler of
// no statements is taken off, and the rest divided by n. Blocks count with the
// allocator's header, as the process's memory holds them; the node pool's slabs count
// whole.
//   qb_compile_memory_bench [n]   (100,000 statements when not given)
// It prints the bytes per statement of each kind beside the target; nothing is timed.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/nodememory.h"
#include "objects/base/object.h"

namespace {

// The live heap bytes and their peak since the last reset. Signed: a block the C
// library made unseen (strdup, the C++ library's new) may be freed through the wrap.
int64_t live_bytes = 0;
int64_t peak_bytes = 0;

// glibc keeps one word before each block.
constexpr int64_t kBlockHeader = sizeof(size_t);

void count_in(void* block) {
  if (block == nullptr) return;
  live_bytes += static_cast<int64_t>(malloc_usable_size(block)) + kBlockHeader;
  if (live_bytes > peak_bytes) peak_bytes = live_bytes;
}
void count_out(void* block) {
  if (block != nullptr) live_bytes -= static_cast<int64_t>(malloc_usable_size(block)) + kBlockHeader;
}

}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_realloc(void* block, size_t size);
void* __real_calloc(size_t count, size_t size);
void __real_free(void* block);

void* __wrap_malloc(size_t size) {
  void* block = __real_malloc(size);
  count_in(block);
  return block;
}
void* __wrap_calloc(size_t count, size_t size) {
  void* block = __real_calloc(count, size);
  count_in(block);
  return block;
}
void* __wrap_realloc(void* block, size_t size) {
  const int64_t before = block != nullptr ? static_cast<int64_t>(malloc_usable_size(block)) + kBlockHeader : 0;
  void* moved = __real_realloc(block, size);
  if (moved == nullptr && size != 0) return nullptr;  // the old block stays
  live_bytes -= before;
  count_in(moved);
  return moved;
}
void __wrap_free(void* block) {
  count_out(block);
  __real_free(block);
}
}

namespace {

struct Kind {
  const char* name;
  const char* line;  // one statement of the handler
};

// The locals are declared before the statements, so that every line refers to them.
const Kind kKinds[] = {
    {"put literal", "put \"x\" into v"},
    {"put sum", "put x + 1 into y"},
    {"add", "add 1 to x"},
    {"if then put", "if x > 1 then put 1 into y"},
    {"char of", "put char 2 of x into y"},
    {"line of", "put line 2 of x into y"},
    {"item of word", "put word 1 of item 2 of x into y"},
    {"number of", "put the number of words in x into y"},
    {"put after", "put x & \"a\" after y"},
};

// The target: half of the 730 bytes a statement took.
constexpr uint64_t kTarget = 365;

// The peak heap bytes that setting and compiling a handler of n lines of `line`
// takes; false when it does not compile.
bool peak_of(const char* line, uint64_t n, int64_t& peak) {
  std::string script = "on bench\nlocal v, x, y\n";
  script.reserve(script.size() + n * (strlen(line) + 1) + 16);
  for (uint64_t i = 0; i < n; ++i) {
    script += line;
    script += '\n';
  }
  script += "end bench\n";
  // The node pool must start empty, or the nodes would reuse blocks that an earlier
  // kind left and seem to cost nothing.
  if (engine_node_pool_bytes() != 0) {
    fprintf(stderr, "%s: the node pool holds blocks from before\n", line);
    return false;
  }
  QBObject root;
  auto* object = new QBObject;
  object->setOwner(&root);
  live_bytes = 0;
  peak_bytes = 0;
  // The text is set as a script property would be: the object keeps a copy of it.
  const bool ok = object->setScript(script.c_str()) && object->compileScript(true);
  peak = peak_bytes;
  delete object;
  if (!ok) {
    fprintf(stderr, "%s: the script does not compile\n", line);
    QBparseerrors.clear();
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t n = 100000;
  if (argc >= 2) n = strtoull(argv[1], nullptr, 10);
  if (n == 0) {
    fprintf(stderr, "usage: qb_compile_memory_bench [statements]\n");
    return 2;
  }
  printf("%-14s %-38s %6s %10s %8s\n", "kind", "statement", "text", "bytes", "target");
  bool all_ok = true;
  bool all_met = true;
  for (const Kind& kind : kKinds) {
    int64_t empty = 0;
    int64_t full = 0;
    if (!peak_of(kind.line, 0, empty) || !peak_of(kind.line, n, full)) {
      all_ok = false;
      continue;
    }
    const double per_statement = static_cast<double>(full - empty) / static_cast<double>(n);
    const bool met = per_statement <= static_cast<double>(kTarget);
    all_met = all_met && met;
    printf("%-14s %-38s %6zu %10.1f %8llu%s\n", kind.name, kind.line, strlen(kind.line) + 1,
           per_statement, static_cast<unsigned long long>(kTarget), met ? "" : "  over");
  }
  printf("text: the bytes of the line; bytes: peak heap per statement, the text the object\n"
         "keeps included; target: half of the 730 bytes a statement once took\n");
  if (!all_met) printf("some kinds are over the target\n");
  return all_ok ? 0 : 1;
}
