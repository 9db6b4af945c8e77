/*
 * Reads and runs the text search command and the pair of marking commands, which share one parser
 * for the search clause. Parsing leaves a mode, a text expression and an optional field reference
 * in the statement. Running first evaluates the text into a value of its own, then hands it with
 * the mode and field to the default stack, which visits the cards. Marking has more forms, and its
 * run method tells them apart by which members parsing filled in. A single card is marked directly
 * through its mark property, without the stack's help.
 */
#include "commands/data/find.h"

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/globals.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/control.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

// Codes of the mark keyword table.
enum : uint16_t {
  kAll = 1,
  kBy = 2,
  kCards = 3,
  kFinding = 4,
  kWhere = 5,
};

// The 9 is the length of the literal without its closing zero and has to change with the text.
constexpr QBString kNotFound{"not found", 9};

// The value of the text expression as an own text in `text`; false when it fails.
bool own_text(QBExpression& expression, QBExecPoint& ep, QBExecPoint& text) {
  if (expression.eval(ep) == QBEvalStatus::kError) return false;
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  // The result starts as an empty string, so a value that holds no text gives length 0 and true
  // rather than a failure.
  text.settingsFrom(ep);
  text.kind = QB_VALUE_STRING;
  text.text = "";
  text.length = 0;
  const bool hasText = (ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH) && ep.length != 0;
  // The characters are copied because ep goes on to the stack together with this text and may be
  // overwritten by evaluations there.
  return !hasText || text.copyString(ep.text, ep.length);
}

// The next token is a word of the table with that code; consumed when it is.
bool next_is(QBScriptPoint& sp, uint16_t table, uint16_t code) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return false;
  const QBKeyword* row = nullptr;
  if (sp.lookup(table, row) == QBScanResult::kOk && row->code == code) return true;
  // The word goes back so that the caller's error, or another parse, starts at it.
  sp.backup();
  return false;
}

}  // namespace

QBParseResult QBFieldChunkReference::parse(QBScriptPoint& sp) {
  chunk_.reset(new QBChunk(false));
  return chunk_ != nullptr && chunk_->parse(sp, false) != QBParseResult::kFailed ? QBParseResult::kOk : QBParseResult::kFailed;
}

QBObject* QBFieldChunkReference::resolveField(QBExecPoint& ep) {
  // During a search a card that lacks the field is an ordinary miss, so a failed resolve must not
  // leave errors behind.
  QBErrorSuppressor quiet;
  QBObject* object = nullptr;
  uint32_t part = 0;
  QBTextTermsGuard guard(*chunk_);
  return chunk_->resolveObject(ep, object, part, true) ? object : nullptr;
}

// The parts are read in a fixed order: mode word, text, "in". For find whole "cat" in field 1, the
// mode becomes the code of "whole", text takes the expression "cat" and field takes the reference
// after "in".
QBParseResult parse_find_clause(QBScriptPoint& sp, uint16_t& mode, std::unique_ptr<QBExpression>& text,
                      std::unique_ptr<QBFieldChunkReference>& field, const QBFindClauseErrors& errors) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(errors.end, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_FIND, row) == QBScanResult::kOk) {
    mode = row->code;
  } else {
    // The word was the start of the text expression, so it is put back, and mode keeps the default
    // its caller gave it.
    sp.backup();
  }
  if (sp.parseExpression(false, true, text) == QBScanResult::kError) {
    QBparseerrors.addParse(errors.text, sp);
    return QBParseResult::kFailed;
  }
  // Three outcomes matter here: the word was found, the scan failed, or something else follows.
  // The last is no error and leaves field null, which means no restriction to one field.
  const QBScanResult in = sp.skip(QB_TABLE_MAIN, QB_KT_IN);
  if (in == QBScanResult::kOk) {
    std::unique_ptr<QBFieldChunkReference> made(new QBFieldChunkReference);
    if (made == nullptr || made->parse(sp) == QBParseResult::kFailed) {
      QBparseerrors.addParse(errors.field, sp);
      return QBParseResult::kFailed;
    }
    field = std::move(made);
  } else if (in == QBScanResult::kError) {
    QBparseerrors.addParse(errors.field, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

QBParseResult QBFind::parse(QBScriptPoint& sp) {
  initPoint(sp);
  return parse_find_clause(sp, mode_, text_, field_, QBFindClauseErrors{QB_PE_FIND_NOTHING, QB_PE_FIND_TEXT, QB_PE_FIND_FIELD});
}

QBExecStatus QBFind::exec(QBExecPoint& ep) {
  QBExecPoint text;
  if (!own_text(*text_, ep, text)) {
    QBexecerrors.addExec(QB_EE_FIND_TEXT, line_, column_);
    return QBExecStatus::kError;
  }
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  // An empty text, or a default object that is not a stack, skips the search and falls through to
  // the clearing below.
  if (text.length != 0 && stack != nullptr) {
    stack->findText(ep, mode_, text.getString(), field_.get());
    return QBExecStatus::kNormal;
  }
  if (auto* finder = dynamic_cast<QBTextFinder*>(QBfoundfield)) finder->clearFound();
  // The stack's search was not called on this path, so the result has to be set here.
  if (QBresult != nullptr) QBresult->setString(kNotFound);
  return QBExecStatus::kNormal;
}

QBParseResult QBMarkBase::parse(QBScriptPoint& sp) {
  initPoint(sp);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_MARK_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  // A first word outside the table begins a card reference; it is put back because the chunk
  // parser has to read it too.
  if (sp.lookup(QB_TABLE_MARK, row) != QBScanResult::kOk) {
    sp.backup();
    card_.reset(new QBChunk(false));
    if (card_ == nullptr || card_->parse(sp, false) == QBParseResult::kFailed) {
      QBparseerrors.addParse(QB_PE_MARK_CARD, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  switch (row->code) {
    case kAll:
      // This form stores nothing: condition_, findText_ and card_ all stay null, and exec takes
      // that as every card.
      if (!next_is(sp, QB_TABLE_MARK, kCards)) {
        QBparseerrors.addParse(QB_PE_MARK_NOTHING, sp);
        return QBParseResult::kFailed;
      }
      return QBParseResult::kOk;
    case kCards: return parseCards(sp);
    default: QBparseerrors.addParse(QB_PE_MARK_NOTHING, sp); return QBParseResult::kFailed;
  }
}

QBParseResult QBMarkBase::parseCards(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_MARK_CARDS_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  // The lookup is tested first because row is only set when it succeeds.
  if (sp.lookup(QB_TABLE_MARK, row) != QBScanResult::kOk || (row->code != kWhere && row->code != kBy)) {
    QBparseerrors.addParse(QB_PE_MARK_BAD_WORD, sp);
    return QBParseResult::kFailed;
  }
  if (row->code == kWhere) {
    if (sp.parseExpression(false, true, condition_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_MARK_CONDITION, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  if (!next_is(sp, QB_TABLE_MARK, kFinding)) {
    QBparseerrors.addParse(QB_PE_MARK_NO_FINDING, sp);
    return QBParseResult::kFailed;
  }
  // The clause parser is shared with the find command, but reports through this command's own
  // error codes.
  return parse_find_clause(sp, mode_, findText_, field_, QBFindClauseErrors{QB_PE_MARK_FINDING_NOTHING, QB_PE_MARK_TEXT, QB_PE_MARK_FIELD});
}

QBExecStatus QBMarkBase::exec(QBExecPoint& ep) {
  // card_ is tested first, then findText_; with neither set, the cards are chosen by condition_,
  // which may be null.
  if (card_ != nullptr) {
    QBObject* object = nullptr;
    uint32_t part = 0;
    bool found = false;
    {
      QBTextTermsGuard guard(*card_);
      // Resolving to some object is not enough: a reference to a field or a stack is refused here,
      // before the property is touched.
      found = card_->resolveObject(ep, object, part, true) && object != nullptr &&
              object->getType() == QB_TYPE_CARD;
    }
    if (!found) {
      QBexecerrors.addExec(QB_EE_MARK_CARDS, line_, column_);
      return QBExecStatus::kError;
    }
    QBExecPoint value;
    value.settingsFrom(ep);
    const QBString flag = mark_ ? QBtruestring : QBfalsestring;
    // The value borrows the characters of the constant, so nothing is allocated for the flag.
    value.text = flag.sptr;
    value.length = flag.length;
    value.kind = QB_VALUE_STRING;
    // A refusal ends the statement with an error status, but no execution error is added here.
    return object->setProperty(part, QB_P_MARK, value, QBString(), QBString(), false) == QBEvalStatus::kOk
               ? QBExecStatus::kNormal
               : QBExecStatus::kError;
  }
  auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
  if (findText_ != nullptr) {
    QBExecPoint text;
    if (!own_text(*findText_, ep, text)) {
      QBexecerrors.addExec(QB_EE_MARK_FIND_TEXT, line_, column_);
      return QBExecStatus::kError;
    }
    // Unlike the find command, an empty text is passed on as it is. Without a default stack
    // nothing is marked and the statement still ends normally.
    if (stack != nullptr) stack->markByFind(ep, mode_, text.getString(), field_.get(), mark_);
    return QBExecStatus::kNormal;
  }
  if (stack != nullptr) stack->markWhere(ep, condition_.get(), mark_);
  return QBExecStatus::kNormal;
}
