#include "objects/stack/templates.h"

#include <memory>

#include "objects/base/object.h"
#include "objects/control/group.h"
#include "objects/stack/card.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

// Puts a fresh object of the slot's class in place of the one it holds.
template <class T>
bool renew(T*& slot) {
  std::unique_ptr<T> fresh(new T);
  if (fresh == nullptr) return false;
  delete slot;
  slot = fresh.release();
  return true;
}

}  // namespace

bool templates_create() {
  return (QBtemplatestack != nullptr || renew(QBtemplatestack)) &&
         (QBtemplategroup != nullptr || renew(QBtemplategroup)) &&
         (QBtemplatecard != nullptr || renew(QBtemplatecard));
}

void templates_delete() {
  delete QBtemplatecard;
  QBtemplatecard = nullptr;
  delete QBtemplategroup;
  QBtemplategroup = nullptr;
  delete QBtemplatestack;
  QBtemplatestack = nullptr;
}

bool templates_renew(uint16_t type) {
  switch (type) {
    case QB_TYPE_STACK: return renew(QBtemplatestack);
    case QB_TYPE_CARD: return renew(QBtemplatecard);
    case QB_TYPE_GROUP: return renew(QBtemplategroup);
    default: return false;
  }
}
