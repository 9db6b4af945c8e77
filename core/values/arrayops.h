// The running statistics shared by the array operations (QBVariable::accumulate) and
// the list statistics of the built-in functions. The operations on whole arrays
// themselves are QBVariable members (variable.h, arrayops.cpp).
#pragma once

#include <cstdint>

#include "core/base/sort.h"

// Statistic ids: the function ids of the statistics functions.
enum : uint16_t {
  QB_STATISTIC_COUNT = 0,
  QB_STATISTIC_AVERAGE = 9,
  QB_STATISTIC_MAX = 104,
  QB_STATISTIC_MEDIAN = 108,
  QB_STATISTIC_MIN = 113,
  QB_STATISTIC_STDDEV = 184,
  QB_STATISTIC_SUM = 186,
};

// Operator ids of element-wise arithmetic, as the operator table numbers them.
enum : uint16_t {
  QB_OPERATOR_MULTIPLY = 6,
  QB_OPERATOR_DIVIDE = 7,
  QB_OPERATOR_DIV = 8,
  QB_OPERATOR_MOD = 9,
  QB_OPERATOR_ADD = 10,
  QB_OPERATOR_SUBTRACT = 11,
  QB_OPERATOR_POWER = 4,
};

// x combined with y by one of the operator ids above; false on a range error (an
// overflow, or a result that is infinite or not a number). The quotient of "/", div
// and mod is tested before it is truncated or the remainder taken. Adds no error.
bool util_combine_numbers(uint16_t op, double x, double y, double& result);

// The state of one running statistic.
struct QBStatistic {
  uint32_t count = 0;
  double accumulator = 0.0;
  double mean = 0.0;                // stdDev: the mean of the values, from a first pass
  QBSortRecord* records = nullptr;  // borrowed from the caller: median values go to their numbers
  uint32_t capacity = 0;            // records available
};

// One step of the statistic with value: average and sum add it, max and min keep
// the extreme, median records it, stdDev adds its squared distance from the mean;
// every step but sum counts the value. A median value past the records' capacity is
// not taken. Unknown ids do nothing.
void util_accumulate(uint16_t statistic, QBStatistic& state, double value);
