/*
 * Runs the answer and ask statements. Parsing keeps the prompt, buttons or default, filter and
 * title as expressions; exec evaluates them and shows a system dialog where the display has one
 * and the matching property wants it. Otherwise the parts are packed into QBdialogdata as one
 * request and a dialog stack is opened modally, whose reply is read back from the same buffer. The
 * reply goes into the statement's it variable, and the result tells of a cancel or failure. File
 * and folder dialogs share dialog_folder, which default paths and replies move.
 */
#include "commands/windows/dialog.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "commands/editing/targets.h"
#include "commands/files/printing.h"
#include "commands/navigation/tracing.h"
#include "core/base/bytebuilder.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/base/globals.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "platform/file_dialog.h"
#include "platform/files.h"

namespace {

constexpr uint16_t kWith = 7;        // "with" of the repeat table
constexpr uint16_t kTitled = 13;     // "titled" of the dialog table
constexpr uint16_t kFilter = 34;     // the command words "filter" and "type"
constexpr uint16_t kType = 107;
// The loops over the buttons count in uint16_t, so the list may not grow past what that type
// holds.
constexpr uint16_t kMaxButtons = UINT16_MAX;
// The longest default text, in bytes, that ask accepts: 259 pass, 260 fail with QB_EE_ASK_TEXT.
constexpr uint32_t kMaxDefault = 259;

// Indexed by the kind code, so the order must follow the QB_DIALOG_ codes. The name goes into the
// head of a request, where the dialog stack can tell the kinds apart.
const char* const kKindNames[QB_DIALOG_COUNT] = {"plain",       "clear",    "color",   "effect",  "error",
                                                 "file",        "folder",   "information", "password", "printer",
                                                 "program",     "question", "record",  "titled",  "warning"};

// The folder the file dialogs start in next, as the last reply left it.
char* dialog_folder = nullptr;

// A text value of the expression, copied (numbers become text); false when it
// failed or memory ran out.
bool eval_text(QBExpression* expression, QBExecPoint& ep, QBOwnedText& text, uint32_t& length) {
  // Emptied before anything can fail: a missing expression succeeds with a null text of length 0,
  // which is how an optional part left out by the script looks to the callers.
  text.reset();
  length = 0;
  if (expression == nullptr) return true;
  if (expression->eval(ep) == QBEvalStatus::kError) return false;
  if ((ep.kind == QB_VALUE_NUMBER) && !ep.numberToString()) return false;
  const QBString value = ep.getString();
  // One byte more than the value, so that the copy can also be passed where a NUL-ended string is
  // expected. The copy is needed because ep is used again for the next expression.
  text.reset(engine_alloc_array<char>(uint64_t{value.length} + 1));
  if (text == nullptr) return false;
  if (value.length != 0) memcpy(text.get(), value.sptr, value.length);
  text.get()[value.length] = '\0';
  length = value.length;
  return true;
}

// eval_text, adding the error on failure.
bool eval_or_fail(QBExpression* expression, QBExecPoint& ep, QBOwnedText& text, uint32_t& length, QBExecError code,
                  uint32_t line, uint32_t column) {
  if (eval_text(expression, ep, text, length)) return true;
  QBexecerrors.addExec(code, line, column);
  return false;
}

// Pieces of a request, joined with a separator byte before each but the first.
struct Piece {
  const char* text;
  uint32_t length;
  char before;  // NUL, LF, or 0x7f for none
};
constexpr char kNone = 0x7f;

// Measures the pieces, then fills one block of exactly that size plus a closing NUL, which the
// stored length leaves out. With "answer plain", an empty title, the prompt "Hi" and the button
// "OK", each after the first preceded by a NUL, the size is 12 + 1 + 3 + 3 = 19.
bool store_request(const Piece* pieces, uint32_t count) {
  uint64_t size = 0;
  for (uint32_t i = 0; i < count; ++i) size += pieces[i].length + (pieces[i].before != kNone ? 1 : 0);
  if (size >= UINT32_MAX) return false;
  char* request = engine_alloc_array<char>(size + 1);
  if (request == nullptr) return false;
  char* at = request;
  for (uint32_t i = 0; i < count; ++i) {
    if (pieces[i].before != kNone) *at++ = pieces[i].before;
    if (pieces[i].length != 0) memcpy(at, pieces[i].text, pieces[i].length);
    at += pieces[i].length;
  }
  *at = '\0';
  // The old data is freed only once the new block is complete, so a failure above leaves
  // QBdialogdata and its length as they were.
  engine_delete(QBdialogdata);
  QBdialogdata = request;
  QBdialogdatalength = static_cast<uint32_t>(size);
  return true;
}

// Opens the dialog stack of that name modally; false when there is none.
bool run_dialog(QBExecPoint& ep, const char* name) {
  // The search for the dialog starts from the stack of the object whose script is running, and
  // from the default stack when there is no such object or its stack is no QBStack.
  auto* me = dynamic_cast<QBObject*>(ep.object);
  auto* from = dynamic_cast<QBStack*>(me != nullptr ? me->getStack() : QBdefaultstack);
  if (from == nullptr) from = dynamic_cast<QBStack*>(QBdefaultstack);
  QBStack* dialog = from != nullptr ? from->findStackByName(QBString::fromCString(name)) : nullptr;
  if (dialog == nullptr) return false;
  // The dialog is placed against the default stack. If that is missing or closed, QBtopstack takes
  // over when there is one, and with no stack at all the dialog's own rectangle serves.
  QBObject* place = QBdefaultstack;
  if ((place == nullptr || !place->isOpen()) && QBtopstack != nullptr) place = QBtopstack;
  const QBRectangle reference = place != nullptr ? place->getRect() : dialog->getRect();
  // Kept so that a change of default stack while the dialog is open does not outlast it. Callers
  // read QBdialogdata as the reply as soon as this function returns true.
  QBObject* default_stack = QBdefaultstack;
  {
    TracingSuspended untraced;
    dialog->openWindow(reference, QB_MODE_MODAL);
  }
  QBdefaultstack = default_stack;
  return true;
}

// A default path "folder/name": the folder becomes the dialogs' folder, and the name
// is what follows its last "/".
const char* take_folder(const char* path, uint32_t& length) {
  // For "docs/a.txt" with length 10 the slash is at 4: the folder becomes "docs", the length 5,
  // and the result points at "a.txt". That pointer is into path, so the caller must keep path
  // alive while it uses the name.
  const char* slash = path != nullptr ? strrchr(path, '/') : nullptr;
  if (slash == nullptr) return path;
  char* folder = util_clone_text(QBString(path, static_cast<uint32_t>(slash - path)));
  // When memory runs out the dialogs keep their former folder, but the name is still cut off
  // below.
  if (folder != nullptr) {
    engine_delete(dialog_folder);
    dialog_folder = folder;
  }
  length -= static_cast<uint32_t>(slash + 1 - path);
  return slash + 1;
}

// The reply's folder (up to its last "/", kept after a drive's ":") is where the next
// file dialog starts.
void remember_folder(const char* reply, uint32_t length) {
  // An empty reply, as after a cancel, and one without any "/" leave the remembered folder alone.
  if (length == 0) return;
  uint32_t keep = length;
  while (keep != 0 && reply[keep - 1] != '/') --keep;
  if (keep == 0) return;
  // Drops the slash itself: "C:/docs/a.txt" gives "C:/docs". For "C:/a.txt" that would leave "C:",
  // so the slash is taken back and "C:/" is kept.
  --keep;
  if (keep != 0 && reply[keep - 1] == ':') ++keep;
  char* folder = util_clone_text(QBString(reply, keep));
  if (folder == nullptr) return;
  engine_delete(dialog_folder);
  dialog_folder = folder;
}

// While a file dialog runs, the current folder is the dialogs' folder.
class FolderKept {
 public:
  // The current folder is saved before it is changed. When not active, saved_ stays null and the
  // destructor does nothing, so exec can create one of these for every kind of dialog.
  explicit FolderKept(bool active) {
    if (!active) return;
    saved_.reset(os_get_current_folder());
    if (dialog_folder != nullptr) os_set_current_folder(dialog_folder);
  }
  ~FolderKept() {
    // Being a destructor, this restores the folder on each way out of exec, the error returns
    // included.
    if (saved_ != nullptr) os_set_current_folder(saved_.get());
  }
  FolderKept(const FolderKept&) = delete;
  FolderKept& operator=(const FolderKept&) = delete;

 private:
  QBOwnedText saved_;
};

// An optional dialog kind word into `kind`; any other token is left unread.
void parse_kind(QBScriptPoint& sp, uint16_t& kind) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return;
  const QBKeyword* row = nullptr;
  // "titled" stands in the same table but begins the title clause, so it is put back for
  // parse_title. When no kind word is found, `kind` keeps the value the caller gave it.
  if (sp.lookup(QB_TABLE_DIALOG, row) == QBScanResult::kOk && row->code < QB_DIALOG_COUNT &&
      row->code != kTitled) {
    kind = row->code;
    return;
  }
  sp.backup();
}

bool next_is_filter(QBScriptPoint& sp) {
  // A match consumes the word. A caller that only wants to look ahead must save the script point
  // first and restore it afterwards.
  return sp.skip(QB_TABLE_COMMAND, QB_KT_COMMAND, kFilter) == QBScanResult::kOk ||
         sp.skip(QB_TABLE_COMMAND, QB_KT_COMMAND, kType) == QBScanResult::kOk;
}

// "titled" and the title.
QBParseResult parse_title(QBScriptPoint& sp, std::unique_ptr<QBExpression>& title, QBParseError error) {
  // A missing title is no error: the expression stays null and later evaluates to an empty text.
  if (sp.skip(QB_TABLE_DIALOG, QB_KT_PLAIN, kTitled) != QBScanResult::kOk) return QBParseResult::kOk;
  if (sp.parseExpression(false, true, title) == QBScanResult::kError) {
    QBparseerrors.addParse(error, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

// Optional "with" and "of", then "filter" or "type" and the filter.
QBParseResult parse_filter(QBScriptPoint& sp, std::unique_ptr<QBExpression>& filter, QBParseError error) {
  sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith);
  sp.skip(QB_TABLE_MAIN, QB_KT_OF);
  if (!next_is_filter(sp)) return QBParseResult::kOk;
  if (sp.parseExpression(false, true, filter) == QBScanResult::kError) {
    QBparseerrors.addParse(error, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

void store_it(QBVarRef& it, QBExecPoint& ep, const char* text, uint32_t length) {
  // An empty reply skips the copy, so what is stored is the cleared value.
  ep.clear();
  if (length != 0) ep.copyString(text, length);
  it.store(ep, false);
}

// A system dialog's answer: the reply, or empty with the result it gave.
void answer_system(QBVarRef& it, QBExecPoint& ep, const char* failure, const QBByteBuilder& reply) {
  // A null failure means the dialog succeeded, and passing it on then clears the result; otherwise
  // its text becomes the result.
  editing_set_result(failure);
  if (failure != nullptr) {
    store_it(it, ep, nullptr, 0);
  } else {
    store_it(it, ep, reply.text(), reply.length());
  }
}

// The system's dialogs serve when the display has them and the property asks for them.
bool system_dialogs(bool wanted) { return wanted && QBscreen != nullptr && QBscreen->hasSystemDialogs(); }

// The system's file dialog (open, or save) from the current folder, which is the
// dialogs' folder meanwhile: its reply into it, and its folder remembered.
void run_file_dialog(QBVarRef& it, QBExecPoint& ep, bool save, const char* prompt, const char* name,
                     const char* filter, uint32_t filter_length) {
  QBOwnedText folder(os_get_current_folder());
  QBByteBuilder path;
  const char* failure = QBscreen->fileDialog(printing_owner_window(), save, prompt, folder.get(), name,
                                              filter != nullptr ? filter : "", filter_length, path);
  answer_system(it, ep, failure, path);
  // Only a successful dialog moves the folder; after a failure the next one starts where this one
  // did.
  if (failure == nullptr) remember_folder(path.text(), path.length());
}

}  // namespace

// --------------------------------------------------------------------------- answer

QBAnswer::~QBAnswer() {
  // The array owns its expressions through bare pointers, so each is deleted before the block that
  // holds them, which came from the engine's own allocator.
  for (uint16_t i = 0; i < buttonCount_; ++i) delete buttons_[i];
  engine_delete(buttons_);
}

// Reads the kind first, since it decides what may follow: a colour takes only an optional starting
// value, the effect, printer and record kinds take nothing, and the rest take a prompt, then
// buttons or a filter, then a title.
QBParseResult QBAnswer::parse(QBScriptPoint& sp) {
  initPoint(sp);
  itVariable(sp, it_);
  // exec dereferences it_ without a check, so a statement that has no variable for the reply must
  // not get past parsing.
  if (it_ == nullptr) {
    QBparseerrors.addParse(QB_PE_ASK_PROMPT, sp);
    return QBParseResult::kFailed;
  }
  parse_kind(sp, kind_);
  if (kind_ == QB_DIALOG_COLOR) {
    // The starting colour is kept in prompt_, so exec evaluates it just as it does the prompt of
    // the other kinds.
    if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk &&
        sp.parseExpression(false, true, prompt_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_ANSWER_COLOR, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  if (kind_ == QB_DIALOG_EFFECT || kind_ == QB_DIALOG_PRINTER || kind_ == QB_DIALOG_RECORD) return QBParseResult::kOk;
  if (sp.parseExpression(false, true, prompt_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_ASK_PROMPT, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) == QBScanResult::kOk ||
      sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
    // After "with" may come a filter or buttons. The look ahead is undone on a match because
    // parse_filter reads the filter word itself.
    QBScriptPoint saved(sp);
    if (next_is_filter(sp)) {
      sp.restore(saved);
    } else {
      // Buttons, each one item, parted by any operator word ("or").
      for (;;) {
        std::unique_ptr<QBExpression> button;
        if (sp.parseExpression(true, false, button) == QBScanResult::kError) {
          QBparseerrors.addParse(QB_PE_ANSWER_COLOR, sp);
          return QBParseResult::kFailed;
        }
        if (buttonCount_ == kMaxButtons) {
          QBparseerrors.addParse(QB_PE_ANSWER_COLOR, sp);
          return QBParseResult::kFailed;
        }
        // The array grows by one place per button. Until release() hands the expression over, the
        // unique_ptr owns it, so the failure returns free it.
        auto** grown = engine_alloc_array<QBExpression*>(uint64_t{buttonCount_} + 1);
        if (grown == nullptr) return QBParseResult::kFailed;
        if (buttonCount_ != 0) memcpy(grown, buttons_, sizeof(QBExpression*) * buttonCount_);
        engine_delete(buttons_);
        buttons_ = grown;
        buttons_[buttonCount_++] = button.release();
        if (sp.skip(QB_TABLE_MAIN, QB_KT_BINARY) != QBScanResult::kOk) break;
      }
    }
    if (parse_filter(sp, filter_, QB_PE_ANSWER_COLOR) == QBParseResult::kFailed) return QBParseResult::kFailed;
  }
  return parse_title(sp, title_, QB_PE_ANSWER_TITLE);
}

// The order of the steps matters: the prompt comes first, then the default path, which may move
// the dialogs' folder, then the switch to that folder. After that, each kind with a dialog of its
// own returns early, and what is left builds a request for a dialog stack.
QBExecStatus QBAnswer::exec(QBExecPoint& ep) {
  QBOwnedText prompt;
  uint32_t prompt_length = 0;
  if (!eval_or_fail(prompt_.get(), ep, prompt, prompt_length, QB_EE_ASK_PROMPT, line_, column_)) return QBExecStatus::kError;
  // Cleared only after the prompt has been evaluated, so the prompt can still use the result of an
  // earlier statement, while the expressions evaluated below find it empty.
  editing_set_result(nullptr);
  const bool file = kind_ == QB_DIALOG_FILE || kind_ == QB_DIALOG_FOLDER;
  QBOwnedText path;
  uint32_t path_length = 0;
  const char* name = nullptr;
  uint32_t name_length = 0;
  // For files and folders a single item after "with" is no button but the default path. Several
  // items are not evaluated for these kinds.
  if (file && buttonCount_ == 1) {
    if (!eval_or_fail(buttons_[0], ep, path, path_length, QB_EE_ANSWER_FILE_FILTER, line_, column_)) return QBExecStatus::kError;
    name_length = path_length;
    name = take_folder(path.get(), name_length);
  }
  // Has to come after take_folder, so that the folder of a default path is already in force for
  // this dialog.
  FolderKept folder(file);
  if (kind_ == QB_DIALOG_EFFECT || kind_ == QB_DIALOG_RECORD) {
    // Their dialogs belong to QuickTime, which this program has not.
    editing_set_result(kind_ == QB_DIALOG_EFFECT ? "can't get effect list" : "could not initialize quicktime");
    store_it(*it_, ep, nullptr, 0);
    return QBExecStatus::kNormal;
  }
  if (kind_ == QB_DIALOG_PRINTER) {
    // The printer's own dialog; a program without a printer has none.
    const char* failure =
        QBprinter != nullptr ? QBprinter->printerDialog(printing_owner_window()) : "no default printer";
    // The print settings are told of the printer only when its dialog succeeded.
    if (failure == nullptr) printing_printer_changed();
    editing_set_result(failure);
    store_it(*it_, ep, nullptr, 0);
    return QBExecStatus::kNormal;
  }
  // Without a system colour dialog this kind goes on to the request below and is served by the
  // "Color Chooser" stack.
  if (kind_ == QB_DIALOG_COLOR && system_dialogs(QBsystemcs)) return answerColor(ep, prompt.get(), prompt_length);
  if (kind_ == QB_DIALOG_FOLDER && system_dialogs(QBsystemfs)) {
    QBByteBuilder chosen;
    const char* failure = QBscreen->folderDialog(printing_owner_window(), prompt.get(), chosen);
    answer_system(*it_, ep, failure, chosen);
    if (failure == nullptr) remember_folder(chosen.text(), chosen.length());
    return QBExecStatus::kNormal;
  }
  QBOwnedText title;
  uint32_t title_length = 0;
  // The title and filter are evaluated only here, so an error in either does not show for the
  // kinds that have returned above.
  if (!eval_or_fail(title_.get(), ep, title, title_length, QB_EE_ANSWER_FILE_TITLE, line_, column_)) return QBExecStatus::kError;
  QBOwnedText filter;
  uint32_t filter_length = 0;
  if (!eval_or_fail(filter_.get(), ep, filter, filter_length, QB_EE_ANSWER_FILE_FILTER, line_, column_)) return QBExecStatus::kError;
  if (kind_ == QB_DIALOG_FILE && system_dialogs(QBsystemfs)) {
    run_file_dialog(*it_, ep, false, prompt.get(), name, filter.get(), filter_length);
    return QBExecStatus::kNormal;
  }
  // The buttons, one line each.
  QBOwnedText buttons;
  uint32_t buttons_length = 0;
  for (uint16_t i = 0; !file && i < buttonCount_; ++i) {
    QBOwnedText one;
    uint32_t length = 0;
    if (!eval_or_fail(buttons_[i], ep, one, length, QB_EE_ANSWER_FILE_FILTER, line_, column_)) return QBExecStatus::kError;
    // The line feed is counted from the second button on: "OK" then "Cancel" needs 2 + 1 + 6 = 9
    // bytes for "OK\nCancel".
    const uint64_t grown = uint64_t{buttons_length} + (i != 0 ? 1 : 0) + length;
    if (grown >= UINT32_MAX) return QBExecStatus::kError;
    QBOwnedText joined(engine_alloc_array<char>(grown + 1));
    if (joined == nullptr) return QBExecStatus::kError;
    if (buttons_length != 0) memcpy(joined.get(), buttons.get(), buttons_length);
    if (i != 0) joined.get()[buttons_length++] = '\n';
    if (length != 0) memcpy(joined.get() + buttons_length, one.get(), length);
    buttons_length += length;
    joined.get()[buttons_length] = '\0';
    // The move frees the shorter list, which has been copied into the new block by now.
    buttons = std::move(joined);
  }
  // The kind, title and prompt; then the filter and default name, or the buttons.
  char head[32];
  // kind_ is below QB_DIALOG_COUNT because parse_kind checks the code. The longest name,
  // "information", makes 18 characters, well within the 32 bytes.
  const int head_length = snprintf(head, sizeof head, "answer %s", kKindNames[kind_]);
  Piece p[5];
  uint32_t n = 0;
  p[n++] = {head, static_cast<uint32_t>(head_length), kNone};
  p[n++] = {title.get(), title_length, '\0'};
  p[n++] = {prompt.get(), prompt_length, '\0'};
  if (file) {
    p[n++] = {filter.get(), filter_length, '\0'};
    // A missing name still adds its separator, so a file request always has five parts and their
    // places stay fixed.
    p[n++] = {name, name != nullptr ? name_length : 0, '\0'};
  } else {
    p[n++] = {buttons.get(), buttons_length, '\0'};
  }
  if (!store_request(p, n)) return QBExecStatus::kError;
  const char* stack = kind_ == QB_DIALOG_COLOR ? "Color Chooser" : file ? "File Selector" : "Answer Dialog";
  // A dialog stack that cannot be found is reported to the script in the same way as a cancel.
  if (!run_dialog(ep, stack)) {
    editing_set_result("Cancel");
    store_it(*it_, ep, nullptr, 0);
    return QBExecStatus::kNormal;
  }
  // An empty reply is a cancel here. QBAsk::exec differs: there an empty text is a valid answer,
  // and a single NUL byte marks the cancel.
  if (QBdialogdatalength == 0) editing_set_result("Cancel");
  if (file) remember_folder(QBdialogdata, QBdialogdatalength);
  store_it(*it_, ep, QBdialogdata, QBdialogdatalength);
  return QBExecStatus::kNormal;
}

// --------------------------------------------------------------------------- ask

QBParseResult QBAsk::parse(QBScriptPoint& sp) {
  initPoint(sp);
  itVariable(sp, it_);
  if (it_ == nullptr) {
    QBparseerrors.addParse(QB_PE_ASK_QUESTION, sp);
    return QBParseResult::kFailed;
  }
  parse_kind(sp, kind_);
  // After "password" a second kind word may follow, and "clear" there switches the kind to
  // QB_DIALOG_CLEAR, which the request names "clear" instead of "password".
  if (kind_ == QB_DIALOG_PASSWORD) {
    uint16_t clear = QB_DIALOG_PLAIN;
    parse_kind(sp, clear);
    if (clear == QB_DIALOG_CLEAR) kind_ = QB_DIALOG_CLEAR;
  }
  if (sp.parseExpression(false, true, prompt_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_ASK_QUESTION, sp);
    return QBParseResult::kFailed;
  }
  if (sp.skip(QB_TABLE_REPEAT, QB_KT_PLAIN, kWith) == QBScanResult::kOk) {
    QBScriptPoint saved(sp);
    // "with" can introduce the default text or go straight to a filter. As in QBAnswer::parse, a
    // filter word is put back for parse_filter to read.
    if (next_is_filter(sp)) {
      sp.restore(saved);
    } else if (sp.parseExpression(false, true, default_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_ASK_DEFAULT, sp);
      return QBParseResult::kFailed;
    }
    if (parse_filter(sp, filter_, QB_PE_ASK_DEFAULT) == QBParseResult::kFailed) return QBParseResult::kFailed;
  }
  return parse_title(sp, title_, QB_PE_ASK_TITLE);
}

// Works like QBAnswer::exec, with a default text in place of buttons and a single kind that can
// use a system dialog. Title and filter are evaluated for every kind, but the filter goes into the
// request only for a file.
QBExecStatus QBAsk::exec(QBExecPoint& ep) {
  QBOwnedText prompt;
  uint32_t prompt_length = 0;
  if (!eval_or_fail(prompt_.get(), ep, prompt, prompt_length, QB_EE_ASK_PROMPT, line_, column_)) return QBExecStatus::kError;
  editing_set_result(nullptr);
  QBOwnedText answer;
  uint32_t answer_length = 0;
  // eval_text is called directly because a default that fails and one that is too long share the
  // same error.
  if (!eval_text(default_.get(), ep, answer, answer_length) || answer_length > kMaxDefault) {
    QBexecerrors.addExec(QB_EE_ASK_TEXT, line_, column_);
    return QBExecStatus::kError;
  }
  const bool file = kind_ == QB_DIALOG_FILE;
  const char* shown = answer.get();
  // From here on `shown` points into `answer` and answer_length counts the name alone, so `answer`
  // has to live until the request has copied it.
  if (file && shown != nullptr) shown = take_folder(shown, answer_length);
  FolderKept folder(file);
  QBOwnedText title;
  uint32_t title_length = 0;
  if (!eval_or_fail(title_.get(), ep, title, title_length, QB_EE_ASK_TITLE, line_, column_)) return QBExecStatus::kError;
  QBOwnedText filter;
  uint32_t filter_length = 0;
  if (!eval_or_fail(filter_.get(), ep, filter, filter_length, QB_EE_ANSWER_FILE_FILTER, line_, column_)) return QBExecStatus::kError;
  if (file && system_dialogs(QBsystemfs)) {
    // The default name is cut at its end: the dialog takes a NUL-ended one.
    QBOwnedText shown_name(shown != nullptr ? util_clone_text(QBString(shown, answer_length)) : nullptr);
    // The `true` asks for the dialog that saves, where answer asks for the one that opens.
    run_file_dialog(*it_, ep, true, prompt.get(), shown_name.get(), filter.get(), filter_length);
    return QBExecStatus::kNormal;
  }
  char head[32];
  const int head_length = snprintf(head, sizeof head, "ask %s", kKindNames[kind_]);
  Piece pieces[5];
  uint32_t n = 0;
  pieces[n++] = {head, static_cast<uint32_t>(head_length), kNone};
  pieces[n++] = {title.get(), title_length, '\0'};
  pieces[n++] = {prompt.get(), prompt_length, '\0'};
  if (file) pieces[n++] = {filter.get(), filter_length, '\0'};
  pieces[n++] = {shown, shown != nullptr ? answer_length : 0, '\0'};
  if (!store_request(pieces, n)) return QBExecStatus::kError;
  // The reply is examined only if the dialog ran; otherwise QBdialogdata still holds the request
  // that was just stored.
  if (!run_dialog(ep, file ? "File Selector" : "Ask Dialog") ||
      (QBdialogdatalength == 1 && QBdialogdata[0] == '\0')) {
    editing_set_result("Cancel");
    store_it(*it_, ep, nullptr, 0);
    return QBExecStatus::kNormal;
  }
  if (file) remember_folder(QBdialogdata, QBdialogdatalength);
  store_it(*it_, ep, QBdialogdata, QBdialogdatalength);
  return QBExecStatus::kNormal;
}

// The system's colour dialog, from the colour the statement gave, else the pen colour;
// the chosen one as "red,green,blue".
QBExecStatus QBAnswer::answerColor(QBExecPoint& ep, const char* initial, uint32_t length) {
  QBColor color = QBpenink.color;
  if (length != 0) {
    char* name = nullptr;
    QBColor parsed{};
    // A text that is no colour is not an error: the dialog then starts from the pen colour. The
    // name that parseColor may hand back is not needed and is freed in both cases.
    if (QBscreen->parseColor(QBString(initial, length), parsed, name)) color = parsed;
    engine_delete(name);
  }
  const char* failure = QBscreen->colorDialog(printing_owner_window(), color);
  editing_set_result(failure);
  if (failure != nullptr) {
    store_it(*it_, ep, nullptr, 0);
    return QBExecStatus::kNormal;
  }
  // The longest reply, "255,255,255", takes 11 of these bytes.
  char reply[12];
  // Each component is cut to its high byte, so 65535 becomes 255 and 32768 becomes 128.
  const uint32_t reply_length = w32_color_reply(static_cast<uint8_t>(color.red >> 8),
                                                static_cast<uint8_t>(color.green >> 8),
                                                static_cast<uint8_t>(color.blue >> 8), reply);
  store_it(*it_, ep, reply, reply_length);
  return QBExecStatus::kNormal;
}
