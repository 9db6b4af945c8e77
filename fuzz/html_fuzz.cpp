// The htmlText reader. Any text reads into paragraphs; what the writer writes of them
// reads back to the same text and the same htmlText.
#include <cstring>

#include "controls/field/field.h"
#include "core/values/execpoint.h"
#include "fuzz_support.h"
#include "objects/stack/stack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_begin_input();
  QBStack stack;
  QBField field;
  field.setOwner(&stack);
  const QBString input(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
  if (!field.importHtml(1, input)) return 0;
  QBExecPoint first;
  QBExecPoint text;
  if (!field.exportHtml(1, first)) return 0;
  field.getText(1, text);
  if (!text.grabString() || !first.grabString()) return 0;
  if (!field.importHtml(1, first.getString())) return 0;
  QBExecPoint second;
  QBExecPoint again;
  if (!field.exportHtml(1, second)) return 0;
  field.getText(1, again);
  fuzz_check(again.length == text.length && memcmp(again.text, text.text, text.length) == 0,
             "the written htmlText read back to another text");
  fuzz_check(second.length == first.length && memcmp(second.text, first.text, first.length) == 0,
             "the written htmlText read back to other styles");
  return 0;
}
