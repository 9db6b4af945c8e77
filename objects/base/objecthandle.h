// QBObjectHandle: a borrowed pointer to an object that becomes null when the object
// is destroyed. A command that runs scripts (a wait, a simulated key press) while it
// holds an object keeps it in a handle and asks the handle again afterwards, since
// a handler may have deleted the object meanwhile.
#pragma once

#include "objects/base/object.h"

class QBObjectHandle : public QBObjectWatcher {
 public:
  explicit QBObjectHandle(QBObject* object) : object_(object) {}

  QBObject* get() const { return object_; }
  void reset(QBObject* object) { object_ = object; }
  void objectDestroyed(QBObject* object) override {
    if (object == object_) object_ = nullptr;
  }

 private:
  QBObject* object_;  // borrowed; null once the object is gone
};
