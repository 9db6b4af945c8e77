// The helpers that give property values the forms every object's properties share
// (the property ids are in core/script/propertyids.h).
#pragma once

#include <cstdint>

#include "core/graphics/geometry.h"
#include "core/script/propertyids.h"

class QBExecPoint;
struct QBString;
enum class QBEvalStatus : int;

// A boolean property's value, "true" or "false" as a text of the exec point's own;
// kError when memory ran out.
QBEvalStatus qb_answer_boolean(QBExecPoint& ep, bool value);

// A text property's value, copied into the exec point; a null text answers empty.
// kError when memory ran out.
QBEvalStatus qb_answer_text(QBExecPoint& ep, const char* text);
// The same for a counted text, which may hold NUL bytes.
QBEvalStatus qb_answer_text(QBExecPoint& ep, const char* text, uint32_t length);
QBEvalStatus qb_answer_text(QBExecPoint& ep, const QBString& text);

// A point property's value: "x,y".
QBEvalStatus qb_answer_point(QBExecPoint& ep, int x, int y);
// The value of a property made of four numbers: "a,b,c,d".
QBEvalStatus qb_answer_numbers(QBExecPoint& ep, int a, int b, int c, int d);
// A rectangle property's value: left, top, right and bottom.
QBEvalStatus qb_answer_rect(QBExecPoint& ep, const QBRectangle& r);
