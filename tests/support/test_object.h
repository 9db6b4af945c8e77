// QBTestObject: an object for tests whose type code and type name are chosen by the
// test, so that it can play a stack, a card, a group or a control in a small tree,
// and that records every message offered to it before handling it as the object
// base does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/base/object.h"

class QBExecPoint;

class QBTestObject : public QBObject {
 public:
  // One handleMessage call as it arrived.
  struct Call {
    uint16_t kind;
    std::string name;
    bool pass;
    bool visitBackgrounds;
    uint32_t depth;          // the object's handler depth on arrival
    QBExecPoint* callpoint;  // QBcallpoint on arrival
    bool dynamicPath;        // QBdynamicpath on arrival
    uint32_t params;         // the number of parameters
  };

  // `path`, when given, is shared by the objects of a tree: each call appends the
  // object's name, so a test sees the order in which the path visited them.
  QBTestObject(uint16_t type, const char* type_name, QBObject* owner, uint32_t id,
               const char* name = nullptr, const char* script = nullptr,
               std::vector<std::string>* path = nullptr);

  // False when memory ran out for the name or the script: the object lacks them.
  bool whole() const { return whole_; }

  uint16_t getType() const override { return type_; }
  const char* getTypeName() const override { return type_name_; }
  // A stack answers itself, as the real stacks do.
  QBObject* getStack() override { return type_ == QB_TYPE_STACK ? this : QBObject::getStack(); }
  QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                    bool visitBackgrounds) override;
  // Calls from scripts come through handleMessage too, so that every one is recorded.
  QBMessageStatus receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                  QBHandlerCache* cache) override {
    return QBMessageTarget::receiveCall(ep, kind, name, params, cache);
  }
  QBEvalStatus callFunction(QBHandlerCall& call, QBExecPoint& ep) override {
    return QBMessageTarget::callFunction(call, ep);
  }

  std::vector<Call> calls;

 private:
  uint16_t type_;
  const char* type_name_;             // borrowed: a literal of the test
  std::vector<std::string>* path_;    // borrowed from the test, or null
  bool whole_ = false;
};
