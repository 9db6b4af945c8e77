// Finding the objects of a stack by id, name and ordinal, within the stack, its
// family (the main stack and its substacks) and every loaded main stack; finding
// stacks by name and alt id; counting and moving cards; stackFiles paths.
#include <cstring>
#include <memory>

#include "core/base/chartable.h"
#include "core/base/memory.h"
#include "core/base/qbstring.h"
#include "core/base/random.h"
#include "core/values/numbers.h"
#include "core/values/textutil.h"
#include "objects/base/objref.h"
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/clip.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"
#include "objects/stack/stack_cursor.h"
#include "objects/stack/stack_loader.h"

namespace {

// Answers lookups by widening the search step by step: the stack itself, its family, then the
// families of all loaded main stacks, so the nearest match wins. Lookups by id first ask the
// current card's references, and use an id index over the controls when it is ready; otherwise
// they walk the rings. A stack not found in memory may be read from a file through QBstackloader.
// Most searches rest on qb_ring_first, which ends at the first element whose callback gives a
// non-null answer; null means nothing was found.
constexpr uint16_t kOrdinalThis = 9;

// A whole number of the text no larger than the limit, or false.
bool parse_whole(const QBString& text, double limit, uint32_t& value) {
  double number = 0;
  // Written as !(number >= 0) so that a NaN fails too. The limit is tested before the casts below,
  // since converting a double beyond the range of uint32_t is undefined.
  if (!util_strtonum(text, number, false) || !(number >= 0) || number > limit) return false;
  // Refuses fractions: 2.5 casts to 2, which differs from 2.5.
  if (number != static_cast<double>(static_cast<uint32_t>(number))) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

bool is_id_text(const QBString& text, uint32_t& id) { return parse_whole(text, 4294967295.0, id); }
bool is_short_number(const QBString& text, uint32_t& n) { return parse_whole(text, 65535.0, n); }

bool is_clip_type(uint16_t type) { return type == QB_TYPE_AUDIOCLIP || type == QB_TYPE_VIDEOCLIP; }

// The control of the type and id in the group's children, at any depth.
QBObject* find_in_group(QBGroup* group, uint16_t type, uint32_t id) {
  // A child answers for itself before its own children are searched, so an outer match wins over a
  // deeper one.
  return qb_ring_first(group->getChildren(), [&](QBControl* child) -> QBObject* {
    if (QBControl* found = child->findId(type, id, false)) return found;
    return child->getType() == QB_TYPE_GROUP ? find_in_group(static_cast<QBGroup*>(child), type, id) : nullptr;
  });
}

// The index-th group (from 0) of the control ring, each control counting down.
QBGroup* nth_group(QBObject* controls, uint16_t index) {
  // The callback captures index by reference, so one count runs on through the whole ring instead
  // of starting anew at each control.
  return qb_ring_first(controls, [&](QBObject* element) -> QBGroup* {
    auto* control = dynamic_cast<QBControl*>(element);
    return control != nullptr ? static_cast<QBGroup*>(control->findNum(QB_TYPE_GROUP, index)) : nullptr;
  });
}

}  // namespace

bool QBStack::passesFilters(const QBCard* card) const {
  // Both filters must let the card through; a background_filter_ of 0 means no background is asked
  // for.
  if (isMarkedOnly() && !card->isMarked()) return false;
  return background_filter_ == 0 || card->hasChildId(background_filter_);
}

namespace {

// Calls visit on each object of the ring and on the children of its groups, depth
// first, in the order the lookups by id ask them.
template <class Visit>
void each_in_lookup_order(QBObject* ring, Visit& visit) {
  qb_ring_first(ring, [&](QBObject* element) -> QBObject* {
    visit(element);
    auto* control = dynamic_cast<QBControl*>(element);
    if (control != nullptr && control->getType() == QB_TYPE_GROUP) {
      each_in_lookup_order(static_cast<QBGroup*>(control)->getChildren(), visit);
    }
    // Null keeps qb_ring_first going, so the whole ring is visited.
    return nullptr;
  });
}

}  // namespace

// Makes the id index on demand, and gives false when the caller must walk the rings instead. It
// goes over the controls twice: once to count them, as begin wants the number beforehand, and once
// to add them. Both passes must cover the same rings, or the count would not fit what is added.
bool QBStack::controlIndexReady() const {
  if (control_ids_.current()) return true;
  if (!control_ids_.worthMaking()) return false;
  // While a background is edited, the saved controls belong to the search as well, just as in the
  // walk in findControlById.
  QBObject* const saved = edited_background_ != nullptr ? saved_controls_ : nullptr;
  uint64_t count = 0;
  auto counter = [&count](QBObject*) { ++count; };
  each_in_lookup_order(controls_, counter);
  each_in_lookup_order(saved, counter);
  if (!control_ids_.begin(count)) return false;
  auto adder = [this](QBObject* object) { control_ids_.add(object->getId(), object); };
  each_in_lookup_order(controls_, adder);
  each_in_lookup_order(saved, adder);
  control_ids_.finish();
  return true;
}

QBObject* QBStack::findControlById(uint16_t type, uint32_t id) const {
  if (id == 0) return nullptr;
  if (controlIndexReady()) {
    QBObject* object = nullptr;
    switch (control_ids_.find(id, object)) {
      case QBObjectIndex::Lookup::absent:
        return nullptr;
      case QBObjectIndex::Lookup::unique:
        // An id held by one object leaves only the type to check: the id of a group asked for as a
        // card gives null, with no further search.
        return type == QB_TYPE_ANY_CONTROL || object->getType() == type ? object : nullptr;
      case QBObjectIndex::Lookup::shared:
        break;  // the walk picks among them by type
    }
  }
  // Reached when there is no index or several objects share the id. The controls in use are asked
  // before the saved ones.
  if (QBObject* found = findInRingById(controls_, type, id)) return found;
  return edited_background_ != nullptr ? findInRingById(saved_controls_, type, id) : nullptr;
}

QBObject* QBStack::findInRingById(QBObject* ring, uint16_t type, uint32_t id) {
  return qb_ring_first(ring, [&](QBObject* element) -> QBObject* {
    // Every control class answers for itself (a group for its images too); another
    // object in the ring answers by its own id and type.
    QBControl* control = dynamic_cast<QBControl*>(element);
    // The cast tells the two cases apart: an object that is no QBControl has no findId to ask, so
    // its id and type are compared here.
    if (control == nullptr) {
      return element->getId() == id && (type == QB_TYPE_ANY_CONTROL || element->getType() == type) ? element
                                                                                                 : nullptr;
    }
    if (QBControl* found = control->findId(type, id, false)) return found;
    return control->getType() == QB_TYPE_GROUP ? find_in_group(static_cast<QBGroup*>(control), type, id) : nullptr;
  });
}

// The first control in ring order that answers to the name wins; elements that are not controls
// are passed over.
QBObject* QBStack::findControlByName(uint16_t type, const QBString& name) const {
  return qb_ring_first(controls_, [&](QBObject* element) -> QBObject* {
    auto* control = dynamic_cast<QBControl*>(element);
    return control != nullptr ? control->findName(type, name) : nullptr;
  });
}

QBStack* QBStack::matchId(uint16_t type, uint32_t id, bool allowAltId) {
  if (type != QB_TYPE_STACK) return nullptr;
  // The alternate id counts only when the caller allows it.
  return id == id_ || (allowAltId && id == alt_id_) ? this : nullptr;
}

QBStack* QBStack::matchName(uint16_t type, const QBString& name) {
  if (type != QB_TYPE_STACK) return nullptr;
  // The stack answers to its name, its script path or its file name, tried in that order.
  if (util_match_object_name(name, QB_TYPE_STACK, name_.get())) return this;
  if (util_match_object_name(name, QB_TYPE_STACK, script_path_.get())) return this;
  return util_match_object_name(name, QB_TYPE_STACK, file_name_.get()) ? this : nullptr;
}

QBGroup* QBStack::backgroundByOrdinal(uint16_t code, const QBString& text, uint16_t type) {
  if (type != QB_TYPE_GROUP) return nullptr;
  QBCard* const card = current_card_;
  auto first_background = [&]() -> QBGroup* {
    if (card == nullptr) return nullptr;
    return static_cast<QBGroup*>(card->findChild(QB_FIND_FIRST, QBString(), QB_TYPE_GROUP, 0));
  };
  // An open background edit decides what "this" background is; otherwise it is the first group the
  // current card has.
  if (code == kOrdinalThis) return edited_background_ != nullptr ? edited_background_ : first_background();
  // The codes from first to tenth are consecutive, so subtracting gives an index from 0: the third
  // has code QB_FIND_FIRST + 2 and index 2.
  if (code >= QB_FIND_FIRST && code <= QB_FIND_TENTH) return nth_group(getStackControls(), code - QB_FIND_FIRST);
  if (code == QB_FIND_LAST || code == QB_FIND_MIDDLE || code == QB_FIND_ANY) {
    uint16_t count = 0;
    if (card != nullptr) card->countChildren(QB_TYPE_GROUP, 0, nullptr, count, false);
    // Must come before the subtraction below: with a count of 0 the index would wrap to 65535.
    if (count == 0) return nullptr;
    uint16_t index = static_cast<uint16_t>(count - 1);
    // Halving rounds towards the later one: counts of 4 and 5 both give index 2, the third.
    if (code == QB_FIND_MIDDLE) index = static_cast<uint16_t>(count >> 1);
    if (code == QB_FIND_ANY) index = static_cast<uint16_t>(util_random(count));
    return nth_group(getStackControls(), index);
  }
  if (code == QB_FIND_LAST + 1 || code == QB_FIND_LAST + 2) {
    QBGroup* const from = first_background();
    if (from == nullptr) return nullptr;
    // The walk goes around the stack's ring from the background the card shows first.
    QBObject* element = from;
    do {
      // Steps before it tests, so the starting background comes up last. When it is the only group
      // in the ring, it is its own next and previous.
      element = code == QB_FIND_LAST + 1 ? qb_next(element) : qb_prev(element);
      if (element->getType() == QB_TYPE_GROUP) return static_cast<QBGroup*>(element);
    } while (element != from);
    return nullptr;
  }
  uint32_t number = 0;
  if (code == QB_FIND_ID) {
    if (!is_id_text(text, number)) return nullptr;
    return qb_ring_first(getStackControls(), [&](QBObject* element) -> QBGroup* {
      auto* control = dynamic_cast<QBControl*>(element);
      return control != nullptr ? static_cast<QBGroup*>(control->findId(QB_TYPE_GROUP, number, true)) : nullptr;
    });
  }
  if (code == QB_FIND_EXPRESSION) {
    // Numbers in the text count from 1, so "3" becomes index 2 and "0" names nothing. A text that
    // is a whole number up to 65535 is never tried as a name; "70000" is.
    if (is_short_number(text, number)) return number == 0 ? nullptr : nth_group(getStackControls(), uint16_t(number - 1));
    return static_cast<QBGroup*>(findControlByName(QB_TYPE_GROUP, text));
  }
  return nullptr;
}

QBObject* QBStack::getObjectById(uint16_t type, uint32_t id) {
  if (id == 0) return nullptr;
  // The current card's references answer the controls it shows without a walk of
  // the whole stack.
  if (current_card_ != nullptr && !is_clip_type(type)) {
    QBObjref* ref = current_card_->findChildId(id);
    QBObject* control = ref != nullptr ? ref->getControl() : nullptr;
    // A reference to a control of another type does not end the search; the wider lookups below
    // still run.
    if (control != nullptr && (type == QB_TYPE_ANY_CONTROL || control->getType() == type)) return control;
  }
  // Clips are kept apart from controls, so the type picks which of the two searches is made.
  if (QBObject* found = is_clip_type(type) ? findClipById(type, id) : findControlById(type, id)) return found;
  if (QBObject* found = findObjectInFamilyById(type, id)) return found;
  return findObjectInMainStacksById(type, id);
}

QBObject* QBStack::findObjectInFamilyById(uint16_t type, uint32_t id) {
  if (id == 0) return nullptr;
  QBStack* const main = getMainStack();
  auto find = [&](QBStack* stack) -> QBObject* {
    return is_clip_type(type) ? stack->findClipById(type, id) : stack->findControlById(type, id);
  };
  // The main stack is asked first, then its substacks in ring order. This holds when the call
  // starts from a substack too, so its siblings are reached.
  if (QBObject* found = find(main)) return found;
  return qb_ring_first(main->substacks_, find);
}

QBObject* QBStack::findObjectInMainStacksById(uint16_t type, uint32_t id) {
  return qb_ring_first(QBmainstacks, [&](QBStack* main) { return main->findObjectInFamilyById(type, id); });
}

QBObject* QBStack::getObjectByName(uint16_t type, const QBString& text) {
  uint32_t id = 0;
  // A text that reads as a whole number is taken as an id first. "1004" finds the object with id
  // 1004 anywhere in the loaded stacks before an object named "1004" is looked for.
  if (is_id_text(text, id)) {
    if (QBObject* found = getObjectById(type, id)) return found;
  }
  if (QBObject* found = is_clip_type(type) ? findClipByName(type, text) : findControlByName(type, text)) return found;
  if (QBObject* found = findObjectInFamilyByName(type, text)) return found;
  return findObjectInMainStacksByName(type, text);
}

QBObject* QBStack::findObjectInFamilyByName(uint16_t type, const QBString& name) {
  QBStack* const main = getMainStack();
  auto find = [&](QBStack* stack) -> QBObject* {
    return is_clip_type(type) ? stack->findClipByName(type, name) : stack->findControlByName(type, name);
  };
  if (QBObject* found = find(main)) return found;
  return qb_ring_first(main->substacks_, find);
}

QBObject* QBStack::findObjectInMainStacksByName(uint16_t type, const QBString& name) {
  return qb_ring_first(QBmainstacks, [&](QBStack* main) { return main->findObjectInFamilyByName(type, name); });
}

QBStack* QBStack::findSubstackByName(const QBString& name) {
  // The stack's own name goes before any reading as a number, so a stack named "2" is found by
  // "2".
  if (matchName(QB_TYPE_STACK, name) != nullptr) return this;
  QBStack* main = getMainStack();
  uint32_t number = 0;
  const bool numbered = is_short_number(name, number);
  // A substack asked for a number counts its own substacks.
  if (main != this && numbered) main = this;
  if (numbered) {
    if (number == 0) return nullptr;
    uint32_t position = 0;
    // Each substack raises the position and the one that reaches the number is returned: for "2",
    // the first makes it 1 and gives null, the second makes it 2 and is the answer.
    return qb_ring_first(main->substacks_, [&](QBStack* sub) { return ++position == number ? sub : nullptr; });
  }
  return qb_ring_first(main->substacks_, [&](QBStack* sub) { return sub->matchName(QB_TYPE_STACK, name); });
}

QBStack* QBStack::findStackByName(const QBString& name) {
  // The loaded stacks are asked before any file is read: first the nearest ones, then every main
  // stack, and only then the stackFiles lines and the loader.
  if (QBStack* found = findSubstackByName(name)) return found;
  if (name.length == 0) return nullptr;
  if (QBStack* found = findMainStackByName(name)) return found;
  if (QBStack* found = qb_ring_first(QBmainstacks, [&](QBStack* main) { return main->findInStackFiles(name); })) {
    return found;
  }
  // A name holding a NUL byte would name another file.
  if (QBstackloader == nullptr || memchr(name.sptr, '\0', name.length) != nullptr) return nullptr;
  // The name as a file, then as a file name made of it with either extension.
  const size_t length = name.length;
  // Five bytes beyond the name hold the longer extension, ".tav", and the closing NUL.
  std::unique_ptr<char, void (*)(void*)> file(static_cast<char*>(engine_malloc(length + 5)), engine_delete);
  if (file == nullptr) return nullptr;
  memcpy(file.get(), name.sptr, length);
  file.get()[length] = '\0';
  if (QBStack* loaded = QBstackloader->loadStackFile(file.get())) return loaded;
  static const char kUnsafe[] = "\r\n\t *?<>/\\()[]{}|'`\"";
  for (size_t i = 0; i < length; ++i) {
    char& c = file.get()[i];
    // For the extension tries only: "My Stack" becomes "my_stack". strchr would also match the
    // list's closing NUL, but names holding a NUL were turned away above.
    c = strchr(kUnsafe, c) != nullptr ? '_' : static_cast<char>(qb_tolower(static_cast<unsigned char>(c)));
  }
  for (const char* extension : {".qb", ".tav"}) {
    // Each extension is written at the same offset with its NUL, so ".tav" replaces ".qb" instead
    // of following it.
    memcpy(file.get() + length, extension, strlen(extension) + 1);
    if (QBStack* loaded = QBstackloader->loadStackFile(file.get())) return loaded;
  }
  return nullptr;
}

QBStack* QBStack::findInStackFiles(const QBString& name) {
  if (QBstackloader == nullptr) return nullptr;
  // stackFilePath hands over a buffer from engine_malloc; the unique_ptr frees it on every way
  // out.
  std::unique_ptr<char, void (*)(void*)> path(stackFilePath(name), engine_delete);
  if (path == nullptr) return nullptr;
  // The watch shows while the file loads.
  const bool was_busy = QBcursorset;
  util_set_cursor(this, false);
  QBStack* const loaded = QBstackloader->loadStackFile(path.get());
  // The watch is ended only if it was not already set on entry, so one put up by an outer
  // operation stays.
  if (!was_busy) util_end_busy_cursor();
  if (loaded == nullptr) return nullptr;
  QBStack* const named = loaded->findSubstackByName(name);
  // The name may be that of a substack in the file just read; if none answers to it, the main
  // stack read is the result.
  return named != nullptr ? named : loaded;
}

QBStack* QBStack::findMainStackByName(const QBString& name) {
  if (name.length == 0) return nullptr;
  // Each main stack reads a number as a place among its own substacks, so "2" gives the second
  // substack of the first main stack that has two, unless a main stack asked earlier is itself
  // named "2".
  return qb_ring_first(QBmainstacks, [&](QBStack* main) { return main->findSubstackByName(name); });
}

QBStack* QBStack::findSubstackByAltId(uint16_t altId) {
  if (altId == 0) return nullptr;
  if (alt_id_ == altId) return this;
  // Called on a substack, this does not test the main stack's own alternate id. findStackByAltId
  // makes up for that by asking the loaded main stacks afterwards.
  return qb_ring_first(getMainStack()->substacks_, [&](QBStack* sub) { return sub->alt_id_ == altId ? sub : nullptr; });
}

QBStack* QBStack::findStackByAltId(uint16_t altId) {
  if (QBStack* found = findSubstackByAltId(altId)) return found;
  return findMainStackByAltId(altId);
}

QBStack* QBStack::findMainStackByAltId(uint16_t altId) {
  if (altId == 0) return nullptr;
  return qb_ring_first(QBmainstacks, [&](QBStack* main) { return main->findSubstackByAltId(altId); });
}

// With an object the result is its number among the elements counted; without one, or with one
// that is not in the ring, it is the total. False is returned only when ensureCard fails.
bool QBStack::count(uint16_t type, uint16_t subtype, const QBObject* object, uint16_t& count) {
  count = 0;
  // Counts the ring's elements that the filter takes, up to and including `object`.
  auto count_ring = [&](auto* ring, auto takes) {
    qb_ring_first(ring, [&](auto* element) -> QBObject* {
      // The count stays at 65535 rather than wrapping to 0.
      if (takes(element) && count != UINT16_MAX) ++count;
      return element == object ? element : nullptr;
    });
  };
  switch (type) {
    case QB_TYPE_STACK:
      count_ring(substacks_, [](QBStack*) { return true; });
      break;
    case QB_TYPE_AUDIOCLIP:
    case QB_TYPE_VIDEOCLIP:
      count_ring(getClips(type), [](QBClip*) { return true; });
      break;
    case QB_TYPE_CARD:
      if (!ensureCard()) return false;
      // The index is asked for the total alone; a card's own number needs the walk. With cards A,
      // B and C where B fails the filters, C is number 2.
      if (object != nullptr || !countFromIndex(count)) count_ring(cards_, [&](QBCard* card) { return passesFilters(card); });
      break;
    case QB_TYPE_BACKGROUND:
      count_ring(controls_, [](QBObject* element) { return element->getType() == QB_TYPE_GROUP; });
      break;
    default:
      if (current_card_ != nullptr) current_card_->countChildren(type, subtype, object, count, true);
      break;
  }
  return true;
}

void QBStack::moveCard(QBCard* card, uint32_t number) {
  // Walks over the cards compare this counter with the value they started with and stop when it
  // differs, since their next card may no longer be the right one.
  ++card_changes_;
  QBListNode* ring = cards_;
  // Taken out before the place is sought, so number is the card's place in the finished ring. The
  // removal can change the head or empty the ring, so cards_ is set again from it.
  card->removeFrom(ring);
  cards_ = static_cast<QBCard*>(ring);
  if (cards_ == nullptr || number <= 1) {
    card->prependTo(ring);
    cards_ = static_cast<QBCard*>(ring);
    updateTitle();
    return;
  }
  // After the (number - 1)th card, or last when the ring is shorter.
  QBCard* after = cards_;
  // With C taken out of A, B, C, D and number 3, the loop steps once, from A to B, and C goes in
  // after B, as third. With number 9 it stops at D, the last card.
  for (uint32_t i = 2; i < number && qb_next(after) != cards_; ++i) after = qb_next(after);
  after->insertAfter(card);
  updateTitle();
}

bool QBStack::controlOnCard(uint32_t cardId, uint32_t controlId) const {
  const QBCard* card = findCardById(cardId);
  // An id that matches no card falls back to the current card instead of failing.
  if (card == nullptr) card = current_card_;
  return card != nullptr && card->hasChildId(controlId);
}

// Returns a new buffer that the caller must free with engine_delete, or null when no stackFiles
// line has the name. Names are compared without regard to case, and the first matching line wins.
char* QBStack::stackFilePath(const QBString& name) const {
  const QBStackFilePair* pair = nullptr;
  for (uint16_t i = 0; i < stack_file_count_ && pair == nullptr; ++i) {
    if (util_equal_nocase(QBString::fromCString(stack_files_[i].name), name)) pair = &stack_files_[i];
  }
  if (pair == nullptr || pair->path == nullptr) return nullptr;
  const char* const path = pair->path;
  // A leading slash or a colon in second place, as in "C:/a.qb", makes a path absolute. The test
  // for an empty path comes first, so path[1] is not read past the end.
  const bool relative = path[0] != '/' && (path[0] == '\0' || path[1] != ':');
  size_t folder = 0;
  if (relative && file_name_ != nullptr) {
    const char* slash = strrchr(file_name_.get(), '/');
    // Keeps the stack's folder with its slash: for "/stacks/main.qb" the last slash is at 7, so
    // folder is 8, and "lib/tools.qb" becomes "/stacks/lib/tools.qb".
    folder = slash != nullptr ? static_cast<size_t>(slash - file_name_.get()) + 1 : 0;
  }
  const size_t length = strlen(path);
  char* answer = static_cast<char*>(engine_malloc(folder + length + 1));
  if (answer == nullptr) return nullptr;
  // Without a file name folder is 0 and nothing is copied; the empty string only gives memcpy a
  // valid pointer.
  memcpy(answer, file_name_ != nullptr ? file_name_.get() : "", folder);
  memcpy(answer + folder, path, length + 1);
  return answer;
}
