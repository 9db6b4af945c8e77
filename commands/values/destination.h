// The containers that value commands write into: a variable of the handler, with an
// optional index, declared as a local when the name is new.
#pragma once

#include <memory>

#include "core/script/varref.h"

class QBScriptPoint;

// Reads the container's name from the scanner. 1 with the reference, or 0 (the
// command adds its own parse error): not a name, a keyword other than a property
// word, a constant, a new name while variables must be declared, no scope, or a bad
// index.
int parse_destination(QBScriptPoint& sp, std::unique_ptr<QBVarRef>& destination);
