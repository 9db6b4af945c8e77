// "export": an image's picture written to a file (with its mask to a second file as
// PBM) or put into a container, as GIF, JPEG, PNG or else PPM.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

class QBExport : public QBStatement {
 public:
  // "export" (FORMAT | IMAGE) "to" ("file" NAME | CONTAINER) ["with" FORMAT MASK]
  // ["as" FORMAT]. 1, or 0 after parse error 108, 104, 107, 105, 102, 106 or 103.
  QBParseResult parse(QBScriptPoint& sp) override;
  // QBExecStatus::kNormal, or QBExecStatus::kError after execution error 191 (no open image), 192
  // (not an image), 188 (a name), 189 (a file cannot be written, or file access is
  // disabled) or 190 (the picture cannot be made, written or put; a file begun is
  // deleted).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> image_;      // null: the selected or the topmost image
  std::unique_ptr<QBExpression> file_;  // null when a container takes the picture
  std::unique_ptr<QBExpression> mask_;
  std::unique_ptr<QBChunk> container_;
  uint16_t format_ = 0;                 // 0 with an image and no "as": PPM
};
