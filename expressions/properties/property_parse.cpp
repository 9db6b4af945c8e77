/*
 * Parses a property expression by sorting it into one of several shapes: a global with no target,
 * a clock form, a property of an object, a count, a custom property or a plain variable. Control
 * runs from parse, through parseModifier or parseCustomName where the first word calls for it, to
 * parseTarget. The result is left in the object's fields: id_ says which property it is, and
 * target_, count_, variable_ and index_ are filled just for the shapes that need them. Steps that
 * look ahead give back a token that is not theirs, so that the next step can read it again.
 */
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "expressions/chunks/chunkcount.h"
#include "expressions/properties/property.h"
#include "expressions/properties/property_ids.h"

namespace {

// Function ids of the clock functions that take a modifier ("the long seconds").
constexpr uint32_t kMilliseconds = 112;
constexpr uint32_t kSeconds = 164;
constexpr uint32_t kTicks = 205;
constexpr uint32_t kDirectories = 44;
constexpr uint32_t kFiles = 56;
// The date and time functions that take a modifier ("the long date").
bool is_date_function(uint32_t id) {
  switch (id) {
    case 40: case 41: case 114: case 206: case 221:
      return true;
    default:
      return false;
  }
}

constexpr int32_t kName = 152;
constexpr int32_t kId = 156;
constexpr int32_t kOwner = 285;
constexpr int32_t kMarked = 310;
// Property codes and function codes are separate number ranges: 112 is kTool here and
// kMilliseconds above. A row's type therefore has to be tested before its code is compared.
constexpr int32_t kTool = 112;
constexpr uint16_t kOfCode = 8;

QBParseResult fail(QBScriptPoint& sp, QBParseError code) {
  QBparseerrors.addParse(code, sp);
  return QBParseResult::kFailed;
}

QBProperty::ModifierRead modifier_failed(QBScriptPoint& sp, QBParseError code) {
  QBparseerrors.addParse(code, sp);
  return QBProperty::ModifierRead::kFailed;
}

// The main-table row of the next token (null for a token that is no keyword). read
// is the scanner's answer; the token is consumed.
const QBKeyword* next_row(QBScriptPoint& sp, QBScanResult& read, QBTokenClass& cls) {
  read = sp.next(cls);
  const QBKeyword* row = nullptr;
  if (read == QBScanResult::kOk && cls == QB_TOKEN_IDENTIFIER) sp.lookup(QB_TABLE_MAIN, row);
  return row;
}

// Takes the next token when it is a property word of one of the codes; else leaves it.
int32_t take_property_word(QBScriptPoint& sp, std::initializer_list<int32_t> codes) {
  QBScanResult read;
  QBTokenClass cls;
  const QBKeyword* row = next_row(sp, read, cls);
  if (row != nullptr && row->type == QB_KT_PROPERTY) {
    for (int32_t code : codes) {
      if (static_cast<int32_t>(row->code) == code) return code;
    }
  }
  // When no token was read there is nothing to give back. The answer 0 stands for no match, so a
  // code of 0 could not be asked for.
  if (read == QBScanResult::kOk) sp.backup();
  return 0;
}

}  // namespace

QBProperty::QBProperty() = default;
QBProperty::~QBProperty() = default;

QBParseResult QBProperty::parse(QBScriptPoint& sp, bool the) {
  initPoint(sp);
  me_ = sp.getObject();
  QBScanResult read;
  QBTokenClass cls;
  const QBKeyword* row = next_row(sp, read, cls);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  if (row != nullptr && row->type == QB_KT_PROPERTY && row->code == QB_PROPERTY_EFFECTIVE) {
    effective_ = true;
    row = next_row(sp, read, cls);
    if (read == QBScanResult::kError) return QBParseResult::kFailed;
  }
  if (read != QBScanResult::kOk) return fail(sp, QB_PE_PROPERTY_NOTHING_AFTER_THE);
  if (row == nullptr) {
    if (cls != QB_TOKEN_IDENTIFIER) return fail(sp, QB_PE_PROPERTY_NOT_A_PROPERTY);
    return parseCustomName(sp, the);
  }
  // Taken before the next read, because getToken answers for the current token and declareVariable
  // may still need this word.
  const QBString word = sp.getToken();
  if (row->type == QB_KT_PROPERTY) {
    id_ = static_cast<int32_t>(row->code);
  } else if (row->type == QB_KT_PLURAL && row->code == QB_CHUNK_MARKED) {
    id_ = kMarked;
  } else {
    return fail(sp, QB_PE_PROPERTY_NOT_A_PROPERTY);
  }
  // The modifier words have the lowest ids, up to QB_PROPERTY_SYSTEM. The word effective is left
  // out because it is a flag, handled above, and not a form of the property.
  if (id_ <= QB_PROPERTY_SYSTEM && id_ != QB_PROPERTY_EFFECTIVE) {
    const ModifierRead modified = parseModifier(sp);
    if (modified != ModifierRead::kTarget) {
      return modified == ModifierRead::kComplete ? QBParseResult::kOk : QBParseResult::kFailed;
    }
    return parseTarget(sp, the, word);
  }
  // Returns without looking ahead, so an "of" after a global-only property stays unread for the
  // caller.
  if (qb_property_is_global_only(id_)) return QBParseResult::kOk;
  if (id_ == kTool) {
    // "the tool()".
    read = sp.next(cls);
    if (read == QBScanResult::kError) return QBParseResult::kFailed;
    if (read == QBScanResult::kOk) {
      if (cls != QB_TOKEN_OPEN_PAREN) {
        sp.backup();
      } else if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_CLOSE_PAREN) {
        return fail(sp, QB_PE_PARAMETER_LIST);
      }
    }
  }
  // Peeks for "of" and gives it back, since parseTarget reads it again. Without it the parse
  // succeeds with no target, which is what marks the global use. kTool belongs to this group too,
  // so its parentheses have to be consumed before this test.
  if (qb_property_is_global_or_object(id_)) {
    row = next_row(sp, read, cls);
    if (read == QBScanResult::kError) return QBParseResult::kFailed;
    if (read == QBScanResult::kOk) sp.backup();
    if (row == nullptr || row->type != QB_KT_OF || row->code != kOfCode) return QBParseResult::kOk;
  }
  return parseTarget(sp, the, word);
}

// After a modifier word: kComplete for a clock form, kTarget when a name, id or owner
// form goes on to its target, kFailed after a parse error.
QBProperty::ModifierRead QBProperty::parseModifier(QBScriptPoint& sp) {
  if (id_ == QB_PROPERTY_SYSTEM || id_ == QB_PROPERTY_ENGLISH) {
    // "the system long date": the form word after it.
    const int32_t offset = id_ == QB_PROPERTY_SYSTEM ? QB_PROPERTY_SYSTEM_FORM : QB_PROPERTY_ENGLISH_FORM;
    const int32_t form = take_property_word(sp, {QB_PROPERTY_SHORT, QB_PROPERTY_ABBREVIATED, QB_PROPERTY_LONG});
    // Both word orders give the same id: "system long" adds QB_PROPERTY_SYSTEM_FORM and
    // QB_PROPERTY_LONG here, and "long system" reaches the same sum in the next branch. With no
    // form word, the modifier's own id is added instead.
    id_ = offset + (form != 0 ? form : id_);
  } else if (take_property_word(sp, {QB_PROPERTY_SYSTEM}) != 0) {
    id_ += QB_PROPERTY_SYSTEM_FORM;
  } else if (take_property_word(sp, {QB_PROPERTY_ENGLISH}) != 0) {
    id_ += QB_PROPERTY_ENGLISH_FORM;
  } else if (take_property_word(sp, {QB_PROPERTY_INTERNET}) != 0) {
    id_ = QB_PROPERTY_INTERNET;
  }
  QBScanResult read;
  QBTokenClass cls;
  const QBKeyword* row = next_row(sp, read, cls);
  if (read == QBScanResult::kError) return ModifierRead::kFailed;
  if (read != QBScanResult::kOk) return modifier_failed(sp, QB_PE_MODIFIER_NOTHING);
  if (row == nullptr) return modifier_failed(sp, QB_PE_MODIFIER_BAD_WORD);
  if (row->type == QB_KT_FUNCTION) {
    const uint32_t function = row->code;
    if (function != kMilliseconds && function != kSeconds && function != kTicks && function != kFiles &&
        function != kDirectories && !is_date_function(function)) {
      return modifier_failed(sp, QB_PE_MODIFIER_NOT_ALLOWED);
    }
    // The clock form needs two fields: id_ keeps the modifier and modifier_function_ the function
    // it applies to. No target follows.
    modifier_function_ = function;
    return ModifierRead::kComplete;
  }
  if (row->type != QB_KT_PROPERTY) return modifier_failed(sp, QB_PE_MODIFIER_BAD_WORD);
  const int32_t word = static_cast<int32_t>(row->code);
  // Only the short, abbreviated and long forms have names, ids and owners.
  if (id_ < QB_PROPERTY_SHORT || id_ > QB_PROPERTY_LONG || (word != kName && word != kId && word != kOwner)) {
    return modifier_failed(sp, QB_PE_PROPERTY_MODIFIER);
  }
  const int32_t base = word == kOwner ? kOwner : word;  // 152, 156, 285
  // The modifier's id serves as the offset from the base: 152 with 1 to 3 gives 153 to 155, and
  // 285 gives 286 to 288. The modifiers must therefore keep consecutive ids from short to long.
  id_ = base + id_;  // 153..155, 157..159, 286..288
  return ModifierRead::kTarget;
}

// A word after "the" that is no keyword: a variable naming the property, or the
// property's own name. Without "the" and "of" it is no property at all.
QBParseResult QBProperty::parseCustomName(QBScriptPoint& sp, bool the) {
  const QBString word = sp.getToken();
  QBHandler* handler = sp.getHandler();
  QBVarLocation where;
  // Outside a handler there are no variables to look up, so the word is taken as the property's
  // own name.
  const QBLookupResult looked = handler != nullptr ? handler->lookupVar(word, where) : QBLookupResult::kAbsent;
  if (looked == QBLookupResult::kFailed) return QBParseResult::kFailed;
  if (looked == QBLookupResult::kFound) {
    id_ = QB_CUSTOM_PROPERTY_EXPRESSION;
    variable_.reset(new QBVarRef(where));
    if (variable_ == nullptr) return QBParseResult::kFailed;
    variable_->initPoint(sp);
    // A bracket after a variable belongs to the variable, as an element of it; in the other branch
    // it is the index of the property and goes to index_.
    if (variable_->parseIndex(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
  } else {
    id_ = QB_CUSTOM_PROPERTY;
    custom_name_ = word;
    if (parseIndex(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
  }
  QBScanResult read;
  QBTokenClass cls;
  const QBKeyword* row = next_row(sp, read, cls);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  if (read == QBScanResult::kOk) sp.backup();
  if (!the || row == nullptr || row->type != QB_KT_OF) return QBParseResult::kFailed;
  return parseTarget(sp, the, word);
}

// An optional "[expression]"; 0 after parse error 290.
QBParseResult QBProperty::parseIndex(QBScriptPoint& sp) {
  QBTokenClass cls;
  const QBScanResult read = sp.next(cls);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  if (read != QBScanResult::kOk) return QBParseResult::kOk;
  // The token class is not enough on its own, so the character is compared as well. kOk here means
  // no index was given, and index_ is left as it was.
  if (cls != QB_TOKEN_OPEN_BRACKET || sp.getToken().sptr[0] != '[') {
    sp.backup();
    return QBParseResult::kOk;
  }
  // Once the bracket is taken the index is no longer optional: a missing expression or closing
  // bracket is a parse error.
  if (sp.parseExpression(false, true, index_) == QBScanResult::kError ||
      index_ == nullptr) return fail(sp, QB_PE_PROPERTY_INDEX);
  if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_CLOSE_BRACKET || sp.getToken().sptr[0] != ']') {
    return fail(sp, QB_PE_PROPERTY_INDEX);
  }
  return QBParseResult::kOk;
}

// A property word standing alone is a variable: a handler variable of that name, or a
// new local that holds its own name.
QBParseResult QBProperty::declareVariable(QBScriptPoint& sp, const QBString& word) {
  QBHandler* handler = sp.getHandler();
  if (handler == nullptr) return fail(sp, QB_PE_PROPERTY_AS_VARIABLE);
  QBVarLocation where;
  switch (handler->lookupVar(word, where)) {
    case QBLookupResult::kFound:
      break;
    case QBLookupResult::kAbsent:
      // With QBexplicitvariables set, the declaration is not even tried and the undeclared word is
      // an error.
      if (QBexplicitvariables || !handler->declareLocal(word, word, where)) return fail(sp, QB_PE_PROPERTY_AS_VARIABLE);
      break;
    default:
      return QBParseResult::kFailed;
  }
  variable_.reset(new QBVarRef(where));
  if (variable_ == nullptr) return QBParseResult::kFailed;
  variable_->initPoint(sp);
  return QBParseResult::kOk;
}

// Expects the "of" or opening parenthesis to be still unread. Fills count_, variable_ or target_,
// depending on what follows the word.
QBParseResult QBProperty::parseTarget(QBScriptPoint& sp, bool the, const QBString& word) {
  if (id_ == QB_P_CUSTOM_KEYS || id_ == QB_P_CUSTOM_PROPERTIES) {
    if (parseIndex(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
  }
  // Asked before the next token is read, because a count is parsed by QBChunkCount from this point
  // on and leaves target_ unset.
  if (id_ == QB_P_NUMBER && QBChunkCount::follows(sp)) {
    // "the number of card buttons of card 2".
    count_.reset(new QBChunkCount);
    if (count_ == nullptr) return QBParseResult::kFailed;
    return count_->parse(sp, the);
  }
  QBScanResult read;
  QBTokenClass cls;
  const QBKeyword* row = next_row(sp, read, cls);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  const bool paren = read == QBScanResult::kOk && cls == QB_TOKEN_OPEN_PAREN;
  const bool of = row != nullptr && row->type == QB_KT_OF;
  // An opening parenthesis does the work of "of", as in "name(card 1)". With neither, a word
  // without "the" becomes a variable, while one with "the" goes on to look for its target
  // directly.
  if (!paren && !of) {
    if (read == QBScanResult::kOk) sp.backup();
    if (!the) return declareVariable(sp, word);
  }
  read = sp.next(cls);
  if (read == QBScanResult::kError) return QBParseResult::kFailed;
  // Looking ahead once more lets a script that ends here get a different error from one whose
  // target does not parse.
  if (read != QBScanResult::kOk) return fail(sp, QB_PE_PROPERTY_NOTHING_AFTER_OF);
  sp.backup();
  target_.reset(new QBChunk(false));
  if (target_ == nullptr) return QBParseResult::kFailed;
  if (target_->parse(sp, the) == QBParseResult::kFailed) return fail(sp, QB_PE_PROPERTY_TARGET);
  if (paren) {
    read = sp.next(cls);
    if (read == QBScanResult::kError) return QBParseResult::kFailed;
    if (read == QBScanResult::kOk && cls != QB_TOKEN_CLOSE_PAREN) sp.backup();
  }
  return QBParseResult::kOk;
}
