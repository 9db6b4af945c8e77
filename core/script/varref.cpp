/*
 * Reads, stores and deletes start by finding the variable afresh through target() or
 * quietTarget(), then deal with the index if there is one. Reading and deleting evaluate the index
 * into the caller's exec point, which is free for it. A store can't do that, as the point already
 * holds the value, so storeIndexed uses a scratch point. parseIndex decides which of these paths a
 * reference takes by setting index_ and the plain flag together.
 */
#include "core/script/varref.h"

#include <cstdio>

#include "core/script/debug.h"
#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/scratchpoint.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"

// Writes to stderr without adding an execution error; the null return lets target() pass it
// straight on.
QBVariable* QBVarRef::noSlot() const {
  fprintf(stderr, "QBVarRef: ERROR no variable in %s slot %u\n", parameter_ ? "parameter" : "local",
          static_cast<unsigned>(position_));
  return nullptr;
}

// Without an index the exec point is left as it was; with one it holds the key as text or another
// non-number value on return. The variable is looked up before the index expression runs.
QBVariable* QBVarRef::keyedTarget(QBExecPoint& ep) {
  QBVariable* variable = target();
  if (variable == nullptr || index_ == nullptr) return variable;
  if (index_->expression->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_ARRAY_INDEX, line_, column_);
    return nullptr;
  }
  // A number key finds its element by its text: without the text it would find another.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) {
    QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
    return nullptr;
  }
  return variable;
}

QBEvalStatus QBVarRef::eval(QBExecPoint& ep) {
  QBVariable* variable = keyedTarget(ep);
  if (variable == nullptr) return QBEvalStatus::kError;
  // The point goes in holding the key and comes out holding the element's value.
  variable->fetch(ep, index_ != nullptr);
  return QBEvalStatus::kOk;
}

QBVariable* QBVarRef::getVariable() { return index_ != nullptr ? nullptr : target(); }

QBFastPath QBVarRef::evalTextLength(uint32_t& length) {
  if (index_ != nullptr) return QBFastPath::kNotDone;
  // A missing variable isn't logged here, since kNotDone merely sends the caller to another way of
  // getting the length.
  const QBVariable* variable = quietTarget();
  if (variable == nullptr) return QBFastPath::kNotDone;
  const QBElement& held = variable->getValue();
  // A plain number has no text to measure yet, so it is left to the caller.
  if (held.kind != QB_VALUE_STRING && held.kind != QB_VALUE_BOTH) return QBFastPath::kNotDone;
  length = held.textLength;
  return QBFastPath::kDone;
}

bool QBVarRef::store(QBExecPoint& ep, bool append) {
  QBVariable* variable = target();
  if (variable == nullptr) return false;
  if (index_ != nullptr) return storeIndexed(ep, *variable, append);
  if (!variable->store(ep, QBString(), false, append)) return false;
  // Traced only after the store succeeded, so the debugger isn't told of a value that was never
  // stored.
  debug_trace_store(ep, *variable);
  return true;
}

bool QBVarRef::storeIndexed(QBExecPoint& ep, QBVariable& target, bool append) {
  QBVariable* variable = &target;
  // The key is evaluated beside the value, in a scratch exec point with the same
  // settings and a buffer of its own.
  QBScratchLease lease(index_->key, ep);
  QBExecPoint& key = lease.point();
  // What an earlier use left in the scratch point must not pass for the new key.
  key.array = nullptr;
  key.kind = QB_VALUE_UNDEFINED;
  if (index_->expression->eval(key) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_ARRAY_INDEX, line_, column_);
    return false;
  }
  if (key.kind == QB_VALUE_NUMBER && !key.numberToString()) return false;
  // A key that is neither text nor number, such as an array, selects the element with the empty
  // key.
  QBString text =
      key.kind == QB_VALUE_STRING || key.kind == QB_VALUE_BOTH ? key.getString() : QBString();
  if (!variable->store(ep, text, true, append)) return false;
  debug_trace_store(ep, *variable);
  return true;
}

bool QBVarRef::storeTaking(QBExecPoint& ep) {
  // With an index the ordinary copying store is used; only a plain variable takes the buffer.
  if (index_ != nullptr) return store(ep, false);
  QBVariable* variable = target();
  if (variable == nullptr || !variable->storeTakingBuffer(ep)) return false;
  debug_trace_store(ep, *variable);
  return true;
}

bool QBVarRef::remove(QBExecPoint& ep) {
  QBVariable* variable = keyedTarget(ep);
  if (variable == nullptr) return false;
  variable->remove(ep, index_ != nullptr);
  return true;
}

QBParseResult QBVarRef::parseIndex(QBScriptPoint& sp) {
  QBTokenClass token_class;
  QBScanResult read = sp.next(token_class);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  // The end of the line or text means that no index follows, which is no error.
  if (read != QBScanResult::kOk) return QBParseResult::kOk;
  // The token class alone doesn't decide: the character must be '['. Other tokens are put back for
  // whoever parses next.
  if (token_class != QB_TOKEN_OPEN_BRACKET || sp.getToken().sptr[0] != '[') {
    sp.backup();
    return QBParseResult::kOk;
  }
  // Until the closing bracket is read the node counts as a plain reference, so a failed parse
  // leaves no half-made index.
  index_.reset();
  is_plain_var_ref_ = true;
  // The block is made before the index expression and kept only with one.
  std::unique_ptr<Index> index(new Index);
  if (index == nullptr) return QBParseResult::kFailed;
  // Item lists are allowed: 'x[1,2]' keys an element of a matrix.
  if (sp.parseExpression(false, true, index->expression) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_ARRAY_INDEX, sp);
    return QBParseResult::kFailed;
  }
  read = sp.next(token_class);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  if (read != QBScanResult::kOk || token_class != QB_TOKEN_CLOSE_BRACKET || sp.getToken().sptr[0] != ']') {
    QBparseerrors.addParse(QB_PE_ARRAY_NO_CLOSE, sp);
    return QBParseResult::kFailed;
  }
  index_ = std::move(index);
  // Must go with index_: the operators call numberInPlace directly on a plain reference, and that
  // would read the whole variable and ignore the index.
  is_plain_var_ref_ = false;
  return QBParseResult::kOk;
}

// Takes no account of an index: the whole variable is emptied.
bool QBVarRef::clear() {
  QBVariable* variable = target();
  if (variable == nullptr) return false;
  variable->clear(true);
  return true;
}
