/*
 * Removes variables, files, folders, URLs, objects and pieces of text. Parsing looks at the first
 * word to pick the form: a declaration word means a variable, a file, folder or URL word means a
 * path, and anything else is read as a list of targets. Execution switches on that form, and the
 * three path forms share one method. An empty target list stands for the current selection.
 */
#include "commands/editing/delete.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/engine/openfiles.h"
#include "core/script/handler.h"
#include "core/script/handlerlist.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/script/url.h"
#include "core/values/execpoint.h"
#include "commands/editing/targets.h"
#include "objects/control/paint_services.h"
#include "objects/stack/selection.h"
#include "platform/files.h"
#include "platform/globals.h"

namespace {

// Words of the "there" table.
constexpr uint16_t kFolder = 1;
constexpr uint16_t kFile = 2;
constexpr uint16_t kUrl = 4;

constexpr char kCantDelete[] = "can't delete that file";

// The length is tested first, so that a text shorter than the prefix is not read past its end.
bool starts_nocase(const QBString& text, const char* prefix, uint32_t n) {
  return text.length >= n && util_compare_nocase(text.sptr, prefix, n) == 0;
}

// A variable of the handler being parsed, or of its script, without declaring one.
bool find_declared(QBScriptPoint& sp, const QBString& name, QBVarLocation& found) {
  found = QBVarLocation();
  // Inside a handler the answer of its own lookup is final; the script's handler list is asked
  // only when no handler is being parsed.
  if (QBHandler* handler = sp.getHandler()) return handler->lookupVar(name, found) == QBLookupResult::kFound;
  QBHandlerlist* handlers = sp.getHandlerlist();
  return handlers != nullptr && handlers->lookupVar(name, found) == QBLookupResult::kFound;
}

}  // namespace

QBParseResult QBDelete::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  // form_ keeps its default and targets_ stays empty, which exec() reads as the selection.
  if (read != QBScanResult::kOk) return QBParseResult::kOk;  // the selection
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_HANDLER, row) == QBScanResult::kOk && row->type == QB_KT_DECLARATION) {
    QBVarLocation found;
    if (sp.next(cls) != QBScanResult::kOk || !find_declared(sp, sp.getToken(), found)) {
      QBparseerrors.addParse(QB_PE_DELETE_VARIABLE, sp);
      return QBParseResult::kFailed;
    }
    variable_.reset(new QBVarRef(found));
    // Picks up an index after the name, so that "delete local x[2]" removes one element and not
    // the whole variable.
    if (variable_ == nullptr || variable_->parseIndex(sp) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_DELETE_VARIABLE, sp);
      return QBParseResult::kFailed;
    }
    form_ = Form::kVariable;
    return QBParseResult::kOk;
  }
  if (sp.lookup(QB_TABLE_THERE, row) == QBScanResult::kOk &&
      (row->code == kFile || row->code == kFolder || row->code == kUrl)) {
    form_ = row->code == kFile ? Form::kFile : row->code == kFolder ? Form::kFolder : Form::kUrl;
    if (sp.parseExpression(false, true, name_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_DELETE_NAME, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  // The word just read was only looked at to choose the form; it is the start of the first target
  // and has to be read again.
  sp.backup();
  return targets_.parse(sp, true, true) ? QBParseResult::kOk : QBParseResult::kFailed;
}

QBExecStatus QBDelete::exec(QBExecPoint& ep) {
  switch (form_) {
    case Form::kVariable:
      return variable_->remove(ep) != 0 ? QBExecStatus::kNormal : QBExecStatus::kError;
    case Form::kFile:
    case Form::kFolder:
    case Form::kUrl:
      return deletePath(ep);
    case Form::kTargets:
      break;
  }
  if (targets_.empty()) {
    // A selection made with the paint tools goes before selected objects; only one of the two is
    // deleted.
    if (editing_paint_selection()) {
      QBpaintservices->deleteSelection();
      return QBExecStatus::kNormal;
    }
    QBselected.deleteObjects();
    return QBExecStatus::kNormal;
  }
  // Targets are deleted one by one in the order written. When one fails the rest are left alone,
  // and those before it stay deleted.
  for (QBEditTarget* target = targets_.first(); target != nullptr; target = target->next.get()) {
    if (target->chunk->deleteChunk(ep) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_DELETE_TARGET, line_, column_);
      return QBExecStatus::kError;
    }
  }
  return QBExecStatus::kNormal;
}

QBExecStatus QBDelete::deletePath(QBExecPoint& ep) {
  // A URL passes this first test because it may not be a local file; the test is repeated below
  // once the prefix shows that it is.
  if (QBnofiles && form_ != Form::kUrl) {
    QBexecerrors.addExec(QB_EE_DELETE_NO_FILES, line_, column_);
    return QBExecStatus::kError;
  }
  // A numeric name such as 12 has to become text, since the code below reads a string.
  if (name_->eval(ep) == QBEvalStatus::kError || (ep.kind == QB_VALUE_NUMBER && !ep.numberToString())) {
    QBexecerrors.addExec(QB_EE_DELETE_NAME, line_, column_);
    return QBExecStatus::kError;
  }
  uint32_t skip = 0;
  if (form_ == Form::kUrl) {
    const QBString url = ep.getString();
    // "file:a.txt" has 10 characters, so skip becomes 5 and "a.txt" is left. A bare "file:" is not
    // longer than its prefix and goes on to util_delete_url() instead.
    if (url.length > 5 && starts_nocase(url, "file:", 5)) {
      skip = 5;
    } else if (url.length > 8 && starts_nocase(url, "binfile:", 8)) {
      skip = 8;
    } else {
      // resfile: and the URLs that the scripts serve.
      util_delete_url(ep);
      return QBExecStatus::kNormal;
    }
    // A local file is the file system's, whatever the URL's form.
    if (QBnofiles) {
      QBexecerrors.addExec(QB_EE_DELETE_NO_FILES, line_, column_);
      return QBExecStatus::kError;
    }
  }
  const QBString text = ep.getString();
  // The path without its prefix gets a value of its own, because editing_path() works on a whole
  // value. With skip 0 this is simply a copy.
  QBExecPoint path_value;
  if (!path_value.copyString(text.sptr + skip, text.length - skip)) {
    QBexecerrors.addExec(QB_EE_DELETE_NAME, line_, column_);
    return QBExecStatus::kError;
  }
  QBOwnedText path(editing_path(path_value));
  bool deleted = false;
  if (path != nullptr) {
    // The second argument of os_exists() tells folder (false) from file (true), so a name of the
    // wrong kind is not deleted. A local URL takes the file branch.
    if (form_ == Form::kFolder) {
      deleted = os_exists(path.get(), false) && os_delete_folder(path.get());
    } else if (os_exists(path.get(), true)) {
      // An open file of that name is closed first, so that no handle outlives it.
      io_close_open_file(path.get());
      deleted = os_delete_file(path.get());
    }
  }
  // A null path, a missing file and a refusal all end here with the same message in the result,
  // not as an execution error.
  editing_set_result(deleted ? nullptr : kCantDelete);
  return QBExecStatus::kNormal;
}
