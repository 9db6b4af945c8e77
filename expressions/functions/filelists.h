// files and folders (also directories): the current folder's files or folders, one
// per line; the long forms ("the long files") come through the property node and
// share the listing here.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

class QBExecPoint;

// The listing into ep, in the detailed form with `detailed`. While file access is
// disabled execution error 205; when memory runs out execution error `memoryCode`;
// both at line and column. 1, or 0 after an error.
QBEvalStatus qb_list_folder(QBExecPoint& ep, bool files, bool detailed, uint32_t line, uint32_t column,
                   QBExecError memoryCode);

class QBFileList final : public QBFunction {
 public:
  explicit QBFileList(bool files) : files_(files) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  bool files_;  // files, else folders
};
