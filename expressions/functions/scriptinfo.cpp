/*
 * Lets a script inspect and run script: the current handler's parameters and variable names, the
 * globals, the last result, the language's words, a variable's keys, and text evaluated by value
 * and merge. Functions that depend on a handler save the one being parsed with keepHandler, and
 * handlerFor falls back to the exec point's handler at run time. Answers end up in the exec point;
 * those assembled from several pieces grow in a QBTextBuilder first, so the exec point stays
 * usable as a source of settings until take_text replaces its value.
 */
#include "expressions/functions/scriptinfo.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/memory.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/chunks/chunk.h"
#include "expressions/functions/textbuilder.h"
#include "expressions/base/operands.h"
#include "objects/base/object.h"

namespace {

// The builder's text becomes the exec point's value.
bool take_text(QBExecPoint& ep, const QBTextBuilder& text) {
  if (!ep.copyString(text.data(), text.length())) return false;
  ep.kind = QB_VALUE_STRING;
  return true;
}

// The value as text in the exec point's own buffer: a number formatted, an array or
// nothing empty.
bool value_as_text(QBExecPoint& ep) {
  // These two kinds have no text form here and count as empty rather than as an error, so params
  // and merge carry on past them.
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) {
    ep.clear();
    return true;
  }
  return operand_text(ep);
}

// Evaluates the exec point's text as one expression: in the handler's scope, or
// with no handler in none (the script level of nothing). 1/0.
QBEvalStatus eval_text(QBHandler* handler, QBExecPoint& ep) {
  // A handler evaluates the text itself. The rest of the function serves only text that has no
  // handler.
  if (handler != nullptr) return handler->eval(ep);
  QBScriptPoint sp(ep);
  if (!sp.valid()) return QBEvalStatus::kError;
  std::unique_ptr<QBExpression> root;
  if (sp.parseExpression(false, true, root) == QBScanResult::kError) return QBEvalStatus::kError;
  QBTokenClass cls;
  // The order matters: the text must be used up before the tree is evaluated, as the result
  // overwrites the exec point the script point was made from. Leftover tokens, as in "1 2", are an
  // error. A result that is neither array nor number goes through grabString while the tree still
  // exists.
  const bool ok = sp.next(cls) == QBScanResult::kEof && root->eval(ep) != QBEvalStatus::kError &&
                  (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_NUMBER || ep.grabString());
  return ok ? QBEvalStatus::kOk : QBEvalStatus::kError;
}

// An exec point for a piece of text evaluated beside ep: its settings and its own
// copy of the text.
bool load_text(QBExecPoint& piece, const QBExecPoint& ep, const QBString& text) {
  piece.settingsFrom(ep);
  if (!piece.copyString(text.sptr, text.length)) return false;
  piece.kind = QB_VALUE_STRING;
  return true;
}

// Finds the first a directly followed by b, or null. In "x]y]]" the bracket at 1 is passed over
// and the pair at 3 is returned.
const char* find_pair(const char* from, const char* end, char a, char b) {
  for (const char* p = from; p + 1 < end; ++p) {
    // The search stops one character short of the end, so reading p[1] stays inside the text.
    p = static_cast<const char*>(memchr(p, a, static_cast<size_t>(end - 1 - p)));
    if (p == nullptr) return nullptr;
    if (p[1] == b) return p;
  }
  return nullptr;
}

}  // namespace

void QBHandlerFunction::keepHandler(const QBScriptPoint& sp) { handler_ = sp.getHandler(); }

// The handler seen while parsing wins; the exec point's handler is used only when there was none.
// The result can still be null, so callers must test it.
QBHandler* QBHandlerFunction::handlerFor(const QBExecPoint& ep) const {
  return handler_ != nullptr ? handler_ : ep.handler;
}

QBParseResult QBParam::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  keepHandler(sp);
  if (get1Param(sp, index_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_PARAM_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBParam::eval(QBExecPoint& ep) {
  double value;
  if (!evalReal(*index_, ep, value, QB_EE_PARAM_OUT_OF_RANGE)) return QBEvalStatus::kError;
  // Rounds halves away from zero, so 1.5 asks for parameter 2 and 0.4 for parameter 0, which
  // getParam answers below.
  const double rounded = value < 0 ? std::ceil(value - 0.5) : std::floor(value + 0.5);
  QBHandler* handler = handlerFor(ep);
  if (rounded == 0 && handler != nullptr) return handler->getParam(0, ep);
  // Script parameters count from 1 and slots from 0, so parameter 2 is slot 1. The upper bound
  // keeps the cast to 16 bits from wrapping; a negative or too large index leaves slot null and
  // ends in the error below.
  QBVariable* slot = handler != nullptr && rounded >= 1 && rounded <= UINT16_MAX
                         ? handler->getSlot(static_cast<uint16_t>(rounded - 1), true)
                         : nullptr;
  if (slot == nullptr) {
    // The error quotes the index as it was given, not rounded, formatted with the caller's number
    // settings. A separate exec point is used for that, so ep keeps its value.
    QBExecPoint shown;
    shown.settingsFrom(ep);
    shown.number = value;
    shown.kind = QB_VALUE_NUMBER;
    // The handler's own error for an index beyond its parameters comes first.
    QBexecerrors.addExec(QB_EE_PARAMETER_INDEX, 0, 0);
    QBexecerrors.add(QB_EE_PARAM_INDEX, line_, column_, shown.numberToString() ? shown.getString() : QBString());
    return QBEvalStatus::kError;
  }
  slot->fetch(ep, false);
  return QBEvalStatus::kOk;
}

QBParseResult QBParams::parse(QBScriptPoint& sp, bool the) {
  keepHandler(sp);
  return parse_no_params(sp, the);
}

QBEvalStatus QBParams::eval(QBExecPoint& ep) {
  QBHandler* handler = handlerFor(ep);
  if (handler == nullptr) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  // Builds the handler's name, a space and the values, each in quotation marks and parted by
  // commas: a handler go called with 2 and x gives go "2","x". With no parameters the name stands
  // alone. Once ok turns false nothing more is appended, and the error is raised once at the end.
  QBTextBuilder text;
  bool ok = text.append(handler->getName());
  const uint16_t count = handler->getParamCount();
  if (count > 0) ok = ok && text.append(" ", 1);
  QBExecPoint value;
  for (uint16_t i = 0; ok && i < count; ++i) {
    // One exec point serves all the values, so it takes the caller's settings anew before each
    // fetch; they decide how a number is written.
    value.settingsFrom(ep);
    QBVariable* slot = handler->getSlot(i, true);
    if (slot != nullptr) {
      slot->fetch(value, false);
    } else {
      // A parameter without a slot is shown as an empty pair of quotation marks, which keeps the
      // later ones in their positions.
      value.clear();
    }
    ok = value_as_text(value) && (i == 0 || text.append(",", 1)) && text.append("\"", 1) &&
         text.append(value.getString()) && text.append("\"", 1);
  }
  if (!ok || !take_text(ep, text)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBParamcount::parse(QBScriptPoint& sp, bool the) {
  keepHandler(sp);
  return parse_no_params(sp, the);
}

QBEvalStatus QBParamcount::eval(QBExecPoint& ep) {
  QBHandler* handler = handlerFor(ep);
  set_number_result(ep, handler != nullptr ? handler->getParamCount() : 0);
  return QBEvalStatus::kOk;
}

QBParseResult QBLocalnames::parse(QBScriptPoint& sp, bool the) {
  keepHandler(sp);
  return parse_no_params(sp, the);
}

QBEvalStatus QBLocalnames::eval(QBExecPoint& ep) {
  QBHandler* handler = handlerFor(ep);
  if (handler == nullptr) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  if (!handler->getVarNames(ep, globals_)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBGlobalnames::eval(QBExecPoint& ep) {
  QBTextBuilder text;
  bool ok = true;
  // The globals form a linked list. The comma goes before each name but the head's, so no comma is
  // left at the end, and an empty list gives an empty text.
  for (const QBVariable* v = QBglobals; ok && v != nullptr; v = v->getNext()) {
    ok = (v == QBglobals || text.append(",", 1)) && text.append(v->getName());
  }
  if (!ok || !take_text(ep, text)) {
    QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBEvalStatus QBResult::eval(QBExecPoint& ep) {
  if (QBresult == nullptr) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  // An array the exec point still owns is cleared before fetch puts another value in its place.
  if (ep.ownsArray) ep.clear();
  QBresult->fetch(ep, false);
  // A result that was never given a value reads as empty, not as undefined.
  if (ep.kind == QB_VALUE_UNDEFINED) ep.clear();
  return QBEvalStatus::kOk;
}

namespace {

// Turns the zero or nonzero answer of the name listings into a status, adding the error at the
// calling function's position.
QBEvalStatus names_result(int made, uint32_t line, uint32_t column) {
  if (made) return QBEvalStatus::kOk;
  QBexecerrors.addExec(QB_EE_FUNCTION_FAILED, line, column);
  return QBEvalStatus::kError;
}

}  // namespace

QBEvalStatus QBCommandnames::eval(QBExecPoint& ep) {
  return names_result(QBScriptPoint::commandNames(ep), line_, column_);
}
QBEvalStatus QBConstantnames::eval(QBExecPoint& ep) {
  return names_result(QBScriptPoint::constantNames(ep), line_, column_);
}
QBEvalStatus QBFunctionnames::eval(QBExecPoint& ep) {
  return names_result(QBScriptPoint::keywordNames(ep, QB_KT_FUNCTION), line_, column_);
}
QBEvalStatus QBPropertynames::eval(QBExecPoint& ep) {
  return names_result(QBScriptPoint::keywordNames(ep, QB_KT_PROPERTY), line_, column_);
}

QBParseResult QBKeys::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  if (get1Param(sp, variable_, the) == QBParseResult::kFailed) return parseFailed(sp, extents_ ? QB_PE_EXTENTS_PARAMS : QB_PE_KEYS_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBKeys::eval(QBExecPoint& ep) {
  // The parameter is not evaluated: keys and extents need the variable itself, so an expression
  // that has none is an error. extents_ picks both the listing and the error code.
  QBVariable* variable = variable_->getVariable();
  if (variable == nullptr) {
    QBexecerrors.addExec(extents_ ? QB_EE_EXTENTS_PARAM : QB_EE_KEYS_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  if (ep.ownsArray) ep.clear();
  const bool ok = extents_ ? variable->extentsAsLines(ep) : variable->keysAsLines(ep);
  if (!ok) {
    QBexecerrors.addExec(extents_ ? QB_EE_EXTENTS_PARAM : QB_EE_KEYS_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

// The constructor and destructor are defined here, where chunk.h is included, so QBChunk is a
// complete type when object_ deletes it.
QBValue::QBValue() = default;
QBValue::~QBValue() = default;

QBParseResult QBValue::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  keepHandler(sp);
  // The form with "the" takes a single parameter and can name no object. The other form is read
  // token by token, because what follows the comma is an object reference and not an expression.
  if (the) {
    if (get1Param(sp, text_, true) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_VALUE_PARAMS);
    return QBParseResult::kOk;
  }
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk ||
      cls != QB_TOKEN_OPEN_PAREN) return parseFailed(sp, QB_PE_PARAMETER_NO_OPEN);
  if (sp.parseExpression(false, false, text_) == QBScanResult::kError) return parseFailed(sp, QB_PE_VALUE_PARAMS);
  if (sp.next(cls) != QBScanResult::kOk || (cls != QB_TOKEN_CLOSE_PAREN && cls != QB_TOKEN_COMMA)) {
    return parseFailed(sp, QB_PE_PARAMETER_LIST);
  }
  // A closing parenthesis here leaves object_ null, and eval takes that to mean the handler's
  // scope.
  if (cls == QB_TOKEN_CLOSE_PAREN) return QBParseResult::kOk;
  object_.reset(new QBChunk(false));
  if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_VALUE_OBJECT);
  if (sp.next(cls) != QBScanResult::kOk ||
      cls != QB_TOKEN_CLOSE_PAREN) return parseFailed(sp, QB_PE_PARAMETER_LIST);
  return QBParseResult::kOk;
}

QBEvalStatus QBValue::eval(QBExecPoint& ep) {
  if (text_->eval(ep) == QBEvalStatus::kError || !operand_own_text(ep)) {
    QBexecerrors.addExec(QB_EE_VALUE_TEXT, line_, column_);
    return QBEvalStatus::kError;
  }
  // Empty text gives an empty value without being parsed.
  if (ep.length == 0) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  // The text is the token of the error: a copy, as evaluating it may change where
  // it came from.
  std::unique_ptr<char, void (*)(void*)> source(util_clone_text(ep.getString()), engine_delete);
  if (source == nullptr) {
    QBexecerrors.addExec(QB_EE_VALUE_TEXT, line_, column_);
    return QBEvalStatus::kError;
  }
  // The length is read from ep now, before evaluation overwrites it. The text points into source,
  // which has to live until the error below has been added.
  const QBString text(source.get(), ep.length);
  bool ok;
  if (object_ != nullptr) {
    QBObject* object = nullptr;
    uint32_t part = 0;
    // The object is resolved with its own exec point, as ep still holds the text to evaluate.
    QBExecPoint where;
    where.settingsFrom(ep);
    bool resolved;
    {
      // The guard covers only the resolving; its block ends before evalText runs the text.
      QBTextTermsGuard guard(*object_);
      resolved = object_->resolveObject(where, object, part, true);
    }
    if (!resolved || object == nullptr) {
      QBexecerrors.addExec(QB_EE_VALUE_OBJECT, line_, column_);
      return QBEvalStatus::kError;
    }
    ok = object->evalText(source.get(), ep);
  } else {
    // Without an object the text is taken from ep itself, which is why operand_own_text was
    // required above.
    ok = eval_text(handlerFor(ep), ep) != QBEvalStatus::kError;
  }
  if (!ok) {
    QBexecerrors.add(QB_EE_VALUE_EXPRESSION, line_, column_, text);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

QBParseResult QBMerge::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  keepHandler(sp);
  if (get1Param(sp, text_, the) == QBParseResult::kFailed) return parseFailed(sp, QB_PE_MERGE_PARAMS);
  return QBParseResult::kOk;
}

QBEvalStatus QBMerge::eval(QBExecPoint& ep) {
  if (text_->eval(ep) == QBEvalStatus::kError || !operand_own_text(ep)) {
    QBexecerrors.addExec(QB_EE_MERGE_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  if (ep.length == 0) {
    ep.clear();
    return QBEvalStatus::kOk;
  }
  // The scan walks a copy: the embedded scripts may change what the text came from.
  std::unique_ptr<char, void (*)(void*)> copy(util_clone_text(ep.getString()), engine_delete);
  if (copy == nullptr) {
    QBexecerrors.addExec(QB_EE_MERGE_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  // The scan keeps two positions: p looks for openings, and copied marks where the text not yet in
  // the result begins. With "a[[1+1]]b" the opening is at 1 and the closing at 6, so "a" and "2"
  // are appended, both positions move to 8, and the tail "b" completes "a2b".
  const char* p = copy.get();
  const char* const end = p + ep.length;
  const char* copied = p;  // the text before this is in the result
  QBHandler* handler = handlerFor(ep);
  QBTextBuilder result;
  QBExecPoint piece;
  // An opening takes two characters, so the scan stops where p[1] would lie past the end.
  while (p + 1 < end) {
    const bool expression = p[0] == '[' && p[1] == '[';
    const bool script = p[0] == '<' && p[1] == '?';
    if (!expression && !script) {
      ++p;
      continue;
    }
    // The first closing pair after the opening ends the piece, whatever stands between them, so
    // pieces do not nest.
    const char* close = find_pair(p + 2, end, expression ? ']' : '?', expression ? ']' : '>');
    if (close == nullptr) {
      // An opening without its closing stays as it is.
      p += 2;
      continue;
    }
    // The piece is the text between the two pairs: from 1 to 6 in the example that is 6 - 1 - 2,
    // three characters.
    const QBString inner(p + 2, static_cast<uint32_t>(close - p - 2));
    if (!load_text(piece, ep, inner)) {
      QBexecerrors.addExec(QB_EE_MERGE_PARAM, line_, column_);
      return QBEvalStatus::kError;
    }
    if (expression) {
      // An expression is evaluated in the handler's scope, and the result replaces the text in
      // piece.
      if (eval_text(handler, piece) == QBEvalStatus::kError) {
        QBexecerrors.add(QB_EE_VALUE_EXPRESSION, line_, column_, inner);
        return QBEvalStatus::kError;
      }
    } else {
      // On failure no error is added here, unlike in the other branches; the call is given this
      // function's position for that.
      if (!QBHandler::doScript(piece, line_, column_)) return QBEvalStatus::kError;
      piece.clear();
      // A script delivers its text through QBresult. The value is fetched and grabbed before the
      // result is cleared, and the clearing keeps one script's result from being inserted again by
      // the next piece.
      if (QBresult != nullptr) {
        QBresult->fetch(piece, false);
        if (!value_as_text(piece) || !piece.grabString()) {
          QBexecerrors.addExec(QB_EE_MERGE_PARAM, line_, column_);
          return QBEvalStatus::kError;
        }
        QBresult->clear(false);
      }
    }
    // First the plain text since the last piece, then the piece's value. Numbers are formatted,
    // and arrays and undefined values insert nothing.
    if (!value_as_text(piece) || !result.append(copied, static_cast<uint64_t>(p - copied)) ||
        !result.append(piece.getString())) {
      QBexecerrors.addExec(QB_EE_MERGE_PARAM, line_, column_);
      return QBEvalStatus::kError;
    }
    // The scan goes on behind the closing pair, so inserted text is never searched for openings
    // itself.
    p = close + 2;
    copied = p;
  }
  // Appends the tail, which is the whole text when nothing was replaced, and only now overwrites
  // ep, whose settings every piece needed.
  if (!result.append(copied, static_cast<uint64_t>(end - copied)) || !take_text(ep, result)) {
    QBexecerrors.addExec(QB_EE_MERGE_PARAM, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}
