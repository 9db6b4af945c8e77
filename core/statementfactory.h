// The statement factory: the handler and control-structure parsers call it with the
// statement id of a command word (the code of its command-table row), and the new
// node parses the rest of its statement itself.
#pragma once

#include <cstdint>

class QBStatement;

// The statement node of a statement id, owned by the caller; null when memory ran out.
// An id whose command has no statement class of its own gives the plain QBStatement,
// whose exec reports an internal error and fails.
QBStatement* new_statement(uint16_t id);
