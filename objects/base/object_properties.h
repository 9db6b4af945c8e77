// The helpers that give property values the forms every object's properties share
// (the property ids are in core/script/propertyids.h).
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"
#include "core/script/propertyids.h"

class QBExecPoint;
enum class QBEvalStatus : int;

// A boolean property's value, "true" or "false" as a text of the exec point's own;
// kError when memory ran out.
QBEvalStatus qb_answer_boolean(QBExecPoint& ep, bool value);

// The value of a property made of four numbers: "a,b,c,d". False when memory ran out.
bool util_set_numbers_text(QBExecPoint& ep, int a, int b, int c, int d);
// A rectangle property's value: left, top, right and bottom.
bool util_set_rect_text(QBExecPoint& ep, const QBRectangle& r);
