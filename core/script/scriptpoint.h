// QBScriptPoint: the scanner over one script text and the parse position every parse
// operation takes and advances. It splits the text into tokens by a 256-entry class
// table, skips blanks, comments and continuations, lets a parser un-read up to two
// tokens, looks tokens up in the keyword tables and counts lines and columns for
// error positions. It also carries the parse context (object, handler list, handler).
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/keywords.h"
#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBExpression;
class QBOperator;
class QBMessageTarget;
class QBHandlerlist;
class QBHandler;

// The class of a script byte and of the token it starts.
enum QBTokenClass : uint8_t {
  QB_TOKEN_EOF = 1,           // NUL
  QB_TOKEN_EOL = 2,           // line feed
  QB_TOKEN_SPACE = 3,         // tab, carriage return, space
  QB_TOKEN_COMMENT = 4,       // "#"
  QB_TOKEN_OPERATOR = 5,      // ! % & * + / < = > ^ | ~ and 0xAD, 0xB2, 0xB3
  QB_TOKEN_MINUS = 6,         // "-"
  QB_TOKEN_NUMERIC = 7,       // "." and the digits
  QB_TOKEN_OPEN_PAREN = 8,    // "("
  QB_TOKEN_CLOSE_PAREN = 9,   // ")"
  QB_TOKEN_OPEN_BRACKET = 10,  // "[" "{"
  QB_TOKEN_CLOSE_BRACKET = 11,  // "]" "}"
  QB_TOKEN_COMMA = 12,
  QB_TOKEN_SEMICOLON = 13,    // ends a statement like a line end
  QB_TOKEN_IDENTIFIER = 14,   // every byte not named elsewhere
  QB_TOKEN_CONTINUATION = 15,  // "\" and 0xAC, 0xC2
  QB_TOKEN_QUOTE = 16,        // the double quote
};

// Results of the scanning operations.
enum class QBScanResult : uint8_t {
  kError,     // a parse error was added (or memory ran out)
  kOk,
  kEol,       // a line end or ";" is ahead (not consumed)
  kEof,
  kNotFound,  // lookup or conditional skip did not match
};

QBTokenClass qb_token_class(unsigned char c);

class QBScriptPoint : public QBAllocated {
 public:
  // Scans `text` in place (NUL-terminated; it must outlive the scanner and the nodes
  // parsed from it); line 1, column 1, no handler.
  QBScriptPoint(QBMessageTarget* object, QBHandlerlist* handlers, const char* text);
  // Scans an owned NUL-terminated copy of `text`; no context; line 0, column 0.
  explicit QBScriptPoint(const QBString& text);
  // Scans an owned copy of the value's text (a value that is only a number becomes
  // text first), with the exec point's object, handler list and handler; line 0,
  // column 0.
  explicit QBScriptPoint(QBExecPoint& value);
  // Shares the other scanner's text (never owns it) and copies its position and
  // context; the token buffer starts empty.
  QBScriptPoint(const QBScriptPoint& other);
  QBScriptPoint& operator=(const QBScriptPoint&) = delete;

  // Puts back the position, token and context saved in `saved`, a copy of this
  // scanner made before a trial parse.
  bool restore(const QBScriptPoint& saved);

  // False when the owned copy of the text could not be made (the scanner then sees
  // an empty script).
  bool valid() const { return valid_; }

  QBScanResult skipSpace();
  QBScanResult skipLine();
  QBScanResult next(QBTokenClass& token_class);
  QBScanResult nextSkipEol(QBTokenClass& token_class);
  QBScanResult backup();
  QBScanResult lookup(uint16_t table, const QBKeyword*& row) const;
  QBScanResult skip(uint16_t table, QBKeywordType type, uint16_t code = 0);
  // The current token may name a parameter, variable or constant: an identifier that
  // is no keyword of the main table and no built-in constant.
  bool tokenIsFreeName() const;

  // The expression parser (expression.cpp): reads one expression into an operator
  // tree by precedence. With `single` it stops after one complete operand outside
  // parentheses; with `items` a comma builds an item list, otherwise it ends the
  // expression. QBScanResult::kOk with the root, or QBScanResult::kError with root null after a
  // parse error was added (or memory ran out); a partly built tree is freed.
  QBScanResult parseExpression(bool single, bool items, std::unique_ptr<QBExpression>& root);
  // Attaches an operand below the current operator (borrowed from the tree), or
  // without one makes it the root (which is empty then).
  void addOperand(std::unique_ptr<QBExpression> node, QBOperator* current,
                  std::unique_ptr<QBExpression>& root);
  // Inserts an operator by rank and makes it current; the node then belongs to the
  // tree. Null after parse error 115 (nothing to its left; the node is freed).
  QBOperator* addOperator(std::unique_ptr<QBOperator> node, QBOperator*& current,
                          std::unique_ptr<QBExpression>& root);
  // Resolves the current token as a constant (literal.cpp): QBScanResult::kOk with a new node,
  // QBScanResult::kNotFound when it names no constant, QBScanResult::kError when memory ran out.
  QBScanResult lookupConstant(std::unique_ptr<QBExpression>& node);

  // The vocabulary as the value of `ep`, one name per line in table order: the
  // command words, the main-table words of one keyword type, the constants. False
  // when memory ran out.
  static bool commandNames(QBExecPoint& ep);
  static bool keywordNames(QBExecPoint& ep, QBKeywordType type);
  static bool constantNames(QBExecPoint& ep);

  const char* getPosition() const { return pos_; }
  uint32_t getLine() const { return line_; }
  uint32_t getColumn() const { return column_; }
  // The column that statements, expression nodes and parse errors record: the column
  // of the token before the current one, at least 1.
  uint32_t getPositionColumn() const;
  const QBString& getToken() const { return token_; }
  // The place of a parse error at the current token (QBError::addParse).
  operator QBErrorPlace() const { return QBErrorPlace{getLine(), getPositionColumn(), token_}; }
  QBTokenClass getTokenClass() const { return token_class_; }
  // The current token as copied (identifiers in lower case); "" for numbers and
  // quoted literals.
  const char* getTokenBuffer() const { return buffer_ != nullptr ? buffer_.get() : ""; }
  uint32_t getTokenBufferSize() const { return buffer_capacity_; }

  QBMessageTarget* getObject() const { return object_; }
  QBHandlerlist* getHandlerlist() const { return handlers_; }
  QBHandler* getHandler() const { return handler_; }
  void setObject(QBMessageTarget* object) { object_ = object; }
  void setHandlerlist(QBHandlerlist* handlers) { handlers_ = handlers; }
  void setHandler(QBHandler* handler) { handler_ = handler; }
  // Statements, expressions and operators being parsed count one level each while they
  // are open: running what was parsed nests as deep on the machine stack, so a script
  // deeper than kMaxNesting levels fails to parse (error 458 added, false) rather than
  // exhausting the stack when it runs. Each enter that succeeded is left once.
  // Once a parse was too deep, every later enter on this scanner fails as well, so
  // that no enclosing form tries the same text again in another way.
  static constexpr uint32_t kMaxNesting = 1000;
  bool enterNesting();
  void leaveNesting(uint32_t levels) { nesting_ -= levels; }
  bool getEscapes() const { return escapes_; }
  void setEscapes(bool escapes) { escapes_ = escapes; }

 private:
  void scanCopyOf(const QBString& text);
  void advanceColumn(const char* from, const char* to);
  void startLine(const char* line_start);
  void skipToLineEnd();
  bool setBuffer(const char* text, uint32_t length, bool lower);
  void clearBuffer();

  QBOwnedText owned_text_;        // the copied text, or null when borrowed
  QBMessageTarget* object_ = nullptr;    // borrowed: the object whose script is parsed
  QBHandlerlist* handlers_ = nullptr;  // borrowed: that script's handler list
  QBHandler* handler_ = nullptr;  // borrowed: the handler being parsed
  const char* pos_;               // borrowed from the text: the scan position
  const char* backup1_;           // start of the most recent token (or line)
  const char* backup2_;           // the previous value of backup1_
  QBOwnedText buffer_;            // NUL-terminated copy of the current token
  QBString token_;                // the current token in the text
  uint32_t buffer_capacity_ = 0;  // characters the buffer holds besides its NUL
  uint32_t buffer_length_ = 0;
  // Wider than the 16-bit positions they report, so that long scripts never wrap.
  uint32_t line_;
  uint32_t column_;
  // Line and column at the two back-up positions, restored by backup so that an
  // un-read across a comment or continuation does not count its lines twice.
  uint32_t backup1_line_, backup1_column_;
  uint32_t backup2_line_, backup2_column_;
  uint32_t nesting_ = 0;
  // Borrowed from the text: where the last expression that failed in a trial parse
  // began, with its two modes; a trial of the same expression fails again at once.
  const char* failed_trial_ = nullptr;
  bool failed_single_ = false;
  bool failed_items_ = false;
  bool too_deep_ = false;
  QBTokenClass token_class_ = QB_TOKEN_EOF;
  bool escapes_ = false;
  bool valid_ = true;
};
