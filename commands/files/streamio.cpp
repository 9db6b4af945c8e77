/*
 * Holds the helpers that the file and socket commands share. The parse helpers read the optional
 * "with" message and the amount after "for" or "until"; the others turn the value of an execution
 * point into a name or byte position, set the result variable, or tell the write command how its
 * data is encoded. Only parse_read_amount adds errors itself; the other helpers that can fail say
 * so by their return value and leave the error to the caller.
 */
#include "commands/files/streamio.h"

#include <cmath>
#include <cstring>

#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"

const char kFileNotOpen[] = "file is not open";
const char kProcessNotOpen[] = "process is not open";
const char kWriteError[] = "error writing file";
const char kSeekError[] = "error seeking in file";
const char kEndOfFile[] = "eof";

uint32_t unit_size(uint32_t unit) {
  switch (unit) {
    case QB_UNIT_INT2:
    case QB_UNIT_UINT2:
      return 2;
    case QB_UNIT_INT4:
    case QB_UNIT_UINT4:
    case QB_UNIT_REAL4:
      return 4;
    case QB_UNIT_INT8:
    case QB_UNIT_UINT8:
    case QB_UNIT_REAL8:
      return 8;
    // Covers the one-byte integers as well as the text units.
    default:
      return 1;
  }
}

bool unit_is_number(uint32_t unit) {
  switch (unit) {
    case QB_UNIT_INT1:
    case QB_UNIT_INT2:
    case QB_UNIT_INT4:
    case QB_UNIT_INT8:
    case QB_UNIT_UINT1:
    case QB_UNIT_UINT2:
    case QB_UNIT_UINT4:
    case QB_UNIT_UINT8:
    case QB_UNIT_REAL4:
    case QB_UNIT_REAL8:
      return true;
    default:
      return false;
  }
}

void set_io_result(const char* text) {
  // Without a result variable the text is dropped silently.
  if (QBresult == nullptr) return;
  if (text == nullptr) {
    QBresult->clear(false);
  } else {
    QBresult->setString(QBString::fromCString(text));
  }
}

bool token_is(const QBScriptPoint& sp, const char* word) {
  const QBString& token = sp.getToken();
  const uint32_t n = static_cast<uint32_t>(strlen(word));
  // The lengths must agree first, so "no" does not match the token "not".
  return token.length == n && util_compare_nocase(token.sptr, word, n) == 0;
}

bool position_is_end(const QBString& text) {
  // The character counts whatever follows it, whereas "eof" must be the whole text.
  if (text.length > 0 && text.sptr[0] == kEofChar) return true;
  return text.length == 3 && util_compare_nocase(text.sptr, "eof", 3) == 0;
}

bool position_number(QBExecPoint& ep, int64_t& value) {
  double number = ep.number;
  // A value of kind both already carries its number; other kinds except an array are converted
  // from their text.
  if (ep.kind != QB_VALUE_NUMBER && ep.kind != QB_VALUE_BOTH) {
    if (ep.kind == QB_VALUE_ARRAY) return false;
    if (!util_strtonum(ep.getString(), number, ep.convertOctals)) return false;
  }
  // Whole numbers that a double holds exactly.
  constexpr double kLimit = 9007199254740992.0;
  // Refuses fractions and anything beyond 2 to the 53rd, so the cast below is exact: 12.5 fails,
  // while -10 passes and the write command counts it back from the end.
  if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > kLimit) return false;
  value = static_cast<int64_t>(number);
  return true;
}

char* name_copy(QBExecPoint& ep) {
  // The formatting happens inside ep, so a number leaves ep holding text.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return nullptr;
  // An array yields an empty string, not null, which keeps null for failure alone.
  const uint32_t n = ep.kind == QB_VALUE_ARRAY ? 0 : ep.length;
  char* copy = static_cast<char*>(engine_malloc(static_cast<size_t>(n) + 1));
  if (copy == nullptr) return nullptr;
  if (n != 0) memcpy(copy, ep.text, n);
  copy[n] = '\0';
  return copy;
}

bool name_text(QBExecPoint& ep, QBString& name) {
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  const uint32_t n = ep.kind == QB_VALUE_ARRAY ? 0 : ep.length;
  // Cuts the name where a C string would end: the three bytes a, zero, b give the name "a" with
  // length 1.
  const void* zero = n != 0 ? memchr(ep.text, '\0', n) : nullptr;
  const char* text = n != 0 ? ep.text : "";
  name = QBString(text, zero != nullptr ? static_cast<uint32_t>(static_cast<const char*>(zero) - text) : n);
  return true;
}

int parse_message_clause(QBScriptPoint& sp, std::unique_ptr<QBExpression>& message) {
  constexpr uint16_t kWith = 7;  // "with" of the repeat table
  // No "with" is success, and message stays as the caller passed it.
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) != QB_SCAN_OK) return 1;
  sp.skip(QB_TABLE_CLAUSE, QB_KT_CHUNK);
  return sp.parseExpression(false, false, message);
}

int parse_read_amount(QBScriptPoint& sp, bool counted, std::unique_ptr<QBExpression>& amount,
                      uint32_t& unit, std::unique_ptr<QBExpression>& time, QBTimeUnit& time_unit) {
  QBTokenClass cls;
  if (sp.next(cls) != QB_SCAN_OK) {
    QBparseerrors.addParse(QB_PE_READ_COUNT, sp);
    return 0;
  }
  // Here amount stays null, which exec takes as no count or delimiter.
  if (token_is(sp, "no") || token_is(sp, "not")) {
    // A clause word after "no" is swallowed, as in "for no callback"; another word, such as "in",
    // is given back for the steps below.
    if (sp.next(cls) == QB_SCAN_OK && !token_is(sp, "callback") && !token_is(sp, "empty") &&
        !token_is(sp, "keyword") && !token_is(sp, "message") && !token_is(sp, "new")) {
      sp.backup();
    }
  } else {
    sp.backup();
    if (sp.parseExpression(false, false, amount) == 0) {
      QBparseerrors.addParse(QB_PE_READ_COUNT, sp);
      return 0;
    }
  }
  const QBKeyword* row = nullptr;
  // A delimiter takes no unit. A word that is no unit is given back, and unit keeps the caller's
  // default.
  if (counted && sp.next(cls) == QB_SCAN_OK) {
    if (sp.lookup(QB_TABLE_UNIT, row) == QB_SCAN_OK) {
      unit = row->code;
    } else {
      sp.backup();
    }
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_IN) == QB_SCAN_OK) {
    if (sp.parseExpression(false, false, time) == 0) {
      QBparseerrors.addParse(QB_PE_WAIT_TIME, sp);
      return 0;
    }
    QBStatement::parseTimeUnit(sp, time_unit);
  }
  return 1;
}
