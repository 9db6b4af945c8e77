/*
 * Splits a script text into tokens for the parsers. skipSpace passes blanks, comments and
 * continued lines; next then classifies the first byte, cuts the token and moves the back-up
 * points, and lookup searches the tables with the copy that setBuffer made. A line end or
 * semicolon is reported without being consumed, so a caller moves past it with skipLine or
 * nextSkipEol. Line and column travel with the position, and backup and restore put them back
 * together.
 */
#include "core/script/scriptpoint.h"

#include <cstring>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/globals.h"

namespace {

constexpr uint32_t kBufferStep = 64;

struct TokenClasses {
  QBTokenClass of[256];
};

constexpr TokenClasses build_classes() {
  TokenClasses t{};
  // Indexed by byte value: a plain char above 0x7F would be negative.
  auto of = [&t](unsigned char c) -> QBTokenClass& { return t.of[c]; };
  // Every byte starts as an identifier byte and the lines below carve out the exceptions, so bytes
  // above 0x7F that are not listed can be part of names.
  for (int c = 0; c < 256; ++c) t.of[c] = QB_TOKEN_IDENTIFIER;
  t.of[0] = QB_TOKEN_EOF;
  of('\n') = QB_TOKEN_EOL;
  of('\t') = of('\r') = of(' ') = QB_TOKEN_SPACE;
  of('#') = QB_TOKEN_COMMENT;
  for (const char* c = "!%&*+/<=>^|~"; *c != '\0'; ++c) {
    of(static_cast<unsigned char>(*c)) = QB_TOKEN_OPERATOR;
  }
  // Not equal, less or equal, greater or equal as single bytes.
  of(0xAD) = of(0xB2) = of(0xB3) = QB_TOKEN_OPERATOR;
  of('-') = QB_TOKEN_MINUS;
  of('.') = QB_TOKEN_NUMERIC;
  for (int c = '0'; c <= '9'; ++c) t.of[c] = QB_TOKEN_NUMERIC;
  of('(') = QB_TOKEN_OPEN_PAREN;
  of(')') = QB_TOKEN_CLOSE_PAREN;
  of('[') = of('{') = QB_TOKEN_OPEN_BRACKET;
  of(']') = of('}') = QB_TOKEN_CLOSE_BRACKET;
  of(',') = QB_TOKEN_COMMA;
  of(';') = QB_TOKEN_SEMICOLON;
  of('\\') = of(0xAC) = of(0xC2) = QB_TOKEN_CONTINUATION;
  of('"') = QB_TOKEN_QUOTE;
  return t;
}

constexpr TokenClasses kClasses = build_classes();

inline QBTokenClass class_of(const char* p) { return kClasses.of[static_cast<unsigned char>(*p)]; }

inline uint32_t add_saturated(uint32_t a, size_t b) {
  // Compares before adding, so the sum cannot wrap: with a at UINT32_MAX - 2 and b = 5, 5 > 2
  // gives UINT32_MAX.
  return b > UINT32_MAX - a ? UINT32_MAX : static_cast<uint32_t>(a + b);
}

inline uint32_t span32(const char* from, const char* to) {
  size_t n = static_cast<size_t>(to - from);
  return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// The end of the line or script from p: the next line feed, else the NUL.
inline const char* line_end(const char* p) {
  const char* lf = strchr(p, '\n');
  return lf != nullptr ? lf : p + strlen(p);
}

inline bool is_number_letter(char c) {
  // Hexadecimal digits and the x of a prefix, so that 0x1F is scanned as one token.
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X';
}

// The stack has grown past what a parse may use (a text parsed while running, as `do`
// and value() do, nests on top of what runs it).
[[gnu::noinline]] bool parse_stack_low() {
  // Without a recorded stack base there is nothing to measure from, and only the nesting count
  // limits the parse.
  if (QBparsestackbase == nullptr) return false;
  char here = 0;
  const uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  const uintptr_t base = reinterpret_cast<uintptr_t>(QBparsestackbase);
  // The distance is taken in either direction, so the test does not depend on which way the stack
  // grows.
  return (at > base ? at - base : base - at) > QBparsestackroom;
}

}  // namespace

QBTokenClass qb_token_class(unsigned char c) { return kClasses.of[c]; }

QBScriptPoint::QBScriptPoint(QBMessageTarget* object, QBHandlerlist* handlers, const char* text)
    : object_(object), handlers_(handlers) {
  // A null text becomes the empty script, because the scan reads the byte at pos_ without testing
  // the pointer.
  pos_ = backup1_ = backup2_ = text != nullptr ? text : "";
  token_ = QBString(pos_, 0);
  line_ = backup1_line_ = backup2_line_ = 1;
  column_ = backup1_column_ = backup2_column_ = 1;
}

QBScriptPoint::QBScriptPoint(const QBString& text) { scanCopyOf(text); }

QBScriptPoint::QBScriptPoint(QBExecPoint& value)
    : object_(value.object), handlers_(value.handlerList), handler_(value.handler) {
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) {
    // scanCopyOf never sets valid_ back to true, so the failure recorded here survives the call
    // that gives the scanner its empty script.
    valid_ = false;
    scanCopyOf(QBString());
    return;
  }
  scanCopyOf(value.kind == QB_VALUE_ARRAY ? QBString() : value.getString());
}

// Sets the whole scan position, also when the copy fails: the scanner then stands on a static
// empty text and reports the end at once. The length is widened before the 1 is added, so the size
// cannot wrap in 32 bits.
void QBScriptPoint::scanCopyOf(const QBString& text) {
  const char* scanned = "";
  if (text.length != 0) {
    owned_text_.reset(static_cast<char*>(engine_malloc(static_cast<size_t>(text.length) + 1)));
    if (owned_text_ != nullptr) {
      memcpy(owned_text_.get(), text.sptr, text.length);
      owned_text_.get()[text.length] = '\0';
      scanned = owned_text_.get();
    } else {
      valid_ = false;
    }
  }
  pos_ = backup1_ = backup2_ = scanned;
  token_ = QBString(pos_, 0);
  line_ = backup1_line_ = backup2_line_ = 0;
  column_ = backup1_column_ = backup2_column_ = 0;
}

// owned_text_, buffer_ and the two buffer sizes are left out on purpose of the list and keep their
// empty defaults. A copy of a scanner that owns its text points into that text and must not
// outlive it.
QBScriptPoint::QBScriptPoint(const QBScriptPoint& other)
    : QBAllocated(),
      object_(other.object_),
      handlers_(other.handlers_),
      handler_(other.handler_),
      pos_(other.pos_),
      backup1_(other.backup1_),
      backup2_(other.backup2_),
      token_(other.token_),
      line_(other.line_),
      column_(other.column_),
      backup1_line_(other.backup1_line_),
      backup1_column_(other.backup1_column_),
      backup2_line_(other.backup2_line_),
      backup2_column_(other.backup2_column_),
      nesting_(other.nesting_),
      failed_trial_(other.failed_trial_),
      failed_single_(other.failed_single_),
      failed_items_(other.failed_items_),
      too_deep_(other.too_deep_),
      token_class_(other.token_class_),
      escapes_(other.escapes_),
      valid_(other.valid_) {}

// At most kMaxNesting levels can be open: with 999 open this call succeeds and makes 1000, and the
// next one fails. A failed call does not count a level, so its caller must not leave one.
bool QBScriptPoint::enterNesting() {
  if (too_deep_ || nesting_ >= kMaxNesting || parse_stack_low()) {
    too_deep_ = true;
    QBparseerrors.addParse(QB_PE_NESTED_TOO_DEEP, *this);
    return false;
  }
  ++nesting_;
  return true;
}

// nesting_, too_deep_ and the record of the failed trial are not put back, so a parse that went
// too deep stays failed after the caller returns to an earlier position. False means that the
// token buffer could not be rebuilt; the position is restored even then.
bool QBScriptPoint::restore(const QBScriptPoint& saved) {
  object_ = saved.object_;
  handlers_ = saved.handlers_;
  handler_ = saved.handler_;
  pos_ = saved.pos_;
  backup1_ = saved.backup1_;
  backup2_ = saved.backup2_;
  token_ = saved.token_;
  token_class_ = saved.token_class_;
  line_ = saved.line_;
  column_ = saved.column_;
  backup1_line_ = saved.backup1_line_;
  backup1_column_ = saved.backup1_column_;
  backup2_line_ = saved.backup2_line_;
  backup2_column_ = saved.backup2_column_;
  escapes_ = saved.escapes_;
  // The copy keeps no token buffer: rebuild ours from the restored token, as next
  // would have filled it.
  switch (token_class_) {
    case QB_TOKEN_IDENTIFIER:
      return setBuffer(token_.sptr, token_.length, true);
    case QB_TOKEN_OPERATOR:
    case QB_TOKEN_MINUS:
    case QB_TOKEN_OPEN_PAREN:
    case QB_TOKEN_CLOSE_PAREN:
    case QB_TOKEN_OPEN_BRACKET:
    case QB_TOKEN_CLOSE_BRACKET:
    case QB_TOKEN_COMMA:
      return setBuffer(token_.sptr, token_.length, false);
    default:
      break;
  }
  clearBuffer();
  return true;
}

void QBScriptPoint::advanceColumn(const char* from, const char* to) {
  column_ = add_saturated(column_, static_cast<size_t>(to - from));
}

void QBScriptPoint::startLine(const char* line_start) {
  pos_ = line_start;
  line_ = add_saturated(line_, 1);
  column_ = 1;
}

// Stops on the line feed or NUL itself, so the caller can still tell a line end from the end of
// the script.
void QBScriptPoint::skipToLineEnd() {
  const char* end = line_end(pos_);
  advanceColumn(pos_, end);
  pos_ = end;
}

// Moves to the first byte of the next token. kOk means a token starts at pos_; for kEol the line
// feed or semicolon is still ahead. In the cases below, continue goes round the outer loop, so any
// mix of blanks, block comments and continued lines is passed in one call.
QBScanResult QBScriptPoint::skipSpace() {
  for (;;) {
    switch (class_of(pos_)) {
      case QB_TOKEN_SPACE:
        ++pos_;
        column_ = add_saturated(column_, 1);
        continue;
      case QB_TOKEN_EOF:
        return QBScanResult::kEof;
      case QB_TOKEN_EOL:
      case QB_TOKEN_SEMICOLON:
        return QBScanResult::kEol;
      case QB_TOKEN_COMMENT:
        skipToLineEnd();
        return *pos_ != '\0' ? QBScanResult::kEol : QBScanResult::kEof;
      case QB_TOKEN_MINUS:
        // A single minus is a token of its own; two in a row start a comment that runs to the line
        // end.
        if (pos_[1] != '-') return QBScanResult::kOk;
        skipToLineEnd();
        return *pos_ != '\0' ? QBScanResult::kEol : QBScanResult::kEof;
      case QB_TOKEN_OPERATOR:
        if (pos_[0] == '/' && pos_[1] == '/') {
          skipToLineEnd();
          return *pos_ != '\0' ? QBScanResult::kEol : QBScanResult::kEof;
        }
        if (pos_[0] == '/' && pos_[1] == '*') {
          const char* close = strstr(pos_ + 2, "*/");
          // A comment that is never closed reaches to the end of the text and is reported as kEof
          // below, after its lines have been counted.
          const char* end = close != nullptr ? close + 2 : pos_ + 2 + strlen(pos_ + 2);
          // Line feeds inside the comment are lines of the script: count them so
          // that later positions stay right.
          const char* last_line = nullptr;
          for (const char* p = pos_; p < end;) {
            const void* lf = memchr(p, '\n', static_cast<size_t>(end - p));
            if (lf == nullptr) break;
            p = static_cast<const char*>(lf) + 1;
            last_line = p;
            line_ = add_saturated(line_, 1);
          }
          if (last_line != nullptr) {
            column_ = 1;
            advanceColumn(last_line, end);
          } else {
            advanceColumn(pos_, end);
          }
          pos_ = end;
          if (close == nullptr) return QBScanResult::kEof;
          continue;
        }
        return QBScanResult::kOk;
      case QB_TOKEN_CONTINUATION: {
        // The rest of the line after the continuation character is dropped unread, and scanning
        // resumes on the next line as if no line end had been there.
        const char* end = line_end(pos_);
        if (*end == '\0') {
          advanceColumn(pos_, end);
          pos_ = end;
          return QBScanResult::kEof;
        }
        startLine(end + 1);
        continue;
      }
      default:
        return QBScanResult::kOk;
    }
  }
}

// Consumes the rest of the statement with its line feed or semicolon. A semicolon between quotes
// does not count: from the start of put "a;b";c the position ends up before c. A line feed ends
// the statement even with a quote open, so an unclosed literal cannot swallow the lines after it.
QBScanResult QBScriptPoint::skipLine() {
  bool in_quote = false;
  const char* p = pos_;
  for (;;) {
    const char* hit = strpbrk(p, "\n;\"");
    if (hit == nullptr) {
      const char* end = p + strlen(p);
      advanceColumn(pos_, end);
      pos_ = end;
      return QBScanResult::kEof;
    }
    if (*hit == '"') {
      in_quote = !in_quote;
    } else if (*hit == '\n') {
      startLine(hit + 1);
      // The line start becomes the latest back-up point while backup2_ keeps its place. If the
      // first token begins right there, next finds start equal to backup1_ and shifts nothing.
      backup1_ = pos_;
      backup1_line_ = line_;
      backup1_column_ = column_;
      return QBScanResult::kOk;
    } else if (!in_quote) {
      advanceColumn(pos_, hit + 1);
      pos_ = hit + 1;
      return QBScanResult::kOk;
    }
    p = hit + 1;
  }
}

QBScanResult QBScriptPoint::next(QBTokenClass& token_class) {
  token_.length = 0;
  const QBScanResult result = skipSpace();
  // At a line end or the end of the text the back-up points do not move, and the token buffer
  // still holds the previous token; the empty token_ is what marks that there is no current one.
  if (result != QBScanResult::kOk) {
    token_ = QBString(pos_, 0);
    token_class = token_class_ = class_of(pos_);
    return result;
  }
  const char* start = pos_;
  QBTokenClass cls = class_of(start);
  token_class = token_class_ = cls;
  // A token read again after one backup starts at backup1_. Shifting then would make both points
  // equal and lose the token before it.
  if (start != backup1_) {
    backup2_ = backup1_;
    backup2_line_ = backup1_line_;
    backup2_column_ = backup1_column_;
    backup1_ = start;
    backup1_line_ = line_;
    backup1_column_ = column_;
  }
  const char* p = start;
  bool stored = true;
  switch (cls) {
    // A run of operator bytes forms one token, so <= arrives whole. The minus has its own class
    // and ends the run: in a=-b the = and the - are separate tokens.
    case QB_TOKEN_OPERATOR:
      while (class_of(p) == QB_TOKEN_OPERATOR) ++p;
      stored = setBuffer(start, span32(start, p), false);
      break;
    case QB_TOKEN_NUMERIC:
      for (;;) {
        if (class_of(p) == QB_TOKEN_NUMERIC) {
          ++p;
        } else if ((*p == 'e' || *p == 'E') && (p[1] == '+' || p[1] == '-')) {
          p += 2;
        } else if (is_number_letter(*p)) {
          ++p;
        } else {
          break;
        }
      }
      clearBuffer();
      break;
    case QB_TOKEN_IDENTIFIER:
      while (class_of(p) == QB_TOKEN_IDENTIFIER || class_of(p) == QB_TOKEN_NUMERIC) ++p;
      stored = setBuffer(start, span32(start, p), true);
      break;
    case QB_TOKEN_QUOTE: {
      // The token is the text between the quotes, without them; pos_ goes past the closing quote.
      // Escape characters stay in the token: with escapes on, "a\"b" yields the four characters
      // a\"b.
      const char* text = ++p;
      clearBuffer();
      // With escapes a continuation character takes the next one into the literal;
      // an escaped line feed still ends it, as a statement never spans lines inside
      // quotes.
      const char* stops = escapes_ ? "\"\n\\\xAC\xC2" : "\"\n";
      for (;;) {
        const char* hit = strpbrk(p, stops);
        p = hit != nullptr ? hit : p + strlen(p);
        if (*p == '"') break;
        if (*p != '\0' && *p != '\n') {
          ++p;  // the escape: the byte after it is part of the text
          if (*p != '\0' && *p != '\n') {
            ++p;
            continue;
          }
        }
        // Position, token and column are set before the error is added, since addParse reads its
        // place from this scanner. Scanning can go on from the line feed or NUL where the literal
        // broke off.
        pos_ = p;
        token_ = QBString(text, span32(text, p));
        advanceColumn(start, p);
        QBparseerrors.addParse(QB_PE_UNTERMINATED_LITERAL, *this);
        return QBScanResult::kError;
      }
      pos_ = p + 1;
      token_ = QBString(text, span32(text, p));
      advanceColumn(start, pos_);
      return QBScanResult::kOk;
    }
    default:
      // Minus, brackets and commas are always single characters, so (( gives two tokens.
      ++p;
      stored = setBuffer(start, 1, false);
      break;
  }
  pos_ = p;
  token_ = QBString(start, span32(start, p));
  advanceColumn(start, p);
  // When the copy could not be stored the scanner has still moved past the token; only the result
  // tells the caller.
  return stored ? QBScanResult::kOk : QBScanResult::kError;
}

QBScanResult QBScriptPoint::nextSkipEol(QBTokenClass& token_class) {
  for (;;) {
    const QBScanResult result = next(token_class);
    if (result != QBScanResult::kEol) return result;
    // next stops in front of the line end or semicolon, so without this call the loop would find
    // the same one forever. Empty lines and statements are passed this way.
    skipLine();
  }
}

// The first call returns to the start of the latest token, and a second one finds pos_ there and
// goes to the token before. In "a b", after b has been read, the offsets go from 3 to 2 to 0. Two
// is the limit: a third call would move forward to backup1_ again.
QBScanResult QBScriptPoint::backup() {
  if (pos_ == backup1_) {
    pos_ = backup2_;
    line_ = backup2_line_;
    column_ = backup2_column_;
  } else {
    pos_ = backup1_;
    line_ = backup1_line_;
    column_ = backup1_column_;
  }
  token_.length = 0;
  return QBScanResult::kOk;
}

QBScanResult QBScriptPoint::lookup(uint16_t table, const QBKeyword*& row) const {
  row = nullptr;
  // Both lengths matter: after backup or at a line end the token is empty though the buffer may
  // hold an older word, while numbers and quoted literals have a token but an empty buffer.
  if (token_.length == 0 || buffer_length_ == 0) return QBScanResult::kNotFound;
  row = keyword_lookup(table, buffer_.get(), buffer_length_);
  return row != nullptr ? QBScanResult::kOk : QBScanResult::kNotFound;
}

// Consumes the next token only if it is a keyword of this table with the given type, and with the
// given code unless code is 0. Otherwise the token is un-read and the caller can try another form.
// Results other than kOk from next are passed on without a backup.
QBScanResult QBScriptPoint::skip(uint16_t table, QBKeywordType type, uint16_t code) {
  QBTokenClass cls;
  const QBScanResult result = next(cls);
  if (result != QBScanResult::kOk) return result;
  switch (cls) {
    case QB_TOKEN_OPERATOR:
    case QB_TOKEN_MINUS:
    case QB_TOKEN_OPEN_PAREN:
    case QB_TOKEN_CLOSE_PAREN:
    case QB_TOKEN_IDENTIFIER: {
      const QBKeyword* row;
      if (lookup(table, row) == QBScanResult::kOk && row->type == type &&
          (code == 0 || row->code == code)) {
        return QBScanResult::kOk;
      }
      break;
    }
    default:
      break;
  }
  backup();
  return QBScanResult::kNotFound;
}

bool QBScriptPoint::tokenIsFreeName() const {
  if (token_class_ != QB_TOKEN_IDENTIFIER) return false;
  const QBKeyword* row;
  if (lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk) return false;
  // The constant search gets the token as written in the script, whereas the keyword lookup above
  // uses the folded copy.
  return constant_lookup(token_.sptr, token_.length) == nullptr;
}

uint32_t QBScriptPoint::getPositionColumn() const {
  // Steps back from the current column by the bytes between backup2_ and pos_. After x in "put x"
  // that is 6 - 5 = 1, the column of put. If backup2_ lies on an earlier line the result can fall
  // below 1, for example 3 - 5 = -2, hence the signed arithmetic and the lower bound.
  int64_t column = static_cast<int64_t>(column_) - static_cast<int64_t>(pos_ - backup2_);
  if (column < 1) return 1;
  return static_cast<uint32_t>(column);
}

// Replaces the token copy, folding each byte when lower is set so that keywords match in either
// case. On failure the copy is left empty, so a later lookup finds nothing rather than an old
// word.
bool QBScriptPoint::setBuffer(const char* text, uint32_t length, bool lower) {
  if (length == 0) {
    clearBuffer();
    return true;
  }
  if (length > buffer_capacity_) {
    // Grow in whole steps, keeping room for the terminating NUL.
    uint64_t steps = (static_cast<uint64_t>(length) + kBufferStep - 1) / kBufferStep;
    uint64_t capacity = steps * kBufferStep;
    if (capacity + 1 > QB_MAX_ALLOCATION) {
      clearBuffer();
      return false;
    }
    if (!engine_realloc_block(buffer_, static_cast<size_t>(capacity) + 1)) {
      clearBuffer();
      return false;
    }
    buffer_capacity_ = static_cast<uint32_t>(capacity);
  }
  char* const buffer = buffer_.get();
  if (lower) {
    for (uint32_t i = 0; i < length; ++i) {
      buffer[i] = static_cast<char>(qb_fold(static_cast<unsigned char>(text[i])));
    }
  } else {
    memcpy(buffer, text, length);
  }
  buffer[length] = '\0';
  buffer_length_ = length;
  return true;
}

void QBScriptPoint::clearBuffer() {
  // The block is kept for the next token; writing the NUL makes getTokenBuffer return an empty
  // text.
  if (buffer_ != nullptr) *buffer_ = '\0';
  buffer_length_ = 0;
}

namespace {

// Hands a joined list of names to the exec point as its value.
bool names_into(QBExecPoint& ep, bool made, char* list, uint32_t length) {
  // The callers pass list and length without initial values, so neither may be read unless made is
  // true.
  if (!made) return false;
  bool copied = ep.copyString(list != nullptr ? list : "", length);
  // The list is freed whether or not the exec point could take its copy.
  engine_delete(list);
  return copied;
}

}  // namespace

bool QBScriptPoint::commandNames(QBExecPoint& ep) {
  char* list;
  uint32_t length;
  bool made = keyword_names(QB_TABLE_COMMAND, QB_KT_COMMAND, list, length);
  return names_into(ep, made, list, length);
}

bool QBScriptPoint::keywordNames(QBExecPoint& ep, QBKeywordType type) {
  char* list;
  uint32_t length;
  bool made = keyword_names(QB_TABLE_MAIN, type, list, length);
  return names_into(ep, made, list, length);
}

bool QBScriptPoint::constantNames(QBExecPoint& ep) {
  char* list;
  uint32_t length;
  // A null list with made true stands for no names and becomes the empty text in names_into.
  bool made = constant_names(list, length);
  return names_into(ep, made, list, length);
}
