#include "core/base/error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/globals.h"
#include "core/base/memory.h"

namespace {

// Room of a list's first buffer: a few lines, so that a short failure allocates once.
constexpr uint64_t kFirstRoom = 256;

}  // namespace

void QBError::addCode(uint16_t code, uint32_t line, uint32_t column, const QBString& token) {
  if (QBerrorsuppress != 0 || thrown_) return;
  if (line != 0 && first_line_ == 0) {
    first_line_ = line;
    first_column_ = column;
  }
  char head[32];
  const size_t head_length = static_cast<size_t>(snprintf(head, sizeof head, "%u,%u,%u", code, line, column));
  uint32_t token_length = 0;
  if (token.length != 0) {
    const char* lf = static_cast<const char*>(memchr(token.sptr, '\n', token.length));
    token_length = lf ? static_cast<uint32_t>(lf - token.sptr) : token.length;
  }
  // The empty token and a token whose first byte is a line feed both end after the
  // column; the latter still gets its comma, as the line format with a token says.
  bool with_token = token.length != 0;
  const uint64_t line_length = static_cast<uint64_t>(head_length) + (with_token ? 1 + token_length : 0);
  const uint64_t at = length_ == 0 ? 0 : static_cast<uint64_t>(length_) + 1;
  const uint64_t needed = at + line_length + 1;
  if (needed > QB_MAX_ALLOCATION) return;
  if (needed > capacity_) {
    // The room doubles: a deep failure adds thousands of lines, one at a time, and
    // copying the whole list for each would cost its square.
    uint64_t room = std::max<uint64_t>({needed, 2 * static_cast<uint64_t>(capacity_), kFirstRoom});
    room = std::min<uint64_t>(room, QB_MAX_ALLOCATION);
    if (!engine_realloc_block(text_, static_cast<size_t>(room))) return;
    capacity_ = static_cast<uint32_t>(room);
  }
  char* out = text_.get() + at;
  if (at != 0) out[-1] = '\n';
  memcpy(out, head, head_length);
  if (with_token) {
    out[head_length] = ',';
    memcpy(out + head_length + 1, token.sptr, token_length);
  }
  out[line_length] = '\0';
  length_ = static_cast<uint32_t>(at + line_length);
}

const QBString& QBError::getText() {
  if (!thrown_) ref_ = QBString(text_ ? text_.get() : "", length_);
  return ref_;
}

void QBError::setText(const QBString& text, bool thrown) {
  char* copy = nullptr;
  if (text.length != 0) {
    copy = static_cast<char*>(engine_malloc(static_cast<size_t>(text.length) + 1));
    if (copy == nullptr) return;
    memcpy(copy, text.sptr, text.length);
    copy[text.length] = '\0';
  }
  text_.reset(copy);
  length_ = copy ? text.length : 0;
  capacity_ = copy ? text.length + 1 : 0;
  thrown_ = thrown;
  if (thrown) ref_ = QBString(text_ ? text_.get() : "", length_);
}

void QBError::clear() {
  text_.reset();
  length_ = capacity_ = 0;
  first_line_ = first_column_ = 0;
  thrown_ = false;
  ref_ = ""_qb;
  if (this == &QBexecerrors) QBerrorobject = nullptr;
}

void error_post_out_of_memory() { QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, 0, 0); }

QBErrorSuppressor::QBErrorSuppressor() { ++QBerrorsuppress; }
QBErrorSuppressor::~QBErrorSuppressor() { --QBerrorsuppress; }
