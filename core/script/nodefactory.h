// The node factories that the parsers call as soon as they have recognised a keyword,
// with the row's code; the new node parses the rest of its construct. The script layer
// only declares them: the expression factory (expressions/factory.cpp) and the
// statement factory (commands/statementfactory.cpp) make the nodes of the layers above.
#pragma once

#include <cstdint>

class QBExpression;
class QBOperator;
class QBScriptPoint;
class QBStatement;

// The node of a built-in function id, owned by the caller; null when memory ran out.
// An id without a node class of its own gives the plain QBExpression, which parses
// like any node and always fails to evaluate.
QBExpression* new_function(uint16_t id);

// The operator node of an operator id with the operator's rank, owned by the caller;
// null when memory ran out. An id outside 1 to 26 gives the plain QBOperator with
// the operand rank, which always fails to evaluate.
QBOperator* new_operator(uint16_t id);

// The item list: a comma between the operands of a statement's expression. Owned by
// the caller; null when memory ran out.
QBOperator* new_item_list();

// A plain chunk expression, made where a chunk word stands in operand position; the
// parser backs up over the word before the node parses. Owned by the caller; null
// when memory ran out.
QBExpression* new_chunk();

// "the number of" a plural: the count of the chunks of a kind, made after "the
// number" when a plural word follows (true from new_chunk_count_follows, which
// leaves the scanner where it was). Owned by the caller; null when memory ran out.
QBExpression* new_chunk_count();
bool new_chunk_count_follows(QBScriptPoint& sp);

// A property reference, made where a property word stands in operand position or
// "the" comes before a word that is no keyword; the parser backs up over the word
// before the node parses. Owned by the caller; null when memory ran out.
QBExpression* new_property();

// The statement node of a statement id, owned by the caller; null when memory ran out.
// An id whose command has no statement class of its own gives the plain QBStatement,
// whose exec reports an internal error and fails.
QBStatement* new_statement(uint16_t id);
