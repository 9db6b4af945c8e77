// The statistics over lists of numbers: average, max, median, min, stdDev and sum.
// Each takes any number of parameters; a single one may be an array or a
// comma-separated list of numbers.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "expressions/functions/function.h"

class QBParameter;

class QBListStatistic : public QBFunction {
 public:
  ~QBListStatistic() override;
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 protected:
  // The statistic id, and the function's parse and execution errors.
  QBListStatistic(uint16_t statistic, QBParseError parseError, QBExecError error)
      : statistic_(statistic), parse_error_(parseError), error_(error) {}

 private:
  // The statistic of every value of the parameters as the exec point's number; kError
  // after the list's errors (the caller adds its own code after them).
  QBEvalStatus evalNumberList(QBExecPoint& ep);

  uint16_t statistic_;
  QBParseError parse_error_;
  QBExecError error_;
  QBParameter* params_ = nullptr;  // owned: the list, null when empty
};

class QBAverage final : public QBListStatistic { public: QBAverage(); };
class QBMax final : public QBListStatistic { public: QBMax(); };
class QBMedian final : public QBListStatistic { public: QBMedian(); };
class QBMin final : public QBListStatistic { public: QBMin(); };
class QBStandarddeviation final : public QBListStatistic { public: QBStandarddeviation(); };
class QBSum final : public QBListStatistic { public: QBSum(); };
