#include "objects/stack/globals.h"

#include "core/base/memory.h"
#include "objects/stack/stack.h"

QBStack* QBmainstacks = nullptr;
QBStack** QBlibrarystacks = nullptr;
uint16_t QBlibrarystackcount = 0;
QBStack* QBstaticdefaultstack = nullptr;
QBStack* QBtopstack = nullptr;
uint16_t QBtool = QB_TOOL_BROWSE;

void reset_stack_globals() {
  // A stack's destructor takes it out of the list and the library array.
  while (QBmainstacks != nullptr) delete QBmainstacks;
  engine_delete(QBlibrarystacks);
  QBlibrarystacks = nullptr;
  QBlibrarystackcount = 0;
  QBstaticdefaultstack = nullptr;
  QBtopstack = nullptr;
  QBtool = QB_TOOL_BROWSE;
}
