// The text operators: "&" joins its operands, "&&" joins them with one space, and
// the item list (a comma between operands of a statement's expression) joins them
// with a comma; a missing right operand of an item list is an empty item.
#pragma once

#include <cstdint>

#include "core/base/errorcodes.h"
#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/values/scratchpoint.h"

class QBConcatenation : public QBOperator {
 public:
  QBConcatenation(QBSeparator separator, QBExecError leftError, QBExecError rightError)
      : separator_(separator), left_error_(leftError), right_error_(rightError) {
    setRank(QB_RANK_CONCAT);
    may_append_ = true;
  }
  QBEvalStatus eval(QBExecPoint& ep) override;
  // 'v & x' (also 'v & x & y', and the other joins) whose right operands have no
  // effects appends to v in place.
  QBFastPath appendTo(QBExecPoint& ep, QBVariable& variable) override;

  // A text written in the script on the left and an operand on the right, joined
  // with a space or with nothing ("name" && x, "name " & x): true with the left text
  // and whether a space comes between.
  bool writtenLeft(QBString& text, bool& spaced) const;
  // Evaluates the right operand into value, as eval does: 1, or 0 after eval's error.
  QBEvalStatus evalRight(QBExecPoint& value) const;
  // The right operand's value without an exec point, when it is a number alone: an
  // operation over numbers, or a plain variable holding a number. 1 with it, 0 after
  // eval's error, or -1 for any other operand (nothing done: evalRight then).
  QBFastPath rightNumber(double& number) const;
  // Leaves in ep what eval leaves, given the left text that writtenLeft gives and
  // the right operand's value from evalRight: 1, or 0 after eval's error.
  QBEvalStatus joinWritten(QBExecPoint& ep, const QBString& left, QBExecPoint& value) const;

 private:
  // Joins the right operand's value after the text in ep: 1, or 0 after the right
  // operand's error.
  QBEvalStatus joinValue(QBExecPoint& ep, QBExecPoint& value) const;
  // Joins piece after the text in ep: 1, or 0 after the right operand's error.
  QBEvalStatus joinTo(QBExecPoint& ep, const QBString& piece) const;
  // Joins value after the text in ep as the digits of a whole number, in place when
  // they fit: 1, 0 after joinTo's error, or -1 when value is no such number (nothing
  // changed).
  QBFastPath joinWhole(QBExecPoint& ep, const QBExecPoint& value) const;
  // Appends piece to the variable, numbers formatted as `format` says: 1, 0 after the
  // right operand's error, or -1 when the variable stood right on the left (nothing
  // changed: the usual way gives the usual error).
  QBFastPath appendPiece(QBVariable& variable, const QBString& piece, const QBExecPoint& format,
                  bool innermost) const;

  QBSeparator separator_;
  QBExecError left_error_;
  QBExecError right_error_;
  QBScratchPoint scratch_;  // the right operand's value beside the left one
};

class QBConcat final : public QBConcatenation {
 public:
  QBConcat() : QBConcatenation(QB_SEPARATOR_NONE, QB_EE_CONCAT_LEFT, QB_EE_CONCAT_RIGHT) {}
};

class QBConcatSpace final : public QBConcatenation {
 public:
  QBConcatSpace() : QBConcatenation(QB_SEPARATOR_SPACE, QB_EE_CONCAT_SPACE_LEFT, QB_EE_CONCAT_SPACE_RIGHT) {}
};

class QBItemList final : public QBConcatenation {
 public:
  QBItemList() : QBConcatenation(QB_SEPARATOR_COMMA, QB_EE_ITEM_LIST_LEFT, QB_EE_ITEM_LIST_RIGHT) {}
};
