/*
 * Computes one statistic over numbers given as several parameters, an array or a comma-separated
 * text. eval calls evalNumberList, which feeds a ValueSink value by value or with a whole array.
 * The sink folds the values into a running state or, for median and standard deviation, keeps them
 * until finish works out the answer. It lives for one evaluation, so no values carry over between
 * calls. Where an inner error is recorded, it comes first and eval adds the function's own code
 * after it.
 */
#include "expressions/functions/statistics.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/base/sort.h"
#include "core/script/parameter.h"
#include "core/values/arrayops.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "expressions/base/operands.h"

namespace {

// The values of the parameters as they come: counted, and either fed straight to
// the running statistic or, for median and stdDev (which need them all before they
// can finish), kept so that the parameters are evaluated only once.
class ValueSink {
 public:
  explicit ValueSink(uint16_t statistic)
      : statistic_(statistic),
        keeps_(statistic == QB_STATISTIC_MEDIAN || statistic == QB_STATISTIC_STDDEV) {}
  // Copying is barred because records_ is an owned raw block that two copies would both delete.
  ValueSink(const ValueSink&) = delete;
  ValueSink& operator=(const ValueSink&) = delete;
  ~ValueSink() { engine_delete(records_); }

  // False when memory ran out.
  bool add(double value) {
    if (keeps_) {
      if (kept_ == capacity_ && !grow(1)) return false;
      records_[kept_++].number = value;
    } else {
      util_accumulate(statistic_, state_, value);
    }
    ++count_;
    return true;
  }

  // What addArray did.
  enum class ArrayAdd : uint8_t { kAdded, kNotNumber, kNoMemory };

  // Every element of an array.
  ArrayAdd addArray(QBVariable& array) {
    if (!keeps_) {
      // A separate counter gives the number of elements, which finish needs to divide for the
      // average and to tell an empty array from a total of 0.
      QBStatistic counter;
      if (!array.accumulate(QB_STATISTIC_COUNT, counter)) return ArrayAdd::kNotNumber;
      if (!array.accumulate(statistic_, state_)) return ArrayAdd::kNotNumber;
      count_ += counter.count;
      return ArrayAdd::kAdded;
    }
    QBStatistic counter;
    if (!array.accumulate(QB_STATISTIC_COUNT, counter)) return ArrayAdd::kNotNumber;
    // kept_ stays within capacity_, so the subtraction cannot wrap. With 16 slots and 10 kept, 6
    // more fit and a seventh makes the block grow.
    if (counter.count > capacity_ - kept_ && !grow(counter.count)) return ArrayAdd::kNoMemory;
    // The median step records each value into the records given to it.
    QBStatistic recorder;
    // Taken after grow, which may have moved records_; the new values land behind those already
    // kept.
    recorder.records = records_ + kept_;
    recorder.capacity = counter.count;
    if (!array.accumulate(QB_STATISTIC_MEDIAN, recorder)) return ArrayAdd::kNotNumber;
    kept_ += recorder.count;
    count_ += recorder.count;
    return ArrayAdd::kAdded;
  }

  // The statistic; false when memory ran out.
  bool finish(double& result) {
    result = 0;
    // No values, as with an empty parameter list, give 0 and skip the division by count_.
    if (count_ == 0) return true;
    switch (statistic_) {
      case QB_STATISTIC_AVERAGE: result = state_.accumulator / static_cast<double>(count_); break;
      case QB_STATISTIC_MEDIAN: {
        // The middle is found by position, so the sort must come first. Five values give h = 2,
        // the third record; four give h = 1, and records 1 and 2 are averaged.
        if (!util_merge_sort(records_, kept_, QB_SORT_ASCENDING, QB_SORT_NUMERIC)) return false;
        const uint32_t h = (kept_ + 1) / 2 - 1;
        result = kept_ % 2 == 1 ? records_[h].number
                                : (records_[h].number + records_[h + 1].number) / 2;
        break;
      }
      case QB_STATISTIC_STDDEV: {
        // Two passes are needed: the mean must be in state_ before util_accumulate sees the first
        // value. The total is then divided by one less than the count, so three values divide by
        // 2.
        double total = 0;
        for (uint32_t i = 0; i < kept_; ++i) total += records_[i].number;
        state_.mean = total / kept_;
        for (uint32_t i = 0; i < kept_; ++i) util_accumulate(statistic_, state_, records_[i].number);
        result = std::sqrt(state_.accumulator / (kept_ - 1.0));
        break;
      }
      default: result = state_.accumulator; break;
    }
    return true;
  }

 private:
  // Makes room for the given number of further records, doubling from a start of 16 so that single
  // adds seldom reallocate: a full block of 16 becomes 32, or 50 if 34 more are wanted at once.
  // Sizes are worked out in 64 bits so that they cannot wrap before the limits are tested. On
  // failure records_ and capacity_ are unchanged.
  bool grow(uint64_t more) {
    uint64_t wanted = static_cast<uint64_t>(kept_) + more;
    uint64_t size = capacity_ < 16 ? 16 : static_cast<uint64_t>(capacity_) * 2;
    if (size < wanted) size = wanted;
    if (size > UINT32_MAX || size > QB_MAX_ALLOCATION / sizeof(QBSortRecord)) return false;
    void* grown = engine_realloc(records_, static_cast<size_t>(size * sizeof(QBSortRecord)));
    if (grown == nullptr) return false;
    records_ = static_cast<QBSortRecord*>(grown);
    // Only the slots past the old capacity are constructed; the earlier ones may hold kept values.
    for (uint64_t i = capacity_; i < size; ++i) new (&records_[i]) QBSortRecord;
    capacity_ = static_cast<uint32_t>(size);
    return true;
  }

  uint16_t statistic_;
  bool keeps_;
  QBStatistic state_;
  uint64_t count_ = 0;
  QBSortRecord* records_ = nullptr;  // owned: the kept values
  uint32_t kept_ = 0;
  uint32_t capacity_ = 0;
};

// One of several parameters as a number: a text must read as one, an empty value
// is 0, an array is none.
bool list_number(QBExecPoint& ep, double& value) {
  switch (ep.kind) {
    case QB_VALUE_NUMBER:
    case QB_VALUE_BOTH: value = ep.number; return true;
    case QB_VALUE_STRING:
      if (!ep.stringToNumber()) return false;
      value = ep.number;
      return true;
    case QB_VALUE_UNDEFINED: value = 0; return true;
    case QB_VALUE_ARRAY: return false;
  }
  return false;
}

}  // namespace

QBAverage::QBAverage() : QBListStatistic(QB_STATISTIC_AVERAGE, QB_PE_AVERAGE_PARAMS, QB_EE_AVERAGE_PARAM) {}
QBMax::QBMax() : QBListStatistic(QB_STATISTIC_MAX, QB_PE_MAX_PARAMS, QB_EE_MAX_PARAM) {}
QBMedian::QBMedian() : QBListStatistic(QB_STATISTIC_MEDIAN, QB_PE_MEDIAN_PARAMS, QB_EE_MEDIAN_PARAM) {}
QBMin::QBMin() : QBListStatistic(QB_STATISTIC_MIN, QB_PE_MIN_PARAMS, QB_EE_MIN_PARAM) {}
QBStandarddeviation::QBStandarddeviation() : QBListStatistic(QB_STATISTIC_STDDEV, QB_PE_STDDEV_PARAMS, QB_EE_STDDEV_PARAM) {}
QBSum::QBSum() : QBListStatistic(QB_STATISTIC_SUM, QB_PE_SUM_PARAMS, QB_EE_SUM_PARAM) {}

QBListStatistic::~QBListStatistic() { QBParameter::deleteList(params_); }

QBParseResult QBListStatistic::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  if (getParamList(sp, params_) == QBParseResult::kFailed) return parseFailed(sp, parse_error_);
  return QBParseResult::kOk;
}

QBEvalStatus QBListStatistic::eval(QBExecPoint& ep) {
  // A total that is not finite arrives here with no error recorded, so the function's own code is
  // then the only one from this call.
  if (evalNumberList(ep) == QBEvalStatus::kOk) return QBEvalStatus::kOk;
  QBexecerrors.addExec(error_, line_, column_);
  return QBEvalStatus::kError;
}

QBEvalStatus QBListStatistic::evalNumberList(QBExecPoint& ep) {
  ValueSink sink(statistic_);
  // Only a lone parameter may be an array or a list; with two or more, each must be a single
  // number.
  if (params_ != nullptr && params_->next == nullptr) {
    if (params_->eval(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_FUNCTION_PARAMETER, line_, column_);
      return QBEvalStatus::kError;
    }
    if (ep.kind == QB_VALUE_ARRAY) {
      // An array value without an array object counts as having no elements.
      const ValueSink::ArrayAdd added =
          ep.array != nullptr ? sink.addArray(*ep.array) : ValueSink::ArrayAdd::kAdded;
      if (added != ValueSink::ArrayAdd::kAdded) {
        const QBExecError code =
            added == ValueSink::ArrayAdd::kNotNumber ? QB_EE_FUNCTION_PARAMETER : QB_EE_OUT_OF_MEMORY;
        QBexecerrors.addExec(code, line_, column_);
        return QBEvalStatus::kError;
      }
    } else if (ep.kind == QB_VALUE_NUMBER) {
      if (!sink.add(ep.number)) {
        QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
        return QBEvalStatus::kError;
      }
    } else {
      // A comma-separated list: an empty item between two commas is an item, a comma
      // at the end adds none.
      const char* p = ep.text;
      const char* end = ep.text + ep.length;
      while (p < end && qb_isspace(static_cast<unsigned char>(*p))) ++p;
      // For "3, 4," the items are "3" and "4": after the last comma p equals end and the loop
      // stops. The items point into ep's text, which must stay unchanged until then.
      while (p < end) {
        const char* comma = static_cast<const char*>(memchr(p, ',', static_cast<size_t>(end - p)));
        const char* item_end = comma != nullptr ? comma : end;
        const QBString item(p, static_cast<uint32_t>(item_end - p));
        double value;
        if (!util_strtonum(item, value, false)) {
          QBexecerrors.add(QB_EE_LIST_PIECE_NOT_A_NUMBER, line_, column_, item);
          return QBEvalStatus::kError;
        }
        if (!sink.add(value)) {
          QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
          return QBEvalStatus::kError;
        }
        if (comma == nullptr) break;
        p = comma + 1;
        while (p < end && qb_isspace(static_cast<unsigned char>(*p))) ++p;
      }
    }
  } else {
    for (QBParameter* param = params_; param != nullptr; param = param->next) {
      double value;
      // ep is reused for each parameter, so its number has to reach the sink before the next eval.
      if (param->eval(ep) == QBEvalStatus::kError || !list_number(ep, value)) {
        QBexecerrors.addExec(QB_EE_FUNCTION_PARAMETER, line_, column_);
        return QBEvalStatus::kError;
      }
      if (!sink.add(value)) {
        QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
        return QBEvalStatus::kError;
      }
    }
  }
  double result;
  if (!sink.finish(result)) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return QBEvalStatus::kError;
  }
  // A total past the largest number is an error, as for the operators (eval adds
  // the function's error).
  if (!std::isfinite(result)) return QBEvalStatus::kError;
  set_number_result(ep, result);
  return QBEvalStatus::kOk;
}
