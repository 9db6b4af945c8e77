// The object side of chunks: resolving the object a chunk names, from its starting
// point through its stack, background, card and group terms to a control, and the
// operations that act on that object.
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/propertyids.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "core/values/variable.h"
#include "expressions/chunks/chunk.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/objref.h"
#include "objects/base/popup_menu.h"
#include "objects/control/control.h"
#include "objects/control/fieldtext.h"
#include "objects/control/globals.h"
#include "objects/control/paint_services.h"
#include "objects/control/group.h"
#include "core/values/numbers.h"
#include "objects/stack/card.h"
#include "objects/stack/cardlists.h"
#include "objects/stack/clip.h"
#include "objects/stack/globals.h"
#include "objects/stack/selection.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"

namespace {

// The object as a T when its type says so. An object of exactly that class (nearly
// always) is known by its type information without the search of a dynamic_cast.
template <class T>
T* as_kind(QBObject* object, uint16_t type) {
  // The type tag is tested before the class, so a null object or one with another tag gives null.
  // Callers pass unchecked pointers and test the result. The dynamic_cast is reached when the tag
  // fits but the object's exact class is not T.
  if (object == nullptr || object->getType() != type) return nullptr;
  return typeid(*object) == typeid(T) ? static_cast<T*>(object) : dynamic_cast<T*>(object);
}
QBStack* as_stack(QBObject* object) { return as_kind<QBStack>(object, QB_TYPE_STACK); }
QBCard* as_card(QBObject* object) { return as_kind<QBCard>(object, QB_TYPE_CARD); }
QBGroup* as_group(QBObject* object) { return as_kind<QBGroup>(object, QB_TYPE_GROUP); }

// The stack an object belongs to.
QBStack* stack_of(QBObject* object) {
  while (object != nullptr && object->getType() != QB_TYPE_STACK) object = object->getOwner();
  // The loop stops at a stack or runs out of owners. as_stack turns both endings into the right
  // answer, a stack or null, so callers must expect null for an object that has no owning stack.
  return as_stack(object);
}

// The card through which an object is reached: the card of that id when the object's
// stack has it, else the card it sits on, else its stack's current card.
QBCard* card_of(QBObject* object, uint32_t part) {
  // The id in part wins because a group can be reached from a card other than the one its owners
  // lead to. Zero means no card is known, and an id the stack does not have falls through to the
  // owner walk.
  QBStack* stack = stack_of(object);
  if (part != 0 && stack != nullptr) {
    if (QBCard* card = stack->findCardById(part)) return card;
  }
  for (QBObject* owner = object; owner != nullptr; owner = owner->getOwner()) {
    if (QBCard* card = as_card(owner)) return card;
    // The walk ends at the first stack met, so a card further up the owner chain than the object's
    // own stack is not taken.
    if (owner->getType() == QB_TYPE_STACK) break;
  }
  return stack != nullptr ? stack->getCurrentCard() : nullptr;
}

bool is_control_type(uint16_t type) {
  // The two clip types lie outside the range test and are named singly. The range is inclusive at
  // both ends and leans on the numeric order of the type constants, so a new control type must
  // fall between them or be added here.
  return type == QB_TYPE_AUDIOCLIP || type == QB_TYPE_VIDEOCLIP || (type >= QB_TYPE_ANY_CONTROL && type <= QB_TYPE_FIELD);
}

// The text of an exec point as an error token (none for an array or nothing).
QBString token_of(QBExecPoint& ep) {
  // The conversion happens in ep itself, so a number held there is text afterwards.
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return QBString();
  return ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.getString() : QBString();
}

}  // namespace

// Evaluates a term's selector into ep as text; false when it cannot be evaluated.
bool QBChunk::selectorText(const QBChunkTerm& term, QBExecPoint& ep) {
  // On success ep never holds a bare number, an array or an undefined value: numbers become text,
  // and the other two are cleared. termText relies on this when it calls getString without looking
  // at the kind.
  if (term.start == nullptr || term.start->eval(ep) == QBEvalStatus::kError) return false;
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) ep.clear();
  return true;
}

// Evaluates the container to text, parses that text as a chunk and resolves the new chunk in turn.
// The parsed chunk is handed back through reference, because the caller still needs its text
// terms. On success reference is set, and object and part describe what the inner chunk found.
bool QBChunk::resolveIndirect(QBExecPoint& ep, QBObject*& object, uint32_t& part,
                              std::unique_ptr<QBChunk>& reference) {
  QBScratchLease lease(scratch_, ep);
  QBExecPoint& value = lease.point();
  // Either kind of container evaluates the same way.
  const bool evaluated = container_ != nullptr && container_->eval(value) != QBEvalStatus::kError;
  if (!evaluated) {
    QBexecerrors.addExec(QB_EE_CHUNK_BAD_OBJECT, line_, column_);
    return false;
  }
  // The text is saved before parsing so that the error below can quote it. token_of also turns a
  // number in value into text, and the script point is built on value after that.
  const QBString text = token_of(value);
  {
    QBScriptPoint sp(value);
    reference.reset(new QBChunk(false));
    if (reference == nullptr || !sp.valid()) return false;
    // Errors raised while parsing and resolving the reference are held back. The inner block ends
    // before the check on reference, so the one error that quotes the whole text is added after
    // the suppressor is gone.
    QBErrorSuppressor quiet;
    QBChunk& chunk = *reference;
    // Only literal selectors: text from outside never runs as code.
    if (!chunk.parseReference(sp) || !chunk.resolveObject(ep, object, part, false)) {
      reference.reset();
      object = nullptr;
      part = 0;
    }
  }
  if (reference == nullptr) {
    QBexecerrors.add(QB_EE_CHUNK_BAD_OBJECT, line_, column_, text);
    return false;
  }
  return true;
}

// Picks the starting object from the kind of source, then lets resolveFrom apply the remaining
// terms. On success object is set, and part is the id of the card through which it is reached, or
// zero when no card was settled. With evalSource false a chunk whose source is a container is
// refused, which is how resolveIndirect stops a reference from leading to another reference.
bool QBChunk::resolveObject(QBExecPoint& ep, QBObject*& object, uint32_t& part, bool evalSource) {
  object = nullptr;
  part = 0;
  QBObject* start = nullptr;
  switch (source_kind_) {
    case QB_CHUNK_SOURCE_PLAIN:
    case QB_CHUNK_SOURCE_UNBOUND: {
      // A url or a text names no object: no error.
      const ObjectTerms& terms = objects();
      if (terms.url != nullptr || !hasObjectTerms()) return false;
      // A card term with nothing around it needs no starting point, so it goes straight to a
      // lookup in the default stack and skips the steps of resolveFrom.
      if (terms.card != nullptr && terms.stacks == nullptr && terms.background == nullptr &&
          terms.groups == nullptr && terms.object == nullptr) {
        return resolveCard(ep, object, part);
      }
      break;
    }
    case QB_CHUNK_SOURCE_VARIABLE:
    case QB_CHUNK_SOURCE_INDIRECT: {
      if (!evalSource) {
        QBexecerrors.add(QB_EE_CHUNK_BAD_OBJECT, line_, column_, token_of(ep));
        return false;
      }
      // The block holds the reference while the operation runs.
      ObjectTerms* block = objectTerms();
      // The block must exist before the container is evaluated, since the reference is stored in
      // it further down and the swapped text terms can be put back only through it.
      if (block == nullptr) {
        QBexecerrors.addExec(QB_EE_OUT_OF_MEMORY, line_, column_);
        return false;
      }
      std::unique_ptr<QBChunk> reference;
      if (!resolveIndirect(ep, start, part, reference)) return false;
      swapTextTerms(*reference);
      block->indirect = std::move(reference);
      break;
    }
    case QB_CHUNK_SOURCE_ME:
      start = dynamic_cast<QBObject*>(objects().me);
      break;
    case QB_CHUNK_SOURCE_TARGET:
      start = QBtargetobject;
      break;
    case QB_CHUNK_SOURCE_TOPSTACK:
      start = QBtopstack;
      break;
    case QB_CHUNK_SOURCE_TEMPLATE_CARD:
      start = QBtemplatecard;
      break;
    case QB_CHUNK_SOURCE_TEMPLATE_GROUP:
      start = QBtemplategroup;
      break;
    case QB_CHUNK_SOURCE_TEMPLATE_STACK:
      start = QBtemplatestack;
      break;
    case QB_CHUNK_SOURCE_TEMPLATE_BUTTON: start = QBtemplatebutton; break;
    case QB_CHUNK_SOURCE_TEMPLATE_FIELD: start = QBtemplatefield; break;
    case QB_CHUNK_SOURCE_TEMPLATE_IMAGE: start = QBtemplateimage; break;
    case QB_CHUNK_SOURCE_TEMPLATE_GRAPHIC: start = QBtemplategraphic; break;
    case QB_CHUNK_SOURCE_TEMPLATE_EPS: start = QBtemplateeps; break;
    case QB_CHUNK_SOURCE_TEMPLATE_SCROLLBAR: start = QBtemplatescrollbar; break;
    case QB_CHUNK_SOURCE_TEMPLATE_PLAYER: start = QBtemplateplayer; break;
    case QB_CHUNK_SOURCE_TEMPLATE_AUDIOCLIP: start = QBtemplateaudioclip; break;
    case QB_CHUNK_SOURCE_TEMPLATE_VIDEOCLIP: start = QBtemplatevideoclip; break;
    case QB_CHUNK_SOURCE_MENUOBJECT: start = QBmenubutton; break;
    case QB_CHUNK_SOURCE_SELECTEDOBJECT: start = QBselected.getObject(0); break;
    case QB_CHUNK_SOURCE_CLICKSTACK: start = QBclickstack; break;
    case QB_CHUNK_SOURCE_MOUSESTACK: start = QBmousestack; break;
    case QB_CHUNK_SOURCE_FUNCTION: start = functionObject(); break;
    default:
      break;
  }
  // resolveFrom reads a null start as the default stack. That suits a plain chunk, but a source
  // such as the menu object or a clicked stack that is not there must end in an error instead of
  // quietly acting on the default stack.
  if (source_kind_ != QB_CHUNK_SOURCE_PLAIN && source_kind_ != QB_CHUNK_SOURCE_UNBOUND && start == nullptr) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_START, line_, column_);
    return false;
  }
  return resolveFrom(ep, start, object, part);
}

// Maps a function used as a source to the control it speaks of. Null means there is none at the
// moment, or that the id is not listed, and resolveObject reports it as a missing start.
QBObject* QBChunk::functionObject() const {
  switch (objects().functionId) {
    case 21: case 22: case 23: case 25: case 28:  // the click functions
      return QBclickfield;
    case 58: {  // focusedObject
      auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
      QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
      if (card == nullptr) return nullptr;
      QBObjref* focused = card->getFocusedChild();
      // When no control has the focus the card itself is the answer, so with a current card this
      // case does not give null.
      return focused != nullptr && focused->getControl() != nullptr ? focused->getControl() : card;
    }
    case 63: case 64: case 65: case 67:  // the found functions
      return QBfoundfield;
    case 117: case 118: case 121: case 126:  // the mouse functions
      return QBmouseovercontrol;
    case 166: case 167: case 169: case 171:  // the selection functions
      return QBactivefield;
    case 168:  // selectedImage
      return QBpaintservices != nullptr ? QBpaintservices->editedImage() : nullptr;
    default:
      return nullptr;
  }
}

namespace {

// Puts the stack's card filters back on every way out of a card lookup.
class FilterScope {
 public:
  // The old filter values are read on construction, so the scope must be created before either
  // filter is changed. It holds the stack by reference, and the stack has to outlive it.
  explicit FilterScope(QBStack& stack)
      : stack_(stack), marked_(stack.isMarkedOnly()), background_(stack.getBackgroundFilter()) {}
  ~FilterScope() {
    stack_.setMarkedOnly(marked_);
    stack_.setBackgroundFilter(background_);
  }
  FilterScope(const FilterScope&) = delete;
  FilterScope& operator=(const FilterScope&) = delete;

 private:
  QBStack& stack_;
  bool marked_;
  uint32_t background_;
};

bool is_selector(int32_t mode) { return mode == QB_CHUNK_BY_ID || mode == QB_CHUNK_BY_EXPRESSION; }

// The level a "card" or "background" written before a control word chooses.
uint16_t level_of(uint32_t writtenKind) {
  if (writtenKind == QB_CHUNK_BACKGROUND) return QB_TYPE_BACKGROUND;
  if (writtenKind == QB_CHUNK_CARD) return QB_TYPE_CARD;
  return 0;
}

// A number rounded half away from zero, from a text; false when it is none.
bool rounded_number(const QBString& text, double& value) {
  if (!util_strtonum(text, value, false)) return false;
  // The negative branch rounds the magnitude and puts the sign back: -2.5 becomes floor(3.0) = 3
  // and then -3, where floor(-2.5 + 0.5) alone would give -2. On the positive side 2.5 gives 3 and
  // 2.4 gives 2.
  value = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
  return true;
}

// The number a selector written in the script stands for, as the card lookup reads
// its text: a card number, or an id for a term by id; false when the selector is no
// such text.
bool literal_number(QBChunkTerm& term, uint32_t& number) {
  // The selector's constant text is examined once and the outcome kept in the term, a failure
  // included, so a chunk that runs in a loop does not parse it again. This holds because a
  // constant text is the same on each run.
  if (!term.literalRead) {
    QBString text;
    bool is_number = term.start != nullptr && term.start->constantText(text);
    uint32_t value = 0;
    if (is_number && term.mode == QB_CHUNK_BY_ID) {
      is_number = QBStack::parseCardId(text, value);
    } else if (is_number) {
      uint16_t ordinal = 0;
      is_number = util_parse_uint16(text, ordinal);
      // A card number is parsed into 16 bits and widened here, so the cast back to uint16_t in
      // findCard loses nothing. An id keeps its 32 bits.
      value = ordinal;
    }
    term.literalIsNumber = is_number;
    term.literalNumber = value;
    term.literalRead = true;
  }
  number = term.literalNumber;
  return term.literalIsNumber;
}

}  // namespace

// The selector text of a term: empty for an ordinal, the evaluated start expression
// for a selector; false for any other mode or a selector that cannot be evaluated.
bool QBChunk::termText(const QBChunkTerm& term, QBExecPoint& work, QBString& text) {
  text = ""_qb;
  if (qb_chunk_is_ordinal(term.mode)) return true;
  // The mode is tested first, so no expression is evaluated for a mode that takes none. After a
  // failure the text is empty, and the caller adds the error that fits its own term.
  if (!is_selector(term.mode) || !selectorText(term, work)) return false;
  text = work.getString();
  return true;
}

// Walks at most two stack terms. The first is looked up from the default stack, or among the main
// stacks when there is no default; the second is looked up among the substacks of what the first
// gave. The stack passed in is what a "this" term leaves standing. Null is returned with an error
// already added.
QBStack* QBChunk::resolveStacks(QBExecPoint& ep, QBStack* stack) {
  QBStack* base = as_stack(QBdefaultstack);
  int n = 0;
  for (const QBChunkTerm* term = objects().stacks.get(); term != nullptr && n < 2;
       term = term->next.get(), ++n) {
    // The term still counts as a position, because the loop advances n on continue. A second term
    // after "this" is therefore sought among the substacks of the stack passed in.
    if (term->mode == QB_CHUNK_THIS) continue;
    QBScratchLease lease(scratch_, ep);
    QBString text;
    if (!is_selector(term->mode) || !termText(*term, lease.point(), text)) {
      QBexecerrors.addExec(QB_EE_CHUNK_BAD_STACK, line_, column_);
      return nullptr;
    }
    const QBString token = text;
    if (term->mode == QB_CHUNK_BY_ID) {
      double number = 0;
      // The range is tested after rounding and before the cast, which would otherwise cut the
      // number down to some other id. For example 1003.5 becomes 1004, while 65535.5 rounds to
      // 65536 and is refused.
      if (!rounded_number(text, number) || number < 0 || number > UINT16_MAX) {
        QBexecerrors.add(QB_EE_CHUNK_NO_STACK, line_, column_, text);
        return nullptr;
      }
      const uint16_t alt_id = static_cast<uint16_t>(number);
      if (n == 0) {
        stack = base != nullptr ? base->findStackByAltId(alt_id) : QBStack::findMainStackByAltId(alt_id);
      } else {
        stack = stack != nullptr ? stack->findSubstackByAltId(alt_id) : nullptr;
      }
    } else if (n == 0) {
      stack = base != nullptr ? base->findStackByName(text) : QBStack::findMainStackByName(text);
    } else {
      stack = stack != nullptr ? stack->findSubstackByName(text) : nullptr;
    }
    if (stack == nullptr) {
      QBexecerrors.add(QB_EE_CHUNK_NO_STACK, line_, column_, token);
      return nullptr;
    }
  }
  if (stack == nullptr) QBexecerrors.addExec(QB_EE_CHUNK_NO_STACK, line_, column_);
  return stack;
}

// True means the lookup could be carried out, not that a card was found: card may then be null and
// the caller must test it. False means the selector could not be evaluated, and the error has been
// added.
bool QBChunk::findCard(QBExecPoint& ep, QBStack& stack, QBGroup* background, QBCard*& card) {
  const ObjectTerms& terms = objects();
  uint32_t number = 0;
  // The short way is open only without a background or a marked term, because both narrow the
  // cards that are counted: card 2 of the whole stack need not be card 2 of the filtered ones.
  if (background == nullptr && !terms.marked && is_selector(terms.card->mode) &&
      literal_number(*terms.card, number)) {
    // "card 2" or "card id 1004" as written: no selector runs and no filter is set.
    card = terms.card->mode == QB_CHUNK_BY_ID ? stack.cardWithId(number)
                                              : stack.cardAt(static_cast<uint16_t>(number));
    return true;
  }
  // Created before the first filter is set, so the returns below leave the stack's filters as they
  // were found.
  FilterScope scope(stack);
  if (background != nullptr) stack.setBackgroundFilter(background->getId());
  // The recent card comes from the global list, so neither the stack passed in nor its filters
  // have a say in it.
  if (terms.card->mode == QB_CHUNK_RECENT) {
    card = QBrecentcards.getCard(-1);
    return true;
  }
  QBScratchLease lease(scratch_, ep);
  QBString text;
  if (!termText(*terms.card, lease.point(), text)) {
    QBexecerrors.addExec(QB_EE_CHUNK_BAD_CARD, line_, column_);
    return false;
  }
  // Set only now, after termText, so that the selector's expression does not run under the marked
  // filter.
  if (terms.marked) stack.setMarkedOnly(true);
  card = stack.cardByOrdinal(static_cast<uint16_t>(terms.card->mode), text, QB_TYPE_CARD);
  return true;
}

bool QBChunk::resolveCard(QBExecPoint& ep, QBObject*& object, uint32_t& part) {
  QBStack* stack = as_stack(QBdefaultstack);
  if (stack == nullptr) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_STACK, line_, column_);
    return false;
  }
  QBCard* card = nullptr;
  if (!findCard(ep, *stack, nullptr, card)) return false;
  if (card == nullptr) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_CARD, line_, column_);
    return false;
  }
  part = card->getId();
  object = card;
  return true;
}

// Narrows step by step from stack to background, card, groups and object, and returns as soon as
// no narrower term is left. For "field 1 of group 2 of card 3" the stack is the default one, card
// 3 sets part, group 2 is sought on that card, and field 1 inside that group.
bool QBChunk::resolveFrom(QBExecPoint& ep, QBObject* start, QBObject*& object, uint32_t& part) {
  const ObjectTerms& terms = objects();
  QBStack* stack = nullptr;
  QBCard* card = nullptr;
  QBGroup* group = nullptr;
  if (start == nullptr) {
    stack = as_stack(QBdefaultstack);
  } else if (as_stack(start) != nullptr) {
    stack = as_stack(start);
  } else if (as_card(start) != nullptr) {
    card = as_card(start);
    stack = stack_of(card);
  } else if (as_group(start) != nullptr) {
    group = as_group(start);
    // part may already hold the card id found by an indirect reference. card_of honours it, so a
    // group reached through a certain card stays tied to that card.
    card = card_of(group, part);
    stack = stack_of(group);
  } else if (is_control_type(start->getType())) {
    // A control as the starting point is the answer at once, before the terms are looked at. What
    // remains is to settle which card it is seen through, with zero when there is none.
    object = start;
    QBCard* on = card_of(start, part);
    part = on != nullptr ? on->getId() : 0;
    return true;
  }
  if (terms.stacks != nullptr) {
    stack = resolveStacks(ep, stack != nullptr ? stack : as_stack(QBdefaultstack));
    if (stack == nullptr) return false;
  }
  if (terms.background == nullptr && terms.card == nullptr && terms.groups == nullptr &&
      terms.object == nullptr) {
    object = start != nullptr ? start : stack;
    if (object == nullptr) {
      QBexecerrors.addExec(QB_EE_CHUNK_NO_STACK, line_, column_);
      return false;
    }
    // A card is known here only when the start was a card or a group. For a stack, part keeps the
    // value it came with.
    if (card != nullptr) part = card->getId();
    return true;
  }
  // A start that belongs to no stack may go on, since groups and objects can be looked up inside a
  // card or group alone. The steps below that do need a stack test for it themselves.
  if (stack == nullptr && start == nullptr) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_STACK, line_, column_);
    return false;
  }
  if (terms.object != nullptr &&
      (terms.object->kind == QB_CHUNK_AUDIOCLIP || terms.object->kind == QB_CHUNK_VIDEOCLIP)) {
    // Clips are the stack's, never a card's.
    QBScratchLease lease(scratch_, ep);
    QBString text;
    if (!termText(*terms.object, lease.point(), text)) {
      QBexecerrors.addExec(QB_EE_CHUNK_BAD_OBJECT, line_, column_);
      return false;
    }
    const auto type = static_cast<uint16_t>(terms.object->kind);
    const auto how = static_cast<uint16_t>(terms.object->mode);
    QBObject* clip = nullptr;
    if (stack != nullptr) {
      clip = stack->getClip(how, type, qb_chunk_is_ordinal(terms.object->mode) ? QBString() : text);
      // Text that getClip does not match gets a second try as a name. An ordinal has no text to
      // try, so it fails directly.
      if (clip == nullptr && !qb_chunk_is_ordinal(terms.object->mode)) {
        clip = stack->getObjectByName(type, text);
      }
    }
    if (clip == nullptr) {
      QBexecerrors.add(QB_EE_CHUNK_NO_CONTROL, line_, column_, text);
      return false;
    }
    object = clip;
    return true;
  }

  QBGroup* background = nullptr;
  if (terms.background != nullptr) {
    QBScratchLease lease(scratch_, ep);
    QBString text;
    if (stack == nullptr || !termText(*terms.background, lease.point(), text)) {
      QBexecerrors.addExec(QB_EE_CHUNK_BAD_GROUP, line_, column_);
      return false;
    }
    background =
        stack->backgroundByOrdinal(static_cast<uint16_t>(terms.background->mode), text, QB_TYPE_GROUP);
    if (background == nullptr) {
      QBexecerrors.addExec(QB_EE_CHUNK_NO_GROUP, line_, column_);
      return false;
    }
    // With no narrower term the background itself is what the chunk names. Otherwise it goes on to
    // filter the card lookup, or to serve as the place to search when there is no card.
    if (terms.card == nullptr && terms.groups == nullptr && terms.object == nullptr) {
      object = background;
      return true;
    }
  }

  // Records that the script named no card and the current one was filled in. The search by id near
  // the end is allowed to look beyond the card only in that case.
  bool default_card = false;
  if (terms.card != nullptr) {
    if (stack == nullptr) {
      QBexecerrors.addExec(QB_EE_CHUNK_BAD_CARD, line_, column_);
      return false;
    }
    if (!findCard(ep, *stack, background, card)) return false;
  } else if (card == nullptr && background == nullptr && group == nullptr && stack != nullptr) {
    card = stack->getCurrentCard();
    default_card = true;
  }
  if (card != nullptr) {
    // A missing card is an error unless something else can be searched: a group as the start, or a
    // background when group or object terms follow.
    part = card->getId();
  } else if (group == nullptr &&
             (background == nullptr || (terms.groups == nullptr && terms.object == nullptr))) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_CARD, line_, column_);
    return false;
  }
  if (terms.groups == nullptr && terms.object == nullptr) {
    // The card is what the chunk names.
    object = card != nullptr ? static_cast<QBObject*>(card) : group;
    return true;
  }

  // Groups, outermost first: once one is known, lookups happen inside it.
  for (const QBChunkTerm* term = terms.groups.get(); term != nullptr; term = term->next.get()) {
    QBScratchLease lease(scratch_, ep);
    QBString text;
    if (!termText(*term, lease.point(), text)) {
      QBexecerrors.addExec(QB_EE_CHUNK_BAD_GROUP, line_, column_);
      return false;
    }
    const uint16_t how = static_cast<uint16_t>(term->mode);
    QBControl* found = nullptr;
    // The narrowest holder known wins: group, then card, then background. The level word is passed
    // on only in the search on a card.
    if (group != nullptr) {
      found = group->findChild(how, text, QB_TYPE_GROUP);
    } else if (card != nullptr) {
      found = card->findChild(how, text, QB_TYPE_GROUP, level_of(term->writtenKind));
    } else if (background != nullptr) {
      found = background->findChild(how, text, QB_TYPE_GROUP);
    }
    group = as_group(found);
    if (group == nullptr) {
      QBexecerrors.addExec(QB_EE_CHUNK_NO_GROUP, line_, column_);
      return false;
    }
    // From here on the group is the place to search, so the card is dropped. Its id stays in part,
    // which still tells the caller through which card the control is reached.
    card = nullptr;
  }
  if (terms.object == nullptr) {
    object = group;
    return true;
  }

  QBScratchLease lease(scratch_, ep);
  QBString text;
  if (!termText(*terms.object, lease.point(), text)) {
    QBexecerrors.addExec(QB_EE_CHUNK_BAD_OBJECT, line_, column_);
    return false;
  }
  const uint16_t how = static_cast<uint16_t>(terms.object->mode);
  // The kind of the term is used directly as an object type, so for the kinds that reach the
  // lookups below the two sets of constants must agree. Menus are the exception and are mapped to
  // buttons.
  uint16_t type = static_cast<uint16_t>(terms.object->kind);
  QBControl* found = nullptr;
  if (terms.object->kind == QB_CHUNK_MENU) {
    // Menus are the buttons of the menu bar.
    QBGroup* bar = QBmenubar != nullptr ? QBmenubar : QBdefaultmenubar;
    if (bar == nullptr) {
      QBexecerrors.add(QB_EE_CHUNK_NO_CONTROL, line_, column_, text);
      return false;
    }
    type = QB_TYPE_BUTTON;
    // The menu bar is searched whatever group, card or background the steps above arrived at.
    found = bar->findChild(how, text, type);
  } else if (group != nullptr) {
    found = group->findChild(how, text, type);
  } else if (card != nullptr) {
    found = card->findChild(how, text, type, level_of(terms.object->writtenKind));
  } else if (background != nullptr) {
    found = background->findChild(how, text, type);
  }
  // Where the script names a card, the control has to be found there. Where the current card was
  // merely assumed, an id may match anywhere in the stack, and part then still holds the current
  // card's id.
  if (found == nullptr && default_card && how == QB_CHUNK_BY_ID && stack != nullptr) {
    // A control of the stack that is not on the current card, by its id.
    double number = 0;
    // The bounds are tested before the cast, and a double holds all 32-bit integers exactly, so an
    // id that passes arrives unchanged.
    if (rounded_number(text, number) && number >= 0 && number <= UINT32_MAX) {
      QBObject* any = stack->findControlById(type, static_cast<uint32_t>(number));
      if (any != nullptr) {
        object = any;
        return true;
      }
    }
  }
  if (found == nullptr) {
    QBexecerrors.add(QB_EE_CHUNK_NO_CONTROL, line_, column_, text);
    return false;
  }
  object = found;
  return true;
}

// Lends this chunk the text terms of a parsed reference. Bit i of swapped_ in the other chunk
// marks pair i as exchanged: a word and a line term give 4 + 16 = 20. The two arrays here and the
// two in restoreTextTerms must list the terms in the same order.
void QBChunk::swapTextTerms(QBChunk& other) {
  std::unique_ptr<QBChunkTerm>* mine[] = {&char_term_, &token_term_, &word_term_, &item_term_, &line_term_};
  std::unique_ptr<QBChunkTerm>* theirs[] = {&other.char_term_, &other.token_term_, &other.word_term_,
                                            &other.item_term_, &other.line_term_};
  for (int i = 0; i < 5; ++i) {
    // A term the reference lacks is left alone, so this chunk's own term of that sort stays in
    // force. Where both have one, this chunk's own waits in the reference until it is swapped
    // back.
    if (*theirs[i] != nullptr) {
      mine[i]->swap(*theirs[i]);
      other.swapped_ = static_cast<uint8_t>(other.swapped_ | (1u << i));
    }
  }
}

// Undoes swapTextTerms by exchanging just the marked pairs once more. Without a stored reference
// it does nothing, so a second call is harmless.
void QBChunk::restoreTextTerms() {
  if (objects().indirect == nullptr) return;
  QBChunk& other = *objects_->indirect;
  std::unique_ptr<QBChunkTerm>* mine[] = {&char_term_, &token_term_, &word_term_, &item_term_, &line_term_};
  std::unique_ptr<QBChunkTerm>* theirs[] = {&other.char_term_, &other.token_term_, &other.word_term_,
                                            &other.item_term_, &other.line_term_};
  for (int i = 0; i < 5; ++i) {
    if ((other.swapped_ & (1u << i)) != 0) mine[i]->swap(*theirs[i]);
  }
  // Must come last: the array above points into the reference, and until the swaps are done the
  // reference holds terms that belong to this chunk.
  objects_->indirect.reset();
}

// Puts the text of the resolved object into ep. No guard is used here, unlike in the methods that
// write or delete, so text terms taken over from a reference are still in this chunk on return.
QBEvalStatus QBChunk::objectText(QBExecPoint& ep) {
  QBObject* object;
  uint32_t part;
  if (!resolveObject(ep, object, part, true)) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  switch (object->getType()) {
    case QB_TYPE_AUDIOCLIP:
    case QB_TYPE_VIDEOCLIP:
    case QB_TYPE_BUTTON:
    case QB_TYPE_IMAGE:
      ep.clear();
      if (object->getProperty(part, QB_P_TEXT, ep, QBString(), false) == QBEvalStatus::kError) {
        QBexecerrors.addExec(QB_EE_CHUNK_NO_OBJECT, line_, column_);
        return QBEvalStatus::kError;
      }
      return QBEvalStatus::kOk;
    case QB_TYPE_FIELD: {
      QBFieldText* field = object->fieldText();
      if (field == nullptr) break;
      ep.clear();
      // A function such as clickLine stands for a piece of the field, so only that run of
      // characters is fetched. The other two branches deliver the field's full text.
      if (namesRange()) {
        uint32_t start, end;
        functionRange(*field, start, end);
        field->getRangeText(ep, start, end);
      } else if (const QBVariable* text = hasTextTerms() ? field->textVariable(part) : nullptr) {
        // Terms cut their piece out of the field's own copy of its text.
        const QBElement& value = text->getValue();
        // ep borrows the variable's characters without copying them, so they are good only as long
        // as the field's copy stays unchanged. object_text_ remembers the variable they came from.
        // A null text becomes an empty one of length zero.
        ep.text = value.text != nullptr ? value.text : "";
        ep.length = value.text != nullptr ? value.textLength : 0;
        ep.kind = QB_VALUE_STRING;
        object_text_ = text;
      } else {
        // Reached when there are no text terms to apply, or when the field offers no variable to
        // borrow from.
        field->getText(part, ep);
      }
      return QBEvalStatus::kOk;
    }
    default:
      break;
  }
  QBexecerrors.addExec(QB_EE_CHUNK_OBJECT_WITHOUT_TEXT, line_, column_);
  return QBEvalStatus::kError;
}

// Tells functions that stand for a run of characters from those that stand for the whole control.
// An id not listed counts as a run, and functionRange then gives it the full text of the field, so
// a new function that names a control has to be added here.
bool QBChunk::namesRange() const {
  if (source_kind_ != QB_CHUNK_SOURCE_FUNCTION) return false;
  switch (objects().functionId) {
    case 23: case 58: case 64: case 121: case 167: case 168:
      return false;
    default:
      return true;
  }
}

// Turns the function into character positions in the field, with end lying just past the last
// character. In the findRangeAtLoc calls the last flag is true for the click functions and false
// for the mouse functions.
void QBChunk::functionRange(QBFieldText& field, uint32_t& start, uint32_t& end) {
  start = end = 0;
  bool found = false;
  switch (objects().functionId) {
    case 21: found = field.findRangeAtLoc(false, false, true, start, end); break;   // clickCharChunk
    case 22: case 28: found = field.findRangeAtLoc(false, true, true, start, end); break;  // clickChunk, clickText
    case 25: found = field.findRangeAtLoc(true, false, true, start, end); break;   // clickLine
    case 117: found = field.findRangeAtLoc(false, false, false, start, end); break;  // mouseCharChunk
    case 118: case 126: found = field.findRangeAtLoc(false, true, false, start, end); break;
    case 63: case 67: found = field.getFoundRange(false, start, end); break;
    case 65: found = field.getFoundRange(true, start, end); break;
    case 166: case 171: found = field.getSelectionRange(false, start, end); break;
    case 169: found = field.getSelectionRange(true, start, end); break;
    default:
      start = 0;
      end = field.countChars();
      return;
  }
  // A search that found nothing yields the empty range 0 to 0, whatever it may have written into
  // start and end.
  if (!found) start = end = 0;
}

// Works out which characters of the field the chunk covers. A function's range is cut down by the
// text terms inside it, while other chunks apply their terms to the whole text. That second way
// may also add missing delimiters to the field, so a call made only to read an attribute can
// change its text. False comes with the error already added.
bool QBChunk::fieldRange(QBExecPoint& work, QBFieldText& field, uint32_t part, uint32_t& start, uint32_t& end,
                         bool forDeletion) {
  if (namesRange()) {
    uint32_t from, to;
    functionRange(field, from, to);
    start = from;
    end = to;
    if (!hasTextTerms()) return true;
    work.clear();
    field.getRangeText(work, from, to);
    if (!prepareText(work) || textExtents(work, start, end, false, forDeletion) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CHUNK_FIELD_TEXT_TERMS, line_, column_);
      return false;
    }
    // The terms were measured in the extracted piece, so its offset is added back: with a function
    // range of 10 to 20 and a term covering 3 to 5, the result is 13 to 15.
    start += from;
    end += from;
    return true;
  }
  work.clear();
  field.getText(part, work);
  if (!prepareText(work) || !work.grabString()) {
    QBexecerrors.addExec(QB_EE_CHUNK_FIELD_TEXT_TERMS, line_, column_);
    return false;
  }
  // Kept to show whether textExtents lengthened the text while looking for the terms.
  const uint32_t before = work.length;
  if (textExtents(work, start, end, true, forDeletion) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHUNK_FIELD_TEXT_TERMS, line_, column_);
    return false;
  }
  // start and end were counted in the lengthened text, so the field must receive the same
  // delimiters before those positions are used on it.
  if (work.length > before) {
    // Filling added delimiters: the run that differs goes into the field too.
    QBExecPoint original;
    original.copyFrom(work);
    original.clear();
    field.getText(part, original);
    if (!prepareText(original)) {
      QBexecerrors.addExec(QB_EE_CHUNK_FIELD_TEXT_TERMS, line_, column_);
      return false;
    }
    // Finds where the two texts part. If "a,b" was filled to "a,b,,", prefix stops at 3 and added
    // is 2, so ",," is inserted at position 3. This relies on the added characters being one
    // unbroken run. When they equal the text that follows, the prefix runs further, but the
    // insertion gives the same result.
    uint32_t prefix = 0;
    while (prefix < original.length && work.text[prefix] == original.text[prefix]) ++prefix;
    const uint32_t added = work.length - original.length;
    field.setTextRange(part, prefix, prefix, QBString(work.text + prefix, added));
  }
  return true;
}

// Takes one of three ways. Replacing the whole text goes through the text property. A field is
// edited in place by character range, which leaves the rest of it alone. For the other objects the
// text is read, changed in a work point and stored again as a whole.
QBEvalStatus QBChunk::setObjectText(QBExecPoint& value, uint16_t preposition) {
  QBTextTermsGuard guard(*this);
  QBObject* object;
  uint32_t part;
  if (!resolveObject(value, object, part, true)) {
    QBexecerrors.addExec(QB_EE_CHUNK_PUT_NO_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  const uint16_t type = object->getType();
  QBFieldText* field = type == QB_TYPE_FIELD ? object->fieldText() : nullptr;
  if (type != QB_TYPE_AUDIOCLIP && type != QB_TYPE_VIDEOCLIP && type != QB_TYPE_BUTTON &&
      type != QB_TYPE_IMAGE && field == nullptr) {
    QBexecerrors.addExec(QB_EE_CHUNK_PUT_WITHOUT_TEXT, line_, column_);
    return QBEvalStatus::kError;
  }
  if (!hasTextTerms() && preposition == QB_PREP_INTO && !namesRange()) {
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) {
      QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
      return QBEvalStatus::kError;
    }
    if (object->setProperty(part, QB_P_TEXT, value, QBString(), QBString(), false) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }
  QBScratchLease lease(work_, value);
  QBExecPoint& work = lease.point();
  if (field != nullptr) {
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) {
      QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
      return QBEvalStatus::kError;
    }
    uint32_t start, end;
    if (!fieldRange(work, *field, part, start, end, false)) return QBEvalStatus::kError;
    // The preposition shrinks the range to an insertion point: with 4 to 7, before gives 4 to 4
    // and after gives 7 to 7, while into keeps the range and replaces it.
    if (preposition == QB_PREP_BEFORE) end = start;
    if (preposition == QB_PREP_AFTER) start = end;
    // An array or an undefined value has no text of its own and is written as empty text.
    const QBString text = value.kind == QB_VALUE_STRING || value.kind == QB_VALUE_BOTH ? value.getString()
                                                                                      : ""_qb;
    field->setTextRange(part, start, end, text);
    return QBEvalStatus::kOk;
  }
  work.clear();
  if (object->getProperty(part, QB_P_TEXT, work, QBString(), false) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
    return QBEvalStatus::kError;
  }
  // The store runs only if placeInto succeeded, so a failed edit leaves the object's text as it
  // was.
  return placeInto(work, value, preposition) && storeObjectText(*object, part, work) ? QBEvalStatus::kOk
                                                                                     : QBEvalStatus::kError;
}

// Without text terms the object itself is deleted. With them only the characters they cover go:
// directly in a field, or by rewriting the text of a button.
QBEvalStatus QBChunk::deleteObject(QBExecPoint& ep) {
  QBTextTermsGuard guard(*this);
  QBObject* object;
  uint32_t part;
  if (!resolveObject(ep, object, part, true)) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  if (!hasTextTerms()) {
    if (!object->del()) {
      QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_DELETE, line_, column_);
      return QBEvalStatus::kError;
    }
    // Runs after del has agreed to the deletion, and nothing may use object from here on.
    stack_destroy_deleted(object);
    return QBEvalStatus::kOk;
  }
  QBScratchLease lease(work_, ep);
  QBExecPoint& work = lease.point();
  if (QBFieldText* field = object->getType() == QB_TYPE_FIELD ? object->fieldText() : nullptr) {
    uint32_t start, end;
    if (!fieldRange(work, *field, part, start, end, true)) return QBEvalStatus::kError;
    field->setTextRange(part, start, end, ""_qb);
    return QBEvalStatus::kOk;
  }
  // Besides fields, only buttons can lose a part of their text. Clips and images are refused here,
  // although setObjectText does write to them.
  if (object->getType() != QB_TYPE_BUTTON) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_TEXT_RANGE, line_, column_);
    return QBEvalStatus::kError;
  }
  work.clear();
  if (object->getProperty(part, QB_P_TEXT, work, QBString(), false) == QBEvalStatus::kError || !prepareText(work)) {
    QBexecerrors.addExec(QB_EE_CHUNK_EXTRACT, line_, column_);
    return QBEvalStatus::kError;
  }
  uint32_t start, end;
  if (textExtents(work, start, end, true, true) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHUNK_EXTRACT, line_, column_);
    return QBEvalStatus::kError;
  }
  // The cut is made in the work point. The button is untouched until storeObjectText, so a failure
  // up to here changes nothing in it.
  if (!work.replaceRange(""_qb, start, end)) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
    return QBEvalStatus::kError;
  }
  return storeObjectText(*object, part, work) ? QBEvalStatus::kOk : QBEvalStatus::kError;
}

bool QBChunk::storeObjectText(QBObject& object, uint32_t part, QBExecPoint& text) {
  if (object.setProperty(part, QB_P_TEXT, text, QBString(), QBString(), false) == QBEvalStatus::kError) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_WRITE, line_, column_);
    return false;
  }
  return true;
}

// Counts objects of a kind inside whatever the chunk names and leaves the count in ep as a number.
// With stack terms a failed lookup is an error, since counting in another stack would give a
// misleading answer.
QBEvalStatus QBChunk::countObjects(int32_t kind, uint32_t writtenKind, QBExecPoint& ep) {
  QBObject* object = nullptr;
  uint32_t part;
  bool resolved;
  if (objects().stacks != nullptr) {
    resolved = resolveObject(ep, object, part, true);
  } else {
    // Without stack terms a chunk that does not resolve counts the default stack.
    QBErrorSuppressor quiet;
    resolved = resolveObject(ep, object, part, true);
  }
  if (!resolved) {
    if (objects().stacks != nullptr) return QBEvalStatus::kError;
    // The default stack may itself be null. chunk_count_objects then finds no stack, card or group
    // in it and returns false, which ends in the error below.
    object = QBdefaultstack;
  }
  uint16_t count = 0;
  if (!chunk_count_objects(object, kind, writtenKind, count)) {
    QBexecerrors.addExec(QB_EE_CHUNK_NO_OBJECT, line_, column_);
    return QBEvalStatus::kError;
  }
  ep.clear();
  ep.number = count;
  ep.kind = QB_VALUE_NUMBER;
  return QBEvalStatus::kOk;
}

// The way to count depends on what the object is: a stack, a card or a group. Anything else, null
// included, gives false with the count at zero.
bool chunk_count_objects(QBObject* object, int32_t kind, uint32_t writtenKind, uint16_t& count) {
  count = 0;
  const uint16_t type = static_cast<uint16_t>(kind);
  const uint16_t level = level_of(writtenKind);
  if (kind == QB_CHUNK_MARKED) {
    QBStack* stack = stack_of(object);
    if (stack == nullptr) return false;
    // Marked cards are counted by narrowing the stack, even when the count is asked of a group.
    // The scope removes the filter again after the count is taken.
    FilterScope scope(*stack);
    stack->setMarkedOnly(true);
    if (QBGroup* group = as_group(object)) {
      group->count(QB_TYPE_CARD, nullptr, count);
      return true;
    }
    return stack->count(QB_TYPE_CARD, 0, nullptr, count);
  }
  if (QBStack* stack = as_stack(object)) return stack->count(type, level, nullptr, count);
  if (QBCard* card = as_card(object)) {
    card->countChildren(type, level, nullptr, count, true);
    return true;
  }
  if (QBGroup* group = as_group(object)) {
    // A group with three controls reports four, and the correction makes it three. The test for a
    // count above zero matters because the count is unsigned and would wrap around to 65535.
    group->count(type, nullptr, count);
    // The group counts itself as a group and as a control.
    if ((type == QB_TYPE_ANY_CONTROL || type == QB_TYPE_GROUP) && count > 0) --count;
    return true;
  }
  return false;
}

QBEvalStatus QBChunk::getProperty(uint16_t property, QBExecPoint& ep, const QBString& index, bool effective) {
  QBTextTermsGuard guard(*this);
  QBObject* object;
  uint32_t part;
  {
    // Resolving works on a copy, so ep still has its own contents when it is handed to the
    // object's getProperty.
    QBExecPoint probe;
    probe.copyFrom(ep);
    if (!resolveObject(probe, object, part, true)) {
      QBexecerrors.addExec(QB_EE_CHUNK_NO_OBJECT, line_, column_);
      return QBEvalStatus::kError;
    }
  }
  if (actsOnWholeObject()) {
    if (object->getProperty(part, property, ep, index, effective) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CHUNK_PROPERTY_REFUSED, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }
  QBFieldText* field = textField(object);
  if (field == nullptr) return QBEvalStatus::kError;
  QBScratchLease lease(work_, ep);
  uint32_t start, end;
  if (!fieldRange(lease.point(), *field, part, start, end, false)) return QBEvalStatus::kError;
  // Cleared only once the range is known, since the lease for fieldRange was taken from ep. The
  // attribute then goes into an empty point.
  ep.clear();
  if (!field->getTextAttribute(part, property, ep, effective, start, end)) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_GET_ATTRIBUTE, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

// Adds the error itself when the object has no field text, so callers simply return on null.
QBFieldText* QBChunk::textField(QBObject* object) {
  QBFieldText* field = object->getType() == QB_TYPE_FIELD ? object->fieldText() : nullptr;
  if (field == nullptr) QBexecerrors.addExec(QB_EE_CHUNK_NO_TEXT_RANGE, line_, column_);
  return field;
}

QBEvalStatus QBChunk::setProperty(uint16_t property, QBExecPoint& value, const QBString& name, const QBString& index,
                                  bool effective) {
  QBTextTermsGuard guard(*this);
  QBObject* object;
  uint32_t part;
  {
    // value is what will be stored, so the lookup gets a copy to work with. Evaluating selectors
    // then cannot disturb the value.
    QBExecPoint probe;
    probe.copyFrom(value);
    if (!resolveObject(probe, object, part, true)) {
      QBexecerrors.addExec(QB_EE_CHUNK_NO_OBJECT, line_, column_);
      return QBEvalStatus::kError;
    }
  }
  // A whole object receives the value as it is. A run of text takes a string, so further down
  // numbers are converted, and arrays or undefined values become empty text.
  if (actsOnWholeObject()) {
    if (object->setProperty(part, property, value, name, index, effective) == QBEvalStatus::kError) {
      QBexecerrors.addExec(QB_EE_CHUNK_PROPERTY_REFUSED, line_, column_);
      return QBEvalStatus::kError;
    }
    return QBEvalStatus::kOk;
  }
  QBFieldText* field = textField(object);
  if (field == nullptr) return QBEvalStatus::kError;
  QBScratchLease lease(work_, value);
  uint32_t start, end;
  if (!fieldRange(lease.point(), *field, part, start, end, false)) return QBEvalStatus::kError;
  if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) return QBEvalStatus::kError;
  const QBString text = value.kind == QB_VALUE_STRING || value.kind == QB_VALUE_BOTH ? value.getString()
                                                                                    : ""_qb;
  if (!field->setTextAttribute(part, property, text, start, end)) {
    QBexecerrors.addExec(QB_EE_CHUNK_CANNOT_SET_ATTRIBUTE, line_, column_);
    return QBEvalStatus::kError;
  }
  return QBEvalStatus::kOk;
}

// Decides for getProperty and setProperty between a property of the object and an attribute of a
// run of its characters. Either a text term or a function that names a range is enough to choose
// the run.
bool QBChunk::actsOnWholeObject() const { return !hasTextTerms() && !namesRange(); }
