// The functions of the screen, as the display describes it: its colours, depth,
// centre, rectangle, name, colour class and vendor, and the colour names it knows.
#pragma once

#include <cstdint>

#include "expressions/functions/function.h"

enum class QBScreenFact : uint8_t { Colors, Depth, Loc, Rect, Name, Type, Vendor };

class QBScreenFunction final : public QBFunction {
 public:
  explicit QBScreenFunction(QBScreenFact fact) : fact_(fact) {}
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  QBScreenFact fact_;
};

// colorNames(): every colour name, one a line.
class QBColornames final : public QBFunction { public: QBEvalStatus eval(QBExecPoint& ep) override; };
