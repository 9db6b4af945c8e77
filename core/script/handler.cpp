#include "core/script/handler.h"

#include <algorithm>
#include <cstring>

#include "core/values/execpoint.h"
#include "core/script/expression.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/debug.h"
#include "core/script/globals.h"
#include "core/base/growarray.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/messagetarget.h"
#include "core/script/parameter.h"
#include "core/script/scriptpoint.h"
#include "core/script/statement.h"
#include "core/script/varref.h"
#include "core/values/variable.h"

namespace {

// A formal parameter's name as the handler's scope sees it: without its "@".
QBString bare_name(const QBString& formal) {
  if (formal.length != 0 && formal.sptr[0] == '@') return QBString(formal.sptr + 1, formal.length - 1);
  return formal;
}

bool by_reference(const QBString& formal) { return formal.length != 0 && formal.sptr[0] == '@'; }

// The variable a parameter stands for, as its getVariable gives it; a parameter that
// names a variable is read without the virtual call.
inline QBVariable* bound_variable(const QBParameter& p) {
  if (p.expression == nullptr) return nullptr;
  if (p.variableRef) {
    QBVariable* variable = static_cast<const QBVarRef*>(p.expression.get())->currentVariable();
    if (variable != nullptr) [[likely]] return variable;
  }
  return p.expression->getVariable();
}

}  // namespace

// The storage of the calls at one depth, whose call state (the slot arrays params
// and paramsMade, filled by each call, and the locals) the running call's lookups
// read. values and the first ownLocals locals are the frame's variables, reset after
// each call.
struct QBHandler::Frame : QBAllocated, QBHandler::CallState {
  QBVariable** values = nullptr;  // owned, with its variables: by-value parameters, made on first use
  uint32_t slots = 0;             // entries of params, paramsMade and values
  uint16_t ownLocals = 0;         // the first ownLocals locals are the frame's own variables
};

namespace {

// A variable a frame keeps up to this much text buffer for its next call.
constexpr uint32_t kKeptBuffer = 16384;

}  // namespace

QBHandler::Frame* QBHandler::frameFor(uint64_t n) {
  const uint32_t depth = running_;
  if (depth >= frames_capacity_) {
    const uint64_t wanted = std::max<uint64_t>(uint64_t{depth} + 1, uint64_t{frames_capacity_} * 2);
    if (!util_grow_array(frames_, frames_capacity_, wanted)) return nullptr;
    for (uint64_t i = frames_capacity_; i < wanted; ++i) frames_[i] = nullptr;
    frames_capacity_ = static_cast<uint32_t>(wanted);
  }
  Frame*& frame = frames_[depth];
  if (frame == nullptr) {
    frame = new Frame;
    if (frame == nullptr) return nullptr;
  }
  if (n > frame->slots) {
    QBVariable** vars = engine_alloc_array<QBVariable*>(n);
    uint8_t* made = engine_alloc_array<uint8_t>(n);
    QBVariable** values = engine_alloc_array<QBVariable*>(n);
    if (vars == nullptr || made == nullptr || values == nullptr) {
      engine_delete(vars);
      engine_delete(made);
      engine_delete(values);
      return nullptr;
    }
    for (uint64_t i = 0; i < n; ++i) values[i] = i < frame->slots ? frame->values[i] : nullptr;
    engine_delete(frame->params);
    engine_delete(frame->paramsMade);
    engine_delete(frame->values);
    frame->params = vars;
    frame->paramsMade = made;
    frame->values = values;
    frame->slots = static_cast<uint32_t>(n);
  }
  if (locals_count_ > frame->liveLocalsCapacity) {
    if (!util_grow_array(frame->locals, frame->liveLocalsCapacity, locals_count_)) return nullptr;
    frame->liveLocalsCapacity = locals_count_;
  }
  return frame;
}

QBHandler::~QBHandler() {
  for (uint32_t depth = 0; depth < frames_capacity_; ++depth) {
    Frame* frame = frames_[depth];
    if (frame == nullptr) continue;
    for (uint32_t i = 0; i < frame->slots; ++i) delete frame->values[i];
    for (uint16_t i = 0; i < frame->ownLocals; ++i) delete frame->locals[i];
    engine_delete(frame->params);
    engine_delete(frame->paramsMade);
    engine_delete(frame->values);
    engine_delete(frame->locals);
    delete frame;
  }
  engine_delete(frames_);
  QBStatement::deleteStatements(statements_);
  engine_delete(globals_);
  engine_delete(local_decls_);
  engine_delete(param_names_);
  engine_delete(constants_);
}

void QBHandler::dropDeclaredSince(uint16_t locals, uint16_t constants) {
  // Entries past the parsed declarations were made while running and own their texts.
  for (uint16_t i = locals; i < locals_count_; ++i) {
    engine_delete(const_cast<char*>(local_decls_[i].name.sptr));
  }
  if (locals < locals_count_) locals_count_ = locals;
  for (uint16_t i = constants; i < constants_count_; ++i) {
    if (constants_[i].owned) {
      engine_delete(const_cast<char*>(constants_[i].name.sptr));
      engine_delete(const_cast<char*>(constants_[i].value.sptr));
    }
  }
  if (constants < constants_count_) constants_count_ = constants;
}

QBParseResult QBHandler::parse(QBScriptPoint& sp, bool property) {
  first_line_ = sp.getLine();
  handlers_ = sp.getHandlerlist();
  property_ = property;
  if (parseHeader(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
  return parseBody(sp);
}

QBParseResult QBHandler::parseHeader(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_HANDLER_NO_NAME, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row;
  if (cls != QB_TOKEN_IDENTIFIER || sp.lookup(QB_TABLE_COMMAND, row) == QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_HANDLER_BAD_NAME, sp);
    return QBParseResult::kFailed;
  }
  name_ = sp.getToken();
  if (property_) {
    QBScanResult result = sp.next(cls);
    if (result == QBScanResult::kOk && cls == QB_TOKEN_OPEN_BRACKET) {
      if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER || !addFormal(sp.getToken()) ||
          sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_CLOSE_BRACKET) {
        QBparseerrors.addParse(QB_PE_HANDLER_BAD_PARAMETERS, sp);
        return QBParseResult::kFailed;
      }
      has_key_ = true;
    } else if (result == QBScanResult::kOk) {
      sp.backup();
    }
  }
  for (;;) {
    QBScanResult result = sp.next(cls);
    if (result == QBScanResult::kEol) break;
    if (result == QBScanResult::kEof) {
      QBparseerrors.addParse(QB_PE_HANDLER_HEADER_AT_END, sp);
      return QBParseResult::kFailed;
    }
    if (result == QBScanResult::kOk && cls == QB_TOKEN_COMMA) continue;
    if (result != QBScanResult::kOk || !sp.tokenIsFreeName() || !addFormal(sp.getToken())) {
      QBparseerrors.addParse(QB_PE_HANDLER_BAD_PARAMETERS, sp);
      return QBParseResult::kFailed;
    }
  }
  sp.skipLine();
  sp.setHandler(this);
  return QBParseResult::kOk;
}

QBParseResult QBHandler::parseBody(QBScriptPoint& sp) {
  QBStatementList body;
  for (;;) {
    QBTokenClass cls;
    QBScanResult result = sp.next(cls);
    if (result == QBScanResult::kEol) {
      sp.skipLine();
      continue;
    }
    if (result == QBScanResult::kEof) {
      QBparseerrors.addParse(QB_PE_HANDLER_NO_END, sp);
      return QBParseResult::kFailed;
    }
    if (result != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER) {
      QBparseerrors.addParse(QB_PE_HANDLER_BAD_TOKEN, sp);
      return QBParseResult::kFailed;
    }
    const QBKeyword* row;
    if (sp.lookup(QB_TABLE_COMMAND, row) == QBScanResult::kOk && row->type != QB_KT_COMMAND) {
      if (row->type != QB_KT_END) {
        QBparseerrors.addParse(QB_PE_HANDLER_STRUCTURE_WORD, sp);
        return QBParseResult::kFailed;
      }
      if (parseEnd(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
      statements_ = body.release();
      return QBParseResult::kOk;
    }
    std::unique_ptr<QBStatement> statement = QBStatement::parseStatement(sp, row);
    if (statement == nullptr) {
      QBparseerrors.addParse(QB_PE_HANDLER_STATEMENT, sp);
      return QBParseResult::kFailed;
    }
    body.append(std::move(statement));
  }
}

QBParseResult QBHandler::parseEnd(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER) {
    QBparseerrors.addParse(QB_PE_HANDLER_END_NO_NAME, sp);
    return QBParseResult::kFailed;
  }
  if (!util_equal_nocase(sp.getToken(), name_)) {
    QBparseerrors.addParse(QB_PE_HANDLER_END_OTHER, sp);
    return QBParseResult::kFailed;
  }
  end_line_ = sp.getLine();
  sp.skipLine();
  return QBParseResult::kOk;
}

bool QBHandler::addFormal(const QBString& name) {
  if (formal_count_ == UINT16_MAX || !util_make_room(param_names_, formal_capacity_, formal_count_)) {
    return false;
  }
  param_names_[formal_count_++] = name;
  if (by_reference(name)) by_reference_ = true;
  return true;
}

QBLookupResult QBHandler::lookupVar(const QBString& name, QBVarLocation& found) {
  found = QBVarLocation();
  for (uint16_t i = 0; i < locals_count_; ++i) {
    if (util_equal_nocase(local_decls_[i].name, name)) {
      found.handler = this;
      found.index = i;
      return QBLookupResult::kFound;
    }
  }
  for (uint16_t i = 0; i < formal_count_; ++i) {
    if (util_equal_nocase(bare_name(param_names_[i]), name)) {
      found.handler = this;
      found.index = i;
      found.parameter = true;
      return QBLookupResult::kFound;
    }
  }
  for (uint16_t i = 0; i < globals_count_; ++i) {
    if (util_equal_nocase(globals_[i]->getName(), name)) {
      found.variable = globals_[i];
      return QBLookupResult::kFound;
    }
  }
  if (name.length != 0 && name.sptr[0] == '$') {
    found.variable = QBHandlerlist::ensureGlobal(name);
    return found.variable != nullptr ? QBLookupResult::kFound : QBLookupResult::kFailed;
  }
  if (handlers_ == nullptr) return QBLookupResult::kAbsent;
  return handlers_->lookupVar(name, found);
}

bool QBHandler::addLiveLocal(const QBString& name, const QBString& value) {
  if (!util_make_room(call_->locals, call_->liveLocalsCapacity, locals_count_)) return false;
  std::unique_ptr<QBVariable> variable = QBVariable::withText(name, value);
  if (variable == nullptr) return false;
  call_->locals[locals_count_] = variable.release();
  return true;
}

bool QBHandler::declareLocal(const QBString& name, const QBString& value, QBVarLocation& found) {
  found = QBVarLocation();
  if (name.length != 0 && name.sptr[0] == '$') {
    found.variable = QBHandlerlist::ensureGlobal(name);
    return found.variable != nullptr;
  }
  if (locals_count_ == UINT16_MAX || !util_make_room(local_decls_, locals_capacity_, locals_count_)) {
    return false;
  }
  QBLocalDecl decl{name, value};
  if (running_ != 0) {
    // A local declared while running (a do text) outlives the text it came from:
    // it keeps its own name, and its live variable holds the value already.
    char* copy = util_clone_text(name);
    if (copy == nullptr) return false;
    decl = QBLocalDecl{QBString(copy, name.length), QBString()};
    if (!addLiveLocal(decl.name, value)) {
      engine_delete(copy);
      return false;
    }
  }
  local_decls_[locals_count_] = decl;
  found.handler = this;
  found.index = locals_count_++;
  return true;
}

bool QBHandler::newGlobal(const QBString& name) {
  for (uint16_t i = 0; i < globals_count_; ++i) {
    if (util_equal_nocase(globals_[i]->getName(), name)) return true;
  }
  if (globals_count_ == UINT16_MAX || !util_make_room(globals_, globals_capacity_, globals_count_)) return false;
  QBVariable* global = QBHandlerlist::ensureGlobal(name);
  if (global == nullptr) return false;
  globals_[globals_count_++] = global;
  return true;
}

QBLookupResult QBHandler::lookupConstant(const QBString& name, QBString& value) const {
  for (uint16_t i = 0; i < constants_count_; ++i) {
    if (util_equal_nocase(constants_[i].name, name)) {
      value = constants_[i].value;
      return QBLookupResult::kFound;
    }
  }
  if (handlers_ == nullptr) return QBLookupResult::kAbsent;
  return handlers_->lookupConstant(name, value);
}

bool QBHandler::newConstant(const QBString& name, const QBString& value) {
  if (constants_count_ == UINT16_MAX || !util_make_room(constants_, constants_capacity_, constants_count_)) {
    return false;
  }
  QBNamedConstant entry{name, value, false};
  if (running_ != 0) {
    char* name_copy = util_clone_text(name);
    char* value_copy = util_clone_text(value);
    if (name_copy == nullptr || value_copy == nullptr) {
      engine_delete(name_copy);
      engine_delete(value_copy);
      return false;
    }
    entry = QBNamedConstant{QBString(name_copy, name.length), QBString(value_copy, value.length), true};
  }
  constants_[constants_count_++] = entry;
  return true;
}

QBEvalStatus QBHandler::getParam(uint16_t index, QBExecPoint& ep) const {
  if (index == 0) {
    ep.text = name_.sptr;
    ep.length = name_.length;
    ep.kind = QB_VALUE_STRING;
    return QBEvalStatus::kOk;
  }
  if (index > call_->paramVarCount) {
    QBexecerrors.addExec(QB_EE_PARAMETER_INDEX, 0, 0);
    return QBEvalStatus::kError;
  }
  QBVariable* variable = call_->params[index - 1];
  if (variable == nullptr) {
    QBexecerrors.addExec(QB_EE_HANDLER_PARAMETERS, 0, 0);
    return QBEvalStatus::kError;
  }
  variable->fetch(ep, false);
  return QBEvalStatus::kOk;
}

bool QBHandler::getVarNames(QBExecPoint& ep, bool globals) const {
  ep.clear();
  bool ok = true;
  for (uint16_t i = 0; ok && i < formal_count_; ++i) {
    ok = ep.appendWithSeparator(param_names_[i], QB_SEPARATOR_COMMA, i == 0);
  }
  ok = ok && ep.appendWithSeparator(QBString(), QB_SEPARATOR_LF, false);
  for (uint16_t i = 0; ok && i < locals_count_; ++i) {
    ok = ep.appendWithSeparator(local_decls_[i].name, QB_SEPARATOR_COMMA, i == 0);
  }
  ok = ok && ep.appendWithSeparator(QBString(), QB_SEPARATOR_LF, false);
  if (ok && handlers_ != nullptr) ok = handlers_->getVarNames(ep);
  if (globals) {
    ok = ok && ep.appendWithSeparator(QBString(), QB_SEPARATOR_LF, false);
    for (uint16_t i = 0; ok && i < globals_count_; ++i) {
      ok = ep.appendWithSeparator(globals_[i]->getName(), QB_SEPARATOR_COMMA, i == 0);
    }
  }
  return ok;
}

QBHandlerActivation::QBHandlerActivation(QBHandler& handler, QBExecPoint& ep, QBParameter* params)
    : handler_(handler) {
  if (!bind(ep, params)) {
    const uint32_t first = handler.first_line_ > 0 ? handler.first_line_ - 1 : 0;
    QBexecerrors.add(QB_EE_HANDLER_PARAMETERS, first, 1, handler.name_);
    return;
  }
  // The result starts empty; one that is empty already stays as it is.
  if (QBresult != nullptr && (QBresult->getKind() != QB_VALUE_UNDEFINED || QBresult->getValue().textLength != 0)) {
    QBresult->clear(false);
  }
  // Bound by a handler that cannot pass, the values are read no more.
  if (params != nullptr && !handler.passes_) params->calls.wanted = 0;
  installed_ = true;
}

// The frame's variable of the slot is made at the first call at this depth.
bool QBHandlerActivation::bindValue(QBExecPoint& ep, QBHandler::Frame& frame, uint32_t i, QBParameter* bind) {
  QBHandler& handler = handler_;
  QBVariable*& variable = frame.values[i];
  if (variable == nullptr) [[unlikely]] {
    variable = new QBVariable(i < handler.formal_count_ ? handler.param_names_[i] : " param"_qb);
    if (variable == nullptr) {
      frame.paramsMade[i] = 0;
      return false;
    }
  }
  frame.params[i] = variable;
  frame.paramsMade[i] = 1;
  if (bind == nullptr) {
    // A missing argument is empty: the last call at this depth may have left a number.
    variable->reset(kKeptBuffer);
    return true;
  }
  if (bind->kind == QB_PARAM_NUMBER) {
    // What evaluating the stored number would give, without the call.
    ep.number = bind->number;
    ep.kind = QB_VALUE_NUMBER;
    return variable->store(ep, QBString(), false, false);
  }
  const QBVariable* source = bind->kind == QB_PARAM_EXPRESSION ? bound_variable(*bind) : nullptr;
  if (source != nullptr && source->getKind() == QB_VALUE_NUMBER) {
    // As reading the variable would, for a variable holding a number alone.
    ep.number = source->getValue().number;
    ep.kind = QB_VALUE_NUMBER;
  } else if (bind->eval(ep) == QBEvalStatus::kError) {
    return false;
  }
  return variable->store(ep, QBString(), false, false);
}

void QBHandlerActivation::install(QBHandler::Frame& frame, uint16_t slots, uint16_t actual) {
  QBHandler& handler = handler_;
  frame_ = &frame;
  saved_ = handler.call_;
  saved_locals_count_ = handler.locals_count_;
  saved_constants_count_ = handler.constants_count_;
  frame.paramVarCount = slots;
  frame.actualCount = actual;
  handler.call_ = &frame;
}

bool QBHandlerActivation::bind(QBExecPoint& ep, QBParameter* params) {
  QBHandler& handler = handler_;
  const uint32_t depth = handler.running_;
  QBHandler::Frame* frame = depth < handler.frames_capacity_ ? handler.frames_[depth] : nullptr;
  // One argument for the one parameter in the frame an earlier call at this depth
  // made: the commonest call needs neither the count nor the loop.
  if (frame != nullptr && params != nullptr && params->next == nullptr && handler.formal_count_ == 1 &&
      frame->slots != 0 && !handler.property_ && handler.locals_count_ == 0) [[likely]] {
    ++handler.running_;
    bool ok;
    if (handler.by_reference_) {
      // The only parameter is the one written "@name": the caller's very variable.
      QBVariable* variable = bound_variable(*params);
      frame->params[0] = variable;
      frame->paramsMade[0] = 0;
      ok = variable != nullptr;
    } else {
      ok = bindValue(ep, *frame, 0, params);
      if (!ok && frame->paramsMade[0] != 0) frame->params[0]->reset(kKeptBuffer);
    }
    if (!ok) [[unlikely]] {
      --handler.running_;
      return false;
    }
    install(*frame, 1, 1);
    return true;
  }
  uint32_t actual = 0;
  for (QBParameter* p = params; p != nullptr && actual <= UINT16_MAX; p = p->next) ++actual;
  // The common call: no key to skip, no locals, and the frame an earlier call at
  // this depth made has a slot for every parameter.
  if (frame == nullptr || handler.property_ || handler.locals_count_ != 0 || actual > frame->slots ||
      handler.formal_count_ > frame->slots) [[unlikely]] {
    return bindAll(ep, params);
  }
  const uint32_t n = handler.formal_count_ > actual ? handler.formal_count_ : actual;
  ++handler.running_;
  QBParameter* bind = params;
  for (uint32_t i = 0; i < n; ++i) {
    bool ok;
    if (handler.by_reference_ && i < handler.formal_count_ && by_reference(handler.param_names_[i])) {
      // The caller's very variable is bound; a value or a missing argument cannot be.
      QBVariable* variable = bind != nullptr ? bound_variable(*bind) : nullptr;
      frame->params[i] = variable;
      frame->paramsMade[i] = 0;
      ok = variable != nullptr;
    } else {
      ok = bindValue(ep, *frame, i, bind);
    }
    if (!ok) [[unlikely]] {
      for (uint32_t j = 0; j <= i; ++j) {
        if (frame->paramsMade[j] != 0) frame->params[j]->reset(kKeptBuffer);
      }
      --handler.running_;
      return false;
    }
    if (bind != nullptr) bind = bind->next;
  }
  install(*frame, static_cast<uint16_t>(n), static_cast<uint16_t>(actual));
  return true;
}

bool QBHandlerActivation::bindAll(QBExecPoint& ep, QBParameter* params) {
  QBHandler& handler = handler_;
  uint64_t actual = 0;
  for (QBParameter* p = params; p != nullptr; p = p->next) ++actual;
  QBParameter* bind = params;
  uint64_t bind_count = actual;
  // A property handler without "[key]" gets the key as its first actual parameter,
  // which counts but is not bound.
  if (handler.property_ && !handler.has_key_ && bind != nullptr) {
    bind = bind->next;
    --bind_count;
  }
  const uint64_t n = handler.formal_count_ > bind_count ? handler.formal_count_ : bind_count;
  if (actual > UINT16_MAX || n > UINT16_MAX) return false;
  // The frame this depth already has serves again when it has room.
  const uint32_t depth = handler.running_;
  QBHandler::Frame* frame = depth < handler.frames_capacity_ ? handler.frames_[depth] : nullptr;
  if (frame == nullptr || n > frame->slots || handler.locals_count_ > frame->liveLocalsCapacity) {
    frame = handler.frameFor(n);
    if (frame == nullptr) return false;
  }
  // The depth is this call's from here on: a call that binding a parameter made of
  // the same handler would take the next frame.
  ++handler.running_;
  bool ok = true;
  uint64_t bound = 0;
  for (; ok && bound < n; ++bound) {
    frame->paramsMade[bound] = 0;
    frame->params[bound] = nullptr;
    if (bound < handler.formal_count_ && by_reference(handler.param_names_[bound])) {
      // The caller's very variable is bound; a value or a missing argument cannot be.
      frame->params[bound] = bind != nullptr ? bind->getVariable() : nullptr;
      ok = frame->params[bound] != nullptr;
    } else {
      ok = bindValue(ep, *frame, static_cast<uint32_t>(bound), bind);
    }
    if (bind != nullptr) bind = bind->next;
  }
  uint16_t made_locals = 0;
  for (; ok && made_locals < handler.locals_count_; ++made_locals) {
    const QBLocalDecl& decl = handler.local_decls_[made_locals];
    QBVariable*& local = frame->locals[made_locals];
    if (made_locals < frame->ownLocals && local->getName().sptr != decl.name.sptr) {
      // The entry now belongs to another declaration: its variable is made anew.
      delete local;
      for (uint16_t i = made_locals + 1; i < frame->ownLocals; ++i) delete frame->locals[i];
      frame->ownLocals = made_locals;
    }
    if (made_locals >= frame->ownLocals) {
      local = new QBVariable(decl.name);
      if (local == nullptr) break;
      frame->ownLocals = static_cast<uint16_t>(made_locals + 1);
    }
    ok = decl.value.length == 0 || local->setString(decl.value);
  }
  ok = ok && made_locals == handler.locals_count_;
  if (!ok) {
    for (uint64_t i = 0; i < bound && i < n; ++i) {
      if (frame->paramsMade[i] != 0) frame->params[i]->reset(kKeptBuffer);
    }
    for (uint16_t i = 0; i < made_locals && i < frame->ownLocals; ++i) frame->locals[i]->reset(kKeptBuffer);
    --handler.running_;
    return false;
  }
  install(*frame, static_cast<uint16_t>(n), static_cast<uint16_t>(actual));
  return true;
}

QBHandlerActivation::~QBHandlerActivation() {
  if (!installed_) return;
  QBHandler& h = handler_;
  QBHandler::Frame& frame = *frame_;
  // The frame's own variables are emptied for the next call, except a plain number:
  // the next call at this depth stores over it, or empties it for a missing argument.
  for (uint16_t i = 0; i < frame.paramVarCount; ++i) {
    if (frame.paramsMade[i] == 0) continue;
    QBVariable& variable = *frame.params[i];
    const QBElement& held = variable.getValue();
    if (held.kind != QB_VALUE_NUMBER || held.bufferSize > kKeptBuffer) variable.reset(kKeptBuffer);
  }
  if (h.locals_count_ != 0 || h.constants_count_ != saved_constants_count_) releaseDeclarations();
  --h.running_;
  h.call_ = saved_;
}

void QBHandlerActivation::releaseDeclarations() {
  QBHandler& h = handler_;
  QBHandler::Frame& frame = *frame_;
  // Locals declared while this call ran go with their declarations.
  for (uint16_t i = 0; i < h.locals_count_; ++i) {
    if (i < frame.ownLocals) {
      frame.locals[i]->reset(kKeptBuffer);
    } else {
      delete frame.locals[i];
    }
  }
  if (h.locals_count_ != saved_locals_count_ || h.constants_count_ != saved_constants_count_) {
    h.dropDeclaredSince(saved_locals_count_, saved_constants_count_);
  }
}

// Flattened: binding and releasing the frame are most of the cost of a short handler.
[[gnu::flatten]] QBExecStatus QBHandler::exec(QBExecPoint& ep, QBParameter* params) {
  QBHandlerActivation call(*this, ep, params);
  if (!call.installed()) return QBExecStatus::kError;
  QBExecStatus status = QBExecStatus::kNormal;
  if (QBtracing && statements_ != nullptr) debug_trace(ep, statements_->getLine() - 1, 0);
  for (QBStatement* statement = statements_; statement != nullptr; statement = statement->getNext()) {
    debug_trace(ep, statement->getLine(), statement->getColumn());
    QBExecStatus done = statement->exec(ep);
    if (done == QBExecStatus::kError) done = debug_rerun(*statement, ep, QB_EE_HANDLER_STATEMENT);
    if (done == QBExecStatus::kNormal) {
      if (QBabortall) break;
      continue;
    }
    if (done == QBExecStatus::kExitHandler) break;  // a return: the status stays normal
    // "next repeat" and "exit repeat" outside a loop have nothing to leave.
    if (done == QBExecStatus::kNextRepeat || done == QBExecStatus::kExitRepeat) continue;
    if (done == QBExecStatus::kError) {
      QBexecerrors.add(QB_EE_HANDLER_STATEMENT, statement->getLine(), statement->getColumn(), name_);
      status = QBExecStatus::kError;
    } else if (done == QBExecStatus::kExitHandler || done == QBExecStatus::kExitSwitch) {
      status = QBExecStatus::kNormal;
    } else {
      status = done;
    }
    break;
  }
  debug_trace(ep, end_line_, 0);
  if (status == QBExecStatus::kPass) QBmessagepassed = true;
  return status;
}

QBEvalStatus QBHandler::eval(QBExecPoint& ep) {
  QBScriptPoint sp(ep);
  if (!sp.valid()) return QBEvalStatus::kError;
  sp.setHandler(this);
  std::unique_ptr<QBExpression> root;
  if (sp.parseExpression(false, true, root) == QBScanResult::kError) return QBEvalStatus::kError;
  QBTokenClass cls;
  // The nodes refer to the scanner's copy of the text: the value is made to live
  // in the exec point's buffer before both go.
  const bool ok = sp.next(cls) == QBScanResult::kEof && root->eval(ep) != QBEvalStatus::kError &&
                 (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_NUMBER || ep.grabString());
  return ok ? QBEvalStatus::kOk : QBEvalStatus::kError;
}

namespace {

// Clears QBexplicitvariables while a do text is parsed, and puts it back.
class ExplicitVariablesOff {
 public:
  ExplicitVariablesOff() : saved_(QBexplicitvariables) { QBexplicitvariables = false; }
  ~ExplicitVariablesOff() { QBexplicitvariables = saved_; }
  ExplicitVariablesOff(const ExplicitVariablesOff&) = delete;
  ExplicitVariablesOff& operator=(const ExplicitVariablesOff&) = delete;

 private:
  bool saved_;
};

// Parses the statements of a do text; false after the execution error.
bool parse_do_text(QBScriptPoint& sp, const QBString& text, uint32_t line, uint32_t column,
                   QBStatementList& statements) {
  ExplicitVariablesOff explicit_off;
  for (;;) {
    QBTokenClass cls;
    QBScanResult result = sp.next(cls);
    if (result == QBScanResult::kEof) return true;
    if (result == QBScanResult::kEol) {
      sp.skipLine();
      continue;
    }
    const QBKeyword* row = nullptr;
    if (result != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER) {
      QBexecerrors.add(QB_EE_DO_END_OTHER, line, column, sp.getToken());
      return false;
    }
    if (sp.lookup(QB_TABLE_COMMAND, row) == QBScanResult::kOk && row->type != QB_KT_COMMAND) {
      QBexecerrors.add(QB_EE_DO_COMMAND_WORD, line, column, sp.getToken());
      return false;
    }
    std::unique_ptr<QBStatement> statement = QBStatement::parseStatement(sp, row);
    if (statement == nullptr) {
      QBexecerrors.add(QB_EE_DO_SCRIPT_PARSE, line, column, text);
      return false;
    }
    statements.append(std::move(statement));
  }
}

}  // namespace

bool QBHandler::doScript(QBExecPoint& ep, uint32_t line, uint32_t column) {
  QBScriptPoint sp(ep);
  if (!sp.valid()) return false;
  // The text is the token of the errors. The statements may change whatever holds
  // it (do x, where the text changes x), so the errors quote a copy of their own.
  const QBString source = ep.kind == QB_VALUE_ARRAY ? QBString() : ep.getString();
  char* copy = util_clone_text(source);
  if (copy == nullptr) return false;
  struct Owned {
    char* block;
    ~Owned() { engine_delete(block); }
  } owned{copy};
  const QBString text(copy, source.length);
  QBStatementList statements;
  const bool parsed = parse_do_text(sp, text, line, column, statements);
  QBdebugpoint = nullptr;
  if (!parsed) return false;
  QBExecPoint run;
  run.object = ep.object;
  run.handlerList = ep.handlerList;
  run.handler = ep.handler;
  // Each statement goes as soon as it has run.
  while (!statements.empty()) {
    const QBExecStatus status = statements.takeFirst()->exec(run);
    if (status == QBExecStatus::kError) {
      QBexecerrors.add(QB_EE_DO_SCRIPT_SCANNER, line, column, text);
      return false;
    }
    if (status != QBExecStatus::kNormal || QBabortall) return true;
  }
  if (script_interrupted()) {
    QBexecerrors.addExec(QB_EE_DO_SCRIPT_FAILED, line, column);
    return false;
  }
  return true;
}

bool QBHandler::getVarValue(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_ARRAY || (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) return false;
  QBVarLocation location;
  if (lookupVar(ep.getString(), location) != QBLookupResult::kFound) return false;
  QBVariable* variable = QBStatement::resolveVariable(location);
  if (variable == nullptr) return false;
  variable->fetch(ep, false);
  if (ep.kind == QB_VALUE_ARRAY) {
    ep.clear();
    return true;
  }
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  return true;
}

bool QBHandler::setVarValue(const QBString& name, QBExecPoint& ep) {
  QBVarLocation location;
  if (lookupVar(name, location) != QBLookupResult::kFound) return false;
  QBVariable* variable = QBStatement::resolveVariable(location);
  if (variable == nullptr) return false;
  return variable->store(ep, QBString(), false, false);
}
