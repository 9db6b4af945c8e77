#include "objects/globals.h"

QBInsertedScript* QBfrontscripts = nullptr;
QBInsertedScript* QBbackscripts = nullptr;
bool QBlockmessages = false;
QBObject* QBtargetobject = nullptr;
QBObject* QBdynamiccard = nullptr;
bool QBdynamicpath = false;
bool QBfreescripts = true;
bool QBcheckstack = true;
const char* QBstackbase = nullptr;
uint32_t QBrecursionlimit = 1000000;
