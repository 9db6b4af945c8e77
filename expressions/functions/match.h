// matchChunk and matchText: whether a regular expression matches a text, storing
// where its groups matched (matchChunk, as character positions) or what they matched
// (matchText) into the variables that follow; replaceText: the text with every
// match of a regular expression replaced by a literal text. The patterns are
// compiled once into the expressions' pattern cache; without caseSensitive they are
// compiled to match either case.
#pragma once

#include <cstdint>

#include "core/base/regex.h"
#include "core/values/scratchpoint.h"
#include "expressions/functions/function.h"

class QBParameter;

// W "(" text "," pattern {"," variable} ")".
class QBMatch : public QBFunction {
 public:
  explicit QBMatch(bool chunk) : chunk_(chunk) {}
  ~QBMatch() override;
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  // Stores the groups of the last match into the variables of the list from `first`
  // on; kError after an execution error.
  QBEvalStatus assign(QBParameter* first, const QBString& text, bool matched, const QBRegex* regex);

  QBParameter* params_ = nullptr;  // owned: the list, at least two long once parsed
  QBScratchPoint scratch_;         // the text matched, beside the pattern
  bool chunk_;                     // positions (matchChunk) or texts (matchText)
};

class QBMatchchunk final : public QBMatch { public: QBMatchchunk() : QBMatch(true) {} };
class QBMatchtext final : public QBMatch { public: QBMatchtext() : QBMatch(false) {} };

// W "(" text "," pattern "," replacement ")".
class QBReplacetext final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param text_;
  Param pattern_;
  Param replacement_;
  QBScratchPoint replacement_point_;  // the replacement, while the rest is evaluated
  QBScratchPoint pattern_point_;      // the pattern, while the text is evaluated
};
