/*
 * Lists files or folders into the exec point for the plain function and for callers that want the
 * detailed form. The access check comes first, so no listing is attempted while files are
 * disabled; the text is built in a local buffer and then copied.
 */
#include "expressions/functions/filelists.h"

#include "core/base/bytebuilder.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/values/execpoint.h"
#include "platform/files.h"
#include "platform/globals.h"


QBEvalStatus qb_list_folder(QBExecPoint& ep, bool files, bool detailed, uint32_t line, uint32_t column,
                   QBExecError memoryCode) {
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_NO_FILE_ACCESS, line, column);
    return QBEvalStatus::kError;
  }
  QBByteBuilder text;
  if (ep.ownsArray) ep.clear();
  if (!os_list_files(files, detailed, text) || !ep.copyString(text.text(), text.length())) {
    QBexecerrors.addExec(memoryCode, line, column);
    return QBEvalStatus::kError;
  }
  ep.kind = QB_VALUE_STRING;
  return QBEvalStatus::kOk;
}

QBEvalStatus QBFileList::eval(QBExecPoint& ep) { return qb_list_folder(ep, files_, false, line_, column_, QB_EE_FUNCTION_FAILED); }
