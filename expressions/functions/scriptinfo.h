// The functions that report on the running script: its handler's parameters and
// variables, the global variables, the result, the words of the language, the keys
// and extents of arrays, and evaluating text as script (value, merge). The ones that
// read the running handler keep the handler they were parsed in.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/functions/function.h"

class QBChunk;
class QBHandler;

// The base of the functions that keep their handler: the one being parsed, or at
// evaluation the exec point's when they were parsed outside any.
class QBHandlerFunction : public QBFunction {
 protected:
  void keepHandler(const QBScriptPoint& sp);
  QBHandler* handlerFor(const QBExecPoint& ep) const;

  QBHandler* handler_ = nullptr;  // borrowed: the handler owns this node through its statements
};

// param(n): parameter n of the running call, 0 its handler's name.
class QBParam final : public QBHandlerFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param index_;
};

// The handler's name, then its parameters quoted and separated by commas.
class QBParams final : public QBHandlerFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;
};

class QBParamcount final : public QBHandlerFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;
};

// localNames and variableNames: the handler's variable names, variableNames with its
// globals.
class QBLocalnames : public QBHandlerFunction {
 public:
  explicit QBLocalnames(bool globals = false) : globals_(globals) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  bool globals_;
};

class QBVariablenames final : public QBLocalnames {
 public:
  QBVariablenames() : QBLocalnames(true) {}
};

// Every declared global, newest first, separated by commas.
class QBGlobalnames final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};

class QBResult final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};

// commandNames, constantNames, functionNames and propertyNames: the words of the
// language, one a line.
class QBCommandnames final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};
class QBConstantnames final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};
class QBFunctionnames final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};
class QBPropertynames final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};

// keys(array) and extents(array): of a variable named as the parameter.
class QBKeys : public QBFunction {
 public:
  explicit QBKeys(bool extents = false) : extents_(extents) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param variable_;
  bool extents_;
};

class QBExtents final : public QBKeys {
 public:
  QBExtents() : QBKeys(true) {}
};

// value(text [, object]): the text evaluated as an expression, in the handler's
// scope or in the object's.
class QBValue final : public QBHandlerFunction {
 public:
  QBValue();
  ~QBValue() override;
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param text_;
  std::unique_ptr<QBChunk> object_;  // null without an object
};

// merge(text): "[[expression]]" replaced by its value and "<?statements?>" by what
// the statements leave in the result.
class QBMerge final : public QBHandlerFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param text_;
};
