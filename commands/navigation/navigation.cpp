/*
 * Parses and runs the script statements that go to a card, push and pop cards, and queue visual
 * effects. Each parse method stores expressions and keyword codes in its statement object, and the
 * matching exec evaluates them on each run. Go resolves its target from the outside in: stack,
 * then background, then card, and after that it settles the window and shows the card. While it
 * searches, filters are set on the stack and must come off before the card is shown. The
 * statements meet through shared globals: the default stack, the result, the recent and pushed
 * card lists, and the effect queue.
 */
#include "commands/navigation/navigation.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "commands/navigation/tracing.h"
#include "commands/values/put.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "core/script/handlercall.h"
#include "core/script/keywords.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "core/values/variable.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/objecthandle.h"
#include "objects/base/popup_menu.h"
#include "objects/control/group.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/effectrequest.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "platform/stream.h"

namespace {

// Codes of the main table.
constexpr uint16_t kPrepositionAs = 2;
// Codes of the visual table.
constexpr uint32_t kVisualEffectWord = 1;
// The visual table groups its codes in ranges, and parseWords tests them inclusively, so a new
// direction word needs a code from 3 to 13 and a new final image one from 37 to 41.
constexpr uint32_t kFirstDirection = 3;
constexpr uint32_t kLastDirection = 13;
constexpr uint32_t kVery = 29;
constexpr uint32_t kVerySlow = 30;
constexpr uint32_t kSlow = 31;
constexpr uint32_t kFast = 33;
constexpr uint32_t kVeryFast = 34;
constexpr uint32_t kFirstFinalImage = 37;
constexpr uint32_t kLastFinalImage = 41;
constexpr uint32_t kSound = 43;

// What comes before the first object word: any object code is allowed.
constexpr int32_t kNoObjectYet = 1000;

// Two spellings exist because the first message set is kept: stackFromString sets the lower-case
// one, and a later noSuchCard then leaves it in place.
const char kNoSuchCard[] = "No such card";
const char kNoSuchCardLower[] = "no such card";
const char kCantBuild[] = "can't build stack from string";

// A missing result object counts as not empty, so set_result_unless_set does not dereference a
// null QBresult. A number or an array also counts as not empty.
bool result_is_empty() {
  if (QBresult == nullptr) return false;
  const QBElement& held = QBresult->getValue();
  switch (held.kind) {
    case QB_VALUE_UNDEFINED:
      return true;
    case QB_VALUE_STRING:
      return held.textLength == 0;
    default:
      return false;
  }
}

// The first message wins, which lets an inner step give a more exact reason than its caller. It
// relies on clear_result having run first, or an old text would hide the new one.
void set_result_unless_set(const char* text) {
  if (result_is_empty()) QBresult->setString(QBString::fromCString(text));
}

void clear_result() {
  if (QBresult != nullptr) QBresult->clear(false);
}

// The value as text (a number is formatted); false when memory ran out.
bool value_text(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER) return ep.numberToString();
  // Arrays and undefined values become empty text instead of a failure, so a caller sees an empty
  // name and its lookup decides what happens.
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) ep.clear();
  return true;
}

// A whole-word match of the current token, any case.
bool token_is(const QBScriptPoint& sp, const char* word) {
  return util_equal_nocase(sp.getToken(), QBString::fromCString(word));
}

// Skips the next token when it is the word; any other token is put back.
bool skip_word(QBScriptPoint& sp, const char* word) {
  QBTokenClass cls;
  // At the end of the statement or on a scan error nothing was read that could be put back, so
  // there is no backup on this path.
  if (sp.next(cls) != QBScanResult::kOk) return false;
  if (cls == QB_TOKEN_IDENTIFIER && token_is(sp, word)) return true;
  sp.backup();
  return false;
}

// The window mode of a command word after "as"; 0 for none.
uint16_t window_mode(uint16_t command) {
  switch (command) {
    case QB_CMD_TOPLEVEL: return QB_MODE_TOPLEVEL;
    case QB_CMD_MODELESS: return QB_MODE_MODELESS;
    case QB_CMD_PALETTE: return QB_MODE_PALETTE;
    case QB_CMD_MODAL: return QB_MODE_MODAL;
    case QB_CMD_PULLDOWN: return QB_MODE_PULLDOWN;
    case QB_CMD_POPUP: return QB_MODE_POPUP;
    case QB_CMD_OPTION: return QB_MODE_OPTION;
    default: return 0;
  }
}

// The stack an object belongs to, or null.
QBStack* stack_of(QBObject* object) {
  QBObject* stack = object != nullptr ? object->getStack() : nullptr;
  // The type is checked before the cast because getStack is declared for objects in general and
  // the static_cast would not notice a different type.
  return stack != nullptr && stack->getType() == QB_TYPE_STACK ? static_cast<QBStack*>(stack) : nullptr;
}

QBStack* default_stack() {
  return QBdefaultstack != nullptr && QBdefaultstack->getType() == QB_TYPE_STACK
             ? static_cast<QBStack*>(QBdefaultstack)
             : nullptr;
}

// The stack of the card a history move showed.
QBStack* card_stack(QBCard* card) { return card != nullptr ? stack_of(card) : nullptr; }

// Reads a stack file carried in the text; null after setting the result.
QBStack* stack_from_file_text(const QBString& text) {
  QBStream* stream = os_open_memory_stream(text.sptr, text.length);
  QBStack* stack = nullptr;
  const QBStackFileStatus status = stream != nullptr && QBdispatcher != nullptr
                                       ? QBdispatcher->readStackFile("", "", stream, stack)
                                       : QBStackFileStatus::kFailed;
  os_close_file(stream);
  // Both tests matter: a good status without a stack is treated as a failure too, so a caller that
  // gets a non-null pointer can use it at once.
  if (status != QBStackFileStatus::kOk || stack == nullptr) {
    set_result_unless_set(kCantBuild);
    return nullptr;
  }
  return stack;
}

// Searches the whole text, in any case, not just its start. The header has 11 characters without
// the closing zero, so a text of 10 or fewer ends the loop before the first compare, and no
// compare reads past the end.
bool contains_header(const QBString& text) {
  static const char kHeader[] = "# Quillbox ";
  const uint32_t n = sizeof kHeader - 1;
  for (uint32_t at = 0; at + n <= text.length; ++at) {
    if (util_compare_nocase(text.sptr + at, kHeader, n) == 0) return true;
  }
  return false;
}

}  // namespace

// ----------------------------------------------------------------------------- go

QBParseResult QBGo::parseTermExpression(QBScriptPoint& sp, QBChunkTerm& term) {
  // Records the go error on top of whatever the expression parser reported; the expression itself
  // ends up owned by the term.
  if (sp.parseExpression(false, false, term.start) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_GO_EXPRESSION, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

// Takes ownership of the term and files it by kind. Stacks are put in front, so for 'card 3 of
// stack "A" of stack "B"' the list becomes B, then A: the outer stack is the head, as targetStack
// expects. Backgrounds and cards may occur once; a second one breaks out of the switch to the
// plural error, and the term is deleted on return.
QBParseResult QBGo::placeTerm(QBScriptPoint& sp, std::unique_ptr<QBChunkTerm> term) {
  switch (term->kind) {
    case QB_CHUNK_STACK:
      term->next = std::move(stacks_);
      stacks_ = std::move(term);
      return QBParseResult::kOk;
    case QB_CHUNK_BACKGROUND:
      if (background_ != nullptr) break;
      background_ = std::move(term);
      return QBParseResult::kOk;
    case QB_CHUNK_CARD:
      if (card_ != nullptr) break;
      card_ = std::move(term);
      return QBParseResult::kOk;
    default:
      QBparseerrors.addParse(QB_PE_GO_BAD_OBJECT, sp);
      return QBParseResult::kFailed;
  }
  QBparseerrors.addParse(QB_PE_GO_BAD_PLURAL, sp);
  return QBParseResult::kFailed;
}

// Reads what follows "in". Naming a stack or window fills window_ or sets this_window_, and exec
// then takes over that window. The other form sets neither, which exec reads as opening the stack
// in a window of its own.
QBParseResult QBGo::parseIn(QBScriptPoint& sp) {
  sp.skip(QB_TABLE_MAIN, QB_KT_THE);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, QB_CHUNK_STACK) == QBScanResult::kOk) {
    // "window" and "stack" share the stack's code.
    sp.skip(QB_TABLE_MAIN, QB_KT_OF);
    if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, QB_CHUNK_THIS) == QBScanResult::kOk) {
      sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, QB_CHUNK_STACK);
      // Just a flag is kept, since the default stack is looked up when the statement runs and may
      // differ from one run to the next.
      this_window_ = true;
      return QBParseResult::kOk;
    }
    if (sp.parseExpression(false, false, window_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_GO_WINDOW, sp);
      return QBParseResult::kFailed;
    }
    return QBParseResult::kOk;
  }
  // "in a new window without dialog" opens in the stack's own window.
  if (!skip_word(sp, "a")) skip_word(sp, "an");
  // Each of these words is optional and a missing one is no error; they are consumed so that the
  // statement ends after them.
  skip_word(sp, "new");
  skip_word(sp, "window");
  if (skip_word(sp, "without")) skip_word(sp, "dialog");
  return QBParseResult::kOk;
}

// Turns an ordinal that got no object word into a card term, so "go next" means the next card.
// Zero means no ordinal is waiting. It is reset here so that the same ordinal cannot be used
// twice.
QBParseResult QBGo::takePending(QBScriptPoint& sp, int32_t& pending) {
  if (pending == 0) return QBParseResult::kOk;
  if (card_ != nullptr) {
    QBparseerrors.addParse(QB_PE_GO_BAD_PLURAL, sp);
    return QBParseResult::kFailed;
  }
  card_.reset(new QBChunkTerm);
  if (card_ == nullptr) return QBParseResult::kFailed;
  card_->mode = static_cast<uint8_t>(pending);
  card_->kind = QB_CHUNK_CARD;
  pending = 0;
  return QBParseResult::kOk;
}

// Reads words in a loop until the target is complete. Forms such as home, back or "as" return from
// inside the loop; the others leave it with a break, and the code after the loop decides from
// expecting, pending and any_term whether the target is whole.
QBParseResult QBGo::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PROPERTY, QB_P_INVISIBLE) == QBScanResult::kOk) visible_ = false;
  // True while an object is still required: at the start and again after "of". A statement may end
  // normally once it is false.
  bool expecting = true;
  int32_t pending = 0;  // an ordinal waiting for its object word
  int32_t previous = kNoObjectYet;
  bool any_term = false;
  QBScanResult read;
  for (;;) {
    QBTokenClass cls;
    read = sp.next(cls);
    if (read == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_GO_EXPRESSION, sp);
      return QBParseResult::kFailed;
    }
    if (read != QBScanResult::kOk || cls != QB_TOKEN_IDENTIFIER) break;
    const QBKeyword* row = nullptr;
    // The go table is asked first, so a word in both tables gets its go meaning.
    if (sp.lookup(QB_TABLE_GO, row) != QBScanResult::kOk &&
        sp.lookup(QB_TABLE_MAIN, row) != QBScanResult::kOk) break;
    switch (row->type) {
      case QB_KT_THE:
      case QB_KT_TO:
        continue;
      case QB_KT_CHUNK: {
        const int32_t code = row->code;
        // These words name a place in the card history and finish the target. They are stored as a
        // card term whose mode is the word's code, which targetCard later switches on.
        if (code == kStart || code == kFinish || code == kBack || code == kForth) {
          if (card_ != nullptr) {
            QBparseerrors.addParse(QB_PE_GO_BAD_PLURAL, sp);
            return QBParseResult::kFailed;
          }
          card_.reset(new QBChunkTerm);
          if (card_ == nullptr) return QBParseResult::kFailed;
          card_->mode = static_cast<uint8_t>(code);
          card_->kind = QB_CHUNK_CARD;
          if (code == kStart || code == kFinish) {
            sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, QB_CHUNK_CARD);
            return QBParseResult::kOk;
          }
          // An optional count.
          QBScriptPoint saved(sp);
          {
            QBErrorSuppressor quiet;
            // The count is tried, not required. The errors of a failed try are suppressed and the
            // script point is restored, so the words after "back" stay unread for whatever
            // statement follows.
            if (sp.parseExpression(false, false, card_->start) == QBScanResult::kOk) return QBParseResult::kOk;
          }
          sp.restore(saved);
          return QBParseResult::kOk;
        }
        // Home and help are complete stack terms, so parsing stops here and no card can be named
        // with them.
        if (code == kHome || code == kHelp) {
          std::unique_ptr<QBChunkTerm> term(new QBChunkTerm);
          if (term == nullptr) return QBParseResult::kFailed;
          term->mode = static_cast<uint8_t>(code);
          term->kind = QB_CHUNK_STACK;
          term->next = std::move(stacks_);
          stacks_ = std::move(term);
          return QBParseResult::kOk;
        }
        // The ordinal comes before its object word, so it is held until that word tells which kind
        // of term it belongs to.
        if (qb_chunk_is_ordinal(code)) {
          pending = code;
          continue;
        }
        // An object word.
        const bool whole_text = code == QB_CHUNK_URL || code >= QB_CHUNK_FIELD;
        const int32_t kind = whole_text ? QB_CHUNK_CARD : code;
        // Object codes may stay equal or fall from left to right, which means from the small
        // object to the one that holds it. Equal codes must pass, because a stack may be followed
        // by its main stack; a second card also passes here and is stopped by placeTerm.
        if (kind > previous) {
          QBparseerrors.addParse(QB_PE_GO_BAD_ORDER, sp);
          return QBParseResult::kFailed;
        }
        previous = kind;
        std::unique_ptr<QBChunkTerm> term(new QBChunkTerm);
        if (term == nullptr) return QBParseResult::kFailed;
        term->kind = static_cast<uint8_t>(kind);
        if (pending != 0) {
          term->mode = static_cast<uint8_t>(pending);
          pending = 0;
        } else if (whole_text) {
          // "url X" or "line 2 of field 3": the whole text names the card.
          sp.backup();
          // The object word was put back because it is part of the expression itself: the value of
          // the whole phrase is what names the card.
          term->mode = QB_CHUNK_BY_EXPRESSION;
          if (parseTermExpression(sp, *term) == QBParseResult::kFailed) return QBParseResult::kFailed;
        } else {
          // A property word after the object word, as in "card id 1004", makes the value an id;
          // without one the value is looked up by expression.
          term->mode = static_cast<uint8_t>(sp.skip(QB_TABLE_MAIN, QB_KT_PROPERTY) == QBScanResult::kOk ? QB_CHUNK_BY_ID : QB_CHUNK_BY_EXPRESSION);
          if (parseTermExpression(sp, *term) == QBParseResult::kFailed) return QBParseResult::kFailed;
        }
        if (placeTerm(sp, std::move(term)) == QBParseResult::kFailed) return QBParseResult::kFailed;
        any_term = true;
        expecting = false;
        continue;
      }
      case QB_KT_PREPOSITION: {
        // A preposition straight after "go" or "of" leaves the target without an object, so it is
        // an error and not the end of the statement.
        if (expecting) {
          QBparseerrors.addParse(QB_PE_GO_NO_TARGET, sp);
          return QBParseResult::kFailed;
        }
        // A preposition other than "as" is not part of go; it is put back for the code that reads
        // on.
        if (row->code != kPrepositionAs) {
          sp.backup();
          return QBParseResult::kOk;
        }
        const QBKeyword* mode = nullptr;
        // Window modes are words of the command table, so the token has to be found there as a
        // command and also be one that window_mode knows; other commands give 0 and are refused.
        if (sp.next(cls) != QBScanResult::kOk || sp.lookup(QB_TABLE_COMMAND, mode) != QBScanResult::kOk ||
            mode->type != QB_KT_COMMAND || window_mode(mode->code) == 0) {
          QBparseerrors.addParse(QB_PE_GO_BAD_MODE, sp);
          return QBParseResult::kFailed;
        }
        mode_ = window_mode(mode->code);
        return QBParseResult::kOk;
      }
      case QB_KT_OF:
        expecting = true;
        continue;
      case QB_KT_IN:
        // This path returns without reaching the code after the loop, so an ordinal still waiting,
        // as in "go next in window X", has to become a card term now.
        if (takePending(sp, pending) == QBParseResult::kFailed) return QBParseResult::kFailed;
        return parseIn(sp);
      case QB_KT_PLURAL:
        if (row->code != QB_CHUNK_MARKED) {
          QBparseerrors.addParse(QB_PE_GO_BAD_PLURAL, sp);
          return QBParseResult::kFailed;
        }
        // The loop goes on with the ordinal still waiting, so "next marked card" and plain "next
        // marked" both work. The flag narrows the card search in targetCard.
        marked_ = true;
        continue;
      default:
        // A known word with no meaning here ends a complete target and is put back. After "of" it
        // is an error, since an object word had to follow.
        if (!expecting) {
          sp.backup();
          return QBParseResult::kOk;
        }
        if (any_term) {
          QBparseerrors.addParse(QB_PE_GO_BAD_PLURAL, sp);
          return QBParseResult::kFailed;
        }
        // Any other expression names a card ("go it").
        sp.backup();
        card_.reset(new QBChunkTerm);
        if (card_ == nullptr) return QBParseResult::kFailed;
        card_->mode = QB_CHUNK_BY_EXPRESSION;
        card_->kind = QB_CHUNK_CARD;
        if (parseTermExpression(sp, *card_) == QBParseResult::kFailed) return QBParseResult::kFailed;
        any_term = true;
        expecting = false;
        continue;
    }
  }
  // The loop ended at the end of the statement, a token that is no word, or a word
  // of neither table.
  const bool token = read == QBScanResult::kOk;
  // When read is kOk the last token was fetched but not used, so it is put back for the next
  // reader; at the end of the statement there is none to return.
  if (!expecting) {
    if (token) sp.backup();
    return QBParseResult::kOk;
  }
  if (pending != 0) {
    if (takePending(sp, pending) == QBParseResult::kFailed) return QBParseResult::kFailed;
    if (token) sp.backup();
    return QBParseResult::kOk;
  }
  // Nothing usable followed "go", so there is no target at all. This is a parse error, unlike a
  // target that is merely not found when the statement runs.
  if (!token) {
    QBparseerrors.addParse(QB_PE_GO_NOTHING, sp);
    return QBParseResult::kFailed;
  }
  if (any_term) {
    QBparseerrors.addParse(QB_PE_GO_BAD_PLURAL, sp);
    return QBParseResult::kFailed;
  }
  // "go tName" or 'go "Main"': a stack named by an expression.
  sp.backup();
  std::unique_ptr<QBChunkTerm> term(new QBChunkTerm);
  if (term == nullptr) return QBParseResult::kFailed;
  term->mode = QB_CHUNK_BY_EXPRESSION;
  term->kind = QB_CHUNK_STACK;
  if (parseTermExpression(sp, *term) == QBParseResult::kFailed) return QBParseResult::kFailed;
  // Plain assignment is enough: an earlier stack term would have set any_term and ended in the
  // error above, so the list is empty here.
  stacks_ = std::move(term);
  return QBParseResult::kOk;
}

// Reports at the statement's own position, which initPoint recorded during parse, and returns the
// error status so that callers can fail in one expression.
QBExecStatus QBGo::fail(QBExecError code) {
  QBexecerrors.addExec(code, line_, column_);
  return QBExecStatus::kError;
}

// A missing card is not a script error: the handler goes on and can test the result. QBPop::exec
// uses the same answer.
QBExecStatus QBGo::noSuchCard() {
  set_result_unless_set(kNoSuchCard);
  return QBExecStatus::kNormal;
}

// Tries the text as a carried stack file, then as the id or name of a stack, then as an object
// reference. Type QB_CHUNK_STACK stops after the first step; targetCard passes it when a card
// lookup failed. The card is filled in when the reference names a card, and is null otherwise. The
// old result is cleared first, so a message found afterwards comes from this call.
QBStack* QBGo::stackFromString(QBExecPoint& value, int32_t type, QBCard*& card) {
  card = nullptr;
  clear_result();
  if (!value_text(value)) return nullptr;
  const QBString text = value.getString();
  if (contains_header(text)) return stack_from_file_text(text);
  if (type == QB_CHUNK_STACK) return nullptr;
  QBStack* from = default_stack();
  QBStack* found = nullptr;
  if (from != nullptr) {
    if (type == QB_CHUNK_BY_ID) {
      double number;
      // The range test comes before the cast, which would be undefined for a value that does not
      // fit. Rounding is to the nearest whole number: 12.5 gives 13, and 65535 stays 65535. A text
      // that is no number goes on to the reference step.
      if (util_strtonum(text, number, value.convertOctals) && number >= 0 && number <= UINT16_MAX) {
        found = from->findStackByAltId(static_cast<uint16_t>(std::floor(number + 0.5)));
      }
    } else {
      found = from->findStackByName(text);
    }
  }
  if (found != nullptr) return found;
  // A reference such as 'card 3 of stack "Main"'; only plain selectors are read, so
  // nothing in the text runs.
  QBObject* object = nullptr;
  {
    // Text that is no reference is an ordinary outcome here, so its parse and execution errors are
    // kept off the error lists and become the result message below.
    QBErrorSuppressor quiet;
    QBScriptPoint sp(value);
    QBChunk reference(false);
    uint32_t part = 0;
    QBExecPoint work;
    work.settingsFrom(value);
    work.object = value.object;
    work.handlerList = value.handlerList;
    work.handler = value.handler;
    if (!sp.valid() || !reference.parseReference(sp) ||
        !reference.resolveObject(work, object, part, false)) {
      // The pointer is cleared so that a failed resolve cannot leave an object behind that the
      // code below would go to.
      object = nullptr;
    }
  }
  if (object == nullptr) {
    set_result_unless_set(kNoSuchCardLower);
    return nullptr;
  }
  if (object->getType() == QB_TYPE_STACK) return static_cast<QBStack*>(object);
  if (object->getType() == QB_TYPE_CARD) {
    card = static_cast<QBCard*>(object);
    return stack_of(object);
  }
  return nullptr;
}

// Resolves the stack part of the target. When done is true the caller must return status at once;
// when it is false the returned stack may still be null, because there may be no default stack.
QBStack* QBGo::targetStack(QBExecPoint& ep, QBCard*& card, bool& done, QBExecStatus& status) {
  done = false;
  card = nullptr;
  if (stacks_ == nullptr) return default_stack();
  QBStack* stack = nullptr;
  const QBChunkTerm& term = *stacks_;
  switch (term.mode) {
    case kHome: {
      stack = QBStack::getHomeStack();
      QBStack* current = default_stack();
      // Going home leaves the current stack, which is closed and given the chance to be destroyed;
      // current must not be used after this. When the home stack is already the default one it
      // stays open.
      if (stack != current && current != nullptr) {
        current->close();
        current->checkDestroy();
      }
      break;
    }
    case kHelp: {
      QBStack* from = default_stack();
      stack = from != nullptr ? from->findStackByName(QBString::fromCString("Help")) : nullptr;
      break;
    }
    case QB_CHUNK_THIS:
      stack = default_stack();
      break;
    case QB_CHUNK_BY_ID:
    case QB_CHUNK_BY_EXPRESSION: {
      // The value gets the object and handler of the running script, because stackFromString
      // passes them on when it resolves a reference in the text.
      QBExecPoint value;
      value.settingsFrom(ep);
      value.object = ep.object;
      value.handlerList = ep.handlerList;
      value.handler = ep.handler;
      if (term.start == nullptr || term.start->eval(value) == QBEvalStatus::kError) {
        done = true;
        status = fail(QB_EE_GO_WINDOW);
        return nullptr;
      }
      stack = stackFromString(value, term.mode, card);
      break;
    }
    default:
      // "go next stack": stacks have no order to step through, so there is no next
      // one; go ends without an error of its own.
      done = true;
      status = QBExecStatus::kError;
      return nullptr;
  }
  // The head of the list is the outer stack and the next term names a stack inside it. For 'stack
  // "A" of stack "B"', B was found above and A is looked up among its substacks here.
  if (stack != nullptr && term.next != nullptr) {
    const QBChunkTerm& sub = *term.next;
    QBExecPoint value;
    value.settingsFrom(ep);
    if ((sub.mode != QB_CHUNK_BY_ID && sub.mode != QB_CHUNK_BY_EXPRESSION) || sub.start == nullptr ||
        sub.start->eval(value) == QBEvalStatus::kError || !value_text(value)) {
      done = true;
      status = fail(QB_EE_CHUNK_BAD_STACK);
      return nullptr;
    }
    // A card found through the outer stack's text does not belong to the substack, so it is
    // dropped and the substack's own card is used.
    card = nullptr;
    if (sub.mode == QB_CHUNK_BY_ID) {
      double number;
      stack = util_strtonum(value.getString(), number, value.convertOctals) && number >= 0 && number <= UINT16_MAX
                  ? stack->findSubstackByAltId(static_cast<uint16_t>(std::floor(number + 0.5)))
                  : nullptr;
    } else {
      stack = stack->findSubstackByName(value.getString());
    }
  }
  if (stack == nullptr) {
    done = true;
    status = noSuchCard();
  }
  return stack;
}

// Finds the card within the stack chosen before. The stack parameter is also an output: a history
// move or a carried stack file may lead to another stack, and the caller must go on with that one.
// As in targetStack, done means return status now.
QBCard* QBGo::targetCard(QBExecPoint& ep, QBStack*& stack, QBCard* delivered, bool& history, bool& done,
                         QBExecStatus& status) {
  done = false;
  history = false;
  if (card_ == nullptr) {
    return delivered != nullptr ? delivered : stack->cardByOrdinal(QB_CHUNK_THIS, QBString(), QB_TYPE_CARD);
  }
  const QBChunkTerm& term = *card_;
  QBCard* card = nullptr;
  switch (term.mode) {
    case kStart:
    case kFinish:
    case kBack:
    case kForth:
    case QB_CHUNK_RECENT: {
      // The history crosses stacks and backgrounds, so a background filter set by exec must not
      // restrict it.
      stack->setBackgroundFilter(0);
      int32_t steps = 1;
      if (term.start != nullptr) {
        QBExecPoint value;
        value.settingsFrom(ep);
        double count;
        // Accepts a number or a non-empty text that reads as one. For text, util_strtonum has
        // already filled count; for the other kinds it is taken from value.number below.
        if (term.start->eval(value) == QBEvalStatus::kError ||
            !(value.kind == QB_VALUE_NUMBER || value.kind == QB_VALUE_BOTH ||
              (value.kind == QB_VALUE_STRING && value.length != 0 &&
               util_strtonum(value.getString(), count, value.convertOctals)))) {
          done = true;
          status = noSuchCard();
          return nullptr;
        }
        if (value.kind != QB_VALUE_STRING) count = value.number;
        // The list is a ring of at most a few dozen entries: longer walks only wrap.
        count = std::floor(count + 0.5);
        // The limit is applied before the cast, since converting a double that does not fit is
        // undefined. For example 2.5 has become 3 steps, and 70000 is cut to 65535.
        steps = count > UINT16_MAX ? UINT16_MAX : count < -UINT16_MAX ? -UINT16_MAX : static_cast<int32_t>(count);
      }
      if (term.mode == kStart || term.mode == kFinish) {
        card = QBrecentcards.goEnd(term.mode == kStart);
      } else {
        // Back and recent count backwards, so "back 2" moves by -2 and "back -2" moves forward by
        // 2.
        card = QBrecentcards.goRelative(term.mode == kForth ? steps : -steps);
      }
      history = true;
      // A history without a card to show ends go normally, and no message is set here.
      if (card == nullptr) {
        done = true;
        status = QBExecStatus::kNormal;
        return nullptr;
      }
      // The card may live in a stack other than the one the search began in. The result can be
      // null, which exec checks before using it.
      stack = card_stack(card);
      return card;
    }
    case QB_CHUNK_BY_ID:
    case QB_CHUNK_BY_EXPRESSION: {
      QBExecPoint value;
      value.settingsFrom(ep);
      value.object = ep.object;
      value.handlerList = ep.handlerList;
      value.handler = ep.handler;
      if (term.start == nullptr || term.start->eval(value) == QBEvalStatus::kError || !value_text(value)) {
        stack->setBackgroundFilter(0);
        done = true;
        status = noSuchCard();
        return nullptr;
      }
      // Limits the lookup to marked cards. When a card is found the limit is still on at the
      // return, and exec lifts it afterwards.
      if (marked_) stack->setMarkedOnly(true);
      card = stack->cardByOrdinal(static_cast<uint16_t>(term.mode), value.getString(), QB_TYPE_CARD);
      if (card != nullptr) return card;
      stack->setMarkedOnly(false);
      stack->setBackgroundFilter(0);
      QBCard* carried = nullptr;
      // The text matched no card, so it may itself hold a stack file. Passing QB_CHUNK_STACK keeps
      // stackFromString from trying names or references, and the new stack's current card becomes
      // the target.
      QBStack* built = stackFromString(value, QB_CHUNK_STACK, carried);
      if (built == nullptr) {
        done = true;
        status = noSuchCard();
        return nullptr;
      }
      stack = built;
      return built->getCurrentCard();
    }
    default:
      if (qb_chunk_is_ordinal(term.mode)) {
        if (marked_) stack->setMarkedOnly(true);
        return stack->cardByOrdinal(static_cast<uint16_t>(term.mode), QBString(), QB_TYPE_CARD);
      }
      // The parser makes no other kind; one that came here cannot be gone to.
      done = true;
      status = fail(QB_EE_GO_NOTHING);
      return nullptr;
  }
}

// Runs in fixed stages, and the order matters: the stack has to be known before the background
// filter can be set on it, the filter has to be on while targetCard searches, and windows are
// touched after the target is certain, so a target not found leaves the windows on screen as
// targetStack left them.
QBExecStatus QBGo::exec(QBExecPoint& ep) {
  QBObject* self = dynamic_cast<QBObject*>(ep.object);
  QBStack* own = stack_of(self);
  QBRectangle place{};
  if (own != nullptr) place = own->getRect();
  // The script's own stack gives the place for the new window, but a closed or missing one says
  // nothing about the screen, so the top stack's rectangle is used instead.
  if ((own == nullptr || !own->isOpen()) && QBtopstack != nullptr) place = QBtopstack->getRect();
  clear_result();
  if (!hasTerms()) return fail(QB_EE_GO_NOTHING);

  bool done = false;
  QBExecStatus status = QBExecStatus::kNormal;
  QBCard* delivered = nullptr;
  QBStack* stack = targetStack(ep, delivered, done, status);
  if (done) return status;
  if (stack == nullptr) return noSuchCard();
  // A stack shown as a menu hangs from the button whose script asked for it, which
  // tracks it while it is shown; only one popup menu is tracked at a time.
  QBObject* opener = nullptr;
  if (stacks_ != nullptr && (mode_ == QB_MODE_PULLDOWN || mode_ == QB_MODE_POPUP || mode_ == QB_MODE_OPTION)) {
    if (self == nullptr || self->getType() != QB_TYPE_BUTTON || QBmenuobject != nullptr) return fail(QB_EE_GO_MENU_MODE);
    opener = self;
    const QBObject* holder = self->getStack();
    const QBRectangle at = holder != nullptr ? holder->getRect() : QBRectangle{};
    place = self->getRect();
    // The button's rectangle is relative to its stack, so the stack's corner is added: a button at
    // 20,30 in a stack at 100,200 gives 120,230.
    place.x = static_cast<int16_t>(place.x + at.x);
    place.y = static_cast<int16_t>(place.y + at.y);
  }

  if (background_ != nullptr) {
    QBGroup* group = nullptr;
    const QBChunkTerm& term = *background_;
    if (qb_chunk_is_ordinal(term.mode)) {
      group = stack->backgroundByOrdinal(static_cast<uint16_t>(term.mode), QBString(), QB_TYPE_GROUP);
    } else if (term.mode == QB_CHUNK_BY_ID || term.mode == QB_CHUNK_BY_EXPRESSION) {
      QBExecPoint value;
      value.settingsFrom(ep);
      if (term.start == nullptr || term.start->eval(value) == QBEvalStatus::kError || !value_text(value)) return fail(QB_EE_GO_EXPRESSION);
      group = stack->backgroundByOrdinal(static_cast<uint16_t>(term.mode), value.getString(), QB_TYPE_GROUP);
    }
    if (group == nullptr) return noSuchCard();
    // From here until the filter is lifted, card lookups in this stack are limited to cards with
    // this group, so an ordinal counts within the background.
    stack->setBackgroundFilter(group->getId());
  }

  bool history = false;
  // targetCard may replace stack, so the one that carries the filters is remembered. They are
  // removed before done is looked at, so a failed search does not leave the stack restricted.
  QBStack* filtered = stack;
  QBCard* card = targetCard(ep, stack, delivered, history, done, status);
  filtered->setMarkedOnly(false);
  filtered->setBackgroundFilter(0);
  if (done) return status;
  if (card == nullptr || stack == nullptr) return noSuchCard();

  uint16_t mode = mode_;
  // A stack style above zero maps to the window mode two higher, so style 1 gives mode 3. With
  // style 0 the mode stays as it is and openWindow receives QB_MODE_AS_STYLE.
  if (mode == QB_MODE_AS_STYLE && stack->getStyle() != 0) mode = static_cast<uint16_t>(stack->getStyle() + 2);

  // The stack whose window is taken, and the size of the stack before it took it.
  std::optional<QBObjectHandle> giver;
  QBRectangle before{};
  if (window_ == nullptr && !this_window_) {
    if (mode >= QB_MODE_MODELESS && mode != QB_MODE_AS_STYLE) {
      // The lock is set to zero outright, whatever its value, and pending changes are drawn before
      // a window of these modes opens. The stack that takes over an existing window skips this.
      QBlockscreen = 0;
      if (QBStack* current = default_stack()) current->showCards(0);
      QBstacks.redrawAll(false);
    }
  } else {
    QBStack* holder = nullptr;
    if (this_window_) {
      holder = default_stack();
    } else {
      QBExecPoint value;
      value.settingsFrom(ep);
      if (window_->eval(value) == QBEvalStatus::kError) return fail(QB_EE_GO_MENU);
      double id = 0;
      const bool number = value.kind == QB_VALUE_NUMBER || value.kind == QB_VALUE_BOTH;
      if (number) id = value.number;
      // Anything that reads as a number is taken as a window id, so a stack whose name is a number
      // cannot be named here by that text. Other text is looked up as a stack name.
      if (number || (value.kind == QB_VALUE_STRING && value.length != 0 &&
                     util_strtonum(value.getString(), id, value.convertOctals))) {
        // A window id, as the platform gave it.
        id = std::floor(id + 0.5);
        QBDrawable* window = nullptr;
        // The bounds are tested before the cast to 32 bits; an id outside them leaves holder null
        // and ends in the error below.
        if (id >= 0 && id <= UINT32_MAX && QBscreen != nullptr &&
            QBscreen->idToWindow(static_cast<uint32_t>(id), window)) {
          holder = QBstacks.findByWindow(window);
        }
      } else {
        if (!value_text(value)) return fail(QB_EE_GO_MENU);
        QBStack* from = own != nullptr ? own : default_stack();
        holder = from != nullptr ? from->findStackByName(value.getString()) : nullptr;
      }
    }
    if (holder == nullptr || !holder->isOpen()) return fail(QB_EE_GO_MENU);
    // A stack told to use its own window needs no exchange: giver stays empty and the rest is an
    // ordinary card change.
    if (holder != stack) {
      holder->focusOut();
      // The stack leaves a window it may be open in elsewhere.
      stack->close();
      // Must be read before takeWindow, because the size is compared afterwards to decide whether
      // resizeStack is sent.
      before = stack->getRect();
      if (!stack->takeWindow(holder)) return fail(QB_EE_GO_MENU);
      // Set once the window has really changed hands. A handle is kept instead of a pointer
      // because the stack could be deleted during the card change, and get then has to be checked.
      giver.emplace(holder);
    }
  }

  if (!visible_) stack->setFlag(false, QB_FLAG_VISIBLE);
  bool shown = false;
  {
    TracingSuspended untraced;
    QBObjectHandle opened_by(opener);
    // The steps depend on each other, and the first failure stops the rest. The opener is checked
    // again through its handle after goCard, since the button may be gone by then. A history move
    // passes false as the second argument.
    shown = stack->goCard(card, !history, true) &&
            (opener == nullptr || (opened_by.get() != nullptr && opener->openMenu(stack))) && stack->openWindow(place, mode);
    // Undoes the menu state of the button when any of the steps failed, again after checking that
    // the button still exists.
    if (!shown && opened_by.get() != nullptr) opener->closeMenu(false, true);
  }
  if (giver.has_value()) {
    QBCard* current = stack->getCurrentCard();
    if (shown && current != nullptr) {
      const QBRectangle now = current->getRect();
      // The message goes out when either measure differs: from 400 by 300 to 640 by 480 it carries
      // 640, 480, 400, 300, while an equal size sends nothing.
      if (now.width != before.width || now.height != before.height) {
        current->sendMessageWithRect("resizeStack"_qb, now.width, now.height, before.width,
                                     before.height);
      }
    }
    if (shown) {
      // Effects queued for the change are taken with it, as by a card change.
      effect_queue_clear();
      stack->updateRect(stack->cardRect());
    }
    // The stack that gave its window closes quietly, whatever became of the change:
    // its scripts heard it close, and it has no window left.
    if (auto* gave = static_cast<QBStack*>(giver->get())) {
      // Messages are locked for this block, and the saved value comes back when it ends, before
      // focusIn below.
      QBSavedGlobal<bool> quiet(QBlockmessages, true);
      gave->close();
    }
    if (shown) stack->focusIn();
  }
  // Tested this late on purpose: the stack that gave up its window has to be closed even when the
  // card change failed.
  if (!shown) return QBExecStatus::kError;
  // Palettes, dialogs and menus do not become the default stack, so later statements still refer
  // to the stack that was current before.
  if (stack->getMode() == QB_MODE_TOPLEVEL || stack->getMode() == QB_MODE_LOCKED) QBdefaultstack = stack;
  if (QBmousestack != nullptr) QBmousestack->resetCursor(true);
  return QBlowmemory ? QBExecStatus::kError : QBExecStatus::kNormal;
}

// --------------------------------------------------------------------------- push

QBParseResult QBPush::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // The word "card" after "recent" is optional.
  if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, QB_CHUNK_RECENT) == QBScanResult::kOk) {
    recent_ = true;
    sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, QB_CHUNK_CARD);
    return QBParseResult::kOk;
  }
  // "push card" alone is the current card; "push card 3" a reference.
  QBScriptPoint saved(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, QB_CHUNK_CARD) == QBScanResult::kOk) {
    QBTokenClass cls;
    const QBScanResult read = sp.next(cls);
    if (read == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_PUSH_CARD, sp);
    return QBParseResult::kFailed;
  }
  // The end of the statement right after "card" leaves both reference_ and recent_ unset, which
  // exec takes as the current card.
  if (read != QBScanResult::kOk) return QBParseResult::kOk;
    // In "if x then push card else ..." the "else" belongs to the if statement, so it is put back
    // and the current card is meant.
    if (tokenIsElse(sp)) {
      sp.backup();
      return QBParseResult::kOk;
    }
    // Something follows "card", so reading goes back to before that word and the chunk parser sees
    // the whole reference.
    sp.restore(saved);
  }
  reference_.reset(new QBChunk(false));
  if (reference_ == nullptr || reference_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_PUSH_CARD, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

// Picks the card from the reference, the recent list or the default stack, in that order. With no
// default stack the card stays null and is handed to push, whose answer becomes the status; no
// execution error is added in that case.
QBExecStatus QBPush::exec(QBExecPoint& ep) {
  QBCard* card = nullptr;
  if (reference_ != nullptr) {
    QBObject* object = nullptr;
    uint32_t part = 0;
    if (!reference_->resolveObject(ep, object, part, true) || object == nullptr) {
      QBexecerrors.addExec(QB_EE_PUSH_CARD, line_, column_);
      return QBExecStatus::kError;
    }
    // A reference may resolve to another kind of object, such as a button, so the type is checked
    // before the cast.
    if (object->getType() != QB_TYPE_CARD) {
      QBexecerrors.addExec(QB_EE_PUSH_NOT_A_CARD, line_, column_);
      return QBExecStatus::kError;
    }
    card = static_cast<QBCard*>(object);
  } else if (recent_) {
    card = QBrecentcards.getCard(0);
  } else if (QBStack* stack = default_stack()) {
    card = stack->getCurrentCard();
  }
  return QBpushedcards.push(card) ? QBExecStatus::kNormal : QBExecStatus::kError;
}

// ---------------------------------------------------------------------------- pop

QBParseResult QBPop::parse(QBScriptPoint& sp) {
  initPoint(sp);
  if (sp.skip(QB_TABLE_MAIN, QB_KT_CHUNK, QB_CHUNK_CARD) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_POP_NOT_CARD, sp);
    return QBParseResult::kFailed;
  }
  const QBPut::PrepositionRead preposition =
      QBPut::parsePreposition(sp, QB_PE_POP_DESTINATION, QB_PE_POP_BAD_PREPOSITION, preposition_);
  // "pop card" without a destination is complete and makes exec go to the card; with a
  // destination, exec stores the card's id there instead.
  if (preposition == QBPut::PrepositionRead::kAbsent) return QBParseResult::kOk;
  if (preposition == QBPut::PrepositionRead::kFailed) return QBParseResult::kFailed;
  container_.reset(new QBChunk(true));
  if (container_ == nullptr || container_->parse(sp, false) == QBParseResult::kFailed) {
    QBparseerrors.addParse(QB_PE_POP_DESTINATION, sp);
    return QBParseResult::kFailed;
  }
  return QBParseResult::kOk;
}

// Takes the card off the list first, so it stays off even if a later step fails. An empty list is
// reported through the result, like a card that go cannot find.
QBExecStatus QBPop::exec(QBExecPoint& ep) {
  QBCard* card = QBpushedcards.pop();
  if (card == nullptr) return QBGo::noSuchCard();
  if (container_ != nullptr) {
    QBExecPoint id;
    id.settingsFrom(ep);
    // With a destination nothing is shown: the card's long id is written to the container, before,
    // into or after its text as the preposition says.
    if (card->getProperty(0, QB_LONG_ID, id, QBString(), false) == QBEvalStatus::kError ||
        container_->setText(id, preposition_) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_PUT_DESTINATION, line_, column_);
      return QBExecStatus::kError;
    }
    return QBExecStatus::kNormal;
  }
  QBStack* stack = stack_of(card);
  if (stack == nullptr) return QBGo::noSuchCard();
  // The default stack is switched before the card is shown, whereas go does it at the end after
  // success; here it stays switched when goCard or openWindow fails.
  QBdefaultstack = stack;
  TracingSuspended untraced;
  if (!stack->goCard(card, true, false) || !stack->openWindow(stack->getRect(), QB_MODE_AS_STYLE)) {
    return QBExecStatus::kError;
  }
  return QBExecStatus::kNormal;
}

// ------------------------------------------------------------------------- visual

QBParseResult QBVisualEffect::parseWords(QBScriptPoint& sp) {
  bool very = false;
  for (;;) {
    QBTokenClass cls;
    const QBScanResult read = sp.next(cls);
    if (read == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_VISUAL_EFFECT, sp);
      return QBParseResult::kFailed;
    }
    if (read != QBScanResult::kOk) return QBParseResult::kOk;
    // A token that cannot be an effect word, or an "else" of an enclosing if, ends the statement
    // and is put back. Quoted words are let through and looked up like plain ones.
    if ((cls != QB_TOKEN_IDENTIFIER && cls != QB_TOKEN_QUOTE) || tokenIsElse(sp)) {
      sp.backup();
      return QBParseResult::kOk;
    }
    const QBKeyword* row = nullptr;
    if (sp.lookup(QB_TABLE_VISUAL, row) != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_VISUAL_EFFECT, sp);
      return QBParseResult::kFailed;
    }
    const uint32_t code = row->code;
    if (code >= kFirstDirection && code <= kLastDirection) {
      // Zero means no direction has been read yet, so a second one is an error, even the same word
      // again.
      if (direction_ != 0) {
        QBparseerrors.addParse(QB_PE_VISUAL_TWO_DIRECTIONS, sp);
        return QBParseResult::kFailed;
      }
      direction_ = code;
    } else if (code == kVery) {
      very = true;
      // "Very" counts as a speed by itself until a speed word follows. "Very fast" sets 29 and
      // then 34, "very slow" ends at 30, and plain "fast" is 33. The flag is cleared after use, so
      // a later speed word is taken plainly.
      speed_ = kVery;
    } else if (code >= kSlow && code <= kFast) {
      speed_ = very ? (code == kFast ? kVeryFast : kVerySlow) : code;
      very = false;
    } else if (code >= kFirstFinalImage && code <= kLastFinalImage) {
      final_image_ = code;
    } else if (code == kSound) {
      if (sp.parseExpression(false, false, sound_) == QBScanResult::kError) {
        QBparseerrors.addParse(QB_PE_VISUAL_EFFECT, sp);
        return QBParseResult::kFailed;
      }
    }
    // Other words ("to", "with", a further effect word) only read well.
  }
}

// Reads the first word twice: once in the table for its code, then, after backup, as an expression
// whose value exec takes as the effect's name. A word the table lacks, such as a variable, leaves
// effect_ unchanged and is settled when the statement runs. The leading effect word is optional,
// which lets exec use this method on bare text.
QBParseResult QBVisualEffect::parse(QBScriptPoint& sp) {
  initPoint(sp);
  sp.skip(QB_TABLE_VISUAL, QB_KT_VISUAL, kVisualEffectWord);
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) {
    QBparseerrors.addParse(QB_PE_VISUAL_EFFECT, sp);
    return QBParseResult::kFailed;
  }
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_VISUAL, row) == QBScanResult::kOk &&
      row->code != kVisualEffectWord) effect_ = row->code;
  sp.backup();
  if (sp.parseExpression(false, false, effect_expression_) == QBScanResult::kError) {
    QBparseerrors.addParse(QB_PE_VISUAL_EFFECT, sp);
    return QBParseResult::kFailed;
  }
  return parseWords(sp);
}

// Evaluates the effect name, parses that text again for effect words, and queues a request from
// both. Nothing is drawn here.
QBExecStatus QBVisualEffect::exec(QBExecPoint& ep) {
  QBExecPoint name;
  name.settingsFrom(ep);
  if (effect_expression_ == nullptr || effect_expression_->eval(name) == QBEvalStatus::kError || !value_text(name)) {
    QBexecerrors.addExec(QB_EE_VISUAL_EFFECT, line_, column_);
    return QBExecStatus::kError;
  }
  // The text read as effect words, into a copy of the written ones: what one run
  // reads from a variable does not stay for the next.
  QBVisualEffect words;
  words.effect_ = effect_;
  words.direction_ = direction_;
  words.speed_ = speed_;
  words.final_image_ = final_image_;
  {
    QBErrorSuppressor quiet;
    // Without the handler's context names in the text stay plain words.
    QBScriptPoint sp(name);
    // The answer is ignored on purpose: text that is no full effect phrase keeps the written codes
    // plus whatever was read before the parse stopped. A variable holding an effect word followed
    // by "slow" sets speed 31 as if it had been written out.
    if (sp.valid()) words.parse(sp);
  }
  // A sound named in the text goes before the one written in the statement. The pointer may refer
  // into words, so words has to live until the sound has been evaluated.
  QBExpression* sound = words.sound_ != nullptr ? words.sound_.get() : sound_.get();
  QBExecPoint sound_name;
  sound_name.settingsFrom(ep);
  if (sound != nullptr && (sound->eval(sound_name) == QBEvalStatus::kError || !value_text(sound_name))) {
    QBexecerrors.addExec(QB_EE_VISUAL_EFFECT, line_, column_);
    return QBExecStatus::kError;
  }
  std::unique_ptr<QBEffectRequest> request(new QBEffectRequest);
  const QBString sound_text = sound_name.getString();
  // A null pointer tells setNames that no sound was asked for, which differs from a sound whose
  // name came out empty.
  if (request == nullptr || !request->setNames(name.getString(), sound != nullptr ? &sound_text : nullptr)) {
    return QBExecStatus::kError;
  }
  request->effect = words.effect_;
  request->direction = words.direction_;
  request->speed = words.speed_;
  request->finalImage = words.final_image_;
  // The queue takes over the request, so it is released from the unique pointer as the last step;
  // an earlier return deletes it instead.
  effect_queue_append(request.release());
  return QBExecStatus::kNormal;
}
