/*
 * Sets up the test's object and logs each message it is offered before passing the call on to the
 * object base, whose status it returns unchanged.
 */
#include "support/test_object.h"

#include "core/script/globals.h"
#include "core/script/parameter.h"
#include "core/base/qbstring.h"
#include "objects/base/globals.h"

QBTestObject::QBTestObject(uint16_t type, const char* type_name, QBObject* owner, uint32_t id,
                           const char* name, const char* script, std::vector<std::string>* path)
    : type_(type), type_name_(type_name), path_(path) {
  setOwner(owner);
  setId(id);
  // Kept in a variable so that the script is set even when the name fails; whole_ needs both.
  const bool named = setName(name);
  whole_ = setScript(script) && named;
}

QBMessageStatus QBTestObject::handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                                bool visitBackgrounds) {
  uint32_t count = 0;
  for (QBParameter* p = params; p != nullptr; p = p->next) ++count;
  calls.push_back({kind, std::string(name.sptr != nullptr ? name.sptr : "", name.length), pass,
                   visitBackgrounds, getHandlerDepth(), QBcallpoint, QBdynamicpath, count});
  // An unnamed object still takes its place in the path: visiting "btn", an unnamed owner and
  // "stk" gives "btn", "?", "stk".
  if (path_ != nullptr) path_->push_back(getName() != nullptr ? getName() : "?");
  return QBObject::handleMessage(kind, name, params, pass, visitBackgrounds);
}
