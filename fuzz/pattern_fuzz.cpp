// The pattern-matching functions: the first line of the input is a pattern, the
// second a replacement, the rest a subject (any bytes, NULs included); matchChunk,
// matchText and replaceText run on them, either case and case-sensitive, from a
// compiled handler, and every position they report lies inside the subject. The
// pattern is also tried as a wildcard pattern of filter on the subject.
#include <string>

#include "commands/data/filter.h"
#include "core/base/qbstring.h"

#include "core/script/globals.h"
#include "core/script/handlerlist.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "fuzz_support.h"
#include "objects/base/object.h"

namespace {

constexpr const char* kScript =
    "function f\n"
    "  global gPattern, gWith, gText, gStart, gEnd, gGroup\n"
    "  get matchChunk(gText, gPattern, gStart, gEnd)\n"
    "  get matchText(gText, gPattern, gGroup)\n"
    "  return replaceText(gText, gPattern, gWith)\n"
    "end f\n"
    "function g\n"
    "  set the caseSensitive to true\n"
    "  return f()\n"
    "end g\n";

QBVariable* global_named(const char* name) {
  for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
    if (util_equal_nocase(v->getName(), QBString::fromCString(name))) return v;
  }
  return nullptr;
}

double number_of(QBVariable* variable) {
  QBExecPoint ep;
  variable->fetch(ep, false);
  if (ep.kind == QB_VALUE_NUMBER || ep.kind == QB_VALUE_BOTH) return ep.number;
  if (ep.length == 0) return -1;
  return ep.stringToNumber() ? ep.number : -2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  const std::string input = fuzz_text(data, size);
  const size_t first_end = input.find('\n');
  const std::string pattern = input.substr(0, first_end);
  std::string with;
  std::string subject;
  if (first_end != std::string::npos) {
    const size_t second_end = input.find('\n', first_end + 1);
    with = input.substr(first_end + 1, second_end == std::string::npos ? std::string::npos : second_end - first_end - 1);
    if (second_end != std::string::npos) subject = input.substr(second_end + 1);
  }
  for (const bool caseSensitive : {false, true}) {
    (void)util_wildcard_match(fuzz_string(subject), fuzz_string(pattern), caseSensitive);
  }
  QBObject owner;
  QBObject object;
  object.setOwner(&owner);
  if (!object.setScript(kScript) || !object.compileScript(false)) return 0;
  QBVariable* p = global_named("gPattern");
  QBVariable* w = global_named("gWith");
  QBVariable* t = global_named("gText");
  fuzz_check(p != nullptr && w != nullptr && t != nullptr, "the globals were not declared");
  if (!p->setString(fuzz_string(pattern)) || !w->setString(fuzz_string(with)) || !t->setString(fuzz_string(subject))) {
    return 0;
  }
  for (const char* name : {"f", "g"}) {
    const QBMessageStatus status = object.handleMessage(QB_HANDLER_FUNCTION, QBString::fromCString(name), nullptr, false, false);
    QBabortall = false;
    // A pattern that does not compile is the function's error: no chunk is stored.
    if (status != QBMessageStatus::kHandled) continue;
    const double start = number_of(global_named("gStart"));
    const double end = number_of(global_named("gEnd"));
    fuzz_check(start == -1 ? end == -1 : (start >= 1 && start <= end + 1 && end <= static_cast<double>(subject.size())),
               "a matched chunk lies outside the subject");
  }
  return 0;
}
