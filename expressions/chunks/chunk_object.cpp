#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "expressions/chunks/chunk.h"

// Objects are not resolved yet: a chunk that names one cannot be read or written.
int QBChunk::objectText(QBExecPoint& ep) {
  (void)ep;
  QBexecerrors.addExec(77, line_, column_);
  return 0;
}

int QBChunk::setObjectText(QBExecPoint& value, uint16_t preposition) {
  (void)value;
  (void)preposition;
  QBexecerrors.addExec(95, line_, column_);
  return 0;
}

int QBChunk::deleteObject(QBExecPoint& ep) {
  (void)ep;
  QBexecerrors.addExec(77, line_, column_);
  return 0;
}

int QBChunk::countObjects(int32_t kind, uint32_t writtenKind, QBExecPoint& ep) {
  (void)kind;
  (void)writtenKind;
  (void)ep;
  QBexecerrors.addExec(77, line_, column_);
  return 0;
}
