// What start-up, the main loop and shutdown ask of the object layer above the core:
// the dispatcher and its first stacks, the open stacks and the objects queued for
// deletion. The object layer implements it and installs it in QBengineservices.
#pragma once

#include <cstdint>

#include "core/script/messagetarget.h"

struct QBExternalEntry;

class QBEngineServices {
 public:
  // Records an address on the machine stack (the base of the recursion guard) and the
  // host's table of external commands and functions (may be null).
  virtual void recordHost(const char* stackBase, const QBExternalEntry* externals) = 0;
  // Makes the template objects that new stacks, cards and groups copy, then the tool
  // tip. False when memory ran out.
  virtual bool makeTemplates() = 0;
  // Makes the object layer's state (the display when none exists, the dispatcher)
  // and opens the first stack: the stack or script named (null: the home stack).
  // False when that failed; the reason is on standard error.
  virtual bool startFirstStack(const char* name) = 0;
  // Loads and opens a further stack named on the command line; failures are silent.
  virtual void openStack(const char* name) = 0;
  // Whether the engine still has something to show: an open or iconified stack.
  virtual bool hasOpenStacks() = 0;
  // Sends "shutDown" to the default stack; the message's status.
  virtual QBMessageStatus sendShutDown() = 0;
  // Sends "signal" with `which` ("1" or "2") to the current card of the default stack.
  virtual void sendSignal(const char* which) = 0;
  // The end of a main-loop pass: the interface locks of the event end, queued objects and stacks are deleted, removed front
  // and back scripts purged, and the default stack becomes the static default stack.
  virtual void endPass() = 0;
  // Closes every open stack and the display, and deletes the templates.
  virtual void shutdown() = 0;

 protected:
  ~QBEngineServices() = default;
};
