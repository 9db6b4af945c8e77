/*
 * Gives the editing commands their common steps: reading targets joined by "and" into a linked
 * list, resolving a reference without raising errors, and handling "it", the result and path
 * values. QBTargetList::parse adds a quiet mode around parse_list for commands whose targets may
 * be absent.
 */
#include "commands/editing/targets.h"

#include <cstring>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/expression.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/script/varref.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/object.h"
#include "objects/control/paint_services.h"
#include "objects/stack/globals.h"

namespace {

bool parse_list(QBScriptPoint& sp, bool destination, std::unique_ptr<QBEditTarget>& first) {
  // Points at the empty link to fill next, which keeps the entries in script order and spares a
  // special case for the first.
  std::unique_ptr<QBEditTarget>* tail = &first;
  for (;;) {
    std::unique_ptr<QBEditTarget> target(new QBEditTarget);
    if (target == nullptr) return false;
    target->chunk.reset(new QBChunk(destination));
    // Entries linked before the failure stay in the list; the quiet parse drops them itself.
    if (target->chunk == nullptr || target->chunk->parse(sp, false) == QBParseResult::kFailed) return false;
    *tail = std::move(target);
    tail = &(*tail)->next;
    if (sp.skip(QB_TABLE_MAIN, QB_KT_BINARY, QB_OP_AND) != QBScanResult::kOk) return true;
  }
}

}  // namespace

bool QBTargetList::parse(QBScriptPoint& sp, bool destination, bool quiet) {
  if (!quiet) return parse_list(sp, destination, first_);
  QBScriptPoint saved(sp);
  bool parsed;
  {
    // Suppression ends with this block, so it covers the attempt alone.
    QBErrorSuppressor suppress;
    parsed = parse_list(sp, destination, first_);
  }
  if (!parsed) {
    first_.reset();
    sp.restore(saved);
  }
  return true;
}

QBObject* editing_resolve(QBChunk& chunk, QBExecPoint& ep) {
  QBObject* object = nullptr;
  uint32_t part = 0;
  QBErrorSuppressor quiet;
  QBTextTermsGuard guard(chunk);
  if (!chunk.resolveObject(ep, object, part, true)) return nullptr;
  return object;
}

bool editing_store_long_id(QBObject* object, QBVarRef* it, QBExecPoint& ep) {
  if (object == nullptr || it == nullptr) return false;
  ep.clear();
  if (object->getProperty(0, QB_LONG_ID, ep, QBString(), false) == QBEvalStatus::kError) return false;
  return it->store(ep, false) != 0;
}

bool editing_paint_selection() {
  // An active field wins over a paint selection that exists at the same time.
  return QBactivefield == nullptr && QBpaintservices != nullptr && QBpaintservices->selectionOwner() != nullptr;
}

void editing_set_result(const char* text) {
  if (QBresult == nullptr) return;
  if (text == nullptr) {
    QBresult->clear(false);
  } else {
    QBresult->setString(QBString::fromCString(text));
  }
}

char* editing_path(QBExecPoint& ep) {
  // A value held only as a number gets its text form first, so a file named 2024 works as a path.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return nullptr;
  if (ep.kind != QB_VALUE_STRING && ep.kind != QB_VALUE_BOTH) return nullptr;
  const QBString text = ep.getString();
  if (text.length == 0 || memchr(text.sptr, '\0', text.length) != nullptr) return nullptr;
  return util_clone_text(text);
}
