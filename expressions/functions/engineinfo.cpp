/*
 * Answers script questions about the running engine and its host from globals, operating system
 * calls and the pending and move lists, with each answer written into the exec point. Fixed texts
 * go through static_text, which points at constant storage, while texts made by the platform are
 * copied and their blocks freed. Where evaluation can fail, an execution error is added before
 * kError is returned. The event flushing acts rather than reports, and leaves the exec point
 * cleared.
 */
#include "expressions/functions/engineinfo.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/connect.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/base/operands.h"
#include "objects/base/globals.h"
#include "objects/base/moves.h"
#include "platform/globals.h"
#include "platform/host.h"
#include "platform/os.h"

namespace {

// The text is not copied, so it must outlive the value, as string literals do. The clear comes
// first because it would undo the new text.
void static_text(QBExecPoint& ep, const char* text) {
  ep.clear();
  const QBString s = QBString::fromCString(text);
  ep.text = s.sptr;
  ep.length = s.length;
}

// The event classes of the display, by their index.
constexpr const char* kEventNames[] = {"all",    "mousedown", "mouseup",  "keydown",   "keyup",
                                       "autokey", "disk",     "activate", "highlevel", "system"};

// Asks the C heap itself for a block, not the engine allocator: the question is about
// the process's memory, and the engine's reserves must not answer it. Called through
// volatile pointers so that the compiler cannot drop the pair as unused.
void* (*volatile c_allocate)(size_t) = std::malloc;
void (*volatile c_free)(void*) = std::free;

// Sizes are rounded half away from zero; a negative or non-finite size, or one no
// block of the address space can have, is never available.
bool c_heap_has(double size) {
  const double bytes = std::round(size);
  if (!std::isfinite(bytes) || bytes < 0) return false;
  // On a 64-bit platform the limit rounds up to 2^63 as a double, so the test is >= and not >; the
  // cast to size_t below then stays in range.
  if (bytes >= static_cast<double>(PTRDIFF_MAX)) return false;
  // malloc(0) may return null, which would read as a lack of memory.
  if (bytes == 0) return true;
  void* block = c_allocate(static_cast<size_t>(bytes));
  if (block == nullptr) return false;
  c_free(block);
  return true;
}

}  // namespace

QBEvalStatus QBEnvironment::eval(QBExecPoint& ep) {
  // QBnoui is asked first, so it decides when both flags are set.
  static_text(ep, QBnoui ? "command line" : QBnofiles ? "helper application" : "development");
  return QBEvalStatus::kOk;
}

QBEvalStatus QBVersion::eval(QBExecPoint& ep) {
  static_text(ep, "2.4.2");
  // A text with two points is no number by itself, so the number is set beside it and the kind
  // marks both as present.
  ep.number = 2.4;
  ep.kind = QB_VALUE_BOTH;
  return QBEvalStatus::kOk;
}

QBEvalStatus QBBuildnumber::eval(QBExecPoint& ep) {
  set_number_result(ep, 1);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBProcessid::eval(QBExecPoint& ep) {
  set_number_result(ep, os_process_id());
  return QBEvalStatus::kOk;
}

QBEvalStatus QBSyserror::eval(QBExecPoint& ep) {
  set_number_result(ep, os_get_error());
  return QBEvalStatus::kOk;
}

QBEvalStatus QBHeapspace::eval(QBExecPoint& ep) {
  static_text(ep, "1000000");
  return QBEvalStatus::kOk;
}

QBParseResult QBHasmemory::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, size_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_HASMEMORY_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBHasmemory::eval(QBExecPoint& ep) {
  double size;
  if (!evalReal(*size_, ep, size, QB_EE_HASMEMORY_PARAM)) return QBEvalStatus::kError;
  set_boolean_result(ep, c_heap_has(size));
  return QBEvalStatus::kOk;
}

QBEvalStatus QBInterrupt::eval(QBExecPoint& ep) {
  set_boolean_result(ep, engine_interrupt_pending());
  return QBEvalStatus::kOk;
}

QBEvalStatus QBWaitdepth::eval(QBExecPoint& ep) {
  set_number_result(ep, QBwaitdepth);
  return QBEvalStatus::kOk;
}

QBEvalStatus QBPendingmessages::eval(QBExecPoint& ep) {
  if (ep.ownsArray) ep.clear();
  if (!QBpending.listMessages(ep)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBMovingcontrols::eval(QBExecPoint& ep) {
  if (ep.ownsArray) ep.clear();
  if (!QBmoves.listMoves(ep)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBHostText::eval(QBExecPoint& ep) {
  if (ep.ownsArray) ep.clear();
  // The reader hands over its block: the pointer frees it with engine_delete on every return, so
  // the exec point needs a copy of its own.
  const std::unique_ptr<char, void (*)(void*)> text(read_(), engine_delete);
  if (text == nullptr || !ep.copyString(text.get(), static_cast<uint32_t>(strlen(text.get())))) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.kind = QB_VALUE_STRING;
  return QBEvalStatus::kOk;
}

QBEvalStatus QBSec::eval(QBExecPoint& ep) {
  // From the clock's whole count: a product of rounded seconds may fall just short.
  const int64_t ms = os_milliseconds();
  const auto per_second = static_cast<int64_t>(per_second_);
  // Multiplying before dividing keeps the part of a second: 1500 ms at 60 a second is 90000 / 1000
  // = 90, where dividing first would give 60. Milliseconds need neither step.
  set_number_result(ep, static_cast<double>(per_second == 1000 ? ms : ms * per_second / 1000));
  return QBEvalStatus::kOk;
}

QBParseResult QBFlushevents::parse(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  if (sp.parseExpression(false, true, name_) == QBScanResult::kError) return parseFailed(sp, QB_PE_FLUSHEVENTS_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBFlushevents::eval(QBExecPoint& ep) {
  if (name_->eval(ep) == QBEvalStatus::kError || !operand_text(ep)) {
    QBexecerrors.addExec(QB_EE_FLUSHEVENTS_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  const QBString name = ep.getString();
  // The index in the table is the event class handed to the screen, so the order of kEventNames
  // matters: "mouseup" is class 2. A name that matches no entry flushes nothing and is no error,
  // and the same goes for a missing screen.
  for (uint16_t kind = 0; kind < sizeof kEventNames / sizeof kEventNames[0]; ++kind) {
    if (util_equal_nocase(name, QBString::fromCString(kEventNames[kind])) && QBscreen != nullptr) {
      QBscreen->flushEvents(kind);
    }
  }
  // The name may still lie in the exec point's text, so the clear waits until the comparisons are
  // done.
  ep.clear();
  return QBEvalStatus::kOk;
}
