/*
 * Reads the words of the sort command in a loop and then chooses between three ways of sorting.
 * Cards are sorted by their stack, a whole field by the field itself, and other containers by
 * taking their text out, sorting it and writing it back. The choice depends on what the container
 * resolves to at run time, so the same parsed statement can take a different way on each run.
 * Without a container the target is the default stack.
 */
#include "commands/data/sort.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/script/textsort.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/fieldsort.h"
#include "objects/stack/stack.h"

namespace {

// Codes of the sort keyword table.
enum : uint16_t {
  kOf = 1,
  kBy = 2,
  kLines = 3,
  kItems = 4,
  kMarked = 5,
  kCards = 6,
};


}  // namespace

QBParseResult QBSort::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // Remembers "marked" so that a later "cards" does not widen the choice again: "marked cards"
  // stays at 44, and "cards marked" goes from 43 to 44.
  bool marked = false;
  for (;;) {
    QBTokenClass cls;
    const QBScanResult scanned = sp.next(cls);
    if (scanned == QBScanResult::kError) return QBParseResult::kFailed;
    if (scanned != QBScanResult::kOk) break;
    const QBKeyword* row = nullptr;
    if (sp.lookup(QB_TABLE_SORT, row) == QBScanResult::kOk) {
      switch (row->code) {
        case kOf:
          container_.reset(new QBChunk(true));
          if (container_ == nullptr || container_->parse(sp, false) == QBParseResult::kFailed) {
            QBparseerrors.addParse(QB_PE_SORT_CONTAINER, sp);
            return QBParseResult::kFailed;
          }
          continue;
        case kBy:
          if (sp.parseExpression(false, true, key_) == QBScanResult::kError) {
            QBparseerrors.addParse(QB_PE_SORT_KEY, sp);
            return QBParseResult::kFailed;
          }
          // The key ends the command, so options have to stand before "by".
          return QBParseResult::kOk;
        case kLines: chunk_ = QB_SORT_LINES; continue;
        case kItems: chunk_ = QB_SORT_ITEMS; continue;
        case kMarked:
          marked = true;
          chunk_ = QB_SORT_MARKED_CARDS;
          continue;
        case kCards:
          if (!marked) chunk_ = QB_SORT_CARDS;
          continue;
        case QB_SORT_ASCENDING:
        case QB_SORT_DESCENDING: direction_ = row->code; continue;
        // Every other code of the table is taken as a sort kind. A new word with another meaning
        // needs its own case, or it would land in kind_.
        default: kind_ = row->code; continue;
      }
    }
    // Any other word: the container, or after it the end of the sort.
    sp.backup();
    if (container_ != nullptr) return QBParseResult::kOk;
    container_.reset(new QBChunk(true));
    if (container_ == nullptr || container_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_SORT_CONTAINER, sp);
      return QBParseResult::kFailed;
    }
  }
  // A direction or kind alone names nothing to sort: after "sort descending" container_ and key_
  // are null and chunk_ is still 56.
  if (container_ == nullptr && chunk_ == QB_SORT_WHOLE_TEXT && key_ == nullptr) {
    QBparseerrors.addParse(QB_PE_SORT_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBExecStatus QBSort::fail(QBExecError code) {
  QBexecerrors.addExec(code, line_, column_);
  return QBExecStatus::kError;
}

QBExecStatus QBSort::sortContainerText(QBExecPoint& ep) {
  // A text has no cards, so this is refused before the container is evaluated.
  if (chunk_ == QB_SORT_CARDS || chunk_ == QB_SORT_MARKED_CARDS) return fail(QB_EE_SORT_TARGET);
  if (container_->eval(ep) == QBEvalStatus::kError) return fail(QB_EE_SORT_CONTAINER);
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return fail(QB_EE_OUT_OF_MEMORY);
  // A value that is neither a string nor a number is sorted as an empty text.
  const QBString text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.getString() : QBString();
  // Everything the sort works in is its own: a key expression may sort too.
  QBExecPoint sorted;
  sorted.settingsFrom(ep);
  if (!util_sort_text(ep, text, chunk_ == QB_SORT_ITEMS, direction_, kind_, key_.get(), sorted)) {
    return fail(QB_EE_OUT_OF_MEMORY);
  }
  return container_->setText(sorted, QB_PREP_INTO) == QBEvalStatus::kOk ? QBExecStatus::kNormal
                                                                          : fail(QB_EE_SORT_CONTAINER);
}

QBExecStatus QBSort::exec(QBExecPoint& ep) {
  if (container_ == nullptr && chunk_ == QB_SORT_WHOLE_TEXT && key_ == nullptr) return fail(QB_EE_SORT_NOTHING);
  QBObject* target = QBdefaultstack;
  uint32_t part = 0;
  if (container_ != nullptr) {
    // A variable is sorted as its text, whatever it holds; so is a piece of an
    // object's text.
    if (container_->isDestinationVariable() || !container_->actsOnWholeObject()) return sortContainerText(ep);
    QBObject* object = nullptr;
    {
      // Failing to resolve is not an error yet: the container is then tried as text, and that path
      // reports its own error.
      QBErrorSuppressor quiet;
      if (!container_->resolveObject(ep, object, part, false)) object = nullptr;
    }
    if (object == nullptr || object->getType() == QB_TYPE_BUTTON) return sortContainerText(ep);
    target = object;
  }
  auto* stack = dynamic_cast<QBStack*>(target);
  // A key with nothing else named sorts the cards of a stack, and the lines of
  // anything else.
  const uint16_t chunk = chunk_ == QB_SORT_WHOLE_TEXT && key_ != nullptr && stack != nullptr
                             ? static_cast<uint16_t>(QB_SORT_CARDS)
                             : chunk_;
  if (chunk == QB_SORT_CARDS || chunk == QB_SORT_MARKED_CARDS) {
    if (stack == nullptr || !stack->sortCards(ep, direction_, kind_, key_.get(), chunk == QB_SORT_MARKED_CARDS)) {
      return fail(QB_EE_SORT_TARGET);
    }
    return QBExecStatus::kNormal;
  }
  // The type is checked as well as the cast, so another object with the sorter interface is not
  // accepted.
  auto* field = target != nullptr && target->getType() == QB_TYPE_FIELD ? dynamic_cast<QBFieldSorter*>(target) : nullptr;
  // Here chunk equals chunk_, since the two differ only when cards are sorted. part is the one
  // found while resolving the container.
  if (field == nullptr || !field->sortText(ep, part, chunk_, direction_, kind_, key_.get())) return fail(QB_EE_SORT_TARGET);
  return QBExecStatus::kNormal;
}
