/*
 * Gives a command one way to read and write a container, passing each call to a whole variable or
 * to a chunk.
 */
#include "commands/values/container.h"

#include "commands/values/put.h"
#include "core/script/varref.h"
#include "expressions/chunks/chunk.h"

QBContainer::QBContainer() = default;
QBContainer::~QBContainer() = default;

bool QBContainer::parse(QBScriptPoint& sp) {
  chunk_.reset(new QBChunk(true));
  if (chunk_ == nullptr || chunk_->parse(sp, false) != QBParseResult::kOk) return false;
  // After a successful parse exactly one pointer is set; read and write rely on this and must not
  // run before it.
  variable_ = chunk_->takeWholeVariable();
  if (variable_ != nullptr) chunk_.reset();
  return true;
}

bool QBContainer::read(QBExecPoint& ep) {
  return (variable_ != nullptr ? variable_->eval(ep) : chunk_->eval(ep)) == QBEvalStatus::kOk;
}

bool QBContainer::write(QBExecPoint& value) {
  return variable_ != nullptr ? variable_->store(value, false)
                              : chunk_->setText(value, QBPut::kInto) == QBEvalStatus::kOk;
}
