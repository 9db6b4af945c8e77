// What the object editing commands share: a list of targets joined by "and"
// ("disable button 1 and button 2"), the object a reference names, and "it" taking
// the long id of a new or changed object.
#pragma once

#include <cstdint>
#include <memory>

#include "core/base/memory.h"
#include "expressions/chunks/chunk.h"

class QBExecPoint;
class QBObject;
class QBScriptPoint;
class QBVarRef;

// One reference of a target list; the list owns its entries in order.
struct QBEditTarget : QBAllocated {
  std::unique_ptr<QBChunk> chunk;
  std::unique_ptr<QBEditTarget> next;
};

class QBTargetList {
 public:
  // References (destination chunks with `destination`) joined by "and", appended to
  // the list. Quiet: parse errors are suppressed and a list that does not parse
  // leaves the scanner where it was and the list empty (true: there are none).
  // Otherwise false after the caller's parse error is due.
  bool parse(QBScriptPoint& sp, bool destination, bool quiet);
  bool empty() const { return first_ == nullptr; }
  QBEditTarget* first() const { return first_.get(); }

 private:
  std::unique_ptr<QBEditTarget> first_;
};

// The object a reference names, or null (no execution error is added).
QBObject* editing_resolve(QBChunk& chunk, QBExecPoint& ep);
// Stores the object's long id into "it". False when the store failed.
bool editing_store_long_id(QBObject* object, QBVarRef* it, QBExecPoint& ep);
// Whether cut, copy and delete without targets act on the paint selection: no field
// holds the text selection and an image holds a paint selection.
bool editing_paint_selection();
// Sets the result to the text (null: empty).
void editing_set_result(const char* text);
// The value as a path for the system: a NUL-terminated copy (engine allocator), or
// null for an empty text, a text holding a NUL byte (the system would see only its
// start) or when memory ran out.
char* editing_path(QBExecPoint& ep);
