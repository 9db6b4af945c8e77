#include "expressions/functions/matrix.h"

#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"

int QBMatrixmultiply::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  if (!get2Params(sp, left_, right_)) return parseFailed(sp, QB_PE_MATRIXMULTIPLY_PARAMS);
  return QB_PARSE_OK;
}

int QBMatrixmultiply::eval(QBExecPoint& ep) {
  QBVariable* a = left_->getVariable();
  QBVariable* b = right_->getVariable();
  if (a == nullptr || b == nullptr) {
    QBexecerrors.addExec(QB_EE_MATRIXMULTIPLY_NOT_ARRAYS, line_, column_);
    return 0;
  }
  std::unique_ptr<QBVariable> product(new QBVariable);
  if (product == nullptr || !product->matrixMultiply(*a, *b)) {
    QBexecerrors.addExec(QB_EE_MATRIXMULTIPLY_FAILED, line_, column_);
    return 0;
  }
  ep.setArray(product.release(), true);
  return 1;
}

int QBTranspose::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (!get1Param(sp, source_, the)) return parseFailed(sp, QB_PE_TRANSPOSE_PARAMS);
  return QB_PARSE_OK;
}

int QBTranspose::eval(QBExecPoint& ep) {
  QBVariable* source = source_->getVariable();
  if (source == nullptr) {
    QBexecerrors.addExec(QB_EE_TRANSPOSE_NOT_AN_ARRAY, line_, column_);
    return 0;
  }
  std::unique_ptr<QBVariable> result(new QBVariable);
  if (result == nullptr || !result->transpose(*source)) {
    QBexecerrors.addExec(QB_EE_TRANSPOSE_FAILED, line_, column_);
    return 0;
  }
  ep.setArray(result.release(), true);
  return 1;
}
