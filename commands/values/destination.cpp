#include "commands/values/destination.h"

#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"

bool parse_destination(QBScriptPoint& sp, std::unique_ptr<QBVarRef>& destination) {
  destination.reset();
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER) return false;
  const QBKeyword* row = nullptr;
  // A property word may name a variable; any other keyword may not.
  if (sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk && row->type != QB_KT_PROPERTY) return false;
  const QBString name = sp.getToken();
  QBHandler* handler = sp.getHandler();
  QBHandlerlist* handlers = sp.getHandlerlist();
  if (handler == nullptr && handlers == nullptr) return false;
  QBVarLocation found;
  const QBLookupResult looked = handler != nullptr ? handler->lookupVar(name, found) : handlers->lookupVar(name, found);
  if (looked == QBLookupResult::kFailed) return false;
  if (looked == QBLookupResult::kAbsent) {
    // A new name becomes a local, unless variables must be declared or the word is
    // a constant, which nothing can change.
    if (QBexplicitvariables) return false;
    std::unique_ptr<QBExpression> constant;
    if (sp.lookupConstant(constant) != QBScanResult::kNotFound) return false;
    const QBString empty("", 0);
    const int declared = handler != nullptr ? handler->declareLocal(name, empty, found)
                                            : handlers->declareLocal(name, empty, found);
    if (declared != 1) return false;
  }
  std::unique_ptr<QBVarRef> made(new QBVarRef(found));
  if (made == nullptr) return false;
  made->initPoint(sp);
  if (made->parseIndex(sp) == QBParseResult::kFailed) return false;
  destination = std::move(made);
  return true;
}

bool store_into(QBVarRef& destination, QBExecPoint& ep) {
  // Shorter texts are copied: the exec point keeps its buffer for the next statement.
  constexpr uint32_t kMovedFrom = 64 << 10;
  if (ep.kind == QB_VALUE_STRING && ep.length >= kMovedFrom) return destination.storeTaking(ep);
  return destination.store(ep, false);
}
