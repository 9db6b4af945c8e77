#include "import/hypercard/reader/hclog.h"

#include <cstdarg>
#include <cstdio>

#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/values/textutil.h"

void QBHcLog::add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  const QBOwnedText line(needed < 0 ? nullptr : static_cast<char*>(engine_malloc(static_cast<size_t>(needed) + 1)));
  if (line != nullptr) vsnprintf(line.get(), static_cast<size_t>(needed) + 1, format, again);
  va_end(again);
  // The list grows in place: it leaves the log for the call and comes back, grown or
  // as it was.
  char* text = text_.release();
  const bool added = line != nullptr &&
                     util_add_line(text, length_, QBString(line.get(), static_cast<uint32_t>(needed)), lines_ == 0);
  text_.reset(text);
  if (added) {
    lines_++;
  } else {
    lost_++;
  }
}

char* QBHcLog::release() {
  length_ = 0;
  lines_ = 0;
  lost_ = 0;
  return text_.release();
}
