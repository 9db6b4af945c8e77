/*
 * Holds the state that object code shares and puts it all back to start-up values on reset,
 * deleting the entries of both inserted-script rings but not the objects they point to.
 */
#include "objects/globals.h"

#include "objects/object.h"

namespace {

// Start-up values.
constexpr bool kStartFreeScripts = true;
constexpr bool kStartCheckStack = true;
constexpr uint32_t kStartRecursionLimit = 1000000;

void delete_ring(QBInsertedScript*& ring) {
  while (ring != nullptr) {
    QBInsertedScript* entry = ring;
    // removeFrom takes a QBListNode head by reference, so the head travels through a local and is
    // cast back; unlinking must come before the delete.
    QBListNode* head = ring;
    entry->removeFrom(head);
    ring = static_cast<QBInsertedScript*>(head);
    delete entry;
  }
}

}  // namespace

QBInsertedScript* QBfrontscripts = nullptr;
QBInsertedScript* QBbackscripts = nullptr;
bool QBlockmessages = false;
QBObject* QBtargetobject = nullptr;
QBObject* QBdynamiccard = nullptr;
bool QBdynamicpath = false;
bool QBfreescripts = kStartFreeScripts;
bool QBcheckstack = kStartCheckStack;
const char* QBstackbase = nullptr;
uint32_t QBrecursionlimit = kStartRecursionLimit;

void reset_object_globals() {
  delete_ring(QBfrontscripts);
  delete_ring(QBbackscripts);
  QBlockmessages = false;
  QBtargetobject = nullptr;
  QBdynamiccard = nullptr;
  QBdynamicpath = false;
  QBfreescripts = kStartFreeScripts;
  QBcheckstack = kStartCheckStack;
  QBstackbase = nullptr;
  QBrecursionlimit = kStartRecursionLimit;
}
