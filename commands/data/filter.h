// "filter": keeps the lines of a container that match a wildcard pattern, and the
// wildcard matcher itself: "*" any run of characters, "?" one character, "[set]" and
// "[!set]" one character of a set or not of it, with ranges such as "a-z".
#pragma once

#include <memory>

#include "core/base/qbstring.h"
#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

// The whole line matches the pattern. Without caseSensitive plain characters match
// either case; sets and ranges always compare bytes as written.
bool util_wildcard_match(const QBString& line, const QBString& pattern, bool caseSensitive);

class QBFilter : public QBStatement {
 public:
  QBFilter() = default;
  // "filter" CONTAINER "with" PATTERN: 1, or 0 after parse error 127 (the container),
  // 129 ("with" missing) or 128 (the pattern).
  QBParseResult parse(QBScriptPoint& sp) override;
  // The container keeps its non-empty lines that match, joined by line feeds:
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 206 (the container's
  // text), 207 (the pattern) or 208 (the text cannot be put back).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> container_;
  std::unique_ptr<QBExpression> pattern_;
};
