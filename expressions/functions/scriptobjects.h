// The objects of the running script: me (the object whose handler runs), target (the
// object the message was sent to) and the front and back scripts.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

// A field's or button's text, any other object's name; empty without an object.
class QBMe final : public QBFunction {
 public:
  // No parameters and no "()"; "the" before it is parse error 241.
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;
};

// The target's name; written bare, a field target gives its text.
class QBTarget final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  bool bare_ = false;  // neither "the" before the word nor "()" after it
};

// The long id of each inserted script, one a line.
class QBFrontBackScripts : public QBFunction {
 public:
  explicit QBFrontBackScripts(bool front) : front_(front) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  bool front_;
};

class QBFrontscripts final : public QBFrontBackScripts { public: QBFrontscripts() : QBFrontBackScripts(true) {} };
class QBBackscripts final : public QBFrontBackScripts { public: QBBackscripts() : QBFrontBackScripts(false) {} };
