// QBHandlerlist: the compiled script of one object: its handlers in four chains by
// kind (message, function, getprop, setprop), the script locals, which keep their
// values between messages for as long as the handler list exists, and the globals
// and constants declared outside handlers. Names and constant values refer to the
// script text, which the object keeps unchanged while its handler list exists.
#pragma once

#include <cstdint>

#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBMessageTarget;
class QBScriptPoint;
class QBVariable;
enum class QBParseResult : int;

// Handler kinds: the codes of the handler words.
enum QBHandlerKind : uint16_t {
  QB_HANDLER_MESSAGE = 1,   // "on"
  QB_HANDLER_FUNCTION = 2,  // "function"
  QB_HANDLER_GETPROP = 3,   // "getprop"
  QB_HANDLER_SETPROP = 4,   // "setprop"
};

// A call node's memory of the handler its calls found: the stamp of the handler list
// it was found in, and the handler. A list's stamp is new whenever it gains a handler
// and no two lists ever share one, so a matching stamp shows that the name still
// finds that handler there.
struct QBHandlerCache {
  explicit QBHandlerCache(const QBString& called, uint16_t of) : name(called), kind(of) {}

  QBString name;                 // borrowed from the call node: the name it calls
  uint64_t stamp = 0;            // 0: nothing found yet
  QBHandler* handler = nullptr;  // borrowed from the list of that stamp
  uint16_t kind;                 // message or function
};

class QBHandlerlist : public QBAllocated {
 public:
  QBHandlerlist() = default;
  QBHandlerlist(const QBHandlerlist&) = delete;
  QBHandlerlist& operator=(const QBHandlerlist&) = delete;
  // Deletes the handlers and the script locals; the globals stay in QBglobals.
  ~QBHandlerlist();

  // Compiles `script` (NUL-terminated, kept alive by the object while this list
  // exists); kFailed after a parse error was added (the caller deletes the list).
  QBParseResult parse(QBMessageTarget* object, const char* script);

  // True with the first handler of that kind and name; false with null otherwise
  // (also for a kind outside 1 to 4). The handlers are found through a table hashed
  // on the case-folded names, made at the first lookup after a handler was added
  // (when memory runs out for it, the chains are searched instead).
  bool findHandler(uint16_t kind, const QBString& name, QBHandler*& found) const;
  // As findHandler, first asking the cache when it is for this kind and very name
  // (null: none), and noting there what was found.
  bool findHandler(uint16_t kind, const QBString& name, QBHandler*& found, QBHandlerCache* cache) const;
  // The handler the cache found in this very list for the cache's kind and name, or
  // null when it found it in another list or the list changed since. A call node
  // asks with its own cache, which is for the kind and name it calls.
  QBHandler* cachedHandler(const QBHandlerCache* cache) const {
    return cache != nullptr && cache->stamp == stamp_ ? cache->handler : nullptr;
  }
  // Appends at the end of the chain of `kind` (1 to 4), so that the first handler
  // of a name in the script is the one found.
  void addHandler(uint16_t kind, QBHandler* handler);
  QBHandler* getHandlers(uint16_t kind) const;

  // Script-level lookup: the script locals, the script globals, "msg" and "each",
  // then, while a debugdo text is parsed for another script, the scope of the
  // handler under the debugger.
  QBLookupResult lookupVar(const QBString& name, QBVarLocation& found);
  // Appends a script local holding the initial value text (empty: starts empty);
  // false when memory ran out, as for the others that add.
  bool declareLocal(const QBString& name, const QBString& value, QBVarLocation& found);
  QBLookupResult lookupConstant(const QBString& name, QBString& value) const;
  bool newConstant(const QBString& name, const QBString& value);
  bool newGlobal(const QBString& name);
  // Appends the script locals' names, comma-separated, to the exec point's value.
  bool getVarNames(QBExecPoint& ep) const;

  QBMessageTarget* getObject() const { return object_; }
  QBVariable* getScriptLocals() const { return locals_; }
  uint16_t getGlobalsCount() const { return globals_count_; }
  uint16_t getConstantsCount() const { return constants_count_; }

  // The global variable of that name in QBglobals, or null.
  static QBVariable* findGlobal(const QBString& name);
  // As findGlobal, making the global (with a copy of the name, at the head of
  // QBglobals) when missing; null only when memory ran out.
  static QBVariable* ensureGlobal(const QBString& name);

 private:
  QBParseResult parseHandler(QBScriptPoint& sp, uint16_t kind);

  // One entry of the lookup table: the first handler of its kind with its name.
  struct Slot {
    QBHandler* handler;  // borrowed from the chains; null for an empty slot
    uint32_t hash;       // of the folded name
    uint16_t kind;
  };
  static uint32_t hashName(const QBString& name);
  // Makes the table for the handlers now in the chains; false when memory ran out.
  bool index();
  bool scanChains(uint16_t kind, const QBString& name, QBHandler*& found) const;

  QBHandler* chains_[4] = {};         // owned: first handler of each kind, linked through next
  QBHandler* tails_[4] = {};          // borrowed: last handler of each chain
  QBMessageTarget* object_ = nullptr;        // borrowed: the object whose script this is
  QBVariable* locals_ = nullptr;      // owned: the script locals, linked through next
  QBVariable* last_local_ = nullptr;  // borrowed: the last script local
  QBVariable** globals_ = nullptr;    // owned array; the variables belong to QBglobals
  QBNamedConstant* constants_ = nullptr;  // owned array; texts borrowed from the script
  uint32_t globals_capacity_ = 0;
  uint32_t constants_capacity_ = 0;
  uint16_t globals_count_ = 0;
  uint16_t constants_count_ = 0;
  uint32_t handler_count_ = 0;          // handlers in all chains
  // The lookup table, made when a parse ends.
  Slot* slots_ = nullptr;       // owned
  uint32_t slot_count_ = 0;     // a power of two, over twice the handlers indexed
  uint32_t indexed_count_ = 0;  // handler_count_ when the table was made
  uint64_t stamp_ = QBhandlerliststamp++;  // new with every handler added
};
