/*
 * Defines the state shared across the program with the values it has before start-up runs.
 * Pointers begin null, which code such as set_result tests before using them.
 */
#include "core/globals.h"

void* QBmemoryreserve = nullptr;
void* QBmemoryreserve2 = nullptr;
bool QBlowmemory = false;
const char* QBcmdname = nullptr;

QBError QBparseerrors;
QBError QBexecerrors;
uint16_t QBerrorsuppress = 0;
QBObject* QBerrorobject = nullptr;

bool QBexplicitvariables = false;

QBVariable* QBglobals = nullptr;
QBVariable* QBresult = nullptr;
QBVariable* QBurlresult = nullptr;
QBVariable* QBmsg = nullptr;
QBVariable* QBeach = nullptr;
QBExecPoint* QBdebugpoint = nullptr;
QBExecPoint* QBcallpoint = nullptr;

bool QBabortall = false;
bool QBmessagepassed = false;

bool QBusemmap = true;
const char* QBfilekey = nullptr;
bool QBmacfile = false;

int32_t QBrandomseed = 0;
uint16_t QBrandx[3] = {0x330E, 0, 0};
// The words are stored lowest first: 0x0005, 0xDEEC and 0xE66D together form 0x5DEECE66D, the
// usual drand48 multiplier, with 11 as its increment.
uint16_t QBranda[3] = {0xE66D, 0xDEEC, 0x0005};
uint16_t QBrandc = 11;

int16_t QBsinetable[10][2] = {};
bool QBgrid = true;
uint16_t QBgridsize = 4;

bool QBlowresolutiontimers = false;

QBDisplay* QBscreen = nullptr;
QBDisplay* QBprinter = nullptr;
uint8_t QBmodifierstate = 0;
uint16_t QBlookandfeel = 5;

char* QBstrtokrest = nullptr;
