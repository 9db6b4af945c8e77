/*
 * Carries an argument of a call from script text to value. Parsing leaves an expression, eval puts
 * its result or a stored value into the exec point, and setValue stores such a result back and
 * switches kind, so that later evals answer from storage without running the expression. The list
 * classes hold ownership while a list is built, and set stored values aside when one call of a
 * node runs inside another.
 */
#include "core/script/parameter.h"

#include <cstring>

#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/scriptpoint.h"

QBParameter::~QBParameter() { engine_delete(buffer); }

void QBParameter::deleteList(QBParameter* first) {
  while (first != nullptr) {
    // The link lies inside the object being freed, so it is read before the delete.
    QBParameter* next_one = first->next;
    delete first;
    first = next_one;
  }
}

void QBParameterList::append(std::unique_ptr<QBParameter> param) {
  QBParameter* added = param.release();
  if (last_ == nullptr) {
    first_ = added;
  } else {
    last_->next = added;
  }
  last_ = added;
}

QBParameter* QBParameterList::release() {
  QBParameter* list = first_;
  first_ = last_ = nullptr;
  return list;
}

QBParseResult QBParameter::parse(QBScriptPoint& sp) {
  // The place is taken before parsing, because parseExpression moves the scanner on; the parse
  // error below and the execution error in eval both report it.
  line = sp.getLine();
  column = sp.getPositionColumn();
  if (sp.parseExpression(false, false, expression) == QBScanResult::kError) {
    QBparseerrors.add(QB_PE_PARAMETER, line, column, QBString());
    return QBParseResult::kFailed;
  }
  variableRef = expression->namesVariable();
  return QBParseResult::kOk;
}

QBEvalStatus QBParameter::eval(QBExecPoint& ep) {
  switch (kind) {
    case QB_PARAM_EXPRESSION:
      // A null expression counts as success and leaves the exec point as it was.
      if (expression != nullptr && expression->eval(ep) == QBEvalStatus::kError) {
        QBexecerrors.addExec(QB_EE_PARAMETER_EVAL, line, column);
        return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    case QB_PARAM_TEXT:
      ep.text = text.sptr;
      ep.length = text.length;
      ep.kind = QB_VALUE_STRING;
      return QBEvalStatus::kOk;
    case QB_PARAM_NUMBER:
      ep.number = number;
      ep.kind = QB_VALUE_NUMBER;
      return QBEvalStatus::kOk;
    case QB_PARAM_BOTH:
      ep.text = text.sptr;
      ep.length = text.length;
      ep.number = number;
      ep.kind = QB_VALUE_BOTH;
      return QBEvalStatus::kOk;
  }
  return QBEvalStatus::kError;
}

bool QBParameter::setValue(const QBExecPoint& ep) {
  switch (ep.kind) {
    case QB_VALUE_NUMBER:
      number = ep.number;
      kind = QB_PARAM_NUMBER;
      return true;
    case QB_VALUE_STRING:
    case QB_VALUE_BOTH:
      break;
    default:
      // An undefined value or an array passes as the empty text: kind 0 would make
      // the next evaluation run the expression a second time.
      setText(QBString());
      return true;
  }
  number = ep.number;
  kind = ep.kind == QB_VALUE_BOTH ? QB_PARAM_BOTH : QB_PARAM_TEXT;
  if (!ep.textInBuffer()) {
    text = ep.getString();
    return true;
  }
  // The exec point's buffer is reused by the next evaluation: keep a copy.
  if (ep.length > bufferSize || buffer == nullptr) {
    // Grows to the exact length: with 10 bytes held, a text of 4 reuses them and a text of 12 gets
    // a new block of 12. The old block may still be what text points into, so text is set again on
    // both ways out.
    char* grown = static_cast<char*>(engine_malloc(ep.length != 0 ? ep.length : 1));
    if (grown == nullptr) {
      setText(QBString());
      return false;
    }
    engine_delete(buffer);
    buffer = grown;
    bufferSize = ep.length != 0 ? ep.length : 1;
  }
  if (ep.length != 0) memcpy(buffer, ep.text, ep.length);
  text = QBString(buffer, ep.length);
  return true;
}

void QBParameter::setText(const QBString& value) {
  text = value;
  kind = QB_PARAM_TEXT;
}


bool QBCallArguments::moveToBlock(QBParameter* rest) {
  // rest is the seventh parameter, so a list of 8 counts 6 + 2.
  uint64_t count = kOnStack;
  for (QBParameter* p = rest; p != nullptr; p = p->next) ++count;
  Kept* block = engine_alloc_array<Kept>(count);
  if (block == nullptr) {
    // Nothing stays aside: the buffers taken so far go back to their parameters.
    QBParameter* p = list_;
    for (uint32_t i = 0; i < kOnStack; ++i, p = p->next) {
      if (onStack_[i].buffer != nullptr) {
        p->buffer = onStack_[i].buffer;
        p->bufferSize = onStack_[i].bufferSize;
      }
    }
    return false;
  }
  // The plain copy hands the six buffers over to the block. kept_ is set last and stays null on
  // failure, so the destructor then puts nothing back.
  memcpy(block, onStack_, sizeof(onStack_));
  Kept* k = block + kOnStack;
  for (QBParameter* p = rest; p != nullptr; p = p->next, ++k) keep(*k, *p);
  kept_ = block;
  return true;
}
