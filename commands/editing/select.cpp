/*
 * Turns a "select" statement into a selection of objects or of field text. The parse step records
 * whether text was asked for and on which side of it, and collects the targets; exec walks them in
 * order and sends each down one of three paths: a piece of text, a field's text as a whole, or an
 * object added to QBselected. Targets take effect one by one, so those ahead of a failing one are
 * not taken back.
 */
#include "commands/editing/select.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "objects/base/object.h"
#include "objects/control/fieldtext.h"
#include "objects/stack/selection.h"

namespace {

constexpr uint16_t kText = 7;  // of the sort table
// These three are codes of the main table, while kText belongs to the sort table, so the shared 7
// is no clash.
constexpr uint16_t kAfter = 1;
constexpr uint16_t kBefore = 4;
constexpr uint16_t kInto = 7;

}  // namespace

QBParseResult QBSelect::parse(QBScriptPoint& sp) {
  initPoint(sp);
  sp.skip(QB_TABLE_MAIN, QB_KT_THE);
  if (sp.skip(QB_TABLE_SORT, QB_KT_PLAIN, kText) == QBScanResult::kOk) {
    text_ = true;
  } else {
    QBTokenClass cls;
    if (sp.next(cls) != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_SELECT_NOTHING, sp);
      return QBParseResult::kFailed;
    }
    const QBString word = sp.getToken();
    // Leaves targets_ empty, which exec takes as the order to clear the selection.
    if (word.length == 5 && util_compare_nocase(word.sptr, "empty", 5) == 0) return QBParseResult::kOk;
    const QBKeyword* row = nullptr;
    if (sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk && row->type == QB_KT_PREPOSITION &&
        (row->code == kAfter || row->code == kBefore || row->code == kInto)) {
      // "into" is stored as 0, so "select into text of field 1" selects the same as "select text
      // of field 1".
      preposition_ = row->code == kInto ? 0 : static_cast<uint16_t>(row->code);
      if (sp.skip(QB_TABLE_SORT, QB_KT_PLAIN, kText) == QBScanResult::kOk) text_ = true;
    } else {
      // The word was no preposition and so begins the first target, which has to read it again.
      sp.backup();
    }
  }
  sp.skip(QB_TABLE_MAIN, QB_KT_OF);
  if (!targets_.parse(sp, false, false) || targets_.empty()) {
    QBparseerrors.addParse(QB_PE_SELECT_TARGET, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBSelect::exec(QBExecPoint& ep) {
  if (targets_.empty()) {
    QBselected.clear(true);
    return QBExecStatus::kNormal;
  }
  bool first = true;
  for (QBEditTarget* target = targets_.first(); target != nullptr; target = target->next.get()) {
    if (target->chunk->hasTextTerms()) {
      // A piece of a field's text, or the insertion point before or after it.
      QBObject* object = nullptr;
      uint32_t part = 0;
      QBFieldText* field = nullptr;
      if (target->chunk->resolveObject(ep, object, part, false) && object != nullptr &&
          object->getType() == QB_TYPE_FIELD) {
        field = dynamic_cast<QBFieldText*>(object);
      }
      if (field == nullptr) {
        QBexecerrors.addExec(QB_EE_SELECT_TARGET, line_, column_);
        return QBExecStatus::kError;
      }
      // The field's text has to be in ep before textExtents works out where the piece lies.
      field->getText(0, ep);
      uint32_t start = 0;
      uint32_t end = 0;
      if (target->chunk->textExtents(ep, start, end, false, false) == QBEvalStatus::kError) {
        QBexecerrors.addExec(QB_EE_SELECT_TARGET, line_, column_);
        return QBExecStatus::kError;
      }
      // A preposition shrinks the range to an insertion point: for a piece from 6 to 11, "after"
      // gives 11 to 11 and "before" gives 6 to 6.
      if (preposition_ == kAfter) start = end;
      if (preposition_ == kBefore) end = start;
      field->setSelection(start, end, true);
      continue;
    }
    QBObject* object = editing_resolve(*target->chunk, ep);
    if (object == nullptr) {
      QBexecerrors.addExec(QB_EE_SELECT_TARGET, line_, column_);
      return QBExecStatus::kError;
    }
    if (text_ || preposition_ != 0) {
      // A field's text: all of it, or the insertion point before or after it.
      auto* field = object->getType() == QB_TYPE_FIELD ? dynamic_cast<QBFieldText*>(object) : nullptr;
      if (field == nullptr) {
        QBexecerrors.addExec(QB_EE_SELECT_TARGET, line_, column_);
        return QBExecStatus::kError;
      }
      ep.clear();
      if (object->getProperty(0, QB_P_TEXT, ep, QBString(), false) == QBEvalStatus::kError) {
        QBexecerrors.addExec(QB_EE_SELECT_TARGET, line_, column_);
        return QBExecStatus::kError;
      }
      const uint32_t length = ep.kind == QB_VALUE_NUMBER ? 0 : ep.length;
      // For a text of length 12 this gives 0 to 12 without a preposition, 12 to 12 for "after" and
      // 0 to 0 for "before".
      const uint32_t start = preposition_ == kAfter ? length : 0;
      const uint32_t end = preposition_ == kBefore ? 0 : length;
      field->setSelection(start, end, true);
      continue;
    }
    // The old selection goes only once an object has been resolved, so a bad first target leaves
    // it alone. Later objects join the first instead of replacing it.
    if (first) QBselected.clear(true);
    first = false;
    if (!QBselected.add(object)) {
      QBexecerrors.addExec(QB_EE_SELECT_TARGET, line_, column_);
      return QBExecStatus::kError;
    }
  }
  return QBExecStatus::kNormal;
}
