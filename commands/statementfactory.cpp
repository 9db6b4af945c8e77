#include "core/script/nodefactory.h"

#include "commands/get.h"
#include "commands/return.h"
#include "core/script/controlstructures.h"
#include "core/script/declarations.h"
#include "core/script/statement.h"
#include "core/script/switch.h"
#include "core/script/trythrow.h"

QBStatement* new_statement(uint16_t id) {
  switch (id) {
    case 6:
      return new QBBreak;
    case 16:
      return new QBLocal(true);
    case 32:
      return new QBExit;
    case 38:
      return new QBGet;
    case 39:
      return new QBGlobal;
    case 45:
      return new QBIf;
    case 52:
      return new QBLocal(false);
    case 60:
      return new QBNext;
    case 64:
      return new QBPass;
    case 83:
      return new QBRepeat;
    case 88:
      return new QBReturn;
    case 102:
      return new QBSwitch;
    case 103:
      return new QBThrow;
    case 106:
      return new QBTry;
    default:
      return new QBStatement;
  }
}
