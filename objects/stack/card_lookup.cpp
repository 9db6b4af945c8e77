// Finding and counting the controls of a card by number, name, id or ordinal, at the
// card level, the background level or both.
#include <cmath>

#include "core/base/random.h"
#include "core/values/numbers.h"
#include "objects/control/control.h"
#include "objects/stack/card.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kTypeMenu = 48;

// A number that fits the range, or false.
bool parse_whole(const QBString& text, double limit, uint32_t& value) {
  // Written as !(number >= 0), the test turns away a NaN as well as a negative, and the limit
  // keeps the cast in range. The cast drops a fraction: 2.7 gives 2 and 0.5 gives 0.
  double number = 0;
  if (!util_strtonum(text, number, false) || !(number >= 0) || number > limit) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

// Level 0 means both levels. Only then can the stack's hcAddressing narrow the search: fields are
// looked for on the background, other types on the card. Any-control and menu searches keep the
// level they came with.
uint16_t QBCard::effectiveLevel(uint16_t type, uint16_t level) const {
  if (type == QB_TYPE_ANY_CONTROL || type == kTypeMenu || level != 0) return level;
  // The owning stack answers hcAddressing itself.
  if (owner_ == nullptr || owner_->getType() != QB_TYPE_STACK || !owner_->getHcAddressing()) return level;
  return type == QB_TYPE_FIELD ? QB_TYPE_BACKGROUND : uint16_t{QB_TYPE_CARD};
}

QBControl* QBCard::takingPart(QBObjref* ref, uint16_t type, uint16_t level) {
  QBObject* child = childControl(ref);
  QBControl* control = child != nullptr ? child->asControl() : nullptr;
  if (control == nullptr) return nullptr;
  // At the background level a child must be a background group, at another nonzero level it must
  // not be one. A search for groups skips this filter.
  if (type != QB_TYPE_GROUP && level != 0 && (level == QB_TYPE_BACKGROUND) != isBackgroundGroup(control)) {
    return nullptr;
  }
  // A closed control answers as a child of this card.
  if (!control->isOpen()) control->setOwner(this);
  return control;
}

// Each child that takes part adds to the same count, and the walk ends at the child that reports
// the target as reached. False means the whole ring was walked, or that there are no children.
bool QBCard::countChildren(uint16_t type, uint16_t level, const QBObject* target, uint16_t& count, bool hcRule) {
  count = 0;
  if (hcRule) level = effectiveLevel(type, level);
  if (!isOpen()) resolveReferences();
  bool reached = false;
  if (QBObjref* ref = children_) {
    do {
      if (QBControl* control = takingPart(ref, type, level)) reached = control->count(type, target, count);
      ref = qb_next(ref);
    } while (!reached && ref != children_);
  }
  if (!isOpen()) clearReferences();
  return reached;
}

QBControl* QBCard::findChild(uint16_t how, const QBString& value, uint16_t type, uint16_t level) {
  if (type <= QB_TYPE_CARD || children_ == nullptr) return nullptr;
  level = effectiveLevel(type, level);
  if (!isOpen()) resolveReferences();
  QBControl* found = nullptr;
  bool by_index = true;
  uint16_t index = 0;
  if (how >= QB_FIND_FIRST && how <= QB_FIND_TENTH) {
    index = static_cast<uint16_t>(how - QB_FIND_FIRST);
  } else if (how == QB_FIND_LAST || how == QB_FIND_MIDDLE || how == QB_FIND_ANY) {
    uint16_t count = 0;
    countChildren(type, level, nullptr, count, false);
    if (count == 0) {
      by_index = false;
    } else if (how == QB_FIND_LAST) {
      index = static_cast<uint16_t>(count - 1);
    } else if (how == QB_FIND_MIDDLE) {
      // Indexes start at 0, so 5 matches give index 2, the third, and 4 matches give index 2 as
      // well.
      index = static_cast<uint16_t>(count >> 1);
    } else {
      index = static_cast<uint16_t>(util_random(count));
    }
  } else if (how == QB_FIND_ID || how == QB_FIND_EXPRESSION) {
    uint32_t number = 0;
    const bool is_id = how == QB_FIND_ID;
    // An expression that is no number, or is above 65535, is searched as a name. An id that does
    // not parse finds nothing.
    const bool numeric = parse_whole(value, is_id ? 4294967295.0 : 65535.0, number);
    by_index = false;
    if (!is_id && numeric) {
      // The caller counts from 1 and the index from 0, so 3 becomes index 2. For 0 the subtraction
      // wraps, but by_index is false then and the index goes unused.
      by_index = number != 0;
      index = static_cast<uint16_t>(number - 1);
    } else if (!is_id || numeric) {
      QBObjref* ref = children_;
      do {
        if (QBControl* control = takingPart(ref, type, level)) {
          found = is_id ? control->findId(type, number, true) : control->findName(type, value);
        }
        ref = qb_next(ref);
      } while (found == nullptr && ref != children_);
    }
  } else {
    by_index = false;
  }
  if (by_index) {
    QBObjref* ref = children_;
    do {
      if (QBControl* control = takingPart(ref, type, level)) found = control->findNum(type, index);
      ref = qb_next(ref);
    } while (found == nullptr && ref != children_);
  }
  // A control owned directly by the stack is handed to this card; one inside a group keeps the
  // group as its owner.
  if (found != nullptr && found->getOwner() != nullptr && found->getOwner()->getType() == QB_TYPE_STACK) {
    found->setOwner(this);
  }
  if (!isOpen()) clearReferences();
  return found;
}
