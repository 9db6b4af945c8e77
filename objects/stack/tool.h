// The current tool: its names and the change of tool with its "newTool" message.
#pragma once

#include <cstdint>

#include "objects/base/tool_ids.h"

class QBExecPoint;

// The tool's name ("browse", "round rectangle"); "undefined" for a number out of range.
const char* util_tool_name(uint16_t tool);

// Makes `tool` the current tool and puts its name into ep; with 0 the value of ep
// chooses it instead: a whole number as the tool's number, otherwise a text whose
// first three characters (case-sensitive) begin one of the names. False after
// execution error 61 (with the text) when the value names no tool, or when memory
// ran out. A change of tool restarts the "idle" messages of every stack when the
// tool becomes browse, and sends "newTool" with the name to ep's object.
bool util_set_tool(QBExecPoint& ep, uint16_t tool, uint32_t line, uint32_t column);
