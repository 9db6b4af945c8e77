#include "import/hypercard/reader/hclog.h"

#include <cstdarg>
#include <cstdio>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/values/textutil.h"

QBHcLog::~QBHcLog() { engine_delete(text_); }

void QBHcLog::add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  char* line = needed < 0 ? nullptr : static_cast<char*>(engine_malloc(static_cast<size_t>(needed) + 1));
  if (line != nullptr) vsnprintf(line, static_cast<size_t>(needed) + 1, format, again);
  va_end(again);
  if (line == nullptr || !util_add_line(text_, length_, QBString(line, static_cast<uint32_t>(needed)), lines_ == 0)) {
    lost_++;
  } else {
    lines_++;
  }
  engine_delete(line);
}

char* QBHcLog::release() {
  char* text = text_;
  text_ = nullptr;
  length_ = 0;
  lines_ = 0;
  lost_ = 0;
  return text;
}
