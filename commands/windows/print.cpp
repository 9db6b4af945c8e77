/*
 * Parses the print command and sends pictures of cards to the printer. Parsing tries the wordings
 * in turn and rewinds the script point when a guess does not fit. Execution evaluates the area,
 * the rectangle, the target and the count before a job is started, so a bad value costs no job;
 * once the job has started, each way out ends it. The cards are then walked as a ring, each made
 * current, drawn off screen and handed to the printer, with the global print page adjusted around
 * each one if a rectangle was given.
 */
#include "commands/windows/print.h"

#include <algorithm>
#include <cmath>

#include "commands/editing/targets.h"
#include "commands/files/printing.h"
#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/display/printing.h"
#include "core/display/printpage.h"
#include "core/graphics/imagebuffer.h"
#include "core/script/keywords.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/numbers.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/stack/card.h"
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

// A rectangle of at least 1 x 1 from its corner and extents, held to the 16-bit range.
QBRectangle rect_between(int32_t x, int32_t y, int32_t width, int32_t height) {
  // An extent of 0 or -4 becomes 1 and 70000 becomes 65535, so the cast to 16 bits cannot wrap.
  auto extent = [](int32_t v) { return static_cast<uint16_t>(std::clamp<int32_t>(v, 1, UINT16_MAX)); };
  return QBRectangle{static_cast<int16_t>(x), static_cast<int16_t>(y), extent(width), extent(height)};
}

// Reads the next token only if it is a word of the show table. Any other token is put back, so the
// caller can go on to try it as an expression or object; null covers both that case and the end of
// the tokens.
const QBKeyword* show_word(QBScriptPoint& sp) {
  QBTokenClass cls;
  if (sp.next(cls) != QBScanResult::kOk) return nullptr;
  const QBKeyword* row = nullptr;
  if (sp.lookup(QB_TABLE_SHOW, row) == QBScanResult::kOk) return row;
  sp.backup();
  return nullptr;
}

// The value as text: false when it is none.
bool value_text(QBExecPoint& ep, QBString& text) {
  // The number is converted inside ep itself, so the caller's value changes. Only a failed
  // conversion gives false; a value of another kind still returns true.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  text = ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.getString() : ""_qb;
  return true;
}

// lockMessages raised while the cards print, put back however the print ends.
class MessagesLocked {
 public:
  // The old value is kept rather than assumed false, so a script that had already locked messages
  // still has them locked after printing.
  MessagesLocked() : saved_(QBlockmessages) { QBlockmessages = true; }
  ~MessagesLocked() { QBlockmessages = saved_; }
  MessagesLocked(const MessagesLocked&) = delete;
  MessagesLocked& operator=(const MessagesLocked&) = delete;

 private:
  bool saved_;
};

// The stack's current card drawn as on the screen, as a picture owned by the caller;
// null when memory ran out.
QBImageBuffer* card_picture(QBStack& stack) {
  QBCard* card = stack.getCurrentCard();
  // Without a current card or a display there is nothing to draw, and the caller sees the same
  // null as when memory runs out.
  if (card == nullptr || QBscreen == nullptr) return nullptr;
  const QBRectangle rect = stack.cardRect();
  QBDrawable* pixmap = QBscreen->createPixmap(rect.width, rect.height, 0, true);
  if (pixmap == nullptr) return nullptr;
  // The order matters: the card is drawn into the pixmap, drawing is ended, the pixels are copied
  // out, and only then is the pixmap freed. The free also happens when the copy fails.
  QBscreen->setDrawable(pixmap, false);
  card->draw(*QBscreen, rect);
  QBscreen->endDraw();
  QBImageBuffer* picture = QBscreen->getImage(pixmap, 0, 0, rect.width, rect.height);
  QBscreen->freePixmap(pixmap);
  return picture;
}

// Prints `count` cards from `first` on (only the marked ones with `marked`), each
// gone to in turn, then goes back to the card the stack showed; `area` is the part of
// each card printed (none: all of it), `into` the rectangle it is scaled into (none:
// placed by the page model). False when a card could not be drawn.
bool print_cards(QBStack& stack, QBCard* first, uint32_t count, bool marked, const QBRectangle* area,
                 const QBRectangle* into) {
  MessagesLocked quiet;
  QBCard* start = stack.getCurrentCard();
  QBCard* card = first;
  bool drawn = true;
  // The counter moves only for cards really printed, so unmarked cards that are passed over do not
  // use up the count.
  for (uint32_t printed = 0; card != nullptr && printed < count && drawn;) {
    if (!marked || card->isMarked()) {
      // card_picture draws whatever card is current, so the card has to be gone to first. That is
      // also why the size is read after this line.
      if (card != stack.getCurrentCard()) stack.goCard(card, false, false);
      const QBRectangle whole = stack.cardRect();
      // Kept because the rectangle set next changes the page's scale, which is put back after the
      // card.
      const double scale = QBprintpage.scale;
      if (into != nullptr) QBprintpage.setPrintRect(whole.width, into->x, into->y, into->width);
      QBImageBuffer* picture = card_picture(stack);
      if (picture != nullptr) QBprinter->printCard(*picture, area != nullptr ? *area : whole);
      imagebuffer_destroy(picture);
      drawn = picture != nullptr;
      // The rectangle was this card's alone.
      if (into != nullptr) {
        QBprintpage.intoRect = false;
        QBprintpage.scale = scale;
      }
      ++printed;
    }
    card = qb_next(card);
    // The cards form a ring, so coming back to the first ends the walk even if the count is not
    // reached: a count of 10 in a stack of 4 prints 4 cards.
    if (card == first) break;
  }
  // Runs after a failed drawing too, and while messages are still locked, since the guard is
  // released only on return.
  if (start != nullptr && stack.getCurrentCard() != start) stack.goCard(start, false, false);
  return drawn;
}

}  // namespace

QBParseResult QBPrint::parse(QBScriptPoint& sp) {
  initPoint(sp);
  // Taken before the first word is read, so that the later attempts can start again from the same
  // place.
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
    if (sp.skip(QB_TABLE_MAIN, QB_KT_OF) == QBScanResult::kOk) {
      object_.reset(new QBChunk(false));
      if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
        QBparseerrors.addParse(QB_PE_PRINT_NO_CARDS, sp);
        return QBParseResult::kFailed;
      }
    }
    return QBParseResult::kOk;
  }
  // A second "break" is consumed as part of the command, while any other show word is put back for
  // whoever parses next.
  if (row != nullptr && row->code == kBreakWord) {
    mode_ = kBreak;
    QBScriptPoint after(sp);
    const QBKeyword* again = show_word(sp);
    if (again != nullptr && again->code != kBreakWord) sp.restore(after);
    return QBParseResult::kOk;
  }
  // The word just tried may begin an object or an expression, so both are parsed from the start of
  // the arguments.
  sp.restore(start);
  if (row != nullptr && row->code == kCardWord) {
    // "print card" alone is the current card.
    std::unique_ptr<QBChunk> card(new QBChunk(false));
    bool parsed;
    {
      // This parse is a trial: its failure means only that "card" stood alone, so its errors must
      // not reach the script's author.
      QBErrorSuppressor quiet;
      parsed = card != nullptr && card->parse(sp, false) != QBParseResult::kFailed;
    }
    if (parsed) {
      object_ = std::move(card);
    } else {
      // Rewinds past whatever the trial consumed and reads "card" again, leaving the point ready
      // for "from" or "into". object_ stays null, which exec takes as the current card of the
      // default stack.
      sp.restore(start);
      show_word(sp);
    }
  } else {
    // A count of cards, or an object.
    {
      QBErrorSuppressor quiet;
      // "print 3 cards" parses 3 here and then finds the card word, which selects the count mode.
      // An expression without that word after it is dropped and the text parsed again as an
      // object.
      if (sp.parseExpression(false, true, count_) != QBScanResult::kError) {
        const QBKeyword* cards = show_word(sp);
        if (cards != nullptr && cards->code == kCardWord) mode_ = kCount;
      }
    }
    if (mode_ != kCount) {
      // Clears the trial expression before the rewind, so that count_ is set only in count mode.
      count_.reset();
      sp.restore(start);
      object_.reset(new QBChunk(false));
      if (object_ == nullptr || object_->parse(sp, false) == QBParseResult::kFailed) {
        QBparseerrors.addParse(QB_PE_PRINT_NO_CARDS, sp);
        return QBParseResult::kFailed;
      }
    }
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_FROM) == QBScanResult::kOk) {
    if (sp.parseExpression(false, true, from_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_PRINT_FROM, sp);
      return QBParseResult::kFailed;
    }
    if (sp.skip(QB_TABLE_MAIN, QB_KT_TO) != QBScanResult::kOk) {
      QBparseerrors.addParse(QB_PE_PRINT_NO_TO, sp);
      return QBParseResult::kFailed;
    }
    if (sp.parseExpression(false, true, to_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_PRINT_TO, sp);
      return QBParseResult::kFailed;
    }
  }
  if (sp.skip(QB_TABLE_MAIN, QB_KT_PREPOSITION, kInto) == QBScanResult::kOk) {
    QBTokenClass cls;
    if (sp.next(cls) == QBScanResult::kOk) {
      const QBString word = sp.getToken();
      // The length is compared first so that only the whole word matches. Any other token is put
      // back as the start of the rectangle expression.
      const bool rect = (word.length == 4 && util_compare_nocase(word.sptr, "rect", 4) == 0) ||
                        (word.length == 9 && util_compare_nocase(word.sptr, "rectangle", 9) == 0);
      if (!rect) sp.backup();
    }
    if (sp.parseExpression(false, true, into_) == QBScanResult::kError) {
      QBparseerrors.addParse(QB_PE_PRINT_INTO, sp);
      return QBParseResult::kFailed;
    }
  }
  return QBParseResult::kOk;
}

QBExecStatus QBPrint::exec(QBExecPoint& ep) {
  editing_set_result(nullptr);
  QBString text;
  QBRectangle area{};
  if (from_ != nullptr) {
    int16_t xs[2] = {}, ys[2] = {};
    int n = 0;
    // Parsing fails when "from" lacks its "to", so to_ is set whenever from_ is.
    for (QBExpression* point : {from_.get(), to_.get()}) {
      if (point->eval(ep) == QBEvalStatus::kError || !value_text(ep, text)) {
        QBexecerrors.addExec(QB_EE_PRINT_FROM_TO, line_, column_);
        return QBExecStatus::kError;
      }
      if (!util_parse_point(text, xs[n], ys[n])) {
        QBexecerrors.add(QB_EE_PRINT_NOT_A_POINT, line_, column_, text);
        return QBExecStatus::kError;
      }
      ++n;
    }
    // Both corners belong to the area, hence the 1 added: from 10,10 to 19,29 is 10 wide and 20
    // high.
    area = rect_between(xs[0], ys[0], int32_t{xs[1]} - xs[0] + 1, int32_t{ys[1]} - ys[0] + 1);
  }
  QBRectangle into{};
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
    // Here right and bottom lie just outside, so nothing is added: 0,0,100,50 is 100 wide and 50
    // high.
    into = rect_between(left, top, int32_t{right} - left, int32_t{bottom} - top);
  }
  QBObject* stack = QBdefaultstack;
  QBObject* card = nullptr;
  if (object_ != nullptr) {
    QBObject* object = editing_resolve(*object_, ep);
    // All and marked walk a whole stack, so a card or other object is refused. Without "of" there
    // is no object_ and the default stack is used.
    if (mode_ == kAll || mode_ == kMarked) {
      if (object == nullptr || object->getType() != QB_TYPE_STACK) {
        QBexecerrors.addExec(QB_EE_PRINT_NOT_A_STACK, line_, column_);
        return QBExecStatus::kError;
      }
      stack = object;
    } else if (object != nullptr && (object->getType() == QB_TYPE_CARD || object->getType() == QB_TYPE_STACK)) {
      stack = object->getStack();
      // A named stack leaves card null, and that is how it is told from a named card further down.
      if (object->getType() == QB_TYPE_CARD) card = object;
    } else {
      QBexecerrors.addExec(QB_EE_PRINT_BAD_MODE, line_, column_);
      return QBExecStatus::kError;
    }
  }
  uint32_t count = 1;
  if (mode_ == kCount) {
    double number = 0;
    if (count_->eval(ep) == QBEvalStatus::kError || !ep.getReal(number, line_, column_, QB_EE_PRINT_NOT_A_NUMBER)) {
      QBexecerrors.addExec(QB_EE_PRINT_NOT_A_NUMBER, line_, column_);
      return QBExecStatus::kError;
    }
    // Rounded and bounded before the cast, which is undefined for values out of range: 2.5 gives
    // 3, and -1 gives 0, which prints no card.
    number = std::round(number);
    count = number <= 0 ? 0 : number >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
  }
  // A page break draws no card, so it needs no open stack.
  if (mode_ != kBreak && (stack == nullptr || !stack->isOpen())) {
    QBexecerrors.addExec(QB_EE_PRINT_NOT_OPEN, line_, column_);
    return QBExecStatus::kError;
  }
  const char* failure = printing_start_job();
  // A job that does not start is no script error: the reason goes into the result and the script
  // carries on.
  if (failure != nullptr) {
    editing_set_result(failure);
    return QBExecStatus::kNormal;
  }
  if (mode_ == kBreak) {
    QBprinter->nextPage();
    printing_end(false);
    return QBExecStatus::kNormal;
  }
  auto* printed = dynamic_cast<QBStack*>(stack);
  // A named card comes first; otherwise printing starts at the card the stack is showing.
  QBCard* first = card != nullptr ? dynamic_cast<QBCard*>(card) : printed != nullptr ? printed->getCurrentCard() : nullptr;
  if (first == nullptr) {
    printing_end(false);
    return QBExecStatus::kNormal;
  }
  // All the cards (or every marked one): once round the stack from the current card.
  const bool every = mode_ == kAll || mode_ == kMarked || (mode_ == kOne && card == nullptr && object_ != nullptr);
  // The largest count acts as no limit, because the walk stops by itself on returning to the first
  // card. A stack named on its own is printed whole in the same way.
  if (every) count = UINT32_MAX;
  if (!print_cards(*printed, first, count, mode_ == kMarked, from_ != nullptr ? &area : nullptr,
                   into_ != nullptr ? &into : nullptr)) {
    // The job is ended before the error is reported, with true where the other exits pass false.
    printing_end(true);
    QBexecerrors.addExec(QB_EE_PRINT_CARD, line_, column_);
    return QBExecStatus::kError;
  }
  printing_end(false);
  return QBExecStatus::kNormal;
}
