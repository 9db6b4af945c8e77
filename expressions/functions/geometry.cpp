/*
 * Evaluates geometric tests on objects and shifts points between window and screen coordinates.
 * Parsing stores the operands as chunks and expressions in the node; evaluation resolves or
 * evaluates them again on each call, so the result follows the objects' current rectangles. Object
 * operands go through resolve and point operands through eval_point, and the answer replaces
 * whatever the exec point held. A failing operand adds the function's own error at its word and
 * ends the evaluation.
 */
#include "expressions/functions/geometry.h"

#include <cstdio>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/graphics/geometry.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "expressions/base/operands.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/control.h"

namespace {

// "(" has been read: a chunk naming an object follows.
bool parse_object(QBScriptPoint& sp, std::unique_ptr<QBChunk>& object) {
  // The node owns the chunk from here on, so a failed parse needs no cleanup.
  object.reset(new QBChunk(false));
  return object != nullptr && object->parse(sp, false) != QBParseResult::kFailed;
}

// The token is read before it is compared, so callers treat a mismatch as the end of the parse and
// try no alternative.
bool next_is(QBScriptPoint& sp, QBTokenClass wanted) {
  QBTokenClass cls;
  return sp.next(cls) == QBScanResult::kOk && cls == wanted;
}

// The guard lasts for this one resolution. Callers here need only the object and ignore the part
// number.
bool resolve(QBChunk& chunk, QBExecPoint& ep, QBObject*& object, uint32_t& part) {
  QBTextTermsGuard guard(chunk);
  return chunk.resolveObject(ep, object, part, true);
}

// The point a parameter gives, or error code with the parameter's text.
bool eval_point(QBExpression& param, QBExecPoint& ep, int16_t& x, int16_t& y, QBExecError code, uint32_t line,
                uint32_t column) {
  // The value must be brought to text first, since the point is parsed from the exec point's
  // string.
  if (param.eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(code, line, column);
    return false;
  }
  if (!util_parse_point(ep.getString(), x, y)) {
    QBexecerrors.add(code, line, column, ep.getString());
    return false;
  }
  return true;
}

}  // namespace

// The "the" flag is ignored: the parentheses and both operands are required in either case.
QBParseResult QBWithin::parse(QBScriptPoint& sp, bool) {
  initPoint(sp);
  if (!next_is(sp, QB_TOKEN_OPEN_PAREN)) return parseFailed(sp, QB_PE_PARAMETER_NO_OPEN);
  if (!parse_object(sp, object_)) return parseFailed(sp, QB_PE_WITHIN_OBJECT);
  if (!next_is(sp, QB_TOKEN_COMMA)) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  if (sp.parseExpression(false, false, point_) == QBScanResult::kError) return parseFailed(sp, QB_PE_WITHIN_POINT);
  if (!next_is(sp, QB_TOKEN_CLOSE_PAREN)) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  return QBParseResult::kOk;
}

QBEvalStatus QBWithin::eval(QBExecPoint& ep) {
  QBObject* object;
  uint32_t part;
  if (!resolve(*object_, ep, object, part)) {
    QBexecerrors.addExec(QB_EE_WITHIN_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  int16_t x, y;
  // The object is resolved before the point is evaluated, so when both are bad the object's error
  // is the one reported.
  if (!eval_point(*point_, ep, x, y, QB_EE_WITHIN_POINT, line_, column_)) return QBEvalStatus::kError;
  bool inside;
  // Types ordered below QB_TYPE_GROUP are tested by rectangle alone; the others decide for
  // themselves through hitTest.
  if (object->getType() < QB_TYPE_GROUP) {
    inside = util_point_in_rect(object->getRect(), x, y);
  } else {
    QBControl* control = dynamic_cast<QBControl*>(object);
    // The point is passed as a rectangle one pixel wide and high. An object that is not a control
    // gives false, not an error.
    inside = control != nullptr && control->hitTest(QBRectangle{x, y, 1, 1});
  }
  set_boolean_result(ep, inside);
  return QBEvalStatus::kOk;
}

QBParseResult QBIntersect::parse(QBScriptPoint& sp, bool) {
  initPoint(sp);
  if (!next_is(sp, QB_TOKEN_OPEN_PAREN)) return parseFailed(sp, QB_PE_PARAMETER_NO_OPEN);
  if (!parse_object(sp, first_)) return parseFailed(sp, QB_PE_INTERSECT_PARAMS);
  if (!next_is(sp, QB_TOKEN_COMMA)) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  if (!parse_object(sp, second_)) return parseFailed(sp, QB_PE_INTERSECT_PARAMS);
  if (!next_is(sp, QB_TOKEN_CLOSE_PAREN)) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  return QBParseResult::kOk;
}

QBEvalStatus QBIntersect::eval(QBExecPoint& ep) {
  QBObject* first;
  QBObject* second;
  uint32_t part;
  // If the first object fails to resolve, the second is not tried; either failure gives the same
  // error.
  if (!resolve(*first_, ep, first, part) || !resolve(*second_, ep, second, part)) {
    QBexecerrors.addExec(QB_EE_INTERSECT_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  const QBRectangle overlap = util_intersect_rects(first->getRect(), second->getRect());
  // Both sides must be nonzero: an overlap 5 wide and 0 high counts as false.
  set_boolean_result(ep, overlap.width != 0 && overlap.height != 0);
  return QBEvalStatus::kOk;
}

QBParseResult QBLocTransform::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  // One class serves both directions, so to_screen_ picks the error code here and in eval, as well
  // as the sign of the shift.
  if (get1Param(sp, point_, the) == QBParseResult::kFailed) return parseFailed(sp, to_screen_ ? QB_PE_GLOBALLOC_PARAMS : QB_PE_LOCALLOC_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBLocTransform::eval(QBExecPoint& ep) {
  int16_t x, y;
  if (!eval_point(*point_, ep, x, y, to_screen_ ? QB_EE_GLOBALLOC_PARAM : QB_EE_LOCALLOC_PARAM, line_, column_)) {
    return QBEvalStatus::kError;
  }
  // Stacks do not scroll their windows, so only the window's corner counts.
  int32_t left = 0, top = 0;
  // Without a default stack the offset stays 0,0 and the point comes back unchanged.
  if (QBdefaultstack != nullptr) {
    left = QBdefaultstack->getRect().x;
    top = QBdefaultstack->getRect().y;
  }
  // With the window at 100,50, globalLoc turns 10,20 into 110,70 and localLoc turns 110,70 back
  // into 10,20. The sum is kept in 32 bits, so 32767 + 100 gives 32867 and does not wrap.
  const int32_t gx = to_screen_ ? x + left : x - left;
  const int32_t gy = to_screen_ ? y + top : y - top;
  // Two 32-bit numbers take at most 11 characters each, so with the comma and the final zero 24
  // bytes suffice and n is the full length.
  char text[32];
  const int n = snprintf(text, sizeof text, "%d,%d", static_cast<int>(gx), static_cast<int>(gy));
  if (!ep.copyString(text, static_cast<uint32_t>(n))) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
