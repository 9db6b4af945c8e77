/*
 * Defines the shared state of the engine layer with its start-up values, and the one function that
 * restores them. The reset empties the pending queue and detaches its hooks, drops borrowed
 * pointers without freeing them, and has the file, socket and process tables close what they hold.
 */
#include "core/engine/globals.h"

#include "core/base/memory.h"
#include "core/engine/event_wait.h"
#include "core/engine/openfiles.h"
#include "core/engine/pending.h"
#include "core/engine/sockettable.h"

namespace {

// Start-up values.
constexpr uint32_t kStartIdleInterval = 200;
constexpr double kStartSocketTimeout = 10.0;

}  // namespace

QBPendingQueue QBpending;
uint32_t QBidleinterval = kStartIdleInterval;
bool QBquit = false;
QBSocket** QBsockets = nullptr;
uint16_t QBnsockets = 0;
double QBsockettimeout = kStartSocketTimeout;
int32_t QBexitcode = 0;
bool QBusageasked = false;
bool QBnouiasked = false;
uint16_t QBwaitdepth = 0;
bool QBstdoutlost = false;

const char* QBdisplayname = nullptr;
const char* QBgeometry = nullptr;
int32_t QBinputfd = -1;
bool QBnopixmaps = false;
bool QBpointerfocus = true;
bool QBsharedoff = false;
bool QBsharedon = false;
uint32_t QBvisualid = 0;
uint32_t QBwindowid = 0;
const char** QBstartupstacks = nullptr;
uint16_t QBnstartupstacks = 0;
uint16_t QBnarguments = 0;
QBIdleCallback QBidlecallback = nullptr;
QBEventWait QBeventwait = nullptr;
QBEngineServices* QBengineservices = nullptr;

void reset_engine_globals() {
  QBpending.clear();
  QBpending.setClock(nullptr);
  QBpending.setStepper(nullptr);
  QBpending.setWaker(nullptr);
  QBeventwait = nullptr;
  QBpending.setDeliverer(nullptr);
  QBidleinterval = kStartIdleInterval;
  QBquit = false;
  QBexitcode = 0;
  QBusageasked = false;
  QBnouiasked = false;
  QBwaitdepth = 0;
  QBstdoutlost = false;
  QBdisplayname = nullptr;
  QBgeometry = nullptr;
  QBinputfd = -1;
  QBnopixmaps = false;
  QBpointerfocus = true;
  QBsharedoff = false;
  QBsharedon = false;
  QBvisualid = 0;
  QBwindowid = 0;
  // Just the array is owned; its words belong to the command line and are not freed.
  engine_delete(QBstartupstacks);
  QBstartupstacks = nullptr;
  QBnstartupstacks = 0;
  QBnarguments = 0;
  QBidlecallback = nullptr;
  QBengineservices = nullptr;
  io_close_all_open_files();
  // QBsockets and QBnsockets are not assigned in this function: the socket table is left to this
  // call.
  io_close_all_sockets();
  QBsockettimeout = kStartSocketTimeout;
  // A process that is still running is killed, so the reset does not wait for it to finish its
  // work.
  io_close_all_processes();
}
