// QBHandler: one compiled handler of an object's script ("on", "function", "getprop",
// "setprop"): its name, formal parameters and handler-level declarations (locals with
// their initial values, globals, constants), and the frame of the running call (the
// parameter and local variables), which a call installs and removes through
// QBHandlerActivation. It is the scope in which names are looked up while the
// handler's statements are parsed and run.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBHandler;
class QBHandlerlist;
class QBParameter;
class QBScriptPoint;
class QBStatement;
class QBVariable;
enum class QBEvalStatus : int;
enum class QBExecStatus : int;
enum class QBParseResult : int;

// A declared constant of a handler or a script.
struct QBNamedConstant {
  QBString name;   // borrowed from the script text, or owned when `owned`
  QBString value;  // as the name
  bool owned;      // declared while running: name and value are engine blocks of this entry
};

// A declared local: its name and initial value text.
struct QBLocalDecl {
  QBString name;   // borrowed from the script text; owned when declared while running
  QBString value;  // borrowed from the script text; empty when declared while running
};

// Where a name was found: a variable itself, or a slot of a handler's running call.
struct QBVarLocation {
  QBVariable* variable = nullptr;  // borrowed: a global, script local or "$" global
  QBHandler* handler = nullptr;    // borrowed: with a slot, the handler whose call holds it
  uint16_t index = 0;              // the slot
  bool parameter = false;          // the slot is a parameter's, not a local's
};

// Results of the lookups.
enum class QBLookupResult : uint8_t {
  kFailed,  // memory ran out
  kFound,
  kAbsent,
};

class QBHandler : public QBAllocated {
 public:
  QBHandler() = default;
  QBHandler(const QBHandler&) = delete;
  QBHandler& operator=(const QBHandler&) = delete;
  // Deletes the statements and frees the declarations; a handler is deleted only
  // while no call of it runs.
  ~QBHandler();

  // Parses the rest of a handler from just after its handler word; 1, or 0 after a
  // parse error was added.
  QBParseResult parse(QBScriptPoint& sp, bool property);
  // Runs a call with the actual parameters: kError, kNormal, kPass or kPassAll; the
  // result stays in QBresult.
  QBExecStatus exec(QBExecPoint& ep, QBParameter* params);
  // Evaluates the exec point's text as one expression in this handler's scope and
  // leaves the value there; 1/0.
  QBEvalStatus eval(QBExecPoint& ep);
  // Parses the exec point's text as statements in the scope of the exec point's
  // handler and runs them; line and column are the calling statement's. False after
  // an error was added.
  static bool doScript(QBExecPoint& ep, uint32_t line, uint32_t column);
  // For external libraries: the value names a variable, which its value (as text)
  // replaces; or the exec point's value is stored into the variable named `name`.
  // False when the name is no variable.
  bool getVarValue(QBExecPoint& ep);
  bool setVarValue(const QBString& name, QBExecPoint& ep);

  // Name lookup in this handler's scope: its locals, its formal parameters (without
  // their "@"), its globals, any "$" name (made a global when missing), then the
  // script level of its handler list.
  QBLookupResult lookupVar(const QBString& name, QBVarLocation& found);
  // Declares a local with its initial value text (empty: the local starts empty);
  // while a call runs it also gets its live variable at once. A "$" name makes a
  // global instead. False when memory ran out or there are too many locals.
  bool declareLocal(const QBString& name, const QBString& value, QBVarLocation& found);
  bool newGlobal(const QBString& name);
  // Found: value is the constant's text.
  QBLookupResult lookupConstant(const QBString& name, QBString& value) const;
  bool newConstant(const QBString& name, const QBString& value);

  // The variable in slot index of the running call, null outside a call or past the
  // slots.
  QBVariable* getSlot(uint16_t index, bool parameter) const {
    const CallState& call = *call_;
    if (parameter) return index < call.paramVarCount ? call.params[index] : nullptr;
    return call.locals != nullptr && index < locals_count_ ? call.locals[index] : nullptr;
  }
  uint16_t getParamCount() const { return call_->actualCount; }
  // Index 0 is the handler's name; n is the value of parameter n.
  QBEvalStatus getParam(uint16_t index, QBExecPoint& ep) const;
  // Lines of comma-separated names: the formal parameters as written, the locals, the
  // script locals and, with `globals`, this handler's globals.
  bool getVarNames(QBExecPoint& ep, bool globals) const;

  QBHandlerlist* getHandlerlist() const { return handlers_; }
  void setHandlerlist(QBHandlerlist* handlers) { handlers_ = handlers; }
  const QBString& getName() const { return name_; }
  QBHandler* getNext() const { return next_; }
  void setNext(QBHandler* next) { next_ = next; }
  bool isProperty() const { return property_; }
  bool hasKeyParameter() const { return has_key_; }
  bool isRunning() const { return running_ != 0; }
  // The handler holds a pass statement: a message it handles may go on along the
  // path with its parameters.
  bool mayPass() const { return passes_; }
  void notePass() { passes_ = true; }
  uint16_t getFormalCount() const { return formal_count_; }
  const QBString& getFormal(uint16_t i) const { return param_names_[i]; }
  uint16_t getLocalsCount() const { return locals_count_; }
  uint16_t getGlobalsCount() const { return globals_count_; }
  uint16_t getConstantsCount() const { return constants_count_; }
  uint32_t getFirstLine() const { return first_line_; }
  uint32_t getEndLine() const { return end_line_; }

 private:
  friend class QBHandlerActivation;

  QBParseResult parseHeader(QBScriptPoint& sp);
  QBParseResult parseBody(QBScriptPoint& sp);
  // The "end" line: "end" must name this handler.
  QBParseResult parseEnd(QBScriptPoint& sp);
  bool addFormal(const QBString& name);
  bool addLiveLocal(const QBString& name, const QBString& value);
  // Drops the locals and constants past the given counts, which were declared while
  // the call that ends now ran and own their texts.
  void dropDeclaredSince(uint16_t locals, uint16_t constants);

  // The storage of the calls at one depth of recursion: the slot arrays and the
  // variables a call makes for its by-value parameters and locals, kept for the next
  // call at that depth, so that a call allocates nothing once its depth has run.
  struct Frame;
  // The frame for the call about to run at depth running_, with room for n parameter
  // slots and the locals; null when memory ran out.
  Frame* frameFor(uint64_t n);

  // What a call binds: the part of its frame that the lookups of the running call
  // read. A call of the same handler that it makes keeps a pointer to it aside.
  struct CallState {
    QBVariable** params = nullptr;    // owned by the frame: the parameter slots
    uint8_t* paramsMade = nullptr;    // owned by the frame: 1 where the slot holds a variable of the frame
    QBVariable** locals = nullptr;    // owned by the frame: its locals, null outside a call
    uint32_t liveLocalsCapacity = 0;  // entries of locals
    uint16_t paramVarCount = 0;
    uint16_t actualCount = 0;
  };

  CallState idle_;                      // what the lookups see while no call runs: nothing
  CallState* call_ = &idle_;            // borrowed: the running call's frame, or idle_
  QBHandlerlist* handlers_ = nullptr;   // back-pointer: the script that owns this handler
  QBStatement* statements_ = nullptr;   // owned: the first statement, linked through next
  QBVariable** globals_ = nullptr;      // owned array; the variables belong to QBglobals
  QBLocalDecl* local_decls_ = nullptr;  // owned array of the declared locals
  QBString* param_names_ = nullptr;     // owned array; texts borrowed from the script
  QBNamedConstant* constants_ = nullptr;  // owned array
  Frame** frames_ = nullptr;            // owned, with the frames: one per depth that ran
  uint32_t frames_capacity_ = 0;
  uint32_t locals_capacity_ = 0;        // entries of local_decls_
  uint32_t globals_capacity_ = 0;
  uint32_t formal_capacity_ = 0;
  uint32_t constants_capacity_ = 0;
  uint16_t globals_count_ = 0;
  uint16_t locals_count_ = 0;
  uint16_t formal_count_ = 0;
  uint16_t constants_count_ = 0;
  uint32_t running_ = 0;  // calls of this handler running now, nested
  uint32_t first_line_ = 0;
  uint32_t end_line_ = 0;
  QBString name_;                       // borrowed from the script text
  QBHandler* next_ = nullptr;           // borrowed: next handler of its kind in the handler list
  bool property_ = false;
  bool has_key_ = false;
  bool by_reference_ = false;  // a formal parameter is written "@name"
  bool passes_ = false;        // a pass statement was parsed in its scope
};

// One call of a handler, from the binding of its parameters to the removal of its
// frame: the constructor binds the actual parameters and installs the frame (the
// caller's frame of the same handler is kept aside), the destructor removes it on
// every way out, so that recursion and failures leave the handler as it was.
class QBHandlerActivation {
 public:
  QBHandlerActivation(QBHandler& handler, QBExecPoint& ep, QBParameter* params);
  ~QBHandlerActivation();
  QBHandlerActivation(const QBHandlerActivation&) = delete;
  QBHandlerActivation& operator=(const QBHandlerActivation&) = delete;

  // False when binding failed (execution error 241 was added; nothing is installed).
  bool installed() const { return installed_; }

 private:
  // Binds the parameters and locals into the frame; false after execution error 241.
  // The common call (no property key, no locals, a frame made at this depth before)
  // is bound here, any other by bindAll.
  inline bool bind(QBExecPoint& ep, QBParameter* params);
  [[gnu::noinline]] bool bindAll(QBExecPoint& ep, QBParameter* params);
  // The by-value parameter slot i gets the actual parameter's value (none: empty).
  inline bool bindValue(QBExecPoint& ep, QBHandler::Frame& frame, uint32_t i, QBParameter* bind);
  // Makes the bound frame the handler's running call (slots parameter variables,
  // actual parameters given).
  inline void install(QBHandler::Frame& frame, uint16_t slots, uint16_t actual);
  // The locals of the ending call, and the locals and constants it declared.
  [[gnu::noinline]] void releaseDeclarations();

  QBHandler& handler_;
  QBHandler::Frame* frame_ = nullptr;  // borrowed from the handler: this call's storage
  QBHandler::CallState* saved_ = nullptr;  // borrowed: the caller's frame of the same handler, or idle_
  uint16_t saved_locals_count_ = 0;
  uint16_t saved_constants_count_ = 0;
  bool installed_ = false;
};
