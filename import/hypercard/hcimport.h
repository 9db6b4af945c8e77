// The entry of a HyperCard import: a stack of HyperCard read from a stream and made
// into an engine stack, with the import log kept as hcImportStat.
#pragma once

#include <cstdint>

#include "objects/dispatch/dispatch.h"

class QBStack;
struct QBStream;

// Reads the HyperCard stack at the stream's start and builds an engine stack named
// after the last part of `name` (or the name its container gives), listed among the
// main stacks. The log, begun with "Loading stack <name>...", becomes hcImportStat;
// when it holds more than that line and lockErrorDialogs is false, the stack is
// opened with the "HyperCard Import Status" stack beside it (when that stack is
// there). A stream that holds no HyperCard container at all is left alone.
QBForeignRead hcimport_load(const char* name, QBStream* stream, QBStack*& stack);

// Installs hcimport_load as the dispatcher's reader of foreign stack files.
void hcimport_connect();
