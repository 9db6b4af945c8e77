// Stack files as the dispatcher reads them: the header, the records after it and
// the end byte. The first input byte says whether a stack is open already (then a
// file without the header is refused instead of run as a script); the rest is the
// file. A file either reads whole into a listed stack or leaves the list as it was.
#include <cstdint>

#include "core/script/globals.h"
#include "core/stackfile/globals.h"
#include "fuzz_support.h"
#include "objects/base/globals.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  if (size == 0) return 0;
  QBDispatch dispatch;
  QBdispatcher = &dispatch;
  if ((data[0] & 1) != 0) {
    auto* open = new QBStack;
    open->setName("Already open");
    open->setOwner(&dispatch);
    QBStack::addMainStack(open);
  }
  QBStack* before = QBmainstacks;
  QBStream* stream =
      os_open_memory_stream(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1));
  QBStack* stack = nullptr;
  const QBStackFileStatus status = dispatch.readStackFile("/fuzz.qb", "fuzz.qb", stream, stack);
  os_close_file(stream);
  if (status == QBStackFileStatus::kOk) {
    fuzz_check(stack == nullptr || QBStack::isMainStackListed(stack), "a stack read is not listed");
  } else {
    fuzz_check(stack == nullptr, "a failed read answers a stack");
    fuzz_check(QBmainstacks == before, "a failed read changed the list");
  }
  fuzz_check(QBfilekey == nullptr, "the key of a protected stack outlived its file");
  reset_stack_globals();
  QBdefaultstack = nullptr;
  QBdispatcher = nullptr;
  return 0;
}
