// Finding a control among a group's children by ordinal, number, name or id, the way
// a card finds its own (without levels).
#include "core/base/random.h"
#include "core/values/numbers.h"
#include "objects/control/group.h"

namespace {

// Types up to the marked cards are no controls.
constexpr uint16_t kMarked = 44;
// The codes from kFirst to kTenth are consecutive, so 12 gives index 2, the third match.
constexpr uint16_t kFirst = 10;
constexpr uint16_t kTenth = 19;
constexpr uint16_t kLast = 20;
constexpr uint16_t kMiddle = 23;
constexpr uint16_t kAny = 24;
constexpr uint16_t kById = 26;
constexpr uint16_t kByExpression = 27;

bool parse_whole(const QBString& text, double limit, uint32_t& value) {
  double number = 0;
  // Written as a negation so that NaN is refused too. The limit keeps the cast in range, and a
  // fraction is cut off: 3.7 gives 3.
  if (!util_strtonum(text, number, false) || !(number >= 0) || number > limit) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

}  // namespace

QBControl* QBGroup::findChild(uint16_t how, const QBString& value, uint16_t type) {
  if (type <= kMarked || children_ == nullptr) return nullptr;
  uint16_t index = 0;
  uint32_t id = 0;
  bool by_index = true;
  if (how >= kFirst && how <= kTenth) {
    index = static_cast<uint16_t>(how - kFirst);
  } else if (how == kLast || how == kMiddle || how == kAny) {
    // One count runs through all the children. With five matches, kLast gives index 4 and kMiddle
    // index 2.
    uint16_t count = 0;
    qb_ring_each(children_, [type, &count](QBControl* child) { child->count(type, nullptr, count); });
    if (count == 0) return nullptr;
    index = how == kLast ? static_cast<uint16_t>(count - 1)
            : how == kMiddle ? static_cast<uint16_t>(count >> 1)
                             : static_cast<uint16_t>(util_random(count));
  } else if (how == kById || how == kByExpression) {
    uint32_t number = 0;
    // An id may use all 32 bits, while a number must fit the 16-bit index.
    const bool numeric = parse_whole(value, how == kById ? 4294967295.0 : 65535.0, number);
    id = number;
    if (how == kByExpression && numeric) {
      // Scripts count from 1, so 0 matches nothing and 1 becomes index 0.
      if (number == 0) return nullptr;
      index = static_cast<uint16_t>(number - 1);
    } else {
      // An expression that is no usable number is looked up as a name; an id has no such fallback.
      by_index = false;
      if (how == kById && !numeric) return nullptr;
    }
  } else {
    return nullptr;
  }
  QBControl* found = nullptr;
  QBControl* child = children_;
  // Stops at the first match or after one full round of the ring.
  do {
    if (by_index) {
      found = child->findNum(type, index);
    } else {
      found = how == kById ? child->findId(type, id, true) : child->findName(type, value);
    }
    child = qb_next(child);
  } while (found == nullptr && child != children_);
  return found;
}
