// QBError: a list of numbered script errors, one line per error ("code,line,column"
// or "code,line,column,token"), added from the innermost failure outwards. The same
// list carries the value of a throw.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"

// Where a parse error is: the line and column of the token the scanner stands on, and
// the token. The scanner converts to it (QBScriptPoint), so the list needs no scanner.
struct QBErrorPlace {
  uint32_t line = 0;
  uint32_t column = 0;
  QBString token;
};

class QBError {
 public:
  QBError() = default;

  void add(QBExecError code, uint32_t line, uint32_t column, const QBString& token) {
    addCode(code, line, column, token);
  }
  void add(QBParseError code, uint32_t line, uint32_t column, const QBString& token) {
    addCode(code, line, column, token);
  }
  void addExec(QBExecError code, uint32_t line, uint32_t column) { addCode(code, line, column, QBString()); }
  // Adds the error at a place in a script: the scanner's current token.
  void addParse(QBParseError code, const QBErrorPlace& place) {
    addCode(code, place.line, place.column, place.token);
  }

  const QBString& getText();
  // Replaces the lines with a copy of `text`; with `thrown` the list holds a thrown
  // value and records nothing more until cleared.
  void setText(const QBString& text, bool thrown);
  void clear();
  void getLocation(uint32_t& line, uint32_t& column) const {
    line = first_line_;
    column = first_column_;
  }
  bool isThrown() const { return thrown_; }
  bool isEmpty() const { return length_ == 0; }

 private:
  void addCode(uint16_t code, uint32_t line, uint32_t column, const QBString& token);

  QBString ref_;
  QBOwnedText text_;       // NUL-terminated; null stands for the empty text
  uint32_t length_ = 0;
  uint32_t capacity_ = 0;  // bytes at text_
  uint32_t first_line_ = 0;
  uint32_t first_column_ = 0;
  bool thrown_ = false;
};

// The allocator's reserve hook at start-up: posts execution error 1 ("out of memory").
void error_post_out_of_memory();

// Raises QBerrorsuppress for a trial parse or evaluation and lowers it on every way out.
class QBErrorSuppressor {
 public:
  QBErrorSuppressor();
  ~QBErrorSuppressor();
  QBErrorSuppressor(const QBErrorSuppressor&) = delete;
  QBErrorSuppressor& operator=(const QBErrorSuppressor&) = delete;
};
