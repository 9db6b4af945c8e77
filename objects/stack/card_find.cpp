// Searching the fields of a card for the find command.
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack_find.h"

// Tries the card's fields in index order and stops at the first whose findText reports a hit. With
// continuing set, the search resumes at QBfoundfield if that field is on this card, and the fields
// before it are not tried in this call; otherwise continuing is dropped and the search begins at
// index 0. A closed card has its references resolved for the search and cleared again before the
// return.
bool QBCard::findInFields(QBExecPoint& ep, const QBString& word, uint16_t mode, bool continuing) {
  if (children_ == nullptr || (flags_ & QB_CARD_DONT_SEARCH) != 0) return false;
  uint16_t count = 0;
  countChildren(QB_TYPE_FIELD, 0, nullptr, count, false);
  if (!isOpen()) resolveReferences();
  // The field at that index among all the card's fields.
  auto field_at = [&](uint16_t index) -> QBControl* {
    QBControl* found = nullptr;
    QBObjref* ref = children_;
    do {
      if (QBControl* control = takingPart(ref, QB_TYPE_FIELD, 0)) found = control->findNum(QB_TYPE_FIELD, index);
      ref = qb_next(ref);
    } while (found == nullptr && ref != children_);
    return found;
  };
  uint16_t first = 0;
  if (continuing) {
    continuing = false;
    for (uint16_t i = 0; i < count && QBfoundfield != nullptr; ++i) {
      if (field_at(i) == QBfoundfield) {
        first = i;
        continuing = true;
        break;
      }
    }
  }
  bool found = false;
  for (uint16_t i = first; i < count && !found; ++i) {
    QBControl* const field = field_at(i);
    if (field == nullptr) continue;
    const QBObject* const owner = field->getOwner();
    if (owner != nullptr && owner->getType() == QB_TYPE_GROUP && (owner->getFlags() & QB_GROUP_DONT_SEARCH) != 0) {
      continue;
    }
    auto* finder = dynamic_cast<QBTextFinder*>(field);
    if (finder == nullptr) continue;
    // Just the resumed field is told to continue: with first at 2, field 2 gets true and field 3
    // gets false.
    found = finder->findText(ep, id_, mode, word, continuing && i == first);
  }
  if (!isOpen()) clearReferences();
  return found;
}
