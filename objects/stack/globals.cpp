#include "objects/stack/globals.h"

#include "core/base/memory.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

QBStack* QBmainstacks = nullptr;
QBStack** QBlibrarystacks = nullptr;
uint16_t QBlibrarystackcount = 0;
QBStack* QBstaticdefaultstack = nullptr;
QBStack* QBtopstack = nullptr;
uint16_t QBlockscreen = 0;
bool QBraisepalettes = true;
bool QBhidepalettes = true;
uint16_t QBtool = QB_TOOL_BROWSE;
bool QBlockrecent = false;

void reset_stack_globals() {
  QBclipboard.clear();
  QBstacks.clear();
  QBdestroylist.clear();
  QBrecentcards.clear();
  QBpushedcards.clear();
  QBlockrecent = false;
  // A stack's destructor takes it out of the list and the library array.
  while (QBmainstacks != nullptr) delete QBmainstacks;
  engine_delete(QBlibrarystacks);
  QBlibrarystacks = nullptr;
  QBlibrarystackcount = 0;
  QBstaticdefaultstack = nullptr;
  QBtopstack = nullptr;
  QBlockscreen = 0;
  QBraisepalettes = true;
  QBhidepalettes = true;
  QBtool = QB_TOOL_BROWSE;
}
