#include "core/script/literal.h"

#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/script/handler.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"

// Only an owned array needs clearing: every other field is set here.
QBEvalStatus QBLiteral::eval(QBExecPoint& ep) {
  if (ep.ownsArray) ep.clear();
  ep.text = text_;
  ep.length = length_;
  ep.number = number_;
  ep.kind = number_ == QBnonumber ? QB_VALUE_STRING : QB_VALUE_BOTH;
  return QBEvalStatus::kOk;
}

QBFastPath QBLiteral::evalNumber(double& value) {
  if (number_ == QBnonumber) return QBFastPath::kNotDone;
  value = number_;
  return QBFastPath::kDone;
}

bool QBLiteral::writtenNumber(double& value) const {
  if (number_ == QBnonumber) return false;
  value = number_;
  return true;
}

QBEvalStatus QBConstantRef::eval(QBExecPoint& ep) {
  if (ep.ownsArray) ep.clear();
  ep.text = text_.sptr;
  ep.length = text_.length;
  ep.kind = QB_VALUE_STRING;
  return QBEvalStatus::kOk;
}

QBScanResult QBScriptPoint::lookupConstant(std::unique_ptr<QBExpression>& node) {
  node.reset();
  if (getTokenClass() != QB_TOKEN_IDENTIFIER) return QBScanResult::kNotFound;
  // Constants declared in the handler or its script come before the built-in ones.
  if (handler_ != nullptr) {
    QBString value;
    switch (handler_->lookupConstant(getToken(), value)) {
      case QBLookupResult::kFound:
        node.reset(new QBConstantRef(value));
        return node != nullptr ? QBScanResult::kOk : QBScanResult::kError;
      case QBLookupResult::kAbsent:
        break;
      default:
        return QBScanResult::kError;
    }
  }
  // The token buffer holds the word lower-cased, as the table's names are.
  const QBConstant* row = constant_lookup(getTokenBuffer(), getToken().length);
  if (row == nullptr) return QBScanResult::kNotFound;
  // "null" is a row like the others: a single NUL byte with the number 0.
  node.reset(new QBLiteral(row->text, row->number));
  return node != nullptr ? QBScanResult::kOk : QBScanResult::kError;
}
