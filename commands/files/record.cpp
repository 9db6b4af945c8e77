#include "commands/files/record.h"

#include "commands/files/fileargs.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "platform/globals.h"

namespace {

constexpr uint16_t kSoundWord = 4;  // "sound" of the record table
constexpr uint16_t kFileWord = 2;   // "file" of the there table

}  // namespace

QBParseResult QBRecord::parse(QBScriptPoint& sp) {
  initPoint(sp);
  sp.skip(QB_TABLE_RECORD, QB_KT_PLAIN, kSoundWord);
  sp.skip(QB_TABLE_THERE, QB_KT_PLAIN, kFileWord);
  if (sp.parseExpression(false, true, file_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_RECORD_FILE, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBRecord::exec(QBExecPoint& ep) {
  // A recording writes the file: refused where files may not be touched.
  if (QBnofiles) {
    QBexecerrors.addExec(QB_EE_NO_FILE_ACCESS, line_, column_);
    return QBExecStatus::kError;
  }
  QBOwnedText file = eval_c_text(*file_, ep, QB_EE_RECORD_FILE, line_, column_);
  if (file == nullptr) return QBExecStatus::kError;
  // The sound recorder is QuickTime's; without it nothing records.
  if (QBresult != nullptr) QBresult->setString("could not initialize quicktime"_qb);
  return QBExecStatus::kNormal;
}
