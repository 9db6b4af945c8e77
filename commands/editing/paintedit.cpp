/*
 * Parses and runs the statements that flip, rotate and crop paint. Each parse takes an optional
 * image reference through parse_image and then its own operand; each exec turns the reference into
 * a control with resolve_image and hands the work to QBpaintservices. Flip and rotate act on the
 * paint selection, so a named image is first selected whole, while crop passes its image and
 * rectangle on directly. With QBpaintservices null the operands are still checked, but no paint
 * changes.
 */
#include "commands/editing/paintedit.h"

#include <cmath>

#include "core/base/error.h"
#include "core/base/qbstring.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/control.h"
#include "objects/control/paint_services.h"

namespace {

// An optional image reference: when the next word is "image", the reference that
// starts with it. False after the parse error.
bool parse_image(QBScriptPoint& sp, std::unique_ptr<QBChunk>& image, QBParseError error) {
  QBTokenClass cls;
  // Running out of words is no error here: the caller reads its operand next and reports what is
  // missing under its own code.
  if (sp.next(cls) != QBScanResult::kOk) return true;
  const bool is_image = cls == QB_TOKEN_IDENTIFIER && util_equal_nocase(sp.getToken(), "image"_qb);
  // The word goes back in both cases: the chunk parser has to start at "image" itself, and any
  // other word belongs to the caller's operand.
  sp.backup();
  if (!is_image) return true;
  image.reset(new QBChunk(false));
  if (image == nullptr || image->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(error, sp);
    return false;
  }
  return true;
}

// The image a reference names; null after the execution error.
QBControl* resolve_image(QBChunk& chunk, QBExecPoint& ep, QBExecError not_found, QBExecError not_image,
                         uint32_t line, uint32_t column) {
  QBObject* object = nullptr;
  uint32_t part = 0;
  if (!chunk.resolveObject(ep, object, part, true) || object == nullptr) {
    QBexecerrors.addExec(not_found, line, column);
    return nullptr;
  }
  // A reference that resolves to a button ends in not_image, one that resolves to nothing has
  // already ended in not_found.
  auto* image = object->getType() == QB_TYPE_IMAGE ? dynamic_cast<QBControl*>(object) : nullptr;
  if (image == nullptr) QBexecerrors.addExec(not_image, line, column);
  return image;
}

// Takes an optional filler word and puts any other word back, so "rotate by 90" and "rotate 90"
// both leave the scanner in front of 90.
void skip_word(QBScriptPoint& sp, const QBString& word) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return;
  if (cls != QB_TOKEN_IDENTIFIER || !util_equal_nocase(sp.getToken(), word)) sp.backup();
}

}  // namespace

QBParseResult QBFlip::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (!parse_image(sp, image_, QB_PE_FLIP_IMAGE)) return QBParseResult::kFailed;
  QBTokenClass cls;
  const QBKeyword* row = nullptr;
  if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_FLIP, row) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_FLIP_DIRECTION, sp);
    return QBParseResult::kFailed;
  }
  direction_ = row->code;
  return QBParseResult::kOk;
}

QBExecStatus QBFlip::exec(QBExecPoint& ep) {
  if (image_ != nullptr) {
    QBControl* image = resolve_image(*image_, ep, QB_EE_FLIP_IMAGE, QB_EE_FLIP_NOT_AN_IMAGE, line_, column_);
    if (image == nullptr) return QBExecStatus::kError;
    // flipSelection takes no image, so the named one has to become the selection before it is
    // called.
    if (QBpaintservices != nullptr) QBpaintservices->selectAll(image);
  }
  if (QBpaintservices != nullptr) QBpaintservices->flipSelection(direction_ == 1);
  return QBExecStatus::kNormal;
}

QBParseResult QBRotate::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (!parse_image(sp, image_, QB_PE_ROTATE_IMAGE)) return QBParseResult::kFailed;
  skip_word(sp, "by"_qb);
  if (sp.parseExpression(false, true, angle_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_ROTATE_ANGLE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBRotate::exec(QBExecPoint& ep) {
  if (image_ != nullptr) {
    QBControl* image = resolve_image(*image_, ep, QB_EE_ROTATE_IMAGE, QB_EE_ROTATE_NOT_AN_IMAGE, line_, column_);
    if (image == nullptr) return QBExecStatus::kError;
    if (QBpaintservices != nullptr) QBpaintservices->selectAll(image);
  }
  double angle = 0;
  // The named image is already selected at this point, and stays so when the angle fails.
  if (angle_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_ROTATE_ANGLE, line_, column_);
    return QBExecStatus::kError;
  }
  if (!ep.getReal(angle, line_, column_, QB_EE_ROTATE_ANGLE)) return QBExecStatus::kError;
  // Half away from zero, then into 0..359.
  const double rounded = std::round(angle);
  // Written as a negated comparison so that NaN is refused along with infinity. Below 1e15 a
  // double holds whole numbers exactly, so the remainder taken next is exact too.
  if (!(std::fabs(rounded) < 1e15)) {
    QBexecerrors.addExec(QB_EE_ROTATE_ANGLE, line_, column_);
    return QBExecStatus::kError;
  }
  // fmod keeps the sign of the angle, hence the correction after it: -90 stays -90 and becomes
  // 270, while 725.5 is rounded to 726 and gives 6.
  auto turn = static_cast<int32_t>(std::fmod(rounded, 360.0));
  if (turn < 0) turn += 360;
  if (turn != 0 && QBpaintservices != nullptr) QBpaintservices->rotateSelection(turn);
  return QBExecStatus::kNormal;
}

QBParseResult QBCrop::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (!parse_image(sp, image_, QB_PE_CROP_IMAGE)) return QBParseResult::kFailed;
  skip_word(sp, "to"_qb);
  if (sp.parseExpression(false, true, rect_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_CROP_RECT, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBCrop::exec(QBExecPoint& ep) {
  // Without an image the rectangle is not even evaluated, so a bad one raises no error.
  if (image_ == nullptr) return QBExecStatus::kNormal;
  QBControl* image = resolve_image(*image_, ep, QB_EE_CROP_IMAGE, QB_EE_CROP_NOT_AN_IMAGE, line_, column_);
  if (image == nullptr) return QBExecStatus::kError;
  if (rect_->eval(ep) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CROP_RECT, line_, column_);
    return QBExecStatus::kError;
  }
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return QBExecStatus::kError;
  const QBString text = ep.getString();
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  if (!util_parse_rect(text, left, top, right, bottom)) {
    QBexecerrors.add(QB_EE_CROP_NOT_A_RECT, line_, column_, text);
    return QBExecStatus::kError;
  }
  // Taken in 32 bits because the span of two 16-bit coordinates can reach 65535. A side below 1 is
  // raised to 1: "10,20,110,15" gives width 100 and height -5, which becomes 1.
  const int32_t width = right - left;
  const int32_t height = bottom - top;
  QBRectangle rect{left, top, static_cast<uint16_t>(width < 1 ? 1 : (width > UINT16_MAX ? UINT16_MAX : width)),
                   static_cast<uint16_t>(height < 1 ? 1 : (height > UINT16_MAX ? UINT16_MAX : height))};
  if (QBpaintservices != nullptr) QBpaintservices->crop(image, rect);
  return QBExecStatus::kNormal;
}
