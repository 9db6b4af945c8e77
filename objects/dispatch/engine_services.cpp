#include "objects/dispatch/engine_services.h"

#include "core/display/display.h"
#include "core/display/globals.h"
#include "core/engine/engine_services.h"
#include "core/engine/globals.h"
#include "core/engine/pending.h"
#include "objects/base/globals.h"
#include "objects/base/object.h"
#include "objects/base/object_statics.h"
#include "objects/dispatch/dispatch.h"
#include "objects/stack/card.h"
#include "objects/stack/clipboard.h"
#include "objects/stack/globals.h"
#include "objects/stack/interface_locks.h"
#include "objects/stack/sound_services.h"
#include "objects/stack/stack.h"
#include "objects/stack/stacklist.h"
#include "objects/stack/templates.h"
#include "objects/stack/tooltip.h"

namespace {

constexpr QBString kShutDown{"shutDown", 8};
constexpr QBString kSignal = "signal"_qb;

class QBDispatchEngineServices final : public QBEngineServices {
 public:
  void recordHost(const char* stackBase, const QBExternalEntry* externals) override {
    object_record_stack_base(stackBase);
    QBexternaltable = externals;
  }

  bool makeTemplates() override {
    if (!templates_create()) return false;
    // The one tool tip comes right after the templates.
    if (QBtooltip == nullptr) QBtooltip = new QBTooltip;
    return QBtooltip != nullptr;
  }

  bool startFirstStack(const char* name) override {
    // Both live as long as the process: stacks, variables and pending messages
    // refer to them until it ends. The platform's drawing display unless -u asks
    // for none: script files get windows on it too.
    if (QBscreen == nullptr) {
      QBscreen = !QBnoui && QBmakescreen != nullptr ? QBmakescreen() : new QBDisplay;
      if (QBscreen != nullptr && !QBscreen->open()) return false;
      // The colours and patterns every object draws with, on this display.
      if (QBscreen != nullptr) object_init_statics();
    }
    // The platform's printer, where it has one; an open job ends with it at shutdown.
    if (QBprinter == nullptr && QBmakeprinter != nullptr) QBprinter = QBmakeprinter();
    if (QBdispatcher == nullptr) QBdispatcher = new QBDispatch;
    if (QBscreen == nullptr || QBdispatcher == nullptr) return false;
    return QBdispatcher->startup(name) == QBStackFileStatus::kOk;
  }

  // Opening a stack's window comes with the window half of the stacks; loading it
  // makes it a main stack that scripts can reach.
  void openStack(const char* name) override {
    QBStack* stack = nullptr;
    if (QBdispatcher != nullptr) QBdispatcher->loadStack(name, stack);
  }

  bool hasOpenStacks() override { return !QBstacks.isEmpty(); }

  QBMessageStatus sendShutDown() override {
    if (QBdefaultstack == nullptr) return QBMessageStatus::kNotHandled;
    return QBdefaultstack->sendMessage(kShutDown, nullptr, true, false);
  }

  void sendSignal(const char* which) override {
    auto* stack = dynamic_cast<QBStack*>(QBdefaultstack);
    QBCard* card = stack != nullptr ? stack->getCurrentCard() : nullptr;
    if (card != nullptr) card->sendMessageWithString(kSignal, QBString::fromCString(which));
  }

  void endPass() override {
    util_reset_locks(true);
    if (!QBdestroylist.isEmpty()) QBdestroylist.destroyAll();
    retired_objects_delete(nullptr, false);
    QBInsertedScript::purge(QBbackscripts);
    QBInsertedScript::purge(QBfrontscripts);
    QBdefaultstack = QBstaticdefaultstack;
  }

  void shutdown() override {
    if (QBsoundservices != nullptr) QBsoundservices->stop();
    QBstacks.closeAll();
    if (QBscreen != nullptr) QBscreen->setStatus("done");
    // Closing what is left sends no messages.
    QBlockmessages = true;
    // Stacks deleted during the last pass (a script's run is one) go too.
    if (!QBdestroylist.isEmpty()) QBdestroylist.destroyAll();
    // What the clipboard holds goes while the stacks it belongs to still exist.
    QBclipboard.discard();
    templates_delete();
    delete QBtooltip;
    QBtooltip = nullptr;
    object_free_statics();
    delete QBprinter;
    QBprinter = nullptr;
    if (QBscreen != nullptr) QBscreen->close(true);
  }
};

// A pending message is an event of its own inside the one it interrupted.
void deliver_with_own_locks(QBPendingTarget* object, const char* name, QBParameter* params, const char* source) {
  QBEventLocks locks(false);
  object->pendingDue(name, params, source);
}

}  // namespace

void dispatch_connect_engine() {
  static QBDispatchEngineServices services;
  QBengineservices = &services;
  QBpending.setDeliverer(deliver_with_own_locks);
}
