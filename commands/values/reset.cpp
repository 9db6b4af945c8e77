/*
 * Turns one word of the reset table into a code when parsing, and acts on that code when run.
 * Cursors, painting and printing are reset by direct calls and return at once; the template words
 * are first mapped to an object type, which one shared call at the end renews.
 */
#include "commands/values/reset.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/printpage.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "expressions/properties/globalproperties.h"
#include "objects/base/object.h"
#include "objects/stack/templates.h"

namespace {

// These must equal the codes in the rows of the reset table, since parse stores row->code and exec
// switches on it. None is 0, the value which_ has before a parse.
enum : uint16_t {
  kCursors = 1,
  kPaint = 2,
  kPrinting = 3,
  kTemplateAudioClip = 4,
  kTemplateButton = 5,
  kTemplateCard = 6,
  kTemplateEps = 7,
  kTemplateField = 8,
  kTemplateGraphic = 9,
  kTemplateGroup = 10,
  kTemplateImage = 11,
  kTemplatePlayer = 12,
  kTemplateScrollbar = 13,
  kTemplateStack = 14,
  kTemplateVideoClip = 15,
};


}  // namespace

QBParseResult QBReset::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // The result is not looked at because the word may be missing; the next token is read either
  // way.
  sp.skip(QB_TABLE_MAIN, QB_KT_THE);
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  if (read != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_NO_TARGET_WORD, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (cls != QB_TOKEN_IDENTIFIER || sp.lookup(QB_TABLE_RESET, row) != QBScanResult::kOk || row == nullptr) {
    QBparseerrors.addParse(QB_PE_RESET_BAD_WORD, sp);
    return QBParseResult::kFailed;
  }
  which_ = row->code;
  return QBParseResult::kOk;
}

QBExecStatus QBReset::exec(QBExecPoint& ep) {
  (void)ep;
  // 0 means no template: a code without a case below keeps it, and the statement then fails
  // without calling templates_renew.
  uint16_t type = 0;
  switch (which_) {
    case kCursors:
      // Without a display there are no cursors to reset, and the statement still succeeds.
      if (QBscreen != nullptr) QBscreen->resetCursors();
      return QBExecStatus::kNormal;
    case kPaint:
      global_paint_reset();
      return QBExecStatus::kNormal;
    case kPrinting:
      // Without a printer to ask, the paper is letter again too.
      QBprintpage.resetSettings();
      QBprintpage.resetPaper();
      return QBExecStatus::kNormal;
    case kTemplateCard: type = QB_TYPE_CARD; break;
    case kTemplateGroup: type = QB_TYPE_GROUP; break;
    case kTemplateStack: type = QB_TYPE_STACK; break;
    case kTemplateButton: type = QB_TYPE_BUTTON; break;
    case kTemplateEps: type = QB_TYPE_EPS; break;
    case kTemplateField: type = QB_TYPE_FIELD; break;
    case kTemplateGraphic: type = QB_TYPE_GRAPHIC; break;
    case kTemplateImage: type = QB_TYPE_IMAGE; break;
    case kTemplatePlayer: type = QB_TYPE_PLAYER; break;
    case kTemplateScrollbar: type = QB_TYPE_SCROLLBAR; break;
    case kTemplateAudioClip: type = QB_TYPE_AUDIOCLIP; break;
    case kTemplateVideoClip: type = QB_TYPE_VIDEOCLIP; break;
    default: break;
  }
  // Memory that ran out keeps the old template, with the same error.
  if (type == 0 || !templates_renew(type)) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_START, line_, column_);
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}
