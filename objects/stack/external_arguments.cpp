/*
 * Turns a script's parameter list into an array of C strings for an external, which grows by
 * doubling. When a parameter fails, the copies made so far stay in the array and the destructor
 * frees them.
 */
#include "objects/stack/external_arguments.h"

#include "core/base/memory.h"
#include "core/script/parameter.h"
#include "core/values/execpoint.h"

QBExternalArguments::~QBExternalArguments() {
  for (uint32_t i = 0; i < count_; ++i) engine_delete(args_[i]);
  engine_delete(args_);
}

bool QBExternalArguments::evaluate(QBMessageTarget* object, QBParameter* params) {
  for (QBParameter* p = params; p != nullptr; p = p->next) {
    QBExecPoint ep;
    ep.object = object;
    if (p->eval(ep) == QBEvalStatus::kError) return false;
    if (ep.kind == QB_VALUE_NUMBER && !ep.numberToString()) return false;
    // These still take a slot, as empty text, so that later arguments keep their positions.
    if (ep.kind == QB_VALUE_ARRAY || ep.kind == QB_VALUE_UNDEFINED) ep.clear();
    if (!add(ep.getString())) return false;
  }
  return true;
}

bool QBExternalArguments::add(const QBString& text) {
  if (count_ == capacity_) {
    // Keeps the count within int, which count() casts to; the capacity runs 4, 8, 16 and so on.
    if (capacity_ > INT32_MAX / 2) return false;
    const uint32_t grown = capacity_ == 0 ? 4 : capacity_ * 2;
    void* block = engine_realloc(args_, static_cast<size_t>(grown) * sizeof(char*));
    if (block == nullptr) return false;
    args_ = static_cast<char**>(block);
    capacity_ = grown;
  }
  char* copy = util_clone_text(text);
  if (copy == nullptr) return false;
  args_[count_++] = copy;
  return true;
}
