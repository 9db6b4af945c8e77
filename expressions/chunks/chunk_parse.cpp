#include <cmath>
#include <memory>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/globals.h"
#include "core/script/handler.h"
#include "core/script/keywords.h"
#include "core/script/literal.h"
#include "core/script/scriptpoint.h"
#include "core/values/globals.h"
#include "core/values/numbers.h"
#include "expressions/chunks/chunk.h"

namespace {

// Function ids of the functions that name a field or a range of one.
bool is_source_function(uint32_t id) {
  // The ids are the row codes of function words in the main keyword table, so this list has to
  // stay in step with that table.
  switch (id) {
    case 21: case 22: case 23: case 25: case 28:     // the click functions
    case 58:                                         // focusedObject
    case 63: case 64: case 65: case 67:              // the found functions
    case 117: case 118: case 121: case 126:          // the mouse functions
    case 166: case 167: case 168: case 169: case 171:  // the selection functions
      return true;
    default:
      return false;
  }
}

// The start object that a function word names, or 0.
int32_t object_source_of(uint32_t id) {
  switch (id) {
    case 27: return QB_CHUNK_SOURCE_CLICKSTACK;
    case 107: return QB_CHUNK_SOURCE_ME;
    case 109: return QB_CHUNK_SOURCE_MENUOBJECT;
    case 125: return QB_CHUNK_SOURCE_MOUSESTACK;
    case 172: return QB_CHUNK_SOURCE_SELECTEDOBJECT;
    case 190: return QB_CHUNK_SOURCE_TARGET;
    case 209: return QB_CHUNK_SOURCE_TOPSTACK;
    // The ids 192 to 203 run in the same order as their source codes, so a subtraction maps them:
    // 192 gives 7 and 203 gives 18. Renumbering one side alone breaks the mapping.
    default:
      // templateButton (192) to templateStack (203).
      if (id >= 192 && id <= 203) return static_cast<int32_t>(id) - 185;
      return 0;
  }
}

// Called where a failure is first noticed. A kFailed that comes back from parseTerm or parseSource
// is passed up as it is, so the same mistake is not added twice here.
QBParseResult fail(QBScriptPoint& sp, QBParseError code) {
  QBparseerrors.addParse(code, sp);
  return QBParseResult::kFailed;
}

}  // namespace

const QBChunk::ObjectTerms QBChunk::kNoObjectTerms;

// The start kind doubles as the mark of the role: parseChunk takes any kind but PLAIN for a
// destination. Parsing then overwrites it with the kind it found, so a chunk object is parsed
// once.
QBChunk::QBChunk(bool destination)
    : source_kind_(destination ? QB_CHUNK_SOURCE_UNBOUND : QB_CHUNK_SOURCE_PLAIN) {}

// Made at the first object term, so that a chunk of text terms alone holds just a null pointer.
// Code that only wants to look must test objects_ itself, since this call creates the block.
QBChunk::ObjectTerms* QBChunk::objectTerms() {
  if (objects_ == nullptr) objects_.reset(new ObjectTerms);
  return objects_.get();
}

// In a source chunk, "card 2 of stack 3" passes because its selectors are literals, while "word 2
// of v" fails because v would have to be evaluated.
bool QBChunk::parseReference(QBScriptPoint& sp) {
  literal_ = true;
  if (parse(sp, false) == QBParseResult::kFailed) return false;
  QBTokenClass cls;
  // The text must end with the chunk.
  return sp.nextSkipEol(cls) == QBScanResult::kEof;
}

// The container: one operand, or in a reference no code at all.
QBParseResult QBChunk::parseSource(QBScriptPoint& sp, bool items, bool twice, QBParseError code) {
  if (literal_) return fail(sp, code);
  // The word that showed where the container starts has already been read, so it goes back for the
  // expression parser to read again. With twice set, the "the" in front of it goes back too.
  sp.backup();
  if (twice) sp.backup();
  container_is_variable_ = false;
  // An operand that leaves container_ null fails as well as a scan error, so after kOk container_
  // can be followed.
  if (sp.parseExpression(true, items, container_) == QBScanResult::kError ||
      container_ == nullptr) return fail(sp, code);
  return QBParseResult::kOk;
}

// A selector of a reference: a number, a quoted or plain name, nothing that runs.
bool QBChunk::parseLiteral(QBScriptPoint& sp, std::unique_ptr<QBExpression>& into) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return false;
  const QBString first = sp.getToken();
  bool negative = false;
  if (cls == QB_TOKEN_MINUS) {
    negative = true;
    if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_NUMERIC) return false;
  }
  const QBString token = sp.getToken();
  if (cls == QB_TOKEN_NUMERIC) {
    double number;
    if (!util_strtonum(token, number, false)) return false;
    QBString text = token;
    if (negative) {
      number = -number;
      // The literal keeps its spelling, from the start of the "-" token to the end of the digits,
      // so "-3" gives a text of length 2. The subtraction needs both tokens to point into the same
      // script text.
      text = QBString(first.sptr, static_cast<uint32_t>(token.sptr + token.length - first.sptr));
    }
    into.reset(new QBLiteral(text, number));
  } else if (cls == QB_TOKEN_QUOTE) {
    into.reset(new QBConstantRef(token));
  } else if (cls == QB_TOKEN_IDENTIFIER) {
    const QBKeyword* row = nullptr;
    // A word that has a row in the main table is refused, so a keyword cannot pass as a plain
    // name; it has to be quoted.
    if (sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk) return false;
    into.reset(new QBConstantRef(token));
  } else {
    return false;
  }
  return into != nullptr;
}

// The conversion waits until the whole chunk is read, because a "to" after the selector turns the
// term into a range, and a range must keep its start expression.
QBParseResult QBChunk::parse(QBScriptPoint& sp, bool the) {
  const QBParseResult parsed = parseChunk(sp, the);
  if (parsed != QBParseResult::kFailed) keepWrittenSelectors();
  return parsed;
}

void QBChunk::keepWrittenSelectors() {
  QBChunkTerm* const terms[] = {line_term_.get(), item_term_.get(), word_term_.get(), token_term_.get(), char_term_.get()};
  for (QBChunkTerm* term : terms) {
    double written = 0;
    // Empty slots, ordinals and ranges are passed over. A term still in this mode has a start,
    // since parseTerm fails when it gets none.
    if (term == nullptr || term->mode != QB_CHUNK_BY_EXPRESSION || !term->start->writtenNumber(written)) continue;
    // Rounded as an evaluated selector is, and only when in range, so that an
    // out-of-range one still gives its error when it runs.
    const double rounded = std::round(written);
    // Written as a negation so that a NaN, which fails both comparisons, is skipped too. 2.5
    // rounds to 3 and is kept as a number; 3000000000 stays an expression.
    if (!(rounded >= -2147483647.0 && rounded <= 2147483647.0)) continue;
    term->mode = QB_CHUNK_BY_NUMBER;
    // Going through int32_t keeps the sign in the bits: -1 is stored as 4294967295 and must be
    // cast back to a signed number when read.
    term->literalNumber = static_cast<uint32_t>(static_cast<int32_t>(rounded));
    term->literalIsNumber = true;
    term->literalRead = true;
    // From here on the term has no start, so a reader must test the mode before following the
    // pointer.
    term->start.reset();
  }
}

QBParseResult QBChunk::parseChunk(QBScriptPoint& sp, bool the) {
  (void)the;
  initPoint(sp);
  // Tells whether the chunk still needs something after it: true at the start and after "of",
  // false once an object term is read. It decides below whether a word that is no part of the
  // chunk is an error or is given back to the caller.
  bool expect_container = true;
  bool the_seen = false;
  // The kind of the last term stored, for the order check in parseTerm and for "to"; 0 before the
  // first term.
  int32_t previous = 0;
  int32_t pending = 0;
  const bool destination = source_kind_ != QB_CHUNK_SOURCE_PLAIN;
  for (;;) {
    QBTokenClass cls;
    const QBScanResult read = sp.next(cls);
    if (read == QBScanResult::kError) return QBParseResult::kFailed;
    if (read != QBScanResult::kOk) {
      if (expect_container) return fail(sp, QB_PE_CHUNK_MISSING);
      return QBParseResult::kOk;
    }
    if (cls != QB_TOKEN_IDENTIFIER) {
      if (!expect_container) {
        sp.backup();
        return QBParseResult::kOk;
      }
      // A number or quoted text can be the whole source or the container of text terms, but it
      // cannot own an object, as in "button 1 of 5", and it cannot be written to.
      if (hasObjectTerms()) return fail(sp, QB_PE_CHUNK_MISSING);
      if (destination) return fail(sp, QB_PE_CHUNK_NOT_A_SOURCE);
      return parseSource(sp, true, false, QB_PE_CHUNK_OPERAND);
    }

    const QBKeyword* row = nullptr;
    // A property word takes the same path as a word without a row. What it stands for is left to
    // the expression parser, or in a destination to the variable lookup.
    if (sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk || row->type == QB_KT_PROPERTY) {
      // A container name.
      if (!expect_container) {
        sp.backup();
        return QBParseResult::kOk;
      }
      if (destination) return parseDestinationName(sp, the_seen);
      if (parseSource(sp, false, the_seen, QB_PE_CHUNK_OPERAND) == QBParseResult::kFailed) return QBParseResult::kFailed;
      // Set only after the operand has parsed, so a failure leaves the kind as it was. An operand
      // that does not start with a word leaves it PLAIN.
      source_kind_ = QB_CHUNK_SOURCE_INDIRECT;
      return QBParseResult::kOk;
    }

    switch (row->type) {
      case QB_KT_THE:
        // Before any text term, "the" may lead to an ordinal, an object function or a container,
        // so it is only noted. If a container follows, the_seen makes parseSource give back two
        // words in place of one.
        if (destination || !hasTextTerms()) {
          the_seen = true;
          continue;
        }
        // "word 2 of the date": the rest is the container.
        return parseSource(sp, false, false, QB_PE_CHUNK_OPERAND);
      case QB_KT_CHUNK: {
        if (parseTerm(sp, row->code, pending, previous, expect_container) == QBParseResult::kFailed) return QBParseResult::kFailed;
        the_seen = false;
        continue;
      }
      case QB_KT_FUNCTION: {
        const uint32_t id = row->code;
        if (is_source_function(id)) {
          // After a text term the function's value is the text to cut, so it becomes an ordinary
          // container. Otherwise only the id is kept, and the function itself is the start of the
          // chunk.
          if (!destination && hasTextTerms()) return parseSource(sp, false, the_seen, QB_PE_CHUNK_OPERAND);
          ObjectTerms* terms = objectTerms();
          if (terms == nullptr) return QBParseResult::kFailed;
          terms->functionId = id;
          source_kind_ = QB_CHUNK_SOURCE_FUNCTION;
        } else if (int32_t kind = object_source_of(id); kind != 0) {
          source_kind_ = static_cast<int8_t>(kind);
          if (kind == QB_CHUNK_SOURCE_ME) {
            ObjectTerms* terms = objectTerms();
            if (terms == nullptr) return QBParseResult::kFailed;
            // The object is bound while parsing, not looked up when the chunk runs.
            terms->me = sp.getObject();
          }
        } else {
          if (!expect_container) {
            sp.backup();
            return QBParseResult::kOk;
          }
          // The command reports a destination that is no container.
          if (destination) {
            sp.backup();
            return QBParseResult::kFailed;
          }
          return parseSource(sp, false, the_seen, QB_PE_CHUNK_OPERAND);
        }
        // An empty pair of parentheses may follow: "me()".
        if (sp.next(cls) == QBScanResult::kOk) {
          if (cls != QB_TOKEN_OPEN_PAREN) {
            sp.backup();
          } else if (sp.next(cls) != QBScanResult::kOk || cls != QB_TOKEN_CLOSE_PAREN) {
            return fail(sp, QB_PE_CHUNK_OPERAND);
          }
        }
        return QBParseResult::kOk;
      }
      case QB_KT_PREPOSITION:
        // A preposition closes a chunk that can end here and stays for the caller to read; right
        // after "of" there is no complete chunk to close.
        if (expect_container) return fail(sp, QB_PE_CHUNK_PREPOSITION);
        sp.backup();
        return QBParseResult::kOk;
      case QB_KT_OF:
        expect_container = true;
        continue;
      case QB_KT_IN:
        // A text term leaves expect_container true, so "in" works as "of" after it. After an
        // object term the flag is false and the "in" goes back to the caller.
        if (expect_container) continue;  // "word 2 in tList"
        sp.backup();
        return QBParseResult::kOk;
      case QB_KT_TO: {
        QBChunkTerm* last = lastTerm(previous);
        if (last == nullptr || !qb_chunk_is_text_kind(last->kind)) {
          // The command's "to".
          sp.backup();
          return QBParseResult::kOk;
        }
        // A term takes one range, so the second "to" of "char 2 to 5 to 7" ends here.
        if (last->mode == QB_CHUNK_RANGE) return fail(sp, QB_PE_CHUNK_STACK);
        last->mode = QB_CHUNK_RANGE;
        if (literal_ ? !parseLiteral(sp, last->end)
                     : sp.parseExpression(false, false, last->end) == QBScanResult::kError || last->end == nullptr) {
          return fail(sp, QB_PE_CHUNK_BACKGROUND);
        }
        continue;
      }
      case QB_KT_PLURAL:
        // "marked" is the one plural word accepted inside a chunk. It sets a flag in the object
        // terms, and the loop goes on to the words it qualifies.
        if (row->code != QB_CHUNK_MARKED) return fail(sp, QB_PE_CHUNK_MISSING);
        if (objectTerms() == nullptr) return QBParseResult::kFailed;
        objects_->marked = true;
        continue;
      default:
        if (!expect_container) {
          sp.backup();
          return QBParseResult::kOk;
        }
        if (hasObjectTerms()) return fail(sp, QB_PE_CHUNK_MISSING);
        if (destination) return fail(sp, QB_PE_CHUNK_NOT_A_SOURCE);
        return parseSource(sp, false, the_seen, QB_PE_CHUNK_OPERAND);
    }
  }
}

// The term a range word extends: the one of the kind read last.
QBChunkTerm* QBChunk::lastTerm(int32_t kind) {
  // Object kinds and 0 give null, which makes parseChunk leave the "to" to the command, as in
  // "button 1 to".
  switch (kind) {
    case QB_CHUNK_LINE: return line_term_.get();
    case QB_CHUNK_ITEM: return item_term_.get();
    case QB_CHUNK_WORD: return word_term_.get();
    case QB_CHUNK_TOKEN: return token_term_.get();
    case QB_CHUNK_CHAR: return char_term_.get();
    default: return nullptr;
  }
}

QBParseResult QBChunk::parseTerm(QBScriptPoint& sp, int32_t code, int32_t& pending, int32_t& previous,
                       bool& expectContainer) {
  // "alias" has no meaning as a term.
  if (code < QB_CHUNK_ORDINAL_FIRST_CODE || code == QB_CHUNK_BY_ID ||
      code == QB_CHUNK_BY_EXPRESSION || code == QB_CHUNK_ALIAS) {
    return fail(sp, QB_PE_CHOOSE_NOT_A_TOOL);
  }
  // Ordinals (7 to 24) and kinds share one code column without overlapping, so the code alone
  // tells them apart. In "the first button" the 10 of "first" waits in pending until "button"
  // brings the next call.
  if (qb_chunk_is_ordinal(code)) {
    pending = code;
    return QBParseResult::kOk;
  }
  // Terms go from the finest out; only groups and stacks repeat.
  if (previous != 0 && (code > previous || (code == previous && code != QB_CHUNK_GROUP &&
                                            code != QB_CHUNK_STACK))) {
    // Kind codes grow from stack (39) to char (61), so a term must have a lower code than the one
    // before it. "char 1 of word 2" is 61, then 59, and passes; "word 2 of char 1" is 59, then 61,
    // and ends here.
    return fail(sp, QB_PE_CHUNK_DIRECTORY);
  }
  std::unique_ptr<QBChunkTerm> term(new QBChunkTerm);
  if (term == nullptr) return QBParseResult::kFailed;
  term->kind = static_cast<uint8_t>(code);
  QBTokenClass cls;
  if (code == QB_CHUNK_BACKGROUND || code == QB_CHUNK_CARD) {
    // "card button 2", "background field Name".
    const QBScanResult read = sp.next(cls);
    if (read == QBScanResult::kError) return QBParseResult::kFailed;
    if (read == QBScanResult::kOk) {
      const QBKeyword* row = nullptr;
      if (cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk &&
          row->type == QB_KT_CHUNK && row->code >= QB_CHUNK_CONTROL && row->code <= QB_CHUNK_FIELD) {
        // "card button 2" becomes kind 47 with writtenKind 43: a button that still records the
        // level it was written with. A word outside 46 to 56 goes back and is read as the selector
        // of the card or background itself.
        term->writtenKind = static_cast<uint8_t>(code);
        term->kind = static_cast<uint8_t>(row->code);
      } else {
        sp.backup();
      }
    }
  }
  if (pending != 0) {
    // An ordinal is a complete selector, so nothing more is read and start stays null. Clearing
    // pending keeps it from reaching the next term, as "card 2" in "the first button of card 2".
    term->mode = static_cast<uint8_t>(pending);
    pending = 0;
  } else {
    term->mode = QB_CHUNK_BY_EXPRESSION;
    const QBScanResult read = sp.next(cls);
    if (read == QBScanResult::kError) return QBParseResult::kFailed;
    if (read == QBScanResult::kOk) {
      const QBKeyword* row = nullptr;
      if (cls == QB_TOKEN_IDENTIFIER && sp.lookup(QB_TABLE_MAIN, row) == QBScanResult::kOk &&
          row->type == QB_KT_PROPERTY) {
        // The word is tested only for being a property, and it stays read, so the selector parse
        // goes on at the value itself: 1004 in "card id 1004".
        term->mode = QB_CHUNK_BY_ID;
      } else {
        sp.backup();
      }
    }
    const bool single = term->kind <= QB_CHUNK_FIELD;
    const bool parsed = literal_ ? parseLiteral(sp, term->start)
                                 : sp.parseExpression(single, false, term->start) == QBScanResult::kOk;
    if (!parsed || term->start == nullptr) {
      return fail(sp, QB_PE_CHUNK_CARD);
    }
  }
  // Copied now, because the move on the next line leaves term null.
  const int32_t kind = term->kind;
  if (!storeTerm(std::move(term))) return fail(sp, QB_PE_CHOOSE_NOT_A_TOOL);
  // An object term can end the chunk. A text term leaves the flag alone, because "word 2" still
  // needs something to take the word from.
  if (kind < QB_CHUNK_LINE) expectContainer = false;
  previous = kind;
  return QBParseResult::kOk;
}

bool QBChunk::storeTerm(std::unique_ptr<QBChunkTerm> term) {
  std::unique_ptr<QBChunkTerm>* slot = nullptr;
  // Every kind but the text kinds goes into the block of object terms.
  ObjectTerms* terms = qb_chunk_is_text_kind(term->kind) ? nullptr : objectTerms();
  // For a text kind terms is null on purpose; for the other kinds null means the block could not
  // be made.
  if (terms == nullptr && !qb_chunk_is_text_kind(term->kind)) return false;
  switch (term->kind) {
    case QB_CHUNK_URL:
    case QB_CHUNK_URLHEADER: slot = &terms->url; break;
    case QB_CHUNK_STACK:
    case QB_CHUNK_GROUP: {
      // Pushed at the front: the outermost written comes first.
      std::unique_ptr<QBChunkTerm>& list = term->kind == QB_CHUNK_STACK ? terms->stacks : terms->groups;
      // The old list must move into next before the head is replaced, or the earlier terms would
      // be freed. "group 1 of group 2" stores 1, then puts 2 in front of it, so a walk starts at
      // group 2 and goes inward.
      term->next = std::move(list);
      list = std::move(term);
      return true;
    }
    case QB_CHUNK_BACKGROUND: slot = &terms->background; break;
    case QB_CHUNK_CARD: slot = &terms->card; break;
    case QB_CHUNK_LINE: slot = &line_term_; break;
    case QB_CHUNK_ITEM: slot = &item_term_; break;
    case QB_CHUNK_WORD: slot = &word_term_; break;
    case QB_CHUNK_TOKEN: slot = &token_term_; break;
    case QB_CHUNK_CHAR: slot = &char_term_; break;
    default:
      // The kinds in this span without a case above share one slot, so a reader has to look at the
      // term's kind to know which object it is.
      if (term->kind >= QB_CHUNK_AUDIOCLIP && term->kind <= QB_CHUNK_FIELD) {
        slot = &terms->object;
        break;
      }
      return false;
  }
  *slot = std::move(term);
  return true;
}

// A word after a destination chunk: the variable written through, declared as a
// handler local when it is new.
QBParseResult QBChunk::parseDestinationName(QBScriptPoint& sp, bool theSeen) {
  // A variable holds text, not objects, so "button 1 of v" is refused as a destination.
  if (hasObjectTerms()) return fail(sp, QB_PE_CHUNK_OPERAND);
  if (theSeen) return fail(sp, QB_PE_CHUNK_BAD_TERM);
  QBHandler* handler = sp.getHandler();
  const QBString word = sp.getToken();
  if (handler == nullptr) return fail(sp, QB_PE_CHUNK_BAD_TERM);
  QBVarLocation where;
  switch (handler->lookupVar(word, where)) {
    case QBLookupResult::kFound:
      break;
    case QBLookupResult::kAbsent: {
      // With QBexplicitvariables set, an unknown name is an error and no local is made for it.
      if (QBexplicitvariables) return fail(sp, QB_PE_CHUNK_BAD_TERM);
      std::unique_ptr<QBExpression> constant;
      // Constants are looked up before the declaration; otherwise writing to a constant's name
      // would create a local with that name. Only kNotFound lets the declaration go on.
      const QBScanResult found = sp.lookupConstant(constant);
      if (found == QBScanResult::kOk) return fail(sp, QB_PE_CHUNK_BAD_TERM);
      if (found != QBScanResult::kNotFound) return QBParseResult::kFailed;
      if (!handler->declareLocal(word, QBString(), where)) return fail(sp, QB_PE_CHUNK_BAD_TERM);
      break;
    }
    default:
      return QBParseResult::kFailed;
  }
  // where has been filled by lookupVar or by declareLocal, so known and new variables go on alike
  // from here.
  container_.reset(new QBVarRef(where));
  if (container_ == nullptr) return QBParseResult::kFailed;
  container_is_variable_ = true;
  destination()->parse(sp, false);
  if (destination()->parseIndex(sp) == QBParseResult::kFailed) return QBParseResult::kFailed;
  // Set last, so that a failure above leaves the chunk unbound.
  source_kind_ = QB_CHUNK_SOURCE_VARIABLE;
  return QBParseResult::kOk;
}

// Moves whole terms, so modes, selectors and kept positions go along and the moved slots of other
// become null. A slot that is null in other leaves the term here untouched; a filled one replaces
// and frees it. Both arrays must list the slots in the same order.
void QBChunk::takeTextTerms(QBChunk& other) {
  std::unique_ptr<QBChunkTerm>* mine[] = {&char_term_, &token_term_, &word_term_, &item_term_, &line_term_};
  std::unique_ptr<QBChunkTerm>* theirs[] = {&other.char_term_, &other.token_term_, &other.word_term_,
                                            &other.item_term_, &other.line_term_};
  for (int i = 0; i < 5; ++i) {
    if (*theirs[i] != nullptr) *mine[i] = std::move(*theirs[i]);
  }
}
