// The font functions: fontNames, fontSizes and fontStyles, as the screen answers them.
#pragma once

#include "expressions/functions/function.h"

// fontNames(): every font family of the screen, one a line.
class QBFontnames final : public QBFunction {
 public:
  QBEvalStatus eval(QBExecPoint& ep) override;
};

// fontSizes(family): the sizes a family is made in ("0" for one that scales).
class QBFontsizes final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param family_;
};

// fontStyles(family, size): the styles of a family at a size.
class QBFontstyles final : public QBFunction {
 public:
  QBParseResult parse(QBScriptPoint& sp, bool the) override;
  QBEvalStatus eval(QBExecPoint& ep) override;

 private:
  Param family_;
  Param size_;
};
