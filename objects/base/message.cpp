// Message sending: the one entry through which the engine sends a message to an
// object, its wrappers, the object's timer, the error report and the running of a
// line of script text as a temporary handler.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/handlercall.h"
#include "core/script/handlerlist.h"
#include "core/script/parameter.h"
#include "core/script/statement.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/objecthandle.h"
#include "platform/check_timer.h"

namespace {

// How often the abort key looks at the user's input while a message runs (seconds).
constexpr double kCheckPeriod = 0.5;
constexpr QBString kMessageHandler{"message", 7};
constexpr QBString kEvalHandler{"eval", 4};
constexpr QBString kErrorDialog{"errorDialog", 11};
constexpr char kParseErrorText[] = "Error parsing expression\n";

// The idle interval as a timer delay.
uint16_t idle_delay() { return QBidleinterval > UINT16_MAX ? UINT16_MAX : static_cast<uint16_t>(QBidleinterval); }

// The default stack, the target and the dynamic path of one send, put back on every
// way out. A script that sent the message explicitly may move the default stack to
// another stack on purpose: that move stays.
class SendScope {
 public:
  SendScope(QBObject* target, bool changeDefault, bool explicitSend)
      : target_stack_(target->getStack()),
        default_stack_(QBdefaultstack),
        target_(QBtargetobject),
        dynamic_path_(QBdynamicpath),
        keep_moved_default_(explicitSend && changeDefault) {
    if (changeDefault) {
      QBdefaultstack = target_stack_;
      QBtargetobject = target;
    }
    QBdynamicpath = false;
  }
  ~SendScope() {
    if (!(keep_moved_default_ && QBdefaultstack != target_stack_)) QBdefaultstack = default_stack_;
    QBtargetobject = target_;
    QBdynamicpath = dynamic_path_;
  }
  SendScope(const SendScope&) = delete;
  SendScope& operator=(const SendScope&) = delete;

 private:
  QBObject* target_stack_;
  QBObject* default_stack_;
  QBObject* target_;
  bool dynamic_path_;
  bool keep_moved_default_;
};

// The interface locks of an event, saved around a nested dispatch and reset for it:
// a queued message that locks messages does not leave them locked for the event it
// interrupted.
class EventLocks {
 public:
  EventLocks()
      : lock_messages_(QBlockmessages),
        lock_moves_(QBlockmoves),
        abort_all_(QBabortall),
        dynamic_card_(QBdynamiccard),
        error_object_(QBerrorobject),
        error_dialog_target_(QBerrordialogtarget) {
    QBlockmessages = false;
    QBlockmoves = false;
    QBabortall = false;
    QBdynamiccard = nullptr;
    QBerrordialogtarget = nullptr;
  }
  ~EventLocks() {
    QBlockmessages = lock_messages_;
    QBlockmoves = lock_moves_;
    QBabortall = abort_all_;
    QBdynamiccard = dynamic_card_;
    QBerrorobject = error_object_.get();
    QBerrordialogtarget = error_dialog_target_.get();
  }
  EventLocks(const EventLocks&) = delete;
  EventLocks& operator=(const EventLocks&) = delete;

 private:
  bool lock_messages_;
  bool lock_moves_;
  bool abort_all_;
  QBMessageTarget* dynamic_card_;
  // A handler of the nested event may delete these two.
  QBObjectHandle error_object_;
  QBObjectHandle error_dialog_target_;
};

// The no-user-interface report: one line with the program path and the first
// execution error's position; then the lists are cleared, so that the next failure
// reports its own position.
void print_execution_error() {
  uint32_t line = 0;
  uint32_t column = 0;
  QBexecerrors.getLocation(line, column);
  fprintf(stderr, "%s: Script execution error at line %u, column %u\n", QBcmdname != nullptr ? QBcmdname : "quillbox",
          line, column);
  // Then the list as "errorDialog" would get it: code, line, column and hint a line.
  const QBString& list = QBexecerrors.getText();
  if (list.length != 0) {
    fwrite(list.sptr, 1, list.length, stderr);
    if (list.sptr[list.length - 1] != '\n') fputc('\n', stderr);
  }
  // A program a script error stopped did not succeed, unless quit said otherwise.
  if (!QBquit && QBexitcode == 0) QBexitcode = 1;
  QBexecerrors.clear();
  QBparseerrors.clear();
}

// An engine block holding prefix, text and suffix; null when memory ran out or the
// text is too long.
char* wrap_text(const char* prefix, const char* text, const char* suffix) {
  const size_t a = strlen(prefix);
  const size_t b = strlen(text);
  const size_t c = strlen(suffix);
  if (b > QB_MAX_ALLOCATION - a - c - 1) return nullptr;
  char* block = static_cast<char*>(engine_malloc(a + b + c + 1));
  if (block == nullptr) return nullptr;
  memcpy(block, prefix, a);
  memcpy(block + a, text, b);
  memcpy(block + a + b, suffix, c + 1);
  return block;
}

struct EngineFree {
  void operator()(char* block) const { engine_delete(block); }
};
using EngineText = std::unique_ptr<char, EngineFree>;

bool is_word_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_word_char(char c) { return is_word_start(c) || (c >= '0' && c <= '9'); }

// The command line "name "p1","p2"" for a delayed message that no handler took, or
// null when it cannot be written so that it means exactly that command: the name
// must be one word and no parameter may hold a quote or a line end (the language has
// no escapes), so that no parameter can ever add or change statements.
EngineText command_line(const char* name, QBParameter* params) {
  if (!is_word_start(name[0])) return nullptr;
  for (const char* c = name + 1; *c != '\0'; ++c) {
    if (!is_word_char(*c)) return nullptr;
  }
  QBExecPoint line;
  if (!line.appendWithSeparator(QBString::fromCString(name), QB_SEPARATOR_NONE, false)) return nullptr;
  for (QBParameter* p = params; p != nullptr; p = p->next) {
    QBExecPoint value;
    if (p->eval(value) == QBEvalStatus::kError) return nullptr;
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return nullptr;
    if (value.kind == QB_VALUE_ARRAY || value.kind == QB_VALUE_UNDEFINED) value.clear();
    for (uint32_t i = 0; i < value.length; ++i) {
      const char c = value.text[i];
      if (c == '"' || c == '\n' || c == '\r') return nullptr;
    }
    if (!line.appendWithSeparator(QBString(p == params ? " \"" : ",\"", 2), QB_SEPARATOR_NONE, false) ||
        !line.appendWithSeparator(value.getString(), QB_SEPARATOR_NONE, false) ||
        !line.appendWithSeparator("\""_qb, QB_SEPARATOR_NONE, false)) {
      return nullptr;
    }
  }
  QBString text = line.getString();
  return EngineText(util_clone_text(text));
}

// The statement that runs a message text nobody took ("name pieces") as the built-in
// command of its name, params holding the pieces' values: a piece whose value is another text than the piece is written as a reference to
// the parameter holding that value (param(n)), so the command gets the value the
// sender computed; a piece that is no expression, or whose value is its own text,
// stays as written (words such as "into field 1" are the command's own syntax).
EngineText command_text(const char* source, const QBParameter* params) {
  const QBString whole = QBString::fromCString(source);
  uint32_t name_length = 0;
  while (name_length < whole.length && !qb_isspace(static_cast<unsigned char>(whole.sptr[name_length]))) {
    ++name_length;
  }
  const QBString name(whole.sptr, name_length);
  const QBString rest = name_length < whole.length
                            ? QBString(whole.sptr + name_length + 1, whole.length - name_length - 1)
                            : QBString();
  QBExecPoint line;
  if (!line.appendWithSeparator(name, QB_SEPARATOR_NONE, false)) return nullptr;
  uint32_t start = 0;
  uint32_t index = 0;
  bool quoted = false;
  const QBParameter* param = params;
  for (uint32_t i = 0; i <= rest.length && param != nullptr; ++i) {
    if (i < rest.length) {
      if (rest.sptr[i] == '"') quoted = !quoted;
      if (quoted || rest.sptr[i] != ',') continue;
    }
    const QBString piece(rest.sptr + start, i - start);
    ++index;
    const bool own = param->kind != QB_PARAM_NUMBER && param->text.length == piece.length &&
                     (piece.length == 0 || memcmp(param->text.sptr, piece.sptr, piece.length) == 0);
    char reference[32];
    const int count = snprintf(reference, sizeof reference, "param(%u)", index);
    const QBString written = own ? piece : QBString(reference, static_cast<uint32_t>(count));
    if (!line.appendWithSeparator(QBString(start == 0 ? " " : ",", 1), QB_SEPARATOR_NONE, false) ||
        !line.appendWithSeparator(written, QB_SEPARATOR_NONE, false)) {
      return nullptr;
    }
    start = i + 1;
    param = param->next;
  }
  return EngineText(util_clone_text(line.getString()));
}

}  // namespace

QBMessageStatus QBObject::sendMessage(const QBString& name, QBParameter* params, bool changeDefault, bool explicitSend) {
  if (QBlockmessages || QBabortall || (state_ & QB_STATE_NO_MESSAGES) != 0 || owner_ == nullptr) {
    return QBMessageStatus::kNotHandled;
  }
  if ((flags_ & QB_FLAG_DISABLED) != 0 && !explicitSend) return QBMessageStatus::kNotHandled;
  if (name.sptr == QB_MESSAGE_MOUSE_DOWN && (script_flags_ & QB_SCRIPT_MOUSE_STILL_DOWN) != 0) {
    QBpending.addMessage(this, QB_MESSAGE_IDLE, idle_delay());
  }
  // The abort key is looked at while the message runs.
  os_set_check_timer(kCheckPeriod);
  if (QBscreen != nullptr) QBscreen->sync();
  QBMessageStatus status;
  {
    SendScope scope(this, changeDefault, explicitSend);
    if (util_user_interrupted()) {
      status = QBMessageStatus::kError;
      QBerrorobject = this;
    } else {
      status = QBfrontscripts != nullptr ? QBInsertedScript::offer(QBfrontscripts, QB_HANDLER_MESSAGE, name, params)
                                         : QBMessageStatus::kNotHandled;
      if (status == QBMessageStatus::kPassed || status == QBMessageStatus::kNotHandled) {
        status = handleMessage(QB_HANDLER_MESSAGE, name, params, true, visitsBackgrounds());
      }
    }
  }
  if (status != QBMessageStatus::kError || QBerrorsuppress != 0) {
    if (!explicitSend && QBresult != nullptr) QBresult->clear(false);
    return status;
  }
  if (QBnoui) {
    print_execution_error();
  } else if (!explicitSend) {
    reportError();
  }
  return QBMessageStatus::kError;
}

QBMessageStatus QBObject::sendUnlocked(const QBString& name, QBParameter* params, bool changeDefault) {
  QBSavedGlobal<bool> unlocked(QBlockmessages, false);
  return sendMessage(name, params, changeDefault, true);
}

QBMessageStatus QBObject::sendMessageWithString(const QBString& name, const QBString& text) {
  QBParameter param;
  param.setText(text);
  return sendMessage(name, &param, true, false);
}

QBMessageStatus QBObject::sendMessageWithTwoStrings(const QBString& name, const QBString& first, const QBString& second) {
  QBParameter one;
  QBParameter two;
  one.setText(first);
  two.setText(second);
  one.next = &two;
  const QBMessageStatus status = sendMessage(name, &one, true, false);
  one.next = nullptr;  // the second is not the first's to delete
  return status;
}

QBMessageStatus QBObject::sendMessageWithNumber(const QBString& name, int32_t value) {
  QBParameter param;
  param.setNumber(value);
  return sendMessage(name, &param, true, false);
}

QBMessageStatus QBObject::sendMessageWithTwoNumbers(const QBString& name, int32_t first, int32_t second) {
  QBParameter one;
  QBParameter two;
  one.setNumber(first);
  two.setNumber(second);
  one.next = &two;
  const QBMessageStatus status = sendMessage(name, &one, true, false);
  one.next = nullptr;
  return status;
}

QBMessageStatus QBObject::sendMessageWithRect(const QBString& name, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  QBParameter params[4];
  const int32_t values[4] = {left, top, right, bottom};
  for (int i = 0; i < 4; ++i) {
    params[i].setNumber(static_cast<uint16_t>(values[i]));
    if (i < 3) params[i].next = &params[i + 1];
  }
  const QBMessageStatus status = sendMessage(name, params, true, false);
  for (QBParameter& p : params) p.next = nullptr;
  return status;
}

void QBObject::timer(const char* name, QBParameter* params) {
  if (name == QB_MESSAGE_IDLE) {
    // Only an open object whose script has an idle handler keeps its idle ticks going.
    if (!isOpen() || (script_flags_ & QB_SCRIPT_IDLE) == 0) return;
    const QBMessageStatus status = sendMessage(QBString(QB_MESSAGE_IDLE, 4), nullptr, true, true);
    if (status == QBMessageStatus::kError) {
      reportError();
    } else {
      QBpending.addMessage(this, QB_MESSAGE_IDLE, idle_delay());
    }
    return;
  }
  QBmessagepassed = false;
  const QBString message = QBString::fromCString(name);
  const QBMessageStatus status = sendMessage(message, params, true, true);
  if (status == QBMessageStatus::kNotHandled && !QBmessagepassed) {
    // Nobody took it: it may name a command ("send "beep" in 1 second"). It runs as
    // that command with its parameters as quoted values, or, when it cannot be
    // written so, is reported as a message nobody handles.
    // An "errorDialog" that nobody shows is dropped: reporting it would post another.
    if (util_equal_nocase(message, kErrorDialog)) return;
    EngineText line = command_line(name, params);
    if (line != nullptr) {
      doText(line.get());
      return;
    }
    QBexecerrors.add(QB_EE_COMMAND_NOT_HANDLED, 0, 0, message);
    QBerrorobject = this;
    reportError();
    return;
  }
  if (status == QBMessageStatus::kError && !util_equal_nocase(message, kErrorDialog)) reportError();
}

void QBObject::reportError() {
  if (!QBparseerrors.isEmpty() && QBerrorobject != nullptr) {
    QBExecPoint id;
    if (QBerrorobject->names(QB_LONG_ID, id)) QBparseerrors.add(QB_PE_OBJECT_SCRIPT, 0, 0, id.getString());
  }
  if (QBnoui) {
    // Nothing is posted without a user interface: the failure goes to standard error.
    if (!QBexecerrors.isEmpty()) print_execution_error();
    QBparseerrors.clear();
    return;
  }
  QBObject* receiver = QBerrordialogtarget != nullptr ? QBerrordialogtarget : QBerrorobject;
  if (receiver != nullptr) {
    const QBString exec_text = QBexecerrors.getText();
    const QBString parse_text = QBparseerrors.getText();
    char* name = util_clone_cstring(kErrorDialog.sptr);
    if (name != nullptr) {
      QBpending.postMessage(receiver, name, exec_text.sptr != nullptr ? exec_text.sptr : "",
                            parse_text.length != 0 ? parse_text.sptr : nullptr);
    }
  }
  QBparseerrors.clear();
  QBexecerrors.clear();
}

bool QBObject::doText(const char* text, QBParameter* params, bool keepErrors) {
  EngineText script(wrap_text("on message\n", text, "\nend message\n"));
  if (script == nullptr) return false;
  std::unique_ptr<QBHandlerlist> handlers(new QBHandlerlist);
  if (handlers == nullptr || handlers->parse(this, script.get()) == QBParseResult::kFailed) return false;
  QBHandler* handler = nullptr;
  if (!handlers->findHandler(QB_HANDLER_MESSAGE, kMessageHandler, handler)) return false;
  QBMessageStatus status;
  {
    QBSavedGlobal<QBObject*> target(QBtargetobject, this);
    QBExecPoint ep;
    ep.object = this;
    ep.handlerList = handlers.get();
    ep.handler = handler;
    status = qb_message_status(handler->exec(ep, params));
  }
  if (status == QBMessageStatus::kHandled) return true;
  if (!keepErrors) QBexecerrors.clear();
  return false;
}

bool QBObject::runAsCommand(const char* source, QBParameter* params) {
  EngineText line = command_text(source, params);
  return line != nullptr && doText(line.get(), params);
}

bool QBObject::evalText(const char* text, QBExecPoint& ep) {
  EngineText script(wrap_text("on eval\nreturn ", text, "\nend eval\n"));
  bool ok = false;
  std::unique_ptr<QBHandlerlist> handlers;
  if (script != nullptr) {
    handlers.reset(new QBHandlerlist);
    ok = handlers != nullptr && handlers->parse(this, script.get()) != QBParseResult::kFailed;
  }
  QBHandler* handler = nullptr;
  if (ok) ok = handlers->findHandler(QB_HANDLER_MESSAGE, kEvalHandler, handler);
  if (ok) {
    QBExecPoint run;
    run.object = this;
    run.handlerList = handlers.get();
    run.handler = handler;
    ok = handler->exec(run, nullptr) == QBExecStatus::kNormal && QBresult != nullptr;
  }
  if (ok) {
    QBresult->fetch(ep, false);
    // The result variable may change before the caller uses the text.
    if ((ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH) && !ep.grabString()) ok = false;
  }
  if (!ok) {
    ep.clear();
    ep.copyString(kParseErrorText, sizeof kParseErrorText - 1);
  }
  return ok;
}

void QBObject::pendingDue(const char* name, QBParameter* params, const char* source) {
  EventLocks locks;
  if (source == nullptr) {
    timer(name, params);
    return;
  }
  QBmessagepassed = false;
  const QBString message = QBString::fromCString(name);
  const QBMessageStatus status = sendMessage(message, params, true, true);
  if (status == QBMessageStatus::kNotHandled && !QBmessagepassed) {
    if (runAsCommand(source, params)) return;
    QBexecerrors.add(QB_EE_COMMAND_NOT_HANDLED, 0, 0, message);
    QBerrorobject = this;
    reportError();
    return;
  }
  if (status == QBMessageStatus::kError) reportError();
}
