#include "core/script/debug.h"

#include <cstdio>

#include "core/display/globals.h"
#include "core/values/execpoint.h"

bool debug_put_message_box(QBExecPoint& ep) {
  // The message box of a user interface is a stack, which has no fields to show
  // text in yet.
  if (!QBnoui) return true;
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  const bool has_text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH;
  const uint32_t length = has_text ? ep.length : 0;
  if (length == 0) return true;
  if (fwrite(ep.text, 1, length, stdout) != length) return false;
  if (ep.text[length - 1] != '\n' && fputc('\n', stdout) == EOF) return false;
  return true;
}
