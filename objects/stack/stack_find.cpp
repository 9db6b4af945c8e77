// Finding text on the cards of a stack (the find command), and marking cards by a
// search or a condition.
#include <memory>

#include "core/base/chartable.h"
#include "core/base/error.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/script/globals.h"
#include "core/script/expression.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_find.h"
#include "objects/stack/stack_find_walk.h"

namespace {

constexpr QBString kTrue{"true", 4};
constexpr QBString kNotFound{"not found", 9};

// The words a find looks for: with the normal, words and characters modes, the
// text's words (each ends at a space; the white space around them is skipped); with
// the others, and for a text without words, the whole text.
class FindWords {
 public:
  bool split(const QBString& text, uint16_t mode) {
    const bool by_words =
        mode == QB_FIND_MODE_NORMAL || mode == QB_FIND_MODE_WORDS || mode == QB_FIND_MODE_CHARACTERS;
    count_ = 0;
    if (by_words) {
      // At most one word for every two characters, rounded up.
      words_.reset(engine_alloc_array<QBString>(text.length / 2 + 1));
      if (words_ == nullptr) return false;
      uint32_t at = 0;
      while (at < text.length) {
        while (at < text.length && qb_isspace(static_cast<unsigned char>(text.sptr[at]))) ++at;
        if (at == text.length) break;
        const uint32_t start = at;
        while (at < text.length && text.sptr[at] != ' ') ++at;
        words_.get()[count_++] = QBString(text.sptr + start, at - start);
      }
    }
    if (count_ == 0) {
      words_.reset(engine_alloc_array<QBString>(1));
      if (words_ == nullptr) return false;
      words_.get()[0] = text;
      count_ = 1;
    }
    return true;
  }
  const QBString* words() const { return words_.get(); }
  uint32_t count() const { return count_; }

 private:
  std::unique_ptr<QBString, void (*)(void*)> words_{nullptr, engine_delete};
  uint32_t count_ = 0;
};

// The found box goes (the field forgets itself as QBfoundfield).
void clear_found() {
  if (auto* finder = dynamic_cast<QBTextFinder*>(QBfoundfield)) finder->clearFound();
}

}  // namespace

bool QBStack::holdsCard(const QBCard* card) const {
  if (card == nullptr || cards_ == nullptr) return false;
  const QBCard* each = cards_;
  do {
    if (each == card) return true;
    each = qb_next(each);
  } while (each != cards_);
  return false;
}

bool QBStack::findOnCard(QBExecPoint& ep, QBCard* card, uint16_t mode, const QBString* words, uint32_t count,
                         QBFieldReference* field, bool continuing) {
  if (field == nullptr) {
    // Only the first word goes on from the text found last.
    for (uint32_t i = 0; i < count; ++i) {
      if (!card->findInFields(ep, words[i], mode, continuing && i == 0)) return false;
    }
    return true;
  }
  QBObject* named = nullptr;
  {
    QBErrorSuppressor quiet;
    named = field->resolveField(ep);
  }
  auto* finder = named != nullptr && named->getType() == QB_TYPE_FIELD ? dynamic_cast<QBTextFinder*>(named) : nullptr;
  if (finder == nullptr) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!finder->findText(ep, card->getId(), mode, words[i], continuing && i == 0)) return false;
  }
  return true;
}

void QBStack::findText(QBExecPoint& ep, uint16_t mode, const QBString& text, QBFieldReference* field) {
  FindWords words;
  QBCard* const start = current_card_;
  QBCard* found = nullptr;
  if (start != nullptr && words.split(text, mode)) {
    QBCardWalk walk(*this);
    const uint32_t changes = card_changes_;
    // Going on after the text found last while a found box shows.
    bool continuing = QBfoundfield != nullptr;
    QBCard* card = start;
    do {
      current_card_ = card;
      if (findOnCard(ep, card, mode, words.words(), words.count(), field, continuing)) {
        found = card;
        break;
      }
      clear_found();
      continuing = false;
      if (card_changes_ != changes) break;
      card = qb_next(card);
    } while (card != start);
  }
  if (found == nullptr || !holdsCard(found)) {
    if (isOpen()) updateRect(cardRect());
    if (QBresult != nullptr) QBresult->setString(kNotFound);
    return;
  }
  if (found != current_card_) {
    // Going to the card would clear the found box: the field is held aside, and
    // shown again unless a script deleted it meanwhile.
    QBControl* const shown = QBfoundfield;
    const uint32_t shown_id = shown != nullptr ? shown->getId() : 0;
    QBfoundfield = nullptr;
    goCard(found, true, false);
    if (shown != nullptr && QBfoundfield == nullptr && getObjectById(QB_TYPE_FIELD, shown_id) == shown) {
      QBfoundfield = shown;
    }
  }
  if (isOpen()) {
    if (auto* finder = dynamic_cast<QBTextFinder*>(QBfoundfield)) finder->centerFound();
  }
  if (QBresult != nullptr) QBresult->setString(QBString());
}

void QBStack::markByFind(QBExecPoint& ep, uint16_t mode, const QBString& text, QBFieldReference* field, bool mark) {
  clear_found();
  FindWords words;
  if (cards_ == nullptr || current_card_ == nullptr || !words.split(text, mode)) return;
  QBCardWalk walk(*this);
  const uint32_t changes = card_changes_;
  QBCard* card = current_card_;
  do {
    current_card_ = card;
    if (findOnCard(ep, card, mode, words.words(), words.count(), field, false)) {
      card->setMarked(mark);
      clear_found();
    }
    // A script that changed the cards ends the walk.
    if (card_changes_ != changes) break;
    card = qb_next(card);
  } while (card != walk.saved());
  clear_found();
}

void QBStack::markWhere(QBExecPoint& ep, QBExpression* condition, bool mark) {
  if (cards_ == nullptr) return;
  QBCard* card = cards_;
  if (condition == nullptr) {
    do {
      card->setMarked(mark);
      card = qb_next(card);
    } while (card != cards_);
    return;
  }
  QBErrorSuppressor quiet;
  QBCardWalk walk(*this);
  const uint32_t changes = card_changes_;
  do {
    current_card_ = card;
    if (condition->eval(ep) != QBEvalStatus::kError && ep.kind != QB_VALUE_NUMBER && util_equal_nocase(ep.getString(), kTrue)) {
      card->setMarked(mark);
    }
    if (card_changes_ != changes) break;
    card = qb_next(card);
  } while (card != cards_);
}
