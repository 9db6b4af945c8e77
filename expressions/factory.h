// The node factories: the parsers call them as soon as they have recognised a
// keyword, with the row's code, and the new node parses the rest of its construct.
// Function ids and operator ids are the codes of the main keyword table.
#pragma once

#include <cstdint>

#include "core/script/nodefactory.h"

// Operator ids.
enum QBOperatorId : uint16_t {
  QB_OP_GROUPING = 1,   // "("
  QB_OP_NOT = 2,        // "not", "no"
  QB_OP_BITNOT = 3,
  QB_OP_POW = 4,        // "^"
  QB_OP_THERE = 5,      // 'there is'
  QB_OP_TIMES = 6,
  QB_OP_OVER = 7,       // "/"
  QB_OP_DIV = 8,
  QB_OP_MOD = 9,
  QB_OP_PLUS = 10,
  QB_OP_MINUS = 11,
  QB_OP_CONCAT = 12,        // "&"
  QB_OP_CONCAT_SPACE = 13,  // "&&"
  QB_OP_LESS = 14,
  QB_OP_LESS_EQUAL = 15,
  QB_OP_GREATER_EQUAL = 16,
  QB_OP_GREATER = 17,
  QB_OP_CONTAINS = 18,
  QB_OP_NOT_EQUAL = 19,
  QB_OP_EQUAL = 20,
  QB_OP_IS = 21,
  QB_OP_BITAND = 22,
  QB_OP_BITXOR = 23,
  QB_OP_BITOR = 24,
  QB_OP_AND = 25,
  QB_OP_OR = 26,
  QB_OP_LAST = QB_OP_OR,
};
