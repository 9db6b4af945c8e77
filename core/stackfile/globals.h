// The engine state of stack-file reading and writing. reset_stackfile_globals puts it
// back to its start-up values.
#pragma once

extern const char* QBfilekey;  // borrowed from the stack being read or written: the key
                               // text of a protected stack, null otherwise
extern bool QBmacfile;         // the stack file being read was written on a Macintosh

void reset_stackfile_globals();
