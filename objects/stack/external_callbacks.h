// The engine's callback table that every external library receives (one table for
// all libraries; the slots are those of objects/stack/external_table.h).
#pragma once

#include "objects/stack/external_table.h"

// QBX_CALLBACK_COUNT slots, static for the program's life.
const QBXCallback* qb_external_callbacks();
// Frees the texts that the callbacks made for the bytes of numbers they handed out
// (valid until the next callback or the external's return).
void qb_external_callbacks_done();
