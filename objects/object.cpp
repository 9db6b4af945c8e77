/*
 * Compiles object scripts on demand and carries messages along the owner chain. handleMessage runs
 * the object's own handler through runHandler, then passOn gives an unhandled or passed message to
 * the owner, which takes its own steps in turn. setScript drops the compiled handlers together
 * with the old text, and refuses while handler_depth_ shows one running. Inserted scripts form
 * separate rings whose entries are first marked removed and later deleted by purge, so that a walk
 * in progress can step on from a marked entry.
 */
#include "objects/object.h"

#include <cstdio>
#include <cstring>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "objects/globals.h"

namespace {

constexpr QBString kIdleName{"idle", 4};
constexpr QBString kMouseWithinName{"mouseWithin", 11};
constexpr QBString kMouseStillDownName{"mouseStillDown", 14};

// The handler depth at which objects stop freeing their compiled scripts for good.
constexpr uint32_t kDeepHandlerDepth = 255;

bool append(QBExecPoint& ep, const char* text) {
  return ep.appendWithSeparator(QBString::fromCString(text), QB_SEPARATOR_NONE, false);
}

bool append_number(QBExecPoint& ep, uint32_t value) {
  char digits[16];
  int n = snprintf(digits, sizeof digits, "%u", value);
  return ep.appendWithSeparator(QBString(digits, static_cast<uint32_t>(n)), QB_SEPARATOR_NONE, false);
}

// Whether the machine stack has grown past recursionLimit since start-up.
bool stack_exhausted() {
  if (!QBcheckstack || QBstackbase == nullptr) return false;
  char here = 0;
  const uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  const uintptr_t base = reinterpret_cast<uintptr_t>(QBstackbase);
  // The distance is taken without a sign, so the check works whichever way the stack grows. With
  // the start-up limit of 1000000, a distance of 1000000 bytes still passes and 1000001 does not.
  const uintptr_t used = at > base ? at - base : base - at;
  return used > QBrecursionlimit;
}

// Marks removed every entry of the ring for the object: an object that goes away must
// leave no live entry behind, however often it was inserted.
void remove_all_entries(QBInsertedScript* ring, const QBObject* object) {
  QBInsertedScript* entry = ring;
  if (entry == nullptr) return;
  do {
    if (entry->object == object) entry->removed = true;
    entry = qb_next(entry);
  } while (entry != ring);
}

}  // namespace

QBObject::~QBObject() {
  if (QBerrorobject == this) QBerrorobject = nullptr;
  remove_all_entries(QBfrontscripts, this);
  remove_all_entries(QBbackscripts, this);
  delete handlers_;
  engine_delete(name_);
  engine_delete(script_);
  freeColorStore();
}

bool QBObject::setName(const char* name) {
  char* copy = nullptr;
  if (name != nullptr && name[0] != '\0') {
    // The copy is made before the old name is freed, so a failed allocation leaves the name as it
    // was and the caller may pass the object's own name.
    copy = util_clone_cstring(name);
    if (copy == nullptr) return false;
  }
  engine_delete(name_);
  name_ = copy;
  return true;
}

bool QBObject::setScript(const char* script) {
  // A running handler belongs to handlers_, which is deleted below, so a change of text has to
  // wait until the depth is back to 0.
  if (handler_depth_ != 0) return false;
  char* copy = nullptr;
  if (script != nullptr && script[0] != '\0') {
    copy = util_clone_cstring(script);
    if (copy == nullptr) return false;
  }
  delete handlers_;
  handlers_ = nullptr;
  engine_delete(script_);
  script_ = copy;
  setFlag(copy != nullptr, QB_FLAG_SCRIPT);
  // This also clears QB_SCRIPT_FAILED, without which compileScript would refuse the new text
  // untried.
  script_flags_ = 0;
  return true;
}

void QBObject::removeFromScripts(QBInsertedScript*& ring) const {
  QBInsertedScript* entry = ring;
  if (entry == nullptr) return;
  do {
    if (entry->object == this && !entry->removed) {
      entry->removed = true;
      return;
    }
    entry = qb_next(entry);
  } while (entry != ring);
}

bool QBObject::visitsBackgrounds() const {
  const uint16_t type = getType();
  if (type == QB_TYPE_CARD) return true;
  return owner_ != nullptr && type != QB_TYPE_GROUP && owner_->getType() == QB_TYPE_CARD;
}

bool QBObject::compileScript(bool report) {
  if ((script_flags_ & QB_SCRIPT_FAILED) != 0) return false;
  // Without a script or an owner nothing is compiled here and the answer is still true, so true
  // does not promise that handlers_ is set.
  if (script_ == nullptr || owner_ == nullptr) {
    script_flags_ = 0;
    return true;
  }
  if (handlers_ != nullptr) return true;
  script_flags_ = 0;
  QBHandlerlist* compiled = new QBHandlerlist;
  if (compiled == nullptr || compiled->parse(this, script_) == 0) {
    delete compiled;
    // The flag makes later calls return at the top, so a broken script is not parsed again at
    // every message.
    script_flags_ |= QB_SCRIPT_FAILED;
    if (report) {
      QBExecPoint id;
      if (names(QB_LONG_ID, id)) QBparseerrors.add(1, 0, 0, id.getString());
    }
    return false;
  }
  handlers_ = compiled;
  QBHandler* found = nullptr;
  if (compiled->findHandler(QB_HANDLER_MESSAGE, kIdleName, found) == 1) script_flags_ |= QB_SCRIPT_IDLE;
  if (compiled->findHandler(QB_HANDLER_MESSAGE, kMouseWithinName, found) == 1) {
    script_flags_ |= QB_SCRIPT_MOUSE_WITHIN;
  }
  if (compiled->findHandler(QB_HANDLER_MESSAGE, kMouseStillDownName, found) == 1) {
    script_flags_ |= QB_SCRIPT_MOUSE_STILL_DOWN;
  }
  return true;
}

int QBObject::runHandler(uint16_t kind, const QBString& name, QBParameter* params) {
  // A script that does not compile has no handler list: the message goes on along
  // the path. The guard still applies, so a runaway recursion through such objects
  // stops too.
  compileScript(true);
  if (stack_exhausted()) {
    QBexecerrors.addExec(2, 0, 0);
    QBerrorobject = this;
    return QB_MESSAGE_ERROR;
  }
  QBHandler* handler = nullptr;
  if (handlers_ == nullptr || handlers_->findHandler(kind, name, handler) != 1) {
    return QB_MESSAGE_NOT_HANDLED;
  }
  // The switch goes off as the depth reaches 255, and this method leaves it off when the depth
  // falls again.
  if (++handler_depth_ == kDeepHandlerDepth) QBfreescripts = false;
  int status;
  {
    QBExecPoint ep;
    ep.object = this;
    ep.handlerList = handlers_;
    ep.handler = handler;
    // The object has to outlive its own handler: the lines after exec still read its names and
    // lower its depth.
    status = handler->exec(ep, params);
  }
  if (status == QB_MESSAGE_ERROR) {
    // Each object the failure passes through names itself in the error trail.
    QBExecPoint id;
    if (names(QB_LONG_ID, id)) QBexecerrors.add(352, 0, 0, id.getString());
  }
  --handler_depth_;
  return status;
}

// Errors and handled messages come back unchanged. If this object passed (7) and next finds no
// handler (9), the answer is 7, so the caller can tell that a handler ran; any other answer of
// next replaces the status.
int QBObject::passOn(QBObject* next, int status, uint16_t kind, const QBString& name,
                     QBParameter* params, bool pass, bool visitBackgrounds) {
  if (status == QB_MESSAGE_PASSED) {
    const int further = next->handleMessage(kind, name, params, pass, visitBackgrounds);
    return further == QB_MESSAGE_NOT_HANDLED ? QB_MESSAGE_PASSED : further;
  }
  if (status == QB_MESSAGE_NOT_HANDLED) return next->handleMessage(kind, name, params, pass, visitBackgrounds);
  return status;
}

int QBObject::handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                            bool visitBackgrounds) {
  int status = runHandler(kind, name, params);
  if (pass && owner_ != nullptr) {
    status = passOn(owner_, status, kind, name, params, pass, visitBackgrounds);
  }
  // The owner's call has already returned here, so the object nearest the failure is recorded
  // first and those before it on the path leave it in place.
  if (status == QB_MESSAGE_ERROR && QBerrorobject == nullptr) QBerrorobject = this;
  return status;
}

bool QBObject::names(uint16_t property, QBExecPoint& ep) const {
  if (property < QB_NAME || property > QB_LONG_ID) return false;
  ep.clear();
  return appendNames(property, ep);
}

bool QBObject::appendNames(uint16_t property, QBExecPoint& ep) const {
  const char* type = getTypeName();
  switch (property) {
    case QB_NAME:
    case QB_ABBREVIATED_NAME:
      if (name_ == nullptr) return appendNames(QB_ABBREVIATED_ID, ep);
      return append(ep, type) && append(ep, " \"") && append(ep, name_) && append(ep, "\"");
    case QB_SHORT_NAME:
      if (name_ == nullptr) return appendNames(QB_ABBREVIATED_ID, ep);
      return append(ep, name_);
    case QB_LONG_NAME:
      // An unnamed object switches the rest of the chain to ids: a control with id 12 gives
      // "control id 12 of " and then the owner's long id, even if the owner has a name.
      if (name_ == nullptr) return appendNames(QB_LONG_ID, ep);
      if (!appendNames(QB_NAME, ep)) return false;
      return owner_ == nullptr || (append(ep, " of ") && owner_->appendNames(QB_LONG_NAME, ep));
    case QB_ID:
    case QB_SHORT_ID:
      return append_number(ep, id_);
    case QB_ABBREVIATED_ID:
      return append(ep, type) && append(ep, " id ") && append_number(ep, id_);
    default: {  // QB_LONG_ID
      if (owner_ != nullptr) {
        return appendNames(QB_ABBREVIATED_ID, ep) && append(ep, " of ") &&
               owner_->appendNames(QB_LONG_ID, ep);
      }
      // A template object: "the templateButton".
      const char capital[2] = {static_cast<char>(qb_toupper(static_cast<unsigned char>(type[0]))), '\0'};
      // For the type name "control", capital is "C" and the rest "ontrol", giving "the
      // templateControl"; an empty type name appends itself instead of stepping past its
      // terminator.
      return append(ep, "the template") && append(ep, capital) && append(ep, type[0] != '\0' ? type + 1 : type);
    }
  }
}

int QBInsertedScript::offer(QBInsertedScript*& ring, uint16_t kind, const QBString& name,
                            QBParameter* params) {
  int status = QB_MESSAGE_NOT_HANDLED;
  QBInsertedScript* entry = ring;
  if (entry == nullptr) return status;
  do {
    if (!entry->removed) {
      status = entry->object->handleMessage(kind, name, params, false, false);
      if (status != QB_MESSAGE_PASSED && status != QB_MESSAGE_NOT_HANDLED) return status;
    }
    entry = qb_next(entry);
  } while (entry != ring);
  return status;
}

void QBInsertedScript::purge(QBInsertedScript*& ring) {
  if (ring == nullptr) return;
  QBInsertedScript* entry = ring;
  // The tail is fixed before any deletion, because ring moves when the head is deleted and so
  // cannot mark the end of the walk. For the same reason next and at_last are read before the
  // entry is freed.
  QBInsertedScript* const last = qb_prev(ring);
  for (;;) {
    QBInsertedScript* next = qb_next(entry);
    const bool at_last = entry == last;
    if (entry->removed) {
      QBListNode* head = ring;
      entry->removeFrom(head);
      ring = static_cast<QBInsertedScript*>(head);
      delete entry;
    }
    if (at_last) break;
    entry = next;
  }
}
