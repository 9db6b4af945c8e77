/*
 * Renames a file or folder for a script. The parser stores both names as expressions, and exec
 * evaluates them on every run, old name first, before handing the texts to os_rename. A rename
 * that fails is still a normal execution status with a message in the result; only disabled file
 * access or a name that gives no text returns an error.
 */
#include "commands/files/rename.h"

#include <cstring>
#include <memory>

#include "commands/files/fileargs.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/files.h"
#include "platform/globals.h"

namespace {

constexpr uint16_t kFileWord = 2;    // "file" of the there table
constexpr uint16_t kFolderWord = 1;  // "folder", "directory" of the there table
constexpr uint16_t kTo = 4;          // "to" of the exit table

}  // namespace

QBParseResult QBRename::parse(QBScriptPoint& sp) {
  initPoint(sp);
  sp.skip(QB_TABLE_THERE, QB_KT_PLAIN, kFileWord);
  sp.skip(QB_TABLE_THERE, QB_KT_PLAIN, kFolderWord);
  if (sp.parseExpression(false, true, from_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_RENAME_NAME, sp);
    return QBParseResult::kFailed;
  }
  // The word is optional, so two expressions in a row parse as old and new name.
  sp.skip(QB_TABLE_EXIT, QB_KT_PLAIN, kTo);
  if (sp.parseExpression(false, true, to_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_RENAME_NAME, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBRename::exec(QBExecPoint& ep) {
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_NO_FILE_ACCESS, line_, column_);
    return QBExecStatus::kError;
  }
  QBOwnedText from = eval_c_text(*from_, ep, QB_EE_RENAME_OLD_NAME, line_, column_);
  if (from == nullptr) return QBExecStatus::kError;
  QBOwnedText to = eval_c_text(*to_, ep, QB_EE_RENAME_NEW_NAME, line_, column_);
  if (to == nullptr) return QBExecStatus::kError;
  const bool renamed = os_rename(from.get(), to.get());
  // Success clears the result so that an earlier command's message does not look like this one's.
  if (QBresult != nullptr) {
    if (renamed) {
      QBresult->clear(false);
    } else {
      QBresult->setString("can't rename file"_qb);
    }
  }
  return QBExecStatus::kNormal;
}
