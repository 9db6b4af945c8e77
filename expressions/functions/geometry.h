// The geometric functions: whether a point lies within an object, whether two
// objects overlap, and points turned between the default stack's window and the
// screen.
#pragma once

#include <memory>

#include "expressions/chunks/chunk.h"
#include "expressions/functions/function.h"

// within(object, point): in a stack's or card's rectangle, or hit by a control.
class QBWithin final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> object_;
  Param point_;
};

// intersect(object, object): the rectangles overlap with a width and a height.
class QBIntersect final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  std::unique_ptr<QBChunk> first_;
  std::unique_ptr<QBChunk> second_;
};

// globalLoc(point) from the default stack's window to the screen; localLoc(point)
// back.
class QBLocTransform final : public QBFunction {
 public:
  explicit QBLocTransform(bool toScreen) : to_screen_(toScreen) {}
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param point_;
  bool to_screen_;
};
