// The URL functions that the scripts answer: urlStatus(url) sends "getURLStatus" and
// cachedURLs() "getCachedURLs"; the value is the result their handler leaves.
#pragma once

#include "expressions/functions/function.h"

class QBUrlstatus final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param url_;
};

class QBCachedurls final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
