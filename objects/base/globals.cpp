#include "objects/base/globals.h"

#include "core/script/globals.h"
#include "objects/base/moves.h"
#include "objects/base/object.h"
#include "objects/base/patterns.h"
#include "platform/os.h"

namespace {

// Start-up values.
constexpr bool kStartFreeScripts = true;
constexpr bool kStartCheckStack = true;
constexpr uint32_t kStartRecursionLimit = 1000000;
// Navy, the usual system highlight, until start-up reads the system's.
constexpr QBColor kStartHighlight{0, 0x0000, 0x0000, 0x8080, QB_COLOR_ALL, 0};
constexpr uint16_t kStartMoveSpeed = 200;
constexpr uint16_t kStartSyncRate = 9;

void delete_ring(QBInsertedScript*& ring) {
  while (ring != nullptr) {
    QBInsertedScript* entry = ring;
    QBListNode* head = ring;
    entry->removeFrom(head);
    ring = static_cast<QBInsertedScript*>(head);
    delete entry;
  }
}

}  // namespace

QBInsertedScript* QBfrontscripts = nullptr;
QBInsertedScript* QBbackscripts = nullptr;
QBDispatch* QBdispatcher = nullptr;
const QBExternalEntry* QBexternaltable = nullptr;
bool QBlockmessages = false;
QBObject* QBtargetobject = nullptr;
QBObject* QBerrordialogtarget = nullptr;
bool QBfreescripts = kStartFreeScripts;
QBMoves QBmoves;
uint16_t QBmovespeed = kStartMoveSpeed;
uint16_t QBsyncrate = kStartSyncRate;
bool QBlockmoves = false;
double QBmovelocktime = 0;
bool QBcheckstack = kStartCheckStack;
const char* QBstackbase = nullptr;
uint32_t QBrecursionlimit = kStartRecursionLimit;
uint32_t QBrecursioncap = UINT32_MAX;
QBObjectServices* QBobjectservices = nullptr;
QBPatternlist* QBpatterns = nullptr;
QBColor QBaccentcolor = kStartHighlight;
QBColor QBhilitecolor = kStartHighlight;
QBColor QBappearancecolors[QB_APPEARANCE_COLOR_COUNT]{};
QBDrawable* QBgraystipple = nullptr;
QBObject* QBdefaultstack = nullptr;
QBObjectWatcher* QBobjectwatchers = nullptr;
uint64_t QBobjecttreechanges = 0;
bool QBshowinvisibles = false;
bool QBemacskeybindings = false;
QBObject* QBtracestack = nullptr;
bool QBtraceabort = false;
bool QBtracereturn = false;
int16_t QBdebugdepth = 0;
QBDrawable* QBdebugwindow = nullptr;

void reset_object_globals() {
  delete_ring(QBfrontscripts);
  delete_ring(QBbackscripts);
  QBdispatcher = nullptr;
  QBexternaltable = nullptr;
  QBlockmessages = false;
  QBtargetobject = nullptr;
  QBerrordialogtarget = nullptr;
  QBfreescripts = kStartFreeScripts;
  QBmoves.clear();
  QBmovespeed = kStartMoveSpeed;
  QBsyncrate = kStartSyncRate;
  QBlockmoves = false;
  QBmovelocktime = 0;
  QBcheckstack = kStartCheckStack;
  QBstackbase = nullptr;
  QBrecursionlimit = kStartRecursionLimit;
  QBrecursioncap = UINT32_MAX;
  QBobjectservices = nullptr;
  QBPatternlist::clear();
  QBaccentcolor = kStartHighlight;
  QBhilitecolor = kStartHighlight;
  QBdefaultstack = nullptr;
  QBshowinvisibles = false;
  QBemacskeybindings = false;
  QBtracestack = nullptr;
  QBtraceabort = false;
  QBtracereturn = false;
  QBdebugdepth = 0;
  QBdebugwindow = nullptr;
}

void object_record_stack_base(const char* base) {
  QBstackbase = base;
  // Room for what the last call does before the next call looks: its statements and
  // expressions nested as deep as the parser allows (in every build, the checked one's
  // larger frames too), and the system's own calls. A parse stops at the same mark, so
  // that a text parsed while running has that room as well.
  constexpr uint64_t kMargin = uint64_t{4} << 20;
  const uint64_t room = os_stack_room();
  const uint64_t cap = room > 2 * kMargin ? room - kMargin : room / 2;
  QBparsestackbase = base;
  QBparsestackroom = cap;
  QBrecursioncap = cap > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(cap);
  if (QBrecursionlimit > QBrecursioncap) QBrecursionlimit = QBrecursioncap;
}
