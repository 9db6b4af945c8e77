/*
 * Holds the two process-wide settings that string reads and writes consult.
 */
#include "core/stackfile/globals.h"

const char* QBfilekey = nullptr;
bool QBmacfile = false;

void reset_stackfile_globals() {
  QBfilekey = nullptr;
  QBmacfile = false;
}
