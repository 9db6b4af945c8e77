#include "core/values/globals.h"

char* QBstrtokrest = nullptr;

void reset_values_globals() { QBstrtokrest = nullptr; }
