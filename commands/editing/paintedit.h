// The paint-edit commands: "flip", "rotate" and "crop" of an image's paint
// selection or of the image itself.
#pragma once

#include <cstdint>
#include <memory>

#include "core/script/statement.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBScriptPoint;

// "flip" ["image" REF] ("horizontal" | "left" | "right" | "vertical" | "up" | "down").
class QBFlip : public QBStatement {
 public:
  // Parse error 133 (the image) or 134 (no direction word).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution error 210 or 211 for a reference that is no image; with one the whole
  // image is selected first. Without an image being edited nothing happens.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> image_;  // null: the image being edited
  uint16_t direction_ = 1;          // 1 horizontal, 2 vertical
};

// "rotate" ["image" REF] ["by"] ANGLE.
class QBRotate : public QBStatement {
 public:
  // Parse error 351 (the image) or 352 (the angle).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Execution errors 512, 513 (the image) and 514 (the angle). The angle is rounded
  // and taken modulo 360; 0 changes nothing.
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> image_;
  std::unique_ptr<QBExpression> angle_;
};

// "crop" ["image" REF] ["to"] LEFT,TOP,RIGHT,BOTTOM.
class QBCrop : public QBStatement {
 public:
  // Parse error 72 (the image) or 73 (the rectangle).
  QBParseResult parse(QBScriptPoint& sp) override;
  // Without an image nothing happens; execution errors 135, 136 (the image), 137
  // (the rectangle) and 138 (not a rectangle, with the text).
  QBExecStatus exec(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> image_;
  std::unique_ptr<QBExpression> rect_;
};
