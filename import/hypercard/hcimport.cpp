/*
 * Carries an import from stream to window. A record reads the stream, a builder turns it into an
 * engine stack, and the record is then dropped. The log lives inside the record, so its line count
 * and text are taken out first. Only a finished stack gets an owner and joins the main stacks, so
 * a failed build leaves nothing listed.
 */
#include "import/hypercard/hcimport.h"

#include <memory>

#include "core/base/memory.h"
#include "expressions/base/globals.h"
#include "import/hypercard/builder/hcbuilder.h"
#include "import/hypercard/reader/hcstack.h"
#include "objects/base/globals.h"
#include "objects/stack/globals.h"
#include "objects/stack/stack.h"

namespace {

constexpr char kStatusStack[] = "HyperCard Import Status";

}  // namespace

QBForeignRead hcimport_load(const char* name, QBStream* stream, QBStack*& stack) {
  stack = nullptr;
  std::unique_ptr<QBHcstack> record(new QBHcstack);
  if (record == nullptr) return QBForeignRead::kFailed;
  const char* shown = name != nullptr ? name : "";
  record->log.add("Loading stack %s...", shown);
  const QBHcReadStatus status = record->read(stream);
  // A failed read inside a recognised container does not return here: it goes on without a build,
  // so that its log is still published, and ends as kFailed.
  if (status != QBHcReadStatus::kRead && record->container == QBHcContainer::kNone) return QBForeignRead::kNotForeign;
  std::unique_ptr<QBStack> built;
  if (status == QBHcReadStatus::kRead) {
    QBHcbuilder builder(*record);
    built = builder.build(shown);
    if (built == nullptr) record->log.add("Error: out of memory while building the stack");
  }
  const uint32_t lines = record->log.lines();
  engine_delete(QBhcstat);
  QBhcstat = record->log.release();
  record.reset();
  if (built != nullptr) {
    QBStack* home = QBStack::getHomeStack();
    // Without a home stack the dispatcher becomes the owner.
    built->setOwner(home != nullptr ? static_cast<QBObject*>(home) : QBdispatcher);
    stack = built.release();
    QBStack::addMainStack(stack);
  }
  // The loading line added above counts as one, so a second line means there is something to show.
  if (!QBlockerrors && lines > 1) {
    QBStack* from = QBdefaultstack != nullptr && QBdefaultstack->getType() == QB_TYPE_STACK
                        ? static_cast<QBStack*>(QBdefaultstack)
                        : nullptr;
    const QBString statusName = QBString::fromCString(kStatusStack);
    QBStack* window = from != nullptr ? from->findStackByName(statusName) : QBStack::findMainStackByName(statusName);
    if (window != nullptr) {
      if (stack != nullptr) stack->openWindow(stack->getRect(), QB_MODE_AS_STYLE);
      window->openWindow(window->getRect(), QB_MODE_MODELESS);
    }
  }
  return stack != nullptr ? QBForeignRead::kRead : QBForeignRead::kFailed;
}

void hcimport_connect() { QBDispatch::setForeignReader(hcimport_load); }
