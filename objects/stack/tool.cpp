/*
 * Changes the engine's current tool and looks up tool names in one table indexed by tool number. A
 * caller gives a number, or 0 to let the execution point's value choose through tool_of; either
 * way that value is then replaced by the tool's name. QBtool and QBprevioustool are set before the
 * cursor, the idle messages, the menu bar and the newTool message follow, so whatever those run
 * already sees the new tool.
 */
#include "objects/stack/tool.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/qbstring.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/object.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

// By tool number. The first three letters of every name are distinct, which is how
// a text chooses a tool.
const char* const kToolNames[QB_TOOL_COUNT] = {
    "undefined", "browse", "brush", "bucket", "button", "curve", "dropper", "eraser", "field",
    "graphic", "help", "image", "lasso", "line", "oval", "pencil", "pointer", "polygon",
    "rectangle", "regular polygon", "rounded rectangle", "scrollbar", "player", "select", "spray",
    "text",
};

constexpr uint32_t kPrefix = 3;

// The tool a value chooses, or 0 when it names none.
uint16_t tool_of(const QBString& text) {
  // A text that reads as a number is judged as a number only: "3" chooses bucket, while "3.5", "0"
  // and QB_TOOL_COUNT or more choose nothing.
  double number = 0;
  if (util_strtonum(text, number, false)) {
    const bool whole = number == static_cast<double>(static_cast<int32_t>(number));
    return whole && number >= 1 && number < QB_TOOL_COUNT ? static_cast<uint16_t>(number) : 0;
  }
  if (text.length < kPrefix) return 0;
  // Starts at 1 so that "und" chooses nothing; "rec" stops at rectangle and "reg" at regular
  // polygon.
  for (uint16_t tool = 1; tool < QB_TOOL_COUNT; ++tool) {
    if (memcmp(kToolNames[tool], text.sptr, kPrefix) == 0) return tool;
  }
  return 0;
}

}  // namespace

const char* util_tool_name(uint16_t tool) { return tool < QB_TOOL_COUNT ? kToolNames[tool] : kToolNames[0]; }

bool util_set_tool(QBExecPoint& ep, uint16_t tool, uint32_t line, uint32_t column) {
  if (tool == 0) {
    if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
    const QBString text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.getString() : ""_qb;
    tool = tool_of(text);
    if (tool == 0) {
      QBexecerrors.add(QB_EE_CHOOSE_NOT_A_TOOL, line, column, text);
      return false;
    }
  }
  const char* name = util_tool_name(tool);
  const QBString name_text(name, static_cast<uint32_t>(strlen(name)));
  ep.clear();
  if (!ep.copyString(name_text.sptr, name_text.length)) return false;
  QBprevioustool = QBtool;
  QBtool = tool;
  // Choosing the current tool again still puts its name into ep, but refreshes nothing and sends
  // no message.
  if (tool == QBprevioustool) return true;
  if (auto* object = dynamic_cast<QBObject*>(ep.object)) {
    if (auto* stack = dynamic_cast<QBStack*>(object->getStack())) stack->resetCursor(true);
  }
  if (tool == QB_TOOL_BROWSE) QBstacks.restartIdle();
  if (QBtopstack != nullptr) QBtopstack->updateMenubar();
  if (auto* object = dynamic_cast<QBObject*>(ep.object)) {
    object->sendMessageWithString("newTool"_qb, name_text);
  }
  return true;
}
