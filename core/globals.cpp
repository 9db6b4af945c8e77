#include "core/globals.h"

void* QBmemoryreserve = nullptr;
void* QBmemoryreserve2 = nullptr;
bool QBlowmemory = false;
const char* QBcmdname = nullptr;

QBError QBparseerrors;
QBError QBexecerrors;
uint16_t QBerrorsuppress = 0;
QBObject* QBerrorobject = nullptr;
