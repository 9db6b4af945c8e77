// Expression text parsed and evaluated the way a script statement would, for tests of
// the built-in functions.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/nodefactory.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "support/allocation_sweep.h"
#include "support/values.h"

// The codes of an error list's lines, comma separated.
inline std::string error_codes(QBError& errors) {
  const std::string all = error_text(errors);
  std::string codes;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    if (!codes.empty()) codes += ',';
    codes += all.substr(start, all.find(',', start) - start);
    start = end + 1;
  }
  return codes;
}

// The value of the expression text as a script would show it, or "parse error
// <codes>" / "error <codes>". The error lists are cleared first; `settings` gives the
// exec point's settings (delimiters, caseSensitive, wholeMatches) when not null.
inline std::string evaluate_expression(const char* text, const QBExecPoint* settings = nullptr) {
  QBexecerrors.clear();
  QBparseerrors.clear();
  QBScriptPoint sp(QBString::fromCString(text));
  std::unique_ptr<QBExpression> root;
  if (sp.parseExpression(false, true, root) == QBScanResult::kError || root == nullptr) {
    return "parse error " + error_codes(QBparseerrors);
  }
  QBExecPoint ep;
  if (settings != nullptr) ep.settingsFrom(*settings);
  if (root->eval(ep) == QBEvalStatus::kError) return "error " + error_codes(QBexecerrors);
  if (ep.kind == QB_VALUE_NUMBER) {
    EXPECT_TRUE(ep.numberToString());
  }
  return text_of(ep);
}

struct ExpressionCase {
  const char* expression;
  const char* value;  // as evaluate_expression gives it
};

inline void expect_values(std::initializer_list<ExpressionCase> cases) {
  for (const ExpressionCase& c : cases) {
    EXPECT_EQ(evaluate_expression(c.expression), c.value) << c.expression;
  }
}

struct FunctionParseCase {
  uint16_t id;         // the function
  const char* text;    // what follows the function word
  const char* errors;  // the codes of the parse errors, as error_codes gives them
};

// Each function's parse over its text fails with exactly those parse errors.
inline void expect_function_parse_errors(std::initializer_list<FunctionParseCase> cases) {
  for (const FunctionParseCase& c : cases) {
    QBexecerrors.clear();
    QBparseerrors.clear();
    std::unique_ptr<QBExpression> node(new_function(c.id));
    ASSERT_NE(node, nullptr) << c.id;
    QBScriptPoint sp(QBString::fromCString(c.text));
    EXPECT_EQ(node->parse(sp, false), QBParseResult::kFailed) << c.id << " " << c.text;
    EXPECT_EQ(error_codes(QBparseerrors), c.errors) << c.id << " " << c.text;
  }
}

// The out-of-memory sweep over parsing and evaluating each expression: every run
// fails cleanly or gives the expected value. The nodes go with each run, and with
// them what they keep between evaluations (scratch buffers).
inline void sweep_expressions(std::initializer_list<ExpressionCase> cases) {
  for (const ExpressionCase& c : cases) {
    std::unique_ptr<QBExpression> root;
    std::unique_ptr<QBExecPoint> ep;
    std::string value;
    QBSweepSteps steps;
    steps.work = [&] {
      QBScriptPoint sp(QBString::fromCString(c.expression));
      if (sp.parseExpression(false, true, root) == QBScanResult::kError || root == nullptr) return false;
      ep.reset(new QBExecPoint);
      if (ep == nullptr || root->eval(*ep) == QBEvalStatus::kError) return false;
      if (ep->kind == QB_VALUE_NUMBER && !ep->numberToString()) return false;
      value = text_of(*ep);
      return true;
    };
    steps.checkSuccess = [&](const QBSweepRun&) { EXPECT_EQ(value, c.value) << c.expression; };
    steps.undo = [&] {
      ep.reset();
      root.reset();
      value.clear();
      QBexecerrors.clear();
      QBparseerrors.clear();
    };
    qb_allocation_sweep(c.expression, steps);
  }
}
