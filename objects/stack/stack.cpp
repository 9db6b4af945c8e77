/*
 * Builds, copies and tears down a stack, keeps its rings of cards, controls, clips and substacks
 * and its small tables, and carries messages through it. The copy constructor takes the tables
 * first, then the controls, then the cards, whose references name those controls by id.
 * Destruction closes the stack and leaves background editing before the rings are deleted.
 * receiveCall and handleMessage both end in handleFrom, which tries the stack's own script, its
 * externals, the library stacks and then the owner. The text, font and stackFiles setters make the
 * new value before they let go of the old one, so running out of memory changes nothing.
 */
#include "objects/stack/stack.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/base/growarray.h"
#include "core/base/qbstring.h"
#include "core/display/globals.h"
#include "core/script/globals.h"
#include "core/script/functioncall.h"
#include "core/script/handlercall.h"
#include "core/script/handlerlist.h"
#include "core/values/encoding.h"
#include "core/values/execpoint.h"
#include "objects/base/globals.h"
#include "objects/base/object_run.h"
#include "objects/control/control.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/clip.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/rings.h"
#include "objects/stack/stacklist.h"
#include "platform/os.h"

namespace {

// This is the counter's start, not the first id given out: newObjectId increments before it
// answers, so the first object gets 1002.
constexpr uint32_t kFirstObjectId = 1001;
// 32 units of 8 give 256, used for both the width and the height.
constexpr uint16_t kNewStackSize = 32 * QB_STACK_SIZE_UNIT;
constexpr uint16_t kModeToplevel = 1;
constexpr uint16_t kModeIconic = 13;

// Replaces an owned text by a copy of `text` (null or empty: none).
bool replace_text(char*& field, const char* text) {
  // The copy is made before the old text is freed. A failure therefore leaves the field as it was,
  // and `text` may even be the field's own current text.
  char* copy = nullptr;
  if (text != nullptr && text[0] != '\0') {
    copy = util_clone_cstring(text);
    if (copy == nullptr) return false;
  }
  engine_delete(field);
  field = copy;
  return true;
}
// Runs the raw version on a local null pointer and hands the result to the owner, so the held text
// is replaced only after the copy succeeded. An empty text resets the field to null.
bool replace_text(QBOwnedText& field, const char* text) {
  char* copy = nullptr;
  if (!replace_text(copy, text)) return false;
  field.reset(copy);
  return true;
}

}  // namespace

QBLinkColors::~QBLinkColors() {
  engine_delete(linkName);
  engine_delete(hiliteName);
  engine_delete(visitedName);
}

// Everything not set here comes from the member initialisers in the class. The stack has no card
// yet; ensureCard gives it one.
QBStack::QBStack() {
  id_ = kFirstObjectId;
  flags_ = QB_STACK_DEFAULT_FLAGS;
  state_ = QB_STACK_UNLOCKED;
  rect_ = QBRectangle{0, 0, kNewStackSize, kNewStackSize};
}

// The tables and rings start empty from the member initialisers, and copyTables and copyChildren
// count on that. The id is the counter for new objects, so taking it over along with the
// children's ids keeps later ids in the copy going on from where the source stood. After a failure
// the object is still fully constructed, and its destructor frees whatever was made.
QBStack::QBStack(const QBStack& source, bool& ok) : QBObject(source, ok) {
  id_ = source.id_;
  // Only what belongs to the document: the window, focus and open state stay behind.
  state_ = source.state_ & (QB_STACK_UNLOCKED | QB_STACK_MAC_CHARSET);
  if (name_ == nullptr) {
    // "Stack " takes 6 characters, a 64-bit number at most 20 and the terminator 1, so 27 of the
    // 32 bytes is the longest case.
    char name[32];
    snprintf(name, sizeof name, "Stack %lld", static_cast<long long>(os_seconds()));
    if (!setName(name)) ok = false;
  }
  if (!copyTables(source)) ok = false;
  if (ok && !copyChildren(source)) ok = false;
}

// Fills a stack whose tables are empty. Each count rises entry by entry, so after a failure
// halfway the destructor frees the entries that were begun and no others.
bool QBStack::copyTables(const QBStack& source) {
  bool ok = replace_text(title_, source.title_.get()) && replace_text(externals_, source.externals_.get()) &&
            replace_text(key_text_, source.key_text_.get()) &&
            replace_text(password_digest_, source.password_digest_.get()) &&
            replace_text(menubar_, source.menubar_.get());
  icon_id_ = 0;
  window_shape_id_ = source.window_shape_id_;
  decorations_ = source.decorations_;
  min_width_ = source.min_width_;
  min_height_ = source.min_height_;
  max_width_ = source.max_width_;
  max_height_ = source.max_height_;
  // The entries keep their order because the objects of the stack refer to fonts by index.
  if (ok && source.font_count_ != 0) {
    fonts_ = engine_alloc_array<QBStackFont>(source.font_count_);
    if (fonts_ == nullptr) return false;
    for (uint16_t i = 0; i < source.font_count_; ++i) {
      // The copy resolves its fonts itself at first use.
      fonts_[i] = QBStackFont{nullptr, nullptr, source.fonts_[i].size, source.fonts_[i].style};
      if (source.fonts_[i].name != nullptr && !replace_text(fonts_[i].name, source.fonts_[i].name)) ok = false;
      // The entry is counted even when its name could not be copied. It is already in a valid
      // state with a null name, so freeFonts can go over it.
      ++font_count_;
      if (!ok) return false;
    }
  }
  if (ok && source.stack_file_count_ != 0) {
    stack_files_ = engine_alloc_array<QBStackFilePair>(source.stack_file_count_);
    if (stack_files_ == nullptr) return false;
    for (uint16_t i = 0; i < source.stack_file_count_; ++i) {
      // The pair is emptied and counted before its texts are cloned. If the path fails after the
      // name succeeded, freeStackFiles still finds the name.
      stack_files_[i] = QBStackFilePair{};
      ++stack_file_count_;
      if (!replace_text(stack_files_[i].name, source.stack_files_[i].name) ||
          !replace_text(stack_files_[i].path, source.stack_files_[i].path)) {
        return false;
      }
    }
  }
  if (ok && source.link_colors_ != nullptr) {
    link_colors_ = new QBLinkColors;
    if (link_colors_ == nullptr) return false;
    const QBLinkColors& from = *source.link_colors_;
    // The values are copied; the pixels are the source's, allocated by its display.
    link_colors_->link = from.link;
    link_colors_->hilite = from.hilite;
    link_colors_->visited = from.visited;
    link_colors_->link.pixel = QB_PIXEL_UNALLOCATED;
    link_colors_->hilite.pixel = QB_PIXEL_UNALLOCATED;
    link_colors_->visited.pixel = QB_PIXEL_UNALLOCATED;
    link_colors_->underline = from.underline;
    ok = replace_text(link_colors_->linkName, from.linkName) && replace_text(link_colors_->hiliteName, from.hiliteName) &&
         replace_text(link_colors_->visitedName, from.visitedName);
  }
  return ok;
}

namespace {

// A clone has no id of its own yet: it takes its source's, and so does every child of
// a cloned group, pair by pair.
void take_ids(const QBControl* source, QBControl* copy) {
  copy->setId(source->getId());
  if (source->getType() != QB_TYPE_GROUP || copy->getType() != QB_TYPE_GROUP) return;
  const QBControl* from = static_cast<const QBGroup*>(source)->getChildren();
  QBControl* to = static_cast<QBGroup*>(copy)->getChildren();
  // Either group may be empty, and there is then nothing to pair.
  if (from == nullptr || to == nullptr) return;
  const QBControl* const first = from;
  QBControl* const first_copy = to;
  // The rings are circular, so the walk ends when either one comes back to its first element. The
  // recursion carries ids down into nested groups.
  do {
    take_ids(from, to);
    from = qb_next(from);
    to = qb_next(to);
  } while (from != first && to != first_copy);
}

}  // namespace

// Controls come before cards because copyCardData resolves the references of each copied card to
// the clones in this stack. On failure, what was already added stays in the rings and is deleted
// with the stack.
bool QBStack::copyChildren(const QBStack& source) {
  if (source.controls_ != nullptr) {
    const QBObject* element = source.controls_;
    do {
      // An element that is no QBControl leaves `clone` null and fails the copy, just as a failed
      // clone does.
      auto* control = dynamic_cast<QBControl*>(const_cast<QBObject*>(element));
      QBControl* clone = control != nullptr ? control->clone(false, 0) : nullptr;
      if (clone == nullptr) return false;
      take_ids(control, clone);
      addControl(clone);
      element = qb_next(element);
    } while (element != source.controls_);
  }
  if (source.cards_ != nullptr) {
    const QBCard* card = source.cards_;
    do {
      // The references keep their ids, which name the clones in this stack.
      bool ok = true;
      QBCard* copy = new QBCard(*card, ok);
      if (copy == nullptr) return false;
      copy->setId(card->getId());
      // The card joins the ring before `ok` is looked at, so a half-copied card is owned by the
      // stack and is deleted with it.
      appendCard(copy);
      if (!ok || !copyCardData(*copy, const_cast<QBCard&>(*card))) return false;
      card = qb_next(card);
    } while (card != source.cards_);
  }
  current_card_ = cards_;
  for (const QBClip* ring : {source.audio_clips_, source.video_clips_}) {
    const QBClip* clip = ring;
    if (clip == nullptr) continue;
    do {
      QBClip* copy = clip->duplicate();
      if (copy == nullptr) return false;
      // The source's id is set and appendClip is used rather than addClip, which would give the
      // clip a new id.
      copy->setId(clip->getId());
      appendClip(copy);
      clip = qb_next(clip);
    } while (clip != ring);
  }
  return true;
}

// Works in steps that depend on their order: the data is copied under the source controls' names,
// each record is renamed to the matching clone, the references are let go, and then the data is
// restored.
bool QBStack::copyCardData(QBCard& copy, QBCard& source) {
  if (!copy.copyCardData(source)) return false;
  if (copy.getSavedCardData() != nullptr) {
    // The records name the source's controls; the copy's clones take them back.
    QBObjref* from = source.getChildren();
    QBObjref* to = copy.getChildren();
    const uint16_t count = source.getChildCount();
    // Both cards hold their references in the same order, so the n-th of one matches the n-th of
    // the other. The rings have no end of their own; the count stops the walk after one round.
    for (uint16_t i = 0; i < count && from != nullptr && to != nullptr; ++i) {
      auto* a = dynamic_cast<QBControl*>(from->resolve());
      auto* b = dynamic_cast<QBControl*>(to->resolve());
      if (a != nullptr && b != nullptr) copy.renameCardData(a, b);
      from = qb_next(from);
      to = qb_next(to);
    }
    // A source card that is open keeps its references, because an open card closes its controls
    // through the pointers it holds to them.
    if (!source.isOpen()) source.clearReferences();
    copy.clearReferences();
  }
  copy.restoreCardData(nullptr);
  return true;
}

QBStack::~QBStack() {
  // What the clipboard holds of this stack would point at it, and so would the
  // playing sound's end.
  QBclipboard.forget(this);
  if (QBplayingstack == this) QBplayingstack = nullptr;
  if (QBclickstack == this) QBclickstack = nullptr;
  // A close may queue a stack with destroyStack for deletion by the main loop. The flag is cleared
  // before the closing below so that a stack already being destroyed is not queued as well.
  setFlag(false, QB_STACK_DESTROY_STACK);
  setState(true, QB_STACK_BEING_DESTROYED);
  while (isOpen()) close();
  // While a background is edited, cards_ and controls_ hold the scratch card and the group's
  // children. Leaving puts the saved rings back, so that deleteChildren reaches the real cards and
  // controls.
  leaveEditBackground();
  retired_objects_delete(this, true);
  freePixmap();
  // A foreign window belongs to another program and is left standing.
  if ((state_ & QB_STACK_FOREIGN_WINDOW) == 0) destroyWindow();
  unloadExternals();
  deleteChildren();
  util_grow_array(mnemonics_, mnemonic_count_, 0);
  freeFonts();
  freeStackFiles();
  delete link_colors_;
  forgetGlobals();
  util_grow_array(card_index_, index_capacity_, 0);
  // A stack deleted while it is listed leaves the list rather than a dangling head.
  if (isMainStackListed(this)) removeMainStack(this);
}

void QBStack::deleteChildren() {
  delete_ring(substacks_);
  // The cards go first: a card still open closes its controls through the pointers
  // it holds to them.
  current_card_ = nullptr;
  // Marks the card index as out of date and lets a walk over the cards notice that they are gone.
  ++card_changes_;
  delete_ring(cards_);
  delete_ring(controls_);
  delete_ring(audio_clips_);
  delete_ring(video_clips_);
}

void QBStack::forgetGlobals() {
  if (QBexternalstack == this) QBexternalstack = nullptr;
  QBstacks.remove(this);
  QBdestroylist.remove(this);
  // The index stays put after a removal, because the next entry has slid into its place. With
  // three libraries and this stack at index 1, 3 - 1 - 1 = 1 pointer moves down and the count
  // becomes 2.
  for (uint16_t i = 0; i < QBlibrarystackcount;) {
    if (QBlibrarystacks[i] == this) {
      memmove(QBlibrarystacks + i, QBlibrarystacks + i + 1, static_cast<size_t>(QBlibrarystackcount - i - 1) * sizeof(QBStack*));
      --QBlibrarystackcount;
    } else {
      ++i;
    }
  }
  // The fallbacks below form a chain and need this order. The top stack is cleared first, the
  // static default then falls back to it, and the default falls back to the static default. When
  // this stack is all three, all three end up null instead of pointing at it.
  if (QBtopstack == this) QBtopstack = nullptr;
  if (QBtracestack == this) QBtracestack = nullptr;
  if (QBstaticdefaultstack == this) QBstaticdefaultstack = QBtopstack;
  if (QBdefaultstack == this) QBdefaultstack = QBstaticdefaultstack;
}

void QBStack::freeFonts() {
  // Only the names and the array are owned; the resolved fonts are borrowed from the font list and
  // are not freed here.
  for (uint16_t i = 0; i < font_count_; ++i) engine_delete(fonts_[i].name);
  engine_delete(fonts_);
  fonts_ = nullptr;
  font_count_ = 0;
}

void QBStack::freeStackFiles() {
  for (uint16_t i = 0; i < stack_file_count_; ++i) {
    engine_delete(stack_files_[i].name);
    engine_delete(stack_files_[i].path);
  }
  engine_delete(stack_files_);
  stack_files_ = nullptr;
  stack_file_count_ = 0;
}

// Iconic overrides the stored mode without changing it: a palette (4) that is iconified reports 13
// while mode_ still holds 4. A closed stack reports 0 whatever mode_ holds.
uint16_t QBStack::getMode() const {
  if (!isOpen()) return 0;
  if (isIconic()) return kModeIconic;
  return static_cast<uint16_t>(mode_);
}

// A closed stack has mode 0, so it gets browse or help here, even while an editing tool is chosen.
uint16_t QBStack::getTool() const {
  if (getMode() == kModeToplevel) return QBtool;
  return QBtool == QB_TOOL_HELP ? QB_TOOL_HELP : QB_TOOL_BROWSE;
}

void QBStack::setRect(const QBRectangle& rect) {
  // A change of size alone does not count as placing the stack.
  if (rect.x != rect_.x || rect.y != rect_.y) setState(true, QB_STACK_PLACED);
  // The old rectangle is kept because windowResized needs the former width and height after rect_
  // has changed.
  const QBRectangle before = rect_;
  rect_ = rect;
  // The window of an open stack follows at once, and a new size is the card's.
  if (!isOpen() || window_ == nullptr || QBscreen == nullptr) return;
  setWindowGeometry();
  if (before.width != rect.width || before.height != rect.height) windowResized(before.width, before.height);
}

void QBStack::appendCard(QBCard* card) {
  // Every change to the ring moves this count, which tells the card index and running walks that
  // the order they knew is out of date.
  ++card_changes_;
  append_to_ring(cards_, card);
  card->setOwner(this);
  if (current_card_ == nullptr) current_card_ = card;
}

void QBStack::removeCard(QBCard* card) {
  ++card_changes_;
  if (current_card_ == card) {
    // The neighbour is read before the card is unlinked. In a ring of one the card is its own
    // next, and the stack is left without a current card.
    QBCard* next = qb_next(card);
    current_card_ = next != card ? next : nullptr;
  }
  remove_from_ring(cards_, card);
}

// Defined here rather than in the header because turning a QBCard pointer into a QBObject pointer
// needs the complete QBCard class.
QBObject* QBStack::getFirstCard() const { return cards_; }

// False means that the caller has to walk the ring instead: either the index is not worth making
// now or it could not be begun. It can run on a const stack because the index is mutable.
bool QBStack::cardIndexReady() const {
  if (card_ids_.current()) return true;
  if (!card_ids_.worthMaking() || !card_ids_.begin(qb_ring_length(cards_))) return false;
  qb_ring_each(cards_, [this](QBCard* card) { card_ids_.add(card->getId(), card); });
  card_ids_.finish();
  return true;
}

// The index and the walk must give the same answer, the first card in ring order with the id. An
// id held by several cards is therefore left to the walk, and so is id 0.
QBCard* QBStack::findCardById(uint32_t id) const {
  if (id != 0 && cardIndexReady()) {
    QBObject* card = nullptr;
    switch (card_ids_.find(id, card)) {
      case QBObjectIndex::Lookup::absent:
        return nullptr;
      case QBObjectIndex::Lookup::unique:
        return static_cast<QBCard*>(card);
      case QBObjectIndex::Lookup::shared:
        break;  // the walk finds the first
    }
  }
  return qb_ring_first(cards_, [id](QBCard* card) { return card->getId() == id ? card : nullptr; });
}

void QBStack::addControl(QBObject* control) {
  append_to_ring(controls_, control);
  control->setOwner(this);
}

void QBStack::removeControl(QBObject* control) { remove_from_ring(controls_, control); }

void QBStack::addSubstack(QBStack* stack) {
  append_to_ring(substacks_, stack);
  stack->setOwner(this);
}

void QBStack::removeSubstack(QBStack* stack) { remove_from_ring(substacks_, stack); }

QBStack* QBStack::getMainStack() {
  QBStack* owner = owner_ != nullptr && owner_->getType() == QB_TYPE_STACK ? static_cast<QBStack*>(owner_) : nullptr;
  // A main stack's owner is the home stack, which does not list it as a substack.
  if (owner != nullptr && in_ring(owner->substacks_, this)) return owner;
  return this;
}

QBFontMetrics* QBStack::resolveFont(uint16_t index) {
  if (index >= font_count_) return nullptr;
  QBStackFont& entry = fonts_[index];
  // A font that could not be had stays null in the entry, so the next call asks the list again.
  if (entry.font == nullptr) {
    entry.font = QBfontlist.getFont(entry.name != nullptr ? entry.name : "", entry.size, entry.style, false);
  }
  return entry.font;
}

void QBStack::refreshFonts() {
  // Only the borrowed pointers are dropped. Names, sizes, styles and indexes stay, so the objects'
  // font numbers remain valid and resolveFont fetches each font anew when the card reopens.
  for (uint16_t i = 0; i < font_count_; ++i) fonts_[i].font = nullptr;
  if (!isOpen() || current_card_ == nullptr) return;
  current_card_->close();
  current_card_->open();
  updateRect(cardRect());
}

bool QBStack::findOrAddFont(const char* name, uint16_t size, uint16_t style, uint16_t& index) {
  const QBString wanted = QBString::fromCString(name);
  for (uint16_t i = 0; i < font_count_; ++i) {
    if (fonts_[i].size == size && fonts_[i].style == style &&
        util_equal_nocase(QBString::fromCString(fonts_[i].name), wanted)) {
      index = i;
      return true;
    }
  }
  // The count is 16 bits wide; one more entry would wrap it to 0.
  if (font_count_ == UINT16_MAX) return false;
  char* copy = util_clone_cstring(name);
  if (copy == nullptr) return false;
  // When this fails the old array is still valid and still held by fonts_, so only the new name
  // has to be freed. When it succeeds the array may have moved, and pointers taken earlier from
  // getFonts must not be used any more.
  void* grown = engine_realloc(fonts_, (static_cast<size_t>(font_count_) + 1) * sizeof(QBStackFont));
  if (grown == nullptr) {
    engine_delete(copy);
    return false;
  }
  fonts_ = static_cast<QBStackFont*>(grown);
  fonts_[font_count_] = QBStackFont{nullptr, copy, size, style};
  // The new entry's index is the count before the increment.
  index = font_count_++;
  return true;
}

// Goes over the text twice, first to count and then to fill. For "Tools,lib/t.qb" and a second
// line "note" it counts 1, then splits the first line of length 14 into a name of 5 and a path of
// 14 - 5 - 1 = 8 characters. The split is at the first comma, so a path may hold further commas.
bool QBStack::setStackFiles(const char* text) {
  // Counted first, so that the pairs are made in one array and nothing is half set.
  uint32_t lines = 0;
  for (const char* at = text != nullptr ? text : ""; *at != '\0';) {
    const char* end = strchr(at, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - at) : strlen(at);
    // The second pass skips lines by this same test. The two must agree, since the second writes
    // into an array sized by this count.
    if (memchr(at, ',', length) != nullptr) ++lines;
    // Steps over the line feed when there is one; a last line without it ends exactly on the
    // terminator, which stops the loop.
    at += length + (end != nullptr ? 1 : 0);
  }
  if (lines > UINT16_MAX) return false;
  QBStackFilePair* pairs = lines != 0 ? engine_alloc_array<QBStackFilePair>(lines) : nullptr;
  if (lines != 0 && pairs == nullptr) return false;
  uint16_t made = 0;
  bool ok = true;
  for (const char* at = text != nullptr ? text : ""; ok && *at != '\0';) {
    const char* end = strchr(at, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - at) : strlen(at);
    const char* comma = static_cast<const char*>(memchr(at, ',', length));
    if (comma != nullptr) {
      const size_t name_length = static_cast<size_t>(comma - at);
      const size_t path_length = length - name_length - 1;
      char* name = static_cast<char*>(engine_malloc(name_length + 1));
      char* path = static_cast<char*>(engine_malloc(path_length + 1));
      // One of the two may have been allocated, so both are released.
      if (name == nullptr || path == nullptr) {
        engine_delete(name);
        engine_delete(path);
        ok = false;
        break;
      }
      memcpy(name, at, name_length);
      name[name_length] = '\0';
      memcpy(path, comma + 1, path_length);
      path[path_length] = '\0';
      pairs[made++] = QBStackFilePair{name, path};
    }
    at += length + (end != nullptr ? 1 : 0);
  }
  if (!ok) {
    for (uint16_t i = 0; i < made; ++i) {
      engine_delete(pairs[i].name);
      engine_delete(pairs[i].path);
    }
    engine_delete(pairs);
    return false;
  }
  // The old pairs go only now, when nothing can fail any more.
  freeStackFiles();
  stack_files_ = pairs;
  stack_file_count_ = made;
  // A text without any pair is a valid way to empty the list, and it clears the stored flag too.
  setFlag(made != 0, QB_STACK_STACK_FILES);
  return true;
}

// Writes the form that setStackFiles reads. When an append fails, the lines written so far remain
// in `ep`.
bool QBStack::getStackFiles(QBExecPoint& ep) const {
  ep.clear();
  for (uint16_t i = 0; i < stack_file_count_; ++i) {
    if (!ep.appendWithSeparator(QBString::fromCString(stack_files_[i].name), QB_SEPARATOR_NONE, false) ||
        !ep.appendWithSeparator(","_qb, QB_SEPARATOR_NONE, false) ||
        !ep.appendWithSeparator(QBString::fromCString(stack_files_[i].path), QB_SEPARATOR_NONE, false) ||
        !ep.appendWithSeparator("\n"_qb, QB_SEPARATOR_NONE, false)) {
      return false;
    }
  }
  return true;
}

bool QBStack::setTitle(const char* title) {
  if (!replace_text(title_, title)) return false;
  // An empty title was stored as null, so it clears the flag and none is recorded.
  setFlag(title_ != nullptr, QB_STACK_TITLE);
  return true;
}
bool QBStack::setExternals(const char* text) { return replace_text(externals_, text); }
bool QBStack::setMenubar(const char* name) {
  if (!replace_text(menubar_, name)) return false;
  setFlag(menubar_ != nullptr, QB_STACK_MENUBAR);
  return true;
}
bool QBStack::setFileName(const char* name) {
  if (!replace_text(file_name_, name)) return false;
  // The path is folded in place in the stack's own copy, and the caller's text is not touched. An
  // empty name leaves null, which has nothing to fold.
  if (file_name_ != nullptr) util_fix_path(file_name_.get());
  return true;
}
bool QBStack::setScriptPath(const char* path) {
  if (!replace_text(script_path_, path)) return false;
  if (script_path_ != nullptr) util_fix_path(script_path_.get());
  return true;
}

bool QBStack::setPassword(const char* digest, const char* keytext) {
  // Both copies are made before either is moved in, so a failure can't leave a new digest beside
  // an old key text.
  QBOwnedText new_digest;
  QBOwnedText new_key;
  if (!replace_text(new_digest, digest) || !replace_text(new_key, keytext)) return false;
  password_digest_ = std::move(new_digest);
  key_text_ = std::move(new_key);
  return true;
}

void QBStack::setDecorations(uint16_t decorations, uint32_t shape_id) {
  decorations_ = decorations;
  window_shape_id_ = shape_id;
  // Set even for a value of 0, because decorations chosen as none differ from the default.
  setFlag(true, QB_STACK_DECORATIONS);
}

void QBStack::setSizeLimits(uint16_t min_width, uint16_t min_height, uint16_t max_width, uint16_t max_height) {
  min_width_ = min_width;
  min_height_ = min_height;
  max_width_ = max_width;
  max_height_ = max_height;
}

void QBStack::setLinkColors(QBLinkColors* colors) {
  // The record held so far is deleted first, so `colors` must be a different one or null.
  delete link_colors_;
  link_colors_ = colors;
  setFlag(colors != nullptr, QB_STACK_LINK_COLORS);
}

QBStack* QBStack::getHomeStack() { return QBmainstacks; }

bool QBStack::isMainStackListed(const QBObject* stack) { return in_ring(QBmainstacks, stack); }

void QBStack::addMainStack(QBStack* stack) { append_to_ring(QBmainstacks, stack); }

void QBStack::removeMainStack(QBStack* stack) { remove_from_ring(QBmainstacks, stack); }

QBMessageStatus QBStack::handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                           bool visitBackgrounds) {
  return handleFrom(nullptr, kind, name, params, pass, visitBackgrounds);
}

QBMessageStatus QBStack::receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                         QBHandlerCache* cache) {
  QBHandler* handler = nullptr;
  // The cached handler is looked up last, once everything that could come before the stack or
  // change its path is ruled out. Without an owner or compiled handlers there is no short way, and
  // the whole path decides.
  if (QBfrontscripts != nullptr || QBtracestack != nullptr || QBdynamiccard != nullptr || handlers_ == nullptr ||
      owner_ == nullptr || (handler = handlers_->cachedHandler(cache)) == nullptr) {
    return QBMessageTarget::receiveCall(ep, kind, name, params, cache);
  }
  // What the whole path does when no front script comes before the stack, no card
  // change made a dynamic path and the handler is found at once.
  QBSavedGlobal<QBExecPoint*> call_point(QBcallpoint, &ep);
  QBSavedGlobal<QBHandlerCache*> call_cache(QBcallcache, nullptr);
  QBSavedGlobal<bool> dynamic_path(QBdynamicpath, false);
  // A stack is never a card's control: what it passes visits no backgrounds.
  return handleFrom(handler, kind, name, params, true, false);
}

// Flattened: the stack's short way runs in the call's own frame.
[[gnu::flatten]] QBEvalStatus QBStack::callFunction(QBHandlerCall& call, QBExecPoint& ep) {
  return call.callWith(ep, [this, &ep](const QBString& name, QBParameter* params, QBHandlerCache* cache) {
    // The qualified name makes this a direct call instead of a virtual one, which lets it be
    // flattened into this frame.
    return QBStack::receiveCall(ep, QB_HANDLER_FUNCTION, name, params, cache);
  });
}

// The common path of every message through the stack. The own handler runs first, externals get
// what it did not take, and with `pass` the message goes on to the library stacks and the owner.
// Without `pass` it stops after the externals.
QBMessageStatus QBStack::handleFrom(QBHandler* found, uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                        bool visitBackgrounds) {
  // A dynamic path runs the handlers of the card's stack at the end of the path,
  // from the card, not from here.
  QBObject* dynamic_card = static_cast<QBObject*>(QBdynamiccard);
  QBMessageStatus status;
  if (found != nullptr) {
    status = runCalled(*found, params);
    // With the machine stack used up, nothing further is called: the error goes straight back.
    if (status == QBMessageStatus::kError && machineStackExhausted()) return status;
  } else if (QBdynamicpath && dynamic_card != nullptr && dynamic_card->getStack() == this) {
    compileScript(true);
    if (machineStackExhausted()) {
      QBexecerrors.addExec(QB_EE_MACHINE_STACK, 0, 0);
      QBerrorobject = this;
      return QBMessageStatus::kError;
    }
    // The stack's handlers are not run here, so the message counts as unhandled and travels on
    // until the turn to the dynamic card below.
    status = QBMessageStatus::kNotHandled;
  } else {
    status = runHandler(kind, name, params);
    if (status == QBMessageStatus::kError && machineStackExhausted()) return status;
  }
  if (status == QBMessageStatus::kNotHandled || (pass && status == QBMessageStatus::kPassed)) {
    const QBMessageStatus answer = callExternal(kind, name, params);
    // An external that does not answer must not overwrite the handler's kPassed.
    if (answer != QBMessageStatus::kNotHandled) status = answer;
  }
  const bool going_on = status == QBMessageStatus::kPassed || status == QBMessageStatus::kNotHandled;
  if (pass && going_on && owner_ != nullptr) {
    QBStack* first = getHomeStack();
    QBObject* top = first != nullptr ? first->getOwner() : nullptr;
    const bool home_loaded = top != nullptr && (top->getFlags() & QB_DISPATCH_HOME_LOADED) != 0;
    const QBObject* target_stack = QBtargetobject != nullptr ? QBtargetobject->getStack() : nullptr;
    // A main stack owned by the dispatcher below the stack of a script file stands
    // where one owned by the first stack would.
    const bool below_first = owner_ == first || (owner_ == top && this != first && first->getScriptPath() != nullptr &&
                                                 isMainStackListed(this));
    // The library stacks are asked at the last stack before the first one. With a home stack
    // loaded, the first stack itself asks them only for messages aimed at one of its own objects,
    // since those from stacks below it were offered to them on the way.
    if (below_first || (this == first && (!home_loaded || target_stack == this))) {
      if (QBdynamicpath && dynamic_card != nullptr) {
        // Cleared before the card is called. The message comes back through its stack, which must
        // now run its own handlers instead of turning to the card again.
        QBdynamicpath = false;
        return dynamic_card->handleMessage(kind, name, params, true, true);
      }
      for (uint16_t i = QBlibrarystackcount; i > 0;) {
        --i;
        // If the handler of library 2 shrinks a list of three to one, index 1 is skipped here and
        // index 0 still gets its turn.
        if (i >= QBlibrarystackcount) continue;  // a handler changed the list
        // Called without `pass`, so each library answers from its own script and externals and
        // does not send the message up its own path.
        const QBMessageStatus answer = QBlibrarystacks[i]->handleMessage(kind, name, params, false, false);
        if (answer == QBMessageStatus::kNotHandled) continue;
        status = answer;
        // A library that passes the message lets the older ones see it; handled or failed ends the
        // round.
        if (status != QBMessageStatus::kPassed) break;
      }
    }
    if (status == QBMessageStatus::kPassed || status == QBMessageStatus::kNotHandled) {
      QBObject* next = owner_;
      // Without a home stack loaded, the first stack is just another main stack, so a listed main
      // stack owned by it passes directly to the first stack's owner.
      if (owner_ == first && !home_loaded && isMainStackListed(this)) next = top;
      if (next != nullptr) status = passOn(next, status, kind, name, params, true, visitBackgrounds);
    }
  }
  // An error object already set deeper in the call is kept, so the report names where the error
  // arose.
  if (status == QBMessageStatus::kError && QBerrorobject == nullptr) QBerrorobject = this;
  return status;
}

bool QBStack::del() {
  if (owner_ == nullptr || handler_depth_ != 0 || this == getHomeStack()) return false;
  QBclipboard.forget(this);
  while (isOpen()) close();
  QBCard* card = current_card_ != nullptr ? current_card_ : cards_;
  // Sent while the stack still has its place under its owner, so the message can travel the usual
  // path. A stack without a current card uses its first card, and one without cards sends nothing.
  if (card != nullptr) card->sendMessage("deleteStack"_qb, nullptr, true, false);
  if (isMainStackListed(this)) {
    removeMainStack(this);
  } else if (owner_->getType() == QB_TYPE_STACK) {
    QBStack* main = static_cast<QBStack*>(owner_);
    if (in_ring(main->substacks_, this)) main->removeSubstack(this);
  }
  // The same order as in forgetGlobals: the static default first, because the default falls back
  // to it.
  if (QBstaticdefaultstack == this) QBstaticdefaultstack = QBtopstack;
  if (QBdefaultstack == this) QBdefaultstack = QBstaticdefaultstack;
  return true;
}

bool QBStack::runScriptFile(const char* text) {
  const char* program = QBcmdname != nullptr ? QBcmdname : "quillbox";
  QBparseerrors.clear();
  bool compiled = setScript(text) && getScript() != nullptr;
  if (compiled && owner_ != nullptr) {
    compiled = compileScript(false);
  } else if (compiled) {
    // Before the stack has an owner the object base would not compile it.
    std::unique_ptr<QBHandlerlist> list(new QBHandlerlist);
    compiled = list != nullptr && list->parse(this, getScript()) != QBParseResult::kFailed;
    // The list passes to the stack only after a successful parse; otherwise the unique_ptr deletes
    // it.
    if (compiled) handlers_ = list.release();
    // Set by hand because the report below tests this flag to tell a parse failure from a text
    // that gave no script.
    if (!compiled) script_flags_ |= QB_SCRIPT_FAILED;
  }
  if (!compiled && (script_flags_ & QB_SCRIPT_FAILED) != 0) {
    uint32_t line = 0;
    uint32_t column = 0;
    QBparseerrors.getLocation(line, column);
    fprintf(stderr, "%s: Script parsing error at line %u, column %u\n", program, line, column);
    // Then the list, code, line, column and hint a line, as for execution errors.
    const QBString& list = QBparseerrors.getText();
    if (list.length != 0) {
      fwrite(list.sptr, 1, list.length, stderr);
      if (list.sptr[list.length - 1] != '\n') fputc('\n', stderr);
    }
    QBparseerrors.clear();
    return false;
  }
  const bool any = compiled && hasHandlers();
  // Also reached when the text left no script at all, since no parse error was flagged then.
  if (!any) fprintf(stderr, "%s: Script has no handlers\n", program);
  return any;
}

bool QBStack::loadScriptFile(const char* text) {
  return setScript(text) && getScript() != nullptr && compileScript(true) && hasHandlers();
}

bool QBStack::hasHandlers() const {
  if (handlers_ == nullptr) return false;
  // Relies on the handler kinds being consecutive numbers from QB_HANDLER_MESSAGE to
  // QB_HANDLER_SETPROP; a kind added outside that range would not be seen.
  for (uint16_t kind = QB_HANDLER_MESSAGE; kind <= QB_HANDLER_SETPROP; ++kind) {
    if (handlers_->getHandlers(kind) != nullptr) return true;
  }
  return false;
}
