/*
 * Runs the two array functions, each by asking its parameters for their variables rather than
 * evaluating them, and filling a fresh variable from those. A parameter without a variable and a
 * computation that fails give different errors. The result is built apart from the sources and
 * reaches the exec point only when complete.
 */
#include "expressions/functions/matrix.h"

#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

QBParseResult QBMatrixmultiply::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  if (get2Params(sp, left_, right_) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_MATRIXMULTIPLY_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBMatrixmultiply::eval(QBExecPoint& ep) {
  QBVariable* a = left_->getVariable();
  QBVariable* b = right_->getVariable();
  if (a == nullptr || b == nullptr) {
    QBexecerrors.addExec(QB_EE_MATRIXMULTIPLY_NOT_ARRAYS, line_, column_);
    return QBEvalStatus::kError;
  }
  std::unique_ptr<QBVariable> product(new QBVariable);
  if (product == nullptr || !product->matrixMultiply(*a, *b)) {
    QBexecerrors.addExec(QB_EE_MATRIXMULTIPLY_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  // release hands the array over, and the exec point becomes its owner; on the failing path above,
  // the unique_ptr deletes it instead.
  ep.setArray(product.release(), true);
  return QBEvalStatus::kOk;
}

QBParseResult QBTranspose::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, source_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_TRANSPOSE_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBTranspose::eval(QBExecPoint& ep) {
  QBVariable* source = source_->getVariable();
  if (source == nullptr) {
    QBexecerrors.addExec(QB_EE_TRANSPOSE_NOT_AN_ARRAY, line_, column_);
    return QBEvalStatus::kError;
  }
  std::unique_ptr<QBVariable> result(new QBVariable);
  if (result == nullptr || !result->transpose(*source)) {
    QBexecerrors.addExec(QB_EE_TRANSPOSE_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.setArray(result.release(), true);
  return QBEvalStatus::kOk;
}
