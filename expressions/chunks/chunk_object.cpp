// The object side of chunks: resolving the object a chunk names, from its starting
// point through its stack, background, card and group terms to a control, and the
// operations that act on that object.
#include <cmath>
#include <cstdio>

#include "core/base/error.h"
#include "core/base/globals.h"
#include "core/script/scriptpoint.h"
#include "core/values/execpoint.h"
#include "expressions/chunks/chunk.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/control/control.h"
#include "objects/control/globals.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

constexpr uint16_t kTextProperty = 461;

QBStack* as_stack(QBObject* object) {
  return object != nullptr && object->getType() == QB_TYPE_STACK ? dynamic_cast<QBStack*>(object) : nullptr;
}
QBCard* as_card(QBObject* object) {
  return object != nullptr && object->getType() == QB_TYPE_CARD ? dynamic_cast<QBCard*>(object) : nullptr;
}
QBGroup* as_group(QBObject* object) {
  return object != nullptr && object->getType() == QB_TYPE_GROUP ? dynamic_cast<QBGroup*>(object) : nullptr;
}

// The stack an object belongs to.
QBStack* stack_of(QBObject* object) {
  while (object != nullptr && object->getType() != QB_TYPE_STACK) object = object->getOwner();
  return as_stack(object);
}

// The card through which an object is reached: the card of that id when the object's
// stack has it, else the card it sits on, else its stack's current card.
QBCard* card_of(QBObject* object, uint32_t part) {
  QBStack* stack = stack_of(object);
  if (part != 0 && stack != nullptr) {
    if (QBCard* card = stack->findCardById(part)) return card;
  }
  for (QBObject* owner = object; owner != nullptr; owner = owner->getOwner()) {
    if (QBCard* card = as_card(owner)) return card;
    if (owner->getType() == QB_TYPE_STACK) break;
  }
  return stack != nullptr ? stack->getCurrentCard() : nullptr;
}

bool is_control_type(uint16_t type) {
  return type == QB_TYPE_AUDIOCLIP || type == QB_TYPE_VIDEOCLIP || (type >= QB_TYPE_ANY_CONTROL && type <= QB_TYPE_FIELD);
}

// The text of an exec point as an error token (none for an array or nothing).
QBString token_of(QBExecPoint& ep) {
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return QBString();
  return ep.kind == QB_VALUE_STRING || ep.kind == QB_VALUE_BOTH ? ep.getString() : QBString();
}

}  // namespace

// Evaluates a term's selector into ep as text; false when it cannot be evaluated.
bool QBChunk::selectorText(const QBChunkTerm& term, QBExecPoint& ep) {
  if (term.start == nullptr || !term.start->eval(ep)) return false;
  if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
  if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) ep.clear();
  return true;
}

bool QBChunk::resolveIndirect(QBExecPoint& ep, QBObject*& object, uint32_t& part,
                              std::unique_ptr<QBChunk>& reference) {
  QBScratchLease lease(scratch_, ep);
  QBExecPoint& value = lease.point();
  const bool evaluated = destination_ != nullptr ? destination_->eval(value) != 0
                                                 : source_ != nullptr && source_->eval(value) != 0;
  if (!evaluated) {
    QBexecerrors.addExec(69, line_, column_);
    return false;
  }
  const QBString text = token_of(value);
  {
    QBScriptPoint sp(value);
    reference.reset(new QBChunk(false));
    if (reference == nullptr || !sp.valid()) return false;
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
    QBexecerrors.add(69, line_, column_, text);
    return false;
  }
  return true;
}

int QBChunk::resolveObject(QBExecPoint& ep, QBObject*& object, uint32_t& part, bool evalSource) {
  object = nullptr;
  part = 0;
  QBObject* start = nullptr;
  switch (source_kind_) {
    case QB_CHUNK_SOURCE_PLAIN:
    case QB_CHUNK_SOURCE_UNBOUND:
      // A url or a text names no object: no error.
      if (url_ != nullptr || !hasObjectTerms()) return 0;
      break;
    case QB_CHUNK_SOURCE_VARIABLE:
    case QB_CHUNK_SOURCE_INDIRECT: {
      if (!evalSource) {
        QBexecerrors.add(69, line_, column_, token_of(ep));
        return 0;
      }
      std::unique_ptr<QBChunk> reference;
      if (!resolveIndirect(ep, start, part, reference)) return 0;
      swapTextTerms(*reference);
      indirect_ = std::move(reference);
      break;
    }
    case QB_CHUNK_SOURCE_ME:
      start = dynamic_cast<QBObject*>(me_);
      break;
    case QB_CHUNK_SOURCE_TARGET:
      start = QBtargetobject;
      break;
    case QB_CHUNK_SOURCE_TOPSTACK:
      start = QBtopstack;
      break;
    default:
      // The templates, the menu, click, mouse and selection objects: none of them
      // exists yet.
      break;
  }
  if (source_kind_ != QB_CHUNK_SOURCE_PLAIN && source_kind_ != QB_CHUNK_SOURCE_UNBOUND && start == nullptr) {
    QBexecerrors.addExec(92, line_, column_);
    return 0;
  }
  return resolveFrom(ep, start, object, part);
}

int QBChunk::resolveFrom(QBExecPoint& ep, QBObject* start, QBObject*& object, uint32_t& part) {
  (void)ep;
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
    card = card_of(group, part);
    stack = stack_of(group);
  } else if (is_control_type(start->getType())) {
    object = start;
    QBCard* on = card_of(start, part);
    part = on != nullptr ? on->getId() : 0;
    return 1;
  }
  if (!hasObjectTerms() && start != nullptr) {
    object = start;
    part = card != nullptr ? card->getId() : 0;
    return 1;
  }
  if (stack == nullptr) {
    QBexecerrors.addExec(91, line_, column_);
    return 0;
  }
  (void)group;
  QBexecerrors.addExec(88, line_, column_);
  return 0;
}

void QBChunk::swapTextTerms(QBChunk& other) {
  std::unique_ptr<QBChunkTerm>* mine[] = {&char_term_, &token_term_, &word_term_, &item_term_, &line_term_};
  std::unique_ptr<QBChunkTerm>* theirs[] = {&other.char_term_, &other.token_term_, &other.word_term_,
                                            &other.item_term_, &other.line_term_};
  for (int i = 0; i < 5; ++i) {
    if (*theirs[i] != nullptr) {
      mine[i]->swap(*theirs[i]);
      other.swapped_ |= 1u << i;
    }
  }
}

void QBChunk::restoreTextTerms() {
  if (indirect_ == nullptr) return;
  QBChunk& other = *indirect_;
  std::unique_ptr<QBChunkTerm>* mine[] = {&char_term_, &token_term_, &word_term_, &item_term_, &line_term_};
  std::unique_ptr<QBChunkTerm>* theirs[] = {&other.char_term_, &other.token_term_, &other.word_term_,
                                            &other.item_term_, &other.line_term_};
  for (int i = 0; i < 5; ++i) {
    if ((other.swapped_ & (1u << i)) != 0) mine[i]->swap(*theirs[i]);
  }
  indirect_.reset();
}

int QBChunk::objectText(QBExecPoint& ep) {
  QBObject* object;
  uint32_t part;
  if (!resolveObject(ep, object, part, true)) {
    QBexecerrors.addExec(77, line_, column_);
    return 0;
  }
  switch (object->getType()) {
    case QB_TYPE_AUDIOCLIP:
    case QB_TYPE_VIDEOCLIP:
    case QB_TYPE_BUTTON:
    case QB_TYPE_IMAGE:
      ep.clear();
      if (!object->getProperty(part, kTextProperty, ep, QBString(), false)) {
        QBexecerrors.addExec(77, line_, column_);
        return 0;
      }
      return 1;
    default:
      QBexecerrors.addExec(94, line_, column_);
      return 0;
  }
}

int QBChunk::setObjectText(QBExecPoint& value, uint16_t preposition) {
  QBTextTermsGuard guard(*this);
  QBObject* object;
  uint32_t part;
  if (!resolveObject(value, object, part, true)) {
    QBexecerrors.addExec(95, line_, column_);
    return 0;
  }
  const uint16_t type = object->getType();
  if (type != QB_TYPE_AUDIOCLIP && type != QB_TYPE_VIDEOCLIP && type != QB_TYPE_BUTTON &&
      type != QB_TYPE_IMAGE) {
    QBexecerrors.addExec(97, line_, column_);
    return 0;
  }
  if (!hasTextTerms() && preposition == QB_PREP_INTO) {
    if (value.kind == QB_VALUE_NUMBER && !value.numberToString()) {
      QBexecerrors.addExec(85, line_, column_);
      return 0;
    }
    if (!object->setProperty(part, kTextProperty, value, QBString(), QBString(), false)) {
      QBexecerrors.addExec(85, line_, column_);
      return 0;
    }
    return 1;
  }
  QBScratchLease lease(work_, value);
  QBExecPoint& work = lease.point();
  work.clear();
  if (!object->getProperty(part, kTextProperty, work, QBString(), false)) {
    QBexecerrors.addExec(85, line_, column_);
    return 0;
  }
  return placeInto(work, value, preposition) && storeObjectText(*object, part, work) ? 1 : 0;
}

int QBChunk::deleteObject(QBExecPoint& ep) {
  QBTextTermsGuard guard(*this);
  QBObject* object;
  uint32_t part;
  if (!resolveObject(ep, object, part, true)) {
    QBexecerrors.addExec(77, line_, column_);
    return 0;
  }
  if (!hasTextTerms()) {
    if (!object->del()) {
      QBexecerrors.addExec(76, line_, column_);
      return 0;
    }
    return 1;
  }
  if (object->getType() != QB_TYPE_BUTTON) {
    QBexecerrors.addExec(65, line_, column_);
    return 0;
  }
  QBScratchLease lease(work_, ep);
  QBExecPoint& work = lease.point();
  work.clear();
  if (!object->getProperty(part, kTextProperty, work, QBString(), false) || !prepareText(work)) {
    QBexecerrors.addExec(83, line_, column_);
    return 0;
  }
  uint32_t start, end;
  if (!textExtents(work, start, end, true, true)) {
    QBexecerrors.addExec(83, line_, column_);
    return 0;
  }
  if (!work.replaceRange(QBString("", 0), start, end)) {
    QBexecerrors.addExec(85, line_, column_);
    return 0;
  }
  return storeObjectText(*object, part, work) ? 1 : 0;
}

bool QBChunk::storeObjectText(QBObject& object, uint32_t part, QBExecPoint& text) {
  if (!object.setProperty(part, kTextProperty, text, QBString(), QBString(), false)) {
    QBexecerrors.addExec(85, line_, column_);
    return false;
  }
  return true;
}

int QBChunk::countObjects(int32_t kind, uint32_t writtenKind, QBExecPoint& ep) {
  (void)kind;
  (void)writtenKind;
  (void)ep;
  QBexecerrors.addExec(77, line_, column_);
  return 0;
}

int QBChunk::getProperty(uint16_t property, QBExecPoint& ep, const QBString& index, bool effective) {
  QBTextTermsGuard guard(*this);
  QBObject* object;
  uint32_t part;
  {
    QBExecPoint probe;
    probe.copyFrom(ep);
    if (!resolveObject(probe, object, part, true)) {
      QBexecerrors.addExec(77, line_, column_);
      return 0;
    }
  }
  if (actsOnWholeObject()) {
    if (!object->getProperty(part, property, ep, index, effective)) {
      QBexecerrors.addExec(90, line_, column_);
      return 0;
    }
    return 1;
  }
  QBexecerrors.addExec(65, line_, column_);
  return 0;
}

int QBChunk::setProperty(uint16_t property, QBExecPoint& value, const QBString& name, const QBString& index,
                         bool effective) {
  QBTextTermsGuard guard(*this);
  QBObject* object;
  uint32_t part;
  {
    QBExecPoint probe;
    probe.copyFrom(value);
    if (!resolveObject(probe, object, part, true)) {
      QBexecerrors.addExec(77, line_, column_);
      return 0;
    }
  }
  if (actsOnWholeObject()) {
    if (!object->setProperty(part, property, value, name, index, effective)) {
      QBexecerrors.addExec(90, line_, column_);
      return 0;
    }
    return 1;
  }
  QBexecerrors.addExec(65, line_, column_);
  return 0;
}

bool QBChunk::actsOnWholeObject() const {
  if (hasTextTerms()) return false;
  if (source_kind_ != QB_CHUNK_SOURCE_FUNCTION) return true;
  // The functions that name an object rather than a range of a field.
  switch (function_id_) {
    case 23: case 58: case 64: case 121: case 167: case 168:
      return true;
    default:
      return false;
  }
}
