#include "commands/windows/print.h"

#include <cmath>

#include "commands/editing/targets.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/stack.h"

namespace {

// Words of the show table.
enum : uint16_t {
  kAllWord = 1,
  kBreakWord = 4,
  kCardWord = 5,
  kMarkedWord = 7,
};

constexpr uint16_t kInto = 7;  // the preposition
constexpr char kNoPrinter[] = "no default printer";

const QBKeyword* show_word(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QB_SCAN_OK) return nullptr;
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_SHOW, row) == QB_SCAN_OK) return row;
  sp.backup();
  return nullptr;
}

// The value as text: false when it is none.
bool value_text(QBExecPoint& ep, QBString& text) {
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.getString() : ""_qb;
  return true;
}

}  // namespace

QBParseResult QBPrint::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBScriptPoint start(sp);
  const QBKeyword* row = show_word(sp);
  if (row != nullptr && (row->code == kAllWord || row->code == kMarkedWord)) {
    mode_ = row->code == kAllWord ? kAll : kMarked;
    const QBKeyword* cards = show_word(sp);
    if (cards == nullptr || cards->code != kCardWord) {
      QBparseerrors.addParse(QB_PE_PRINT_NO_CARDS, sp);
      return QBParseResult::kFailed;
    }
    // "print all cards of stack S".
    if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) == QB_SCAN_OK) {
      object_.reset(new QBChunk(false));
      if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
        QBparseerrors.addParse(QB_PE_PRINT_NO_CARDS, sp);
        return QBParseResult::kFailed;
      }
    }
    return QBParseResult::kOk;
  }
  if (row != nullptr && row->code == kBreakWord) {
    mode_ = kBreak;
    QBScriptPoint after(sp);
    const QBKeyword* again = show_word(sp);
    if (again != nullptr && again->code != kBreakWord) sp.restore(after);
    return QBParseResult::kOk;
  }
  sp.restore(start);
  if (row != nullptr && row->code == kCardWord) {
    // "print card" alone is the current card.
    std::unique_ptr<QBChunk> card(new QBChunk(false));
    bool parsed;
    {
      QBErrorSuppressor quiet;
      parsed = card != nullptr && card->parse(sp, false) != QBParseResult::kFailed;
    }
    if (parsed) {
      object_ = std::move(card);
    } else {
      sp.restore(start);
      show_word(sp);
    }
  } else {
    // A count of cards, or an object.
    {
      QBErrorSuppressor quiet;
      if (sp.parseExpression(false, true, count_) != 0) {
        const QBKeyword* cards = show_word(sp);
        if (cards != nullptr && cards->code == kCardWord) mode_ = kCount;
      }
    }
    if (mode_ != kCount) {
      count_.reset();
      sp.restore(start);
      object_.reset(new QBChunk(false));
      if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
        QBparseerrors.addParse(QB_PE_PRINT_NO_CARDS, sp);
        return QBParseResult::kFailed;
      }
    }
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) == QB_SCAN_OK) {
    if (sp.parseExpression(false, true, from_) == 0) {
      QBparseerrors.addParse(QB_PE_PRINT_FROM, sp);
      return QBParseResult::kFailed;
    }
    if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) != QB_SCAN_OK) {
      QBparseerrors.addParse(QB_PE_PRINT_NO_TO, sp);
      return QBParseResult::kFailed;
    }
    if (sp.parseExpression(false, true, to_) == 0) {
      QBparseerrors.addParse(QB_PE_PRINT_TO, sp);
      return QBParseResult::kFailed;
    }
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kInto) == QB_SCAN_OK) {
    QBTokenClass cls;
    if (sp.next(cls) == QB_SCAN_OK) {
      const QBString word = sp.getToken();
      const bool rect = (word.length == 4 && util_compare_nocase(word.sptr, "rect", 4) == 0) ||
                        (word.length == 9 && util_compare_nocase(word.sptr, "rectangle", 9) == 0);
      if (!rect) sp.backup();
    }
    if (sp.parseExpression(false, true, into_) == 0) {
      QBparseerrors.addParse(QB_PE_PRINT_INTO, sp);
      return QBParseResult::kFailed;
    }
  }
  return QBParseResult::kOk;
}

QBExecStatus QBPrint::exec(QBExecPoint& ep) {
  editing_set_result(nullptr);
  QBString text;
  if (from_ != nullptr) {
    for (QBExpression* point : {from_.get(), to_.get()}) {
      if (point->eval(ep) == QBEvalStatus::kError || !value_text(ep, text)) {
        QBexecerrors.addExec(QB_EE_PRINT_FROM_TO, line_, column_);
        return QBExecStatus::kError;
      }
      int16_t x, y;
      if (!util_parse_point(text, x, y)) {
        QBexecerrors.add(QB_EE_PRINT_NOT_A_POINT, line_, column_, text);
        return QBExecStatus::kError;
      }
    }
  }
  if (into_ != nullptr) {
    if (into_->eval(ep) == QBEvalStatus::kError || !value_text(ep, text)) {
      QBexecerrors.addExec(QB_EE_PRINT_INTO, line_, column_);
      return QBExecStatus::kError;
    }
    int16_t left, top, right, bottom;
    if (!util_parse_rect(text, left, top, right, bottom)) {
      QBexecerrors.add(QB_EE_PRINT_NOT_A_RECT, line_, column_, text);
      return QBExecStatus::kError;
    }
  }
  QBObject* stack = QBdefaultstack;
  if (object_ != nullptr) {
    QBObject* object = editing_resolve(*object_, ep);
    if (mode_ == kAll || mode_ == kMarked) {
      if (object == nullptr || object->getType() != QB_TYPE_STACK) {
        QBexecerrors.addExec(QB_EE_PRINT_NOT_A_STACK, line_, column_);
        return QBExecStatus::kError;
      }
      stack = object;
    } else if (object != nullptr && (object->getType() == QB_TYPE_CARD || object->getType() == QB_TYPE_STACK)) {
      stack = object->getStack();
    } else {
      QBexecerrors.addExec(QB_EE_PRINT_BAD_MODE, line_, column_);
      return QBExecStatus::kError;
    }
  }
  if (mode_ == kCount) {
    double count = 0;
    if (count_->eval(ep) == QBEvalStatus::kError || !ep.getReal(count, line_, column_, QB_EE_PRINT_NOT_A_NUMBER)) {
      QBexecerrors.addExec(QB_EE_PRINT_NOT_A_NUMBER, line_, column_);
      return QBExecStatus::kError;
    }
  }
  if (mode_ != kBreak && (stack == nullptr || !stack->isOpen())) {
    QBexecerrors.addExec(QB_EE_PRINT_NOT_OPEN, line_, column_);
    return QBExecStatus::kError;
  }
  // No printer is ever reached: the job cannot start.
  editing_set_result(kNoPrinter);
  return QBExecStatus::kNormal;
}
