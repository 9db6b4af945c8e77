// The global properties: the engine settings that scripts read with "the <property>"
// and change with "set the <property> to <value>" without naming an object.
#pragma once

#include <cstdint>

enum class QBEvalStatus : int;

class QBExecPoint;
class QBMessageTarget;

// The value of the global property `id` into ep: kOk, or kError after an execution
// error (455 for an id that has no global form). me is the object whose script holds
// the reference.
QBEvalStatus global_property_get(int32_t id, QBExecPoint& ep, QBMessageTarget* me, uint32_t line, uint32_t column);
// Sets the global property `id` from ep's value: kOk, or kError after the property's
// execution error (447 for an id that has no global form or cannot be set); a
// failed set leaves the old value. ep is the running handler's exec point.
QBEvalStatus global_property_set(int32_t id, QBExecPoint& ep, QBMessageTarget* me, uint32_t line, uint32_t column);

// "reset paint": the painting settings back to their defaults (gridSize 8, lineSize
// 1, multiSpace 1, polySides 4, slices 16, centered, filled, grid, multiple and
// roundEnds false); the pen and brush patterns are let go and the pen paints black,
// the brush white.
void global_paint_reset();
