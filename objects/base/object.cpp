/*
 * Holds what the objects have in common: copying, opening and closing, keys, names, and above all
 * the way messages and calls reach scripts. handleMessage has runHandler compile the script if
 * needed and run the handler, and passOn then takes a message that was passed or not handled to
 * the owner, and so on up the tree. receiveCall is a shorter way for a call whose handler is
 * already cached; other calls go through QBHandlerCall::send. Inserted scripts are kept in rings
 * whose entries are first marked removed and unlinked later by purge. The destructor takes the
 * object out of the global lists that refer to it before it frees its own data.
 */
#include "objects/base/object.h"
#include "objects/base/object_run.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/display/modifiers.h"
#include "core/values/execpoint.h"
#include "core/base/globals.h"
#include "core/display/globals.h"
#include "core/script/debug.h"
#include "core/script/globals.h"
#include "core/values/globals.h"
#include "core/script/handler.h"
#include "core/script/functioncall.h"
#include "core/script/handlercall.h"
#include "core/engine/globals.h"
#include "core/engine/sockettable.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "core/script/statement.h"
#include "core/display/display.h"
#include "core/script/expression.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/moves.h"
#include "objects/base/popup_menu.h"

namespace {

// The number is the length of the text and has to change with it, or the lookups in compileScript
// would search for another name.
constexpr QBString kIdleName{"idle", 4};
constexpr QBString kMouseWithinName{"mouseWithin", 11};
constexpr QBString kMouseStillDownName{"mouseStillDown", 14};

// Passes on whether the append worked, so that appendNames can chain the pieces with && and stop
// at the first failure.
bool append(QBExecPoint& ep, const char* text) {
  return ep.appendWithSeparator(QBString::fromCString(text), QB_SEPARATOR_NONE, false);
}

bool append_number(QBExecPoint& ep, uint32_t value) {
  // Enough for the largest value, 4294967295, which takes ten digits and a terminator.
  char digits[16];
  int n = snprintf(digits, sizeof digits, "%u", value);
  return ep.appendWithSeparator(QBString(digits, static_cast<uint32_t>(n)), QB_SEPARATOR_NONE, false);
}

// Marks removed every entry of the ring for the object: an object that goes away must
// leave no live entry behind, however often it was inserted.
void remove_all_entries(QBInsertedScript* ring, const QBObject* object) {
  // The entries stay linked, because offer may be walking the ring right now; it skips the marked
  // ones, and purge unlinks them.
  qb_ring_each(ring, [object](QBInsertedScript* entry) {
    if (entry->object == object) entry->removed = true;
  });
}

}  // namespace

// A watcher is in the global ring for as long as it lives, and the destructor of an object calls
// objectDestroyed on the watchers there.
QBObjectWatcher::QBObjectWatcher() {
  QBListNode* head = QBobjectwatchers;
  appendTo(head);
  QBobjectwatchers = static_cast<QBObjectWatcher*>(head);
}

QBObjectWatcher::~QBObjectWatcher() {
  QBListNode* head = QBobjectwatchers;
  removeFrom(head);
  QBobjectwatchers = static_cast<QBObjectWatcher*>(head);
}

const char* const QBObject::inknames[QB_INK_COUNT] = {
    "clear",     "srcAnd",  "srcAndReverse", "srcCopy",        "notSrcAnd",   "noop",
    "srcXor",    "srcOr",   "notSrcAndReverse", "notSrcXor",   "reverse",     "srcOrReverse",
    "notSrcCopy", "notSrcOr", "notSrcOrReverse", "set",        "srcBic",      "notSrcBic",
    "blend",     "addpin",  "addOver",       "subPin",         "transparent", "addMax",
    "subOver",   "adMin",
};

// A constructor cannot return a failure, so ok tells whether everything was copied. The id, the
// open count and the compiled handlers are not taken from the source: the copy compiles its script
// when a message first needs it. A source without an owner gives a copy owned by the default
// stack.
QBObject::QBObject(const QBObject& source, bool& ok)
    : QBMessageTarget(),
      owner_(source.owner_ != nullptr ? source.owner_ : QBdefaultstack),
      flags_(source.flags_),
      state_(source.state_ & ~QB_STATE_SELECTED),
      rect_(source.rect_),
      font_index_(source.font_index_),
      text_height_(source.text_height_),
      alt_id_(source.alt_id_),
      border_width_(source.border_width_),
      shadow_offset_(source.shadow_offset_),
      ink_(source.ink_),
      extra_flags_(source.extra_flags_) {
  ++QBobjecttreechanges;
  ok = true;
  // A null text is copied as null and is no failure; only a clone that fails clears ok.
  auto clone = [&ok](const char* text) -> char* {
    if (text == nullptr) return nullptr;
    char* copy = util_clone_cstring(text);
    if (copy == nullptr) ok = false;
    return copy;
  };
  name_.reset(clone(source.name_.get()));
  script_.reset(clone(source.script_.get()));
  tooltip_.reset(clone(source.tooltip_.get()));
  if (source.color_count_ != 0) {
    colors_ = engine_alloc_array<QBColor>(source.color_count_);
    // Both arrays are needed or neither is kept. color_count_ is set only when both exist, so
    // loops over the count do not meet a missing array.
    if (colors_ == nullptr || !color_names_.allocate(source.color_count_)) {
      engine_delete(colors_);
      colors_ = nullptr;
      ok = false;
    } else {
      color_count_ = source.color_count_;
      for (uint16_t i = 0; i < color_count_; ++i) {
        colors_[i] = source.colors_[i];
        colors_[i].pixel = QB_PIXEL_UNALLOCATED;  // allocated at the copy's own open
        color_names_[i].reset(clone(source.color_names_[i].get()));
      }
    }
  }
  if (source.pattern_count_ != 0) {
    pattern_ids_ = engine_alloc_array<uint32_t>(source.pattern_count_);
    pattern_pixmaps_ = engine_alloc_array<QBDrawable*>(source.pattern_count_);
    if (pattern_ids_ == nullptr || pattern_pixmaps_ == nullptr) {
      engine_delete(pattern_ids_);
      engine_delete(pattern_pixmaps_);
      pattern_ids_ = nullptr;
      pattern_pixmaps_ = nullptr;
      ok = false;
    } else {
      pattern_count_ = source.pattern_count_;
      for (uint16_t i = 0; i < pattern_count_; ++i) {
        pattern_ids_[i] = source.pattern_ids_[i];
        // Only the ids are copied. Sharing the source's pixmap would leave two objects holding the
        // same one.
        pattern_pixmaps_[i] = nullptr;
      }
    }
  }
  // The presence mask names only the slots that were copied.
  presence_mask_ = source.presence_mask_ & ((color_count_ != 0 ? 0x00FF : 0) | (pattern_count_ != 0 ? 0xFF00 : 0));
  if (name_ == nullptr && source.name_ != nullptr) ok = false;
  // The flags came from the source, so the script flag is cleared when there is no script text
  // here, whether the source had none or the clone failed.
  if (script_ == nullptr) setFlag(false, QB_FLAG_SCRIPT);
  QBVariable* last = nullptr;
  // Keeps the order of the source's sets by linking each copy behind the last one. After a failure
  // the copies made so far stay linked from props_, where freePropertySets finds them.
  for (const QBVariable* set = source.props_; set != nullptr; set = set->getNext()) {
    QBVariable* copy = new QBVariable;
    if (copy == nullptr || !copy->copyCtor(*set) || !copy->copyName(set->getName())) {
      delete copy;
      ok = false;
      break;
    }
    if (last == nullptr) {
      props_ = copy;
    } else {
      last->setNext(copy);
    }
    last = copy;
  }
}

QBObject::~QBObject() {
  ++QBobjecttreechanges;
  while (open_count_ != 0) close();
  // Every list that refers to the object lets go of it before anything is freed.
  QBObjectWatcher* watcher = QBobjectwatchers;
  if (watcher != nullptr) {
    do {
      QBObjectWatcher* next = qb_next(watcher);
      watcher->objectDestroyed(this);
      watcher = next;
    } while (watcher != QBobjectwatchers && QBobjectwatchers != nullptr);
  }
  if (QBerrorobject == this) QBerrorobject = nullptr;
  if (QBmenuobject == this) QBmenuobject = nullptr;
  if (QBmenubutton == this) QBmenubutton = nullptr;
  if (QBmenuowner == this) QBmenuowner = nullptr;
  if (QBtargetobject == this) QBtargetobject = nullptr;
  // "lock error dialogs" named it: later errors go the usual way.
  if (QBerrordialogtarget == this) QBerrordialogtarget = nullptr;
  // Its sockets go first: their time-out round may still queue messages for it.
  io_close_object_sockets(this);
  QBpending.cancelMessage(this, nullptr);
  // This also reaches a move that has ended but whose "moveStopped" is still waiting, so stepMoves
  // sends nothing to an object that is gone.
  QBmoves.stopMove(this, false);
  remove_all_entries(QBfrontscripts, this);
  remove_all_entries(QBbackscripts, this);
  delete handlers_;
  freeColorStore();
  freePropertySets();
}

void QBObject::freePropertySets() {
  while (props_ != nullptr) {
    QBVariable* next = props_->getNext();
    delete props_;
    props_ = next;
  }
}

// Opens are counted and only the first gets the colours: an object opened three times needs three
// calls of close before they are given back.
void QBObject::open() {
  if (open_count_++ == 0) openColors();
}

void QBObject::close() {
  // A close without a matching open does nothing; the count would otherwise wrap below zero.
  if (open_count_ == 0) return;
  if (open_count_ != 1) {
    --open_count_;
    return;
  }
  closeMenu(false, true);
  // The colours and pixmaps go back while the object still counts as open.
  closeColors();
  open_count_ = 0;
  // The compiled handlers can go because the text in script_ stays and compileScript builds them
  // again. They are kept while handler_depth_ is not 0, and when there are script locals, whose
  // values would be lost with them.
  if (QBfreescripts && handler_depth_ == 0 && handlers_ != nullptr &&
      handlers_->getScriptLocals() == nullptr) {
    delete handlers_;
    handlers_ = nullptr;
  }
}

// Only tells whether the object can take the focus; it sets nothing. An object that already has
// the focus answers false.
bool QBObject::focusNext(bool fromStart) {
  (void)fromStart;
  return (flags_ & QB_FLAG_TRAVERSAL_ON) != 0 && (state_ & QB_STATE_FOCUSED) == 0 &&
         ((flags_ & QB_FLAG_VISIBLE) != 0 || QBshowinvisibles) && (flags_ & QB_FLAG_DISABLED) == 0;
}

bool QBObject::focusPrevious(bool fromEnd) { return focusNext(fromEnd); }

namespace {

// The values that start with 0xff are X11 keysyms. keyDown compares against the ranges from
// kKeyLeft to kKeyDown and from kKeyF1 to kKeyF35 and counts from their first value.
constexpr uint32_t kKeyBackspace = 0xff08;
constexpr uint32_t kKeyTab = 0xff09;
constexpr uint32_t kKeyReturn = 0xff0d;
constexpr uint32_t kKeyEscape = 0xff1b;
constexpr uint32_t kKeyLeft = 0xff51;
constexpr uint32_t kKeyDown = 0xff54;
constexpr uint32_t kKeyInsert = 0xff63;
constexpr uint32_t kKeyEnter = 0xff8d;
constexpr uint32_t kKeyF1 = 0xffbe;
constexpr uint32_t kKeyF35 = 0xffe0;
constexpr uint32_t kKeyDelete = 0xffff;
constexpr uint32_t kKeyCopy = 0x1004ff02;
constexpr uint32_t kKeyCut = 0x1004ff03;
constexpr uint32_t kKeyPaste = 0x1004ff04;
constexpr uint32_t kKeyUndo = 0x1004ff65;
constexpr uint32_t kKeyHelp = 0x1004ff6a;


QBString text_of(const char* text) { return text != nullptr ? QBString::fromCString(text) : QBString(); }

// The caller supplies the buffer for the digits. Taking it as a reference to an array keeps sizeof
// at 16; for a plain pointer it would be the pointer's size.
QBString decimal(char (&digits)[16], uint32_t value) {
  const int n = snprintf(digits, sizeof digits, "%u", value);
  return QBString(digits, static_cast<uint32_t>(n));
}

// There are three kinds of result: a message name, an empty text for a special key that has no
// message as pressed, such as Insert without Control or Shift, and null for a key that is not
// special. keyDown needs the difference, because only null lets the key be treated as a character.
const char* special_key_message(uint32_t key) {
  switch (key) {
    case kKeyBackspace: return (QBmodifierstate & QB_MOD_ALT) != 0 ? "undoKey" : "backspaceKey";
    case kKeyReturn: return "returnKey";
    case kKeyEscape: return "escapeKey";
    case kKeyInsert:
      if ((QBmodifierstate & QB_MOD_CONTROL) != 0) return "copyKey";
      return (QBmodifierstate & QB_MOD_SHIFT) != 0 ? "pasteKey" : "";
    case kKeyEnter: return "enterKey";
    case kKeyDelete: return (QBmodifierstate & QB_MOD_SHIFT) != 0 ? "cutKey" : "deleteKey";
    case kKeyCopy: return "copyKey";
    case kKeyCut: return "cutKey";
    case kKeyPaste: return "pasteKey";
    case kKeyUndo: return "undoKey";
    case kKeyHelp: return "help";
    default: return nullptr;
  }
}

}  // namespace

// Tries one message after another and returns true at the first that comes back as kHandled; any
// other status, an error included, lets the key go on. rawKeyDown comes first for every key, and
// the popup menu last.
bool QBObject::keyDown(const char* text, uint32_t key) {
  char digits[16];
  auto handled = [](QBMessageStatus status) { return status == QBMessageStatus::kHandled; };
  if (handled(sendMessageWithString(QBString::fromCString("rawKeyDown"), decimal(digits, key)))) return true;
  if (key >= kKeyF1 && key <= kKeyF35) {
    // Numbers the function keys from 1: F5 is 0xffc2, and 0xffc2 - 0xffbd is 5.
    if (handled(sendMessageWithString(QBString::fromCString("functionKey"), decimal(digits, key - (kKeyF1 - 1))))) {
      return true;
    }
    // Of the function keys only F1 has a second message. None of them reaches the editing keys or
    // the popup menu below.
    if (key == kKeyF1 && handled(sendMessageWithString(QBString::fromCString("help"), text_of(text)))) return true;
    return false;
  }
  const char* message = special_key_message(key);
  if (key == kKeyTab) {
    // Moving the focus when no handler takes the key is the card's part.
    if (handled(sendMessage(QBString::fromCString("tabKey"), nullptr, true, false))) return true;
  } else if (key >= kKeyLeft && key <= kKeyDown) {
    // In the order of the keysyms, as the key's distance from kKeyLeft is the index: 0xff53 -
    // 0xff51 is 2, which is "right".
    static const char* const directions[] = {"left", "up", "right", "down"};
    if (handled(sendMessageWithString(QBString::fromCString("arrowKey"),
                                      QBString::fromCString(directions[key - kKeyLeft])))) {
      return true;
    }
  } else if (message != nullptr) {
    if (message[0] != '\0' && handled(sendMessage(QBString::fromCString(message), nullptr, true, false))) {
      return true;
    }
  } else {
    const unsigned char first = text != nullptr ? static_cast<unsigned char>(text[0]) : 0;
    char byte[2] = {0, 0};
    QBString character;
    // Keys above 255 do not fit in one byte and are given as their number in decimal.
    if (key > 255) {
      character = decimal(digits, key);
    } else {
      // With Control held the text may be a control code, so the key itself is used: Control with
      // c gives key 99 and thus "c". The same goes for text that is missing or starts below 32.
      byte[0] = static_cast<char>((first < 32 || (QBmodifierstate & QB_MOD_CONTROL) != 0) ? key : first);
      character = QBString(byte, byte[0] != '\0' ? 1u : 0u);
    }
    // The menu accelerators of the open stacks, tried when no handler takes a
    // command or option key, come with the stack list.
    if ((QBmodifierstate & QB_MOD_CONTROL) != 0) {
      if (character.length != 0 &&
          handled(sendMessageWithString(QBString::fromCString("commandKeyDown"), character))) {
        return true;
      }
    } else if ((QBmodifierstate & QB_MOD_ALT) != 0) {
      if (handled(sendMessageWithString(QBString::fromCString("optionKeyDown"), character))) return true;
    } else if (text != nullptr && text[0] != '\0') {
      // Sends the whole text and not just its first byte, so a character of several bytes arrives
      // complete.
      if (handled(sendMessageWithString(QBString::fromCString("keyDown"), text_of(text)))) return true;
    }
  }
  // Runs when commandKeyDown was not handled. The limit of 256 matters because the cast below
  // keeps only the low byte: Insert is 0xff63, whose low byte 0x63 is 'c', so Control with Insert
  // would pass for Control with c.
  if ((QBmodifierstate & QB_MOD_CONTROL) != 0 && !QBemacskeybindings && key < 256) {
    const char* edit = nullptr;
    switch (qb_tolower(static_cast<unsigned char>(key))) {
      case 'c': edit = "copyKey"; break;
      case 'v': edit = "pasteKey"; break;
      case 'x': edit = "cutKey"; break;
      case 'z': edit = "undoKey"; break;
      default: break;
    }
    if (edit != nullptr && handled(sendMessage(QBString::fromCString(edit), nullptr, true, false))) return true;
  }
  return popup_menu_key(*this, text, key);
}

bool QBObject::keyUp(const char* text, uint32_t key) {
  char digits[16];
  if (sendMessageWithString(QBString::fromCString("rawKeyUp"), decimal(digits, key)) == QBMessageStatus::kHandled) {
    return true;
  }
  const unsigned char first = text != nullptr ? static_cast<unsigned char>(text[0]) : 0;
  // Missing or empty text, control codes and delete (127) end with rawKeyUp. The byte is unsigned,
  // so those from 128 up are not mistaken for values below 32.
  if (first < 32 || first == 127) return false;
  return sendMessageWithString(QBString::fromCString("keyUp"), text_of(text)) == QBMessageStatus::kHandled;
}

void QBObject::setMouseFocus(QBObject* control) {
  if (owner_ != nullptr) owner_->setMouseFocus(control);
}

bool QBObject::doubleDown(uint16_t button) {
  (void)button;
  return false;
}

bool QBObject::doubleUp(uint16_t button) {
  (void)button;
  return false;
}

// The question goes up through the owners, each object naming itself as the child; without an
// owner the answer is yes.
bool QBObject::isUnobscured(const QBRectangle& rect, QBObject* child) {
  (void)child;
  return owner_ == nullptr || owner_->isUnobscured(rect, this);
}

// The versions of redraw, cut, copy, del, paste and undo below do nothing but call this and, where
// they return a value, report failure. A missing name is printed as empty text, since a null
// pointer for %s is undefined.
void QBObject::logRefusal(const char* what) const {
  fprintf(stderr, "Object: ERROR tried to %s %s\n", what, name_ != nullptr ? name_.get() : "");
}

void QBObject::redraw(const QBRectangle& rect, bool force) {
  (void)rect;
  (void)force;
  logRefusal("redraw object");
}

bool QBObject::cut(bool clearFirst) {
  (void)clearFirst;
  logRefusal("cut");
  return false;
}

void QBObject::copy(bool clearFirst) {
  (void)clearFirst;
  logRefusal("copy");
}

bool QBObject::del() {
  logRefusal("delete");
  return false;
}

QBObject* QBObject::paste() {
  logRefusal("paste");
  return nullptr;
}

void QBObject::undo(QBUndoRecord* record) {
  (void)record;
  logRefusal("undo");
}

QBObject* QBObject::getStack() { return owner_ != nullptr ? owner_->getStack() : QBdefaultstack; }

// Asks the object and the groups around it. The walk ends at the first owner that is not a group,
// so whether the card or the stack is visible plays no part.
bool QBObject::isVisible() const {
  if ((flags_ & QB_FLAG_VISIBLE) == 0) return false;
  for (const QBObject* o = owner_; o != nullptr && o->getType() == QB_TYPE_GROUP; o = o->owner_) {
    if ((o->flags_ & QB_FLAG_VISIBLE) == 0) return false;
  }
  return true;
}

// Null and the empty text both remove the name, so name_ is never an empty string set here and
// appendNames can test for null. The copy is made first, so a failed clone leaves the old name in
// place.
bool QBObject::setName(const char* name) {
  char* copy = nullptr;
  if (name != nullptr && name[0] != '\0') {
    copy = util_clone_cstring(name);
    if (copy == nullptr) return false;
  }
  name_.reset(copy);
  return true;
}

bool QBObject::setScript(const char* script) {
  // The handlers are deleted below, so a new script is refused while handler_depth_ is not 0.
  if (handler_depth_ != 0) return false;
  char* copy = nullptr;
  if (script != nullptr && script[0] != '\0') {
    copy = util_clone_cstring(script);
    if (copy == nullptr) return false;
  }
  delete handlers_;
  handlers_ = nullptr;
  script_.reset(copy);
  setFlag(copy != nullptr, QB_FLAG_SCRIPT);
  // This also clears QB_SCRIPT_FAILED, without which compileScript would refuse the new text
  // because the old one failed.
  script_flags_ = 0;
  return true;
}

// Marks just the first live entry, so an object that was inserted twice stays in the ring once.
// remove_all_entries is the one that marks them all.
void QBObject::removeFromScripts(QBInsertedScript*& ring) const {
  QBInsertedScript* entry =
      qb_ring_first(ring, [this](QBInsertedScript* e) { return e->object == this && !e->removed ? e : nullptr; });
  if (entry != nullptr) entry->removed = true;
}

// True for a card and for a control that sits directly on a card; a group, and a control inside a
// group, give false.
bool QBObject::visitsBackgrounds() const {
  const uint16_t type = getType();
  if (type == QB_TYPE_CARD) return true;
  return owner_ != nullptr && type != QB_TYPE_GROUP && owner_->getType() == QB_TYPE_CARD;
}

// True also means that there was nothing to compile, as for an object without script or owner. A
// failure is remembered in script_flags_, so a bad script is not parsed and reported again for
// each message.
bool QBObject::compileScript(bool report) {
  if ((script_flags_ & QB_SCRIPT_FAILED) != 0) return false;
  if (script_ == nullptr || owner_ == nullptr) {
    script_flags_ = 0;
    return true;
  }
  if (handlers_ != nullptr) return true;
  // Idle ticks follow the script: a new one queues them again if it handles idle.
  QBpending.cancelMessage(this, QB_MESSAGE_IDLE);
  script_flags_ = 0;
  std::unique_ptr<QBHandlerlist> compiled(new QBHandlerlist);
  if (compiled == nullptr || compiled->parse(this, script_.get()) == QBParseResult::kFailed) {
    // Has to be set before the message below: that message comes back to this object, and
    // runHandler calls compileScript again, which the flag makes return at once instead of parsing
    // and reporting without end.
    script_flags_ |= QB_SCRIPT_FAILED;
    if (report) {
      // The object hears of its own failure; the errors are its to show.
      QBExecPoint id;
      if (names(QB_LONG_ID, id)) QBparseerrors.add(QB_PE_OBJECT_SCRIPT, 0, 0, id.getString());
      sendMessageWithString("scriptParsingError"_qb, QBparseerrors.getText());
      // Cleared only after the send, since the message carries the text of these errors.
      QBparseerrors.clear();
    }
    return false;
  }
  handlers_ = compiled.release();
  QBHandler* found = nullptr;
  if (handlers_->findHandler(QB_HANDLER_MESSAGE, kIdleName, found)) {
    script_flags_ |= QB_SCRIPT_IDLE;
    if (isOpen()) {
      // Limited rather than just cast, because the delay has 16 bits: an interval of 70000 would
      // otherwise wrap to 4464.
      const uint16_t delay = QBidleinterval > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(QBidleinterval);
      QBpending.addMessage(this, QB_MESSAGE_IDLE, delay);
    }
  }
  if (handlers_->findHandler(QB_HANDLER_MESSAGE, kMouseWithinName, found)) {
    script_flags_ |= QB_SCRIPT_MOUSE_WITHIN;
  }
  if (handlers_->findHandler(QB_HANDLER_MESSAGE, kMouseStillDownName, found)) {
    script_flags_ |= QB_SCRIPT_MOUSE_STILL_DOWN;
  }
  return true;
}

QBMessageStatus QBObject::runTraced(QBHandler& handler, QBExecPoint& ep, QBParameter* params) {
  if (QBdebugdepth != 0 && !QBtracereturn) return qb_message_status(handler.exec(ep, params));
  QBExecPoint id;
  if (names(QB_LONG_ID, id)) ep.tracedName = util_clone_text(id.getString());
  // Only the outermost handler of the traced stack starts a trace, and only the call that started
  // it ends it. QBtracing is tested again afterwards because it may have been switched off while
  // the handler ran.
  const bool starts = !QBtracing && getStack() == QBtracestack;
  if (starts) QBtracing = true;
  const QBMessageStatus status = qb_message_status(handler.exec(ep, params));
  if (starts && QBtracing) {
    debug_trace_done(ep);
    QBtracing = false;
  }
  return status;
}

QBMessageStatus QBObject::runHandler(uint16_t kind, const QBString& name, QBParameter* params) {
  // A script that does not compile has no handler list: the message goes on along
  // the path. The guard still applies, so a runaway recursion through such objects
  // stops too. A compiled script of an object with an owner has nothing to check.
  if (handlers_ == nullptr || owner_ == nullptr) compileScript(true);
  if (machineStackExhausted()) return stackExhausted();
  QBHandler* handler = nullptr;
  if (handlers_ == nullptr || !handlers_->findHandler(kind, name, handler, QBcallcache)) {
    return QBMessageStatus::kNotHandled;
  }
  // The call's cache has found what it was for; what the handler sends finds its own.
  QBcallcache = nullptr;
  return runFound(*handler, params, QBtracestack != nullptr);
}

void QBObject::nameInErrorTrail() {
  QBExecPoint id;
  if (names(QB_LONG_ID, id)) QBexecerrors.add(QB_EE_OBJECT_HANDLER, 0, 0, id.getString());
}

QBMessageStatus QBObject::stackExhausted() {
  QBexecerrors.addExec(QB_EE_MACHINE_STACK, 0, 0);
  // Set here directly, so handleMessage and receiveCall, which fill it only when it is null, keep
  // this object on the way back.
  QBerrorobject = this;
  return QBMessageStatus::kError;
}


namespace {

// The whole path of a call, kept out of the short way's frame.
[[gnu::noinline]] QBMessageStatus call_on_path(QBObject& object, QBExecPoint& ep, uint16_t kind, const QBString& name,
                                   QBParameter* params, QBHandlerCache* cache) {
  return QBHandlerCall::send(ep, &object, kind, name, params, cache);
}

}  // namespace

QBMessageStatus QBObject::receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                          QBHandlerCache* cache) {
  QBHandler* handler = nullptr;
  // The short way holds only when nothing could come before or around the handler: front scripts
  // would have to be asked first, and a trace stack needs the traced run. The cache is asked last,
  // when handlers_ is known to exist.
  if (QBfrontscripts != nullptr || QBtracestack != nullptr || handlers_ == nullptr || owner_ == nullptr ||
      (handler = handlers_->cachedHandler(cache)) == nullptr) {
    return call_on_path(*this, ep, kind, name, params, cache);
  }
  // What the whole path would do with no front script before this object and the
  // handler found at once.
  QBSavedGlobal<QBExecPoint*> call_point(QBcallpoint, &ep);
  QBSavedGlobal<QBHandlerCache*> call_cache(QBcallcache, nullptr);
  QBSavedGlobal<bool> dynamic_path(QBdynamicpath, QBdynamiccard != nullptr);
  // As on the whole path, a pass goes on with the owner the object has then, and
  // visits backgrounds as the object could when the call set out; only a handler
  // with a pass statement can pass.
  const bool backgrounds = handler->mayPass() && QBObject::visitsBackgrounds();
  // The false matches what runHandler would pass here, as QBtracestack was found to be null above.
  QBMessageStatus status = machineStackExhausted() ? stackExhausted() : runFound(*handler, params, false);
  if ((status == QBMessageStatus::kPassed || status == QBMessageStatus::kNotHandled) && owner_ != nullptr) {
    status = passOn(owner_, status, kind, name, params, true, backgrounds);
  }
  if (status == QBMessageStatus::kError && QBerrorobject == nullptr) QBerrorobject = this;
  return status;
}

// Flattened: the object's short way runs in the call's own frame.
[[gnu::flatten]] QBEvalStatus QBObject::callFunction(QBHandlerCall& call, QBExecPoint& ep) {
  return call.callWith(ep, [this, &ep](const QBString& name, QBParameter* params, QBHandlerCache* cache) {
    // Naming the class makes this a direct call even if receiveCall is virtual, so it can be
    // pulled into this frame.
    return QBObject::receiveCall(ep, QB_HANDLER_FUNCTION, name, params, cache);
  });
}

// Joins the results of two objects. If this one passed the message and nobody further on handles
// it, the result stays kPassed, so the sender can tell that a handler did run. After kNotHandled
// the further result counts as it is, and other statuses end the path here.
QBMessageStatus QBObject::passOn(QBObject* next, QBMessageStatus status, uint16_t kind, const QBString& name,
                     QBParameter* params, bool pass, bool visitBackgrounds) {
  if (status == QBMessageStatus::kPassed) {
    const QBMessageStatus further = next->handleMessage(kind, name, params, pass, visitBackgrounds);
    return further == QBMessageStatus::kNotHandled ? QBMessageStatus::kPassed : further;
  }
  if (status == QBMessageStatus::kNotHandled) return next->handleMessage(kind, name, params, pass, visitBackgrounds);
  return status;
}

QBMessageStatus QBObject::handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                            bool visitBackgrounds) {
  QBMessageStatus status = runHandler(kind, name, params);
  // Without pass only this object is asked; offer uses that to keep a message from going up from
  // an inserted script to its owners.
  if (pass && owner_ != nullptr) {
    status = passOn(owner_, status, kind, name, params, pass, visitBackgrounds);
  }
  // Only the first object to see the error is noted. The owners' calls return first, so an object
  // further down the path does not replace the one where the error arose.
  if (status == QBMessageStatus::kError && QBerrorobject == nullptr) QBerrorobject = this;
  return status;
}

// The range test relies on the name and id properties being numbered in one run from QB_NAME to
// QB_LONG_ID. ep is cleared only for a property in that range.
bool QBObject::names(uint16_t property, QBExecPoint& ep) const {
  if (property < QB_NAME || property > QB_LONG_ID) return false;
  ep.clear();
  return appendOwnForm(property, ep);
}

// Unlike names, builds a stack's own long name and long id from its name_ and id_ and does not go
// through getProperty for them.
bool QBObject::plainNames(uint16_t property, QBExecPoint& ep) const {
  if (property < QB_NAME || property > QB_LONG_ID) return false;
  ep.clear();
  return appendNames(property, ep);
}

bool QBObject::appendOwnForm(uint16_t property, QBExecPoint& ep) const {
  if (getType() != QB_TYPE_STACK || (property != QB_LONG_NAME && property != QB_LONG_ID)) {
    return appendNames(property, ep);
  }
  // A stack names itself by its file where it has one: its own property says how.
  QBExecPoint stack;
  // Read into a value of its own, because ep may already hold the first part of a longer name,
  // such as a control's up to " of ".
  if (const_cast<QBObject*>(this)->getProperty(0, property, stack, QBString(), false) == QBEvalStatus::kError) {
    return false;
  }
  if (stack.kind == QB_VALUE_NUMBER && !stack.numberToString()) return false;
  return ep.appendWithSeparator(stack.getString(), QB_SEPARATOR_NONE, false);
}

// "card " or "bkgnd " before the type name of a control whose stack has hcAddressing on.
const char* QBObject::typePrefix() const {
  // Types up to QB_TYPE_ANY_CONTROL get no prefix, nor does an object without an owner. Otherwise
  // the nearest stack above decides, and the direct owner picks the word: a control in a group
  // gets "bkgnd ".
  if (owner_ == nullptr || getType() <= QB_TYPE_ANY_CONTROL) return "";
  const QBObject* stack = owner_;
  while (stack != nullptr && stack->getType() != QB_TYPE_STACK) stack = stack->owner_;
  if (stack == nullptr || !stack->getHcAddressing()) return "";
  return owner_->getType() == QB_TYPE_GROUP ? "bkgnd " : "card ";
}

bool QBObject::appendOwnerNames(uint16_t property, QBExecPoint& ep) const {
  // The top of the tree is named by nobody's path.
  if (owner_ == nullptr || owner_->getType() == QB_TYPE_CONTROL) return true;
  if (!append(ep, " of ")) return false;
  // The owner adds its own owner in turn, so the long form grows outward one level at a time until
  // the top is reached.
  return owner_->appendOwnForm(property, ep);
}

// For type "button", name "OK" and id 5, without a prefix, QB_NAME gives button "OK",
// QB_ABBREVIATED_ID gives button id 5 and QB_ID gives 5. An object without a name falls back on
// its id: the short and abbreviated names become the abbreviated id, and the long name becomes the
// long id. On failure ep may hold part of the text.
bool QBObject::appendNames(uint16_t property, QBExecPoint& ep) const {
  const char* type = getTypeName();
  switch (property) {
    case QB_NAME:
    case QB_ABBREVIATED_NAME:
      if (name_ == nullptr) return appendNames(QB_ABBREVIATED_ID, ep);
      return append(ep, typePrefix()) && append(ep, type) && append(ep, " \"") && append(ep, name_.get()) &&
             append(ep, "\"");
    case QB_SHORT_NAME:
      if (name_ == nullptr) return appendNames(QB_ABBREVIATED_ID, ep);
      return append(ep, name_.get());
    case QB_LONG_NAME:
      if (name_ == nullptr) return appendNames(QB_LONG_ID, ep);
      if (!appendNames(QB_NAME, ep)) return false;
      return appendOwnerNames(QB_LONG_NAME, ep);
    case QB_ID:
    case QB_SHORT_ID:
      return append_number(ep, id_);
    case QB_ABBREVIATED_ID:
      return append(ep, typePrefix()) && append(ep, type) && append(ep, " id ") && append_number(ep, id_);
    default: {  // QB_LONG_ID
      if (owner_ != nullptr) return appendNames(QB_ABBREVIATED_ID, ep) && appendOwnerNames(QB_LONG_ID, ep);
      // A template object: "the templateButton".
      const char capital[2] = {static_cast<char>(qb_toupper(static_cast<unsigned char>(type[0]))), '\0'};
      // An empty type name is used as it is, since type + 1 would point past its terminator.
      return append(ep, "the template") && append(ep, capital) && append(ep, type[0] != '\0' ? type + 1 : type);
    }
  }
}

// Offers the message to each live entry in turn and stops at the first that neither passes it nor
// leaves it unhandled, which includes an error. Handlers run during the walk, so entries may be
// marked removed meanwhile but have to stay linked.
QBMessageStatus QBInsertedScript::offer(QBInsertedScript*& ring, uint16_t kind, const QBString& name,
                            QBParameter* params) {
  QBMessageStatus status = QBMessageStatus::kNotHandled;
  QBInsertedScript* entry = ring;
  if (entry == nullptr) return status;
  do {
    if (!entry->removed) {
      status = entry->object->handleMessage(kind, name, params, false, false);
      if (status != QBMessageStatus::kPassed && status != QBMessageStatus::kNotHandled) return status;
    }
    entry = qb_next(entry);
  } while (entry != ring);
  return status;
}

QBMessageStatus offer_front_scripts(uint16_t kind, const QBString& name, QBParameter* params) {
  if (QBfrontscripts == nullptr) return QBMessageStatus::kNotHandled;
  return QBInsertedScript::offer(QBfrontscripts, kind, name, params);
}

// Deletes the marked entries, so it must not run while offer is walking the same ring. With every
// entry marked, the whole ring goes.
void QBInsertedScript::purge(QBInsertedScript*& ring) {
  if (ring == nullptr) return;
  QBInsertedScript* entry = ring;
  // The end is fixed beforehand: ring changes when the first entry is removed, so coming back to
  // it would be no reliable sign that the walk is done.
  QBInsertedScript* const last = qb_prev(ring);
  for (;;) {
    // Both the next entry and whether this is the last are worked out before the entry may be
    // deleted.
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
