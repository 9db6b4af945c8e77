// What the script language needs of the objects that receive its messages and calls.
// The script layer only declares it: the object model (QBObject, objects/base/object.h)
// implements the target, and its inserted-script rings answer the front-script offer.
#pragma once

#include <cstdint>

#include "core/base/listnode.h"
#include "core/base/qbstring.h"

class QBExecPoint;
class QBHandlerCall;
class QBParameter;
enum class QBEvalStatus : int;
struct QBHandlerCache;

// What sending or handling a message answers.
enum class QBMessageStatus : uint8_t {
  kError,       // a handler failed; the error lists hold why
  kHandled,
  kPassed,      // a handler ran and ended with "pass"
  kPassAll,     // a handler passed it to a target: travels unchanged through the callers
  kNotHandled,  // no handler of that name on the path
};

// An object that handles messages. It is a list element, so that an object keeps one
// chain of bases and a target pointer is the object's own address.
class QBMessageTarget : public QBListNode {
 public:
  // Runs the target's handler of that kind and name, if any; an unhandled or passed
  // message goes on along the path when `pass` is set. visitBackgrounds tells a card
  // to offer the message to its background groups.
  virtual QBMessageStatus handleMessage(uint16_t kind, const QBString& name, QBParameter* params, bool pass,
                            bool visitBackgrounds) = 0;
  // A call a script made from ep of this target's handlers (cache: the calling node's
  // memory of what it found for this kind and name, or null), on its journey along
  // the whole path: the front scripts, this target and beyond (QBHandlerCall::send).
  // A target may take a shorter way where it gives the same outcome. The message
  // status.
  virtual QBMessageStatus receiveCall(QBExecPoint& ep, uint16_t kind, const QBString& name, QBParameter* params,
                          QBHandlerCache* cache);
  // A function call that `call`, a node of this target's script, makes from ep: the
  // arguments, the journey of receiveCall, the value in ep (QBHandlerCall::callWith).
  // A target with a short way of its own runs it here in the same frame; a class that
  // overrides receiveCall overrides this too, so that its calls take its way.
  virtual QBEvalStatus callFunction(QBHandlerCall& call, QBExecPoint& ep);
  // Whether a call made from this target's script lets a card offer it to its
  // background groups.
  virtual bool visitsBackgrounds() const = 0;
  // Sends a message to this target the way a script's explicit send does, with
  // messages unlocked for its time (the URL messages a library stack answers);
  // changeDefault lets the default stack move to the target's. A target that is no
  // object handles nothing.
  virtual QBMessageStatus sendUnlocked(const QBString& name, QBParameter* params, bool changeDefault) {
    (void)name;
    (void)params;
    (void)changeDefault;
    return QBMessageStatus::kNotHandled;
  }
};

// Offers a call to the front scripts before it goes to its receiver. kNotHandled when
// there are none or none of them handled it.
QBMessageStatus offer_front_scripts(uint16_t kind, const QBString& name, QBParameter* params);
