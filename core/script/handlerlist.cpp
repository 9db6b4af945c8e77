/*
 * Compiles a script into its handlers and script-level names, and answers lookups in them. parse
 * reads the text word by word, chains each handler by kind through addHandler, and at the end of
 * the text builds a hash table over the chains with index. findHandler then tries the caller's
 * cache, the table or a plain scan of the chains, whichever is valid. Variable lookups run through
 * the script's own locals and globals before the engine-wide ones, and new globals join the
 * QBglobals list that the scripts share.
 */
#include "core/script/handlerlist.h"

#include <memory>
#include "core/base/chartable.h"

#include "core/script/declarations.h"
#include "core/values/execpoint.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/base/growarray.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/variable.h"

namespace {

// Statement ids of the declaring words.

constexpr QBString kMsgName{"msg", 3};
constexpr QBString kEachName{"each", 4};

}  // namespace

QBHandlerlist::~QBHandlerlist() {
  // Taking each head by reference leaves it null once its chain is gone. The next pointer has to
  // be read before the delete, since it lies inside the handler.
  for (QBHandler*& chain : chains_) {
    while (chain != nullptr) {
      QBHandler* next = chain->getNext();
      delete chain;
      chain = next;
    }
  }
  while (locals_ != nullptr) {
    QBVariable* next = locals_->getNext();
    delete locals_;
    locals_ = next;
  }
  // Only the arrays are freed here: the global variables stay in QBglobals for other scripts, and
  // the constants' texts are borrowed.
  engine_delete(globals_);
  engine_delete(constants_);
  engine_delete(slots_);
}

QBParseResult QBHandlerlist::parse(QBMessageTarget* object, const char* script) {
  object_ = object;
  QBScriptPoint sp(object, this, script);
  for (;;) {
    QBTokenClass cls;
    QBScanResult result = sp.next(cls);
    if (result == QBScanResult::kEof) {
      // The lookup table is made with the handlers: a compile that cannot make it
      // fails, where a lookup without it would run the script with memory already low.
      if (handler_count_ != 0 && !index()) {
        QBparseerrors.addParse(QB_PE_SCRIPT_HANDLER, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    }
    if (result == QBScanResult::kEol) {
      sp.skipLine();
      continue;
    }
    if (result != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_SCRIPT_SCANNER, sp);
      return QBParseResult::kFailed;
    }
    const QBKeyword* row;
    if (cls != QB_TOKEN_IDENTIFIER || sp.lookup(QB_TABLE_HANDLER, row) != QBScanResult::kOk) {
      // Text between handlers is ignored.
      sp.skipLine();
      continue;
    }
    if (row->type == QB_KT_HANDLER) {
      if (parseHandler(sp, row->code) == QBParseResult::kFailed) return QBParseResult::kFailed;
      continue;
    }
    // Clearing the scanner's handler puts the declaration that follows at script level; otherwise
    // the handler parsed last would still be the scope.
    sp.setHandler(nullptr);
    QBParseResult declared;
    if (row->code == QB_CMD_GLOBAL) {
      QBGlobal global;
      declared = global.parse(sp);
    } else {
      QBLocal local(row->code == QB_CMD_CONSTANT);
      declared = local.parse(sp);
    }
    if (declared == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_SCRIPT_DECLARATION, sp);
      return QBParseResult::kFailed;
    }
  }
}

QBParseResult QBHandlerlist::parseHandler(QBScriptPoint& sp, uint16_t kind) {
  // The handler stays owned here until it has parsed completely, so a failed one is deleted on
  // return and never enters a chain.
  std::unique_ptr<QBHandler> handler(new QBHandler);
  if (handler == nullptr || handler->parse(sp, kind == QB_HANDLER_GETPROP || kind == QB_HANDLER_SETPROP) == QBParseResult::kFailed) {
    // The scanner must not keep the handler that goes now as its scope.
    sp.setHandler(nullptr);
    QBparseerrors.addParse(QB_PE_SCRIPT_HANDLER, sp);
    return QBParseResult::kFailed;
  }
  addHandler(kind, handler.release());
  return QBParseResult::kOk;
}

QBHandler* QBHandlerlist::getHandlers(uint16_t kind) const {
  // The handler kinds are consecutive and start at 1, hence the shift by one into chains_; a kind
  // outside the range gives an empty chain.
  return kind >= QB_HANDLER_MESSAGE && kind <= QB_HANDLER_SETPROP ? chains_[kind - 1] : nullptr;
}

uint32_t QBHandlerlist::hashName(const QBString& name) {
  // This is the FNV-1a hash over case-folded characters. Names that differ only in case must hash
  // alike, because the table compares hashes before it compares names without regard to case.
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < name.length; ++i) {
    h = (h ^ qb_fold(static_cast<unsigned char>(name.sptr[i]))) * 16777619u;
  }
  return h;
}

bool QBHandlerlist::index() {
  // The size is a power of two, so that a mask can replace the modulo, and more than twice the
  // handler count: 3 handlers need 7 and get 8 slots, 4 need 9 and get 16. Empty slots therefore
  // always remain, and the probing loops rely on them to stop.
  uint64_t size = 8;
  while (size < uint64_t{handler_count_} * 2 + 1) size *= 2;
  Slot* slots = engine_alloc_array<Slot>(size);
  if (slots == nullptr) return false;
  for (uint64_t i = 0; i < size; ++i) slots[i] = Slot{nullptr, 0, 0};
  const uint32_t mask = static_cast<uint32_t>(size - 1);
  for (uint16_t kind = QB_HANDLER_MESSAGE; kind <= QB_HANDLER_SETPROP; ++kind) {
    // In chain order, so that the first handler of a name keeps its slot.
    for (QBHandler* h = getHandlers(kind); h != nullptr; h = h->getNext()) {
      const uint32_t hash = hashName(h->getName());
      uint32_t at = hash & mask;
      // Linear probing stops at an empty slot or at an earlier handler of the same kind and name.
      // In the second case the later duplicate is left out of the table, which matches scanChains,
      // where the first in the chain also wins.
      while (slots[at].handler != nullptr &&
             !(slots[at].kind == kind && slots[at].hash == hash &&
               util_equal_nocase(slots[at].handler->getName(), h->getName()))) {
        at = (at + 1) & mask;
      }
      if (slots[at].handler == nullptr) slots[at] = Slot{h, hash, kind};
    }
  }
  // The old table is given up only now, so a failed allocation above leaves the list as it was.
  engine_delete(slots_);
  slots_ = slots;
  slot_count_ = static_cast<uint32_t>(size);
  indexed_count_ = handler_count_;
  return true;
}

bool QBHandlerlist::scanChains(uint16_t kind, const QBString& name, QBHandler*& found) const {
  for (QBHandler* h = getHandlers(kind); h != nullptr; h = h->getNext()) {
    if (util_equal_nocase(h->getName(), name)) {
      found = h;
      return true;
    }
  }
  found = nullptr;
  return false;
}

bool QBHandlerlist::findHandler(uint16_t kind, const QBString& name, QBHandler*& found) const {
  found = nullptr;
  if (kind < QB_HANDLER_MESSAGE || kind > QB_HANDLER_SETPROP) return false;
  // A list without its table (no handlers, or a parse that stopped) is scanned.
  if (slots_ == nullptr || indexed_count_ != handler_count_) return scanChains(kind, name, found);
  const uint32_t hash = hashName(name);
  const uint32_t mask = slot_count_ - 1;
  for (uint32_t at = hash & mask; slots_[at].handler != nullptr; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.kind == kind && slot.hash == hash && util_equal_nocase(slot.handler->getName(), name)) {
      found = slot.handler;
      return true;
    }
  }
  return false;
}

// The cached form skips hashing when the same call runs again. Only a handler that was found is
// stored; a miss is searched for anew each time.
bool QBHandlerlist::findHandler(uint16_t kind, const QBString& name, QBHandler*& found,
                                QBHandlerCache* cache) const {
  // The name is compared by address and length, not by its characters, so only a caller passing
  // the very text its cache was built with can use it. Any other call takes the plain search and
  // leaves the cache untouched.
  if (cache == nullptr || cache->kind != kind || cache->name.sptr != name.sptr ||
      cache->name.length != name.length) {
    return findHandler(kind, name, found);
  }
  // An equal stamp proves that no handler was added to this list since the cache was filled, and
  // that it was filled from this list.
  if (cache->stamp == stamp_) {
    found = cache->handler;
    return true;
  }
  if (!findHandler(kind, name, found)) return false;
  cache->stamp = stamp_;
  cache->handler = found;
  return true;
}

void QBHandlerlist::addHandler(uint16_t kind, QBHandler* handler) {
  if (kind < QB_HANDLER_MESSAGE || kind > QB_HANDLER_SETPROP || handler == nullptr) return;
  handler->setNext(nullptr);
  handler->setHandlerlist(this);
  const uint16_t chain = kind - 1;
  if (chains_[chain] == nullptr) {
    chains_[chain] = handler;
  } else {
    tails_[chain]->setNext(handler);
  }
  tails_[chain] = handler;
  ++handler_count_;
  // The counter is shared by the lists and moves on with each handler added, so every cache filled
  // before this point stops matching.
  stamp_ = QBhandlerliststamp++;
}

QBLookupResult QBHandlerlist::lookupVar(const QBString& name, QBVarLocation& found) {
  found = QBVarLocation();
  // The order decides which name hides which: a script local comes before a declared global, and
  // both come before the built-in "msg" and "each", which are seen only while their variables
  // exist.
  for (QBVariable* v = locals_; v != nullptr; v = v->getNext()) {
    if (util_equal_nocase(v->getName(), name)) {
      found.variable = v;
      return QBLookupResult::kFound;
    }
  }
  for (uint16_t i = 0; i < globals_count_; ++i) {
    if (util_equal_nocase(globals_[i]->getName(), name)) {
      found.variable = globals_[i];
      return QBLookupResult::kFound;
    }
  }
  if (QBmsg != nullptr && util_equal_nocase(name, kMsgName)) {
    found.variable = QBmsg;
    return QBLookupResult::kFound;
  }
  if (QBeach != nullptr && util_equal_nocase(name, kEachName)) {
    found.variable = QBeach;
    return QBLookupResult::kFound;
  }
  // A debugdo text sees the scope of the handler under the debugger. That scope's
  // own script level stops here, as its handler list is the debug point's.
  if (QBdebugpoint != nullptr && QBdebugpoint->handlerList != this) {
    if (QBdebugpoint->handler != nullptr) return QBdebugpoint->handler->lookupVar(name, found);
    if (QBdebugpoint->handlerList != nullptr) return QBdebugpoint->handlerList->lookupVar(name, found);
  }
  return QBLookupResult::kAbsent;
}

// Appends without looking for an existing local of that name. As lookupVar walks from the front,
// the first declaration remains the one it finds.
bool QBHandlerlist::declareLocal(const QBString& name, const QBString& value, QBVarLocation& found) {
  found = QBVarLocation();
  QBVariable* variable = QBVariable::withText(name, value).release();
  if (variable == nullptr) return false;
  if (locals_ == nullptr) {
    locals_ = variable;
  } else {
    last_local_->setNext(variable);
  }
  last_local_ = variable;
  found.variable = variable;
  return true;
}

QBLookupResult QBHandlerlist::lookupConstant(const QBString& name, QBString& value) const {
  for (uint16_t i = 0; i < constants_count_; ++i) {
    if (util_equal_nocase(constants_[i].name, name)) {
      value = constants_[i].value;
      return QBLookupResult::kFound;
    }
  }
  return QBLookupResult::kAbsent;
}

bool QBHandlerlist::newConstant(const QBString& name, const QBString& value) {
  // The limit keeps the 16-bit count from wrapping to 0. The entry is marked as not owned: name
  // and value point into text that must outlive this list.
  if (constants_count_ == UINT16_MAX || !util_make_room(constants_, constants_capacity_, constants_count_)) {
    return false;
  }
  constants_[constants_count_++] = QBNamedConstant{name, value, false};
  return true;
}

bool QBHandlerlist::newGlobal(const QBString& name) {
  for (uint16_t i = 0; i < globals_count_; ++i) {
    if (util_equal_nocase(globals_[i]->getName(), name)) return true;
  }
  // Room is made before the variable, so a failure here creates no global, and the count rises
  // only once the entry is valid.
  if (globals_count_ == UINT16_MAX || !util_make_room(globals_, globals_capacity_, globals_count_)) return false;
  QBVariable* global = ensureGlobal(name);
  if (global == nullptr) return false;
  globals_[globals_count_++] = global;
  return true;
}

bool QBHandlerlist::getVarNames(QBExecPoint& ep) const {
  bool first = true;
  for (QBVariable* v = locals_; v != nullptr; v = v->getNext()) {
    if (!ep.appendWithSeparator(v->getName(), QB_SEPARATOR_COMMA, first)) return false;
    first = false;
  }
  return true;
}

QBVariable* QBHandlerlist::findGlobal(const QBString& name) {
  for (QBVariable* v = QBglobals; v != nullptr; v = v->getNext()) {
    if (util_equal_nocase(v->getName(), name)) return v;
  }
  return nullptr;
}

QBVariable* QBHandlerlist::ensureGlobal(const QBString& name) {
  QBVariable* global = findGlobal(name);
  if (global != nullptr) return global;
  std::unique_ptr<QBVariable> made(new QBVariable);
  // The name is copied because a global outlives the script text that first named it. If the copy
  // fails, the unlinked variable is freed on return and QBglobals is unchanged.
  if (made == nullptr || !made->copyName(name)) return nullptr;
  made->setNext(QBglobals);
  QBglobals = made.release();
  return QBglobals;
}
