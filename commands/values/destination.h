// The containers that value commands write into: a variable of the handler, with an
// optional index, declared as a local when the name is new.
#pragma once

#include <memory>

#include "core/script/varref.h"

class QBScriptPoint;

// Reads the container's name from the scanner. True with the reference, or false (the
// command adds its own parse error): not a name, a keyword other than a property
// word, a constant, a new name while variables must be declared, no scope, or a bad
// index.
bool parse_destination(QBScriptPoint& sp, std::unique_ptr<QBVarRef>& destination);

// Stores the value into the container as QBVarRef::store does without append; a long
// text that the command's value built in its own buffer (a file read whole) moves into
// a plain variable instead of being copied, so that it is held once. False when the
// store failed.
bool store_into(QBVarRef& destination, QBExecPoint& ep);
